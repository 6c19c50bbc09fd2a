// The "GUI" Lua table: the root stack from scripts and the mouse position.
#include <gtest/gtest.h>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Scripts work on the handler's "GUI" table, and the C++ side then checks the root stack or the
// globals they left. SetUp registers the table before a script can run, and a root registered
// under a name becomes a field of it. TearDown empties the stack before it releases the handler.
class WindowHandlerLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    void SetUp() override
    {
        gui = GUI::WindowHandler::GetInstance();
        gui->RegisterLuaMethods(state);
    }
    void TearDown() override
    {
        gui->GetRootHandler().PopAll();
        GUI::WindowHandler::ReleaseInstance();
    }
    GUI::WindowHandler* gui = nullptr;
};

TEST_F(WindowHandlerLuaTest, PushAndPopRootsFromScripts)
{
    TST::LogCapture capture;
    Run("GUI.PopRoot()");
    EXPECT_TRUE(capture.Contains("Trying to pop from an empty root stack", "WARN"));
    // The warning takes the place of the usual report, so the call has to stop before it pops.
    EXPECT_FALSE(capture.Contains("Popping", "INFO"));

    GUI::Root menu;
    menu.RegisterInLua(state, "Menu");
    Run("GUI.PushRoot(GUI.Menu) top = GUI.GetTopDialog()");
    EXPECT_EQ(gui->GetRootHandler().GetTop(), &menu);
    // The script gets the root's own table back, the one GetLuaObject gives, and no new wrapper.
    EXPECT_TRUE(Global("top") == menu.GetLuaObject(state));
    Run("GUI.PopAllRoots() empty = GUI.GetTopDialog()");
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());
    EXPECT_TRUE(Global("empty").IsNil());
}

TEST_F(WindowHandlerLuaTest, OnlyARootsOwnTablePassesForARoot)
{
    GUI::Root menu;
    menu.RegisterInLua(state, "Menu");
    GUI::Frame frame;
    frame.SetName("Button");
    Expose("button", frame);
    // A widget table, a copy of the root's fields, a forged address, a number.
    Run("GUI.PushRoot(button)\n"
        "local copy = {} for k, v in pairs(GUI.Menu) do copy[k] = v end GUI.PushRoot(copy)\n"
        "GUI.PushRoot({__object = button.__object}) GUI.PushRoot(3) GUI.PushRoot()");
    // The copy has the fields of the real table and is still refused, so the fields alone cannot
    // be the proof.
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());
}

TEST_F(WindowHandlerLuaTest, TheSecondRegistrationUnderANameKeepsTheTable)
{
    GUI::Root first;
    GUI::Root second;
    first.RegisterInLua(state, "Same");
    second.RegisterInLua(state, "Same");
    Run("GUI.PushRoot(GUI.Same)");
    // The later registration wins: the name now leads to the second root.
    EXPECT_EQ(gui->GetRootHandler().GetTop(), &second);
    // An empty name publishes under the content's name.
    GUI::Root unnamed;
    unnamed.RegisterInLua(state, "");
    EXPECT_EQ(unnamed.GetName(), "Root");
    Run("assert(GUI.Root ~= nil)");
}

TEST_F(WindowHandlerLuaTest, MousePositionIsMirroredRightToLeft)
{
    gui->SetScreenSize(1024, 768);
    EXPECT_EQ(gui->MirrorX(100), 100);
    gui->SetRightToLeft(true);
    EXPECT_EQ(gui->MirrorX(100), 924);
    // Without input devices the mouse is at the origin, mirrored too.
    Run("x, y = GUI.GetMousePos()");
    // Mirroring is width minus x, so 0 becomes 1024, just as 100 became 924 above; y is not
    // changed.
    EXPECT_EQ(Global("x").GetNumber(), 1024.0);
    EXPECT_EQ(Global("y").GetNumber(), 0.0);
}

} // namespace
