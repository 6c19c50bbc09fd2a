#include "wdx/WebUrl.h"

#include <algorithm>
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

std::string StripUserInfo(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const std::size_t authority = scheme + 3;
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
    const std::size_t at = url.rfind('@', authorityEnd == authority ? authority : authorityEnd - 1);
    if (at == std::string::npos || at < authority)
        return url;
    return url.substr(0, authority) + url.substr(at + 1);
}

bool IsAcceptedByWhitelistEntry(const std::string& url, const std::string& pattern)
{
    if (pattern.empty())
        return false;
    boost::regex expression;
    if (!CompilePattern(pattern, expression))
        return false;
    // "http://trusted@evil.net/" is a page of evil.net: patterns see the
    // address the browser really loads.
    const std::string address = StripUserInfo(StripQueryAndFragment(url));
    try {
        if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
            return boost::regex_search(address, expression);
        const std::size_t authority = address.find("://") + 3;
        const std::size_t authorityEnd = std::min(address.find('/', authority), address.size());
        const std::size_t hostEnd = std::min(address.find(':', authority), authorityEnd);
        std::vector<std::size_t> starts;
        for (std::size_t p = 0; p <= authority; ++p)
            starts.push_back(p);
        for (std::size_t p = authority; p < hostEnd; ++p)
            if (address[p] == '.')
                starts.push_back(p + 1);
        for (const std::size_t start : starts) {
            boost::match_flag_type flags = boost::match_continuous;
            if (start > 0)
                flags |= boost::match_prev_avail;
            boost::smatch found;
            if (boost::regex_search(address.begin() + static_cast<std::ptrdiff_t>(start), address.end(), found,
                                    expression, flags))
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace WDX
