/*
 * Drives the dialog that shows an earlier screenshot with an arrow at the mouse, and that on a
 * click takes a new screenshot and hands its path to a Lua callback. The fixture replaces
 * everything outside the dialog: the mouse position comes from two globals, textures from a loader
 * that knows a single path, and new screenshots from a hook that notes the folder it was asked
 * for. Tests go through Open and then fire the GUI events by hand.
 */
#include "library/dev/src/qal/ScreenshotAnnotater.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/GraphLayer.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/qal/ApplicationParameters.h"

namespace {

// These globals keep their values from one test to the next, so a test that depends on the
// position sets it first.
int mouseX = 0;
int mouseY = 0;
bool ReadMouse(int& x, int& y)
{
    x = mouseX;
    y = mouseY;
    return true;
}

class ScreenshotAnnotaterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true);
        gui = GUI::WindowHandler::GetInstance();
        parameters = QAL::ApplicationParameters::GetInstance();
        // The hook captures the fixture, and TearDown releases the parameters that hold it before
        // the fixture is destroyed.
        parameters->SetScreenshotHook([this](const std::string& directory) {
            asked = directory;
            return std::string("/shots/new.png");
        });
        QAL::ScreenshotAnnotater::SetMousePositionSource(&ReadMouse);
        GUI::TextureHandler::SetLoader([](const std::string& path) {
            return path == "/shots/old.png" ? std::make_shared<GUI::Texture>(800, 600) : nullptr;
        });
    }
    void TearDown() override
    {
        GUI::TextureHandler::SetLoader(nullptr);
        QAL::ScreenshotAnnotater::SetMousePositionSource(nullptr);
        QAL::ApplicationParameters::ReleaseInstance();
        // Pops dialogs that a failed test left open while the Lua state still exists, because an
        // open dialog keeps its annotater, which was created with a Lua object.
        while (!gui->GetRootHandler().IsEmpty())
            gui->GetRootHandler().Pop();
        GUI::WindowHandler::ReleaseInstance();
        LuaPlus::LuaState::Destroy(state);
    }

    // The code must set the global "callback", which is read right after it runs; DoString returns
    // 0 on success.
    std::shared_ptr<QAL::ScreenshotAnnotater> Open(const std::string& path, const char* callbackCode)
    {
        EXPECT_EQ(state->DoString(callbackCode), 0);
        auto annotater = QAL::ScreenshotAnnotater::Create(path, state->GetGlobals()["callback"]);
        annotater->Show(state);
        return annotater;
    }

    LuaPlus::LuaState* state = nullptr;
    GUI::WindowHandler* gui = nullptr;
    QAL::ApplicationParameters* parameters = nullptr;
    std::string asked;
};

TEST_F(ScreenshotAnnotaterTest, TheArrowFollowsTheMouseOverTheScreenshot)
{
    mouseX = 100;
    mouseY = 50;
    auto annotater = Open("/shots/old.png", "callback = nil");
    // Fixes the layer at the texture's size, so the coordinates expected below can be worked out.
    annotater->GetArrowLayer()->SetMinimumSize(800, 600);
    EXPECT_EQ(gui->GetRootHandler().GetTop(), annotater->GetDialog());
    EXPECT_EQ(annotater->GetArrowLayer()->GetEnabledColor(), 0xFFFF0000u);
    EXPECT_EQ(annotater->GetShadowLayer()->GetEnabledColor(), 0xFF000000u);
    ASSERT_TRUE(annotater->GetBackground()->ShowsTexture());
    const GUI::TextureProperties* const shown = annotater->GetBackground()->GetShownTexture();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetName(), "SnapShot");
    EXPECT_EQ(shown->GetRight(), 800.0f);
    EXPECT_EQ(shown->GetBottom(), 600.0f);

    mouseX = 200;
    mouseY = 100;
    // The event's own arguments are 0, 0, yet the arrow lands at the mouse: the position comes
    // from ReadMouse.
    annotater->GetArrowLayer()->CallXY("mouse_move()", 0, 0);
    // Still one store after the move: the arrow drawn on opening is replaced, not added to.
    ASSERT_EQ(annotater->GetArrowLayer()->GetStores().size(), 1u);
    ASSERT_EQ(annotater->GetShadowLayer()->GetStores().size(), 1u);
    const GUI::GraphDataStore& arrow = *annotater->GetArrowLayer()->GetStores()[0];
    const GUI::GraphDataStore& shadow = *annotater->GetShadowLayer()->GetStores()[0];
    // The y axis is flipped: mouse (200, 100) on a layer 600 high becomes (200, 500). The shaft
    // runs from (180, 520) to (220, 480), centred on that point, and (200, 510) and (190, 500) are
    // the ends of the head at (180, 520).
    const std::vector<std::pair<float, float>> expected = {{200, 510}, {180, 520}, {220, 480}, {180, 520}, {190, 500}};
    auto pairs = [](const GUI::GraphDataStore& store) {
        std::vector<std::pair<float, float>> seen;
        for (const SPM::V2d& point : store.GetPoints())
            seen.emplace_back(point.x, point.y);
        return seen;
    };
    EXPECT_EQ(pairs(arrow), expected);
    EXPECT_EQ(pairs(shadow), expected);
    EXPECT_EQ(arrow.GetDataRect().x, 0.0f);
    // The shadow has the same points as the arrow; only its data rectangle is moved by one unit
    // each way.
    EXPECT_EQ(shadow.GetDataRect().x, 1.0f);
    EXPECT_EQ(shadow.GetDataRect().y, 1.0f);
    EXPECT_EQ(arrow.GetDataRect().width, 800.0f);
    EXPECT_EQ(arrow.GetDataRect().height, 600.0f);
    // The open dialog keeps its annotater until it closes.
    annotater->Close();
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());
}

TEST_F(ScreenshotAnnotaterTest, AClickTakesTheScreenshotAndCallsBack)
{
    auto annotater = Open("/shots/old.png", "function callback(path) received = path end");
    annotater->GetArrowLayer()->CallMouseButton("clicked()", 0);
    // The new screenshot is asked for in the folder of the one shown: "/shots/old.png" gives
    // "/shots".
    EXPECT_EQ(asked, "/shots");
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());
    EXPECT_EQ(std::string(state->GetGlobals()["received"].GetString()), "/shots/new.png");
}

TEST_F(ScreenshotAnnotaterTest, NoFunctionNoTextureAndEscape)
{
    // The callback is a number and the texture is unknown to the loader. The arrow is still drawn,
    // and a click still takes the screenshot and closes the dialog without calling anything.
    auto annotater = Open("/shots/missing.png", "callback = 12");
    EXPECT_FALSE(annotater->GetBackground()->ShowsTexture());
    EXPECT_EQ(annotater->GetArrowLayer()->GetStores().size(), 1u);
    annotater->GetArrowLayer()->CallMouseButton("clicked()", 0);
    EXPECT_EQ(asked, "/shots");
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());

    // The click above filled this in; it is cleared so that the check after quitting means
    // something.
    asked.clear();
    auto escaped = Open("/shots/old.png", "function callback(path) received = path end");
    escaped->GetDialog()->OnQuit();
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());
    EXPECT_TRUE(asked.empty());
    // The callback was a real function this time, so a nil here shows that quitting never called
    // it.
    EXPECT_TRUE(state->GetGlobals()["received"].IsNil());
}

} // namespace
