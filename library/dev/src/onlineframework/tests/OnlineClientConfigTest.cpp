/*
 * Checks how the hub turns its configuration text into settings, and what it keeps and logs when a
 * value is missing, malformed or out of range. ParseBaseUrl is tested alone first, then through
 * InitJavaNETConf, which reports its exception as a log line and a false result. The other
 * configuration tests write the text with Configure, and WriteCityZone where zones matter, then
 * call Initialize and read the getters. That order matters, since Initialize is what reads the
 * files. Table tests that need untouched defaults replace the hub singleton for each row.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/BaseUrl.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"

namespace {

using OFWTEST::HubTest;

TEST(BaseUrlTest, HostPortAndRequestPathOrRefusal)
{
    struct Row
    {
        const char* url;
        bool valid;
        const char* host;
        unsigned port;
        const char* path;
    };
    // The request path is the URL's path with "/net/perform" appended, so "/a" gives
    // "/a/net/perform" and a bare "/" gives a double slash. Port 0 and a missing port both become
    // 80. A URL is refused when it is https, has no host, has no path after the host, or has a
    // port above 65535, including one too long for a 64-bit integer.
    const Row rows[] = {
        {"http://h:8080/a", true, "h", 8080, "/a/net/perform"},
        {"http://h/", true, "h", 80, "//net/perform"},
        {"http://h:0/a", true, "h", 80, "/a/net/perform"},
        {"http://h:65535/a", true, "h", 65535, "/a/net/perform"},
        {"https://h/a", false, "", 0, ""},
        {"http://h:70000/a", false, "", 0, ""},
        {"http://h:99999999999999999999/a", false, "", 0, ""},
        {"http://h", false, "", 0, ""},
        {"http://:80/a", false, "", 0, ""},
        {"", false, "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        if (!row.valid) {
            try {
                OnlineFramework::ParseBaseUrl(row.url);
                // Reached only if nothing was thrown. An exception of another type is not caught
                // here and fails the test as well.
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Invalid baseUrl");
            }
            // The host, port and path of a refused row are placeholders and must not be compared.
            continue;
        }
        const OnlineFramework::BaseUrl parsed = OnlineFramework::ParseBaseUrl(row.url);
        EXPECT_EQ(parsed.host, row.host);
        EXPECT_EQ(parsed.port, row.port);
        EXPECT_EQ(parsed.requestPath, row.path);
    }
}

using HubConfigTest = HubTest;

TEST_F(HubConfigTest, DirectParametersComeFromTheBaseUrl)
{
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h:8080/a"));
    // The resolver answers for "h" with port 0, as the port comes from the URL. The hub keeps the
    // name and the resolved address apart, and the checks below read both.
    UseResolver({{"h", {ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")}}});
    hub->Initialize();
    ASSERT_TRUE(hub->InitJavaNETConf());
    EXPECT_EQ(hub->GetJavaHost(), "h");
    EXPECT_EQ(hub->GetJavaPort(), 8080);
    EXPECT_EQ(hub->GetJavaPath(), "/a/net/perform");
    EXPECT_EQ(hub->GetJavaAddress(), "127.0.0.1");
}

TEST_F(HubConfigTest, RefusedBaseUrlsAreLoggedWithTheirText)
{
    for (const std::string url : {"https://h/a", "http://h:70000/a"}) {
        SCOPED_TRACE(url);
        Configure(OFWTEST::ServerSection("127.0.0.1", 1, url));
        TST::LogCapture log;
        // The parser's exception must not leave InitJavaNETConf: the caller gets false, and the
        // log line joins the exception's text with the refused URL.
        EXPECT_FALSE(hub->InitJavaNETConf());
        EXPECT_TRUE(log.Contains("Error while trying to connect JavaNet client : Invalid baseUrl(" + url + ")",
                                 "ERROR", "Quarrow.OFW"))
            << log.Dump();
    }
}

TEST_F(HubConfigTest, AvatarIdIsRandomInItsRangeWithoutAKey)
{
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h/"));
    hub->Initialize();
    // The upper bound is exclusive: 0xFFF00000 + 0xFFFF0 is 0xFFFFFFF0, so the highest id is
    // 0xFFFFFFEF and the sum does not wrap in 32 bits.
    EXPECT_GE(hub->GetAvatarId(), 0xFFF00000u);
    EXPECT_LT(hub->GetAvatarId(), 0xFFF00000u + 0xFFFF0u);
}

TEST_F(HubConfigTest, AvatarIdComesFromServerBesideALagSection)
{
    // The appended keys continue the [Server] section until the [LagManager] header. The second
    // AvatarId, 5, stands under that header and must not replace 77.
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h/") +
              "AvatarId=77\nLagInterval=1234\nTimeout=2500\nAvatarCategory=Regular\n[LagManager]\nDisplayTooMuchLagIndicator=TRUE\n"
              "LowLagLimitValue=100\nHighLagLimitValue=300\nAvatarId=5\n");
    TST::LogCapture log;
    hub->Initialize();
    EXPECT_EQ(hub->GetAvatarId(), 77u);
    EXPECT_EQ(hub->GetConfiguredLagInterval(), 1234);
    EXPECT_EQ(hub->GetLagInterval(), 1234);
    EXPECT_EQ(hub->GetLowLagLimit(), 100);
    EXPECT_EQ(hub->GetHighLagLimit(), 300);
    EXPECT_TRUE(hub->GetDisplayTooMuchLagIndicator());
    EXPECT_FALSE(log.Contains("Lag options not specified"));
    EXPECT_EQ(hub->GetMainConnection().GetInactivityTimeout(), 2500u);
    EXPECT_EQ(hub->GetAvatarClient().GetAvatarCategory(), "Regular");
}

TEST_F(HubConfigTest, AZeroLagLimitIsReported)
{
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h/") +
              "[LagManager]\nLowLagLimitValue=0\nHighLagLimitValue=300\n");
    TST::LogCapture log;
    hub->Initialize();
    // A limit of 0 counts as not specified even though its key is present. The error changes
    // nothing else: the limit stays 0 and the lag interval keeps its default.
    EXPECT_TRUE(log.Contains("Lag options not specified", "ERROR", "Quarrow.OFW")) << log.Dump();
    EXPECT_EQ(hub->GetLowLagLimit(), 0);
    EXPECT_EQ(hub->GetConfiguredLagInterval(), 30000);
}

TEST_F(HubConfigTest, CityZoneTableLimitsAndPerimeter)
{
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h/"));
    // The table maps names to ids, and a later line wins. Park is given as 3 and then 7, so its id
    // is 7. "05" is read as 5, so zone 5 is called Arena, while Beach keeps its own entry by name.
    // The name "none" is skipped, and the keys "abc" and 99999999999 are reported and dropped.
    // Park, Beach and Arena remain, which makes the size 3.
    WriteCityZone("[Zone]\n1=none\n3=Park\n7=Park\n5=Beach\n05=Arena\nabc=Bad\n99999999999=Big\n"
                  "[InstanceSelection]\nSizeOfLastInstancePopulationList=12\nGroupListSizeLimit=70000\n"
                  "FriendListSizeLimit=x\nClubListSizeLimit=4\nNumberOfChatterToReturn=6\nBlockedListSizeLimit=9\n"
                  "[ExtendedVisibility]\nVisibilityPerimeterSize=250\n");
    TST::LogCapture log;
    hub->Initialize();
    const auto& zones = hub->GetZoneNames();
    EXPECT_EQ(zones.count("none"), 0u);
    EXPECT_EQ(hub->GetZoneId("Park"), 7u);
    EXPECT_EQ(hub->GetZoneName(5), "Arena");
    // An unknown id gives an empty name and an unknown name gives id 0, with no error in either
    // case.
    EXPECT_EQ(hub->GetZoneName(4), "");
    EXPECT_EQ(hub->GetZoneId("Bad"), 0u);
    EXPECT_EQ(zones.size(), 3u);
    int badLines = 0;
    // Only the start of the message is compared, because the text after the bracket is not fixed
    // by this test.
    for (const auto& entry : log.Entries())
        if (entry.message.rfind("Bad zone id 'abc' (", 0) == 0)
            ++badLines;
    EXPECT_EQ(badLines, 1) << log.Dump();
    EXPECT_EQ(log.Count("Bad zone id '99999999999' (out of range)"), 1);
    const auto& selection = hub->GetInstanceSelection();
    EXPECT_EQ(selection._sizeOfLastInstancePopulationList, 12);
    // The limit is cut to 16 bits: 70000 - 65536 = 4464. A text that is no number gives 0, and so
    // does the team limit, which the file does not set.
    EXPECT_EQ(selection._groupListSizeLimit, 4464);
    EXPECT_EQ(selection._friendListSizeLimit, 0);
    EXPECT_EQ(selection._clubListSizeLimit, 4);
    EXPECT_EQ(selection._teamListSizeLimit, 0);
    EXPECT_EQ(selection._numberOfChatterToReturn, 6);
    EXPECT_EQ(selection._blockedListSizeLimit, 9);
    EXPECT_EQ(hub->GetZoneClient().GetVisibilityPerimeterSize(), 250u);
}

TEST_F(HubConfigTest, NoCityZoneFileReadsNothingAndSaysNothing)
{
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h/"));
    TST::LogCapture log;
    hub->Initialize();
    EXPECT_TRUE(hub->GetZoneNames().empty());
    EXPECT_EQ(log.Count("SYS_Option: File CityZone.cfg could not be read"), 0);
    // Stronger than the check above: a missing file must not cause any line at all under the hub's
    // logger.
    for (const auto& entry : log.Entries())
        EXPECT_NE(entry.logger, "Quarrow.OFW") << entry.message;
}

// A value that would wrap or turn an interval into a huge one is refused,
// the key named, and the default kept.
TEST_F(HubConfigTest, OutOfRangePortsAndNegativeIntervalsAreRefusedNamingTheKey)
{
    struct Row
    {
        const char* name;
        const char* text;
        unsigned port;
        int lagInterval;
        unsigned long long timeout;
        unsigned long long window;
        const char* refusal;
    };
    // A refused time-out leaves the hub's option at 0, as its message says, yet the connection
    // still reports this default of its own.
    const unsigned long long defaultTimeout = 1800000;
    const Row rows[] = {
        {"a port above 65535", "[Server]\nName=h\nPort=70000\n", 0, 30000, defaultTimeout, 10000,
         "[Server] Port = \"70000\" is not a port from 0 to 65535: refused"},
        {"a negative port", "[Server]\nName=h\nPort=\"-1\"\n", 0, 30000, defaultTimeout, 10000,
         "[Server] Port = \"-1\" is not a port from 0 to 65535: refused"},
        {"a port that is no number", "[Server]\nName=h\nPort=80x\n", 0, 30000, defaultTimeout, 10000,
         "[Server] Port = \"80x\" is not a port from 0 to 65535: refused"},
        {"the highest port", "[Server]\nName=h\nPort=65535\n", 65535, 30000, defaultTimeout, 10000, nullptr},
        {"a negative lag interval", "[Server]\nName=h\nPort=1\nLagInterval=\"-5\"\n", 1, 30000, defaultTimeout, 10000,
         "[Server] LagInterval = -5 is negative: refused, 30000 kept"},
        {"a negative time-out", "[Server]\nName=h\nPort=1\nTimeout=\"-2500\"\n", 1, 30000, defaultTimeout, 10000,
         "[Server] Timeout = -2500 is negative: refused, 0 kept"},
        {"a negative bandwidth window", "[Server]\nName=h\nPort=1\n[NetworkBandwidth]\nWindowHistorySizeInMs=\"-1\"\n", 1,
         30000, defaultTimeout, 10000, "[NetworkBandwidth] WindowHistorySizeInMs = -1 is negative: refused, 10000 kept"},
        // Zero is no negative (the interface takes a window of at least 1 ms).
        {"zero", "[Server]\nName=h\nPort=1\nLagInterval=0\n[NetworkBandwidth]\nWindowHistorySizeInMs=0\n", 1, 0,
         defaultTimeout, 1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh hub, or a value accepted in one row would pass for a kept default
        // in the next. The old pointer is dead after the release, so hub is set again, and the new
        // instance needs its configuration before Initialize.
        OnlineFramework::OnlineClient::ReleaseInstance();
        hub = OnlineFramework::OnlineClient::GetInstance();
        hub->SetConfiguration(&initializer);
        TST::LogCapture log;
        Configure(row.text);
        hub->Initialize();
        EXPECT_EQ(hub->GetServerPort(), row.port);
        EXPECT_EQ(hub->GetConfiguredLagInterval(), row.lagInterval);
        EXPECT_EQ(hub->GetMainConnection().GetInactivityTimeout(), row.timeout);
        EXPECT_EQ(hub->GetMainConnection().GetBandwidthWindow(), row.window);
        int errors = 0;
        // Counts every refusal, not just the expected one, so a row fails if a second key is
        // refused too.
        for (const auto& entry : log.Entries())
            errors += entry.level == "ERROR" && (entry.message.find("refused") != std::string::npos);
        if (row.refusal) {
            EXPECT_EQ(log.Count(row.refusal, "ERROR"), 1) << log.Dump();
            EXPECT_EQ(errors, 1) << log.Dump();
        } else {
            EXPECT_EQ(errors, 0) << log.Dump();
        }
    }
}

// One line without a value used to make the whole file unreadable.
TEST_F(HubConfigTest, CityZoneKeysWithoutAValueAddNothingAndAreNamed)
{
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h/"));
    WriteCityZone("[Zone]\n1 = Park\n2 =\n3 = Beach\n4 =\n5 =\n6 = Arena\n7 =\n"
                  "[RestrictedZones]\n9 =\n10 = Jail\n"
                  "[ExtendedVisibility]\nVisibilityPerimeterSize = 250\n");
    TST::LogCapture log;
    hub->Initialize();
    const auto& zones = hub->GetZoneNames();
    EXPECT_EQ(zones.size(), 3u);
    EXPECT_EQ(hub->GetZoneId("Park"), 1u);
    EXPECT_EQ(hub->GetZoneId("Beach"), 3u);
    EXPECT_EQ(hub->GetZoneId("Arena"), 6u);
    EXPECT_EQ(hub->GetZoneClient().GetVisibilityPerimeterSize(), 250u);
    // Each named with the line that follows it, a header's included.
    for (const char* line : {"SYS_Option: CityZone.cfg, key '2' without a value before line 4, ignored",
                             "SYS_Option: CityZone.cfg, key '4' without a value before line 6, ignored",
                             "SYS_Option: CityZone.cfg, key '5' without a value before line 7, ignored",
                             "SYS_Option: CityZone.cfg, key '7' without a value before line 9, ignored",
                             "SYS_Option: CityZone.cfg, key '9' without a value before line 11, ignored"})
        EXPECT_EQ(log.Count(line, "WARN"), 1) << log.Dump();
    EXPECT_EQ(log.Count("Unable to find configuration file CityZone.cfg"), 0);
    EXPECT_EQ(log.Count("SYS_Option: File CityZone.cfg could not be read"), 0);
}

TEST_F(HubConfigTest, BandwidthOptionsOnlyFromTheirSection)
{
    struct Row
    {
        const char* name;
        const char* text;
        bool logging;
        unsigned period;
        unsigned long long window;
        unsigned threshold;
    };
    // The threshold is configured in bits and kept in bytes: 800 / 8 = 100. With logging switched
    // off, the rest of the section is skipped and the threshold stays at 81920, so even the usual
    // 1250 is set only while logging is on. The last row puts the window key under [LagManager],
    // where it has no effect.
    const Row rows[] = {
        {"no section: defaults", "", true, 10000, 10000, 1250},
        {"values of the section", "[NetworkBandwidth]\nWindowHistorySizeInMs=2000\nBandwidthLogPeriodicityInMs=3000\n"
                                  "MessageSizeWarningLevelInBits=800\n", true, 3000, 2000, 100},
        {"switched off: nothing else read", "[NetworkBandwidth]\nLogBandwith=false\nWindowHistorySizeInMs=2000\n"
                                             "BandwidthLogPeriodicityInMs=3000\n", false, 10000, 10000, 81920},
        {"keys of another section are not read", "[LagManager]\nLowLagLimitValue=1\nHighLagLimitValue=2\n"
                                                 "WindowHistorySizeInMs=2000\n", true, 10000, 10000, 1250},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OnlineFramework::OnlineClient::ReleaseInstance();
        hub = OnlineFramework::OnlineClient::GetInstance();
        hub->SetConfiguration(&initializer);
        Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://h/") + row.text);
        hub->Initialize();
        NET::MtClientServerNetworkInterface& connection = hub->GetMainConnection();
        EXPECT_EQ(connection.IsAverageLogging(), row.logging);
        EXPECT_EQ(connection.GetBandwidthLogPeriod(), row.period);
        EXPECT_EQ(connection.GetBandwidthWindow(), row.window);
        EXPECT_EQ(connection.GetLargeMessageThreshold(), row.threshold);
    }
}

} // namespace

namespace {

// The deferred login holds the three texts until it runs or is dropped; a
// second one replaces the first.
TEST_F(HubConfigTest, DeferredLoginIsKeptUntilDropped)
{
    EXPECT_FALSE(hub->HasDeferredLogin());
    hub->DeferLogin("ada", "first", "x");
    hub->DeferLogin("ada", "secret", "");
    ASSERT_TRUE(hub->HasDeferredLogin());
    EXPECT_EQ(hub->GetDeferredLogin().login, "ada");
    EXPECT_EQ(hub->GetDeferredLogin().password, "secret");
    EXPECT_EQ(hub->GetDeferredLogin().extra, "");
    hub->DropDeferredLogin();
    EXPECT_FALSE(hub->HasDeferredLogin());
    // The getter may still be called after the drop and then returns empty text, so the password
    // is not kept.
    EXPECT_EQ(hub->GetDeferredLogin().password, "");
}

} // namespace
