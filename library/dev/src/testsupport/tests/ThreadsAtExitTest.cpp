// A test program fails, naming the thread, when a thread still runs at its
// end; threads whose owner stops them at exit do not count.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ToolRun.h"

namespace {

const char* const kThreadsModeVariable = "LUMEN_THREADS_AT_EXIT_HELPER";

TEST(ThreadsAtExitTest, AThreadLeftRunningFailsTheProgramByItsName)
{
    const std::string program = LUMEN_EXIT_HELPER;
    const struct
    {
        const char* mode;
        int status;
        const char* line;
    } rows[] = {
        {"none", 0, nullptr},
        {"left", 1, "Thread still running at exit: Left running\n"},
        {"owned", 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        const TST::CommandRun run = TST::RunCommand(std::string(kThreadsModeVariable) + "=" + row.mode + " '" + program +
                                                    "' --gtest_filter=ExitHelper.ThreadsAtExit 2>&1 >/dev/null");
        EXPECT_EQ(run.status, row.status) << run.output;
        if (row.line)
            EXPECT_NE(run.output.find(row.line), std::string::npos) << run.output;
        else
            EXPECT_EQ(run.output.find("Thread still running at exit"), std::string::npos) << run.output;
    }
}

} // namespace
