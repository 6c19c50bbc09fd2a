// Replies of the tournament, ranking, achievement, account, billing and
// tricks services, from the fixture tables in tests/data: each body goes to
// the handler of its command on the service's proxy, whose printing listener
// writes down what it was told.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/algorithm/string/trim.hpp>
#include <gtest/gtest.h>

#include "javanet/AccountService.h"
#include "javanet/BillingService.h"
#include "javanet/RankingService.h"
#include "library/dev/src/javanet/TournamentAccessErrors.h"
#include "javanet/TournamentService.h"
#include "javanet/TricksService.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/javanet/tools/CallCatalog.h"

namespace {

// Each row of a fixture table becomes one reply, handed directly to the handler of its command,
// and the printing listener must write exactly the line in the row. ReadFixture parses the table,
// Make builds the proxy around the shared log, and Deliver registers a request, passes the reply
// and returns the lines written. Request and reply both use correlator 3, which is how the reply
// finds what it settles. Two further tests check the default results of replies without a message
// and the names of the tournament access errors.
struct FixtureRow
{
    // Position in the file from 1, with comments and blank lines counted, for the failure trace.
    int line;
    std::uint8_t command;
    std::string hex;
    // The complete line, with its "listener " prefix and the correlator.
    std::string expected;
};

std::vector<FixtureRow> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(LUMEN_TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<FixtureRow> rows;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#')
            continue;
        const std::size_t first = text.find(" | ");
        // If the first separator is missing, first + 3 wraps round to 2 and the search is
        // harmless, as the test below refuses the row anyway. An empty body needs two spaces
        // between its bars, because the separators may not share one.
        const std::size_t second = text.find(" | ", first + 3);
        if (first == std::string::npos || second == std::string::npos) {
            ADD_FAILURE() << name << ":" << line << " is not command | hex | expected";
            continue;
        }
        // In "1 | 00 00 | text" the separators are at 1 and 9, so the hex is the 5 characters from
        // position 4. The expected text is whatever follows the second separator: it may contain
        // further bars, and trailing spaces in it count.
        FixtureRow row{line, static_cast<std::uint8_t>(std::stoi(text.substr(0, first))),
                       boost::algorithm::trim_copy(text.substr(first + 3, second - first - 3)), text.substr(second + 3)};
        rows.push_back(row);
    }
    // A table without rows would let the test pass with nothing checked.
    EXPECT_FALSE(rows.empty()) << name;
    return rows;
}

class PlayerServiceRepliesTest : private JAVANETTEST::NetworkStarted, public ::testing::TestWithParam<const char*>
{
protected:
    // The proxy of a service of the table with its printing listener.
    std::unique_ptr<JavaNETTool::ProxyHolder> Make(const std::string& code)
    {
        for (const JavaNETTool::ServiceEntry& service : JavaNETTool::GetServices())
            if (service.code == code)
                return service.make(log, nullptr);
        ADD_FAILURE() << "no service " << code;
        // The caller has to check for null before using the proxy.
        return nullptr;
    }
    // The lines the listener wrote for one reply; a pending request, so that
    // the reply settles something and nothing is left to time out.
    std::vector<std::string> Deliver(JavaNET::Client& client, const std::string& code, std::uint8_t command,
                                     const NET::RefCountedMessage& message)
    {
        // The log gathers lines from one delivery to the next, so it is emptied first and the
        // result belongs to this reply alone.
        log.lines.clear();
        client.GetRequestManager().RegisterRequest(3, 0, 45000);
        NET::MessageHandler* const handler = client.GetNetworkInterface().GetMessageHandler(command);
        EXPECT_NE(handler, nullptr) << code << " " << int(command);
        // Without a handler the delivery is skipped and the function carries on; the request then
        // stays pending, so the check below fails as well.
        if (handler)
            handler->HandleMessage(0, message);
        std::vector<std::uint32_t> pending;
        client.GetRequestManager().GetPendingCorrelators(0, pending);
        EXPECT_TRUE(pending.empty()) << code << " " << int(command);
        return log.lines;
    }

    // Lives in the fixture, so it outlasts the proxy that the test body creates with it.
    JavaNETTool::ReplyLog log;
};

TEST_P(PlayerServiceRepliesTest, EveryFixtureRowReachesItsListenerAsWritten)
{
    const std::string table = GetParam();
    // The parameter holds two things: in "TNM TournamentReplies.txt" the first three characters
    // are the service code and the file name starts at position 4.
    const std::string code = table.substr(0, 3);
    const std::vector<FixtureRow> rows = ReadFixture(table.substr(4));
    std::unique_ptr<JavaNETTool::ProxyHolder> proxy = Make(code);
    ASSERT_NE(proxy, nullptr);
    for (const FixtureRow& row : rows) {
        SCOPED_TRACE(table + ":" + std::to_string(row.line));
        // Compared as a one-element vector, so a missing line and a second one both fail.
        EXPECT_EQ(Deliver(proxy->GetClient(), code, row.command, JAVANETTEST::Reply(code, 3, row.command, row.hex)),
                  std::vector<std::string>{row.expected});
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlayerServiceRepliesTest,
                         ::testing::Values("TNM TournamentReplies.txt", "RKG RankingReplies.txt",
                                           "ACH AchievementReplies.txt", "ACC AccountReplies.txt",
                                           "BIL BillingReplies.txt", "TCK TricksReplies.txt"));

class ServiceDefaultsTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
};

// A reply without an application message passes the default result.
TEST_F(ServiceDefaultsTest, AReplyWithoutMessagePassesTheDefaultRecord)
{
    JavaNETTool::ReplyLog log;
    struct Row
    {
        const char* code;
        std::uint8_t command;
        const char* expected;
    };
    // Default values as the listener prints them: numbers as 0, flags as false, lists as [] and an
    // empty string as nothing between two commas, which explains the runs of commas in the account
    // row.
    const Row rows[] = {
        {"BIL", 1, "listener GetSubscriberById correlator 3 result {0,0,0,0,false,0}"},
        {"ACC", 1, "listener GetAccountById correlator 3 result {0,false,0,false,false,,0,,,,0,}"},
        {"TCK", 14, "listener GetTricksTreeByAvatarForActivity correlator 3 result {0,[],[]}"},
        {"RKG", 14, "listener GetRankedAvatar correlator 3 result {0,0,0,0,0}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        for (const JavaNETTool::ServiceEntry& service : JavaNETTool::GetServices()) {
            if (service.code != row.code)
                continue;
            log.lines.clear();
            std::unique_ptr<JavaNETTool::ProxyHolder> proxy = service.make(log, nullptr);
            JavaNET::Client& client = proxy->GetClient();
            // ReplyWithoutMessage is given just the code and the correlator, so the command is
            // supplied here and again in choosing the handler.
            client.GetRequestManager().Issue(3, row.command);
            client.GetNetworkInterface().GetMessageHandler(row.command)->HandleMessage(
                0, JAVANETTEST::ReplyWithoutMessage(row.code, 3));
            EXPECT_EQ(log.lines, std::vector<std::string>{row.expected});
        }
    }
}

// The names are compared letter by letter as the service spells them, so HAS_FORBIDEN_ITEM has to
// stay as it is. Values 17 and -1 have no name and give null, which a caller must test for before
// printing.
TEST(TournamentAccessErrorsTest, NamesAreTheServicesOwnAndOnlyForItsValues)
{
    using JavaNET::TournamentService::AccessErrorCode;
    using JavaNET::TournamentService::AccessErrorCodeToString;
    EXPECT_STREQ(AccessErrorCodeToString(AccessErrorCode::NoAccessError), "NO_ACCESS_ERROR");
    EXPECT_STREQ(AccessErrorCodeToString(static_cast<AccessErrorCode>(5)), "HAS_FORBIDEN_ITEM");
    EXPECT_STREQ(AccessErrorCodeToString(AccessErrorCode::EventPhaseNotAvailable), "EVENT_PHASE_NOT_AVAILABLE");
    EXPECT_EQ(AccessErrorCodeToString(static_cast<AccessErrorCode>(17)), nullptr);
    EXPECT_EQ(AccessErrorCodeToString(static_cast<AccessErrorCode>(-1)), nullptr);
}

} // namespace
