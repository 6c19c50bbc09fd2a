#include "library/dev/src/wdx/WebUrl.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include <set>

#include <boost/regex.hpp>

#include "library/dev/src/wdx/WdxLog.h"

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

// The address a whitelist tests: no query or fragment (they may carry
// tokens), no user-info ("http://trusted@evil.net/" is a page of evil.net).
std::string WhitelistAddress(const std::string& url)
{
    return StripUserInfo(StripQueryAndFragment(url));
}

// An authority whose host is what a browser would ask for: a port is digits
// ("http://evil.net:.mysite.com/" names no page) and a host holds no escape
// (a browser decodes one: "evil.net%2f.mysite.com").
bool IsPlainAuthority(const std::string& address, const Authority& authority)
{
    if (std::find(address.begin() + static_cast<std::ptrdiff_t>(authority.hostStart),
                  address.begin() + static_cast<std::ptrdiff_t>(authority.hostEnd), '%') !=
        address.begin() + static_cast<std::ptrdiff_t>(authority.hostEnd))
        return false;
    for (std::size_t i = authority.hostEnd + 1; i < authority.end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(address[i])))
            return false;
    return true;
}

// Walks a pattern token by token: an escape ("\x") is one token, a
// character class ("[...]") another, "\Q...\E" one a quoted character.
// visit(offset, character, escaped, depth) sees the character a token
// starts with (0 for a class) and the group depth it stands at; it returns
// false to stop. The offset is where the token begins.
template <class Visit>
void WalkPattern(const std::string& pattern, Visit visit)
{
    const std::size_t size = pattern.size();
    int depth = 0;
    for (std::size_t i = 0; i < size;) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < size && pattern[i + 1] == 'Q') {
            const std::size_t close = pattern.find("\\E", i + 2);
            const std::size_t last = close == std::string::npos ? size : close;
            for (std::size_t q = i + 2; q < last; ++q)
                if (!visit(q, pattern[q], true, depth))
                    return;
            i = close == std::string::npos ? size : close + 2;
            continue;
        }
        if (c == '\\') {
            if (!visit(i, i + 1 < size ? pattern[i + 1] : c, true, depth))
                return;
            i += 2;
            continue;
        }
        if (c == '[') {
            std::size_t j = i + 1;
            if (j < size && pattern[j] == '^')
                ++j;
            if (j < size && pattern[j] == ']')
                ++j;
            while (j < size && pattern[j] != ']') {
                if (pattern[j] == '\\')
                    j += 2;
                else if (pattern.compare(j, 2, "[:") == 0 && pattern.find(":]", j + 2) != std::string::npos)
                    j = pattern.find(":]", j + 2) + 2;
                else
                    ++j;
            }
            if (!visit(i, '\0', false, depth))
                return;
            i = std::min(j + 1, size);
            continue;
        }
        if (c == ')' && depth > 0)
            --depth;
        if (!visit(i, c, false, depth))
            return;
        if (c == '(')
            ++depth;
        ++i;
    }
}

// The pattern's top-level alternatives ("a|b" is the two entries a and b).
std::vector<std::string> Alternatives(const std::string& pattern)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    WalkPattern(pattern, [&](std::size_t at, char c, bool escaped, int depth) {
        if (c == '|' && !escaped && depth == 0) {
            parts.push_back(pattern.substr(from, at - from));
            from = at + 1;
        }
        return true;
    });
    parts.push_back(pattern.substr(from));
    return parts;
}

// Where the path of a site alternative begins: its first "/" (or "\/") at
// the top level after the "://"; npos when it names a site only.
std::size_t PathStart(const std::string& alternative)
{
    std::size_t found = std::string::npos;
    int seen = 0; // of ":", "/", "/" in a row
    WalkPattern(alternative, [&](std::size_t at, char c, bool, int depth) {
        if (seen == 3) {
            if (c == '/' && depth == 0) {
                found = at;
                return false;
            }
            return true;
        }
        seen = c == ':' ? 1 : c == '/' && seen > 0 ? seen + 1 : 0;
        return true;
    });
    return found;
}

// Whether the site part of an entry matches the whole of the address's
// scheme and host: with or without the port, with or without the root's
// "/", and nothing beyond. So ".*" stands for part of a host, never for a
// path that ends like one ("^http://.*\\.mysite\\.com" admits no
// "http://evil.net/x.mysite.com").
bool AdmitsHost(const std::string& address, const Authority& authority, const boost::regex& site)
{
    std::size_t ends[2] = {authority.hostEnd, authority.end};
    for (const std::size_t end : ends) {
        const std::string host = address.substr(0, end);
        for (const std::string& subject : {host, host + "/"}) {
            for (std::size_t start = 0; start < authority.start; ++start) {
                const boost::match_flag_type flags = start > 0 ? boost::match_prev_avail : boost::match_default;
                if (boost::regex_match(subject.begin() + static_cast<std::ptrdiff_t>(start), subject.end(), site,
                                       flags))
                    return true;
            }
        }
        if (authority.end == authority.hostEnd)
            break;
    }
    return false;
}

// Whether a site alternative admits the address's host and, when it goes on
// into a path and the path is asked for, whether that part is found at the
// start of the address's path.
bool SiteAccepts(const std::string& address, const Authority& authority, const std::string& alternative,
                 bool withPath)
{
    const std::size_t pathStart = PathStart(alternative);
    boost::regex site;
    if (!CompilePattern(alternative.substr(0, pathStart), site) || !AdmitsHost(address, authority, site))
        return false;
    if (!withPath || pathStart == std::string::npos)
        return true;
    boost::regex path;
    if (!CompilePattern(alternative.substr(pathStart), path))
        return false;
    boost::smatch found;
    return boost::regex_search(address.begin() + static_cast<std::ptrdiff_t>(authority.end), address.end(), found,
                               path, boost::match_continuous | boost::match_prev_avail);
}

// The site alternatives of an entry that compiles whole (one that does not
// is logged and stands for nothing).
std::vector<std::string> SiteAlternatives(const std::string& pattern)
{
    std::vector<std::string> sites;
    boost::regex whole;
    if (pattern.empty() || !CompilePattern(pattern, whole))
        return sites;
    for (const std::string& alternative : Alternatives(pattern))
        if (IsSiteEntry(alternative))
            sites.push_back(alternative);
    return sites;
}

// Whether one of the entry's site alternatives accepts the web address.
bool AnySiteAccepts(const std::string& url, const std::string& pattern, bool withPath)
{
    const std::string address = WhitelistAddress(url);
    const Authority authority = FindAuthority(address);
    if (!authority.present || !IsPlainAuthority(address, authority))
        return false;
    try {
        for (const std::string& alternative : SiteAlternatives(pattern))
            if (SiteAccepts(address, authority, alternative, withPath))
                return true;
    } catch (const std::exception&) {
        // Too complex for this address: no match.
    }
    return false;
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
    if (FindAuthority(WhitelistAddress(url)).present)
        return AnySiteAccepts(url, pattern, true);
    boost::regex expression;
    if (!CompilePattern(pattern, expression))
        return false;
    try {
        return boost::regex_search(WhitelistAddress(url), expression);
    } catch (const std::exception&) {
        return false;
    }
}

bool IsAdmittedSite(const std::string& url, const std::string& pattern)
{
    return AnySiteAccepts(url, pattern, false);
}

bool IsAcceptedByWhitelist(const std::string& url, const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries)
        if (IsAcceptedByWhitelistEntry(url, entry))
            return true;
    const std::string address = WhitelistAddress(url);
    const Authority authority = FindAuthority(address);
    if (!authority.present)
        return false;
    // Entries that name no site apply to the pages of the hosts site entries admit.
    const auto admitted = std::any_of(entries.begin(), entries.end(),
                                      [&](const std::string& entry) { return IsAdmittedSite(url, entry); });
    if (!admitted)
        return false;
    for (const std::string& entry : entries) {
        boost::regex whole;
        if (entry.empty() || !CompilePattern(entry, whole))
            continue;
        for (const std::string& alternative : Alternatives(entry)) {
            boost::regex expression;
            if (alternative.empty() || IsSiteEntry(alternative) || !CompilePattern(alternative, expression))
                continue;
            try {
                if (boost::regex_search(address.begin() + static_cast<std::ptrdiff_t>(authority.end), address.end(),
                                        expression))
                    return true;
            } catch (const std::exception&) {
            }
        }
    }
    return false;
}

} // namespace WDX
