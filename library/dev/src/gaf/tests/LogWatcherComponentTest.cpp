// LogWatcher.AddRegex: a script function called once, in the next frame,
// for the first log line that matches.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/CommandServerComponent.h"
#include "library/dev/src/gaf/LogWatcherComponent.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// The base fixture supplies the running engine and the helpers for Lua code. The tests register
// watches from script, log lines, and step frames by hand with engine->Update().
class LogWatcherComponentTest : public GAFTest::EngineFixture
{
protected:
    void SetUp() override
    {
        // Must run first, since it creates the engine that the component is looked up in.
        EngineFixture::SetUp();
        watcher = engine->FindComponent<GAF::LogWatcherComponent>();
        ASSERT_NE(watcher, nullptr);
        // Counting calls separately from storing the text lets a test tell a repeated call from a
        // single one.
        Run("calls = 0\nfunction watch(text) calls = calls + 1; seen = text end");
    }

    GAF::LogWatcherComponent* watcher = nullptr;
};

TEST_F(LogWatcherComponentTest, IsTheSecondStandardComponentAndAGlobal)
{
    const std::vector<GAF::GameEngineComponent*>& components = engine->GetComponents();
    ASSERT_GE(components.size(), 2u);
    EXPECT_NE(dynamic_cast<GAF::CommandServerComponent*>(components[0]), nullptr);
    EXPECT_EQ(components[1], watcher);
    // rawequal compares identity without metamethods, so both names must refer to the very same
    // object.
    Run("same = rawequal(LogWatcher, GameEngine.LogWatcher)");
    EXPECT_TRUE(Global("same").GetBoolean());
}

TEST_F(LogWatcherComponentTest, MatchFiresOnceInTheNextFrameWithTheMessage)
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GAF.Watched");
    Run("LogWatcher:AddRegex('Loaded.*', watch)");
    EXPECT_EQ(watcher->GetWatchCount(), 1u);
    SYS_LOG_INFO(logger, "Test", "Nothing to see");
    // The matching line is logged on another thread, yet calls is still 0 after the join: a match
    // is only noted, and Lua runs later inside Update() on the engine's thread.
    std::thread other([] { SYS_LOG_INFO(logger, "Test", "Loaded CityHall in 12ms"); });
    other.join();
    EXPECT_EQ(Number("calls"), 0);

    engine->Update();
    EXPECT_EQ(Number("calls"), 1);
    EXPECT_EQ(Text("seen"), "Loaded CityHall in 12ms");
    // A watch is dropped once it has fired, so the second matching line below finds nobody
    // listening.
    EXPECT_EQ(watcher->GetWatchCount(), 0u);

    SYS_LOG_INFO(logger, "Test", "Loaded again in 3ms");
    engine->Update();
    EXPECT_EQ(Number("calls"), 1);
}

TEST_F(LogWatcherComponentTest, LoggerPatternLeavesOtherLoggersAlone)
{
    static const SYS::LoggerPtr watched = SYS::Log::GetLogger("Quarrow.GAF.Watched");
    static const SYS::LoggerPtr other = SYS::Log::GetLogger("Quarrow.GAF.Other");
    // With three arguments the logger pattern comes first. Watched$ fits the end of
    // Quarrow.GAF.Watched but not Quarrow.GAF.Other, so the first line leaves the watch in place
    // for the next one.
    Run("LogWatcher:AddRegex('Watched$', 'Loaded', watch)");
    SYS_LOG_INFO(other, "Test", "Loaded elsewhere");
    engine->Update();
    EXPECT_EQ(Number("calls"), 0);
    EXPECT_EQ(watcher->GetWatchCount(), 1u);
    SYS_LOG_INFO(watched, "Test", "Loaded here");
    engine->Update();
    EXPECT_EQ(Number("calls"), 1);
    EXPECT_EQ(Text("seen"), "Loaded here");
}

TEST_F(LogWatcherComponentTest, CallbackThatIsNoFunctionIsRefused)
{
    TST::LogCapture capture;
    Run("LogWatcher:AddRegex('Loaded.*', {})");
    EXPECT_TRUE(capture.Contains("Trying to watch \"Loaded.*\" regex with a callback that is not a function", "ERROR",
                                 "Quarrow.GAF"));
    EXPECT_EQ(watcher->GetWatchCount(), 0u);
    // A pattern of the wrong type raises a Lua error, unlike the wrong callback above, which is
    // only logged. Neither may leave a watch behind.
    EXPECT_NE(Fail("LogWatcher:AddRegex(true, 'Loaded', watch)"), "");
    EXPECT_NE(Fail("LogWatcher:AddRegex({}, watch)"), "");
    EXPECT_EQ(watcher->GetWatchCount(), 0u);
}

TEST_F(LogWatcherComponentTest, FunctionMayWatchAgain)
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GAF.Watched");
    // The function adds a watch while the component is in the middle of firing. The new one must
    // survive that frame as the old one is removed, leaving a count of 1, and fires in the next:
    // again and watch make two calls.
    Run("function again(text) calls = calls + 1; LogWatcher:AddRegex('second', watch) end\n"
        "LogWatcher:AddRegex('first', again)");
    SYS_LOG_INFO(logger, "Test", "first");
    engine->Update();
    EXPECT_EQ(watcher->GetWatchCount(), 1u);
    SYS_LOG_INFO(logger, "Test", "second");
    engine->Update();
    EXPECT_EQ(Number("calls"), 2);
    EXPECT_EQ(watcher->GetWatchCount(), 0u);
}

} // namespace
