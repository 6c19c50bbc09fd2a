#pragma once

#include <memory>
#include <string>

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

// The address without the user-info ("name:password@") of its authority.
std::string StripUserInfo(const std::string& url);

// Whether a whitelist pattern accepts the page. The pattern is searched in
// the address without query, fragment and user-info; an empty pattern
// accepts nothing. For http and https a match counts
// only when it starts before the host or where one of the host's labels
// starts, so that a site's name elsewhere in an address proves nothing.
bool IsAcceptedByWhitelistEntry(const std::string& url, const std::string& pattern);

} // namespace WDX
