/*
 * Drives an agent step by step against a physics world and checks where it ends up, what its
 * billboard shows, what a loaded model changes and what Lua scripts can call or are called with.
 * Each test starts from a fresh world, an agent with one sphere and a clock that moves only when
 * the test adds to it, so stall detection is repeatable. Most movement tests set a target or a
 * velocity, run single steps and compare positions. The contact tests at the end swap in an agent
 * with a chosen geom name and place a second element against it.
 */
#include "meridel/src/Agent.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/BillboardComponent.h"
#include "library/dev/src/lsd/CameraComponents.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "meridel/src/IdleAnimationComponent.h"
#include "meridel/src/tests/support/AgentFixtures.h"
#include "library/dev/src/sys/Symbol.h"

namespace {

using SYS::Symbol;

// The time the agent's stall detection sees. It lives outside the fixture because the clock is
// handed over as a plain function, which cannot reach fixture members.
uint32_t fakeNow = 0;
uint32_t FakeClock()
{
    return fakeNow;
}

// Compares component by component, so a failure names the axis that is off.
void ExpectNear(const SPM::V3d& expected, const SPM::V3d& actual, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class AgentTest : public ::testing::Test
{
protected:
    // The physics manager has to be initialised before the agent is made, since the agent's body
    // is built from the definition's physics. The stall clock and the walking speed are shared by
    // all agents, so both are set here to keep one test from leaking into the next. If the body is
    // missing, the fatal assertion skips the test itself, but TearDown still runs.
    void SetUp() override
    {
        manager = PHY::PhysicManager::GetInstance();
        manager->Init();
        fakeNow = 1000;
        Meridel::Agent::SetStallClock(&FakeClock);
        Meridel::Agent::SharedWalkingSpeed() = 0.0f;
        definition.reset(new LSD::ObjectDef("Avatar", "agent"));
        std::unique_ptr<PHY::ElementDef> physics(new PHY::ElementDef);
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("body");
        actor->CreateGeom<PHY::Geoms::SphereDef>("Body_Sphere")->Radius = 1.0f;
        definition->SetPhysicsDef(std::move(physics));
        agent = world.Make<Meridel::Agent>(*definition);
        ASSERT_NE(agent->GetBody(), nullptr);
    }
    // The agent goes first, while the physics world its body belongs to still exists. The clock is
    // static and would otherwise stay set after the test.
    void TearDown() override
    {
        agent.reset();
        Meridel::Agent::SetStallClock(nullptr);
        manager->ClearAllCollisions();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }
    // Sets the angle together with the position, because a position alone does not get a resting
    // agent moving, as RestStepsAndTheForceFlag shows.
    void Target(const SPM::V3d& position)
    {
        agent->SetTargetPosition(position);
        agent->SetTargetAngle(SPM::V3d(0, 90, 0));
    }
    // One step of one unit a frame, as the scripts call it.
    void Step(bool force = false) { agent->ComputePhysic(nullptr, 1, 1.0f, force); }
    double Get(const char* key) const { return agent->GetAttribute(Symbol::FromCString(key)); }

    PHY::PhysicManager* manager = nullptr;
    // Declared before the agent, as is the definition, so both outlive it even if it is still
    // there when the members are destroyed.
    MeridelTest::AgentWorld world;
    std::unique_ptr<LSD::EltDef_ABC> definition;
    std::unique_ptr<Meridel::Agent> agent;
};

TEST_F(AgentTest, CloseTargetArrivesAtOnceAndIsPlacedWhenStalled)
{
    EXPECT_NE(agent->GetComponent("IdleAnimation"), nullptr);
    EXPECT_EQ(agent->GetMoveMaxDistance(), 2000.0f);

    // A sample window that saw no movement: stalled, so the agent is put on the target.
    agent->SampleStall(agent->GetPhysicPos());
    // Passes the end of the sample window with no distance covered since the sample, which is what
    // counts as stalled.
    fakeNow += 300;
    Target(SPM::V3d(10, 0, 0));
    Step();
    ExpectNear(SPM::V3d(10, 0, 0), agent->GetPhysicPos());
    EXPECT_FALSE(agent->GetTargetPosition());
    EXPECT_FALSE(agent->GetTargetAngle());
    EXPECT_EQ(Meridel::Agent::SharedWalkingSpeed(), 0.0f);

    // Still inside the window (a sample of 50): it arrives without being moved.
    agent->SampleStall(agent->GetPhysicPos());
    // The clock has not moved since the sample, so the agent is not stalled: the target 5 away is
    // dropped as reached and the agent stays at 10.
    Target(SPM::V3d(15, 0, 0));
    Step();
    ExpectNear(SPM::V3d(10, 0, 0), agent->GetPhysicPos());
    EXPECT_FALSE(agent->GetTargetPosition());
}

TEST_F(AgentTest, FarTargetTeleportsThenArrives)
{
    // 3000 is beyond the move limit of 2000 and point-and-click is off. The first step jumps there
    // but keeps the target; the second finds the agent on it and clears it.
    Target(SPM::V3d(3000, 0, 0));
    Step();
    ExpectNear(SPM::V3d(3000, 0, 0), agent->GetPhysicPos());
    ASSERT_TRUE(agent->GetTargetPosition());
    Step();
    EXPECT_FALSE(agent->GetTargetPosition());
    ExpectNear(SPM::V3d(3000, 0, 0), agent->GetPhysicPos());
}

TEST_F(AgentTest, PointAndClickWalksWhileMoving)
{
    agent->SetPointAndClickMode(true);
    agent->SetAttribute(Symbol::FromCString("CurrentSpeed"), 30.0);
    Target(SPM::V3d(3000, 0, 0));
    // At speed 30 and one unit a step, the agent stands at 30, 60, 90 and 120. The clock passes a
    // whole sample window after each step, so this also shows that 30 units a window do not count
    // as a stall, while the 5 used further down do.
    for (int frame = 1; frame <= 4; ++frame) {
        Step();
        fakeNow += 300;
        ExpectNear(SPM::V3d(30.0f * frame, 0, 0), agent->GetPhysicPos());
        ASSERT_TRUE(agent->GetTargetPosition());
        EXPECT_TRUE(agent->IsMoveRequested());
    }
    EXPECT_EQ(Get("IsWalkingForward"), 1.0);
    EXPECT_FLOAT_EQ(Meridel::Agent::SharedWalkingSpeed(), 30.0f);

    // Too slow over a quarter second while still far: stalled, it jumps to
    // the target, and the next call arrives.
    agent->SetAttribute(Symbol::FromCString("CurrentSpeed"), 5.0);
    Step();
    fakeNow += 300;
    Step();
    ExpectNear(SPM::V3d(3000, 0, 0), agent->GetPhysicPos());
    Step();
    EXPECT_FALSE(agent->GetTargetPosition());
    EXPECT_EQ(Get("IsWalkingForward"), 0.0);
    // The shared speed follows the walk: 30 while the agent moves, back to 0 once it has arrived.
    EXPECT_EQ(Meridel::Agent::SharedWalkingSpeed(), 0.0f);
}

TEST_F(AgentTest, RestStepsAndTheForceFlag)
{
    // The first call always runs; steps 0 move nothing yet clear the velocity and the flag.
    agent->SetVelocity(SPM::V3d(3, 0, 4));
    agent->ComputePhysic(nullptr, 0, 1.0f, false);
    ExpectNear(SPM::V3d(), agent->GetPhysicPos());
    EXPECT_TRUE(agent->GetVelocity().IsZero());
    EXPECT_FALSE(agent->IsNextPhysicFrameForced());
    EXPECT_TRUE(agent->IsMoveRequested());

    // A target position alone: at rest, nothing moves.
    agent->SetTargetPosition(SPM::V3d(50, 0, 0));
    Step();
    ExpectNear(SPM::V3d(), agent->GetPhysicPos());
    EXPECT_FALSE(agent->IsMoveRequested());
    EXPECT_TRUE(agent->GetTargetPosition());

    // Velocity moves an agent, scaled by the factor and flattened.
    agent->SetVelocity(SPM::V3d(1, 5, 2));
    // Three steps at factor 2 multiply the velocity by 6: (1, 5, 2) would give (6, 30, 12), and
    // flattening drops the 30. The target set above is still pending but does not hold the agent
    // back.
    agent->ComputePhysic(nullptr, 3, 2.0f, false);
    ExpectNear(SPM::V3d(6, 0, 12), agent->GetPhysicPos());

    // The flag is good for one call: the next step uses it up.
    agent->ForceNextPhysicFrame();
    EXPECT_TRUE(agent->IsNextPhysicFrameForced());
    Step();
    EXPECT_FALSE(agent->IsNextPhysicFrameForced());
}

TEST_F(AgentTest, OneStepBack)
{
    // The direction is normalised, so its length of 2 does not double the move. A count of 0 means
    // the default of 150, and a negative count goes the other way, as the -10 below shows. The
    // target position moves along with the agent.
    agent->OneStepBack(SPM::V3d(0, 0, 2), 0);
    ExpectNear(SPM::V3d(0, 0, 150), agent->GetPhysicPos());
    ASSERT_TRUE(agent->GetTargetPosition());
    ExpectNear(SPM::V3d(0, 0, 150), *agent->GetTargetPosition());
    agent->OneStepBack(SPM::V3d(1, 0, 0), -10);
    ExpectNear(SPM::V3d(-10, 0, 150), agent->GetPhysicPos());
}

TEST_F(AgentTest, BillboardLines)
{
    LSD::BillboardComponent* billboard = agent->GetBillboardComponent();
    ASSERT_NE(billboard, nullptr);
    billboard->SetText("Name");
    agent->SetClubName("Club");
    agent->UpdateBillboard();
    ASSERT_EQ(billboard->GetLineCount(), 2u);
    EXPECT_EQ(billboard->GetLine(1).text, "Club");
    EXPECT_FLOAT_EQ(billboard->GetLine(1).scale, 0.75f);

    agent->SetAvatarTitle("Title");
    agent->UpdateBillboard();
    ASSERT_EQ(billboard->GetLineCount(), 3u);
    EXPECT_EQ(billboard->GetLine(0).text, "Name");
    EXPECT_EQ(billboard->GetLine(1).text, "Title");
    EXPECT_EQ(billboard->GetLine(2).text, "Club");

    // Empty texts take their lines away at the next update, leaving the name alone.
    agent->SetClubName("");
    agent->SetAvatarTitle("");
    agent->UpdateBillboard();
    EXPECT_EQ(billboard->GetLineCount(), 1u);
    EXPECT_EQ(billboard->GetText(), "Name");
}

TEST_F(AgentTest, ReadyModelShowsNameTitleAndLooksAtPlayer)
{
    // Without a model nothing is added.
    agent->SetSymbolAttribute(Symbol::FromCString("RealName"), Symbol::FromCString("Bob"));
    agent->SetSymbolAttribute(Symbol::FromCString("Title"), Symbol::FromCString("Mayor"));
    // Decides the suffix of the title line: "Mayor" becomes "< Mayor(M) >" below.
    agent->SetAttribute(Symbol::FromCString("IsMale"), 1.0);
    agent->SetAttribute(Symbol::FromCString("IsNPC"), 1.0);
    // Becomes the height of the billboard's offset once a model is loaded.
    agent->SetAttribute(Symbol::FromCString("NamePositionY"), 12.0);
    agent->OnModelLoaded();
    LSD::BillboardComponent* billboard = agent->GetBillboardComponent();
    ASSERT_NE(billboard, nullptr);
    EXPECT_FALSE(billboard->IsOn());
    EXPECT_EQ(agent->GetComponent("LookAtPlayer"), nullptr);

    agent->SetModel(new MeridelTest::HotPointModel);
    agent->OnModelLoaded();
    EXPECT_TRUE(billboard->IsOn());
    EXPECT_EQ(billboard->GetText(), "Bob");
    EXPECT_EQ(billboard->GetColour(), 0xFFFFFC9Eu);
    ASSERT_EQ(billboard->GetLineCount(), 2u);
    EXPECT_EQ(billboard->GetLine(1).text, "< Mayor(M) >");
    ExpectNear(SPM::V3d(0, 12, 0), billboard->GetOffset());
    EXPECT_NE(dynamic_cast<LSD::LookAtPlayerComponent*>(agent->GetComponent("LookAtPlayer")), nullptr);

    // Loaded again: the title line is rewritten, not added, and one look-at component stays.
    agent->OnModelLoaded();
    EXPECT_EQ(billboard->GetLineCount(), 2u);
    int lookAt = 0;
    for (LSD::ElementComponent* component : agent->GetComponents())
        lookAt += component->GetName() == "LookAtPlayer" ? 1 : 0;
    EXPECT_EQ(lookAt, 1);
}

// A ready model over a real model instance that records the bone stretches
// of the body-height scaling.
class BodyModel : public MeridelTest::HotPointModel
{
public:
    BodyModel() : instance(SYS::Symbol::FromCString("body")) {}
    MDL::Model* GetInstance() const override { return const_cast<MDL::Model*>(&instance); }
    void SetBoneStretch(SYS::Symbol bone, float factor) override { stretches[bone.ToString()] = factor; }
    // Runs the call at once, so work put off until the data is there is already done when
    // OnModelLoaded returns and the test can check it straight away.
    void RunWhenDataLoaded(const std::function<void()>& call) override { call(); }

    MDL::Model instance;
    // Last factor given for each bone, by bone name.
    std::map<std::string, float> stretches;
};

TEST_F(AgentTest, ReadyModelTakesTheMuscularShapeAndHeight)
{
    // The shape comes from the definition, read through the agent's own copy.
    LSD::ObjectDef definition("Athlete", "agent");
    definition.SetAttribute(Symbol::FromCString("MuscularShape"), 0.25);
    auto athlete = world.Make<Meridel::Agent>(definition, "athlete");
    auto* const model = new BodyModel;
    athlete->SetModel(model);
    athlete->OnModelLoaded();
    EXPECT_EQ(model->instance.GetMuscularShape(), 0.25f);
    EXPECT_TRUE(model->stretches.empty()); // no Height, no scaling

    athlete->SetAttribute(Symbol::FromCString("Height"), 185.0);
    athlete->OnModelLoaded();
    EXPECT_EQ(athlete->GetAttribute(Symbol::FromCString("Height")), 185.0); // the own map is kept
    // The athlete has no IsMale attribute, hence the female base. The expected elbow factor is 0.9
    // + 0.1875 = 1.0875.
    ASSERT_FALSE(model->stretches.empty());
    // By the standard bones, not uniformly: 25 above a female base of 160.
    EXPECT_FLOAT_EQ(model->stretches["_JT_DRV_R_Elbow"], 0.9f + 0.15f * 1.25f);

    // The opposite case: without a shape in a definition the model keeps its own 0.5, and a height
    // of -3 is ignored instead of shrinking the bones.
    auto plain = world.Make<Meridel::Agent>("plain");
    auto* const other = new BodyModel;
    other->instance.SetMuscularShape(0.5f);
    plain->SetAttribute(Symbol::FromCString("Height"), -3.0);
    plain->SetModel(other);
    plain->OnModelLoaded();
    EXPECT_EQ(other->instance.GetMuscularShape(), 0.5f);
    EXPECT_TRUE(other->stretches.empty());
}

TEST_F(AgentTest, ScriptFunctions)
{
    MeridelTest::LuaFixture lua;
    LuaPlus::LuaObject globals = lua.state->GetGlobals();
    agent->InitLuaObject(globals);
    ASSERT_TRUE(lua.Run("avatar:ForceNextPhysicFrame()\n"
                        "avatar:SetClubName('Club')\n"
                        "avatar:SetAvatarTitle('Title')\n"
                        "avatar:UpdateBillboard()\n"
                        "avatar:OneStepBack({1, 0, 0}, 2.9)\n"
                        "avatar:SetTargetPos({40, 0, 0})\n"
                        "avatar:SetTargetAngle({0, 0, 0})\n"))
        << lua.lastError;
    // The count of 2.9 is cut to 2, not rounded to 3.
    ExpectNear(SPM::V3d(2, 0, 0), agent->GetPhysicPos());
    EXPECT_EQ(agent->GetBillboardComponent()->GetLineCount(), 3u);
    ASSERT_TRUE(agent->GetTargetAngle());

    // A negative count runs no step, yet the call still runs.
    agent->SetVelocity(SPM::V3d(1, 0, 0));
    ASSERT_TRUE(lua.Run("avatar:ComputePhysic(-1, 1, false)")) << lua.lastError;
    EXPECT_TRUE(agent->GetVelocity().IsZero());

    // Wrong types, a number where a boolean is due, and numbers that no integer can hold: NaN,
    // infinity and -1e300. The last group must be refused before conversion, since converting such
    // a value to an integer is undefined in C++.
    const char* const bad[] = {
        "avatar:OneStepBack(1, 2)",        "avatar:OneStepBack({1, 0, 0}, 'x')", "avatar:SetClubName(3)",
        "avatar:SetAvatarTitle({})",       "avatar:ComputePhysic('x', 1, true)", "avatar:ComputePhysic(1, 1, 1)",
        "avatar:SetTargetPos(5)",          "avatar:OneStepBack({1, 0, 0}, 0/0)", "avatar:OneStepBack({1, 0, 0}, 1/0)",
        "avatar:OneStepBack({1, 0, 0}, -1e300)",
    };
    for (const char* chunk : bad) {
        EXPECT_FALSE(lua.Run(chunk)) << chunk;
        // Checks the kind of error too, so that a chunk failing for another reason, such as a
        // missing function, does not pass.
        EXPECT_NE(lua.lastError.find("bad argument"), std::string::npos) << chunk << ": " << lua.lastError;
    }
}

TEST_F(AgentTest, ClickMarkerAndZoneScripts)
{
    MeridelTest::LuaFixture lua;
    LuaPlus::LuaObject globals = lua.state->GetGlobals();
    agent->InitLuaObject(globals);
    ASSERT_TRUE(lua.Run("faded = {}\n hidden = 0\n"
                        "Meridel = { PointAndClick = {\n"
                        "  FadeFX = function(self, d, limit) faded[#faded + 1] = d .. '/' .. limit end,\n"
                        "  HideFX = function(self) hidden = hidden + 1 end } }\n"))
        << lua.lastError;
    agent->SetPointAndClickMode(true);
    agent->SetAttribute(Symbol::FromCString("CurrentSpeed"), 30.0);
    Target(SPM::V3d(100, 0, 0));
    agent->ComputePhysic(lua.state, 1, 1.0f, false);
    // The marker is given the distance from before the step: 100, although the step itself covers
    // 30.
    EXPECT_EQ(lua.Global("faded")[1].ToString(), "100/250");
    // Reaching the target hides the marker.
    agent->OneStepBack(SPM::V3d(1, 0, 0), 200);
    agent->SetTargetAngle(SPM::V3d());
    agent->ComputePhysic(lua.state, 1, 1.0f, false);
    EXPECT_FALSE(agent->GetTargetPosition());
    EXPECT_EQ(lua.Global("hidden").GetInteger(), 1);
    // Outside point-and-click the marker functions are left alone.
    agent->SetPointAndClickMode(false);
    Target(SPM::V3d(agent->GetPhysicPos().x + 100, 0, 0));
    agent->ComputePhysic(lua.state, 1, 1.0f, false);
    EXPECT_EQ(lua.Global("faded").GetN(), 1u);
    // Switched back on because FadeFX is called only in this mode, and the error case below
    // depends on that call.
    agent->SetPointAndClickMode(true);

    // An error inside a script function comes out as an exception.
    ASSERT_TRUE(lua.Run("Meridel.PointAndClick.FadeFX = function() error('boom') end")) << lua.lastError;
    Target(SPM::V3d(agent->GetPhysicPos().x + 100, 0, 0));
    fakeNow += 300;
    EXPECT_THROW(agent->ComputePhysic(lua.state, 1, 1.0f, false), LuaPlus::LuaException);
}

} // namespace

namespace {

// An agent and one other element of one sphere each, touching.
class AgentContactTest : public AgentTest
{
protected:
    // The geom name is a parameter because the agent tells its contacts apart by it: the tests use
    // "Body_Box" to meet a trigger and "Body_Ray" to stand on ground.
    std::unique_ptr<LSD::EltDef_ABC> SphereDefinition(const char* kind, const char* geom)
    {
        std::unique_ptr<LSD::EltDef_ABC> result(new LSD::ObjectDef(kind, "object"));
        std::unique_ptr<PHY::ElementDef> physics(new PHY::ElementDef);
        physics->CreateActor<PHY::ActiveActorDef>("body")->CreateGeom<PHY::Geoms::SphereDef>(geom)->Radius = 1.0f;
        result->SetPhysicsDef(std::move(physics));
        return result;
    }
    // Replaces the fixture's agent with one whose single sphere has the given name and leaves it
    // at the origin. The definitions are kept in members so that they outlive the elements made
    // from them.
    void Place(const char* agentGeom, const SPM::V3d& otherPosition)
    {
        agentDefinition = SphereDefinition("Avatar", agentGeom);
        agent = world.Make<Meridel::Agent>(*agentDefinition);
        otherDefinition = SphereDefinition("Thing", "shape");
        other = world.Make<LSD::Object>(*otherDefinition, "thing");
        for (LSD::PhysicElement* element : {static_cast<LSD::PhysicElement*>(agent.get()),
                                            static_cast<LSD::PhysicElement*>(other.get())}) {
            element->AddToPhysicWorld();
            element->SetModel(new MeridelTest::HotPointModel);
            // Category and collide bits share bit 1 on both elements, so each accepts contacts
            // with the other.
            element->SetAllGeomsCategoryBits(1);
            element->SetAllGeomsCollideBits(1);
        }
        other->SetPos(otherPosition);
        other->UpdateModelToPhysic();
        LuaPlus::LuaObject globals = lua.state->GetGlobals();
        // Makes the two elements reachable from scripts, as the globals avatar and thing.
        agent->InitLuaObject(globals);
        other->InitLuaObject(globals);
    }
    void TearDown() override
    {
        // Has to go before the base class releases the physics world.
        other.reset();
        AgentTest::TearDown();
    }

    MeridelTest::LuaFixture lua;
    std::unique_ptr<LSD::EltDef_ABC> agentDefinition;
    std::unique_ptr<LSD::EltDef_ABC> otherDefinition;
    std::unique_ptr<LSD::Object> other;
};

TEST_F(AgentContactTest, ATriggerPushesOutAndReachesTheTriggerManager)
{
    // Two spheres of radius 1 with centres 1.5 apart overlap by 0.5 along x.
    Place("Body_Box", SPM::V3d(1.5f, 0, 0));
    other->SetAttribute(Symbol::FromCString("IsTrigger"), 1.0);
    // The script stores what it was given in globals for the checks below. The zone function
    // raises an error, which would come out of ComputePhysic as an exception if the trigger were
    // taken for ground.
    ASSERT_TRUE(lua.Run("calls = 0\n"
                        "Meridel = { TriggerManager = { ProcessSimpleTrigger = function(trigger, t)\n"
                        "  calls = calls + 1\n"
                        "  sameTrigger = trigger == thing and t.elementDest == thing\n"
                        "  angle = t.triggerAngle\n"
                        "  normalX = t.contactNormale[1]\n"
                        "end } }\n"
                        "function PlayerSpawnOrChangeZone() error('not on a trigger') end\n"))
        << lua.lastError;
    agent->ComputePhysic(lua.state, 1, 1.0f, true);
    EXPECT_EQ(lua.Global("calls").GetInteger(), 1);
    EXPECT_TRUE(lua.Global("sameTrigger").GetBoolean());
    EXPECT_NEAR(lua.Global("angle").GetNumber(), 0.0, 1e-4);
    // Pushed away from the trigger by the depth, never up or down.
    EXPECT_LT(agent->GetPhysicPos().x, -0.1f);
    EXPECT_NEAR(agent->GetPhysicPos().y, 0.0f, 1e-4f);
}

TEST_F(AgentContactTest, TheGroundNamesTheZoneAndLiftsTheAgent)
{
    Place("Body_Ray", SPM::V3d(0, -1.5f, 0));
    // Attributes hold numbers, so the zone name is stored as the index of its symbol; the script
    // still receives the text "Plaza".
    other->SetAttribute(Symbol::FromCString("ZoneName"), double(Symbol::FromCString("Plaza").GetIndex()));
    ASSERT_TRUE(lua.Run("function PlayerSpawnOrChangeZone(agent, zone) spawned = zone; who = agent end"))
        << lua.lastError;
    agent->ComputePhysic(lua.state, 1, 1.0f, true);
    EXPECT_EQ(agent->GetCurrentZone(), Symbol::FromCString("Plaza"));
    EXPECT_EQ(lua.Global("spawned").ToString(), "Plaza");
    EXPECT_TRUE(lua.Global("who") == agent->GetLuaObject());
    // (90 - depth) / 2 up, the depth being that of the one contact.
    EXPECT_GT(agent->GetPhysicPos().y, 44.0f);
    EXPECT_LT(agent->GetPhysicPos().y, 45.0f);

    // Not forced: the zone script is not called again.
    ASSERT_TRUE(lua.Run("spawned = nil")) << lua.lastError;
    agent->SetVelocity(SPM::V3d(1, 0, 0));
    agent->ComputePhysic(lua.state, 1, 1.0f, false);
    EXPECT_TRUE(lua.Global("spawned").IsNil());
}

} // namespace
