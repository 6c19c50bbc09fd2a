#pragma once

#include <memory>
#include <string>
#include <vector>

namespace WDX {

// A Perl-syntax pattern compiled without case on first use; it matches when
// it is found anywhere in a text. A pattern that does not compile is logged
// once and matches nothing.
class UrlPattern
{
public:
    explicit UrlPattern(const std::string& pattern);
    ~UrlPattern();
    UrlPattern(const UrlPattern&) = delete;
    UrlPattern& operator=(const UrlPattern&) = delete;

    bool IsFoundIn(const std::string& text) const;
    const std::string& GetText() const { return text; }

private:
    struct Compiled;
    std::string text;
    mutable std::unique_ptr<Compiled> compiled;
    mutable bool tried = false;
};

// The address a script's SetUrl means: web, about, drive, file and vfs
// addresses as they are (backslashes of vfs ones turned to slashes), any
// other text a path of the virtual file system.
std::string ClassifyUrl(const std::string& url);

// The address without its query and fragment, for log lines and whitelist
// tests: they may carry tokens.
std::string StripQueryAndFragment(const std::string& url);

// The address without the user-info ("name:password@") of its authority;
// the authority ends at "/", a backslash, "?" or "#", as a browser reads it.
std::string StripUserInfo(const std::string& url);

// Whether a whitelist pattern names a site: it holds a scheme and "://".
// Other patterns are path-only.
bool IsSiteEntry(const std::string& pattern);

// Whether one whitelist pattern accepts the page on its own. The pattern is
// tested on the address without query, fragment and user-info; an empty
// pattern accepts nothing. Each top-level alternative ("a|b") counts as an
// entry of its own. In an address with an authority (http, https...) only a
// site alternative can accept: the part before its first "/" after "://"
// must match the whole scheme and host (port and root "/" allowed, nothing
// further: "^http://.*\\.mysite\\.com" admits no "evil.net/x.mysite.com"),
// and the rest, if any, must be found at the start of the path. A host with
// an escape or a port that is not digits is accepted by none. Other
// addresses (vfs:/, about:) accept any pattern found in them.
bool IsAcceptedByWhitelistEntry(const std::string& url, const std::string& pattern);

// Whether a site alternative of the pattern admits the page's host, whatever the path.
bool IsAdmittedSite(const std::string& url, const std::string& pattern);

// Whether the whitelist accepts the page: some entry accepts it, or a
// path-only entry (or alternative) is found in the path of a page whose host
// a site entry admits.
bool IsAcceptedByWhitelist(const std::string& url, const std::vector<std::string>& entries);

} // namespace WDX
