// Replies of the back-end services from hex fixtures: each line of a table in
// tests/data/replies/ is a command, a body (or "-" for a packet without
// message) and the one line its listener writes down.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <boost/algorithm/string/trim.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/javanet/tools/CallCatalog.h"
#include "library/dev/src/net/MessageHandler.h"

namespace {

struct Fixture
{
    int line;
    int command;
    std::string hex;
    std::string expected;
};

std::vector<Fixture> ReadFixtures(const std::string& code)
{
    std::ifstream in(std::string(JAVANET_REPLY_FIXTURES) + "/" + code + ".txt");
    EXPECT_TRUE(in) << "no fixtures for " << code;
    std::vector<Fixture> fixtures;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> columns;
        std::istringstream row(text);
        for (std::string column; std::getline(row, column, '|');)
            columns.push_back(boost::algorithm::trim_copy(column));
        EXPECT_EQ(columns.size(), 3u) << code << ":" << line;
        if (columns.size() == 3)
            fixtures.push_back({line, std::stoi(columns[0]), columns[1], columns[2]});
    }
    return fixtures;
}

class ServiceReplies : public JAVANETTEST::NetworkStarted, public ::testing::TestWithParam<std::string>
{
};

TEST_P(ServiceReplies, EachFixtureGivesItsListenerLine)
{
    const std::string code = GetParam();
    const JavaNETTool::ServiceEntry* service = nullptr;
    for (const JavaNETTool::ServiceEntry& entry : JavaNETTool::GetServices())
        if (entry.code == code)
            service = &entry;
    ASSERT_NE(service, nullptr);
    JavaNETTool::ReplyLog log;
    const std::unique_ptr<JavaNETTool::ProxyHolder> holder = service->make(log, ACE_Reactor::instance());
    JavaNET::Client& client = holder->GetClient();
    const std::vector<Fixture> fixtures = ReadFixtures(code);
    EXPECT_FALSE(fixtures.empty());
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(code + ":" + std::to_string(fixture.line));
        NET::MessageHandler* const handler =
            client.GetNetworkInterface().GetMessageHandler(static_cast<std::uint8_t>(fixture.command));
        ASSERT_NE(handler, nullptr);
        log.lines.clear();
        client.GetRequestManager().RegisterRequest(9, 5, 100000);
        handler->HandleMessage(5, fixture.hex == "-" ? JAVANETTEST::ReplyWithoutMessage(code, 9)
                                                     : JAVANETTEST::Reply(code, 9, handler->GetType(), fixture.hex));
        // Settled either way: nothing is left to time out.
        std::vector<std::uint32_t> pending;
        client.GetRequestManager().GetPendingCorrelators(5, pending);
        EXPECT_TRUE(pending.empty());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "listener " + fixture.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceReplies,
                         ::testing::Values("RSC", "CLB", "CLT", "SHP", "NPC", "SEV", "CDB", "LTR", "TKN"));

} // namespace
