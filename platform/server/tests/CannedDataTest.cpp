/*
 * Checks the loading of the canned server data, from the JSON text of the settings up to the
 * folder of files. The shipped folder is compared with the client's own version table, a small
 * good text is read back field by field, and a table of faulty texts pins the reason given for
 * each. The last test looks at which file a failed load names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msg/ClientServiceVersions.h"
#include "server/CannedData.h"
#include "testsupport/TempDir.h"

namespace {

// The date 1231856521000 does not fit in 32 bits, so a parser that narrowed it would fail the
// field test. LIS stands before AVA, out of alphabetical order.
const char* const kGood = R"({"partitionBase": 3, "connectionTicket": "t", "serverDate": 1231856521000,
  "sessionLimit": 5, "serviceVersions": {"LIS": 1, "AVA": 2}})";

TEST(CannedDataTest, TheShippedFilesLoadWithTheClientsServiceVersions)
{
    BriskServer::CannedData data;
    std::string file, reason;
    // An assertion, not an expectation: the checks below would otherwise read data that was never
    // loaded.
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
    EXPECT_EQ(data.server.sessionLimit, 64u);
    EXPECT_FALSE(data.server.connectionTicket.empty());
    // Copied into a sorted map, so the comparison does not depend on the order of the client's
    // table.
    const std::map<std::string, std::uint32_t> client(MESSAGE::ClientServiceVersions.begin(),
                                                      MESSAGE::ClientServiceVersions.end());
    EXPECT_EQ(data.server.serviceVersions, client);
    // Equality alone would still hold if both tables lost the same entry; the fixed count notices
    // it.
    EXPECT_EQ(data.server.serviceVersions.size(), 17u);
}

TEST(CannedDataTest, ServerSettingsAreReadFieldByField)
{
    BriskServer::ServerSettings settings;
    std::string reason;
    ASSERT_TRUE(BriskServer::ParseServerSettings(kGood, settings, reason)) << reason;
    EXPECT_EQ(settings.partitionBase, 3u);
    EXPECT_EQ(settings.connectionTicket, "t");
    EXPECT_EQ(settings.serverDate, 1231856521000u);
    EXPECT_EQ(settings.sessionLimit, 5u);
    EXPECT_EQ(settings.serviceVersions, (std::map<std::string, std::uint32_t>{{"AVA", 2}, {"LIS", 1}}));

    // The same settings object is parsed into again while it still holds a limit of 5. Getting 64
    // shows that a missing key brings the default back and does not keep the earlier value. An
    // empty ticket, a zero date and an empty version table are all accepted.
    ASSERT_TRUE(BriskServer::ParseServerSettings(
        R"({"partitionBase": 1, "connectionTicket": "", "serverDate": 0, "serviceVersions": {}})", settings, reason));
    EXPECT_EQ(settings.sessionLimit, 64u) << "the limit has a default";
}

TEST(CannedDataTest, EveryFaultIsRefusedWithItsKeyAndLeavesTheSettingsAlone)
{
    // An empty reason means that any non-empty text will do, as for the cut-off JSON in the first
    // row.
    struct Row
    {
        const char* text;
        const char* reason;
    };
    // Each row has one fault in otherwise good text, so the reason can only come from that fault.
    // The range is tested at its edge: 4294967296 is one more than the largest 32-bit value.
    const std::vector<Row> rows = {
        {R"({"partitionBase": 1,)", ""},
        {"[1, 2]", "the top level is not an object"},
        {R"({"connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})", "partitionBase: missing"},
        {R"({"partitionBase": -1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: negative"},
        {R"({"partitionBase": 4294967296, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: more than 4294967295"},
        {R"({"partitionBase": 1.5, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: not a whole number"},
        {R"({"partitionBase": "1", "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: not a whole number"},
        {R"({"partitionBase": 1, "connectionTicket": 5, "serverDate": 0, "serviceVersions": {}})",
         "connectionTicket: not a string"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "sessionLimit": 0, "serviceVersions": {}})",
         "sessionLimit: 0 would refuse every stream"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": []})",
         "serviceVersions: not an object"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0})", "serviceVersions: missing"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {"lis": 1}})",
         "serviceVersions: \"lis\" is not a service code of three capital letters"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {"LIS": true}})",
         "LIS: not a whole number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        BriskServer::ServerSettings settings;
        // A marker to detect partial writes. In rows such as sessionLimit 0 the ticket "t" is good
        // and the fault lies elsewhere, so a parser that stored fields as it went could leave "t"
        // here.
        settings.connectionTicket = "unchanged";
        std::string reason;
        EXPECT_FALSE(BriskServer::ParseServerSettings(row.text, settings, reason));
        EXPECT_FALSE(reason.empty());
        if (*row.reason) {
            EXPECT_EQ(reason, row.reason);
        }
        EXPECT_EQ(settings.connectionTicket, "unchanged");
    }
}

TEST(CannedDataTest, AMissingOrBadFileIsNamed)
{
    TST::TempDir folder;
    BriskServer::CannedData data;
    std::string file, reason;
    // The folder is still empty, so the load fails at server.json, and the full path must come
    // back.
    EXPECT_FALSE(BriskServer::LoadCannedData(folder.Path(), data, file, reason));
    EXPECT_EQ(file, folder.Join("server.json"));
    EXPECT_EQ(reason, "cannot be read");
    // Now the file can be read but is not valid JSON, so the reason must differ from the one for
    // an unreadable file.
    folder.WriteFile("server.json", "{");
    EXPECT_FALSE(BriskServer::LoadCannedData(folder.Path(), data, file, reason));
    EXPECT_NE(reason, "cannot be read");
}

} // namespace
