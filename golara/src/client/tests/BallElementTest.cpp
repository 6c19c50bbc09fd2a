// The ball games' ball element and player element through the soccer
// engine: holder and trajectory, visibility and shadow, the holder's ring and
// aura, the head look-at and the matrix interpolation.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golara/src/client/GolaraGameEngine.h"
#include "golara/src/client/GolaraInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "golara/src/client/tests/support/SoccerModuleFixture.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/Quat.h"
#include "zandor/src/Agent.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/AvatarMarkerComponent.h"
#include "zandor/src/Ball.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/TrajectoryArrow.h"
#include "zandor/src/GameEngineGameState.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/Match.h"
#include "zandor/src/ZandorTrajectoryManager.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/LuaChunk.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace {

// Positions pass through float arithmetic and Lua numbers on the way here, so equality is tested
// with a tolerance of 1e-4 instead of bit for bit.
bool Same(const SPM::V3d& a, const SPM::V3d& b)
{
    return SPM::V3d::IsEqual(a, b, 1e-4f);
}

// Stands in for the renderer's effect factory: it hands out plain effect elements whose state can
// be read. RemoveEffect frees nothing, because the effects go with the elements that play them.
class AuraEffectCreator : public VFX::EffectCreator
{
public:
    VFX::EffectElt* CreateEffect() override { return new VFX::EffectElt; }
    void RemoveEffect(VFX::EffectElt*) override {}
};

// Whether the element's one effect, its aura, plays (stopped, it lingers
// while it fades).
bool AuraPlays(LSD::Element* element)
{
    // An effect that was stopped may still be listed here while it fades, so being in the list
    // proves nothing; only the Playing state counts.
    for (const auto& entry : element->GetEffectPlayer().GetNodeEffects())
        if (entry.second->GetState() == VFX::EffectElt::Playing)
            return true;
    return false;
}

// The fixture owns each element a test makes. Those from Make() go into `elements`, those that
// components create on their own (markers, the ball's shadow) go into `rest`, and TearDown deletes
// both lists. Tests drive the ball either directly through `ball` or through Lua chunks that use
// the global `ball`.
class BallElementTest : public GolaraTest::SoccerModuleFixture
{
protected:
    void SetUp() override
    {
        // The base must come first, since it provides the level and the engine. A failed ASSERT
        // inside it only leaves that function, hence the HasFatalFailure check before `level` is
        // used.
        GolaraTest::SoccerModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        // These definitions are set up without files on disk. Ring, BallRing, Arrow and Gps are
        // the names Ghost() passes to CreateMarkers, so a marker definition added there has to be
        // listed here too.
        for (const char* definition : {"Player", "SoccerBall", "BallShadow", "Ring", "BallRing", "Arrow", "Gps"})
            ASSERT_NE(level->InitializeWithoutFile(definition), nullptr);
        // The ball is made before any player, which puts it first in `elements` and so makes it
        // the last of them to be deleted.
        ball = Make<Zandor::Ball>("SoccerBall", "Ball");
        table = Methods(ball);
        State()->GetGlobals().SetObject("ball", table);
    }
    void TearDown() override
    {
        // The shading hook is static and outlives the fixture; without this reset the next test
        // would inherit the answer chosen by this one.
        Zandor::Agent::SetShadingSupport(nullptr);
        // The markers can only be reached through the component of their player element, so they
        // are collected before any element is deleted. A marker that does not exist is stored as
        // null, which the delete below accepts.
        for (LSD::Element* element : elements) {
            auto* const markers = dynamic_cast<Zandor::AvatarMarkerComponent*>(element->GetComponent("AvatarMarker"));
            if (markers)
                for (LSD::Element* marker : {markers->GetBaseMarker(), markers->GetBallMarker(), markers->GetArrowHead(),
                                             markers->GetGpsArrow()})
                    rest.push_back(marker);
        }
        // Reverse order of creation: players go before the ball that may have been made to follow
        // one of them.
        for (auto it = elements.rbegin(); it != elements.rend(); ++it)
            delete *it;
        for (LSD::Element* element : rest)
            delete element;
        // The elements' effects went with them.
        if (effects) {
            // The registered creator is a member of this fixture, so the global pointer has to be
            // cleared before the fixture dies.
            VFX::SetCurrentEffectCreator(nullptr);
            // Releasing once may not be enough if several references were taken, so this repeats
            // until no instance is left.
            while (VFX::EffectDefinitionHandler::PeekInstance())
                VFX::EffectDefinitionHandler::ReleaseInstance();
        }
        ArborTest::ModuleFixture::TearDown();
    }

    // Without a level the elements are the test's.
    template <class Element>
    Element* Make(const char* definition, const char* name)
    {
        // The name is set before Initialize, and the element is recorded for TearDown, so callers
        // must not delete what they get. Calling InitializeWithoutFile again for a name prepared
        // in SetUp gives the definition to build from.
        LSD::EltDef_ABC* const def = level->InitializeWithoutFile(definition);
        auto* const element = new Element(*def->GetLoaderInformation(), def->GetComputations(), def->GetRender());
        element->SetElementName(name);
        element->Initialize(*def);
        elements.push_back(element);
        return element;
    }
    // The element's own methods on a table of its own.
    LuaPlus::LuaObject Methods(LSD::Element* element)
    {
        // The table is bound to the element first and then filled with its methods, so that a call
        // such as ball:IsVisible() finds its C++ object through the table it is called on.
        LuaPlus::LuaObject methods;
        methods.AssignNewTable(State());
        LuaPlus::BindObject(methods, element);
        element->RegisterLuaMethods(methods);
        return methods;
    }
    // A ghost of the match on a player element with its markers.
    HSM::HsmAgentHolderLua* Ghost(const char* name, int team)
    {
        // Builds the chain the ball relies on: a player element, its marker component, an agent of
        // kind ghost around that element, and the ghost's entry in the match under `team`. The
        // element stays with the fixture even when a test deletes the agent.
        Zandor::Agent* const player = Make<Zandor::Agent>("Player", name);
        auto* const markers = new Zandor::AvatarMarkerComponent(engine);
        player->AddComponent(markers);
        markers->CreateMarkers(0xFF00FF00u, "Ring", "BallRing", "Arrow", "Gps", "");
        HSM::HsmAgentHolderLua* const holder = engine->GetDispatcher().CreateAgent(
            Zandor::AgentDispatcher::Kind::kGhost, name, player, engine->GetFactory(), State());
        // The ball tests expect a change of holder to update the other players as well, so both
        // ghosts have to be known to the match.
        engine->GetMatch()->AddPlayer(dynamic_cast<Zandor::HsmGhost*>(holder->GetAgent()), team);
        return holder;
    }
    static Zandor::AvatarMarkerComponent* Markers(HSM::HsmAgentHolderLua* holder)
    {
        // Expects a holder made by Ghost(): neither the cast nor the component lookup is checked
        // for null.
        auto* const ghost = dynamic_cast<Zandor::HsmGhost*>(holder->GetAgent());
        return dynamic_cast<Zandor::AvatarMarkerComponent*>(ghost->GetPlayerElement()->GetComponent("AvatarMarker"));
    }
    static LSD::Element* PlayerOf(HSM::HsmAgentHolderLua* holder)
    {
        return dynamic_cast<Zandor::HsmGhost*>(holder->GetAgent())->GetPlayerElement();
    }
    // A trajectory standing at `position`.
    GameTools::Trajectories::Trajectory* Standing(const char* name, const SPM::V3d& position)
    {
        // One stop function from time 0 is added and made current by hand, so the position can be
        // read at once without stepping the engine. The trajectory belongs to the manager and is
        // removed by name with DeleteTrajectory.
        Zandor::TrajectoryManager& manager = engine->GetTrajectoryManager();
        GameTools::Trajectories::Trajectory* const trajectory = manager.CreateTrajectory(name);
        GameTools::Trajectories::TrajectoryFunction* const stop = manager.CreateStopFunction(position);
        trajectory->AddTrajectoryFunction(*stop, 0.0);
        trajectory->SetCurrentTrajectory(stop);
        return trajectory;
    }

    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    // Returns an empty string when the chunk ran, otherwise the error message. Tests therefore
    // compare with "" for success and search for "bad argument" for a rejected call.
    std::string Error(const std::string& code) { return TST::LuaChunkError(State(), code); }
    SPM::V3d Vector(const std::string& expression)
    {
        // The value travels through the global result_. A function that returns a value cannot use
        // ASSERT, so after a failed chunk the line below still reads whatever result_ held before;
        // look at the first failure reported.
        EXPECT_EQ(Error("result_ = " + expression), "") << expression;
        return LUA::ToV3d(State()->GetGlobal("result_"));
    }
    bool Boolean(const std::string& expression)
    {
        EXPECT_EQ(Error("result_ = " + expression), "") << expression;
        return State()->GetGlobal("result_").GetBoolean();
    }

    // In order of creation, which TearDown relies on when it deletes backwards.
    std::vector<LSD::Element*> elements;
    // Elements created by components rather than by Make(); they are deleted after the elements
    // that refer to them.
    std::vector<LSD::Element*> rest;
    Zandor::Ball* ball = nullptr;
    LuaPlus::LuaObject table;
    AuraEffectCreator creator;
    // Set by a test once it has registered `creator`; it tells TearDown to undo that registration
    // and to release the effect definitions.
    bool effects = false;
};

// Walks down the order of precedence for the ball's position: the origin with nothing set, then
// the trajectory, then the holder, and back to the origin once both have been deleted.
TEST_F(BallElementTest, TheBallFollowsItsHolderElseItsTrajectory)
{
    EXPECT_TRUE(Boolean("ball:IsVisible() and not (ball:IsShooting() or ball:HasTrick() or ball:HasRebound()"
                        " or ball:HasScored() or ball:HasBeenCaught())"));
    EXPECT_TRUE(Same(Vector("ball:GetPosInTime(0)"), SPM::V3d(0.0f, 0.0f, 0.0f)));
    // The bindings are strict about types: 1 is not taken for true, and the string '0' is not
    // converted to a number as Lua itself would do. An empty table is no trajectory, and the
    // ball's own table is no ghost.
    EXPECT_NE(Error("ball:SetIsShooting(1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("ball:GetPosInTime('0')").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("ball:SetTrajectory({})").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("ball:SetGhostHavingTheBall(ball)").find("bad argument"), std::string::npos);
    EXPECT_EQ(Error("ball:SetRebound(true)"), "");
    EXPECT_TRUE(ball->hasRebound);

    GameTools::Trajectories::Trajectory* const pass = Standing("Pass", SPM::V3d(10.0f, 0.0f, 5.0f));
    State()->GetGlobals().SetObject("pass", pass->GetLuaObject(State()));
    // The comparison is by table identity, so the getter has to return the very table that was
    // passed in, not a new wrapper around the same trajectory.
    EXPECT_EQ(Error("ball:SetTrajectory(pass) same = ball:GetTrajectory() == pass"), "");
    EXPECT_TRUE(State()->GetGlobal("same").GetBoolean());
    EXPECT_TRUE(Same(Vector("ball:GetPosInTime(0)"), SPM::V3d(10.0f, 0.0f, 5.0f)));
    // No rebound data: the trajectory's end.
    EXPECT_TRUE(Same(Vector("ball:GetNextBouncePos()"), Vector("ball:GetPosAtEndTrajectory()")));

    // The holder wins over the trajectory.
    HSM::HsmAgentHolderLua* const holder = Ghost("Mmax_A", 1);
    auto* const ghost = dynamic_cast<Zandor::HsmGhost*>(holder->GetAgent());
    // The run stands at (1, 2, 3) and the pass at (10, 0, 5), so the position read below tells
    // which of the two was used.
    ghost->SetTrajectory(Standing("Run", SPM::V3d(1.0f, 2.0f, 3.0f)));
    State()->GetGlobals().SetObject("ghost", holder->GetLuaObject(State()));
    EXPECT_EQ(Error("ball:SetGhostHavingTheBall(ghost) held = ball:GetGhostHavingTheBall() == ghost"), "");
    EXPECT_TRUE(State()->GetGlobal("held").GetBoolean());
    EXPECT_TRUE(Same(Vector("ball:GetPosInTime(0)"), SPM::V3d(1.0f, 2.0f, 3.0f)));

    // The managers' deletions reach the ball.
    engine->GetTrajectoryManager().DeleteTrajectory("Pass");
    // The ball must not keep a pointer to something its manager has deleted; both links have to
    // read null afterwards.
    EXPECT_EQ(ball->GetTrajectory(), nullptr);
    engine->DeleteHsmAgent(holder, true);
    EXPECT_EQ(ball->GetGhostHavingTheBall(), nullptr);
    // select('#') counts returned values. Zero means the method returns nothing at all without a
    // holder, which differs from returning nil, where the count would be 1.
    EXPECT_EQ(Error("n = select('#', ball:GetGhostHavingTheBall())"), "");
    EXPECT_EQ(State()->GetGlobal("n").GetNumber(), 0.0);
    EXPECT_TRUE(Same(ball->GetPosInTime(0.0), SPM::V3d(0.0f, 0.0f, 0.0f)));
}

TEST_F(BallElementTest, VisibilityReachesTheShadowOnceThereIsOne)
{
    // Hiding has to work before any shadow component exists, when only the ball's own attribute
    // can change. The attribute is the inverse of visibility: hidden is 1.0.
    EXPECT_EQ(Error("ball:SetVisible(false)"), "");
    EXPECT_EQ(ball->GetAttribute(LSD::Key::IsInvisible), 1.0);
    EXPECT_NE(Error("ball:SetVisible(0)").find("bad argument"), std::string::npos);
    ball->SetVisible(true);
    // The ball is visible again at this point, so the 1.0 found on the shadow further down can
    // only come from the later SetVisible(false).
    ball->CreateBallShadow(level);
    auto* const shadow = dynamic_cast<Zandor::BallShadowComponent*>(ball->GetComponent("BallShadow"));
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow->GetShadow(), nullptr);
    // The shadow element did not come from Make(), so it is handed to TearDown here.
    rest.push_back(shadow->GetShadow());
    EXPECT_EQ(shadow->GetShadow()->GetName(), "BallShadowBall");
    // With a separate shadow element in place, the ball no longer casts a shadow itself.
    EXPECT_EQ(ball->GetAttribute(LSD::Key::CastShadow), 0.0);
    EXPECT_EQ(Error("ball:SetVisible(false)"), "");
    EXPECT_EQ(shadow->GetShadow()->GetAttribute(LSD::Key::IsInvisible), 1.0);
    EXPECT_FALSE(Boolean("ball:IsVisible()"));
    ball->SetVisible(true);
    EXPECT_EQ(shadow->GetShadow()->GetAttribute(LSD::Key::IsInvisible), 0.0);
}

// Here shading is reported as supported, so the aura is the outline attribute. Each change of
// holder is checked on both players, the one who gains the ball and the one who does not have it.
TEST_F(BallElementTest, TheHolderAloneShowsItsRingAndAura)
{
    // The unary plus turns the lambda without captures into a plain function pointer.
    Zandor::Agent::SetShadingSupport(+[] { return true; });
    HSM::HsmAgentHolderLua* const a = Ghost("Mmax_A", 1);
    HSM::HsmAgentHolderLua* const b = Ghost("Mmax_B", 2);
    Markers(a)->SetEnableBallMarkers(true);
    // Player b starts with its ring shown and its outline on although it never held the ball.
    // Giving the ball to a must clear both, which shows that the update covers more than the
    // previous holder.
    Zandor::AvatarMarkerComponent::SetHidden(Markers(b)->GetBallMarker(), false);
    PlayerOf(b)->SetAttribute(LSD::Key::IsOutlined, 1.0);
    ball->SetGhostHavingTheBall(dynamic_cast<Zandor::HsmGhost*>(a->GetAgent()));
    EXPECT_FALSE(Zandor::AvatarMarkerComponent::IsHidden(Markers(a)->GetBallMarker()));
    EXPECT_TRUE(Zandor::AvatarMarkerComponent::IsHidden(Markers(b)->GetBallMarker()));
    EXPECT_EQ(PlayerOf(a)->GetAttribute(LSD::Key::IsOutlined), 1.0);
    EXPECT_EQ(PlayerOf(b)->GetAttribute(LSD::Key::IsOutlined), 0.0);
    // A holder whose ball markers are off keeps its ring hidden.
    ball->SetGhostHavingTheBall(dynamic_cast<Zandor::HsmGhost*>(b->GetAgent()));
    EXPECT_TRUE(Zandor::AvatarMarkerComponent::IsHidden(Markers(b)->GetBallMarker()));
    EXPECT_TRUE(Zandor::AvatarMarkerComponent::IsHidden(Markers(a)->GetBallMarker()));
    EXPECT_EQ(PlayerOf(b)->GetAttribute(LSD::Key::IsOutlined), 1.0);
    State()->GetGlobals().SetObject("ghost", b->GetLuaObject(State()));
    // From Lua, nil takes the ball away from its holder; afterwards neither player may be
    // outlined.
    EXPECT_EQ(Error("ball:SetGhostHavingTheBall(nil)"), "");
    EXPECT_EQ(ball->GetGhostHavingTheBall(), nullptr);
    EXPECT_EQ(PlayerOf(a)->GetAttribute(LSD::Key::IsOutlined), 0.0);
    EXPECT_EQ(PlayerOf(b)->GetAttribute(LSD::Key::IsOutlined), 0.0);
    engine->DeleteHsmAgent(a, true);
    engine->DeleteHsmAgent(b, true);
}

// The targets lie 100 units away in the horizontal plane, at an angle measured from +z, the
// direction the body faces.
TEST_F(BallElementTest, TheHeadTurnsTowardTheTargetWithinItsLimits)
{
    Zandor::Agent* const agent = Make<Zandor::Agent>("Player", "Looker");
    // No model: the neck is the identity, aligned with the body.
    const double pi = std::acos(-1.0);
    struct Case
    {
        double degrees;
        double yaw;
    };
    // Yaw reaches its full value of 1 at 90 degrees and holds it at 115, but at 120 the target is
    // too far behind and the head goes back to 0 instead of staying turned.
    for (const Case& c : {Case{0.0, 0.0}, Case{90.0, 1.0}, Case{115.0, 1.0}, Case{120.0, 0.0}}) {
        const double r = c.degrees * pi / 180.0;
        const auto angles = agent->ComputeHeadIkLookAtPos(
            SPM::V3d(static_cast<float>(100.0 * std::sin(r)), 0.0f, static_cast<float>(100.0 * std::cos(r))));
        // The absolute value is compared, so this test leaves open which side counts as positive.
        EXPECT_NEAR(std::fabs(angles.yaw), c.yaw, 1e-5) << c.degrees;
        // Exactly aside the target lies on the pitch axis: no elevation to read.
        if (c.degrees != 90.0)
            EXPECT_NEAR(angles.pitch, 0.0, 1e-5) << c.degrees;
    }
    // Equal height and distance make 45 degrees of elevation, which gives a pitch of 0.5; the same
    // target below has to give the opposite sign.
    const auto up = agent->ComputeHeadIkLookAtPos(SPM::V3d(0.0f, 100.0f, 100.0f));
    const auto down = agent->ComputeHeadIkLookAtPos(SPM::V3d(0.0f, -100.0f, 100.0f));
    EXPECT_NEAR(std::fabs(up.pitch), 0.5, 1e-5);
    EXPECT_NEAR(up.pitch, -down.pitch, 1e-5);
    // Above maxPitch clamped, below minPitch the animated tilt (0).
    agent->SetHeadIKParameters(-0.2, 0.2, 1.0, 0.3);
    // The sign of `up.pitch` decides which target is the high one, so the check holds whether
    // looking up is positive or negative.
    const double high = agent->ComputeHeadIkLookAtPos(SPM::V3d(0.0f, up.pitch > 0 ? 100.0f : -100.0f, 100.0f)).pitch;
    const double low = agent->ComputeHeadIkLookAtPos(SPM::V3d(0.0f, up.pitch > 0 ? -100.0f : 100.0f, 100.0f)).pitch;
    EXPECT_DOUBLE_EQ(high, 0.2);
    EXPECT_DOUBLE_EQ(low, 0.0);

    LuaPlus::LuaObject methods = Methods(agent);
    State()->GetGlobals().SetObject("agent", methods);
    // Unlike the ball's methods, this binding accepts a wrong type: 'x' raises no error and is
    // read as 0, which replaces the -0.2 set above.
    EXPECT_EQ(Error("agent:SetHeadIKParameters('x', 1, 1, 0.3) yaw, pitch = agent:ComputeHeadIkLookAtPos({0, 0, 100})"),
              "");
    EXPECT_EQ(agent->GetMinPitch(), 0.0);
    EXPECT_EQ(State()->GetGlobal("yaw").GetNumber(), 0.0);
    // The pathfinder's table comes with the agent's.
    LuaPlus::LuaObject level;
    level.AssignNewTable(State());
    agent->InitLuaObject(level);
    EXPECT_EQ(Error("pf = agent:GetPathfinder() kind = type(pf.InitPathfinder)"), "");
    EXPECT_EQ(State()->GetGlobal("kind").ToString(), "function");
}

// Interpolates from the identity at the origin to a quarter turn about y at (10, 20, 30). Factor 1
// must give the second matrix, and factor 0.5 a turn of 45 degrees at (5, 10, 15).
TEST_F(BallElementTest, SlerpMatrixInterpolatesRotationAndPosition)
{
    const SPM::Mtx4x3 a(SPM::Mtx3::Identity(), SPM::V3d(0.0f, 0.0f, 0.0f));
    SPM::Mtx4x3 turned(SPM::V3d(0.0f, 1.0f, 0.0f), 90.0f);
    turned.pos = SPM::V3d(10.0f, 20.0f, 30.0f);
    const SPM::Mtx4x3 whole = Zandor::Agent::SlerpMatrix(a, turned, 1.0);
    const SPM::Mtx4x3 half = Zandor::Agent::SlerpMatrix(a, turned, 0.5);
    // Four rows, so the position is compared along with the rotation.
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(Same(whole.Row(row), turned.Row(row))) << row;
    const SPM::Mtx4x3 eighth(SPM::V3d(0.0f, 1.0f, 0.0f), 45.0f);
    // Only the three rotation rows: `eighth` was given no position, so that part is checked on its
    // own below.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(Same(half.Row(row), eighth.Row(row))) << row;
    EXPECT_TRUE(Same(half.pos, SPM::V3d(5.0f, 10.0f, 15.0f)));

    Zandor::Agent* const agent = Make<Zandor::Agent>("Player", "Mover");
    State()->GetGlobals().SetObject("agent", Methods(agent));
    LUA::PushMatrixTable(State()->GetCState(), turned);
    // The object takes the matrix table from the top of the stack, and the pop that follows keeps
    // the stack balanced.
    State()->GetGlobals().SetObject("B", LuaPlus::LuaObject(State(), -1));
    lua_pop(State()->GetCState(), 1);
    // No factor is passed. With the same matrix at both ends, the result is that matrix whatever
    // factor is used.
    EXPECT_TRUE(Same(Vector("agent:SlerpMatrix(B, B).pos"), turned.pos));
    EXPECT_NE(Error("agent:SlerpMatrix(1, B)").find("bad argument"), std::string::npos);
}

// A straight flight along x at v from time 0 to `end`.
GameTools::Trajectories::Trajectory* Straight(Zandor::TrajectoryManager& manager, const char* name, float v, double end)
{
    GameTools::Trajectories::Trajectory* const trajectory = manager.CreateTrajectory(name);
    auto* const flight = dynamic_cast<Zandor::BallFunction*>(manager.GetOrCreateTrajectoryFunction("BallFunction"));
    // Without gravity the position is simply v times t, so with v = 1 and an end of 100 the time
    // along the path equals the distance in x.
    flight->SetGravity(SPM::V3d(0.0f, 0.0f, 0.0f));
    flight->SetOrigin(SPM::V3d(0.0f, 0.0f, 0.0f));
    flight->SetOriginSpeed(SPM::V3d(v, 0.0f, 0.0f));
    trajectory->AddTrajectoryFunction(*flight, 0.0);
    flight->SetEndTime(end);
    trajectory->SetCurrentTrajectory(flight);
    return trajectory;
}

// Follows one arrow through its life: building, rebuilding from the pools, hiding, extreme body
// lengths, release and deletion. The steps build on each other, since the pools' created counts
// add up across all of them.
TEST_F(BallElementTest, ArrowsDrawDashedBodiesFromRecycledPieces)
{
    // The pools are created before the arrow, with body pieces from the Arrow definition and heads
    // from Gps. An arrow without a trajectory reports the origin as its end.
    ASSERT_EQ(Error("GameEngine:CreateArrowBodyPool('Arrow') GameEngine:CreateArrowHeadPool('Gps')"
                    " arrow = GameEngine:CreateArrow()"
                    " end0 = arrow:GetFirstTrajectoryEndPos()"
                    " arrow:SetWantedArrowSize({wantedArrowBodyHeight = 10, wantedArrowBodyWidth = 80,"
                    " wantedArrowBodyDepth = 30, wantedArrowHeadHeight = 20, wantedArrowHeadWidth = 200})"),
              "");
    EXPECT_TRUE(Same(LUA::ToV3d(State()->GetGlobal("end0")), SPM::V3d(0.0f, 0.0f, 0.0f)));
    EXPECT_NE(Error("GameEngine:CreateArrowBodyPool(5)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("arrow:SetVisible(1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("arrow:SetTrajectory({})").find("bad argument"), std::string::npos);
    ASSERT_EQ(engine->GetArrows().size(), 1u);
    Zandor::TrajectoryArrow* const arrow = *engine->GetArrows().begin();

    // v 1 cm/ms, L 10, T 100: pieces over [80, 90], [60, 70], [40, 50], [20, 30].
    GameTools::Trajectories::Trajectory* const pass = Straight(engine->GetTrajectoryManager(), "Pass", 1.0f, 100.0);
    State()->GetGlobals().SetObject("pass", pass->GetLuaObject(State()));
    ASSERT_EQ(Error("arrow:SetTrajectory(pass)"), "");
    // The walk goes back from the end, leaving one length empty and filling the next: 100 to 90 is
    // a gap, 90 to 80 a piece. The last candidate would begin at 0, which is not later than the
    // current time 0, so four pieces remain.
    ASSERT_EQ(arrow->GetBody().size(), 4u);
    EXPECT_EQ(arrow->GetBody().front()->GetName(), "Arrow0");
    EXPECT_EQ(arrow->GetBody().back()->GetName(), "Arrow3");
    ASSERT_NE(arrow->GetHead(), nullptr);
    EXPECT_EQ(arrow->GetHead()->GetName(), "Gps0");
    EXPECT_TRUE(Same(Vector("arrow:GetFirstTrajectoryEndPos()"), SPM::V3d(100.0f, 0.0f, 0.0f)));
    // Placed from 90 back to 80 (at axis -x): 80 + (85 - 90) + depth 30 × scale 0.2.
    const SPM::Mtx4x3 first = arrow->GetBody().front()->GetTransform().GetLocalMatrix();
    // In numbers: 80 - 5 + 6 = 81.
    EXPECT_TRUE(Same(first.pos, SPM::V3d(81.0f, 0.0f, 0.0f))) << first.pos.x;
    // The axis points back along the flight, and its length carries the scale of 0.2.
    EXPECT_TRUE(Same(first.at, SPM::V3d(-0.2f, 0.0f, 0.0f)));
    // Later than the current time only.
    pass->SetCurrentTime(45.0);
    EXPECT_EQ(Error("arrow:UpdateTrajectoryParameters()"), "");
    // At time 45 the pieces that begin at 80 and 60 stay; the one over [40, 50] is dropped because
    // it begins before the current time.
    EXPECT_EQ(arrow->GetBody().size(), 2u);
    // A rebuild reuses the hidden pieces.
    pass->SetCurrentTime(0.0);
    EXPECT_EQ(Error("arrow:UpdateTrajectoryParameters()"), "");
    // Three builds have asked for 4, 2 and 4 pieces, yet only 4 were ever created.
    EXPECT_EQ(engine->GetArrowBodyPool()->GetCreatedCount(), 4);
    EXPECT_EQ(engine->GetArrowHeadPool()->GetCreatedCount(), 1);
    // A function of 0.1 ms or less with a target ends at half its duration.
    auto* const brief = dynamic_cast<Zandor::BallFunction*>(pass->GetFunctions().front());
    brief->SetEndTime(0.1);
    EXPECT_DOUBLE_EQ(Zandor::TrajectoryArrow::NearestTime(*brief, &first.pos), 0.05);
    brief->SetEndTime(100.0);
    const SPM::V3d aside(50.0f, 0.0f, 7.0f);
    // Since x equals t on this flight, the closest point to x = 50 is reached at time 50; the
    // offset of 7 in z does not move it.
    EXPECT_NEAR(Zandor::TrajectoryArrow::NearestTime(*brief, &aside), 50.0, 0.1);

    // Hidden now, visible when acquired again.
    EXPECT_EQ(Error("arrow:SetVisible(false) hidden = not arrow:IsVisible()"), "");
    EXPECT_EQ(arrow->GetHead()->GetAttribute(LSD::Key::IsInvisible), 1.0);
    EXPECT_EQ(Error("arrow:UpdateTrajectoryParameters()"), "");
    EXPECT_EQ(arrow->GetHead()->GetAttribute(LSD::Key::IsInvisible), 0.0);
    // Body length 0: the head alone.
    EXPECT_EQ(Error("arrow:SetWantedArrowSize({wantedArrowHeadHeight = 20}) arrow:UpdateTrajectoryParameters()"), "");
    EXPECT_TRUE(arrow->GetBody().empty());
    EXPECT_NE(arrow->GetHead(), nullptr);

    // A body length the time's precision cannot step back by draws no body;
    // a tiny one stops at the cap and warns once, however often rebuilt.
    {
        TST::LogCapture log;
        // In double precision 100 - 1e-20 is still 100, so a walk by this step would never move.
        EXPECT_EQ(Error("arrow:SetWantedArrowSize({wantedArrowBodyHeight = 1e-20, wantedArrowHeadHeight = 20})"
                        " arrow:UpdateTrajectoryParameters()"),
                  "");
        EXPECT_TRUE(arrow->GetBody().empty());
        EXPECT_NE(arrow->GetHead(), nullptr);
        // With gaps, 0.01 cm would cut 100 cm into about 5000 pieces, far above the cap of 256.
        // Two rebuilds follow, and the warning may appear only once.
        EXPECT_EQ(Error("arrow:SetWantedArrowSize({wantedArrowBodyHeight = 0.01, wantedArrowHeadHeight = 20})"
                        " arrow:UpdateTrajectoryParameters() arrow:UpdateTrajectoryParameters()"),
                  "");
        EXPECT_EQ(arrow->GetBody().size(), Zandor::TrajectoryArrow::kMaxBodyPieces);
        EXPECT_EQ(log.Count("Arrow body length 0.01 cm cuts the path in more than 256 pieces: the rest is left out"), 1) << log.Dump();
        // The hidden pieces count towards the cap's worth: the pool grows to 256 in total and does
        // not add 256 to the earlier 4.
        EXPECT_EQ(engine->GetArrowBodyPool()->GetCreatedCount(),
                  static_cast<int>(Zandor::TrajectoryArrow::kMaxBodyPieces));
    }

    // Released: the pieces are gone, deleting deletes nothing more.
    EXPECT_EQ(Error("arrow:ReleaseTrajectoryArrow()"), "");
    EXPECT_EQ(arrow->GetHead(), nullptr);
    // An empty free list shows that the head was deleted, not handed back for reuse.
    EXPECT_EQ(engine->GetArrowHeadPool()->GetFree().size(), 0u);
    // Deleting the same arrow twice must raise no error. A method called on it afterwards has to
    // fail with a Lua error instead of reaching the deleted object.
    EXPECT_EQ(Error("GameEngine:DeleteArrow(arrow) GameEngine:DeleteArrow(arrow)"), "");
    EXPECT_TRUE(engine->GetArrows().empty());
    EXPECT_NE(Error("arrow:IsVisible()"), "");

    // The in-game state's stop lets the pools go: new arrows share none.
    auto* const state = dynamic_cast<Zandor::GameEngineGameState*>(engine->GetGameState());
    ASSERT_NE(state, nullptr);
    state->Stop();
    EXPECT_EQ(engine->GetArrowHeadPool(), nullptr);
    EXPECT_EQ(engine->GetArrowBodyPool(), nullptr);
    // An arrow must also accept a trajectory and be deleted without error when there are no pools.
    EXPECT_EQ(Error("other = GameEngine:CreateArrow() other:SetTrajectory(pass) GameEngine:DeleteArrow(other)"), "");
    engine->GetTrajectoryManager().DeleteTrajectory("Pass");
}

// A pool whose definition the level lacks asks the level once: it warned at
// every step of every rebuild (438 MB of log in 90 s), and the walk back went
// on for every step.
TEST_F(BallElementTest, AnArrowPoolWithoutItsDefinitionAsksTheLevelOnce)
{
    // The capture starts before the pools exist, so it counts the warnings of creation and of all
    // three builds below, the first of which comes from SetTrajectory.
    TST::LogCapture log;
    GameTools::Trajectories::Trajectory* const pass = Straight(engine->GetTrajectoryManager(), "Pass", 1.0f, 100.0);
    State()->GetGlobals().SetObject("pass", pass->GetLuaObject(State()));
    ASSERT_EQ(Error("GameEngine:CreateArrowBodyPool('NoSuchPiece') GameEngine:CreateArrowHeadPool('NoSuchHead')"
                    " arrow = GameEngine:CreateArrow()"
                    " arrow:SetWantedArrowSize({wantedArrowBodyHeight = 0.01, wantedArrowHeadHeight = 20})"
                    " arrow:SetTrajectory(pass) arrow:UpdateTrajectoryParameters() arrow:UpdateTrajectoryParameters()"),
              "");
    ASSERT_EQ(engine->GetArrows().size(), 1u);
    const Zandor::TrajectoryArrow* const arrow = *engine->GetArrows().begin();
    EXPECT_TRUE(arrow->GetBody().empty());
    EXPECT_EQ(arrow->GetHead(), nullptr);
    // The dump is cut to 2000 characters so that a failure with a flood of warnings stays
    // readable.
    EXPECT_EQ(log.Count("CreateElement: no definition 'NoSuchPiece'", "WARN"), 1) << log.Dump().substr(0, 2000);
    EXPECT_EQ(log.Count("CreateElement: no definition 'NoSuchHead'", "WARN"), 1);
    EXPECT_EQ(engine->GetArrowBodyPool()->GetCreatedCount(), 0);
    EXPECT_EQ(Error("GameEngine:DeleteArrow(arrow)"), "");
    engine->GetTrajectoryManager().DeleteTrajectory("Pass");
}

// Uses the real court collision to produce rebounds, then moves the current time forward and
// checks that the answer moves from the first rebound to the second and at last to the
// trajectory's end.
TEST_F(BallElementTest, TheNextBounceIsTheCourtReboundStillAhead)
{
    // A drop on the court: the court callback files each rebound it announces.
    ASSERT_EQ(Error("Event:RegisterEventDef('OnBallRebound', {{name = '_ballReboundPos', type = Event.Vector()}})"
                    " Event:RegisterEventDef('OnBallRoll', {{name = '_ballRollPos', type = Event.Vector()}})"
                    " drop = TrajectoryManager:CreateTrajectory('Drop')"
                    " function drop:GetStopCollisionData() return nil end"
                    " drop:AddCollisionCallbackByName('BallFunction', 'BallCourtCollision', {groundRestitution = 0.5,"
                    " groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1, rollingBallFriction = 0.0008,"
                    " eventSource = 'Ball', eventDest = 'Referee_LUA'})"
                    " flight = TrajectoryManager:CreateTrajectoryFunction('BallFunction')"
                    " flight:Reset({ballRadius = 10}) flight:SetOrigin({0, 400, 0}) flight:SetOriginSpeed({0.5, 0, 0})"
                    " drop:Create(flight) ball:SetTrajectory(drop)"),
              "");
    GameTools::Trajectories::Trajectory* const drop = ball->GetTrajectory();
    ASSERT_NE(drop, nullptr);
    const double first = drop->GetNextCollisionDataTime("OnBallRebound");
    ASSERT_GT(first, 0.0);
    const SPM::V3d landing = drop->GetPosAt(first);
    // The position is that of the ball's centre, so on touching the court it lies one radius, 10,
    // above the ground.
    EXPECT_NEAR(landing.y, 10.0f, 0.05f);
    EXPECT_TRUE(Same(Vector("ball:GetNextBouncePos()"), landing));
    // Makes sure the answer above was the rebound and not the fallback to the trajectory's end.
    EXPECT_FALSE(Same(landing, Vector("ball:GetPosAtEndTrajectory()")));
    // Past the first rebound: the next one, relative to the current time.
    drop->SetCurrentTime(first + 1.0);
    const double second = drop->GetNextCollisionDataTime("OnBallRebound");
    ASSERT_GT(second, first);
    EXPECT_TRUE(Same(ball->GetNextBouncePos(), drop->GetPosAt(second)));
    // The ball keeps drifting along +x, so a later bounce lies further out.
    EXPECT_GT(ball->GetNextBouncePos().x, landing.x);
    // Past the last one: the trajectory's end.
    drop->SetCurrentTime(drop->GetEndTime());
    EXPECT_TRUE(Same(ball->GetNextBouncePos(), ball->GetPosAtEndTrajectory()));
    engine->GetTrajectoryManager().DeleteTrajectory("Drop");
}

// The counterpart of the outline test: with shading reported as unsupported, the holder's aura is
// a played effect and the outline attribute stays 0.
TEST_F(BallElementTest, WithoutShadingTheAuraIsTheEffect)
{
    // A flow that lives on: the effect plays until stopped.
    dir.WriteFile("Effects/Src/Player_Aura_A.vfa", "[Effect]\nnumFlows = 1\n[Flow0]\nlifeSpan = 0\n");
    // The definition was written under Effects/Src, while the search path names the Effects folder
    // above it.
    VFX::EffectDefinitionHandler::GetInstance()->AddEffectSearchPath(dir.Join("Effects"));
    VFX::SetCurrentEffectCreator(&creator);
    // Set as soon as the creator is registered, so TearDown cleans up even if a check below fails.
    effects = true;
    Zandor::Agent::SetShadingSupport(+[] { return false; });
    {
        HSM::HsmAgentHolderLua* const a = Ghost("Mmax_A", 1);
        HSM::HsmAgentHolderLua* const b = Ghost("Mmax_B", 2);
        ball->SetGhostHavingTheBall(dynamic_cast<Zandor::HsmGhost*>(a->GetAgent()));
        EXPECT_TRUE(AuraPlays(PlayerOf(a)));
        EXPECT_FALSE(AuraPlays(PlayerOf(b)));
        EXPECT_EQ(PlayerOf(a)->GetAttribute(LSD::Key::IsOutlined), 0.0);
        // The pass moves the aura over.
        ball->SetGhostHavingTheBall(dynamic_cast<Zandor::HsmGhost*>(b->GetAgent()));
        EXPECT_FALSE(AuraPlays(PlayerOf(a)));
        EXPECT_TRUE(AuraPlays(PlayerOf(b)));
        ball->SetGhostHavingTheBall(nullptr);
        EXPECT_FALSE(AuraPlays(PlayerOf(b)));
        engine->DeleteHsmAgent(a, true);
        engine->DeleteHsmAgent(b, true);
    }
}

} // namespace
