// Least forms of the game tools around the state machines: the script-side
// state constructors, animated statecharts and event timers.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gametools/AnimHsmAgent.h"
#include "gametools/EventTimer.h"
#include "gametools/StateInitializerLua.h"
#include "hsm/Dispatcher.h"
#include "hsm/EventDefManager.h"
#include "hsm/HolderLua.h"
#include "hsm/HsmAgent.h"
#include "hsm/LogSwitches.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "testsupport/LogCapture.h"

namespace {

class GameToolsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        events->UseEventPool(false);
        events->RegisterLua(state);
        agent = new GameTools::AnimHsmAgent(initializer);
        holder = new HSM::HsmAgentHolderLua(agent);
        states = std::make_unique<GameTools::StateInitializerLua>(agent, holder, state);
        states->RegisterLua();
        state->GetGlobals().SetObject("root", states->WrapRoot()->GetTable());
    }

    void TearDown() override
    {
        states.reset();
        dispatcher.RemoveAgent(agent);
        delete agent;
        delete holder;
        dispatcher.ClearAllEvents();
        delete events;
        LuaPlus::LuaState::Destroy(state);
    }

    // Empty on success, else the error message.
    std::string Run(const std::string& code)
    {
        lua_State* const L = state->GetCState();
        const LuaPlus::LuaStackTopRestore restore(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") == 0 && lua_pcall(L, 0, 0, 0) == 0)
            return "";
        return lua_tostring(L, -1);
    }

    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true, false);
    HSM::EventDefManager* events = new HSM::EventDefManager(nullptr);
    HSM::Dispatcher dispatcher;
    GameTools::AbstractAnimHsmAgentInitializer initializer{"Anim", &dispatcher};
    HSM::HsmAgent* agent = nullptr;
    HSM::HsmAgentHolderLua* holder = nullptr;
    std::unique_ptr<GameTools::StateInitializerLua> states;
};

TEST_F(GameToolsTest, ScriptsBuildTheAgentsStates)
{
    ASSERT_EQ(Run("log = {}\n"
                  "top = State:New('top', nil, true)\n"
                  "low = AnimState:New('low', top, 1, 'run')\n"
                  "off = State:New('off', root)\n"
                  "function top:Start() log[#log + 1] = self.name end\n"
                  "function low:Start(event) log[#log + 1] = self:GetName() .. tostring(event) end"),
              "");
    EXPECT_EQ(states->GetHolders().size(), 4u);
    EXPECT_EQ(holder->GetOwnedObjectCount(), 4u);
    states->StartAgent();
    EXPECT_EQ(agent->Dump(), "++Anim_root\n+++top\n++++low\n");
    ASSERT_EQ(Run("joined = table.concat(log, ' ')"), "");
    EXPECT_EQ(state->GetGlobal("joined").ToString(), "top lownil");

    auto* const low = dynamic_cast<GameTools::AnimState*>(agent->FindState("low"));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->GetAnimation(), "run");
    // The animated statechart makes its root an animated state too.
    EXPECT_NE(dynamic_cast<GameTools::AnimState*>(agent->GetRootState()), nullptr);
    EXPECT_NE(dynamic_cast<GameTools::AnimStatechart*>(agent->GetStatechart()), nullptr);
    EXPECT_EQ(agent->FindState("off")->GetParent(), agent->GetRootState());
}

TEST_F(GameToolsTest, ParentsMustBeStatesOfTheSameAgent)
{
    GameTools::AbstractAnimHsmAgentInitializer otherInitializer("Other", &dispatcher);
    GameTools::AnimHsmAgent other(otherInitializer);
    HSM::HsmAgentHolderLua otherHolder(&other);
    {
        GameTools::StateInitializerLua otherStates(&other, &otherHolder, state);
        state->GetGlobals().SetObject("foreign", otherStates.WrapRoot()->GetTable());
    }
    state->GetGlobals().SetObject("agentTable", holder->GetLuaObject(state));
    const char* const calls[] = {"State:New('x', foreign)", "State:New('x', {})", "State:New('x', 3)",
                                 "AnimState:New('x', agentTable)"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("parent must be a state of agent Anim"), std::string::npos);
    }
    EXPECT_NE(Run("State:New()").find("string expected"), std::string::npos);
    EXPECT_EQ(agent->GetRootState()->GetChildCount(), 0);
    dispatcher.RemoveAgent(&other);
}

TEST_F(GameToolsTest, ConstructorsOfAGoneInitializerOnlyLog)
{
    states.reset();
    const TST::LogCapture capture;
    ASSERT_EQ(Run("State:New('late', nil, true)"), "");
    EXPECT_TRUE(capture.Contains("Deleted element was named State", "ERROR", "Quarrow.HSM"));
    EXPECT_EQ(agent->GetRootState()->GetChildCount(), 0);
}

TEST_F(GameToolsTest, ExpiredTimerHandsItsEventToTheDispatcher)
{
    events->RegisterEventDef("Wake", {}, 0, false, false);
    const HSM::EventPtr event = events->GetEventDef("Wake")->CreateEventPtr({}, "Clock", "Anim");
    GameTools::EventTimer timer("alarm", 10.0, event);
    HSM::DispatcherLog = true;
    const TST::LogCapture capture;
    EXPECT_FALSE(timer.Update(9.5, dispatcher));
    EXPECT_TRUE(dispatcher.GetPendingEvents().empty());
    EXPECT_TRUE(timer.Update(10.0, dispatcher));
    EXPECT_FALSE(timer.Update(11.0, dispatcher));
    HSM::DispatcherLog = false;
    ASSERT_EQ(dispatcher.GetPendingEvents().size(), 1u);
    EXPECT_EQ(dispatcher.GetPendingEvents()[0], event);
    EXPECT_TRUE(timer.IsExpired());
    EXPECT_TRUE(capture.Contains("Timeout alarm ReSending " + event->ToString(), "DEBUG", "Quarrow.HSM"));
}

} // namespace
