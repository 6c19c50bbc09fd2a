/*
 * Checks the script functions that run commands, list and create directories, sleep and report on
 * the current process. The commands are POSIX shell text, and COMSPEC selects the interpreter that
 * runs them, so the process tests set or clear that variable before they start anything. Failures
 * come back in different ways: wrong argument types raise Lua errors, a command that cannot start
 * yields an errno value as its exit code, and os.mkdir returns nil with a message.
 */
#include <chrono>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/tests/support/ScriptTest.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using LUATEST::ScriptTest;

class ProcessFunctionsTest : public ScriptTest
{
};

TEST_F(ProcessFunctionsTest, ExecuteQuietly)
{
    const TST::ScopedEnv interpreter("COMSPEC", nullptr);
    // The result is the plain exit code, not a raw wait status, which would be 768 for this
    // command on Linux.
    EXPECT_EQ(Number("execute_quietly('exit 3')"), 3);
    EXPECT_EQ(Number("execute_quietly('true')"), 0);
    EXPECT_EQ(Run("execute_quietly(3)"), "test:1: bad argument #1 to 'execute_quietly' (bad argument)");
    // Longer than the interpreter's command buffer: refused, not run.
    EXPECT_EQ(Number("execute_quietly(string.rep('x', 5000))"), 7); // E2BIG
}

TEST_F(ProcessFunctionsTest, InterpreterThatCannotStart)
{
    const TST::ScopedEnv interpreter("COMSPEC", "/nonexistent/interpreter");
    EXPECT_EQ(Number("execute_quietly('exit 3')"), 2); // ENOENT
    // StartProcess raises no error here. It returns an object that already counts as terminated
    // and holds the errno value as its exit code.
    Run("p = StartProcess('exit 3')");
    EXPECT_TRUE(Boolean("p:IsTerminated()"));
    EXPECT_EQ(Number("p:GetExitCode()"), 2);
}

TEST_F(ProcessFunctionsTest, ProcessTables)
{
    const TST::ScopedEnv interpreter("COMSPEC", nullptr);
    const TST::TempDir dir;
    // The child loops until this file exists, so it is sure to be running during the first checks
    // and ends only after the test writes the file.
    const std::string gate = dir.Join("gate");
    Run("p = StartProcess('while [ ! -e " + gate + " ]; do sleep 0.01; done; exit 5')");
    EXPECT_FALSE(Boolean("p:IsTerminated()"));
    // A running process reports 0, so the code means something only once the process has
    // terminated.
    EXPECT_EQ(Number("p:GetExitCode()"), 0);
    dir.WriteFile("gate", "");
    Run("p:WaitTerminated()");
    EXPECT_EQ(Number("p:GetExitCode()"), 5);
    EXPECT_TRUE(Boolean("p:IsTerminated()"));
    // Waiting again on a finished process must return and leave the exit code 5 in place.
    Run("p:WaitTerminated()");
    EXPECT_EQ(Number("p:GetExitCode()"), 5);
    EXPECT_EQ(Run("StartProcess(5):WaitTerminated()"), "");
    EXPECT_EQ(Run("p.IsTerminated(5)"), "test:1: bad argument #1 to 'IsTerminated' (SYS::Win32Process expected, got number)");
    EXPECT_NE(Run("p.IsTerminated(Logger)").find("(SYS::Win32Process expected, got "), std::string::npos);
}

TEST_F(ProcessFunctionsTest, ProcessObjectsLiveAsLongAsTheirTables)
{
    const TST::ScopedEnv interpreter("COMSPEC", nullptr);
    // Each process exits with its own index, so a mix-up between the objects would show as a wrong
    // code for number 7.
    Run("procs = {} for i = 1, 20 do procs[i] = StartProcess('exit ' .. i) end");
    // The tables are still referenced by procs, so these collections must not release the process
    // objects that the next chunk waits on.
    Run("gccollect() collectgarbage() gccollect()");
    Run("for i = 1, 20 do procs[i]:WaitTerminated() end");
    EXPECT_EQ(Number("procs[7]:GetExitCode()"), 7);
    Run("procs = nil collectgarbage() gccollect()");
}

TEST_F(ProcessFunctionsTest, DirectoryFunctions)
{
    const TST::TempDir dir;
    const TST::ScopedCurrentDir cwd(dir.Path());
    dir.WriteFile("listed/a.txt", "");
    dir.WriteFile("listed/b.txt", "");
    dir.MakeDir("listed/sub");
    dir.MakeDir("empty");

    // The names are sorted because a directory has no fixed listing order. Entries carry the
    // directory as it was passed in.
    Run("names = {} for f in os.dir('listed') do names[#names + 1] = f end table.sort(names)");
    EXPECT_EQ(Text("table.concat(names, ',')"), "listed/a.txt,listed/b.txt,listed/sub");
    Run("n = 0 for f in os.dir('empty') do n = n + 1 end");
    EXPECT_EQ(Number("n"), 0);
    Run("it = os.dir('empty')");
    EXPECT_TRUE(Eval("it()").IsNil());
    EXPECT_TRUE(Eval("it()").IsNil());
    // Without an argument the current directory is listed with a ./ prefix. This has to come
    // before os.mkdir('made'), which would add a third entry.
    Run("here = {} for f in os.dir() do here[#here + 1] = f end table.sort(here)");
    EXPECT_EQ(Text("table.concat(here, ',')"), "./empty,./listed");
    EXPECT_NE(Run("os.dir('missing')").find("No such file or directory"), std::string::npos);

    // Creating a directory that already exists counts as success, so the same call passes twice.
    EXPECT_TRUE(Boolean("os.mkdir('made')"));
    EXPECT_TRUE(Boolean("os.mkdir('made')"));
    EXPECT_TRUE(Boolean("(function() local ok, message = os.mkdir('no/parent') "
                        "return ok == nil and message:find('No such file or directory') ~= nil end)()"));
    EXPECT_EQ(Text("os.currentdir()"), dir.Path());
}

TEST_F(ProcessFunctionsTest, Sleep)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("os.sleep(0) os.sleep(-5) os.sleep(20)"), "");
    // The value would fit a 64-bit integer, so the accepted range is narrower than that; outside
    // it the call raises an error instead of clamping.
    EXPECT_NE(Run("os.sleep(-1e12)").find("number out of range"), std::string::npos);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(20));
    // A ceiling, not a duration: the negative ones must not sleep for ever.
    EXPECT_LT(elapsed, std::chrono::seconds(60));
    EXPECT_EQ(Run("os.sleep('x')"), "test:1: bad argument #1 to 'sleep' (bad argument)");
}

TEST_F(ProcessFunctionsTest, SystemTable)
{
    // Lua compares tables by identity, so this shows that two calls build two tables.
    EXPECT_TRUE(Boolean("SYS.GetProcessInfo() ~= SYS.GetProcessInfo()"));
    EXPECT_EQ(Number("SYS.GetProcessInfo().processId"), static_cast<double>(getpid()));
    for (const char* field : {"privateBytes", "workingSet", "pageFault", "gcHeapSize", "gcAtomicBytes", "gcCompositeBytes"})
        EXPECT_TRUE(Eval(std::string("SYS.GetProcessInfo().") + field).IsNumber()) << field;
    EXPECT_GT(Number("SYS.GetProcessInfo().workingSet"), 0);
    for (const char* name : {"GetUserPicturesDirectory", "GetUserMusicDirectory", "GetUserDocuments",
                             "GetTempDirectory", "GetFontsDirectory"})
        EXPECT_TRUE(Eval(std::string("SYS.") + name + "()").IsString()) << name;
    EXPECT_NE(Text("SYS.GetTempDirectory()").find("Brisk"), std::string::npos);
    EXPECT_EQ(Run("SYS.OpenExternalWebBrowser(1)"),
              "test:1: bad argument #1 to 'OpenExternalWebBrowser' (bad argument)");
    // Refused by the shell layer (neither an address nor an existing path).
    EXPECT_EQ(Run("SYS.OpenExternalExplorer('no such place')"), "");
}

} // namespace
