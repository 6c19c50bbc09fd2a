#include "wdx/WebUrl.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include <set>

#include <boost/regex.hpp>

#include "wdx/WdxLog.h"

namespace WDX {

namespace {

bool CompilePattern(const std::string& pattern, boost::regex& expression)
{
    try {
        expression.assign(pattern, boost::regex::perl | boost::regex::icase);
        return true;
    } catch (const std::exception& error) {
        // Whitelist entries are tested for every page call: say it once.
        static std::set<std::string> reported;
        if (reported.insert(pattern).second)
            SYS_LOG_ERROR(logger, "WebUrl", "Invalid URL pattern \"%s\": %s", pattern.c_str(), error.what());
        return false;
    }
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

struct UrlPattern::Compiled
{
    boost::regex expression;
};

UrlPattern::UrlPattern(const std::string& pattern) : text(pattern) {}

UrlPattern::~UrlPattern() = default;

bool UrlPattern::IsFoundIn(const std::string& subject) const
{
    if (text.empty())
        return false;
    if (!tried) {
        tried = true;
        auto made = std::make_unique<Compiled>();
        if (CompilePattern(text, made->expression))
            compiled = std::move(made);
    }
    try {
        return compiled && boost::regex_search(subject, compiled->expression);
    } catch (const std::exception&) {
        // Too complex for this text: no match.
        return false;
    }
}

std::string ClassifyUrl(const std::string& url)
{
    static const UrlPattern web("^https?://.*");
    static const UrlPattern about("^about:.*");
    static const UrlPattern drive("^[a-z,A-Z]:\\.*");
    static const UrlPattern file("^file:/.*");
    static const UrlPattern vfs("^vfs:/.*");
    if (vfs.IsFoundIn(url)) {
        std::string result = url;
        std::replace(result.begin(), result.end(), '\\', '/');
        return result;
    }
    if (web.IsFoundIn(url) || about.IsFoundIn(url) || drive.IsFoundIn(url) || file.IsFoundIn(url))
        return url;
    std::string path;
    for (const char c : url) {
        if (c == '#')
            path += "%23";
        else
            path += c == '\\' ? '/' : c;
    }
    return "vfs:/" + path;
}

std::string StripQueryAndFragment(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

namespace {

// Where the parts of an address with an authority ("scheme://host...") are,
// as a browser reads them: for web schemes any run of "/" and "\" after the
// colon leads to the host, and "\" ends the authority as "/" does. A local
// file address ("file:///...") has none.
struct Authority
{
    bool present = false;
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t hostStart = 0;
    std::size_t hostEnd = 0;
};

Authority FindAuthority(const std::string& url)
{
    Authority found;
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return found;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return found;
        scheme += static_cast<char>(std::tolower(c));
    }
    std::size_t start = colon + 1;
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss") {
        while (start < url.size() && (url[start] == '/' || url[start] == '\\'))
            ++start;
    } else if (url.compare(start, 2, "//") == 0) {
        start += 2;
    } else {
        return found;
    }
    found.present = true;
    found.start = start;
    found.end = std::min(url.find_first_of("/\\?#", found.start), url.size());
    if (scheme == "file" && found.end == found.start) {
        found.present = false;
        return found;
    }
    const std::size_t at = url.rfind('@', found.end == found.start ? found.start : found.end - 1);
    found.hostStart = at != std::string::npos && at >= found.start ? at + 1 : found.start;
    std::size_t portFrom = found.hostStart;
    if (portFrom < found.end && url[portFrom] == '[')
        portFrom = std::min(url.find(']', portFrom), found.end);
    found.hostEnd = std::min(url.find(':', portFrom), found.end);
    return found;
}

// Whether the pattern, starting in the scheme, matches the whole host: its
// match reaches the host's end (or, when partial is allowed, the end of the
// text, which a longer address could extend).
bool MatchesToHostEnd(const std::string& address, const Authority& authority, const boost::regex& expression,
                      bool partial)
{
    for (std::size_t start = 0; start < authority.start; ++start) {
        boost::match_flag_type flags = boost::match_continuous;
        if (start > 0)
            flags |= boost::match_prev_avail;
        if (partial)
            flags |= boost::match_partial;
        boost::smatch found;
        if (!boost::regex_search(address.begin() + static_cast<std::ptrdiff_t>(start), address.end(), found, expression,
                                 flags))
            continue;
        const std::size_t end = static_cast<std::size_t>(found[0].second - address.begin());
        if (found[0].matched ? end >= authority.hostEnd : end == address.size())
            return true;
    }
    return false;
}

// The address a whitelist tests: no query or fragment (they may carry
// tokens), no user-info ("http://trusted@evil.net/" is a page of evil.net).
std::string WhitelistAddress(const std::string& url)
{
    return StripUserInfo(StripQueryAndFragment(url));
}

} // namespace

std::string StripUserInfo(const std::string& url)
{
    const Authority authority = FindAuthority(url);
    if (!authority.present || authority.hostStart == authority.start)
        return url;
    return url.substr(0, authority.start) + url.substr(authority.hostStart);
}

bool IsSiteEntry(const std::string& pattern)
{
    std::string unescaped;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' && i + 1 < pattern.size() && pattern[i + 1] == '/')
            continue;
        unescaped += pattern[i];
    }
    return unescaped.find("://") != std::string::npos;
}

bool IsAcceptedByWhitelistEntry(const std::string& url, const std::string& pattern)
{
    if (pattern.empty())
        return false;
    boost::regex expression;
    if (!CompilePattern(pattern, expression))
        return false;
    const std::string address = WhitelistAddress(url);
    const Authority authority = FindAuthority(address);
    try {
        if (!authority.present)
            return boost::regex_search(address, expression);
        return IsSiteEntry(pattern) && MatchesToHostEnd(address, authority, expression, false);
    } catch (const std::exception&) {
        return false;
    }
}

bool IsAdmittedSite(const std::string& url, const std::string& pattern)
{
    if (pattern.empty() || !IsSiteEntry(pattern))
        return false;
    boost::regex expression;
    if (!CompilePattern(pattern, expression))
        return false;
    const std::string address = WhitelistAddress(url);
    const Authority authority = FindAuthority(address);
    if (!authority.present)
        return false;
    // The site's root: a pattern that goes on into the path still admits its host.
    const std::string root = address.substr(0, authority.end) + "/";
    try {
        return MatchesToHostEnd(root, authority, expression, true);
    } catch (const std::exception&) {
        return false;
    }
}

bool IsAcceptedByWhitelist(const std::string& url, const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries)
        if (IsAcceptedByWhitelistEntry(url, entry))
            return true;
    const Authority authority = FindAuthority(WhitelistAddress(url));
    if (!authority.present)
        return false;
    // Entries that name no site apply to the pages of sites other entries admit.
    const auto admitted = std::any_of(entries.begin(), entries.end(),
                                      [&](const std::string& entry) { return IsAdmittedSite(url, entry); });
    if (!admitted)
        return false;
    const std::string address = WhitelistAddress(url);
    for (const std::string& entry : entries) {
        if (entry.empty() || IsSiteEntry(entry))
            continue;
        boost::regex expression;
        if (!CompilePattern(entry, expression))
            continue;
        try {
            if (boost::regex_search(address.begin() + static_cast<std::ptrdiff_t>(authority.end), address.end(),
                                    expression))
                return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

} // namespace WDX
