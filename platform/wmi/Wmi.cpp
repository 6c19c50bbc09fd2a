/*
 * Answers a small part of WQL from Linux system files. ConnectServer checks the namespace and
 * hands out a Services object that holds its name. ExecQuery parses the text, finds the class's
 * provider in a process-wide registry, lets it build its objects anew and keeps those that meet
 * every condition. Namespace, class and property names are lower-cased when stored and when looked
 * up, so their case does not matter.
 */
#include "platform/wmi/Wmi.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace WMI {

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Puts the directory in BRISK_SYSTEM_ROOT before an absolute path, so the system files can be read
// from another tree. The host and user names do not pass through here and still come from the
// running system.
std::string SystemPath(const std::string& path)
{
    const char* root = std::getenv("BRISK_SYSTEM_ROOT");
    return (root ? std::string(root) : std::string()) + path;
}

// A file that cannot be opened reads as empty text, so callers see a missing file as one without
// content.
std::string ReadText(const std::string& path)
{
    std::ifstream in(SystemPath(path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A value of /etc/os-release: quoted or not, with backslash escapes.
std::string OsReleaseValue(const std::string& key)
{
    std::istringstream lines(ReadText("/etc/os-release"));
    std::string line;
    while (std::getline(lines, line)) {
        // The '=' is part of the comparison and the match starts at the first column, so asking
        // for NAME finds neither PRETTY_NAME= nor NAME_X=.
        if (line.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        std::string raw = Trim(line.substr(key.size() + 1));
        if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0])
            raw = raw.substr(1, raw.size() - 2);
        std::string value;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A backslash is dropped and the character after it is taken as it is: \" becomes a
            // plain quote. A lone backslash at the very end is kept.
            if (raw[i] == '\\' && i + 1 < raw.size())
                ++i;
            value += raw[i];
        }
        return value;
    }
    return std::string();
}

std::string HostName()
{
    char host[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the string even if
    // the name was cut off.
    if (::gethostname(host, sizeof(host) - 1) != 0)
        return "localhost";
    return host;
}

std::string UserName()
{
    // USER comes first, then LOGNAME, and a variable that is set but empty counts as missing. If
    // the account lookup fails as well, the numeric uid serves as the name, so the result is never
    // empty.
    const char* user = std::getenv("USER");
    if (user && *user)
        return user;
    const char* logname = std::getenv("LOGNAME");
    if (logname && *logname)
        return logname;
    // Without either (a service, a bare environment): the account of the uid.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && *found->pw_name)
        return found->pw_name;
    return std::to_string(::getuid());
}

std::vector<Object> OperatingSystems()
{
    Object os;
    os.Set("Caption", Value::Text(OsReleaseValue("PRETTY_NAME")));
    os.Set("Version", Value::Text(Trim(ReadText("/proc/sys/kernel/osrelease"))));
    // These two are present but null: a condition on them is accepted, whereas a property that was
    // never set makes the whole query invalid.
    os.Set("ServicePackMajorVersion", Value::Null());
    os.Set("ServicePackMinorVersion", Value::Null());
    return {os};
}

// Returns one object at most, for the first "model name" line, however many cores the file lists.
// A file without such a line gives no processor at all.
std::vector<Object> Processors()
{
    std::istringstream lines(ReadText("/proc/cpuinfo"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || Trim(line.substr(0, colon)) != "model name")
            continue;
        Object cpu;
        cpu.Set("Caption", Value::Text(Trim(line.substr(colon + 1))));
        cpu.Set("Name", Value::Text(Trim(line.substr(colon + 1))));
        return {cpu};
    }
    return {};
}

// The first mode of every connected connector.
std::vector<Object> DesktopMonitors()
{
    std::vector<std::filesystem::path> connectors;
    std::error_code error;
    // With the error argument a missing directory gives an empty range instead of an exception,
    // and so no monitors.
    for (const auto& entry : std::filesystem::directory_iterator(SystemPath("/sys/class/drm"), error))
        connectors.push_back(entry.path());
    // Directory order is unspecified; sorting by path keeps the monitors in the same order from
    // one query to the next.
    std::sort(connectors.begin(), connectors.end());
    std::vector<Object> monitors;
    for (const std::filesystem::path& connector : connectors) {
        std::ifstream status(connector / "status");
        std::string state;
        // Entries without a status file, such as the graphics card itself, are skipped here
        // together with unplugged connectors.
        if (!std::getline(status, state) || Trim(state) != "connected")
            continue;
        std::ifstream modes(connector / "modes");
        std::string mode;
        Object monitor;
        monitor.Set("Name", Value::Text(connector.filename().string()));
        unsigned width = 0;
        unsigned height = 0;
        char x = 0;
        // "1920x1080" reads as 1920, 'x' and 1080, three fields. Anything after the height is
        // ignored, and a missing or unreadable mode leaves both sizes null while the monitor is
        // still listed.
        if (std::getline(modes, mode) && std::sscanf(mode.c_str(), "%u%c%u", &width, &x, &height) == 3 && x == 'x') {
            monitor.Set("ScreenWidth", Value::UInt32(width));
            monitor.Set("ScreenHeight", Value::UInt32(height));
        } else {
            monitor.Set("ScreenWidth", Value::Null());
            monitor.Set("ScreenHeight", Value::Null());
        }
        monitors.push_back(monitor);
    }
    return monitors;
}

std::vector<Object> ComputerSystems()
{
    Object system;
    system.Set("Name", Value::Text(HostName()));
    // The Windows form of a user name, the machine and the account joined by one backslash.
    system.Set("UserName", Value::Text(HostName() + "\\" + UserName()));
    return {system};
}

std::vector<Object> UserAccounts()
{
    std::vector<Object> accounts;
    std::istringstream lines(ReadText("/etc/passwd"));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ':'))
            fields.push_back(field);
        // An account needs a name and a purely numeric uid in the third field. The separate test
        // for an empty uid is needed because find_first_not_of finds nothing wrong with an empty
        // string.
        if (fields.size() < 3 || fields[0].empty() || fields[2].find_first_not_of("0123456789") != std::string::npos ||
            fields[2].empty())
            continue;
        Object account;
        account.Set("Name", Value::Text(fields[0]));
        account.Set("Domain", Value::Text(HostName()));
        // The uid becomes the last part of the identifier: uid 1000 gives S-1-22-1-1000.
        account.Set("SID", Value::Text("S-1-22-1-" + fields[2]));
        accounts.push_back(account);
    }
    return accounts;
}

// The classes known to every Services object, with the built-in ones present from the start. Keys
// must be lower-case, since lookups lower-case the name they are given. The mutex guards both the
// map and the observer.
struct Registry
{
    std::mutex mutex;
    // namespace -> class -> provider, lower-case names
    std::map<std::string, std::map<std::string, ClassProvider>> classes = {
        {"cimv2",
         {{"win32_operatingsystem", OperatingSystems},
          {"win32_processor", Processors},
          {"win32_desktopmonitor", DesktopMonitors},
          {"win32_computersystem", ComputerSystems},
          {"win32_useraccount", UserAccounts}}},
    };
    std::function<void(const std::string&)> observer;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// A cursor over the query text. Each reader skips blanks first; Keyword, Symbol and Name move no
// further when they fail, so a caller can try for an optional word and go on. It holds a reference
// to the text, which must outlive it.
class Tokens
{
public:
    explicit Tokens(const std::string& t) : text(t) {}

    void SkipBlanks()
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return at >= text.size();
    }
    bool Keyword(const char* word)
    {
        SkipBlanks();
        const std::size_t n = std::strlen(word);
        if (text.size() - at < n || ::strncasecmp(text.c_str() + at, word, n) != 0)
            return false;
        // Keeps a keyword from matching the start of a longer word: "FROMAGE" is not FROM, while
        // "SELECT*" is accepted because '*' cannot be part of a name.
        if (at + n < text.size() && IsNameChar(text[at + n]))
            return false;
        at += n;
        return true;
    }
    bool Symbol(char c)
    {
        SkipBlanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool Name(std::string& name)
    {
        SkipBlanks();
        const std::size_t begin = at;
        while (at < text.size() && IsNameChar(text[at]))
            ++at;
        name = text.substr(begin, at - begin);
        return !name.empty();
    }
    // Reads a quoted string or a bare word. Inside quotes a backslash takes the next character
    // literally, so 'a\'b' gives a'b. An empty quoted string is valid, an unclosed one is not.
    // Without quotes, letters, digits, '_', '.', '-' and '+' are taken, which covers numbers such
    // as -1.5.
    bool Literal(std::string& value)
    {
        SkipBlanks();
        value.clear();
        if (at < text.size() && (text[at] == '\'' || text[at] == '"')) {
            const char quote = text[at++];
            while (at < text.size() && text[at] != quote) {
                if (text[at] == '\\' && at + 1 < text.size())
                    ++at;
                value += text[at++];
            }
            if (at >= text.size())
                return false;
            ++at;
            return true;
        }
        const std::size_t begin = at;
        while (at < text.size() && (IsNameChar(text[at]) || text[at] == '.' || text[at] == '-' || text[at] == '+'))
            ++at;
        value = text.substr(begin, at - begin);
        return !value.empty();
    }

private:
    static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    const std::string& text;
    std::size_t at = 0;
};

} // namespace

// The text that a WHERE literal is compared with. Numbers match by spelling and not by value: 3
// becomes "3" and does not match '03', and a real 1.5 becomes "1.500000".
std::string Value::Compared() const
{
    switch (type) {
    case kText:
        return text;
    case kBoolean:
        return number ? "TRUE" : "FALSE";
    case kInt16:
    case kInt32:
    case kUInt8:
    case kUInt16:
    case kUInt32:
        return std::to_string(number);
    case kReal64:
        return std::to_string(real);
    default:
        return std::string();
    }
}

void Object::Set(const std::string& name, const Value& value)
{
    properties[Lower(name)] = value;
}

// When the property does not exist, `value` is left untouched.
uint32_t Object::Get(const std::string& name, Value& value) const
{
    const auto found = properties.find(Lower(name));
    if (found == properties.end())
        return kNotFound;
    value = found->second;
    return kOk;
}

// Accepts SELECT * FROM a class, optionally followed by WHERE and equality conditions joined by
// AND. Parsing fills a local query that is copied out only at the end, so on any error the caller
// is left with an empty query and not half of one.
uint32_t ParseQuery(const std::string& text, Query& query)
{
    query = Query();
    Tokens tokens(text);
    Query parsed;
    if (!tokens.Keyword("SELECT") || !tokens.Symbol('*') || !tokens.Keyword("FROM") || !tokens.Name(parsed.className))
        return kInvalidQuery;
    if (tokens.Keyword("WHERE")) {
        do {
            std::string name;
            std::string value;
            if (!tokens.Name(name) || !tokens.Symbol('=') || !tokens.Literal(value))
                return kInvalidQuery;
            parsed.conditions.emplace_back(name, value);
        } while (tokens.Keyword("AND"));
    }
    // Anything left over, an OR or ORDER BY for instance, makes the query invalid instead of being
    // ignored.
    if (!tokens.AtEnd())
        return kInvalidQuery;
    query = parsed;
    return kOk;
}

// The path must start with root and one slash of either kind: "ROOT\CIMV2" is looked up as
// "cimv2". On failure `services` is left empty.
uint32_t ConnectServer(const std::string& path, std::unique_ptr<Services>& services)
{
    services.reset();
    std::string name = Lower(path);
    if (name.compare(0, 5, "root\\") == 0)
        name = name.substr(5);
    else if (name.compare(0, 5, "root/") == 0)
        name = name.substr(5);
    else
        return kInvalidNamespace;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.classes.find(name);
    // A namespace whose classes have all been unregistered stays in the map as an empty entry, and
    // it is refused like one that never existed.
    if (found == registry.classes.end() || found->second.empty())
        return kInvalidNamespace;
    services.reset(new Services());
    services->name = name;
    return kOk;
}

uint32_t Services::ExecQuery(const std::string& language, const std::string& text, std::vector<Object>& objects) const
{
    objects.clear();
    Registry& registry = GetRegistry();
    ClassProvider provider;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        // The observer is told before the language and the syntax are checked, so it also sees
        // queries that are then rejected.
        if (registry.observer)
            registry.observer(text);
        if (Lower(language) != "wql")
            return kInvalidQueryType;
        Query query;
        if (ParseQuery(text, query) != kOk)
            return kInvalidQuery;
        const auto space = registry.classes.find(name);
        if (space == registry.classes.end())
            return kInvalidNamespace;
        const auto found = space->second.find(Lower(query.className));
        if (found == space->second.end())
            return kInvalidClass;
        provider = found->second;
        for (Object& object : provider()) {
            bool matches = true;
            for (const auto& condition : query.conditions) {
                Value value;
                // A condition on a property the object lacks fails the whole query, and matches
                // found so far are dropped. Conditions are checked to the end even after a
                // mismatch, so such a name is still noticed. If the provider returns no objects,
                // it goes undetected and the result is an empty success.
                if (object.Get(condition.first, value) != kOk) {
                    objects.clear();
                    return kInvalidQuery;
                }
                // Values are compared without regard to ASCII case, so 'true' matches a boolean's
                // "TRUE".
                if (::strcasecmp(value.Compared().c_str(), condition.second.c_str()) != 0)
                    matches = false;
            }
            if (matches)
                objects.push_back(std::move(object));
        }
    }
    return kOk;
}

// Creates the namespace if needed and replaces a provider already registered under the name,
// built-in ones included.
void RegisterClass(const std::string& nameSpace, const std::string& className, ClassProvider provider)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.classes[Lower(nameSpace)][Lower(className)] = std::move(provider);
}

// Removing a class that is not registered does nothing to the others. Services objects already
// handed out stay usable, and their queries for the removed class return kInvalidClass.
void UnregisterClass(const std::string& nameSpace, const std::string& className)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.classes[Lower(nameSpace)].erase(Lower(className));
}

// There is one observer for the process: a new one replaces the last, and an empty function turns
// observing off.
void SetQueryObserver(std::function<void(const std::string&)> observer)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.observer = std::move(observer);
}

} // namespace WMI
