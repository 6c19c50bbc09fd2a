// The ball game's agents as the scripts make them through the soccer engine:
// creation, states, look-up and deletion, the game-mode object, the
// master-to-ghost event lists and the agents' Lua holders.
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "golara/src/client/GolaraGameEngine.h"
#include "golara/src/client/GolaraInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "golara/src/client/tests/support/SoccerModuleFixture.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/gametools/TimerManager.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/AvatarMarkerComponent.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgentInitializer.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/HsmAnimationHolder.h"
#include "zandor/src/HsmMasterEventListManager.h"
#include "zandor/src/Match.h"
#include "zandor/src/Network.h"
#include "zandor/src/ZandorGame.h"
#include "zandor/src/ZandorTrajectoryManager.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/LuaChunk.h"
#include "library/dev/src/testsupport/ManualClock.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Ghosts whose animations are recorded, and which have no element.
class RecordingGhostFactory : public Golara::Factory
{
public:
    // Wraps the initializer that the dispatcher passes in. Attributes, event parameters and event
    // lists still come from the wrapped one, so those parts of the ghost work as usual; only the
    // animation holder is replaced by a recorder. It holds references, so it must not outlive the
    // CreateGhost call that makes it.
    class Initializer : public GameTools::AbstractAnimHsmAgentInitializer
    {
    public:
        Initializer(Zandor::AnimHsmAgentInitializer& inner, AnimTesting::RecordingHolder*& created)
            : GameTools::AbstractAnimHsmAgentInitializer(inner.GetName(), inner.GetDispatcher()), inner(inner),
              created(created)
        {
        }
        HSM::AbstractAttributeHolder* CreateAttributeHolder() override { return inner.CreateAttributeHolder(); }
        HSM::AbstractEventParametersStoring* CreateEventParametersStoring() override
        {
            return inner.CreateEventParametersStoring();
        }
        HSM::AbstractMasterEventListManager* CreateMasterEventListManager() override
        {
            return inner.CreateMasterEventListManager();
        }
        GameTools::AbstractAnimationHolder* CreateAnimationHolder() override
        {
            // Assigns through the reference into the factory's animation field and returns the
            // same pointer to the ghost. A second ghost from one factory would overwrite the first
            // one's recorder there.
            return created = new AnimTesting::RecordingHolder;
        }

    private:
        Zandor::AnimHsmAgentInitializer& inner;
        AnimTesting::RecordingHolder*& created;
    };

    // Makes the ball game's ghost and not the soccer one, so the corner-kick rule has no part in
    // these tests. The cast is to a reference and throws std::bad_cast for an initializer of
    // another type.
    Zandor::HsmGhost* CreateGhost(GameTools::AbstractAnimHsmAgentInitializer& initializer) override
    {
        Initializer recording(dynamic_cast<Zandor::AnimHsmAgentInitializer&>(initializer), animation);
        return new Zandor::HsmGhost(recording);
    }

    // Null until a ghost has asked for its animation holder; the factory does not delete it.
    AnimTesting::RecordingHolder* animation = nullptr;
};

// Takes the place of the connection and keeps just the action type of what is pushed, which is
// enough to tell whether a list was sent and as what.
class SentRecorder : public NETTEST::RecordingClientInterface
{
public:
    void PushMessageToStream(std::uint32_t, NET::Message& message) override
    {
        // The body's first byte is the action type.
        for (const auto& entry : message.GetApplicationLayer().GetMessages())
            if (entry.second.GetSize() > 0)
                types.push_back(static_cast<unsigned char>(entry.second.GetBytes()[0]));
    }
    // In the order pushed. The byte is read as unsigned, so types from 128 up do not turn
    // negative, and empty bodies leave no entry.
    std::vector<int> types;
};

// Base of the tests in which scripts make agents: a chunk acts through the GameEngine table, and
// the test then looks at the Lua globals and at the dispatcher to see whether both sides agree.
class BallAgentRegistryTest : public GolaraTest::SoccerModuleFixture
{
protected:
    void SetUp() override
    {
        GolaraTest::SoccerModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
    }

    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    // For chunks that must succeed; one that is expected to fail goes through Error. A failure
    // ends this helper but not the test that called it.
    void Run(const std::string& code) { ASSERT_EQ(State()->DoString(code.c_str()), 0) << code; }
    // The message of the Lua error, or an empty string if the chunk ran through.
    std::string Error(const std::string& code) { return TST::LuaChunkError(State(), code); }
    LuaPlus::LuaObject Global(const char* name) { return State()->GetGlobals()[name]; }
    Zandor::AgentDispatcher& Dispatcher() { return engine->GetDispatcher(); }

};

// Takes agents of four kinds through their life: listed and found by name once made, pending until
// InitHsm succeeds, and missing from list and look-up after deletion. It ends with arguments that
// must be refused.
TEST_F(BallAgentRegistryTest, AgentsAreFoundByNameUntilDeletedAndWaitForTheirStates)
{
    Run("referee = GameEngine:CreateReferee('Referee_LUA') master = GameEngine:CreateMaster('Master')"
        " ai = GameEngine:CreateMasterAi('MasterAi') mission = GameEngine:CreateMission('Mission')"
        " count = #GameEngine:GetAnimAgentList()"
        " found = GameEngine:GetAgentByName('Master') == master unknown = GameEngine:GetAgentByName('Nobody')"
        " lsd = mission:GetLsdAgent()");
    // One each for the referee, master, master AI and mission; after the master is deleted below
    // the count is 3.
    EXPECT_EQ(Global("count").GetNumber(), 4.0);
    EXPECT_TRUE(Global("found").GetBoolean());
    EXPECT_TRUE(Global("unknown").IsNil());
    EXPECT_TRUE(Global("lsd").IsNil());
    ASSERT_NE(engine->GetMatch()->GetReferee(), nullptr);
    EXPECT_EQ(engine->GetMatch()->GetReferee()->GetName(), "Referee_LUA");
    EXPECT_EQ(Dispatcher().FindAgent("Master")->GetName(), "Master");
    EXPECT_NE(dynamic_cast<Zandor::HsmMaster*>(Dispatcher().FindAgent("Master")), nullptr);
    EXPECT_NE(dynamic_cast<Zandor::HsmMission*>(Dispatcher().FindAgent("Mission")), nullptr);

    // A failing init function leaves the agent pending; a good one starts it.
    HSM::HsmAgentHolderLua* const master = Dispatcher().FindByName("Master");
    EXPECT_NE(Error("GameEngine:InitHsm(master, function(root) error('no states') end)").find("no states"),
              std::string::npos);
    EXPECT_TRUE(Dispatcher().IsPending(master));
    // The failed attempt must not block this one: the same agent gets its state now and stops
    // being pending.
    Run("GameEngine:InitHsm(master, function(root) started = State:New('Idle', root, true) ~= nil end)");
    EXPECT_TRUE(Global("started").GetBoolean());
    EXPECT_FALSE(Dispatcher().IsPending(master));
    ASSERT_NE(master->GetAgent()->FindState("Idle"), nullptr);
    // The master has started by now, and a further InitHsm, here with a function that makes no
    // state, must fail.
    EXPECT_NE(Error("GameEngine:InitHsm(master, function() end)"), "");
    EXPECT_NE(Error("GameEngine:InitHsm({}, function() end)").find("bad argument"), std::string::npos);

    Run("GameEngine:DeleteHsmAgent(master) gone = GameEngine:GetAgentByName('Master')"
        " count = #GameEngine:GetAnimAgentList()");
    EXPECT_TRUE(Global("gone").IsNil());
    EXPECT_EQ(Global("count").GetNumber(), 3.0);
    EXPECT_EQ(Dispatcher().FindAgent("Master"), nullptr);
    {
        TST::LogCapture log;
        // The Lua table outlives the agent's holder. A call through it raises no Lua error, or Run
        // would fail; it only leaves a message in the log.
        Run("master:GetName()");
        EXPECT_TRUE(log.Contains("Trying to call a method from a deleted element")) << log.Dump();
    }
    // Lua itself would turn the number 5 into a string, but an agent's name has to be a real one.
    EXPECT_NE(Error("GameEngine:CreateMaster(5)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("GameEngine:GetAgentByName({})").find("bad argument"), std::string::npos);
}

// Deleting must go by the agent and not by its name: with two agents called N, removing the second
// may not take the first out of the look-up. When the first goes too, the name finds nothing.
TEST_F(BallAgentRegistryTest, TwoAgentsOfOneNameDeletingTheSecondLeavesTheFirst)
{
    Run("first = GameEngine:CreateMaster('N') second = GameEngine:CreateMaster('N')"
        " GameEngine:DeleteHsmAgent(second) found = GameEngine:GetAgentByName('N') == first");
    EXPECT_TRUE(Global("found").GetBoolean());
    ASSERT_NE(Dispatcher().FindAgent("N"), nullptr);
    // The dispatcher's look-up of agents and its look-up of holders must lead to the same one.
    EXPECT_EQ(Dispatcher().FindAgent("N"), Dispatcher().FindByName("N")->GetAgent());
    Run("GameEngine:DeleteHsmAgent(first) gone = GameEngine:GetAgentByName('N')");
    EXPECT_TRUE(Global("gone").IsNil());
    EXPECT_EQ(Dispatcher().FindAgent("N"), nullptr);
}

// An agent deleting itself from one of its own states keeps running until
// the dispatcher is done with it, then it is gone; nothing runs on freed
// states (the sanitizer tree would stop here otherwise).
TEST_F(BallAgentRegistryTest, AnAgentDeletedFromItsOwnStateGoesOnceTheDispatcherIsDone)
{
    // One moment in a state's life at which the script function Bye deletes the agent that is
    // running it.
    struct Case
    {
        const char* where;
        const char* states;  // Lua run inside the init function; idle and nextState exist.
        bool byTick;         // else the deletion happens while InitHsm starts the states
    };
    // The cases delete from Start, Tick and End, from the Start that InitHsm itself runs, and from
    // a Tick that has just asked for a transition. In the last one the waiting transition has to
    // be dropped with the agent, so Next never starts and entered stays false.
    const Case cases[] = {
        {"Start", "function idle:Tick() self:TransitionDirect('Next') end"
                  " function nextState:Start() Bye() end", true},
        {"Tick", "function idle:Tick() Bye() end", true},
        {"End", "function idle:Tick() self:TransitionDirect('Next') end function idle:End() Bye() end", true},
        {"Start at init", "function idle:Start() Bye() end", false},
        {"End of a pending transition", "function idle:Tick() self:TransitionDirect('Next') Bye() end"
                                        " function nextState:Start() entered = true end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TST::LogCapture log;
        // nameInside is filled right after the deletion, in the same Lua call. It shows that the
        // holder still answers while one of its own states is on the stack.
        Run("entered = false nameInside = nil"
            " function Bye() GameEngine:DeleteHsmAgent(self_agent) nameInside = self_agent:GetName() end"
            " self_agent = GameEngine:CreateMaster('Self')");
        // The case's functions are pasted into the init function after both states exist, so that
        // they can be defined on idle and nextState.
        Run(std::string("GameEngine:InitHsm(self_agent, function(root)"
                        " idle = State:New('Idle', root, true) nextState = State:New('Next', root, false) ") +
            c.states + " end)");
        if (c.byTick)
            Run("Dispatcher:Tick()");
        // Deleted at once from the registries, its holder still answered.
        EXPECT_EQ(Global("nameInside").ToString(), "Self");
        // Looked at before the GetName call further down, which is meant to produce this very
        // message.
        EXPECT_FALSE(log.Contains("Trying to call a method from a deleted element")) << log.Dump();
        EXPECT_EQ(Dispatcher().FindAgent("Self"), nullptr);
        EXPECT_EQ(Dispatcher().FindByName("Self"), nullptr);
        // Once the call is over nothing may remain queued: a deferred agent or a transition left
        // behind would refer to states that are gone.
        EXPECT_EQ(Dispatcher().GetDeferredCount(), 0u);
        EXPECT_EQ(Dispatcher().GetTransitionCount(), 0u);
        EXPECT_FALSE(Global("entered").GetBoolean());
        // Once the tick is over the holder is gone too.
        Run("self_agent:GetName()");
        EXPECT_TRUE(log.Contains("Trying to call a method from a deleted element")) << log.Dump();
        // One more tick with the agent gone, to bring out anything that still holds on to it.
        Run("Dispatcher:Tick()");
    }
}

// Tries three ways of making a ghost that must fail: a team number of 3, a name that is no string,
// and a correct call without the definition its element needs.
TEST_F(BallAgentRegistryTest, GhostsNeedATeamOfTheMatchAndTheirElement)
{
    EXPECT_NE(Error("GameEngine:CreateGhost('Mmax_A', 3)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("GameEngine:CreateGhost({}, 1)").find("bad argument"), std::string::npos);
    // The bare module has no level and so no "Avatar" definition.
    EXPECT_NE(Error("GameEngine:CreateGhost('Mmax_A', 2)").find("Avatar"), std::string::npos);
    // The refusals must leave nothing half made: no player in a team and no holder under the name.
    EXPECT_TRUE(engine->GetMatch()->GetPlayers().empty());
    EXPECT_EQ(Dispatcher().FindByName("Mmax_A"), nullptr);
    // No ghost: nothing to tick.
    Run("GameEngine:TickAnimations(0)");
}

// Two events are saved, one for an agent that exists and one for a name nobody has. Sending passes
// on only the first and empties the list, so the second SendEventDuringLoading has nothing left to
// send.
TEST_F(BallAgentRegistryTest, EventsSavedDuringLoadingAreSentOnce)
{
    // Must be registered before the chunk runs, since the script reaches the definition as
    // Event.Go.
    engine->GetEventDefinitions().RegisterEventDef("Go", {}, 0, false, false);
    Run("GameEngine:CreateMaster('Master')"
        " GameEngine:SaveEventDuringLoading(Event.Go:New('Mission', 'Master'))"
        " GameEngine:SaveEventDuringLoading(Event.Go:New('Mission', 'Nobody'))");
    EXPECT_EQ(Dispatcher().GetSavedEventCount(), 2u);
    EXPECT_NE(Error("GameEngine:SaveEventDuringLoading({})").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("GameEngine:SaveEventDuringLoading(3)").find("bad argument"), std::string::npos);
    // The two refused arguments added nothing.
    EXPECT_EQ(Dispatcher().GetSavedEventCount(), 2u);
    // Compared with the count before, so events that were already pending do not disturb the
    // check.
    const std::size_t before = Dispatcher().GetPendingEvents().size();
    Run("GameEngine:SendEventDuringLoading() GameEngine:SendEventDuringLoading()");
    EXPECT_EQ(Dispatcher().GetPendingEvents().size(), before + 1);
    EXPECT_EQ(Dispatcher().GetSavedEventCount(), 0u);
}

// Deleting the referee must call ZandorInst:SetReferee once, as a method and with nil, so that the
// scripts let go of it; the match has to forget its referee too.
TEST_F(BallAgentRegistryTest, TheRefereeHolderTellsTheScriptsWhenItGoes)
{
    // Each call is kept as a pair: whether self was ZandorInst, then the argument. A nil argument
    // leaves the second slot empty, which reads back as nil.
    Run("calls = {} ZandorInst = {} function ZandorInst:SetReferee(r) calls[#calls + 1] = {self == ZandorInst, r} end"
        " referee = GameEngine:CreateReferee('Referee_LUA') GameEngine:DeleteHsmAgent(referee)"
        " n = #calls self_ok = calls[1][1] arg = calls[1][2]");
    EXPECT_EQ(Global("n").GetNumber(), 1.0);
    EXPECT_TRUE(Global("self_ok").GetBoolean());
    EXPECT_TRUE(Global("arg").IsNil());
    EXPECT_EQ(engine->GetMatch()->GetReferee(), nullptr);
    // An error there is reported, never thrown out of the destructor.
    TST::LogCapture log;
    Run("function ZandorInst:SetReferee() error('referee gone') end"
        " GameEngine:DeleteHsmAgent(GameEngine:CreateReferee('Referee_LUA'))");
    EXPECT_TRUE(log.Dump().find("referee gone") != std::string::npos) << log.Dump();
}

// The period set from Lua must arrive in the C++ agent, and the time since the last tick is 0 as
// long as the agent has not ticked.
TEST_F(BallAgentRegistryTest, MastersExposeTheirTickPeriod)
{
    Run("master = GameEngine:CreateMaster('Master') master:SetTickPeriod(40) delta = master:GetCurrentDeltaTickTime()");
    const auto* const agent = dynamic_cast<Zandor::HsmMaster*>(Dispatcher().FindAgent("Master"));
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetTickPeriod(), 40.0f);
    EXPECT_EQ(Global("delta").GetNumber(), 0.0);
    EXPECT_NE(Error("master:SetTickPeriod('x')").find("bad argument"), std::string::npos);
}

// The ghost holds a plain pointer to its trajectory, so two things matter: Lua may hand in only
// one that still exists, and deleting the one followed has to clear the pointer.
TEST_F(BallAgentRegistryTest, AGhostTakesOnlyALiveTrajectoryAndLeavesItWhenItIsDeleted)
{
    RecordingGhostFactory factory;
    // Goes round GameEngine:CreateGhost, which needs a level, by giving the dispatcher the
    // recording factory and no element.
    HSM::HsmAgentHolderLua* const holder =
        Dispatcher().CreateAgent(Zandor::AgentDispatcher::Kind::kGhost, "Mmax_A", nullptr, factory, State());
    auto* const ghost = dynamic_cast<Zandor::HsmGhost*>(holder->GetAgent());
    ASSERT_NE(ghost, nullptr);
    auto& trajectories = engine->GetTrajectoryManager();
    GameTools::Trajectories::Trajectory* const followed = trajectories.CreateTrajectory("Followed");
    GameTools::Trajectories::Trajectory* const other = trajectories.CreateTrajectory("Other");
    ASSERT_NE(followed, nullptr);
    // These objects were made from C++, so the scripts get them as globals by hand.
    State()->GetGlobals().SetObject("ghost", holder->GetLuaObject(State()));
    State()->GetGlobals().SetObject("followed", followed->GetLuaObject(State()));
    State()->GetGlobals().SetObject("other", other->GetLuaObject(State()));
    Run("ghost:SetTrajectory(followed)");
    EXPECT_EQ(ghost->GetTrajectory(), followed);
    // The refusal names the kind expected and what came.
    const std::pair<const char*, const char*> wrongs[] = {
        {"ghost:SetTrajectory({})", "(GameTools::Trajectories::Trajectory expected, got table without __object)"},
        {"ghost:SetTrajectory(5)", "(GameTools::Trajectories::Trajectory expected, got number)"},
        {"ghost:SetTrajectory(ghost)", "(GameTools::Trajectories::Trajectory expected, got "},
    };
    // Only the start of the refusal is compared. For the ghost that start ends at "got ", because
    // how its own table is described is left open.
    for (const auto& wrong : wrongs) {
        const std::string error = Error(wrong.first);
        EXPECT_NE(error.find(std::string("bad argument #1 to 'SetTrajectory' ") + wrong.second), std::string::npos)
            << error;
    }
    // A refused argument must not clear what was set before.
    EXPECT_EQ(ghost->GetTrajectory(), followed);
    // The ghost does not follow this one and keeps its own. The Lua global other still exists,
    // though, and now stands for a deleted trajectory, which SetTrajectory must refuse.
    trajectories.DeleteTrajectory("Other");
    EXPECT_EQ(ghost->GetTrajectory(), followed);
    EXPECT_NE(Error("ghost:SetTrajectory(other)").find("bad argument"), std::string::npos);
    // The followed one goes, and the ghost's pointer must become null instead of dangling.
    trajectories.DeleteTrajectory("Followed");
    EXPECT_EQ(ghost->GetTrajectory(), nullptr);
    // nil is accepted and means no trajectory.
    Run("ghost:SetTrajectory(nil) back = ghost:GetTrajectory()");
    EXPECT_TRUE(Global("back").IsNil());
}

// Calls the ghost's Lua functions and checks where each lands: animation calls in the recorder,
// player data in the agent. With no element behind the ghost, the physics functions have to fall
// back to neutral values.
TEST_F(BallAgentRegistryTest, TheGhostHolderDrivesItsAnimationAndPlayerData)
{
    RecordingGhostFactory factory;
    HSM::HsmAgentHolderLua* const holder =
        Dispatcher().CreateAgent(Zandor::AgentDispatcher::Kind::kGhost, "Mmax_A", nullptr, factory, State());
    ASSERT_NE(factory.animation, nullptr);
    State()->GetGlobals().SetObject("ghost", holder->GetLuaObject(State()));
    auto* const ghost = dynamic_cast<Zandor::HsmGhost*>(holder->GetAgent());
    ASSERT_NE(ghost, nullptr);
    // The new ghost is in the list of animated agents; it is ticked through
    // GameEngine:TickAnimations further down.
    EXPECT_EQ(Dispatcher().GetAnimatedAgents().size(), 1u);

    // Durations are given in milliseconds and reach the animation in whole seconds: 250 becomes 0
    // and 1500 becomes 1.
    Run("ghost:AddAnimTransitionDuration('Run', 'Walk', 250) ghost:AddAnimTransitionDuration('Walk', 'Run', 1500)");
    EXPECT_EQ(factory.animation->transitionTimes[std::make_pair(std::string("Run"), std::string("Walk"))], 0.0f);
    EXPECT_EQ(factory.animation->transitionTimes[std::make_pair(std::string("Walk"), std::string("Run"))], 1.0f);
    // Here the fraction is kept: 16 ms arrive as 0.016 s.
    Run("ghost:TickAnimations(16)");
    EXPECT_EQ(factory.animation->Calls("update"), std::vector<std::string>{"update 0.016"});
    // Empties the recorder, so the next check sees just the call from GameEngine:TickAnimations.
    factory.animation->Forget();
    Run("GameEngine:TickAnimations(0)");
    EXPECT_EQ(factory.animation->Calls("update"), std::vector<std::string>{"update 0"});

    // The fraction of an id is cut off, so 42.9 gives 42. Without contacts the list of pairs is an
    // empty table and not nil.
    Run("ghost:AssignAvatarIDCpp(42.9) pairs = ghost:GetRepulsionPairs() n = #pairs");
    EXPECT_EQ(ghost->GetPlayerId(), 42);
    EXPECT_EQ(Global("n").GetNumber(), 0.0);
    // A contact with player 7 at weight 0.5 must reach Lua as one pair, {7, 0.5}.
    ghost->AddContact(7, 0.5f);
    Run("pairs = ghost:GetRepulsionPairs() id, weight = pairs[1][1], pairs[1][2] lsd = ghost:GetLsdAgent()");
    EXPECT_EQ(Global("id").GetNumber(), 7.0);
    EXPECT_EQ(Global("weight").GetNumber(), 0.5);
    EXPECT_TRUE(Global("lsd").IsNil());
    // No body: zero vectors, the identity, no trajectory.
    Run("at = ghost:GetPhysicDirAt() m = ghost:GetPhysicMatrix() t = ghost:GetTrajectory()"
        " ghost:SetPhysicPos({1, 2, 3}) p = ghost:GetPhysicPos()");
    EXPECT_EQ(LuaPlus::LuaObject(Global("at"))[3].GetNumber(), 0.0);
    EXPECT_TRUE(Global("m").IsTable());
    EXPECT_TRUE(Global("t").IsNil());
    // Setting {1, 2, 3} had no body to go to, so the position still reads 0.
    EXPECT_EQ(LuaPlus::LuaObject(Global("p"))[1].GetNumber(), 0.0);
    EXPECT_NE(Error("ghost:SetPhysicDirAtAndUp({0, 0, 1}, 5, 1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("ghost:AssignAvatarIDCpp('x')").find("bad argument"), std::string::npos);
    // The low 32 bits of a 64-bit count: -1 stays -1; NaN (once id 0) and
    // numbers past 64 bits are refused and the id kept.
    Run("ghost:AssignAvatarIDCpp(-1)");
    EXPECT_EQ(ghost->GetPlayerId(), -1);
    // Not a number, minus infinity and 2^64, the first whole number past 64 bits. Converting such
    // a double to an integer is undefined in C++, so it has to be refused beforehand.
    for (const char* call : {"ghost:AssignAvatarIDCpp(0/0)", "ghost:AssignAvatarIDCpp(-1/0)", "ghost:AssignAvatarIDCpp(2^64)"})
        EXPECT_NE(Error(call).find("(number out of range)"), std::string::npos) << call;
    EXPECT_EQ(ghost->GetPlayerId(), -1);
    EXPECT_NE(Error("ghost:AddAnimTransitionDuration('a', 2, 3)").find("bad argument"), std::string::npos);

    // A deleted trajectory is forgotten by the ghost that followed it.
    GameTools::Trajectories::TrajectoryManager trajectories;
    // This manager belongs to the test and not to the engine, so its signal has to be connected
    // here; without it the ghost would keep pointing at the deleted "run".
    trajectories.trajectoryDeleted.connect(
        [this](GameTools::Trajectories::Trajectory* gone) { Dispatcher().ForgetTrajectory(gone); });
    ghost->SetTrajectory(trajectories.CreateTrajectory("run"));
    GameTools::Trajectories::Trajectory* const kept = trajectories.CreateTrajectory("other");
    trajectories.DeleteTrajectory("run");
    EXPECT_EQ(ghost->GetTrajectory(), nullptr);
    ghost->SetTrajectory(kept);
    // No trajectory has this name any more, so the call must change nothing for the ghost, which
    // follows "other" by now.
    trajectories.DeleteTrajectory("run");
    EXPECT_EQ(ghost->GetTrajectory(), kept);
    // Clearing has to report what it deletes just as DeleteTrajectory does, or the ghost would be
    // left with a dead pointer.
    trajectories.Clear();
    EXPECT_EQ(ghost->GetTrajectory(), nullptr);

    Run("GameEngine:DeleteHsmAgentWithoutDeletingLsdAgent(ghost) gone = GameEngine:GetAgentByName('Mmax_A')");
    EXPECT_TRUE(Global("gone").IsNil());
    EXPECT_TRUE(Dispatcher().GetAnimatedAgents().empty());
}

// The game-mode object puts its questions to script functions at the time of the call. The stubs
// note each question in asked, so the test can check the answers and also how many questions were
// needed and in which order.
TEST_F(BallAgentRegistryTest, TheGameModeAsksTheScripts)
{
    Run("asked = {} Arbor = {} ZandorInst = {GameMode = {}}"
        " function ZandorInst.GameMode:IsInGameTypeInstantiated() asked[#asked + 1] = 'instantiated' return instantiated end"
        " function Arbor:IsInTutorialGameMode() asked[#asked + 1] = 'tutorial' return tutorial end"
        " function Arbor:IsOnlineMode() asked[#asked + 1] = 'online' return online end"
        " function Arbor:SetOnlineMode(flag) asked[#asked + 1] = 'set ' .. tostring(flag) end"
        " game = GameEngine.ZandorGame");
    Zandor::ZandorGame& game = engine->GetZandorGame();
    Run("instantiated = true");
    // Being in a match is the opposite of the scripts' answer about an instantiated game type.
    EXPECT_FALSE(game.IsInMatch());
    Run("instantiated = false");
    EXPECT_TRUE(game.IsInMatch());
    // Any value but false and nil is true, the last of several decides.
    for (const char* value : {"0", "'x'", "{}"}) {
        Run(std::string("instantiated = ") + value);
        EXPECT_TRUE(game.IsInGameTypeInstantiated()) << value;
    }
    Run("function ZandorInst.GameMode:IsInGameTypeInstantiated() return true, nil end");
    EXPECT_FALSE(game.IsInGameTypeInstantiated());

    // Two questions are noted for the two calls. The stub replaced just above no longer writes to
    // asked, so a question about instantiation would not show in this count.
    Run("asked = {} tutorial = false r1 = game:IsInTutorialMatch() r2 = game:IsInInstantiatedTutorial() n = #asked");
    EXPECT_FALSE(Global("r1").GetBoolean());
    EXPECT_FALSE(Global("r2").GetBoolean());
    EXPECT_EQ(Global("n").GetNumber(), 2.0);
    // Being offline settles the answer, so the scripts are not asked about the tutorial at all.
    Run("asked = {} online = false r = game:IsTutorialOnLine() n = #asked first = asked[1]");
    EXPECT_FALSE(Global("r").GetBoolean());
    EXPECT_EQ(Global("n").GetNumber(), 1.0);
    EXPECT_EQ(Global("first").ToString(), "online");

    // The Lua variable online is still false, so the true answer comes from the object's own flag;
    // the scripts are only told of the change.
    Run("asked = {} game:SetOnLine(true) on = game:IsOnLine() said = asked[1]");
    EXPECT_TRUE(Global("on").GetBoolean());
    EXPECT_EQ(Global("said").ToString(), "set true");
    EXPECT_NE(Error("game:SetOnLine('x')").find("bad argument"), std::string::npos);
    // The flag changes before the scripts are told: the call fails with their error, yet IsOnLine
    // already gives false.
    Run("function Arbor:SetOnlineMode() error('offline only') end");
    EXPECT_NE(Error("game:SetOnLine(false)").find("offline only"), std::string::npos);
    EXPECT_FALSE(game.IsOnLine());

    // Reads two Lua globals into the object. Unlike the answers above, these must be real
    // booleans: NetworkMessageLog = 1 leaves its flag false.
    Run("NetworkMessageLog = 1 SendGhostNetworkMessageToLocal = true game:UpdatePreprocessorFlags()");
    EXPECT_FALSE(game.GetNetworkMessageLog());
    EXPECT_TRUE(game.GetSendGhostNetworkMessageToLocal());
    Run("game:SetUsePlayersGroundMarker(false)");
    EXPECT_FALSE(game.GetUsePlayersGroundMarker());

    // A missing table is the error of a missing function, not an abort.
    Run("ZandorInst = nil");
    EXPECT_THROW(game.IsInGameTypeInstantiated(), LuaPlus::LuaException);
    Run("Arbor = 5");
    EXPECT_THROW(game.IsInTutorial(), LuaPlus::LuaException);
}

// Adds what the event lists need: a clock moved by hand, two event definitions, and a sender and a
// receiver. The agent called Ghost is a master AI, which can be made without an element or a
// level.
class BallEventListTest : public BallAgentRegistryTest
{
protected:
    void SetUp() override
    {
        BallAgentRegistryTest::SetUp();
        clock = new TST::ManualClock(1000.0);
        GAF::AbstractTimeModifier* const modifier = engine->GetLoopTimeModifier();
        // The clock has to be in place before UpdateGraphic, so that the loop is dated 1000. The
        // extra time of 120 then gives events sent now a trigger date of 1000 + 120 = 1120.
        modifier->SetTimeSource(clock);
        modifier->UpdateGraphic();
        modifier->SetExtraTime(120.0);
        // Pass carries a trigger date and a start date, which the lists rewrite on the way. Plain,
        // below, has neither and covers the events without a date.
        pass = engine->GetEventDefinitions().RegisterEventDef(
            "Pass",
            {{"_triggerDate", HSM::kNumberType, {}}, {"_startTrajectoryDate", HSM::kNumberType, {}},
             {"target", HSM::kVectorType, {}}},
            0, false, false);
        engine->GetEventDefinitions().RegisterEventDef("Plain", {{"power", HSM::kNumberType, {}}}, 0, false, false);
        Run("Arbor = {} function Arbor:SetOnlineMode() end"
            " ZandorInst = {GameMode = {}} function ZandorInst.GameMode:IsInGameTypeInstantiated() return false end"
            " master = GameEngine:CreateMaster('Master') ghost = GameEngine:CreateMasterAi('Ghost')");
    }

    TST::ManualClock* clock = nullptr;
    HSM::EventDef* pass = nullptr;
};

// Offline, with the local flag on, a sent event skips the connection and lands in the receiver's
// incoming list. Receiving then moves it from there to the timer.
TEST_F(BallEventListTest, OfflineNothingIsSentAndTheLocalGhostReplaysAtTheTriggerDate)
{
    SentRecorder recorder;
    // The recorder is a local object, so the connection is set back to null at the end of the
    // test, before the recorder is destroyed.
    engine->GetNetwork().SetConnection(&recorder, 1);
    Run("SendGhostNetworkMessageToLocal = true GameEngine.ZandorGame:UpdatePreprocessorFlags()"
        " first = Event.Pass:New('Master', 'Ghost', {_triggerDate = 0, _startTrajectoryDate = 5,"
        " target = {1, 2, 3}}) second = Event.Pass:New('Master', 'Nobody', {_triggerDate = 0,"
        " _startTrajectoryDate = 5, target = {0, 0, 0}})"
        " master:SendMaster2GhostNetworkEvent(first) master:SendMaster2GhostNetworkEvent(second)");
    Dispatcher().SendNetworkEventList();
    EXPECT_TRUE(recorder.types.empty());
    auto* const ghostLists =
        dynamic_cast<Zandor::HsmMasterEventListManager*>(Dispatcher().FindAgent("Ghost")->GetMasterEventListManager());
    ASSERT_NE(ghostLists, nullptr);
    // Only the event for Ghost arrived; the one for Nobody has no agent to go to.
    ASSERT_EQ(ghostLists->GetIncoming().size(), 1u);
    Run("d1 = first:GetParameter('_triggerDate') d2 = second:GetParameter('_triggerDate')");
    // The 0 given by the script is overwritten with the sender's date, 1000 + 120, and the event
    // without a receiver is dated as well.
    EXPECT_EQ(Global("d1").GetNumber(), 1120.0);
    EXPECT_EQ(Global("d2").GetNumber(), 1120.0);

    TST::LogCapture log;
    Run("NetworkMessageLog = true GameEngine.ZandorGame:UpdatePreprocessorFlags()");
    // Run only now, after the log flag was switched on, because the logged line is part of what is
    // checked.
    Dispatcher().ReceiveNetworkEventList();
    EXPECT_TRUE(ghostLists->GetIncoming().empty());
    EXPECT_EQ(engine->GetTimerManager().GetEventTriggerDate(pass), 1120.0);
    Run("start = first:GetParameter('_startTrajectoryDate')");
    // The start date becomes a delay. 5 lies long before the loop's 1000, and the delay is held at
    // 0 instead of going negative.
    EXPECT_EQ(Global("start").GetNumber(), 0.0);
    // The line must begin with the prefix, which rfind at position 0 tests, and give the wait
    // until the trigger date: 1120 − 1000 = 120.
    bool logged = false;
    for (const TST::LogEntry& entry : log.Entries())
        logged |= entry.message.rfind("[ Client Network AvatarEvent] Receiving : ", 0) == 0 &&
                  entry.message.find(" in 120") != std::string::npos && entry.logger == "Quarrow.Zandor";
    EXPECT_TRUE(logged) << log.Dump();
    engine->GetNetwork().SetConnection(nullptr, 0);
}

// Online, the sender's list leaves through the connection as an avatar-event action. The second
// half covers receiving: when an event waits in the timer, when it is sent at once, and what
// clearing the lists does.
TEST_F(BallEventListTest, OnlineTheListGoesToTheNetworkAndReceivedDatesBecomeDelays)
{
    SentRecorder recorder;
    engine->GetNetwork().SetConnection(&recorder, 1);
    TST::LogCapture log;
    Run("GameEngine.ZandorGame:SetOnLine(true) NetworkMessageLog = true GameEngine.ZandorGame:UpdatePreprocessorFlags()"
        " master:SendMaster2GhostNetworkEvent(Event.Plain:New('Master', 'Ghost', {power = 3}))");
    Dispatcher().SendNetworkEventList();
    EXPECT_EQ(recorder.types, std::vector<int>{Zandor::Network::kAvatarEventAction});
    EXPECT_TRUE(log.Contains("Sending master event Plain To network", "DEBUG", "Quarrow.Zandor")) << log.Dump();

    // The timer is dated at the trigger date; one before the receiver's end
    // of loop fires at once, and so does a date that is no number (warned).
    struct Case
    {
        const char* date;
        // True if the event should sit in the timer, false if it should already be among the
        // dispatcher's pending events.
        bool waits;
    };
    for (const Case& c : {Case{"1500", true}, Case{"900", false}, Case{"0/0", false}}) {
        SCOPED_TRACE(c.date);
        // Timer and dispatcher are emptied, so the count of 1 below can come only from this case.
        engine->GetTimerManager().ClearAllEvents();
        Dispatcher().ClearAllEvents();
        log.Clear();
        Run(std::string("ghost:ReceiveMaster2GhostNetworkEvent(Event.Pass:New('Master', 'Ghost', {_triggerDate = ") +
            c.date + ", _startTrajectoryDate = 5, target = {0, 0, 0}}))");
        Dispatcher().ReceiveNetworkEventList();
        if (c.waits)
            EXPECT_EQ(engine->GetTimerManager().GetEventTriggerDate(pass), 1500.0);
        else
            EXPECT_EQ(Dispatcher().GetPendingEvents().size(), 1u);
    }
    // The log is cleared at the start of each case, so this warning belongs to the last one, 0/0.
    EXPECT_TRUE(log.Contains("Event Pass has no finite trigger date: sent now", "WARN")) << log.Dump();
    // Without a date: the time passed on the modifier's clock since its end
    // of loop.
    clock->Set(1030.0);
    engine->GetTimerManager().ClearAllEvents();
    // The clock stands at 1030 while the loop is still dated 1000, as UpdateGraphic has not run
    // again. The 30 that passed become the delay, and the event is due at 1030.
    Run("ghost:ReceiveMaster2GhostNetworkEvent(Event.Plain:New('Master', 'Ghost', {power = 1}))");
    Dispatcher().ReceiveNetworkEventList();
    EXPECT_EQ(engine->GetTimerManager().GetEventTriggerDate(engine->GetEventDefinitions().GetEventDef("Plain")),
              1030.0);

    // Cleared lists drop what they held.
    Run("ghost:ReceiveMaster2GhostNetworkEvent(Event.Plain:New('Master', 'Ghost', {power = 1}))"
        " master:SendMaster2GhostNetworkEvent(Event.Plain:New('Master', 'Ghost', {power = 1}))"
        " ghost:ClearMaster2GhostEventList() master:ClearMaster2GhostEventList()");
    // The avatar event from the first part is still recorded, and the Plain event still waits in
    // the timer. Both have to go, or the checks below would see them.
    recorder.types.clear();
    engine->GetTimerManager().ClearAllEvents();
    Dispatcher().SendNetworkEventList();
    Dispatcher().ReceiveNetworkEventList();
    EXPECT_TRUE(recorder.types.empty());
    // An event that is not in the timer is answered with a huge date, so anything above 1e300
    // means that none is waiting.
    EXPECT_GT(engine->GetTimerManager().GetEventTriggerDate(engine->GetEventDefinitions().GetEventDef("Plain")), 1e300);
    engine->GetNetwork().SetConnection(nullptr, 0);
}

// Event parameters and attributes are both plain fields of the agent's Lua table. What C++ stores
// there the scripts read by name, and C++ reads the numbers in the same table as attributes.
TEST_F(BallEventListTest, ParametersAndAttributesLiveInTheAgentTable)
{
    HSM::HsmAgentHolderLua* const holder = Dispatcher().FindByName("Master");
    HSM::HsmAgent* const agent = holder->GetAgent();
    Run("event = Event.Pass:New('Ghost', 'Master', {_triggerDate = 7, _startTrajectoryDate = 1,"
        " target = {1, 2, 3}})");
    const HSM::EventPtr event(HSM::Event::GetFromLua(Global("event")));
    agent->GetEventParametersStoring()->Store(event);
    // An empty event pointer must be accepted and change nothing; the values read next are still
    // those of the first event.
    agent->GetEventParametersStoring()->Store(HSM::EventPtr());
    Run("x, y, z = master.target[1], master.target[2], master.target[3] date = master._triggerDate");
    EXPECT_EQ(Global("x").GetNumber(), 1.0);
    EXPECT_EQ(Global("z").GetNumber(), 3.0);
    EXPECT_EQ(Global("date").GetNumber(), 7.0);

    HSM::AbstractAttributeHolder* const attributes = agent->GetAttributeHolder();
    // date is a Lua global of the test and no field of the agent. _triggerDate became one when the
    // event was stored.
    EXPECT_TRUE(attributes->HasAttribute("date") == false);
    EXPECT_TRUE(attributes->HasAttribute("_triggerDate"));
    attributes->SetAttribute("speed", 2.5f);
    Run("speed = master.speed has = master:HasAttribute('speed') master.label = 'x'");
    EXPECT_EQ(Global("speed").GetNumber(), 2.5);
    EXPECT_TRUE(Global("has").GetBoolean());
    // The field exists, but it holds a string, and this does not count as an attribute the way the
    // numbers above do.
    EXPECT_FALSE(attributes->HasAttribute("label"));
    EXPECT_EQ(attributes->GetAttribute("speed"), 2.5);
}

} // namespace

namespace {

// Markers tested without a level to hold the elements: the level engine creates them, and the
// fixture keeps the pointers and deletes them in an order the components can stand.
class BallMarkerTest : public BallAgentRegistryTest
{
protected:
    void SetUp() override
    {
        BallAgentRegistryTest::SetUp();
        level = engine->GetLevelEngine();
        ASSERT_NE(level, nullptr);
        // Prepares the definitions without files; an element or marker can be created only from
        // one that exists.
        for (const char* definition : {"Player", "Ring", "BallRing", "Arrow", "Gps", "Card", "Shadow"})
            ASSERT_NE(level->InitializeWithoutFile(definition), nullptr);
        player = Player("Mmax_A");
        ASSERT_NE(player, nullptr);
        // Added straight to the element, with no ghost in between, so the tests can call the
        // component from C++.
        markers = new Zandor::AvatarMarkerComponent(engine);
        player->AddComponent(markers);
    }
    // Without a level the elements are the test's: the players first (their
    // components still read their markers), then the markers and the rest.
    void TearDown() override
    {
        // The markers are collected while the players still exist, because a player's component is
        // the only way to them. Any of the five may be null, for example the red card when no name
        // was given for it.
        std::vector<LSD::Element*> rest;
        for (LSD::Element* element : elements) {
            auto* const own = element ? dynamic_cast<Zandor::AvatarMarkerComponent*>(element->GetComponent("AvatarMarker"))
                                      : nullptr;
            if (own)
                for (LSD::Element* marker :
                     {own->GetBaseMarker(), own->GetBallMarker(), own->GetArrowHead(), own->GetGpsArrow(), own->GetRedCard()})
                    if (marker)
                        rest.push_back(marker);
        }
        for (LSD::Element* element : elements)
            delete element;
        for (LSD::Element* element : rest)
            delete element;
        for (LSD::Element* element : others)
            delete element;
        BallAgentRegistryTest::TearDown();
    }
    static bool Hidden(const LSD::Element* element) { return Zandor::AvatarMarkerComponent::IsHidden(element); }
    LSD::Element* Player(const char* name)
    {
        // Listed before the caller has checked it, so the list can hold a null; TearDown tests for
        // that before asking for the component.
        elements.push_back(level->CreateElement("Player", name, true));
        return elements.back();
    }
    // For elements that are no players; these are deleted last.
    LSD::Element* Other(const char* definition, const char* name)
    {
        others.push_back(level->CreateElement(definition, name, true));
        return others.back();
    }

    // Players with their markers, and other elements.
    std::vector<LSD::Element*> elements;
    std::vector<LSD::Element*> others;
    LSD::Element* player = nullptr;
    Zandor::AvatarMarkerComponent* markers = nullptr;
};

// Leads one player's markers through the switches that show and hide them. The steps build on each
// other, each starting from the state the one before left, so they cannot be reordered.
TEST_F(BallMarkerTest, MarkersAreNamedAfterThePlayerAndFollowTheControlRules)
{
    markers->CreateMarkers(0xFF00FF00u, "Ring", "BallRing", "Arrow", "Gps", "Card");
    ASSERT_NE(markers->GetBaseMarker(), nullptr);
    // The names are a fixed prefix plus the player's name. Their spelling is part of the name, and
    // a look-up has to use it as it stands.
    EXPECT_EQ(markers->GetBaseMarker()->GetName(), "UncontroledMarkerBaseMmax_A");
    ASSERT_NE(markers->GetBallMarker(), nullptr);
    EXPECT_EQ(markers->GetBallMarker()->GetName(), "UncontroledMarkerBallMmax_A");
    ASSERT_NE(markers->GetArrowHead(), nullptr);
    EXPECT_EQ(markers->GetArrowHead()->GetName(), "PlayerArrowHeadMmax_A");
    ASSERT_NE(markers->GetRedCard(), nullptr);
    EXPECT_EQ(markers->GetRedCard()->GetName(), "OverheadRedCardMmax_A");
    ASSERT_NE(markers->GetGpsArrow(), nullptr);
    EXPECT_EQ(markers->GetGpsArrow()->GetName(), "PlayerGPSArrowMmax_A");
    EXPECT_EQ(markers->GetBaseMarker()->GetRenderColor(), 0xFF00FF00u);
    // Right after creation the ring and the arrow are hidden, while the red card is visible until
    // the first Compute.
    EXPECT_TRUE(Hidden(markers->GetBaseMarker()));
    EXPECT_TRUE(Hidden(markers->GetArrowHead()));
    EXPECT_FALSE(Hidden(markers->GetRedCard()));

    // Controlled with ground markers off: the arrow, no ring.
    markers->SetPlayerMarker(true);
    EXPECT_FALSE(Hidden(markers->GetArrowHead()));
    EXPECT_TRUE(Hidden(markers->GetBaseMarker()));
    EXPECT_EQ(markers->GetCurrentBaseMarker(), nullptr);
    // Now that ground markers are on, a player who is not controlled shows the ring, and the arrow
    // is hidden.
    markers->SetEnableGroundMarkers(true);
    markers->SetPlayerMarker(false);
    EXPECT_TRUE(Hidden(markers->GetArrowHead()));
    EXPECT_FALSE(Hidden(markers->GetBaseMarker()));
    // The game mode's flag rules the ground rings too.
    engine->GetZandorGame().SetUsePlayersGroundMarker(false);
    // The flag is read when the marker is set, so the call has to be repeated for a change to
    // show.
    markers->SetPlayerMarker(false);
    EXPECT_TRUE(Hidden(markers->GetBaseMarker()));
    engine->GetZandorGame().SetUsePlayersGroundMarker(true);

    // Hiding overrules SetPlayerMarker: even for a controlled player the arrow stays away until
    // ShowPlayerMarker, and the marker is then set again.
    markers->HidePlayerMarker();
    markers->SetPlayerMarker(true);
    EXPECT_TRUE(Hidden(markers->GetArrowHead()));
    EXPECT_FALSE(markers->AreMarkersActive());
    markers->ShowPlayerMarker();
    markers->SetPlayerMarker(true);
    EXPECT_FALSE(Hidden(markers->GetArrowHead()));

    // The highlight is off during a cinematic.
    markers->SetCompassColors(0x11111111u, 0x22222222u);
    // The first colour is the normal one and the second the highlight, so switching it on gives
    // 0x22222222.
    markers->EnableCompassHighLight(true);
    EXPECT_EQ(markers->GetCurrentBaseMarker()->GetRenderColor(), 0x22222222u);
    Run("GameEngine.Match:SetCinematicMode(true)");
    // Asked for again after the cinematic began, the highlight has to give the normal colour
    // instead.
    markers->EnableCompassHighLight(true);
    EXPECT_EQ(markers->GetCurrentBaseMarker()->GetRenderColor(), 0x11111111u);

    // The alpha 0x80 becomes the top byte over white, giving 0x80FFFFFF, and the arrow is marked
    // as ghosted. Setting the parameters does not show it.
    markers->SetGPSArrowParameters(2.0f, 0.0f, 0.0f, 0x80);
    EXPECT_EQ(markers->GetGpsArrow()->GetAttribute(LSD::Key::IsGhosted), 1.0);
    EXPECT_EQ(markers->GetGpsArrow()->GetRenderColor(), 0x80FFFFFFu);
    EXPECT_TRUE(Hidden(markers->GetGpsArrow()));

    // Without a physics camera the arrow keeps its matrix; the red card is
    // hidden first in every frame.
    markers->Compute();
    EXPECT_TRUE(Hidden(markers->GetRedCard()));

    // The bare module has no level: the component leaves elements the level
    // does not hold (the test deletes them).
    for (LSD::Element* marker : {markers->GetBaseMarker(), markers->GetBallMarker(), markers->GetArrowHead(),
                                 markers->GetGpsArrow(), markers->GetRedCard()})
        others.push_back(marker);
    // From here on TearDown cannot reach the markers through the player, and only their entries in
    // others get them deleted. As they are in that one list alone, none is deleted twice.
    player->RemoveComponent("AvatarMarker");
}

// Does through Lua what the test above does from C++. It also covers the look-up behind the
// ghost's table, which reaches the fields and functions of the ghost's element.
TEST_F(BallMarkerTest, TheGhostsTableCreatesAndSetsItsMarkers)
{
    LSD::Element* const other = Player("Mmax_B");
    // The table a level gives its elements; the bare module has no level.
    LuaPlus::LuaObject elements;
    elements.AssignNewTable(State());
    // Gives the element its own Lua table, which the ghost's look-up and GetLsdAgent need further
    // down.
    other->InitLuaObject(elements);
    RecordingGhostFactory factory;
    HSM::HsmAgentHolderLua* const holder =
        Dispatcher().CreateAgent(Zandor::AgentDispatcher::Kind::kGhost, "Mmax_B", other, factory, State());
    State()->GetGlobals().SetObject("ghost", holder->GetLuaObject(State()));
    // There are no markers yet, and the call must pass without an error.
    Run("ghost:SetPlayerMarker(true)");
    // A name that is no string counts as empty: no red card.
    Run("ghost:CreateMarkers('ff00ff00', 'Ring', 'BallRing', 'Arrow', 'Gps', 5) same = ghost:GetLsdAgent() ~= nil");
    // Nothing was added by hand here: CreateMarkers called from Lua puts the component on the
    // element.
    auto* const created = dynamic_cast<Zandor::AvatarMarkerComponent*>(other->GetComponent("AvatarMarker"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetRedCard(), nullptr);
    ASSERT_NE(created->GetGpsArrow(), nullptr);
    // The colour comes as the string 'ff00ff00' and is read as hexadecimal.
    EXPECT_EQ(created->GetBaseMarker()->GetRenderColor(), 0xFF00FF00u);
    Run("ghost:SetMarkerParameters({playerGPSArrowScale = 2, baseCompassColor = 'ff0000ff'})");
    // The script gave a scale but no alpha, so the top byte is 0 over the white.
    EXPECT_EQ(created->GetGpsArrow()->GetRenderColor(), 0x00FFFFFFu);
    EXPECT_EQ(created->GetGpsArrow()->GetAttribute(LSD::Key::IsGhosted), 1.0);
    EXPECT_EQ(created->GetBaseCompassColor(), 0xFF0000FFu);
    // The base colour is not named in this call and must keep the value from the one before.
    Run("ghost:SetMarkerParameters({highlightCompassColor = 3})");
    EXPECT_EQ(created->GetBaseCompassColor(), 0xFF0000FFu);
    EXPECT_NE(Error("ghost:SetMarkerParameters({playerGPSArrowAlpha = 0/0})").find("(number out of range)"),
              std::string::npos);
    Run("ghost:SetGPSArrowVisible(true) ghost:ShowPlayerArrowHead()");
    EXPECT_FALSE(Hidden(created->GetGpsArrow()));
    EXPECT_FALSE(Hidden(created->GetArrowHead()));
    // The number 1 is not taken for true, and in the next line a position that is no vector is
    // refused.
    EXPECT_NE(Error("ghost:SetPlayerMarker(1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("ghost:UpdateGPSArrow(true, 1, {0, 0, 1})").find("bad argument"), std::string::npos);
    // Keys the agent's table lacks come from the element's; functions
    // through the scripts' adapter.
    EXPECT_EQ(Error("element = ghost:GetLsdAgent() element.custom = 5 function element:Hello() return 'hi ' .. tostring(self == element) end"
        " function lsdFunctionAdapter(agent, f) adapted = agent == ghost return function(_, ...) return f(element, ...) end end"
        " value = ghost.custom said = ghost:Hello() missing = ghost.nothing"), "");
    // custom was set on the element only, so reading it from the ghost shows that the fallback
    // works.
    EXPECT_EQ(Global("value").GetNumber(), 5.0);
    // Inside Hello, self is the element although the script called the ghost: the adapter drops
    // the first argument and passes the element in its place.
    EXPECT_EQ(Global("said").ToString(), "hi true");
    EXPECT_TRUE(Global("adapted").GetBoolean());
    EXPECT_TRUE(Global("missing").IsNil());
    // An error raised in the adapter must come out of the call that needed it.
    Run("function lsdFunctionAdapter() error('no adapter') end");
    EXPECT_NE(Error("ghost:Hello()").find("no adapter"), std::string::npos);
    // The script still holds the ghost's table. With the agent gone the table must stop falling
    // back to the element, although that element lives on.
    Run("GameEngine:DeleteHsmAgentWithoutDeletingLsdAgent(ghost) after = ghost.custom");
    EXPECT_TRUE(Global("after").IsNil());
}

// A holder freed and another made in its memory for another element: the
// kept agent table's look-up reaches nothing of the new holder's element.
TEST_F(BallMarkerTest, AnAgentTableKeptPastItsHolderMissesAHolderMadeInItsPlace)
{
    LSD::Element* const prop = Other("Card", "Prop");
    // Raw memory with the holder's size and alignment. Building both holders in it gives them the
    // same address for certain, which the heap would do only by chance.
    alignas(Zandor::HsmAgentHolderLua) unsigned char memory[sizeof(Zandor::HsmAgentHolderLua)];
    auto* const first = new (memory) Zandor::HsmAgentHolderLua(nullptr, player);
    first->CreateLuaObject(State());
    State()->GetGlobals().SetObject("kept", first->GetTable());
    // The field is not the agent's own; it comes from the player's element through the look-up.
    Run("before = kept.attributes ~= nil");
    EXPECT_TRUE(Global("before").GetBoolean());
    // Placement new has no matching delete, so the destructor is called by hand. The Lua table
    // stays alive in the global kept.
    first->~HsmAgentHolderLua();
    auto* const next = new (memory) Zandor::HsmAgentHolderLua(nullptr, prop);
    Run("after = kept.attributes == nil");
    // The new holder sits at the old address, so a look-up that trusted the address would find the
    // prop's attributes; nil shows that the old table is cut off.
    EXPECT_TRUE(Global("after").GetBoolean());
    next->~HsmAgentHolderLua();
}

// The getters must answer −1 in two situations: with no element at all, and with an element that
// has no mixer and carries a prop without one.
TEST_F(BallMarkerTest, WithoutAMixerTheAnimationGettersAnswerMinusOne)
{
    Zandor::HsmAnimationHolder animation;
    EXPECT_EQ(animation.GetAnimWeight("Run"), -1.0f);
    // The holder is a local of the test, so it is gone before TearDown deletes the player it
    // points to.
    animation.SetElement(player);
    LSD::Element* const prop = Other("Card", "Prop");
    player->AttachElement(prop, "");
    EXPECT_EQ(animation.GetAnimWeight("Run"), -1.0f);
    EXPECT_EQ(animation.GetAnimTime("Run"), -1.0f);
    EXPECT_EQ(animation.GetAnimDuration("Run"), -1.0f);
    EXPECT_EQ(animation.GetAnimProgression("Run"), -1.0f);
    EXPECT_FALSE(animation.IsValidBlendAnimName("Run"));
    // Setters and fades change nothing and reach no prop lacking the anim.
    animation.FadeInAnim("Run", 0.2f);
    animation.SetAnimWeightOnChannel("Run", "Legs", 0.5f);
    animation.Update(0.016f);
    animation.FinishUpdate();
    // The fade, the weight and the update left no entry behind, so the answer is unchanged.
    EXPECT_EQ(animation.GetAnimWeight("Run"), -1.0f);
}

// Here the player's element plays the ball, and only the shadow's alpha is looked at.
TEST_F(BallMarkerTest, TheShadowFadesAndGrowsWithTheBallsHeight)
{
    auto* const shadowComponent = new Zandor::BallShadowComponent;
    player->AddComponent(shadowComponent);
    LSD::Element* const shadow = Other("Shadow", "BallShadowBall");
    shadowComponent->SetShadow(shadow);
    player->SetPos(SPM::V3d(10.0f, 200.0f, 30.0f));
    shadowComponent->Compute();
    // Before the alpha parameters are set the shadow is fully transparent, whatever the height.
    EXPECT_EQ(shadow->GetRenderColor() >> 24, 0u);
    struct Case
    {
        float base;
        float perHeight;
        // Expected top byte of the colour: base + perHeight × height in metres, held between 0 and
        // 255. At 2 m, 300 is cut to 255, −5 is raised to 0, and 10 + 20 × 2 gives 50.
        std::uint32_t alpha;
    };
    for (const Case& c : {Case{300.0f, 0.0f, 255u}, Case{-5.0f, 0.0f, 0u}, Case{10.0f, 20.0f, 50u}}) {
        shadowComponent->SetAlphaParameters(c.base, c.perHeight);
        shadowComponent->Compute();
        EXPECT_EQ(shadow->GetRenderColor() >> 24, c.alpha) << c.base;
        // Only the alpha may change; the colour itself stays black.
        EXPECT_EQ(shadow->GetRenderColor() & 0xFFFFFFu, 0u);
    }
}

} // namespace
