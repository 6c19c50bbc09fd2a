// The race pieces over the started module: the skier's Lua face, the
// multiplayer physics' clock and the in-game state's waypoints.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaActionHandler.h"
#include "alpena/src/client/AlpenaAgent.h"
#include "alpena/src/client/AlpenaGameState.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/client/LocatorsManager.h"
#include "alpena/src/client/MultiplayerPhysics.h"
#include "alpena/src/client/RaceCameraController.h"
#include "alpena/src/client/tests/EngineFixture.h"
#include "alpena/src/client/tests/LoggedText.h"
#include "library/dev/src/gui/Widget.h"
#include "platform/luaplus/LuaException.h"

namespace {

using AlpenaTest::Logged;

// Drives a started engine from both sides, Lua chunks and direct C++ calls, and compares what each
// side then sees. The helpers put elements into the level and give each a Lua global, so the
// scripts can name them. Frame time is passed to Compute() in milliseconds, so the expected step
// counts follow from the numbers in the tests. A test that replaces a Lua table or callback calls
// ClearAllPlayers() afterwards, because the physics reads them anew only at its next use; a
// skier's InitPhysics must come after that call, which drops the players.
class AlpenaRaceTest : public AlpenaTest::EngineFixture
{
protected:
    Alpena::Agent& AddSkier(Alpena::GameEngine& engine, const std::string& name, const std::string& global)
    {
        auto* const agent = dynamic_cast<Alpena::Agent*>(
            engine.GetFactory().CreateAgent(engine.GetLoaderInformation(), nullptr, nullptr));
        return Add(engine, agent, name, global);
    }
    // The name serves as both element name and Lua global, so a script can write
    // ManageWaypoint(g031, true). The defaults make an ordinary trigger; isTrigger 0 or special 1
    // makes one that the waypoint set leaves out.
    LSD::Object& AddTrigger(Alpena::GameEngine& engine, const std::string& name, double id, double isTrigger = 1,
                            double special = 0)
    {
        auto& object = Add(engine, new LSD::Object(engine.GetLoaderInformation(), nullptr, nullptr), name, name);
        object.SetAttribute(SYS::Symbol::FromCString("IsTrigger"), isTrigger);
        object.SetAttribute(SYS::Symbol::FromCString("TriggerId"), id);
        object.SetAttribute(SYS::Symbol::FromCString("IsSpecialTrigger"), special);
        return object;
    }
    static std::vector<std::string> Names(const Alpena::GameEngineGameState& state)
    {
        std::vector<std::string> names;
        for (const LSD::Element* element : state.GetWaypoints())
            names.push_back(element->GetName());
        return names;
    }
};

// Takes one skier through its physics' whole life: the same Lua calls before InitPhysics, with
// physics, and after ClearAllPlayers(). The second agent stays outside the level to show that
// InitPhysics depends on finding the agent there by name.
TEST_F(AlpenaRaceTest, TheSkierLuaFaceWithAndWithoutPhysics)
{
    Alpena::GameEngine& engine = Start();
    Alpena::Agent& skier = AddSkier(engine, "Player", "skier");
    // Not in the level.
    std::unique_ptr<LSD::Agent> strayAgent(
        engine.GetFactory().CreateAgent(engine.GetLoaderInformation(), nullptr, nullptr));
    // The cast only borrows: strayAgent stays the owner, since no level takes this agent over. For
    // the same reason its Lua global is set by hand below and not by the helper.
    auto& stray = dynamic_cast<Alpena::Agent&>(*strayAgent);
    stray.SetElementName("Ghost3");
    LUA::GetGlobalState()->GetGlobals().SetObject("stray", stray.GetLuaObject(LUA::GetGlobalState()));

    // No physics: the counters answer nothing, AdaptToGround logs each call.
    for (const char* counter : {"GetSchussTimeInMs", "GetDistanceSkied", "GetNbFalls"})
        EXPECT_EQ(Eval(std::string("select('#', skier:") + counter + "())"), "0") << counter;
    // select('#', ...) counts the returned values, so "0" means that nothing came back. A returned
    // nil would count as 1.
    EXPECT_EQ(Eval("select('#', skier:AdaptToGround())"), "0");
    Run("skier:AdaptToGround()");
    // Two, because the Eval above has already called AdaptToGround() once before the Run.
    EXPECT_EQ(Logged(log, "No Physics found for agent in AdaptToGround !", "ERROR"), 2);
    EXPECT_NE(Error("skier:StartStateWin()").find("has no physics"), std::string::npos);
    EXPECT_NE(Error("skier:InitPhysics('x')").find("bad argument"), std::string::npos);

    // A name the level does not hold: logged, nothing kept.
    Run("stray:InitPhysics(3)");
    EXPECT_EQ(Logged(log, "Could not find player 3 named Ghost3; Physics initialization consequently failed", "ERROR"),
              1);
    EXPECT_EQ(stray.GetPhysics(), nullptr);
    EXPECT_TRUE(engine.GetMultiplayerPhysics().GetPlayers().empty());

    Run("skier:InitPhysics(7)");
    Alpena::Physics* const physics = skier.GetPhysics();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetPlayerNumber(), 7u);
    EXPECT_TRUE(physics->IsInitialized());
    EXPECT_EQ(engine.GetMultiplayerPhysics().GetPlayers().front(), physics);

    // The distance reaches Lua as a whole number, cut and not rounded: 12.9 gives 12.
    physics->SetDistance(12.9f);
    EXPECT_EQ(Eval("skier:GetDistanceSkied()"), "12");
    EXPECT_EQ(Eval("skier:GetNbFalls()"), "0");
    EXPECT_EQ(Eval("skier:GetSchussTimeInMs()"), "0");
    EXPECT_EQ(Eval("type(skier:AdaptToGround())"), "boolean");

    // Any of these non-zero values holds an input: OnLeft is set with 2 and still counts as held
    // below. Releasing OnUp with 0 leaves OnLeft alone, as each input has its own state.
    Run("skier:SetState('OnUp', 1) skier:SetState('OnLeft', 2)");
    EXPECT_TRUE(physics->IsHeld("OnUp"));
    Run("skier:SetState('OnUp', 0)");
    EXPECT_FALSE(physics->IsHeld("OnUp"));
    EXPECT_TRUE(physics->IsHeld("OnLeft"));
    // Jump lets go of the held inputs: OnLeft was still down from above and OnDown was pressed
    // just before it in the same chunk, yet none is held afterwards.
    Run("skier:SetState('OnDown', 1) skier:SetState('Jump', 1)");
    for (const char* input : {"OnLeft", "OnRight", "OnUp", "OnDown", "OnAbsorb"})
        EXPECT_FALSE(physics->IsHeld(input)) << input;
    EXPECT_NE(Error("skier:SetState(1, 'x')").find("bad argument"), std::string::npos);

    Run("skier:StopPhysics()");
    EXPECT_FALSE(physics->IsRunning());
    Run("skier:ResumePhysics() skier:SetSuperStartActive() skier:SetTrickInducedAcceleration(1.5)");
    EXPECT_TRUE(physics->IsRunning());
    // The vectors come as plain Lua arrays read by position, so {100, 200, 300} puts 100 in x and
    // 300 in z. A number in place of such an array is a bad argument, as the last call here shows.
    Run("skier:OnPhysicStatusReceived(0, {100, 200, 300}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, false)");
    EXPECT_EQ(physics->GetPosition().x, 100.0f);
    EXPECT_EQ(physics->GetPosition().z, 300.0f);
    EXPECT_NE(Error("skier:OnPhysicStatusReceived(0, 1, {}, {}, {}, false)").find("bad argument"), std::string::npos);

    // Locators: the current one, the next, and n further on.
    Alpena::LocatorsManager* const locators = Alpena::LocatorsManager::GetInstance();
    std::vector<SPM::Mtx4x3> course(5);
    for (int i = 0; i < 5; ++i)
        course[i].pos = SPM::V3d(0.0f, 0.0f, 100.0f * static_cast<float>(i));
    locators->Build({course}, 0);
    EXPECT_EQ(Eval("skier:GetFartherLocatorId(0) == skier:GetPreviousLocatorId()"), "true");
    // The ids count from locator 0, so the next is 1 and three further on is 3. The received
    // position has z = 300, where locator 3 lies, but the test calls no Compute() in between, and
    // the answers do not follow the position by themselves.
    EXPECT_EQ(Eval("skier:GetNextLocatorId()"), "1");
    EXPECT_EQ(Eval("skier:GetFartherLocatorId(3)"), "3");
    // The course goes before the speed getters are asked, so they have to answer without any
    // locators.
    locators->Clear();
    Alpena::LocatorsManager::ReleaseInstance();
    EXPECT_EQ(Eval("skier:GetSpeedKMH() >= 0 and skier:GetLateralSpeedRatio() >= 0"), "true");

    // A second InitPhysics replaces the skier's physics; a skier element that
    // goes takes its physics along.
    Alpena::Agent& remote = AddSkier(engine, "Remote_40", "remote");
    Run("remote:InitPhysics(2) remote:InitPhysics(2)");
    // The skier and one physics for the remote, not three: the second InitPhysics(2) took the
    // place of the first.
    EXPECT_EQ(engine.GetMultiplayerPhysics().GetPlayers().size(), 2u);
    ASSERT_NE(remote.GetPhysics(), nullptr);
    EXPECT_EQ(engine.GetMultiplayerPhysics().GetPlayers().back(), remote.GetPhysics());
    // Taken out of the level first, so that the level does not keep a pointer to a deleted
    // element. Removing does not delete it; that is left to the caller.
    CurrentLevel(engine).RemoveElement(&remote);
    delete &remote;
    EXPECT_EQ(engine.GetMultiplayerPhysics().GetPlayers().size(), 1u);

    // The agent lets go of its physics before the physics goes.
    Run("Alpena.PhysicsManager:ClearAllPlayers()");
    EXPECT_EQ(skier.GetPhysics(), nullptr);
    EXPECT_EQ(Eval("select('#', skier:GetNbFalls())"), "0");
}

TEST_F(AlpenaRaceTest, TheFixedStepClockAtGameSpeedOne)
{
    Alpena::GameEngine& engine = Start();
    Run("CollisionTriggerManager = { n = 0, Compute = function(self) self.n = self.n + 1 end }");
    Alpena::MultiplayerPhysics& physics = engine.GetMultiplayerPhysics();
    physics.ClearAllPlayers(); // the table above is read at the next use
    Run("Alpena:CreateCameraManager({})");
    Run("Alpena.PhysicsManager:ResumeComputing()");
    ASSERT_NE(engine.GetRaceCameraController(), nullptr);
    // The controller logs each frame it computes.
    auto cameraComputes = [this](const std::string& seconds = "") {
        return Logged(log, "Computing CameraManager with " + seconds, "DEBUG");
    };
    // The in-game state computes the physics every frame.
    const int beforeFrame = cameraComputes();
    engine.GetAlpenaGameState()->ComputeCameras();
    EXPECT_EQ(cameraComputes(), beforeFrame + 1);
    // The frame above may have left time in the clock and steps in n. Both go back to zero so that
    // the next 50 ms are counted alone.
    Run("Alpena.PhysicsManager:FlushAccumulatedDt() CollisionTriggerManager.n = 0");
    const int computed = cameraComputes();

    // No players: the trigger manager still runs once a step and the camera once a frame.
    physics.Compute(50);
    // Two steps and not three: the single-precision step is a little longer than 1/60 s, so three
    // of them come to just over 0.05 s. The third stays in the clock as about 0.0167 s, a hair
    // short of a full step.
    EXPECT_EQ(physics.GetLastStepCount(), 2u);
    EXPECT_NEAR(physics.GetAccumulatedTime(), 0.0167f, 0.0001f);
    EXPECT_EQ(Eval("CollisionTriggerManager.n"), "2");
    EXPECT_EQ(cameraComputes(), computed + 1);
    // The camera gets the length of the whole frame, 0.05 s, not the 2/60 s that the steps used
    // up.
    EXPECT_EQ(cameraComputes("0.050000s"), 1);

    Run("Alpena.PhysicsManager:FlushAccumulatedDt()");
    physics.Compute(17);
    EXPECT_EQ(physics.GetLastStepCount(), 1u);

    // A long frame: 20 steps and a warning, the rest in the next frames.
    Run("Alpena.PhysicsManager:FlushAccumulatedDt()");
    // 500 ms hold about 30 steps. The limit of 20 a frame stops there and the other 10 stay in the
    // clock; they are not dropped.
    physics.Compute(500);
    EXPECT_EQ(physics.GetLastStepCount(), 20u);
    EXPECT_EQ(Logged(log, "Physics Warning : physic steps truncated", "WARN"), 1);
    EXPECT_NEAR(physics.GetAccumulatedTime(), 10 * Alpena::AlpenaLuaAccessor::kPhysicsStep, 0.0002f);
    physics.Compute(1);
    // The leftover plus 1 ms is about 0.168 s, or ten steps; the range leaves room for rounding in
    // the sums. That is below the limit of 20, so no second warning is logged.
    EXPECT_GE(physics.GetLastStepCount(), 9u);
    EXPECT_LE(physics.GetLastStepCount(), 10u);
    EXPECT_EQ(Logged(log, "Physics Warning : physic steps truncated"), 1);

    // Stopped: nothing runs.
    Run("Alpena.PhysicsManager:StopComputing()");
    const std::string stepsSoFar = Eval("CollisionTriggerManager.n");
    physics.Compute(100);
    EXPECT_EQ(Eval("Alpena.PhysicsManager:IsComputing()"), "false");
    EXPECT_EQ(Eval("CollisionTriggerManager.n"), stepsSoFar);

    // A raising trigger manager leaves Compute as a Lua exception.
    Run("CollisionTriggerManager.Compute = function() error('trigger broke') end");
    // Without this the physics would go on calling the counting function it has already read, and
    // nothing would raise.
    physics.ClearAllPlayers();
    Run("Alpena.PhysicsManager:ResumeComputing()");
    EXPECT_THROW(physics.Compute(50), LuaPlus::LuaException);
}

TEST_F(AlpenaRaceTest, AScriptsStepIsOneFixedStepAndOneFrameWithTheFramesStepsStopped)
{
    Alpena::GameEngine& engine = Start();
    Alpena::Agent& skier = AddSkier(engine, "Player", "skier");
    Run("CollisionTriggerManager = { n = 0, Compute = function(self) self.n = self.n + 1 end }");
    Alpena::MultiplayerPhysics& physics = engine.GetMultiplayerPhysics();
    // Has to come before InitPhysics: it makes the physics read the new trigger manager, but would
    // also drop a skier's physics made earlier.
    physics.ClearAllPlayers();
    Run("skier:InitPhysics(1) Alpena.PhysicsManager:ResumeComputing()");
    ASSERT_NE(skier.GetPhysics(), nullptr);
    const std::string triggersBefore = Eval("CollisionTriggerManager.n");
    // Published again by the frame update after the step.
    skier.SetAttribute(SYS::Symbol::FromCString("PHY_State_PreStart"), 5.0);

    // The step's length in seconds, the single-precision 1/60.
    const double step = std::stod(Eval("Alpena.PhysicsManager:Step()"));
    // The tolerance is tight enough to tell the two values of 1/60 apart: in single precision it
    // is about 0.0166666675, some 9e-10 above the double.
    EXPECT_NEAR(step, static_cast<double>(Alpena::AlpenaLuaAccessor::kPhysicsStep), 1e-12);
    EXPECT_GT(step, 1.0 / 60.0);
    EXPECT_EQ(Eval("CollisionTriggerManager.n"), std::to_string(std::stoi(triggersBefore) + 1));
    EXPECT_EQ(physics.GetLastStepCount(), 1u);
    // The frame update after it published the skier's state.
    EXPECT_EQ(skier.GetAttribute(SYS::Symbol::FromCString("PHY_State_PreStart")), 1.0);
    // The race counts its steps itself: the frames' own stepping is off.
    EXPECT_EQ(Eval("Alpena.PhysicsManager:IsComputing()"), "false");
    const std::string triggers = Eval("CollisionTriggerManager.n");
    // With the frames' stepping on, 500 ms would run 20 steps. The count stays put, while the two
    // Step() calls below still add one each without a ResumeComputing().
    physics.Compute(500);
    EXPECT_EQ(Eval("CollisionTriggerManager.n"), triggers);
    Run("Alpena.PhysicsManager:Step() Alpena.PhysicsManager:Step()");
    EXPECT_EQ(Eval("CollisionTriggerManager.n"), std::to_string(std::stoi(triggers) + 2));
}

TEST_F(AlpenaRaceTest, GameSpeedRampsOrJumpsAndStepByStepRunsOneComputePerResume)
{
    Alpena::GameEngine& engine = Start();
    Alpena::MultiplayerPhysics& physics = engine.GetMultiplayerPhysics();
    Run("Alpena.PhysicsManager:ResumeComputing()");
    // The second number is the change per second of frame time: 1000 ms take 1 down to 0.99, and
    // 2000 ms more take it to 0.97. The ramp follows the full frame length even though the steps
    // of such a frame are cut off at 20.
    Run("Alpena.PhysicsManager:SetTargetGameSpeed(0.5, 0.01)");
    physics.Compute(1000);
    EXPECT_FLOAT_EQ(physics.GetGameSpeed(), 0.99f);
    physics.Compute(2000);
    EXPECT_FLOAT_EQ(physics.GetGameSpeed(), 0.97f);
    EXPECT_NEAR(std::stod(Eval("Alpena.PhysicsManager:GetGameSpeed()")), 0.97, 1e-6);
    // Sets the speed at once, with no ramp. It is also the ramp's target, so the next second of
    // frame time changes nothing.
    Run("Alpena.PhysicsManager:SetGameSpeed(0.5)");
    EXPECT_EQ(Eval("Alpena.PhysicsManager:GetGameSpeed()"), "0.5");
    physics.Compute(1000);
    EXPECT_EQ(physics.GetGameSpeed(), 0.5f);
    // Half speed: 100 ms of frame are 50 ms of game.
    Run("Alpena.PhysicsManager:FlushAccumulatedDt()");
    physics.Compute(100);
    EXPECT_EQ(physics.GetLastStepCount(), 2u);
    EXPECT_NE(Error("Alpena.PhysicsManager:SetGameSpeed('fast')").find("bad argument"), std::string::npos);
    // Only a real boolean is accepted; 1 is refused although Lua treats it as true in a condition.
    EXPECT_NE(Error("Alpena.PhysicsManager:EnableStepByStep(1)").find("bad argument"), std::string::npos);

    Run("Alpena.PhysicsManager:SetGameSpeed(1) Alpena.PhysicsManager:EnableStepByStep(true)");
    EXPECT_EQ(Eval("Alpena.PhysicsManager:IsStepByStepEnabled()"), "true");
    physics.Compute(10); // the frame's Compute before the stop
    EXPECT_EQ(Eval("Alpena.PhysicsManager:IsComputing()"), "false");
    // Read and not written as a number, because the half-speed frame left time in the clock that
    // was not flushed. What matters is that it stays the same from here on.
    const float kept = physics.GetAccumulatedTime();
    physics.Compute(50); // frames run nothing in between
    EXPECT_EQ(physics.GetAccumulatedTime(), kept);
    // In step-by-step mode a resume does not last: computing is off again when the call returns,
    // without a frame in between, and the clock has gained no time.
    Run("Alpena.PhysicsManager:ResumeComputing()");
    EXPECT_EQ(physics.GetAccumulatedTime(), kept);
    EXPECT_EQ(Eval("Alpena.PhysicsManager:IsComputing()"), "false");
}

TEST_F(AlpenaRaceTest, WaypointsInCourseOrderWithTheFinishLast)
{
    Alpena::GameEngine& engine = Start();
    Alpena::GameEngineGameState& state = *engine.GetAlpenaGameState();
    Run("passed, missed = {}, {} "
        "Alpena.LocalCheckpointPassed = function(self, i) passed[#passed + 1] = i end "
        "Alpena.LocalCheckpointMissed = function(self, i) missed[#missed + 1] = i end");
    engine.GetMultiplayerPhysics().ClearAllPlayers(); // read the functions at the next use
    // Added out of order, so the result can only come from the ids: 0.1, 0.31, 0.5, then the
    // finish, last although its id 0 is the smallest. The start (0.2), 0.15, 0.12, the special
    // trigger and the element that is no trigger are left out.
    AddTrigger(engine, "g031", 0.31);
    AddTrigger(engine, "start", 0.2);
    AddTrigger(engine, "g05", 0.5);
    AddTrigger(engine, "finish", 0.0);
    AddTrigger(engine, "g015", 0.15);
    AddTrigger(engine, "g012", 0.12);
    AddTrigger(engine, "g01", 0.1);
    AddTrigger(engine, "special", 0.4, 1, 1);
    AddTrigger(engine, "plain", 0.45, 0);

    Run("Alpena:ActivateGame()");
    EXPECT_EQ(Names(state), (std::vector<std::string>{"g01", "g031", "g05", "finish"}));
    // The finish is in the list but not in the count: four entries, three waypoints.
    EXPECT_EQ(Eval("Alpena:GetWaypointCount()"), "3");
    // Before anything is passed, the last and the next waypoint are both the first one, so equal
    // answers here do not mean that it was passed.
    EXPECT_EQ(Eval("Alpena:GetLastWaypointPassed().name == 'g01' and Alpena:GetNextWaypoint().name == 'g01'"), "true");

    // The second before the first: index 1; then the first, already behind: nothing.
    Run("Alpena:ManageWaypoint(g031, true)");
    EXPECT_EQ(Eval("#passed .. ' ' .. passed[1]"), "1 1");
    EXPECT_EQ(Eval("Alpena:GetLastWaypointPassed().name == 'g031' and Alpena:GetNextWaypoint().name == 'g05'"), "true");
    Run("Alpena:ManageWaypoint(g01, true)");
    EXPECT_EQ(Eval("#passed"), "1");
    EXPECT_EQ(Eval("Alpena:GetLastWaypointPassed().name == 'g031'"), "true");
    Run("Alpena:ManageWaypoint(g05, false)");
    EXPECT_EQ(Eval("#missed .. ' ' .. missed[1]"), "1 2");
    // The finish: the place moves, no callback; the next is the finish itself.
    Run("Alpena:ManageWaypoint(finish, true)");
    // Still the one passed and the one missed from above; the finish added to neither list.
    EXPECT_EQ(Eval("#passed + #missed"), "2");
    EXPECT_EQ(Eval("Alpena:GetLastWaypointPassed().name == 'finish' and Alpena:GetNextWaypoint().name == 'finish'"), "true");
    // A trigger outside the set changes nothing.
    Run("Alpena:ManageWaypoint(start, true)");
    EXPECT_EQ(Eval("Alpena:GetLastWaypointPassed().name == 'finish'"), "true");

    if (!state.GetLuaObject().IsTable())
        state.CreateLuaTable(LUA::GetGlobalState());
    LUA::GetGlobalState()->GetGlobals().SetObject("raceState", state.GetLuaObject());
    // Only the place on the course goes back to the start. The set itself is kept, so g01 is found
    // again without another ActivateGame().
    Run("raceState:ResetWaypointCount()");
    EXPECT_FALSE(state.IsStarted());
    EXPECT_EQ(Eval("raceState:CanShowPopup()"), "true");
    EXPECT_EQ(Eval("Alpena:GetLastWaypointPassed().name == 'g01' and Alpena:GetNextWaypoint().name == 'g01'"), "true");
}

TEST_F(AlpenaRaceTest, TheFourTriggersOfTheSampleGiveTwoWaypoints)
{
    Alpena::GameEngine& engine = Start();
    AddTrigger(engine, "a", 0.31);
    AddTrigger(engine, "b", 0.2);
    AddTrigger(engine, "c", 0.5);
    AddTrigger(engine, "d", 0.0);
    // The C++ call builds the set just as Alpena:ActivateGame() does from Lua. Id 0.2 is left out
    // and the finish is not counted, which turns four triggers into three entries and a count of
    // 2.
    engine.ActivateGame();
    EXPECT_EQ(Names(*engine.GetAlpenaGameState()), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(Eval("Alpena:GetWaypointCount()"), "2");
}

TEST_F(AlpenaRaceTest, StoppingTheStateCancelsTheRelocationAndTheInterfaceIsLoggedWhenMissing)
{
    Alpena::GameEngine& engine = Start();
    Alpena::GameEngineGameState& state = *engine.GetAlpenaGameState();
    Run("Alpena:ResumeSendingPositionUpdates(5000)");
    // Makes sure that there is a relocation to cancel; otherwise the check after Stop() would pass
    // without proving anything.
    ASSERT_TRUE(engine.GetActionHandler()->IsRelocationScheduled());
    state.Stop();
    EXPECT_FALSE(engine.GetActionHandler()->IsRelocationScheduled());
    // No interface file was written for this test, so the load fails. That is logged and leaves a
    // null interface; it does not throw.
    state.LoadInterface();
    EXPECT_EQ(Logged(log, "IngameInterface not loaded !", "ERROR"), 1);
    EXPECT_EQ(state.GetInterface(), nullptr);
}

TEST_F(AlpenaRaceTest, TheInterfaceComesWithTheGlobalDataAndIsToldOnceAtStartAndStop)
{
    Alpena::GameEngine& engine = Start();
    Alpena::GameEngineGameState& state = *engine.GetAlpenaGameState();
    // The file has to be there before LoadGlobalData(), which is what loads the interface.
    ArborTest::WriteIngameInterface(dir, engine.GetInitializer());
    engine.LoadGlobalData();
    GUI::Widget* const ui = state.GetInterface();
    ASSERT_NE(ui, nullptr) << log.Dump();
    EXPECT_FALSE(ui->IsSelfVisible());
    // The widget starts out hidden but already marked as set by the user. That mark is why
    // SetVisibleIfNotSetByUser(false) has no effect further down, and Stop() keeps it.
    EXPECT_TRUE(ui->IsVisibleSetByUser());

    int told = 0;
    ui->Connect("visibility_changed()", std::function<void()>([&told] { ++told; }));
    state.Start();
    EXPECT_TRUE(ui->IsSelfVisible());
    EXPECT_EQ(told, 1);
    ui->SetVisibleIfNotSetByUser(false);
    EXPECT_TRUE(ui->IsSelfVisible());
    state.Stop();
    EXPECT_FALSE(ui->IsSelfVisible());
    EXPECT_TRUE(ui->IsVisibleSetByUser());
    EXPECT_EQ(told, 2);

    // Nothing changes on screen under a hidden container: told all the same.
    ui->GetParent()->Hide();
    // Cleared after the container is hidden, so that only the signals of Start() and Stop() are
    // counted, one each.
    told = 0;
    state.Start();
    state.Stop();
    EXPECT_EQ(told, 2);
    ui->GetParent()->Show();
}

} // namespace
