// online-probe [--frames N] [--timeout MS] <script.lua> <replies>
// Runs a Lua script against the hub's back-end clients, the back end being a
// fake on 127.0.0.1 scripted by the replies file (rows as ReplyTable reads
// them). Prints, one a line:
//   SEND <SVC> <cmd> #<correlator> <body hex>   each request as the fake got it
//   CALL <place>.<name>(<args>)                each Lua callback the module calls
//   LOG <LEVEL> <message>                      WARN and above of the module
//   UNANSWERED <SVC> <cmd> #<correlator>       requests no row answered
// The hub gets a temporary configuration whose [Server] BaseUrl is the fake;
// every back-end request times out after MS (2000), and the hub is updated
// every 10 ms until nothing is pending or N frames (1000) have passed.
// Exit 0; 1 when the script fails; 2 for a bad row or a usage error.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include <boost/algorithm/hex.hpp>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/ReplyTable.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/SystemInit.h"


namespace {

// Held for one whole line, because log4cxx calls an appender on whichever thread logs, which need
// not be the one that runs the frames.
std::mutex outputMutex;

// Flushes every line, so what was printed so far is already out if the script or the hub ends the
// process abnormally.
void PrintLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    std::cout << line << '\n' << std::flush;
}

// WARN and above of the online framework's logger, as "LOG <LEVEL> <message>".
class ProbeAppender : public log4cxx::AppenderSkeleton
{
public:
    void close() override {}
    bool requiresLayout() const override { return false; }

protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override
    {
        // Tested here as well as by the root's level: a logger with a level of its own can still
        // pass lower events up to the root's appender.
        if (!event->getLevel()->isGreaterOrEqual(log4cxx::Level::getWarn()))
            return;
        std::string logger;
        log4cxx::helpers::Transcoder::encode(event->getLoggerName(), logger);
        // An exact match, so events of child loggers, which also reach the root, are dropped.
        if (logger != "Quarrow.OFW")
            return;
        std::string level;
        std::string text;
        log4cxx::helpers::Transcoder::encode(event->getLevel()->toString(), level);
        log4cxx::helpers::Transcoder::encode(event->getMessage(), text);
        PrintLine("LOG " + level + " " + text);
    }
};

// Gives Run the options and server configuration that the hub is set up with. It has no engine to
// make, hence the null.
class ProbeInitializer : public GAF::GameInitializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

// A folder of its own for the configuration, gone with the object.
class ProbeFolder
{
public:
    ProbeFolder()
    {
        // A writable array, since mkdtemp replaces the X characters in place. When it fails, path
        // stays empty, and Run takes that as the failure.
        char pattern[] = "/tmp/online-probe-XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
    }
    ~ProbeFolder()
    {
        // With an empty path the remove below would aim at a file in the root directory.
        if (path.empty())
            return;
        // The file goes first, because rmdir takes only an empty folder.
        std::remove((path + "/brisk.cfg").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

std::string FormatNumber(double value)
{
    char text[64];
    // Negative zero compares equal to 0 as well, so it prints as "0" and not "-0".
    if (value == 0) {
        // Below 2^53 every whole number is exact in a double, so 3.0 prints as "3" with no digits
        // lost. Fractions, larger values, infinities and NaN take the 17 digit form, which is
        // enough to tell any two doubles apart: 0.1 gives 0.10000000000000001.
        return "0";
    } else if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%.17g", value);
    }
    return text;
}

// Escapes line breaks and control characters, so a text never splits an output line.
std::string QuoteText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test for
        // control characters below. Unsigned, it is copied as it is, which keeps UTF-8 text
        // readable.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            // The code in decimal, as Lua writes it: byte 1 becomes \1.
            out += "\\" + std::to_string(u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Decides whether a key can stand bare in a dump: level_2 can, while 2nd and the empty text get
// brackets and quotes. The casts are needed because the character tests are undefined for negative
// values.
bool IsName(const std::string& text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Takes the length from Lua, so a text with zero bytes inside is not cut at the first one.
std::string LuaText(const LuaPlus::LuaObject& value)
{
    return std::string(value.GetString(), value.StrLen());
}

// Declared ahead because FormatTable and FormatValue call each other. The set holds the tables
// being printed at the moment, from the outermost down to the current one.
std::string FormatValue(const LuaPlus::LuaObject& value, std::set<const void*>& open);

// The kit's dump order (kDumpAlphabetical): numbers ascending, then texts,
// then booleans, then the rest.
struct KeyedValue
{
    // 0 for a number, 1 for a text, 2 for a boolean, 3 for anything else.
    int rank;
    // Compared for rank 0 only; text serves ranks 1 and 2. The key and value below are already
    // formatted and play no part in the order.
    double number;
    std::string text;
    std::string key;
    std::string value;
};

std::string FormatTable(const LuaPlus::LuaObject& table, std::set<const void*>& open)
{
    lua_State* L = table.GetCState();
    // The address identifies the table. It is read from the Lua stack, and the pop leaves the
    // stack as it was.
    table.Push(L);
    const void* const identity = lua_topointer(L, -1);
    lua_pop(L, 1);
    // The insert fails only when the table is already being printed further out, so a cycle ends
    // here: a table whose field self is itself prints as {self = {...}}.
    if (!open.insert(identity).second)
        return "{...}";
    std::vector<KeyedValue> entries;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        const LuaPlus::LuaObject& key = it.GetKey();
        // Starts with rank 3, which stays for keys that are neither number, text nor boolean. The
        // value is formatted at once, so nested tables are finished before this one is sorted.
        KeyedValue entry{3, 0, std::string(), std::string(), FormatValue(it.GetValue(), open)};
        if (key.IsNumber()) {
            entry.rank = 0;
            entry.number = key.GetNumber();
            entry.key = "[" + FormatNumber(entry.number) + "]";
        } else if (key.IsString()) {
            entry.rank = 1;
            entry.text = LuaText(key);
            entry.key = IsName(entry.text) ? entry.text : "[" + QuoteText(entry.text) + "]";
        } else if (key.IsBoolean()) {
            entry.rank = 2;
            entry.text = key.GetBoolean() ? "true" : "false";
            entry.key = "[" + entry.text + "]";
        } else {
            entry.key = std::string("[") + key.TypeName() + "]";
        }
        entries.push_back(std::move(entry));
    }
    // Lua's own iteration order is not fixed, so the sort is what makes dumps comparable. Texts
    // compare by byte, which puts "B" before "a" and false before true. Keys of rank 3 count as
    // equal and keep the order they were met in.
    std::stable_sort(entries.begin(), entries.end(), [](const KeyedValue& a, const KeyedValue& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.rank == 0)
            return a.number < b.number;
        return a.rank < 3 && a.text < b.text;
    });
    // Taken out again, so a table that two fields share is printed in full under both and only
    // real cycles are cut short.
    open.erase(identity);
    std::string out = "{";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i ? ", " : "") + entries[i].key + " = " + entries[i].value;
    return out + "}";
}

// Functions, userdata and threads print as their type name alone, so no address that changes
// between runs gets into the output.
std::string FormatValue(const LuaPlus::LuaObject& value, std::set<const void*>& open)
{
    switch (value.Type()) {
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return value.GetBoolean() ? "true" : "false";
    case LUA_TNUMBER: return FormatNumber(value.GetNumber());
    case LUA_TSTRING: return QuoteText(LuaText(value));
    case LUA_TTABLE: return FormatTable(value, open);
    default: return value.TypeName();
    }
}

// The requests the fake got, each printed once as it is seen.
class SendPrinter
{
public:
    // Keeps a reference, so the fake must outlive the printer; Run declares the fake first.
    explicit SendPrinter(const JavaNET::Testing::FakeBackEnd& backEnd) : backEnd(backEnd) {}

    // Asks for the whole list each time and prints from the index printed onwards, which relies on
    // the list only growing. With printed at 3 and five requests, it prints those at index 3 and 4
    // and leaves printed at 5.
    void PrintNew()
    {
        const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequests();
        for (; printed < requests.size(); ++printed) {
            const JavaNET::Testing::BackEndRequest& request = requests[printed];
            if (!request.decoded) {
                std::cerr << "online-probe: the fake back end got a packet it could not decode\n";
                // The loop still counts the packet, so it is reported once.
                continue;
            }
            std::string line = "SEND " + request.serviceCode + " " + std::to_string(request.command) + " #" +
                               std::to_string(request.correlator);
            if (!request.body.empty())
                line += " " + boost::algorithm::hex_lower(request.body);
            PrintLine(line);
        }
    }

private:
    const JavaNET::Testing::FakeBackEnd& backEnd;
    std::size_t printed = 0;
};

// Requests queued or awaiting their answer, over every back-end client.
std::size_t CountPending(OnlineFramework::OnlineClient& hub)
{
    std::size_t pending = 0;
    for (JavaNET::Client* const javaClient : hub.GetJavaNetProxiesInUpdateOrder()) {
        // Adds up two places, since a request may still wait in the queue of the client's
        // implementation. Only ClientNewImpl is asked for a queue; any other implementation adds
        // just the manager's count.
        pending += javaClient->GetRequestManager().CountRequests();
        if (auto* const direct = dynamic_cast<JavaNET::ClientNewImpl*>(javaClient->GetImplementation()))
            pending += direct->GetQueueLength();
    }
    return pending;
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file is a success with empty text.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // One test covers a failed open, write or flush, because a stream that has failed stays
    // failed. Flushing here brings out write errors that would otherwise appear only in the
    // destructor, where nobody could see them.
    return static_cast<bool>(out.flush());
}

// Loads and runs the chunk; the error on stderr when it fails.
bool RunScript(LuaPlus::LuaState& state, const std::string& path)
{
    std::string code;
    if (!ReadWholeFile(path, code)) {
        std::cerr << "online-probe: " << path << ": cannot be read\n";
        return false;
    }
    lua_State* L = state.GetCState();
    // The leading @ tells Lua that the chunk name is a file name, so its messages start with the
    // path and the line.
    const std::string chunk = "@" + path;
    int status = luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str());
    // Loading and running both leave exactly one error value on the stack when they fail, so the
    // branch below serves either case.
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status != 0) {
        // Null when the script raised something other than a text or a number, as error({}) does.
        const char* const message = lua_tostring(L, -1);
        std::cerr << "online-probe: " << (message ? message : "the script failed") << "\n";
        lua_pop(L, 1);
        return false;
    }
    return true;
}

struct ProbeOptions
{
    int frames = 1000;
    unsigned int timeoutMs = 2000;
    std::string script;
    std::string replies;
};

// Brings everything up in order of need: the fake, the configuration that names its port, the hub,
// the Lua state, then the script. The table must outlive the call, since it scripts the fake and
// is asked at the end for what went unanswered.
int Run(const ProbeOptions& options, OnlineFramework::Testing::ReplyTable& table)
{
    JavaNET::Testing::FakeBackEnd backEnd("/probe/net/perform");
    table.Script(backEnd);

    ProbeFolder folder;
    // Can be written only now that the fake exists and has a port. It ends in /probe, the first
    // part of the path the fake was given.
    const std::string config = "[Server]\nBaseUrl=\"http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/probe\"\n";
    ProbeInitializer gameInitializer;
    // Each step needs the one before it, and the chain stops at the first that fails. An empty
    // folder path has to be caught before the write, which would otherwise go to the root
    // directory.
    if (folder.path.empty() || !WriteText(folder.path + "/brisk.cfg", config) ||
        !gameInitializer.GetOptions().Load(folder.path + "/brisk.cfg") ||
        !gameInitializer.GetServerConfig().Initialize(gameInitializer)) {
        std::cerr << "online-probe: cannot write or read its configuration\n";
        backEnd.SetResponder(nullptr);
        return 1;
    }

    SendPrinter sends(backEnd);
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&gameInitializer);
    hub->Initialize();
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    hub->RegisterLuaObjects(state);
    hub->ConnectToJavaServices();
    // Set before the script runs, so the requests it makes are under this timeout.
    for (JavaNET::ClientInterface* const client : hub->GetJavaNetClientsInUpdateOrder())
        client->SetRequestTimeout(options.timeoutMs);

    OnlineFramework::SetLuaCallObserver([&sends](const std::string& place, const std::string& name,
                                                 const std::vector<LuaPlus::LuaObject>& arguments) {
        // The request first: its reply is what calls.
        sends.PrintNew();
        // One set serves all arguments, because FormatTable takes out what it put in. The same
        // table passed twice is therefore printed in full twice.
        std::set<const void*> open;
        std::string line = "CALL " + place + "." + name + "(";
        for (std::size_t i = 0; i < arguments.size(); ++i)
            line += (i ? ", " : "") + FormatValue(arguments[i], open);
        PrintLine(line + ")");
    });

    // A failing script does not skip the loop: requests it made before the error are still
    // answered and printed, and only the exit code tells.
    const bool scriptRan = RunScript(*state, options.script);
    // Updates before it counts, so the hub gets at least one update unless N is 0. With the
    // defaults a request times out within about 200 of the 1000 frames, as each sleeps at least 10
    // ms. A timeout longer than the frames last can leave requests pending when the loop ends.
    for (int frame = 0; frame < options.frames; ++frame) {
        hub->Update();
        sends.PrintNew();
        if (CountPending(*hub) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Catches requests that reached the fake after the last look, so their SEND lines come before
    // any UNANSWERED line.
    sends.PrintNew();
    for (const OnlineFramework::Testing::UnansweredRequest& request : table.GetUnanswered())
        PrintLine("UNANSWERED " + request.serviceCode + " " + std::to_string(request.command) + " #" +
                  std::to_string(request.correlator));

    // The observer refers to sends, a local, and must be gone before Run returns.
    OnlineFramework::SetLuaCallObserver(nullptr);
    // The hub lets go of its script references while the Lua state still exists; the state is
    // destroyed only after the hub.
    hub->ReleaseScriptReferences();
    OnlineFramework::OnlineClient::ReleaseInstance();
    LuaPlus::LuaState::Destroy(state);
    backEnd.SetResponder(nullptr);
    return scriptRan ? 0 : 1;
}

// Takes the whole text or nothing: "" and "12x" fail. A number too large for long comes back from
// strtol as the limit of long, which the range test refuses with the bounds used here. The value
// is written even on failure, so use it only after true.
bool ReadCount(const char* text, long lowest, long highest, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && end != text && *end == '\0' && value >= lowest && value <= highest;
}

} // namespace

const char* const kUsage = "usage: online-probe [--frames N] [--timeout MS] <script.lua> <replies>\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    ProbeOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long value = 0;
        // As the last argument, without a value, the option falls through to the branch for
        // unknown options and ends in the usage text.
        if (arg == "--frames" && i + 1 < argc) {
            if (!ReadCount(argv[++i], 0, 1000000, value)) {
                std::cerr << "online-probe: --frames takes a number from 0 to 1000000\n";
                return 2;
            }
            options.frames = static_cast<int>(value);
        } else if (arg == "--timeout" && i + 1 < argc) {
            if (!ReadCount(argv[++i], 1, 3600000, value)) {
                std::cerr << "online-probe: --timeout takes milliseconds from 1 to 3600000\n";
                return 2;
            }
            options.timeoutMs = static_cast<unsigned int>(value);
        } else if (arg.rfind("--", 0) == 0) {
            // Emptying the list makes the count below fail, so an unknown option is a usage error
            // even after two valid file names.
            files.clear();
            break;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }
    options.script = files[0];
    options.replies = files[1];
    // Bad rows are refused before anything starts.
    OnlineFramework::Testing::ReplyTable table;
    std::string error;
    if (!table.Load(options.replies, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    SYS::Initialize();
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    // Done after SYS::Initialize, so root appenders present by then go too and ProbeAppender is
    // the only one left on the root.
    root->removeAllAppenders();
    root->addAppender(std::make_shared<ProbeAppender>());
    root->setLevel(log4cxx::Level::getWarn());
    try {
        return Run(options, table);
    } catch (const std::exception& failure) {
        std::cerr << "online-probe: " << failure.what() << "\n";
        return 1;
    }
}
