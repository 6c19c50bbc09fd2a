/*
 * Tests the component that sets up crash handling: what it configures on start, what it takes down
 * on release and what a crash leaves on disk. Start builds an initializer from a command line and
 * registers the component through a hook; TearDown releases it, since the crash objects are shared
 * by the whole process. Real crashes happen in the child process of a death test, whose exit code
 * and standard error are matched. The parent then reads the dumps from the temporary directory
 * that both processes use.
 */
#include "library/dev/src/gaf/QalInitializer.h"
#include "library/dev/src/gaf/BaseInitializer.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/simplelayout.h>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/qal/BugzillaHTTPSender.h"
#include "library/dev/src/qal/MinidumpWriter.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

using GAFTest::TestEngine;
using GAFTest::TestInitializer;

namespace {

class QalInitializerTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // A test that has already released and reset its initializer leaves null here.
        if (initializer)
            initializer->ReleaseComponents();
    }

    // withBase: the base component too, which carries the collector's mode.
    void Start(const std::vector<std::string>& arguments, bool withBase = false)
    {
        initializer = std::make_unique<TestInitializer>(arguments);
        // The hook has to be in place before Start is called below, because the components are
        // registered through it.
        initializer->registerHook = [withBase](TestInitializer& self) {
            if (withBase)
                self.RegisterBase(new GAF::BaseInitializer);
            self.RegisterComponent(new GAF::QalInitializer("Quillon"));
        };
        ASSERT_TRUE(initializer->Start());
    }

    std::vector<std::string> Files(const std::string& directory) const
    {
        std::vector<std::string> names;
        boost::system::error_code error;
        // The error_code form makes a missing directory give an empty list instead of an
        // exception. The order of the names is unspecified.
        for (boost::filesystem::directory_iterator it(directory, error), end; !error && it != end; ++it)
            names.push_back(it->path().filename().string());
        return names;
    }

    // Where crash files go without --crash-dump-dir: below TMPDIR, with the name given to
    // QalInitializer as part of the path.
    std::string DefaultDirectory() const { return temp.Path() + "/Brisk/Quillon/CrashDumps"; }

    // Must stay the first member. The two environment settings below take their paths from it, and
    // as members are destroyed in reverse order the directory goes last.
    TST::TempDir temp;
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
    TST::ScopedEnv dataHome{"XDG_DATA_HOME", temp.Join("data").c_str()};
    std::unique_ptr<TestInitializer> initializer;
};

// The crash handler logs through the normal loggers; the death test reads
// them on standard error.
void LogToStandardError()
{
    // Loggers are shared by name, so the appender stays for the rest of the process. The tests
    // therefore call this only inside the child.
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Quarrow.QAL");
    logger->addAppender(std::make_shared<log4cxx::ConsoleAppender>(std::make_shared<log4cxx::SimpleLayout>(),
                                                                   log4cxx::ConsoleAppender::getSystemErr()));
}

TEST_F(QalInitializerTest, StartConfiguresTheCrashHandlerAndReleaseUndoesIt)
{
    Start({"brisk", "--exit-on-crash", "--crash-dump-dir", temp.Join("D")});
    QAL::MinidumpWriter* const writer = QAL::MinidumpWriter::PeekInstance();
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->IsExitOnCrash());
    EXPECT_EQ(writer->GetDumpDirectory(), temp.Join("D"));
    // --crash-dump-dir moves the dumps but not the marker file, which stays in the default
    // directory where a later start can find it.
    EXPECT_EQ(writer->GetMarkerFilePath(), DefaultDirectory() + "/lastCrash.xml");
    EXPECT_EQ(QAL::ApplicationParameters::PeekInstance()->GetApplicationName(), "Quillon");
    EXPECT_NE(QAL::BugzillaHTTPSender::PeekInstance(), nullptr);
    EXPECT_NE(QAL::GetProcessCrashHook(), nullptr);

    initializer->ReleaseComponents();
    initializer.reset();
    EXPECT_EQ(QAL::MinidumpWriter::PeekInstance(), nullptr);
    EXPECT_EQ(QAL::ApplicationParameters::PeekInstance(), nullptr);
    EXPECT_EQ(QAL::BugzillaHTTPSender::PeekInstance(), nullptr);
    EXPECT_EQ(QAL::GetProcessCrashHook(), nullptr);
}

TEST_F(QalInitializerTest, LuaStackBeforeTheCrash)
{
    TST::LogCapture log;
    Start({"brisk"});
    // Another test in the same process may have left a global Lua state. In that case the check
    // for a missing state is skipped, and the state is not destroyed at the end.
    const bool hadState = LUA::GetGlobalState() != nullptr;
    if (!hadState) {
        GAF::LogLuaStackTraceBeforeCrash(*initializer);
        EXPECT_TRUE(log.Contains("Lua state not initialized", "ERROR", "Quarrow.QAL"));
        LUA::CreateGlobalState();
    }
    log.Clear();
    GAF::LogLuaStackTraceBeforeCrash(*initializer);
    EXPECT_TRUE(log.Contains("Lua call stack before the crash:", "ERROR", "Quarrow.QAL"));
    if (!hadState)
        LUA::DestroyGlobalState();
}

TEST_F(QalInitializerTest, ExitOnCrashEndsWith126AndLeavesTheDumpInTheChosenDirectory)
{
    // The "fast" style forks at the statement itself, so the child shares this test's paths. The
    // "threadsafe" style would run the test again from its beginning in the child, fixture
    // included.
    testing::FLAGS_gtest_death_test_style = "fast";
    const std::string chosen = temp.Join("D");
    EXPECT_EXIT(
        {
            LogToStandardError();
            Start({"brisk", "--exit-on-crash", "--crash-dump-dir", chosen});
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(126), "-- Crash call stack:");
    const std::vector<std::string> dumps = Files(chosen);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].substr(0, 6), "crash_");
    // The marker lies in the default directory and names the dump.
    ASSERT_TRUE(boost::filesystem::exists(DefaultDirectory() + "/lastCrash.xml"));
    // This start has no --crash-dump-dir, yet it finds the dump in the chosen directory, because
    // the marker holds the full path.
    Start({"brisk"});
    QAL::MinidumpWriter* const writer = QAL::MinidumpWriter::PeekInstance();
    EXPECT_TRUE(writer->HasCrashed());
    EXPECT_EQ(writer->GetCrashFilename(), chosen + "/" + dumps[0]);
}

TEST_F(QalInitializerTest, WithoutExitOnCrashTheQuestionIsLoggedAndTheProcessEnds)
{
    testing::FLAGS_gtest_death_test_style = "fast";
    // Signal 11 gives the exit code 128 + 11 = 139, not the 126 of --exit-on-crash. The volatile
    // pointer keeps the compiler from dropping the faulty write, and the question mark is escaped
    // because the expected text is a regular expression.
    EXPECT_EXIT(
        {
            LogToStandardError();
            Start({"brisk"});
            QAL::MinidumpWriter::ResetFirstCrash();
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        },
        testing::ExitedWithCode(128 + SIGSEGV), "Open a debugger\\?");
}

// Each frame keeps a page alive: the stack runs out quickly.
__attribute__((noinline)) int OverflowTheStack(int depth)
{
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    // Never reached in practice: with at least 4096 bytes a frame, a stack of 8 MiB is used up
    // after about 2048 calls.
    if (depth == 0x7FFFFFFF)
        return page[0];
    // Adding page[0] after the call keeps this from being a tail call, which could otherwise run
    // as a loop in a single frame.
    return OverflowTheStack(depth + 1) + page[0];
}

// The shipped client's order: the crash component starts with the module,
// then the engine's start turns incremental collection on, whose fault
// handler used to take the crash handler's place without the alternate
// stack. A helper thread's stack overflow still leaves its dump.
TEST_F(QalInitializerTest, AStackOverflowAfterTheEngineStartedLeavesItsDump)
{
    testing::FLAGS_gtest_death_test_style = "fast";
    const std::string chosen = temp.Join("D");
    // Exit code 2 marks a collector that is built in but not incremental, so the test fails then
    // instead of passing without the condition it is about. The overflow happens on the helper's
    // stack, and join does not return because the process ends first.
    EXPECT_EXIT(
        {
            LogToStandardError();
            Start({"brisk", "--passphrase", LUMEN_LAUNCH_PASSPHRASE, "--exit-on-crash", "--crash-dump-dir", chosen},
                  true);
            TestEngine engine(*initializer);
            engine.Start();
            if (SYS::GarbageCollector::IsBuiltIn() && !SYS::GarbageCollector::IsIncremental())
                std::_Exit(2);
            std::thread helper([] { OverflowTheStack(1); });
            helper.join();
        },
        testing::ExitedWithCode(126), "Saved dump file to " + chosen + "/crash_");
    const std::vector<std::string> dumps = Files(chosen);
    ASSERT_EQ(dumps.size(), 1u);
    std::ifstream in(chosen + "/" + dumps[0]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Signal 11 (SEGV)"), std::string::npos) << text;
    // The dump must name the overflowing function, so the call stack has to be readable even
    // though the thread had no stack left.
    EXPECT_NE(text.find("OverflowTheStack"), std::string::npos) << text;
}

} // namespace
