/*
 * Builds a complete set of ball-game services for each test and takes it apart again in a fixed
 * order. A test moves time by setting the game clock and calling Compute on the timers, which puts
 * due events in the dispatcher's pending list. Scripts run in the fixture's own Lua state, where
 * Eval passes values back through the global result_. The trajectory services and the court
 * rectangle are set through free functions outside the fixture, so the constructor sets both and
 * two fixtures must not be alive at once.
 */
#pragma once

// What the ball-trajectory tests share: the ball game's trajectory manager
// and callback factory with event definitions, game-time timers and a
// dispatcher made the running services, and a Lua state with the manager's
// table.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gametools/CpuTimeModifier.h"
#include "library/dev/src/gametools/TimerManager.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorTrajectoryManager.h"
#include "library/dev/src/sys/TimeModifier.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/LuaChunk.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace BallTesting {

// Game time: the loop dates the test sets.
class GameClock : public SYS::AbstractTimeModifier
{
public:
    // Previous and current loop time are the same, so a loop has no length and time moves only
    // when a test assigns now.
    double GetPreviousLoopTime() const override { return now; }
    double GetCurrentLoopTime() const override { return now; }

    double now = 0.0;
};

class BallTrajectoryFixture : public testing::Test
{
protected:
    BallTrajectoryFixture()
    {
        events->UseEventPool(false);
        // Posting an event whose name isn't registered throws, so a test that needs another event
        // must add its definition first.
        events->RegisterEventDef("OnBallRebound", {{"_ballReboundPos", HSM::kVectorType, {}}}, 0, false, false);
        events->RegisterEventDef("OnBallRoll", {{"_ballRollPos", HSM::kVectorType, {}}}, 0, false, false);
        events->RegisterEventDef("Wake", {}, 0, false, false);
        events->RegisterLua(state);
        referee = new HSM::HsmAgent(refereeInitializer);
        // Gives events addressed to "Referee" an agent to go to.
        dispatcher.AddAgent(referee);
        manager->InitLua(state);
        // The services are plain pointers into this fixture, which is why the destructor has to
        // reset them.
        Zandor::SetTrajectoryServices(Zandor::TrajectoryServices{manager, events, &timers});
        // A test may have changed the rectangle, so each one starts from the same size again.
        Zandor::SetMaxCourtRectangle(SPM::V3d(2950.0f, 0.0f, 1650.0f));
    }

    ~BallTrajectoryFixture() override
    {
        // The manager goes first, while the factory, the services and the Lua state it was given
        // are still there.
        delete manager;
        // From here on nobody can reach the deleted manager, or the events and timers about to go,
        // through the services.
        Zandor::SetTrajectoryServices(Zandor::TrajectoryServices{});
        // Waiting events are dropped before the definitions they were created from are deleted.
        timers.ClearAllEvents();
        dispatcher.ClearAllEvents();
        // The dispatcher is a member and outlives this body, so it must let go of the agent before
        // the agent is deleted.
        dispatcher.RemoveAgent(referee);
        delete referee;
        delete events;
        LuaPlus::LuaState::Destroy(state);
    }

    // Empty on success, else the error message.
    std::string Run(const std::string& code) { return TST::LuaChunkError(state, code); }

    LuaPlus::LuaObject Eval(const std::string& expression)
    {
        // When the expression fails, the assignment never happens: the failure is recorded and
        // result_ still holds the value of an earlier call, or nil.
        EXPECT_EQ(Run("result_ = " + expression), "") << expression;
        return state->GetGlobal("result_");
    }

    double Number(const std::string& expression) { return Eval(expression).ToNumber(); }

    // A manager function of that type, pushed as the global `name`.
    template <class Function>
    Function& Make(const std::string& type, const std::string& global = "")
    {
        // The type name and the template argument must match, as the cast gives null otherwise.
        // The reference is to an object obtained from the manager, so it must not be used once the
        // manager is deleted.
        auto* const f = dynamic_cast<Function*>(manager->GetOrCreateTrajectoryFunction(type));
        EXPECT_NE(f, nullptr) << type;
        // Without a global name the function is for C++ use only.
        if (!global.empty())
            state->GetGlobals().SetObject(global.c_str(), f->GetLuaObject(state));
        return *f;
    }

    // The typed part of a callback the factory makes.
    template <class Callback, class Function>
    Zandor::CollisionCallback<Callback, Function>* MakeCallback(const std::string& type, const std::string& name)
    {
        // The caller owns the callback that is returned. If the type is wrong the caller gets null
        // and could not free it, so it is deleted here.
        Zandor::GT::AbstractCollisionCallback* const made = factory.Create(type, name);
        auto* const typed = dynamic_cast<Zandor::CollisionCallback<Callback, Function>*>(made);
        EXPECT_NE(typed, nullptr) << type;
        if (!typed)
            delete made;
        return typed;
    }

    LuaPlus::LuaObject Table(const std::string& code) { return Eval(code); }

    bool LogMentions(const std::string& level, const std::string& part) const
    {
        // The level must match exactly, the text only in part.
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.level == level && entry.message.find(part) != std::string::npos)
                return true;
        return false;
    }
    int LogCount(const std::string& level) const
    {
        int count = 0;
        for (const TST::LogEntry& entry : log.Entries())
            count += entry.level == level ? 1 : 0;
        return count;
    }

    // Members are built in this order and several take the address of an earlier one: the
    // initializer and the timers need the dispatcher, the timers both clocks, the manager the
    // factory. Keep that order when adding one.
    TST::LogCapture log;
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true, false);
    // A plain pointer, like the state and the manager, so that the destructor's body decides when
    // it goes.
    HSM::EventDefManager* events = new HSM::EventDefManager(nullptr);
    HSM::Dispatcher dispatcher;
    HSM::AbstractHsmAgentInitializer refereeInitializer{"Referee", &dispatcher};
    HSM::HsmAgent* referee = nullptr;
    GameClock game;
    GameTools::CpuTimeModifier cpu{new TST::ManualClock(0.0)};
    GameTools::TimerManager timers{&dispatcher, &game, &cpu};
    Zandor::CollisionCallbackFactory factory;
    Zandor::TrajectoryManager* manager = new Zandor::TrajectoryManager(&factory);
};

inline std::string ToText(const SPM::V3d& v)
{
    char text[96];
    // Three numbers of six significant digits fit easily in 96 characters. Values that differ only
    // beyond that print alike, so a failure may show two equal texts.
    std::snprintf(text, sizeof text, "%g %g %g", double(v.x), double(v.y), double(v.z));
    return text;
}

// Components within tolerance.
inline ::testing::AssertionResult Near(const SPM::V3d& actual, const SPM::V3d& expected, float tolerance = 1e-4f)
{
    // Returning an assertion result instead of a bool lets EXPECT_TRUE print both vectors on
    // failure.
    if (SPM::V3d::IsEqual(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ToText(actual) << " is not " << ToText(expected);
}

} // namespace BallTesting
