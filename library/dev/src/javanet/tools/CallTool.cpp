// javanet-call [--direct] [--reply HEX] [--error CAT,CODE,TEXT] [--refuse] [--silent]
//              [--timeout MS] SERVICE CALL [ARGS...]
// Sends one back-end call down the proxy road to a fake proxy service on
// 127.0.0.1 and prints the request body, the type-80 body and what the
// service's listener was told. With --direct the call goes over the client's
// own direct transport, as an HTTP POST to a fake back end on 127.0.0.1, and
// the HTTP request line is printed in place of the type-80 body. Exit 0 for
// a reply, 1 for an error or a time-out, 2 for a usage error.
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <boost/algorithm/hex.hpp>
#include <log4cxx/logger.h>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/javanet/testing/FakeProxyService.h"
#include "library/dev/src/javanet/testing/ProxyRoad.h"
#include "library/dev/src/javanet/tools/CallCatalog.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/sys/CommandLine.h"

namespace {

// Serves both as the help text and as the error when the service or the call is missing.
const char* const kUsage =
    "usage: javanet-call [--direct] [--reply HEX] [--error CAT,CODE,TEXT] [--refuse] [--silent] [--timeout MS] SERVICE CALL "
    "[ARGS...]";

// The outcome of the command line. Of several answer options the last one sets the answer, because
// each overwrites the one before.
struct Options
{
    JAVANETTEST::FakeProxyService::Answer answer;
    // The same answer for the fake back end of --direct.
    JavaNET::Testing::BackEndAnswer backEndAnswer;
    bool direct = false;
    bool refuse = false;
    // In milliseconds; 0 means the option was not given and the client keeps its own time-out.
    std::uint64_t timeout = 0;
    std::string service;
    std::string call;
    std::vector<std::string> args;
};

std::string HexText(const std::string& bytes)
{
    return boost::algorithm::hex_lower(bytes);
}

// Both a character that is not hexadecimal and an odd number of digits raise hex_decode_error,
// which becomes a usage error here. Upper and lower case are accepted.
std::string FromHex(const std::string& text)
{
    try {
        return boost::algorithm::unhex(text);
    } catch (const boost::algorithm::hex_decode_error&) {
        throw JavaNETTool::ArgumentError{"bad hexadecimal [" + text + "]"};
    }
}

// Options must come before the service. The first word that is not an option ends the loop, so
// later words go to the call unchanged even when they start with "--".
Options ParseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    // Moves the shared index on to the value, and the loop's own increment then steps past it. The
    // next word is taken as it is, even if it looks like an option.
    const auto value = [&](const std::string& name) -> std::string {
        if (i + 1 >= argc)
            throw JavaNETTool::ArgumentError{name + " needs a value"};
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reply") {
            const std::string body = FromHex(value(arg));
            // The length is passed explicitly because the decoded body may contain zero bytes.
            options.answer = JAVANETTEST::FakeProxyService::Reply(
                NET::Data(static_cast<unsigned int>(body.size()), body.data()));
            options.backEndAnswer = JavaNET::Testing::BackEndAnswer::Reply(body);
        } else if (arg == "--error") {
            const std::string error = value(arg);
            const std::size_t first = error.find(',');
            // Only the first two commas separate, so the text may hold more. In "2,17,no, sorry"
            // they stand at 1 and 4, which gives category 2, code 17 and the text "no, sorry".
            // Without a first comma, second becomes npos too and one test covers both cases.
            const std::size_t second = first == std::string::npos ? first : error.find(',', first + 1);
            if (second == std::string::npos)
                throw JavaNETTool::ArgumentError{"--error is CAT,CODE,TEXT"};
            std::int32_t category = 0, code = 0;
            JavaNETTool::ParseArgument(error.substr(0, first), category);
            JavaNETTool::ParseArgument(error.substr(first + 1, second - first - 1), code);
            options.answer = JAVANETTEST::FakeProxyService::ErrorReply(category, code, error.substr(second + 1));
            options.backEndAnswer = JavaNET::Testing::BackEndAnswer::Error(category, code, error.substr(second + 1));
        } else if (arg == "--refuse") {
            options.answer = JAVANETTEST::FakeProxyService::Refuse();
            // Kept apart from the answer because --direct may still follow; the two are compared
            // after the loop.
            options.refuse = true;
        } else if (arg == "--silent") {
            options.answer = JAVANETTEST::FakeProxyService::Silent();
            options.backEndAnswer = JavaNET::Testing::BackEndAnswer::Silence();
        } else if (arg == "--direct") {
            options.direct = true;
        } else if (arg == "--timeout") {
            std::uint32_t ms = 0;
            JavaNETTool::ParseArgument(value(arg), ms);
            // Zero is refused because Options uses it for "not given".
            if (ms == 0)
                throw JavaNETTool::ArgumentError{"--timeout takes milliseconds above 0"};
            options.timeout = ms;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            throw JavaNETTool::ArgumentError{"unknown option " + arg};
        } else {
            break;
        }
    }
    // The service and the call are both required; the call's own arguments are counted later, when
    // it is prepared.
    if (argc - i < 2)
        throw JavaNETTool::ArgumentError{kUsage};
    if (options.direct && options.refuse)
        throw JavaNETTool::ArgumentError{"--refuse is the proxy service's; a back end does not refuse"};
    options.service = argv[i++];
    options.call = argv[i++];
    for (; i < argc; ++i)
        options.args.push_back(argv[i]);
    return options;
}

// Sets service as a side result and returns a reference into the catalogue, so nothing is copied.
// Services are searched to the end, so the last entry with the code would win, while the first
// call with the name is taken.
const JavaNETTool::CallEntry& FindCall(const Options& options, const JavaNETTool::ServiceEntry*& service)
{
    service = nullptr;
    for (const JavaNETTool::ServiceEntry& entry : JavaNETTool::GetServices())
        if (entry.code == options.service)
            service = &entry;
    if (!service)
        throw JavaNETTool::ArgumentError{"unknown service " + options.service};
    for (const JavaNETTool::CallEntry& call : service->calls)
        if (call.name == options.call)
            return call;
    throw JavaNETTool::ArgumentError{"unknown call " + options.call + " of service " + options.service};
}

// Runs one call through the fake proxy service. The order of the locals matters: the road with its
// reactor and the log are declared before the holder and so are destroyed after the proxy that
// uses them.
int Run(const Options& options, const JavaNETTool::ServiceEntry& entry, const JavaNETTool::Sender& send)
{
    JAVANETTEST::ProxyRoad road;
    // Set before anything is sent, so the answer is in place when the request arrives.
    road.GetService().SetDefaultAnswer(options.answer);
    if (!road.Open()) {
        std::cerr << "javanet-call: no connection to the proxy service\n";
        return 1;
    }
    JavaNETTool::ReplyLog log;
    const std::unique_ptr<JavaNETTool::ProxyHolder> holder = entry.make(log, &road.GetReactor());
    JavaNET::Client& client = holder->GetClient();
    road.Attach(client);
    if (options.timeout)
        client.SetRequestTimeout(options.timeout);

    // The returned correlator is not needed: only one call is made, and the listener's line names
    // its correlator.
    send(client);
    // The wait below relies on this being the service's own list, which grows while the road is
    // pumped; a copy would stay empty.
    const std::vector<JAVANETTEST::FakeProxyService::Request>& requests = road.GetService().GetRequests();
    if (!road.PumpUntil([&] { return !requests.empty(); }, 5000)) {
        std::cerr << "javanet-call: the request did not reach the proxy service\n";
        return 1;
    }
    // Printed before the wait for the answer, so the request can be seen even when the listener
    // hears nothing.
    std::cout << "body " << HexText(requests.front().body) << "\n"
              << "to-proxy " << HexText(requests.front().envelope) << "\n";
    // The wait is longer than the client's own time-out, so a silent service ends in a
    // HandleTimeout line rather than in the error below. With a time-out of 200 it lasts up to
    // 5200.
    road.PumpUntil([&] { return !log.lines.empty(); }, client.GetRequestTimeout() + 5000);
    if (log.lines.empty()) {
        std::cerr << "javanet-call: the listener heard nothing\n";
        return 1;
    }
    std::cout << log.lines.front() << std::endl;
    return log.replied ? 0 : 1;
}

// The call over the client's own direct transport to a fake back end.
int RunDirect(const Options& options, const JavaNETTool::ServiceEntry& entry, const JavaNETTool::Sender& send)
{
    JavaNET::Testing::FakeBackEnd backEnd;
    backEnd.SetDefaultAnswer(options.backEndAnswer);
    // ACE_Reactor does not delete an implementation passed this way, so both live on the stack,
    // with the implementation first to outlive the reactor.
    ACE_Select_Reactor implementation;
    ACE_Reactor reactor(&implementation);
    JavaNETTool::ReplyLog log;
    const std::unique_ptr<JavaNETTool::ProxyHolder> holder = entry.make(log, &reactor);
    JavaNET::Client& client = holder->GetClient();
    // The port comes from the running fake back end, and the client must know it before the call
    // is sent.
    client.SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), "/net/perform", 3, false, ACE_INET_Addr(),
                                       false);
    if (options.timeout)
        client.SetRequestTimeout(options.timeout);
    // Tests the condition before each round of at most 2 ms, and once more at the end so that an
    // event in the last round still counts. The steady clock keeps the limit independent of
    // changes to the system time.
    const auto pumpUntil = [&](const std::function<bool()>& done, std::uint64_t milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            client.HandleEvents(ACE_Time_Value(0, 2000));
        return done();
    };

    send(client);
    if (!pumpUntil([&] { return backEnd.CountRequests() != 0; }, 5000)) {
        std::cerr << "javanet-call: the request did not reach the back end\n";
        return 1;
    }
    // Copied, so the printed values do not depend on the back end's list while events go on.
    const JavaNET::Testing::BackEndRequest request = backEnd.GetRequests().front();
    std::cout << "body " << HexText(request.body) << "\n"
              << "http " << request.requestLine << "\n";
    // The result is ignored because the log itself is tested next; it also tells whether a line
    // came in at the last moment.
    pumpUntil([&] { return !log.lines.empty(); }, client.GetRequestTimeout() + 5000);
    if (log.lines.empty()) {
        std::cerr << "javanet-call: the listener heard nothing\n";
        return 1;
    }
    std::cout << log.lines.front() << std::endl;
    return log.replied ? 0 : 1;
}

} // namespace

// Everything that can be wrong with the arguments is settled in the first try block, before
// logging is turned off or the network is started.
int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    Options options;
    const JavaNETTool::ServiceEntry* entry = nullptr;
    // Declared outside the try block because the Sender and the entry are used after it, while the
    // CallEntry is needed only to prepare the call.
    JavaNETTool::Sender send;
    try {
        options = ParseOptions(argc, argv);
        const JavaNETTool::CallEntry& call = FindCall(options, entry);
        send = call.prepare(options.args);
    } catch (const JavaNETTool::ArgumentError& error) {
        std::cerr << "javanet-call: " << error.text << "\n";
        return 2;
    }
    // Only the tool's own lines reach the terminal.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    try {
        return options.direct ? RunDirect(options, *entry, send) : Run(options, *entry, send);
    } catch (const std::exception& error) {
        std::cerr << "javanet-call: " << error.what() << "\n";
        return 2;
    }
}
