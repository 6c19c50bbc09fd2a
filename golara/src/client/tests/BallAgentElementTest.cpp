// The ball game's agents on level elements made from definitions: a ghost on
// its "Avatar" element, the matrices of its markers and of the ball's shadow.
#include <string>

#include <gtest/gtest.h>

#include "golara/src/client/GolaraGameEngine.h"
#include "golara/src/client/GolaraInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "golara/src/client/tests/support/SoccerModuleFixture.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "zandor/src/Agent.h"
#include "zandor/src/AvatarMarkerComponent.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/Match.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/LuaChunk.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// The players' definition of the sample data, without its model.
const char* const kAvatarDefinition = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<defs><def type=\"agent\" name=\"Avatar\"></def></defs>\n";

// Compares one matrix row by component, within 0.0001. The checks do not stop the test, so a wrong
// row shows all its wrong components at once, labelled with what.
void ExpectRow(const SPM::V3d& row, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(row.x, x, 1e-4f) << what;
    EXPECT_NEAR(row.y, y, 1e-4f) << what;
    EXPECT_NEAR(row.z, z, 1e-4f) << what;
}

const SPM::Mtx4x3& MatrixOf(LSD::Element* element) { return element->GetTransform().GetLocalMatrix(); }

// Runs the soccer module with an emptied level and an "Avatar" definition on disk, which
// GameEngine:CreateGhost needs for a ghost's element.
class BallAgentElementTest : public GolaraTest::SoccerModuleFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base's SetUp, so it has to be looked
        // for before the level is used.
        GolaraTest::SoccerModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        // An empty level holds (and deletes) what the test makes.
        level->ClearLevel();
        // The level finds "<name>.def" in the dynamic definitions too.
        dir.WriteFile("defs/Avatar.def", kAvatarDefinition);
        // Must come before the look-up below, which finds Avatar.def through this directory.
        LSD::SetDynamicDefinitionsDirectory(dir.Join("defs"));
        // As a level's loading does for the definitions it names.
        ASSERT_NE(level->FindDefinition("Avatar"), level->GetEmptyDefinition());
    }
    void TearDown() override
    {
        // The directory is set through a free function and not on the fixture, so it is reset here
        // to keep it from the next test.
        LSD::SetDynamicDefinitionsDirectory("");
        ArborTest::ModuleFixture::TearDown();
    }

    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    // A Lua error fails the test with its text and the chunk. The assertion leaves only this
    // helper; the calling test goes on.
    void Run(const std::string& code) { ASSERT_EQ(TST::LuaChunkError(State(), code), "") << code; }

};

// Follows the links of one ghost on team 2 in both directions: level to element, element to agent,
// team to agent and agent back to element. Deleting the ghost from Lua must then undo them: the
// element is deleted once, the name finds nothing and the team is empty.
TEST_F(BallAgentElementTest, AGhostLivesOnItsAvatarElementAndTakesItAlongWhenDeleted)
{
    TST::LogCapture log;
    Run("ghost = GameEngine:CreateGhost('Mmax_A', 2)");
    auto* const element = dynamic_cast<Zandor::Agent*>(level->FindElement("Mmax_A"));
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->hsmAgent, nullptr);
    ASSERT_NE(engine->GetMatch(), nullptr);
    const Zandor::Match& match = *engine->GetMatch();
    ASSERT_EQ(match.GetTeam(2).size(), 1u);
    EXPECT_EQ(match.GetTeam(2).front(), element->hsmAgent);
    EXPECT_TRUE(match.GetTeam(1).empty());
    EXPECT_EQ(static_cast<LSD::Element*>(element->hsmAgent->GetPlayerElement()), static_cast<LSD::Element*>(element));

    Run("GameEngine:DeleteHsmAgent(ghost) found = GameEngine:GetAgentByName('Mmax_A')");
    EXPECT_EQ(log.Count("DeleteElement( 'Mmax_A' )", "DEBUG"), 1);
    EXPECT_EQ(level->FindElement("Mmax_A"), nullptr);
    EXPECT_TRUE(State()->GetGlobals()["found"].IsNil());
    EXPECT_TRUE(match.GetTeam(2).empty());
}

TEST_F(BallAgentElementTest, TheGpsArrowIsDrawnBackAlongItsDirectionAndDoubledWithTheBall)
{
    // The definitions must exist before CreateMarkers names them. The empty last name below asks
    // for no red card.
    for (const char* definition : {"Ring", "BallRing", "Arrow", "Gps"})
        ASSERT_NE(level->InitializeWithoutFile(definition), nullptr);
    Run("ghost = GameEngine:CreateGhost('Mmax_A', 1) ghost:CreateMarkers('ff00ff00', 'Ring', 'BallRing', 'Arrow', 'Gps', '')");
    LSD::Element* const element = level->FindElement("Mmax_A");
    ASSERT_NE(element, nullptr);
    auto* const markers = dynamic_cast<Zandor::AvatarMarkerComponent*>(element->GetComponent("AvatarMarker"));
    ASSERT_NE(markers, nullptr);
    ASSERT_NE(markers->GetGpsArrow(), nullptr);
    // Scale 2, offset 10, height 5. Without the ball the arrow stands 10 × 2 = 20 behind the
    // player, at z 180; with it the scale doubles to 4 and the arrow stands 40 behind, at z 160.
    markers->SetGPSArrowParameters(2.0f, 10.0f, 5.0f, 0x80);

    struct Case
    {
        bool hasBall;
        float scale;
        float backZ;
    };
    // At (100, 0, 200) facing +Z: drawn back by offset × scale, raised by the height.
    for (const Case& c : {Case{false, 2.0f, 180.0f}, Case{true, 4.0f, 160.0f}}) {
        SCOPED_TRACE(c.hasBall);
        // Replacing the function in the ghost's Lua table is enough to switch the case, because
        // the component asks the script who has the ball.
        Run(std::string("function ghost:HasBall() return ") + (c.hasBall ? "true" : "false") + " end");
        markers->UpdateGPSArrow(true, SPM::V3d(100.0f, 0.0f, 200.0f), SPM::V3d(0.0f, 0.0f, 1.0f));
        EXPECT_FALSE(Zandor::AvatarMarkerComponent::IsHidden(markers->GetGpsArrow()));
        const SPM::Mtx4x3& m = MatrixOf(markers->GetGpsArrow());
        ExpectRow(m.right, c.scale, 0.0f, 0.0f, "right");
        ExpectRow(m.up, 0.0f, c.scale, 0.0f, "up");
        ExpectRow(m.at, 0.0f, 0.0f, c.scale, "at");
        ExpectRow(m.pos, 100.0f, 5.0f, c.backZ, "pos");
    }
    // Facing +X the at row follows the direction.
    markers->UpdateGPSArrow(true, SPM::V3d(0.0f, 0.0f, 0.0f), SPM::V3d(1.0f, 0.0f, 0.0f));
    // The ghost still has the ball from the last case, so the scale is 4 and the position 0 − 10 ×
    // 4 = −40.
    ExpectRow(MatrixOf(markers->GetGpsArrow()).at, 4.0f, 0.0f, 0.0f, "at along X");
    ExpectRow(MatrixOf(markers->GetGpsArrow()).pos, -40.0f, 5.0f, 0.0f, "pos along X");
    markers->UpdateGPSArrow(false, SPM::V3d(), SPM::V3d(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Zandor::AvatarMarkerComponent::IsHidden(markers->GetGpsArrow()));

    // Without a physics camera the arrow above the player keeps its matrix.
    Run("ghost:ShowPlayerArrowHead()");
    SPM::Mtx4x3 kept = SPM::Mtx4x3::Identity();
    kept.pos = SPM::V3d(1.0f, 2.0f, 3.0f);
    // A position that serves as a mark: if Compute wrote the matrix, (1, 2, 3) would be gone.
    markers->GetArrowHead()->SetMatrix(kept);
    markers->SetPlayerArrowParameters(1.5f, 180.0f);
    markers->Compute();
    ExpectRow(MatrixOf(markers->GetArrowHead()).pos, 1.0f, 2.0f, 3.0f, "arrow kept");
    ExpectRow(MatrixOf(markers->GetArrowHead()).right, 1.0f, 0.0f, 0.0f, "arrow kept");
    Run("GameEngine:DeleteHsmAgent(ghost)");
}

// Runs the shadow component without a ghost or a match: one element plays the ball, a second the
// shadow.
TEST_F(BallAgentElementTest, TheShadowScalesWithTheBallsHeightOnTheGround)
{
    ASSERT_NE(level->InitializeWithoutFile("Shadow"), nullptr);
    LSD::Element* const ball = level->CreateElement("Shadow", "Ball", true);
    LSD::Element* const shadow = level->CreateElement("Shadow", "BallShadowBall", true);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(shadow, nullptr);
    auto* const component = new Zandor::BallShadowComponent;
    ball->AddComponent(component);
    component->SetShadow(shadow);
    // The height is in centimetres, so 200 counts as 2 m in the scale.
    ball->SetPos(SPM::V3d(10.0f, 200.0f, 30.0f));

    struct Case
    {
        float base;
        float perHeight;
        // Expected scale, (base + perHeight × 2) / 10: for the second case (1 + 0.5 × 2) / 10 =
        // 0.2.
        float diagonal;
    };
    // Default scale 1: 0.1; 2 m high with 1 + 0.5 a metre: 0.2; 0 + 3 a metre: 0.6.
    for (const Case& c : {Case{1.0f, 0.0f, 0.1f}, Case{1.0f, 0.5f, 0.2f}, Case{0.0f, 3.0f, 0.6f}}) {
        SCOPED_TRACE(c.perHeight);
        component->SetScaleParameters(c.base, c.perHeight);
        component->Compute();
        const SPM::Mtx4x3& m = MatrixOf(shadow);
        ExpectRow(m.right, c.diagonal, 0.0f, 0.0f, "right");
        ExpectRow(m.up, 0.0f, c.diagonal, 0.0f, "up");
        ExpectRow(m.at, 0.0f, 0.0f, c.diagonal, "at");
        // On the ground under the ball.
        ExpectRow(m.pos, 10.0f, 0.0f, 30.0f, "pos");
    }
    // The component still refers to the shadow, so it is taken off before the shadow is deleted.
    ball->RemoveComponent("BallShadow");
    level->DeleteElement(shadow);
    level->DeleteElement(ball);
}

} // namespace
