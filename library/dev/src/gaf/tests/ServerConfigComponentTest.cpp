/*
 * Tests how the [Server] section of a configuration becomes server names, ports and addresses.
 * Each test passes configuration text through Read, or loads it itself where an exception is
 * expected, and then looks at the getters. The cases cover values built from the domain, explicit
 * keys that win over formats, values derived from other values, and broken formats. Most broken
 * formats are logged and leave an empty value, while a broken download format throws.
 */
#include "library/dev/src/gaf/ServerConfigComponent.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

using GAFTest::TestInitializer;

namespace {

class ServerConfigTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SYS::Initialize()); }

    // Writes the text to brisk.cfg, loads it into the options and initializes the component from
    // them, in that order. The reference returned is to the initializer's one component, so a
    // second Read changes what an earlier reference shows.
    GAF::ServerConfigComponent& Read(const std::string& config)
    {
        EXPECT_TRUE(initializer.GetOptions().Load(dir.WriteFile("brisk.cfg", config)));
        initializer.GetServerConfig().Initialize(initializer);
        return initializer.GetServerConfig();
    }

    TST::TempDir dir;
    TestInitializer initializer;
};

} // namespace

TEST_F(ServerConfigTest, DomainFormatsDescribeAWholeServerSet)
{
    const GAF::ServerConfigComponent& config = Read("[Server]\nDomain=example.test\nNameFormat=\"rt.%1%\"\n"
                                                    "BaseUrlFormat=\"http://services.%1%/app\"\n"
                                                    "CasUrlFormat=\"https://cas.%s/login\"\n");
    // Both placeholder styles, %1% and %s, take the domain: "rt.%1%" with example.test gives
    // rt.example.test.
    EXPECT_EQ(config.GetDomain(), "example.test");
    EXPECT_EQ(config.GetServerName(), "rt.example.test");
    // Without a TimeServerName the time server takes the server's name.
    EXPECT_EQ(config.GetTimeServerName(), "rt.example.test");
    // A port that is not configured reads as 0.
    EXPECT_EQ(config.GetPort(), 0);
    EXPECT_EQ(config.GetTimeServerPort(), 0);
    EXPECT_EQ(config.GetBaseUrl(), "http://services.example.test/app");
    EXPECT_EQ(config.GetCasUrl(), "https://cas.example.test/login");
}

TEST_F(ServerConfigTest, ExplicitKeysOverrideFormats)
{
    const GAF::ServerConfigComponent& config =
        Read("[Server]\nDomain=example.test\nName=fixed.host\nNameFormat=\"rt.%1%\"\nTimeServerName=time.host\n"
             "Port=4000\nTimeServerPort=4001\nUpdateUrl=\"http://update.host/\"\n");
    // Name wins although NameFormat and Domain would give rt.example.test.
    EXPECT_EQ(config.GetServerName(), "fixed.host");
    EXPECT_EQ(config.GetTimeServerName(), "time.host");
    EXPECT_EQ(config.GetPort(), 4000);
    EXPECT_EQ(config.GetTimeServerPort(), 4001);
    EXPECT_EQ(config.GetUpdateUrl(), "http://update.host/");
}

TEST_F(ServerConfigTest, AdvertBaseUrlDerivedFromBaseUrl)
{
    TST::LogCapture capture;
    const GAF::ServerConfigComponent& config =
        Read("[Server]\nBaseUrl=\"http://services.example.test/services/api\"\nPort=5000\n");
    // Both occurrences of "services" are replaced, the one in the host and the one in the path.
    EXPECT_EQ(config.GetAdvertBaseUrl(), "http://dl-content.example.test/dl-content/api");
    const std::string line = "No AdvertBaseUrl defined, trying to replace 'services' by 'dl-content' in services url";
    EXPECT_TRUE(capture.Contains(line, "INFO", "Quarrow.GAF"));
    EXPECT_EQ(capture.Find(line)->source, "ServerConfigComponent");
    // The time server's port falls back to Port, just as its name falls back to the server's.
    EXPECT_EQ(config.GetTimeServerPort(), 5000);
}

TEST_F(ServerConfigTest, InvalidFormatIsLoggedAndLeavesTheValueEmpty)
{
    TST::LogCapture capture;
    // "rt.%1" lacks its closing percent sign, and "%2%" asks for a second argument where only the
    // domain is supplied. Each format fails on its own, so two errors are logged.
    const GAF::ServerConfigComponent& config =
        Read("[Server]\nDomain=example.test\nNameFormat=\"rt.%1\"\nBaseUrlFormat=\"http://%1%/%2%\"\n");
    EXPECT_EQ(config.GetServerName(), "");
    EXPECT_EQ(config.GetBaseUrl(), "");
    int errors = 0;
    // rfind with position 0 tests whether the message starts with the text.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == "ERROR" && entry.message.rfind("Exception trying to format ", 0) == 0)
            ++errors;
    EXPECT_EQ(errors, 2) << capture.Dump();
    EXPECT_EQ(capture.Count("Exception trying to format rt.%1 with domain example.test: boost::bad_format_string: "
                            "format-string is ill-formed"),
              1);
}

// The number in each directive is far above 2147483647, the largest 32-bit int, so it cannot be an
// argument position or a width. The failure has to end as a logged error like any other bad
// format.
TEST_F(ServerConfigTest, FormatNumberTooLargeForAnIntIsLoggedAndLeavesTheValueEmpty)
{
    // Behind any of the directive's flags too (boost's "=" centres, "_" pads inside).
    for (const char* format : {"http://services.%2222222222222222%/app", "http://services.%==2222222222222222%/app",
                               "http://services.%_-2222222222222222s/app"}) {
        SCOPED_TRACE(format);
        // A new capture for each format keeps the count at one per round.
        TST::LogCapture capture;
        const GAF::ServerConfigComponent& config =
            Read(std::string("[Server]\nDomain=example.test\nBaseUrlFormat=\"") + format + "\"\n");
        EXPECT_EQ(config.GetBaseUrl(), "");
        EXPECT_EQ(capture.Count(std::string("Exception trying to format ") + format +
                                    " with domain example.test: format directive number too large",
                                "ERROR"),
                  1)
            << capture.Dump();
    }
}

TEST_F(ServerConfigTest, DynamicDownloadEnablesTheEventsAddress)
{
    // The address is in the file but reads as empty until EnableDynamicDownload is set as well.
    EXPECT_EQ(Read("[Server]\nEventsUrl=\"http://events.host/\"\n").GetEventsUrl(), "");
    EXPECT_EQ(Read("[Server]\nEventsUrl=\"http://events.host/\"\nEnableDynamicDownload=true\n").GetEventsUrl(),
              "http://events.host/");
}

TEST_F(ServerConfigTest, DownloadAddressFormats)
{
    const GAF::ServerConfigComponent& config =
        Read("[Server]\nDomain=example.test\nDownloadUrlFormat=\"http://dl.%1%/%2%/\"\nExternalRootGameName=Shared\n");
    // %1% is the domain and %2% the game's name; the external root uses ExternalRootGameName in
    // that second place.
    EXPECT_EQ(config.GetExternalRootUrl(), "http://dl.example.test/Shared/");
    EXPECT_EQ(config.GetDownloadUrl("Golara"), "http://dl.example.test/Golara/");

    // Fewer placeholders than arguments are accepted.
    EXPECT_EQ(Read("[Server]\nDomain=example.test\nDownloadUrlFormat=\"http://dl.%1%/\"\n").GetDownloadUrl("Golara"),
              "http://dl.example.test/");
}

// Still fatal (the start ends through the loop's fatal box with exit 69),
// but the box says which key to mend and what it holds.
TEST_F(ServerConfigTest, InvalidDownloadUrlFormatNamesTheKeyAndTheValue)
{
    // The first value asks for a third argument where two are supplied; the second ends in a lone
    // percent sign.
    for (const char* value : {"http://dl.%1%/%3%/", "http://dl.%1%/%"}) {
        SCOPED_TRACE(value);
        // Loads the file outside the try block, so that only Initialize can supply the expected
        // exception.
        ASSERT_TRUE(initializer.GetOptions().Load(
            dir.WriteFile("brisk.cfg", std::string("[Server]\nDomain=example.test\nDownloadUrlFormat=\"") + value + "\"\n")));
        try {
            initializer.GetServerConfig().Initialize(initializer);
            // Reached only if Initialize returns normally, which would otherwise let the test
            // pass.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // Checks the beginning only: the key and the value are fixed, while the reason after
            // the colon is left open.
            EXPECT_EQ(std::string(error.what()).rfind(std::string("Invalid [Server] DownloadUrlFormat \"") + value + "\": ", 0),
                      0u)
                << error.what();
        }
    }
}

TEST_F(ServerConfigTest, NoServerSectionLeavesEverythingEmpty)
{
    const GAF::ServerConfigComponent& config = Read("[General]\nTitle=x\n");
    EXPECT_EQ(config.GetServerName(), "");
    EXPECT_EQ(config.GetBaseUrl(), "");
    // With no BaseUrl there is nothing to derive the advert address from, so it stays empty too.
    EXPECT_EQ(config.GetAdvertBaseUrl(), "");
    EXPECT_EQ(config.GetPort(), 0);
    EXPECT_EQ(config.GetTimeServerPort(), 0);
}
