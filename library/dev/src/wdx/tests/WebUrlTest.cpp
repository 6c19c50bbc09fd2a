// Addresses scripts give web views, and whitelist entries against hostile
// addresses.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/wdx/WebUrl.h"

namespace {

// An address without a scheme becomes a "vfs:/" path: backslashes turn into slashes, and "#"
// becomes %23 so that it stays part of the file name. Web, about, file and drive addresses come
// back unchanged. "vfs:/" in lower case still has its backslashes turned, while "VFS:/x#y" is left
// alone.
TEST(WebUrlTest, SetUrlClassifiesAddresses)
{
    const struct {
        const char* given;
        const char* loaded;
    } rows[] = {
        {"index.html", "vfs:/index.html"},
        {"a\\b#c.html", "vfs:/a/b%23c.html"},
        {"Interface\\HTML\\page.html", "vfs:/Interface/HTML/page.html"},
        {"HTTP://Example.org/a\\b", "HTTP://Example.org/a\\b"},
        {"https://example.org/#x", "https://example.org/#x"},
        {"about:blank", "about:blank"},
        {"C:\\pages\\a.html", "C:\\pages\\a.html"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
        {"vfs:/a\\b.html", "vfs:/a/b.html"},
        {"VFS:/x#y", "VFS:/x#y"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(WDX::ClassifyUrl(row.given), row.loaded);
    }
}

TEST(WebUrlTest, SiteEntriesMatchTheWholeHost)
{
    const char* const site = "^http://www\\.mysite\\.com";
    const struct {
        const char* url;
        const char* entry;
        bool accepted;
    } rows[] = {
        {"http://www.mysite.com/shop", site, true},
        {"http://www.mysite.com", site, true},
        {"http://www.mysite.com:8080/x", site, true},
        {"HTTP://WWW.MYSITE.COM/", site, true},
        {"http://user@www.mysite.com/", site, true},
        {"http://www.mysite.com/a@b", site, true},
        {"http://www.mysite.com\\page", site, true},
        {"http://www.mysite.com.evil.net/", site, false},
        {"http://www.mysite.com-evil.net/", site, false},
        {"http://www.mysite.company/", site, false},
        {"http://evil.net\\@www.mysite.com/", site, false},
        {"http://evil.net\\x@www.mysite.com/", site, false},
        {"http://www.mysite.com@evil.net/", site, false},
        {"http://www.mysite.com:x@evil.net/page", site, false},
        {"https://www.mysite.com:pw@evil.net/x", "^https://www\\.mysite\\.com", false},
        {"http://evil.net/http://www.mysite.com/", "http://www\\.mysite\\.com", false},
        {"http://evil.net/?u=http://www.mysite.com", "http://www\\.mysite\\.com", false},
        {"https://www.mysite.com/", "^https?://www\\.mysite\\.com/", true},
        {"https://shop.mysite.com/", "^https?://([a-z]+\\.)?mysite\\.com", true},
        {"https://shop.mysite.com.evil.net/", "^https?://([a-z]+\\.)?mysite\\.com", false},
        {"http://www.mysite.com@evil.net/", "^http:\\/\\/evil\\.net", true},
        {"http://[::1]:80/", "^http://\\[::1\\]", true},
        {"vfs:/Interface/page.html", "^vfs:/", true},
        {"vfs:/Interface/shop.html", "shop\\.html", true},
        {"vfs:/Interface/page.html?x=mysite", "mysite", false},
        // Each top-level alternative is an entry of its own.
        {"http://a.com/x", "^http://a\\.com|^https://b\\.com/news/", true},
        {"https://b.com/news/today", "^http://a\\.com|^https://b\\.com/news/", true},
        {"https://b.com/other", "^http://a\\.com|^https://b\\.com/news/", false},
        {"http://evil.net/^https://b.com/news/", "^http://a\\.com|^https://b\\.com/news/", false},
        // A "/" inside a group is the host's end or the root.
        {"https://mysite.com/a", "^https?://(www\\.)?mysite\\.com(/|$)", true},
        {"https://www.mysite.com", "^https?://(www\\.)?mysite\\.com(/|$)", true},
        {"https://mysite.com.evil.net/", "^https?://(www\\.)?mysite\\.com(/|$)", false},
        {"http://any.host/page", "^http://.*", true},
        {"http://www.mysite.com/", "[invalid", false},
        {"http://www.mysite.com/", "", false},
        // Path-only entries open no site by themselves.
        {"http://www.mysite.com/shop", "mysite", false},
        {"http://evil.net/shop.html", "shop\\.html", false},
        {"http://evil.net/Interface/x", "/Interface/", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.url) + " / " + row.entry);
        EXPECT_EQ(WDX::IsAcceptedByWhitelistEntry(row.url, row.entry), row.accepted);
        // A list of one entry must give the same answer as the entry alone, which is why a
        // path-only entry such as "mysite" opens no web page in either call.
        EXPECT_EQ(WDX::IsAcceptedByWhitelist(row.url, {row.entry}), row.accepted);
    }
}

// A wildcard stands for part of a host only: it admits no other host by a
// path that ends like one of its hosts, so the path-only entry beside it
// opens no other host's pages either.
TEST(WebUrlTest, AWildcardEntryAdmitsOnlyItsHosts)
{
    const std::vector<std::string> whitelist = {"^http://.*\\.mysite\\.com", "shop\\.html", "^https?://.*\\.mysite\\.com/pay/"};
    const struct {
        const char* url;
        bool accepted;
    } rows[] = {
        {"http://evil.net/x.mysite.com", false},
        {"http://evil.net/shop.html", false},
        {"http://evil.net/x.mysite.com/shop.html", false},
        {"https://evil.net/x.mysite.com/pay/", false},
        {"http://evil.net\\x.mysite.com", false},
        {"http://evil.net#.mysite.com", false},
        {"http://evil.net?.mysite.com", false},
        {"http://x.mysite.com@evil.net/shop.html", false},
        {"http://evil.net:.mysite.com/shop.html", false},
        {"http://evil.net%2f.mysite.com/shop.html", false},
        {"http://a.mysite.com.evil.net/shop.html", false},
        {"http://mysite.com/", false},
        {"ftp://a.mysite.com/shop.html", false},
        // The https host is admitted by the last entry's site.
        {"https://a.mysite.com/shop.html", true},
        {"http://a.mysite.com", true},
        {"http://a.mysite.com/other.html", true},
        {"http://a.b.mysite.com/shop.html", true},
        {"http://a.mysite.com:8080/shop.html", true},
        {"https://a.mysite.com/pay/now", true},
        {"https://a.mysite.com/pay", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(WDX::IsAcceptedByWhitelist(row.url, whitelist), row.accepted);
    }
    // IsAdmittedSite looks at the host part alone: the third entry requires /pay/, yet it admits
    // the site's root.
    EXPECT_FALSE(WDX::IsAdmittedSite("http://evil.net/x.mysite.com", whitelist[0]));
    EXPECT_TRUE(WDX::IsAdmittedSite("https://a.mysite.com/", whitelist[2]));
}

TEST(WebUrlTest, PathOnlyEntriesApplyToAdmittedSitesAndTheDataDirectory)
{
    const std::vector<std::string> whitelist = {"^http://www\\.mysite\\.com/news/", "shop\\.html", "/Interface/"};
    const struct {
        const char* url;
        bool accepted;
    } rows[] = {
        {"http://www.mysite.com/news/today", true},
        {"http://www.mysite.com/shop.html", true},
        {"http://www.mysite.com/Interface/a.html", true},
        {"http://www.mysite.com/other.html", false},
        {"http://evil.net/shop.html", false},
        {"http://evil.net/Interface/a.html", false},
        {"http://www.mysite.com.evil.net/shop.html", false},
        {"http://shop.html/", false},
        {"http:\\\\evil.net\\shop.html", false},
        {"https:/evil.net/Interface/a.html", false},
        {"http:///evil.net/shop.html", false},
        {"file:///C:/Pages/shop.html", true},
        {"file://evil.net/shop.html", false},
        {"http://evil.net\\@www.mysite.com/shop.html", false},
        {"vfs:/Interface/a.html", true},
        {"vfs:/Pages/shop.html", true},
        {"vfs:/Pages/other.html", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(WDX::IsAcceptedByWhitelist(row.url, whitelist), row.accepted);
    }
    // A site entry is one that names http or https, also when its slashes are escaped. "^vfs:/"
    // names a scheme but no web host, so it does not count.
    EXPECT_TRUE(WDX::IsSiteEntry("^https?://a\\.b"));
    EXPECT_TRUE(WDX::IsSiteEntry("^http:\\/\\/a\\.b"));
    EXPECT_FALSE(WDX::IsSiteEntry("/Interface/"));
    EXPECT_FALSE(WDX::IsSiteEntry("^vfs:/"));
}

TEST(WebUrlTest, InvalidPatternIsLoggedOnceAndMatchesNothing)
{
    // A pattern is reported once a process: each run of the test has its own.
    static int runs = 0;
    // The counter makes the text new for each run: "(unclosed1" at first, "(unclosed2" if the test
    // is repeated in the same process.
    const std::string pattern = "(unclosed" + std::to_string(++runs);
    TST::LogCapture log;
    EXPECT_FALSE(WDX::IsAcceptedByWhitelistEntry("http://a.b/", pattern));
    // The second lookup uses the same pattern with another address: it must fail as well, but
    // without a second log line.
    EXPECT_FALSE(WDX::IsAcceptedByWhitelistEntry("http://c.d/", pattern));
    // Only errors of this one logger are counted, so other messages in the capture do not matter.
    int lines = 0;
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.logger == "Quarrow.WDX" && entry.level == "ERROR")
            ++lines;
    EXPECT_EQ(lines, 1);
    // Built after the count, since its text differs from the pattern above and may be logged too.
    // It does not find even its own text, so a broken pattern is not searched for as plain
    // characters.
    const WDX::UrlPattern broken("(unclosed");
    EXPECT_FALSE(broken.IsFoundIn("(unclosed"));
    // An empty regular expression normally matches everywhere; here it must match nothing, or a
    // blank whitelist entry would accept every address.
    const WDX::UrlPattern empty("");
    EXPECT_FALSE(empty.IsFoundIn("anything"));
}

// The cut is made at the first "?" or "#", whichever comes earlier: in "c#f?x" that is the "#",
// and the later "?" goes with the rest.
TEST(WebUrlTest, QueryAndFragmentAreStripped)
{
    EXPECT_EQ(WDX::StripQueryAndFragment("http://a.b/c?token=1#f"), "http://a.b/c");
    EXPECT_EQ(WDX::StripQueryAndFragment("http://a.b/c#f?x"), "http://a.b/c");
    EXPECT_EQ(WDX::StripQueryAndFragment("vfs:/a.html"), "vfs:/a.html");
}

} // namespace
