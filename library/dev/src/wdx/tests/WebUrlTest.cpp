// Addresses scripts give web views, and whitelist entries against hostile
// addresses.
#include <string>

#include <gtest/gtest.h>

#include "testsupport/LogCapture.h"
#include "wdx/WebUrl.h"

namespace {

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

TEST(WebUrlTest, WhitelistEntriesMatchOnlyTheSiteItself)
{
    const struct {
        const char* url;
        const char* entry;
        bool accepted;
    } rows[] = {
        {"http://www.mysite.com/shop", "mysite", true},
        {"https://mysite.com/", "mysite", true},
        {"http://evil.example/?mysite", "mysite", false},
        {"http://evil.example/#mysite", "mysite", false},
        {"http://evil.example/mysite/", "mysite", false},
        {"http://evilmysite.com/", "mysite", false},
        {"http://site.com/shop", "site\\.com", true},
        {"http://evil.example/site.com", "site\\.com", false},
        {"http://evilsite.com/", "site\\.com", false},
        {"http://site.com.evil.net/", "site\\.com", true},
        {"http://site.com.evil.net/", "site\\.com(/|$|:)", false},
        {"http://site.com:8080/", "site\\.com(/|$|:)", true},
        {"http://mysite.com@evil.net/", "mysite", false},
        {"HTTP://WWW.MYSITE.COM/", "mysite", true},
        {"http://www.mysite.com/", "^http://www\\.mysite\\.com", true},
        {"vfs:/Interface/page.html", "^vfs:/", true},
        {"vfs:/Interface/page.html?x=mysite", "mysite", false},
        {"http://www.mysite.com/", "[invalid", false},
        {"http://www.mysite.com/", "", false},
        {"http://www.mysite.com@evil.net/", "^http://www\\.mysite\\.com", false},
        {"https://www.mysite.com:pw@evil.net/x", "^https://www\\.mysite\\.com", false},
        {"http://www.mysite.com@evil.net/", "evil\\.net", true},
        {"http://user@www.mysite.com/", "^http://www\\.mysite\\.com/", true},
        {"http://www.mysite.com/a@b", "^http://www\\.mysite\\.com/", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.url) + " / " + row.entry);
        EXPECT_EQ(WDX::IsAcceptedByWhitelistEntry(row.url, row.entry), row.accepted);
    }
}

TEST(WebUrlTest, InvalidPatternIsLoggedOnceAndMatchesNothing)
{
    // A pattern is reported once a process: each run of the test has its own.
    static int runs = 0;
    const std::string pattern = "(unclosed" + std::to_string(++runs);
    TST::LogCapture log;
    EXPECT_FALSE(WDX::IsAcceptedByWhitelistEntry("http://a.b/", pattern));
    EXPECT_FALSE(WDX::IsAcceptedByWhitelistEntry("http://c.d/", pattern));
    int lines = 0;
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.logger == "Quarrow.WDX" && entry.level == "ERROR")
            ++lines;
    EXPECT_EQ(lines, 1);
    const WDX::UrlPattern broken("(unclosed");
    EXPECT_FALSE(broken.IsFoundIn("(unclosed"));
    const WDX::UrlPattern empty("");
    EXPECT_FALSE(empty.IsFoundIn("anything"));
}

TEST(WebUrlTest, QueryAndFragmentAreStripped)
{
    EXPECT_EQ(WDX::StripQueryAndFragment("http://a.b/c?token=1#f"), "http://a.b/c");
    EXPECT_EQ(WDX::StripQueryAndFragment("http://a.b/c#f?x"), "http://a.b/c");
    EXPECT_EQ(WDX::StripQueryAndFragment("vfs:/a.html"), "vfs:/a.html");
}

} // namespace
