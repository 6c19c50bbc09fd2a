#include "library/dev/src/sys/HttpProxy.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// A home folder of its own and none of the proxy variables of the machine.
class HttpProxyDetectorTest : public ::testing::Test
{
protected:
    HttpProxyDetectorTest()
    {
        env.emplace_back(std::make_unique<TST::ScopedEnv>("HOME", home.Path().c_str()));
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            env.emplace_back(std::make_unique<TST::ScopedEnv>(name, nullptr));
    }

    void SetEnv(const char* name, const char* value) { env.emplace_back(std::make_unique<TST::ScopedEnv>(name, value)); }

    void WritePreferences(const std::string& profile, const std::string& host, const std::string& port,
                          const std::string& type)
    {
        home.WriteFile(".mozilla/firefox/" + profile + "/prefs.js",
                       "// Mozilla User Preferences\n"
                       "user_pref(\"browser.startup.homepage\", \"about:blank\");\n"
                       "user_pref(\"network.proxy.http\", \"" + host + "\");\n"
                       "user_pref(\"network.proxy.http_port\", " + port + ");\n"
                       "user_pref(\"network.proxy.type\", " + type + ");\n");
    }

    std::pair<std::string, uint16_t> Detected()
    {
        SYS::HttpProxyDetector detector;
        detector.Detect();
        EXPECT_EQ(detector.HasProxy(), !detector.GetHost().empty());
        return {detector.GetHost(), detector.GetPort()};
    }

    TST::TempDir home;
    std::vector<std::unique_ptr<TST::ScopedEnv>> env;
};

using Proxy = std::pair<std::string, uint16_t>;

} // namespace

TEST(HttpProxyTextTest, ListTextsGiveTheHttpHostAndPort)
{
    struct Row
    {
        const char* text;
        bool found;
        const char* host;
        uint16_t port;
    };
    const Row rows[] = {
        {"proxy.example.com:3128", true, "proxy.example.com", 3128},
        {"http=proxy:8080;https=secure:8443;ftp=files:21", true, "proxy", 8080},
        {"HTTP=Proxy:80", true, "Proxy", 80},
        {"10.0.0.1:65535", true, "10.0.0.1", 65535},
        {"https=secure:8443", false, "", 0},
        {"proxy", false, "", 0},
        {"proxy:", false, "", 0},
        {"proxy:99999", false, "", 0},
        {"proxy:80 trailing", false, "", 0},
        {"", false, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string host = "unchanged";
        uint16_t port = 7;
        EXPECT_EQ(SYS::HttpProxyDetector::ParseProxyText(row.text, host, port), row.found);
        EXPECT_EQ(host, row.found ? row.host : "unchanged");
        EXPECT_EQ(port, row.found ? row.port : 7);
    }
}

TEST(HttpProxyTextTest, EnvironmentValuesBecomeListEntries)
{
    const std::pair<const char*, const char*> rows[] = {
        {"http://proxy.example.com:3128/", "proxy.example.com:3128"},
        {"proxy.example.com:3128", "proxy.example.com:3128"},
        {"HTTP://user:secret@proxy:8080", "proxy:8080"},
        {"http://proxy", "proxy:80"},
        {"https://proxy", "proxy:443"},
        {"proxy/", "proxy:80"},
        {"socks5://proxy:1080", ""},
        {"http://[::1]:3128", ""},
        {"http://proxy:0", ""},
        {"http://proxy:70000", ""},
        {"http://proxy:80a", ""},
        {"http://:3128", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(SYS::ProxyEntryFromUrl(row.first), row.second);
    }
}

TEST_F(HttpProxyDetectorTest, NothingConfiguredGivesNoProxy)
{
    EXPECT_EQ(Detected(), Proxy("", 0));
    EXPECT_TRUE(SYS::IsInitialized()) << "the detector starts the system layer";
}

TEST_F(HttpProxyDetectorTest, EnvironmentProxyIsUsedWithoutFirefox)
{
    SetEnv("HTTP_PROXY", "http://upper:1111");
    EXPECT_EQ(Detected(), Proxy("upper", 1111));
    SetEnv("http_proxy", "http://lower:3128/");
    SetEnv("https_proxy", "http://secure:8443");
    SetEnv("no_proxy", "localhost,.corp");
    EXPECT_EQ(Detected(), Proxy("lower", 3128));

    SYS::ProxyConfiguration configuration;
    ASSERT_TRUE(SYS::GetProxyConfiguration(configuration));
    EXPECT_EQ(configuration.proxy, "http=lower:3128;https=secure:8443");
    EXPECT_EQ(configuration.bypass, "localhost,.corp");
}

TEST_F(HttpProxyDetectorTest, OnlyAnHttpsProxyIsNoHttpProxy)
{
    SetEnv("https_proxy", "http://secure:8443");
    EXPECT_EQ(Detected(), Proxy("", 0));
}

TEST_F(HttpProxyDetectorTest, FirefoxManualProxyComesFirst)
{
    SetEnv("http_proxy", "http://environment:3128");
    WritePreferences("abcd.default", "firefox.example.com", "8080", "1");
    EXPECT_EQ(Detected(), Proxy("firefox.example.com", 8080));
}

TEST_F(HttpProxyDetectorTest, UnusableFirefoxSettingsFallBackToTheEnvironment)
{
    SetEnv("http_proxy", "http://environment:3128");
    const char* const rows[][3] = {
        {"localhost", "8080", "1"},
        {"127.0.0.1", "8080", "1"},
        {"firefox.example.com", "\"eighty\"", "1"},
        {"firefox.example.com", "8080", "5"}, // system proxy settings
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0] + std::string(" ") + row[1] + " " + row[2]);
        WritePreferences("abcd.default", row[0], row[1], row[2]);
        EXPECT_EQ(Detected(), Proxy("environment", 3128));
    }
}

TEST_F(HttpProxyDetectorTest, FirstProfileOfTheDepthFirstSearchIsUsed)
{
    WritePreferences("b.second", "second", "2222", "1");
    WritePreferences("a.first", "first", "1111", "1");
    home.WriteFile(".mozilla/firefox/a.first/extensions/prefs.js",
                   "user_pref(\"network.proxy.http\", \"nested\");\n"
                   "user_pref(\"network.proxy.http_port\", 3333);\n"
                   "user_pref(\"network.proxy.type\", 1);\n");
    EXPECT_EQ(Detected(), Proxy("first", 1111));
}

TEST(HttpProxyPreferencesTest, LastLineCountsAndQuotedBlanksAreTrimmed)
{
    const std::string preferences = "user_pref(\"network.proxy.http\", \"old\");\n"
                                    "user_pref(\"network.proxy.http_port\", 8080);\n"
                                    "user_pref(\"network.proxy.type\", 1);\n"
                                    "user_pref(\"network.proxy.http\", \"  new.example.com \");\n"
                                    "user_pref(\"network.proxy.http_port\", 70000);\n";
    std::string host;
    uint16_t port = 0;
    ASSERT_TRUE(SYS::HttpProxyDetector::ParseFirefoxPreferences(preferences, host, port));
    EXPECT_EQ(host, "new.example.com");
    EXPECT_EQ(port, 70000 & 0xFFFF);
    EXPECT_FALSE(SYS::HttpProxyDetector::ParseFirefoxPreferences("user_pref(\"network.proxy.type\", 1);", host, port));
}
