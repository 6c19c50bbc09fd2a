#include "library/dev/src/sys/HttpProxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/lexical_cast.hpp>

#include "library/dev/src/sys/FileStream.h"
#include "library/dev/src/sys/Regex.h"
#include "library/dev/src/sys/SystemInit.h"

namespace SYS {

namespace {

namespace fs = boost::filesystem;

const char* const ProxyTextPattern = "(http=)*([^:]+):(\\d+)([^:]+:\\d+)*";
const char* const FirefoxFolder = ".mozilla/firefox";
const char* const PreferencesFileName = "prefs.js";

std::string ProfileHomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return std::string();
}

// Directory order of the original platform is by name; readdir order is
// arbitrary, so the entries are sorted to keep "the first profile" stable.
std::vector<fs::path> SortedEntries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Files of a folder first, then its sub-folders depth first. Linked folders
// are not entered, so a link loop cannot trap the search.
bool FindFile(const fs::path& folder, const std::string& name, fs::path& found)
{
    const std::vector<fs::path> entries = SortedEntries(folder);
    boost::system::error_code ec;
    for (const fs::path& entry : entries)
        if (entry.filename() == name && !fs::is_directory(entry, ec)) {
            found = entry;
            return true;
        }
    for (const fs::path& entry : entries)
        if (fs::is_directory(fs::symlink_status(entry, ec)) && FindFile(entry, name, found))
            return true;
    return false;
}

bool ReadWholeFile(const fs::path& path, std::string& text)
{
    InputFileStream in(path.string(), std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The value of the last user_pref line of the preference; a quoted value
// gives the text inside the quotes without its surrounding blanks.
bool ExtractPreference(const std::string& preferences, const std::string& nameExpression, std::string& value)
{
    try {
        const SYS::Regex line(".*user_pref\\(\"" + nameExpression + "\", ([^\\)]+)\\);.*");
        std::vector<std::string> match;
        if (!line.Matches(preferences, match))
            return false;
        value = match[1];
        static const SYS::Regex quoted("[^\"]*\"\\s*(.*?)\\s*\"[^\"]*");
        std::vector<std::string> unquoted;
        if (quoted.Matches(value, unquoted))
            value = unquoted[1];
        return true;
    } catch (const std::exception&) {
        // Too complex a file for the matcher: this source simply fails.
        return false;
    }
}

bool ReadDecimalPort(const std::string& digits, uint16_t& port)
{
    try {
        port = boost::lexical_cast<uint16_t>(digits);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

const char* Variable(const char* lowerCase, const char* upperCase)
{
    const char* value = std::getenv(lowerCase);
    if (!value || !*value)
        value = std::getenv(upperCase);
    return value && *value ? value : nullptr;
}

} // namespace

HttpProxyDetector::HttpProxyDetector() : port(0) { Initialize(); }

HttpProxyDetector::~HttpProxyDetector() = default;

void HttpProxyDetector::Detect()
{
    host.clear();
    port = 0;
    // Internet Explorer, the other browser whose settings the detector knows,
    // has no settings on this platform.
    if (!TryFirefox())
        TryProxyConfiguration();
}

bool HttpProxyDetector::TryFirefox()
{
    const std::string home = ProfileHomeDirectory();
    if (home.empty())
        return false;
    const fs::path folder = fs::path(home) / FirefoxFolder;
    boost::system::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    fs::path preferencesPath;
    if (!FindFile(folder, PreferencesFileName, preferencesPath))
        return false;
    std::string preferences;
    if (!ReadWholeFile(preferencesPath, preferences))
        return false;
    return ParseFirefoxPreferences(preferences, host, port);
}

bool HttpProxyDetector::TryProxyConfiguration()
{
    ProxyConfiguration configuration;
    if (!GetProxyConfiguration(configuration) || configuration.proxy.empty())
        return false;
    return ParseProxyText(configuration.proxy, host, port);
}

bool HttpProxyDetector::ParseProxyText(const std::string& text, std::string& host, uint16_t& port)
{
    static const SYS::Regex pattern(ProxyTextPattern, SYS::Regex::kIgnoreCase);
    std::vector<std::string> match;
    try {
        if (!pattern.Matches(text, match))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    const std::string matchedHost = match[2];
    // A list that names other protocols only ("https=host:port") has no HTTP
    // proxy; the pattern would otherwise return "https=host" as the host.
    if (matchedHost.find('=') != std::string::npos)
        return false;
    uint16_t matchedPort = 0;
    if (!ReadDecimalPort(match[3], matchedPort))
        return false;
    host = matchedHost;
    port = matchedPort;
    return true;
}

bool HttpProxyDetector::ParseFirefoxPreferences(const std::string& preferences, std::string& host, uint16_t& port)
{
    std::string httpHost, portText, typeText;
    if (!ExtractPreference(preferences, "network\\.proxy\\.http", httpHost) ||
        !ExtractPreference(preferences, "network\\.proxy\\.http_port", portText) ||
        !ExtractPreference(preferences, "network\\.proxy\\.type", typeText))
        return false;
    int portValue = 0, type = 0;
    try {
        portValue = boost::lexical_cast<int>(portText);
        type = boost::lexical_cast<int>(typeText);
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
    if (type != 1 || httpHost == "localhost" || httpHost == "127.0.0.1")
        return false;
    host = httpHost;
    port = static_cast<uint16_t>(portValue & 0xFFFF);
    return true;
}

bool GetProxyConfiguration(ProxyConfiguration& configuration)
{
    configuration = ProxyConfiguration();
    std::string list;
    if (const char* http = Variable("http_proxy", "HTTP_PROXY")) {
        const std::string entry = ProxyEntryFromUrl(http);
        if (!entry.empty())
            list = "http=" + entry;
    }
    if (const char* https = Variable("https_proxy", "HTTPS_PROXY")) {
        const std::string entry = ProxyEntryFromUrl(https);
        if (!entry.empty())
            list += (list.empty() ? "" : ";") + ("https=" + entry);
    }
    if (const char* bypass = Variable("no_proxy", "NO_PROXY"))
        configuration.bypass = bypass;
    configuration.proxy = list;
    return !list.empty();
}

std::string ProxyEntryFromUrl(const std::string& url)
{
    std::string rest = url;
    std::string defaultPort = "80";
    const std::string::size_type schemeEnd = rest.find("://");
    if (schemeEnd != std::string::npos) {
        std::string scheme = rest.substr(0, schemeEnd);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
        if (scheme == "https")
            defaultPort = "443";
        else if (scheme != "http") // a SOCKS proxy cannot carry plain HTTP requests
            return std::string();
        rest = rest.substr(schemeEnd + 3);
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials are not part of the proxy address; they are dropped here.
    const std::string::size_type at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);

    std::string hostPart = rest, portPart = defaultPort;
    const std::string::size_type colon = rest.find(':');
    if (colon != std::string::npos) {
        hostPart = rest.substr(0, colon);
        portPart = rest.substr(colon + 1);
    }
    // Addresses the proxy list text cannot carry (IPv6 literals, separators).
    if (hostPart.empty() || hostPart.find_first_of("[]=; \t") != std::string::npos)
        return std::string();
    if (portPart.empty() || portPart.size() > 5 ||
        portPart.find_first_not_of("0123456789") != std::string::npos)
        return std::string();
    const unsigned long portValue = std::strtoul(portPart.c_str(), nullptr, 10);
    if (portValue == 0 || portValue > 65535)
        return std::string();
    return hostPart + ":" + std::to_string(portValue);
}

} // namespace SYS
