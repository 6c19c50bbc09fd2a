/*
 * Runs the demo program as a separate process and judges it by its exit status and printed lines.
 * One test covers the normal start, the other the frame option, a refused connection and a bad
 * argument.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// Matches a whole line, so "frames: 3" is not found in "frames: 30". The newline put in front lets
// the first line match; the last one matches only if the output ends with a newline.
bool HasLine(const std::string& output, const std::string& line)
{
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// For lines whose end varies, such as those with a port number.
bool HasLineStarting(const std::string& output, const std::string& start)
{
    return ("\n" + output).find("\n" + start) != std::string::npos;
}

TEST(OnlineHubDemoTest, TheOnlineStartAgainstTheFakes)
{
    // Error output is dropped, so the checks see standard output only.
    const TST::CommandRun run = TST::RunCommand(std::string(ONLINE_HUB_DEMO) + " 2>/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"initializer: Online Framework", "zones: 2", "frames: 100",
                             "back end saw: POST /demo/net/perform HTTP/1.1 QLB 1 correlator 1",
                             "quest: GetQuest(7) -> quest 7, 0 details",
                             "log: Standalone client,  using direct connection to JavaNET service."})
        EXPECT_TRUE(HasLine(run.output, line)) << line << "\n" << run.output;
    EXPECT_TRUE(HasLineStarting(run.output, "connect: true 127.0.0.1:")) << run.output;
    EXPECT_TRUE(HasLineStarting(run.output, "back end: direct host 127.0.0.1 port ")) << run.output;
    EXPECT_NE(run.output.find(" path /demo/net/perform\n"), std::string::npos) << run.output;
    // Nothing under INFO is echoed.
    EXPECT_EQ(run.output.find("[Send]"), std::string::npos);
}

TEST(OnlineHubDemoTest, FramesAndARefusedConnection)
{
    const TST::CommandRun few = TST::RunCommand(std::string(ONLINE_HUB_DEMO) + " --frames 3 2>/dev/null");
    EXPECT_EQ(few.status, 0) << few.output;
    EXPECT_TRUE(HasLine(few.output, "frames: 3")) << few.output;
    EXPECT_TRUE(HasLine(few.output, "quest: GetQuest(7) -> quest 7, 0 details")) << few.output;

    const TST::CommandRun refused = TST::RunCommand(std::string(ONLINE_HUB_DEMO) + " --refuse 2>/dev/null");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(HasLine(refused.output, "connect: false")) << refused.output;
    EXPECT_TRUE(HasLineStarting(refused.output, "log: Connection failed to hostname: \"127.0.0.1\"")) << refused.output;

    // The status tells the outcomes apart: 0 for success, 1 for a failed connection and 2 for a
    // frame count that is not a number.
    const TST::CommandRun wrong = TST::RunCommand(std::string(ONLINE_HUB_DEMO) + " --frames x 2>&1");
    EXPECT_EQ(wrong.status, 2) << wrong.output;
}

} // namespace
