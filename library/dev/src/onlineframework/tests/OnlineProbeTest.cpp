#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

std::vector<std::string> ProbeLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The index of the first line that starts so; -1 when none.
int FindProbeLine(const std::vector<std::string>& lines, const std::string& start)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// "#<c> " of a SEND line.
std::string SentCorrelator(const std::string& line)
{
    const std::size_t hash = line.find('#');
    return line.substr(hash + 1, line.find(' ', hash) - hash - 1);
}

void WriteProbeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(OnlineProbeTest, TheMoneySample)
{
    const std::string samples = ONLINE_PROBE_SAMPLES;
    const TST::CommandRun run = TST::RunCommand(std::string(ONLINE_PROBE) + " " + samples + "/money.lua " + samples +
                                                "/money.replies 2>/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);
    const int read = FindProbeLine(lines, "SEND MNY 1 #");
    const int debit = FindProbeLine(lines, "SEND MNY 3 #");
    ASSERT_GE(read, 0) << run.output;
    ASSERT_GE(debit, 0) << run.output;
    EXPECT_EQ(lines[read], "SEND MNY 1 #" + SentCorrelator(lines[read]) + " 000000002a000000");
    // (42, 10, 0) only: the debit of both moneys sent nothing.
    EXPECT_EQ(lines[debit], "SEND MNY 3 #" + SentCorrelator(lines[debit]) + " 000000002a0000000a00000000000000");
    const int money = FindProbeLine(
        lines, "CALL Client.Money.getAvatarMoneyCallback(" + SentCorrelator(lines[read]) + ", 100, 7)");
    const int refused =
        FindProbeLine(lines, "CALL Client.Money.moneyError(" + SentCorrelator(lines[debit]) + ", 0, 12, \"Not enough money\")");
    EXPECT_GT(money, read) << run.output;
    EXPECT_GT(refused, debit) << run.output;
    EXPECT_GE(FindProbeLine(lines, "LOG ERROR Debit of the two moneys simultaneously not allowed, one money parameter must be 0"),
              0)
        << run.output;
    EXPECT_EQ(FindProbeLine(lines, "UNANSWERED"), -1) << run.output;
    EXPECT_EQ(FindProbeLine(lines, "CALL"), money < refused ? money : refused) << run.output;
    // Those, the hub's word on the direct connection and the two city name
    // files the probe runs without.
    EXPECT_EQ(lines.size(), 8u) << run.output;
    EXPECT_GE(FindProbeLine(lines, "LOG ERROR Unable to find configuration file CityZone.cfg"), 0);
    EXPECT_GE(FindProbeLine(lines, "LOG WARN Standalone client,  using direct connection to JavaNET service."), 0);
}

// A callback-style client: the request that gets no answer times out into the
// quest client's own error callback, and the probe waits for it.
TEST(OnlineProbeTest, TheQuestSample)
{
    const std::string samples = ONLINE_PROBE_SAMPLES;
    const TST::CommandRun run = TST::RunCommand(std::string(ONLINE_PROBE) + " " + samples + "/quest.lua " + samples +
                                                "/quest.replies 2>/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);
    const int sent = FindProbeLine(lines, "SEND QLB 25 #1 ");
    const int failed = FindProbeLine(lines, "CALL Client.Quest.OnError(1, 42, 42, \"Request Timeout\")");
    ASSERT_GE(sent, 0) << run.output;
    EXPECT_GT(failed, sent) << run.output;
}

TEST(OnlineProbeTest, TablesUnansweredRequestsAndAFailingScript)
{
    TST::TempDir folder;
    WriteProbeFile(folder.Path() + "/r.lua",
                   "function GetAllAccessibleResourceIdByType() end\n"
                   "function Client.Money.moneyTimeout() end\n"
                   "Client.Resource:GetAllAccessibleResourceIdByType(1, 2)\n"
                   "Client.Money:GetAvatarMoney(3)\n"
                   "error('stops here')\n"
                   "Client.Money:GetAvatarMoney(4)\n");
    WriteProbeFile(folder.Path() + "/r.replies", "RSC 3* delay:20 reply u32:2 i64:12 i64:7  # out of order\n");
    const TST::CommandRun run = TST::RunCommand(std::string(ONLINE_PROBE) + " --frames 300 --timeout 100 " +
                                                folder.Path() + "/r.lua " + folder.Path() + "/r.replies 2>/dev/null");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);
    const int resource = FindProbeLine(lines, "SEND RSC 3 #");
    const int money = FindProbeLine(lines, "SEND MNY 1 #");
    ASSERT_GE(resource, 0) << run.output;
    ASSERT_GE(money, 0) << run.output;
    EXPECT_GE(FindProbeLine(lines, "CALL _G.GetAllAccessibleResourceIdByType(" + SentCorrelator(lines[resource]) +
                                       ", {[7] = 7, [12] = 12})"),
              0)
        << run.output;
    EXPECT_GE(FindProbeLine(lines, "UNANSWERED MNY 1 #" + SentCorrelator(lines[money])), 0) << run.output;
    EXPECT_GE(FindProbeLine(lines, "CALL Client.Money.moneyTimeout(" + SentCorrelator(lines[money]) + ")"), 0)
        << run.output;
    // Nothing after the failure ran.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("04000000"), std::string::npos) << line;
}

TEST(OnlineProbeTest, BadRowsAndUsage)
{
    TST::TempDir folder;
    WriteProbeFile(folder.Path() + "/s.lua", "Client.Money:GetAvatarMoney(1)\n");
    WriteProbeFile(folder.Path() + "/bad.replies", "# fine\nMNY 1 reply i32:1\nMNY 3 reply i32:x\n");
    const TST::CommandRun bad = TST::RunCommand(std::string(ONLINE_PROBE) + " " + folder.Path() + "/s.lua " +
                                                folder.Path() + "/bad.replies 2>&1 >/dev/null");
    EXPECT_EQ(bad.status, 2) << bad.output;
    const std::vector<std::string> said = ProbeLines(bad.output);
    EXPECT_GE(FindProbeLine(said, folder.Path() + "/bad.replies:3: i32: must be a whole number from -2147483648 to 2147483647: x"), 0)
        << bad.output;

    for (const std::string& arguments : {std::string(""), std::string("--frames x a b"), std::string("a"),
                                        std::string("--timeout 0 a b"), std::string("--what a b")}) {
        const TST::CommandRun wrong = TST::RunCommand(std::string(ONLINE_PROBE) + " " + arguments + " 2>&1");
        EXPECT_EQ(wrong.status, 2) << arguments << "\n" << wrong.output;
    }
}

} // namespace
