// The engine reports the addresses pages come from, and browser.cfg holds
// the whitelist: any address against any entries must be decided without a
// crash, and a wildcard entry must never admit a host it does not name.
// Input: the address on the first line, whitelist entries on the next ones.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/wdx/WebUrl.h"

namespace {

constexpr std::size_t kMaxEntries = 8;
constexpr std::size_t kMaxLine = 512;

// The host a browser would ask for an http address, read apart from the
// whitelist's own reading: after the scheme any run of "/" and "\", up to
// "/", "\", "?" or "#", after the last "@", before the port.
bool HttpHost(const std::string& url, std::string& host)
{
    std::string lower;
    for (const char c : url)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.compare(0, 5, "http:") != 0)
        return false;
    std::size_t start = 5;
    while (start < lower.size() && (lower[start] == '/' || lower[start] == '\\'))
        ++start;
    const std::size_t end = std::min(lower.find_first_of("/\\?#", start), lower.size());
    std::string authority = lower.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    host = authority.substr(0, authority.find(':'));
    return true;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return true;
    }();
    (void)quiet;
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' && lines.size() == kMaxEntries + 1)
            break;
        if (c == '\n')
            lines.emplace_back();
        else if (lines.back().size() < kMaxLine)
            lines.back() += c;
    }
    const std::string url = lines[0];
    const std::vector<std::string> entries(lines.begin() + 1, lines.end());

    WDX::IsAcceptedByWhitelist(url, entries);
    for (const std::string& entry : entries) {
        WDX::IsAcceptedByWhitelistEntry(url, entry);
        WDX::IsAdmittedSite(url, entry);
    }
    WDX::ClassifyUrl(url);
    if (WDX::StripUserInfo(url).size() > url.size())
        std::abort();

    // The wildcard and a path-only entry beside it admit the hosts of
    // mysite.com only, whatever the path says.
    static const std::vector<std::string> wildcard = {"^http://.*\\.mysite\\.com", "shop\\.html"};
    std::string host;
    if (WDX::IsAcceptedByWhitelist(url, wildcard) && HttpHost(url, host) && !EndsWith(host, ".mysite.com"))
        std::abort();
    return 0;
}
