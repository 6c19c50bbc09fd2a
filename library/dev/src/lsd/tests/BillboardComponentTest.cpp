// The name billboard, chat balloon and player icon above an element.
#include "library/dev/src/lsd/BillboardComponent.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class BillboardComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every character 8 pixels wide.
        GUI::FontHandler::GetInstance()->AddFont("FontNPC", new GUI::FixedMetricFont(16.0f, 8.0f, 16.0f, nullptr));
        world.parameters[LSD::Parameters::RenderInterface] = LSD::Parameters::Value::Of(true);
        element.reset(world.Make());
        billboard = element->GetBillboardComponent();
    }
    void TearDown() override
    {
        element.reset();
        GUI::FontHandler::ReleaseInstance();
    }

    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> element;
    LSD::BillboardComponent* billboard = nullptr;
};

TEST_F(BillboardComponentTest, ChatBalloonWrapsAndEndsAtItsLineLimit)
{
    billboard->SetChatBalloonText("hello", 20, 2);
    EXPECT_EQ(billboard->GetChatBalloonLines(), std::vector<std::string>({"hello"}));

    // Eight characters wide: the long text wraps, the second line ends it.
    billboard->SetChatBalloonText("one two three four five six seven", 8, 2);
    const std::vector<std::string>& lines = billboard->GetChatBalloonLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find("..."), std::string::npos);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "...");

    // A line limit of 0 counts as 1; a length limit past the wide text is cut to it.
    billboard->SetChatBalloonText("one two three four five six seven", 8, 0);
    ASSERT_EQ(billboard->GetChatBalloonLines().size(), 1u);
    EXPECT_EQ(billboard->GetChatBalloonLines()[0].substr(billboard->GetChatBalloonLines()[0].size() - 3), "...");
    billboard->SetChatBalloonText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 8, 3);
    EXPECT_EQ(billboard->GetChatBalloonLines().size(), 1u);
}

TEST_F(BillboardComponentTest, ChatBalloonGoesOnTheFrameItsTimeRunsOut)
{
    world.computations.delta = 1000;
    billboard->SetChatBalloonText("hello", 20, 2);
    for (int i = 0; i < 4; ++i)
        element->Compute();
    EXPECT_TRUE(billboard->HasChatBalloon());
    element->Compute();
    EXPECT_FALSE(billboard->HasChatBalloon());
    EXPECT_TRUE(billboard->GetChatBalloonLines().empty());

    // A new text restarts the time.
    billboard->SetChatBalloonText("again", 20, 2);
    world.computations.delta = 4999;
    element->Compute();
    billboard->SetChatBalloonText("and again", 20, 2);
    element->Compute();
    EXPECT_TRUE(billboard->HasChatBalloon());
}

TEST(BillboardCells, IconAndLineImageRectangles)
{
    SPM::V2d a, b;
    ASSERT_TRUE(LSD::BillboardComponent::GetIconCell(5, 4, a, b));
    EXPECT_FLOAT_EQ(a.x, 0.25f);
    EXPECT_FLOAT_EQ(a.y, 0.25f);
    EXPECT_FLOAT_EQ(b.x, 0.5f);
    EXPECT_FLOAT_EQ(b.y, 0.5f);
    EXPECT_FALSE(LSD::BillboardComponent::GetIconCell(5, 0, a, b));

    // 64 x 32 in cells of 16 x 8: four columns.
    ASSERT_TRUE(LSD::BillboardComponent::GetLineImageCell(5, 16, 8, 64, 32, a, b));
    EXPECT_FLOAT_EQ(a.x, 0.25f);
    EXPECT_FLOAT_EQ(a.y, 0.25f);
    EXPECT_FLOAT_EQ(b.x, 0.5f);
    EXPECT_FLOAT_EQ(b.y, 0.5f);
    // No whole cell: no image.
    EXPECT_FALSE(LSD::BillboardComponent::GetLineImageCell(5, 0, 8, 64, 32, a, b));
    EXPECT_FALSE(LSD::BillboardComponent::GetLineImageCell(5, 128, 8, 64, 32, a, b));
    EXPECT_FALSE(LSD::BillboardComponent::GetLineImageCell(5, 16, 8, 0, 0, a, b));
}

TEST_F(BillboardComponentTest, ScriptOffsetSurvivesResetsAndRenders)
{
    element->SetModel(new LSDTest::FakeModel);
    element->SetPos(SPM::V3d(0, 10, 0));
    billboard->SetNamePositionOffset(SPM::V3d(0, 12, 0));
    billboard->EnableRenderName();
    element->Reset();
    billboard->OnRendered(nullptr);
    EXPECT_EQ(billboard->GetNameOffset(), SPM::V3d(0, 12, 0));

    // A zero offset on a fresh element leaves the default to the first render.
    std::unique_ptr<LSDTest::TestElement> fresh(world.Make("fresh"));
    fresh->SetPos(SPM::V3d(0, 10, 0));
    LSD::BillboardComponent* other = fresh->GetBillboardComponent();
    other->SetNamePositionOffset(SPM::V3d());
    EXPECT_FALSE(other->HasCustomOffset());
    // Not before the model is there.
    other->OnRendered(nullptr);
    EXPECT_TRUE(other->GetNameOffset().IsZero());
    fresh->SetModel(new LSDTest::FakeModel);
    other->OnRendered(nullptr);
    EXPECT_EQ(other->GetNameOffset(), other->GetDefaultNamePosition());
    EXPECT_GT(other->GetNameOffset().y, 0.0f);
}

TEST_F(BillboardComponentTest, RealNameReplacesOnlyTheFirstLine)
{
    billboard->SetRealName("Bob");
    billboard->AddNameLine("Title", 0.75f);
    billboard->AddNameLine("Club", 0.75f);
    billboard->SetRealName("Robert");
    ASSERT_EQ(billboard->GetLineCount(), 3u);
    EXPECT_EQ(billboard->GetLine(0).text, "Robert");
    EXPECT_EQ(billboard->GetLine(1).text, "Title");
    EXPECT_EQ(billboard->GetLine(2).text, "Club");

    // Out of range and zero values change nothing.
    billboard->SetNameLineScale(7, 2.0f);
    billboard->SetNameLineScale(1, 0.0f);
    EXPECT_FLOAT_EQ(billboard->GetLine(1).scale, 0.75f);
    billboard->SetNameColor(0xFF00FF00u);
    EXPECT_EQ(billboard->GetLine(2).colour, 0xFF00FF00u);
    billboard->RemoveNameLine();
    billboard->ClearNameLines();
    EXPECT_EQ(billboard->GetLineCount(), 0u);
    EXPECT_EQ(billboard->GetText(), "");
}

TEST_F(BillboardComponentTest, LuaMethodsCheckTheirArguments)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    LSDTest::FakeComputations computations;
    computations.state = state;
    {
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {}"), 0);
        std::unique_ptr<LSDTest::TestElement> npc(
            new LSDTest::TestElement(&world.parameters, &computations, &world.render));
        npc->SetElementName("npc");
        npc->Initialize(world.definition);
        LuaPlus::LuaObject all = state->GetGlobal("All");
        npc->InitLuaObject(all);
        ASSERT_EQ(state->DoString("local b = All.npc.components.Billboard\n"
                                  "b:SetRealName('Ann')\n"
                                  "b:AddNameLine('Guide', 0.5)\n"
                                  "b:SetNameLineText(1, 'Host')\n"
                                  "b:SetPlayerIconTexture('Icons', 4)\n"
                                  "b:AddPlayerIcon(5)\n"
                                  "b:SetPlayerIconScale(2)\n"
                                  "name = b:GetRealName()\n"),
                  0);
        EXPECT_EQ(std::string(state->GetGlobal("name").GetString()), "Ann");
        LSD::BillboardComponent* component = npc->GetBillboardComponent();
        ASSERT_EQ(component->GetLineCount(), 2u);
        EXPECT_EQ(component->GetLine(1).text, "Host");
        EXPECT_FLOAT_EQ(component->GetLine(1).scale, 0.5f);
        EXPECT_TRUE(component->HasPlayerIcon());

        ASSERT_EQ(state->DoString("ok, message = pcall(function() All.npc.components.Billboard:SetRealName({}) end)\n"
                                  "ok2, message2 = pcall(function()\n"
                                  "  All.npc.components.Billboard:SetChatBalloonText('x', 'y', 1) end)\n"),
                  0);
        EXPECT_FALSE(state->GetGlobal("ok").GetBoolean());
        EXPECT_NE(std::string(state->GetGlobal("message").GetString()).find("bad argument"), std::string::npos);
        EXPECT_NE(std::string(state->GetGlobal("message2").GetString()).find("bad argument"), std::string::npos);
        all.Reset();
    }
    LuaPlus::LuaState::Destroy(state);
    LUA::ResetMetatableCaches();
}

TEST_F(BillboardComponentTest, RenderedElementQueuesItsShownBillboardsUntilItGoes)
{
    DPY::NullRenderer* const renderer = new DPY::NullRenderer;
    DPY::Core::GetInstance()->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    {
        Renderer::RenderEngine engine;
        LSD::GetElementEngineServices().renderEngine = &engine;
        element->SetModel(new LSDTest::FakeModel);
        billboard->SetRealName("Bob");
        billboard->SetChatBalloonText("hello", 20, 2);
        // The name is drawn only once enabled.
        billboard->OnRendered(nullptr);
        EXPECT_EQ(engine.GetTextBillboards().size(), 1u);
        billboard->EnableRenderName();
        billboard->OnRendered(nullptr);
        EXPECT_EQ(engine.GetTextBillboards().size(), 3u);

        // Off with the interface switch, and with the hiding switch while the interface is on.
        world.parameters[LSD::Parameters::RenderInterface] = LSD::Parameters::Value::Of(false);
        billboard->OnRendered(nullptr);
        EXPECT_EQ(engine.GetTextBillboards().size(), 3u);
        world.parameters[LSD::Parameters::RenderInterface] = LSD::Parameters::Value::Of(true);
        world.parameters[LSD::Parameters::HideBillboards] = LSD::Parameters::Value::Of(true);
        billboard->OnRendered(nullptr);
        EXPECT_EQ(engine.GetTextBillboards().size(), 3u);
        world.parameters[LSD::Parameters::RenderInterface] = LSD::Parameters::Value::Of(false);
        world.parameters[LSD::Parameters::HideBillboards] = LSD::Parameters::Value::Of(false);

        // A replaced balloon and a deleted element leave nothing freed behind.
        // (The balloon was queued twice, the name once.)
        billboard->SetChatBalloonText("again", 20, 2);
        EXPECT_EQ(engine.GetTextBillboards().size(), 1u);
        element.reset();
        EXPECT_TRUE(engine.GetTextBillboards().empty());
        LSD::GetElementEngineServices().renderEngine = nullptr;
    }
    DPY::Core::ReleaseInstance();
}

} // namespace
