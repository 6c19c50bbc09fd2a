// A Lua watch of the log: matches on any thread, one call on the loop thread.
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LogWatcher.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// One match comes from the test's thread and one from another. IsMatched() only reports that
// something matched; the script function runs when Fire() is called, once, with "watched 2".
TEST(LogRegexCallbackTest, TwoMatchesBeforeAFrameFireOnceWithTheLaterText)
{
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    ASSERT_EQ(state->DoString("calls = 0\nfunction watch(text) calls = calls + 1; seen = text end"), 0);
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GAF.Test");
    {
        // The inner scope matters: the callback holds a Lua function and must be destroyed before
        // DestroyGlobalState() takes the state away.
        GAF::LogRegexCallback callback(state->GetGlobals()["watch"]);
        SYS::LogPredicate* const predicate = new SYS::LogPredicate;
        predicate->SetMessagePattern("watched [0-9]");
        callback.GetLogWatcher().SetPredicate(predicate);
        callback.Start();

        SYS_LOG_INFO(logger, "Test", "unrelated line");
        EXPECT_FALSE(callback.IsMatched());
        SYS_LOG_INFO(logger, "Test", "watched 1");
        std::thread other([] { SYS_LOG_INFO(logger, "Test", "watched 2"); });
        // Joining here guarantees that the second line has been logged before Fire(), so the later
        // text is certain.
        other.join();
        ASSERT_TRUE(callback.IsMatched());
        callback.Fire();
    }
    EXPECT_EQ(state->GetGlobals()["calls"].GetNumber(), 1);
    EXPECT_EQ(state->GetGlobals()["seen"].ToString(), "watched 2");
    LUA::DestroyGlobalState();
}

TEST(LogRegexCallbackTest, FailingFunctionIsReported)
{
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    ASSERT_EQ(state->DoString("function watch(text) error('watch failed') end"), 0);
    TST::LogCapture capture;
    {
        GAF::LogRegexCallback callback(state->GetGlobals()["watch"]);
        // Fire() is called without Start() or a match, as only the Lua error is of interest. It
        // must end up in the log and not escape to the caller.
        callback.Fire();
    }
    bool reported = false;
    // Searched as a substring because Lua puts the script position in front of the error text.
    for (const TST::LogEntry& entry : capture.Entries())
        reported = reported || entry.message.find("watch failed") != std::string::npos;
    EXPECT_TRUE(reported) << capture.Dump();
    LUA::DestroyGlobalState();
}

} // namespace
