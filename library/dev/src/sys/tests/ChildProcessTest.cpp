/*
 * Runs real shell commands through Win32Process and checks what a caller sees of them: exit codes,
 * polling, start failures, isolation from the program and replacement of the program itself. Start
 * hands a command line to an interpreter, taken from COMSPEC or else /bin/sh, and WaitTerminated
 * or IsTerminated then collects the result for GetExitCode. When a start or a replacement fails,
 * GetExitCode holds the errno value instead, so callers have to look at the result of Start first.
 */
#include "library/dev/src/sys/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

// A failed start is mapped below -1000, away from the 0 to 255 a child can return: ENOENT, which
// is 2, becomes -1002.
int RunToCompletion(const std::string& commandLine)
{
    SYS::Win32Process process;
    if (!process.Start(commandLine))
        return -1000 - process.GetExitCode();
    process.WaitTerminated();
    return process.GetExitCode();
}

} // namespace

TEST(ChildProcessTest, ExitCodesOfCommandLines)
{
    const TST::ScopedEnv noComspec("COMSPEC", nullptr);
    // A child killed by a signal reports 128 plus the signal number, here 143. An unknown command
    // still counts as a successful start, because the shell itself runs and returns 127.
    const std::pair<const char*, int> rows[] = {
        {"exit 3", 3},
        {"true", 0},
        {"test \"$0\" = /bin/sh && exit 5", 5}, // the default interpreter runs the line
        {"kill -TERM $$", 128 + 15},
        {"no-such-command-anywhere 2>/dev/null", 127},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(RunToCompletion(row.first), row.second);
    }
}

TEST(ChildProcessTest, WaitingTwiceAndPollingWithoutChild)
{
    SYS::Win32Process idle;
    EXPECT_TRUE(idle.IsTerminated());
    EXPECT_EQ(idle.GetExitCode(), 0);
    idle.WaitTerminated();
    EXPECT_EQ(idle.GetExitCode(), 0);

    SYS::Win32Process process;
    ASSERT_TRUE(process.Start("exit 3"));
    process.WaitTerminated();
    EXPECT_EQ(process.GetExitCode(), 3);
    // The child has been collected by the first wait, so the second one has to return at once and
    // keep the stored code.
    process.WaitTerminated();
    EXPECT_EQ(process.GetExitCode(), 3);
    EXPECT_TRUE(process.IsTerminated());
}

TEST(ChildProcessTest, PollingSeesTheChildRunThenEnd)
{
    SYS::Win32Process process;
    ASSERT_TRUE(process.Start("sleep 0.3; exit 7"));
    // The child sleeps for 0.3 seconds, which leaves time for this first poll to find it running.
    // The deadline below keeps a stuck child from hanging the loop, and no WaitTerminated is
    // called, so polling alone has to fetch the code 7.
    EXPECT_FALSE(process.IsTerminated());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!process.IsTerminated() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(process.GetExitCode(), 7);
    EXPECT_TRUE(process.IsTerminated());
}

TEST(ChildProcessTest, ComspecNamesTheInterpreterAndGetsTheLineAsOneArgument)
{
    TST::TempDir dir;
    const std::string output = dir.Join("arguments.txt");
    // The script writes each argument it receives in brackets on a line of its own. Two lines in
    // the file prove that the quotes and the semicolon reached it untouched within one argument,
    // and that nothing ran the rm.
    const std::string interpreter =
        dir.WriteFile("interpreter.sh", "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > '" + output + "'\nexit 9\n");
    ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
    const TST::ScopedEnv comspec("COMSPEC", interpreter.c_str());

    EXPECT_EQ(RunToCompletion("dir \"a b\" ; rm -rf x"), 9);
    EXPECT_EQ(dir.ReadFile("arguments.txt"), "[-c]\n[dir \"a b\" ; rm -rf x]\n");
}

TEST(ChildProcessTest, StartFailuresAreReportedThroughTheExitCode)
{
    {
        const TST::ScopedEnv comspec("COMSPEC", "/no/such/interpreter");
        SYS::Win32Process process;
        EXPECT_FALSE(process.Start("exit 0"));
        EXPECT_EQ(process.GetExitCode(), ENOENT);
        EXPECT_TRUE(process.IsTerminated());
    }
    {
        // The whole interpreter text is limited to 4095 characters.
        const TST::ScopedEnv noComspec("COMSPEC", nullptr);
        // The x characters number 4076, which makes a line of 4084 and leaves 11 of the 4095 for
        // the text before it. One more x is refused with E2BIG. The # turns the padding into a
        // shell comment, so the code is still 4.
        const std::string fits = "exit 4 #" + std::string(4095 - 4 - 7 - 8, 'x');
        EXPECT_EQ(RunToCompletion(fits), 4);
        SYS::Win32Process process;
        EXPECT_FALSE(process.Start(fits + "x"));
        EXPECT_EQ(process.GetExitCode(), E2BIG);
    }
    {
        // A value too long for the interpreter buffer counts as unset.
        const std::string longValue(5000, 'c');
        const TST::ScopedEnv comspec("COMSPEC", longValue.c_str());
        EXPECT_EQ(RunToCompletion("test \"$0\" = /bin/sh && exit 6"), 6);
    }
}

TEST(ChildProcessTest, ChildGetsNoDescriptorOfTheProgram)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0); // inheritable on purpose
    // Each failure has its own code: 1 if either pipe end is open in the child, 2 if its standard
    // input is a terminal, 3 if a line can be read from there.
    const std::string command = "for fd in " + std::to_string(pipeEnds[0]) + " " + std::to_string(pipeEnds[1]) +
                                "; do test -e /proc/$$/fd/$fd && exit 1; done; "
                                "test -t 0 && exit 2; read line && exit 3; exit 0";
    EXPECT_EQ(RunToCompletion(command), 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(ChildProcessTest, ChildRunsInASessionOfItsOwn)
{
    // A process that leads its session has a session id equal to its process id. ps pads the
    // number, hence the tr.
    const std::string command = "test \"$(ps -o sid= -p $$ | tr -d ' ')\" = \"$$\"";
    EXPECT_EQ(RunToCompletion(command), 0);
}

TEST(ChildProcessTest, AbandonedChildrenAreReaped)
{
    TST::TempDir dir;
    const std::string pidFile = dir.Join("pid");
    {
        SYS::Win32Process process;
        ASSERT_TRUE(process.Start("echo $$ > '" + pidFile + "'"));
        // Abandoned once it has written its number, however long it takes to start.
        EXPECT_TRUE(TST::WaitUntil([&] { return dir.ReadFile("pid").find('\n') != std::string::npos; }, 60000));
    }
    const std::string pid = dir.ReadFile("pid");
    ASSERT_FALSE(pid.empty());
    // A zombie keeps its /proc entry until it is waited for, so a missing entry shows that
    // destroying the object collected the child.
    const std::string stat = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
    EXPECT_NE(access(stat.c_str(), F_OK), 0) << "the ended child stays a zombie";
}

TEST(ChildProcessTest, ReplaceCurrentProcessRunsTheExecutable)
{
    SYS::Win32Process process;
    // The replacement happens in the forked death-test child, which leaves the test program alive.
    // The code 9 also shows that the argument text is split with its quotes respected, since the
    // shell has to get exit 9 as a single argument.
    EXPECT_EXIT(process.ReplaceCurrentProcess("/bin/sh", "-c 'exit 9'"), ::testing::ExitedWithCode(9), "");
    EXPECT_EXIT(process.ReplaceCurrentProcess("/bin/false"), ::testing::ExitedWithCode(1), "");
}

TEST(ChildProcessTest, FailedReplacementReturnsAndLogs)
{
    TST::LogCapture capture;
    SYS::Win32Process process;
    process.ReplaceCurrentProcess("/no/such/program");
    EXPECT_EQ(process.GetExitCode(), ENOENT);
    process.ReplaceCurrentProcess("/no/such/program", "--a \"b c\"");
    EXPECT_TRUE(capture.Contains("Trying to start process '/no/such/program'", "INFO", "Quarrow.SYS"));
    EXPECT_TRUE(capture.Contains("Trying to start process '/no/such/program' '--a \"b c\"'", "INFO", "Quarrow.SYS"));
    const TST::LogEntry* entry = capture.Find("Trying to start process '/no/such/program'");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->source, "Win32Process");
}

TEST(ChildProcessTest, RestartRunsTheProgramAgainInTheInitialDirectory)
{
    // The variable is set just before the restart below, so finding it means this run is the
    // restarted program. It leaves with 42 in the expected directory and with 43 otherwise.
    if (const char* expected = std::getenv("LUMEN_RESTART_EXPECTED_DIR")) {
        // The restarted program: report whether it came back where it started.
        char current[4096];
        _exit(getcwd(current, sizeof current) && expected == std::string(current) ? 42 : 43);
    }
    const std::string initial = SYS::GetInitialPath();
    // Changing to another directory first makes a restart that stays there visible as 43. Code 44
    // means that the chdir failed or that RestartCurrentProcess returned.
    EXPECT_EXIT(
        {
            TST::TempDir elsewhere;
            setenv("LUMEN_RESTART_EXPECTED_DIR", initial.c_str(), 1);
            if (chdir(elsewhere.Path().c_str()) == 0) {
                SYS::Win32Process process;
                process.RestartCurrentProcess();
            }
            _exit(44);
        },
        ::testing::ExitedWithCode(42), "Setting current directory to '");
}
