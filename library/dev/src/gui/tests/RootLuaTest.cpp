// The window handler's drawing context, sounds and Lua table, and a root's
// Lua face: its registry object, the widget look-up and its methods.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

// Drives the GUI's Lua tables through short scripts and checks the results from C++, then checks
// the window handler's drawing and sound without Lua. The fixture attaches the handler to the Lua
// state and sets a 1024x768 screen. Its tests register roots under names in the GUI table, run
// chunks with Run and read the answers back with Global. The handler is a shared singleton that
// each test must release, and the two plain tests at the end set up and tear down the renderer or
// sound manager around it themselves.
class RootLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    RootLuaTest() : gui(GUI::WindowHandler::GetInstance())
    {
        gui->RegisterLuaMethods(state);
        gui->SetScreenSize(1024, 768);
    }
    // Runs before the base fixture's destructor, so the Lua state is still there when the handler
    // lets go of it. The handler must drop the state first, because it is released on the next
    // line.
    ~RootLuaTest() override
    {
        gui->RegisterLuaMethods(nullptr);
        GUI::WindowHandler::ReleaseInstance();
    }

    // The frame is handed over to the root's content; the returned pointer is only for comparing
    // and adjusting, and no test deletes it.
    GUI::Frame* AddFrame(GUI::Root& root, const std::string& frameName)
    {
        GUI::Frame* const frame = new GUI::Frame;
        frame->SetName(frameName);
        root.GetContent().Insert(frame);
        return frame;
    }

    GUI::WindowHandler* gui;
};

TEST_F(RootLuaTest, FieldsOfARootTableAreItsMethodsThenItsWidgets)
{
    GUI::Root root;
    root.RegisterInLua(state, "Menu");
    GUI::Frame* const ok = AddFrame(root, "OkButton");
    // Named like a root method on purpose: the method has to win the look-up, so menu.Find stays a
    // function and this frame is hidden behind it.
    AddFrame(root, "Find");
    Run("menu = GUI.Menu\n"
        "missing = menu.NoSuchWidget\n"
        "ok = menu.OkButton\n"
        "findIsMethod = type(menu.Find) == 'function'\n"
        "found = menu:Find('Ok.*')\n"
        "width = menu:GetWidth()\n"
        "same = GUI:GetTopDialog() == nil");
    EXPECT_TRUE(Global("missing").IsNil());
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("ok")), ok);
    EXPECT_TRUE(Global("findIsMethod").GetBoolean());
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("found")), ok);
    // The next test gets the same -1 from the table of a deleted root, so this value alone does
    // not tell a live root from a dead one.
    EXPECT_EQ(Global("width").GetNumber(), -1.0);
    // Registering a root does not push it, so the handler has no top dialog here.
    EXPECT_TRUE(Global("same").GetBoolean());
}

TEST_F(RootLuaTest, TheRegistryObjectIsMadeOnceAndOutlivedSafely)
{
    GUI::Root* const root = new GUI::Root;
    root->RegisterInLua(state, "Menu");
    gui->GetRootHandler().Push(root);
    // rawequal skips metamethods, so it proves that both calls gave the very same table. The pop
    // and push then send the root through Lua and back, which works only if the table still leads
    // to the C++ object.
    Run("first = GUI:GetTopDialog() second = GUI:GetTopDialog() same = rawequal(first, second)\n"
        "GUI:PopRoot() GUI:PushRoot(first)");
    EXPECT_TRUE(Global("same").GetBoolean());
    EXPECT_EQ(gui->GetRootHandler().GetTop(), root);
    // Popped before the delete, so the handler's stack keeps no pointer to the freed root.
    gui->GetRootHandler().Pop();
    delete root;
    // The tables outlive the root: methods and pushes find nothing.
    Run("w = first:GetWidth() GUI:PushRoot(first) first:Close()");
    EXPECT_EQ(Global("w").GetNumber(), -1.0);
    // The pop above emptied the stack, so it stays empty only if the script's PushRoot on the dead
    // table pushed nothing.
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());
}

// A root freed and another made in its memory: the old table's methods and
// widget look-up reach nothing of the new root.
TEST_F(RootLuaTest, TheFunctionsOfAFreedRootMissARootMadeInItsPlace)
{
    // One buffer gives both roots the same address, so a look-up that compared addresses alone
    // would take the second root for the first. Placement new means the destructors are called by
    // hand and nothing is deleted.
    alignas(GUI::Root) unsigned char memory[sizeof(GUI::Root)];
    GUI::Root* const first = new (memory) GUI::Root;
    first->RegisterInLua(state, "Old");
    AddFrame(*first, "OkButton");
    // Keeps the Find function itself as well as the table, so that both ways in are tried later:
    // the field look-up on old and a direct call of the saved function.
    Run("old = GUI.Old find = old.Find before = old.OkButton ~= nil");
    EXPECT_TRUE(Global("before").GetBoolean());
    first->~Root();
    GUI::Root* const next = new (memory) GUI::Root;
    // The new root gets a widget of the same name, so a stale table that reached it would yield a
    // widget instead of nil.
    AddFrame(*next, "OkButton");
    Run("after = old.OkButton found = find(old, 'Ok.*')");
    EXPECT_TRUE(Global("after").IsNil());
    EXPECT_TRUE(Global("found").IsNil());
    next->~Root();
}

TEST_F(RootLuaTest, MethodsCheckTheirArgumentsAndActOnTheRoot)
{
    GUI::Root root;
    root.RegisterInLua(state, "Menu");
    GUI::Frame* const frame = AddFrame(root, "Panel");
    frame->SetFocusable(true);
    // Each chunk passes one argument of the wrong type. '4' and '5' are strings that Lua would
    // normally convert to numbers, so these cases also show that the check goes by the actual
    // type.
    for (const char* bad : {"GUI.Menu:SetAspectRatio('4', 3)", "GUI.Menu:SetHandleKeyboard(1)",
                            "GUI.Menu:Find(3)", "GUI.Menu:SetEscapeSignal('x')", "GUI:SetGloballyHandlingSpace(1)",
                            "GUI:SetTooltipDisplayDelayInMs('5')"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos);
    }
    // One script makes all the valid calls and the expectations below pick it apart. 4.9 and 250.7
    // are there to show the rounding, and the second StartDragging and the second Children get the
    // root's own table where a widget is wanted.
    Run("GUI.Menu:SetHandleKeyboard(false) GUI.Menu:SetAspectRatio(4.9, 3)\n"
        "GUI.Menu:UpdateFocus(GUI.Menu.Panel) GUI:SetTooltipDisplayDelayInMs(250.7)\n"
        "GUI.Menu:StartDragging(GUI.Menu.Panel) GUI.Menu:StartDragging(GUI.Menu)\n"
        "names = '' for child in GUI.Menu:Children(GUI.Menu:Find('Root')) do names = names .. child:GetName() end\n"
        "noIterator = GUI.Menu:Children(GUI.Menu) == nil\n"
        "GUI.Menu:ShowRootBackground() GUI.Menu:SetRootBackgroundColor('white')\n"
        "opened = GUI.Menu:GetOpenFileName('Images=*.png', 'Pick', 'C:\\\\x') saved = GUI.Menu:GetSaveFileName()\n"
        "GUI:PushRoot(GUI.Menu) GUI.Menu:Close() afterClose = GUI:GetTopDialog()");
    EXPECT_TRUE(Global("opened").IsNil());
    EXPECT_TRUE(Global("saved").IsNil());
    // Close took the root off the stack again after PushRoot had made it the top one.
    EXPECT_TRUE(Global("afterClose").IsNil());
    EXPECT_FALSE(root.IsHandlingKeyboard());
    EXPECT_EQ(root.GetFocused(), frame);
    EXPECT_EQ(gui->GetTooltipDisplayDelayInMs(), 250u);
    // 0/0 is NaN, which C++ may not convert to an integer without undefined behaviour; the delay
    // becomes 0 instead.
    Run("GUI:SetTooltipDisplayDelayInMs(0/0)");
    EXPECT_EQ(gui->GetTooltipDisplayDelayInMs(), 0u);
    Run("GUI:SetTooltipDisplayDelayInMs(250)");
    // The later StartDragging call with the root's table did not replace the dragged frame.
    EXPECT_TRUE(root.IsDragging(frame));
    EXPECT_EQ(Global("names").ToString(), "Panel");
    EXPECT_TRUE(Global("noIterator").GetBoolean());
    EXPECT_TRUE(root.GetBackground().IsSelfVisible());
    EXPECT_EQ(root.GetBackground().GetEnabledColor(), 0xFFFFFFFFu);
    // The ratio was cut to 4:3, so a height of 720 gives a content width of 720 * 4 / 3 = 960. Had
    // 4.9 been kept, it would be 1176.
    gui->SetScreenSize(1280, 720);
    root.UpdateSize();
    EXPECT_EQ(root.GetContent().GetMinimumWidth(), 960u);
}

TEST_F(RootLuaTest, BadPatternsAndAddressesAreRefused)
{
    TST::LogCapture capture;
    GUI::Root root;
    root.RegisterInLua(state, "Menu");
    // Nested one level down, inside Box, so GUI.Menu.Inner also shows that the look-up by name
    // goes deeper than the content's direct children.
    GUI::Frame* const inner = new GUI::Frame;
    inner->SetName("Inner");
    GUI::Container* const box = new GUI::Container;
    box->SetName("Box");
    box->Insert(inner);
    root.GetContent().Insert(box);
    // The first pattern matches Box through the dot. The second is an unclosed group, which must
    // end in nil and a logged error rather than a failed script.
    Run("parent = GUI.Menu:FindParent('B.x', GUI.Menu.Inner) bad = GUI.Menu:FindParent('(', GUI.Menu.Inner)\n"
        "GUI.Menu:LaunchWebBrowser('/etc/passwd')");
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("parent")), box);
    EXPECT_TRUE(Global("bad").IsNil());
    EXPECT_TRUE(capture.Contains("Widget::FindParent failed on pattern (; WidgetName='Inner'", "ERROR"));
    EXPECT_TRUE(capture.Contains("LaunchWebBrowser: \"/etc/passwd\" is not a web address", "WARN"));
}

TEST_F(RootLuaTest, EscapeRunsTheNativeSlotsThenTheFunction)
{
    GUI::Root root;
    root.RegisterInLua(state, "Menu");
    int native = 0;
    // Connected before the Lua function is set, so the first OnQuit shows that SetEscapeSignal
    // adds to the native slots.
    root.ConnectEscape([&] { ++native; });
    Run("count = 0 GUI.Menu:SetEscapeSignal(function() count = count + 1 end)");
    root.OnQuit();
    EXPECT_EQ(native, 1);
    EXPECT_EQ(Global("count").GetNumber(), 1.0);
    // Overriding drops what was connected before: native stays at 1, and count goes from 1 to 11.
    // It would be 12 if the first function had run again.
    Run("GUI.Menu:OverrideEscapeSignal(function() count = count + 10 end)");
    root.OnQuit();
    EXPECT_EQ(native, 1);
    EXPECT_EQ(Global("count").GetNumber(), 11.0);
}

TEST_F(RootLuaTest, SettingsOfTheGuiTable)
{
    TST::LogCapture capture;
    // The defaults are checked first, since the script sets each of these flags to the opposite
    // value and would otherwise prove nothing.
    EXPECT_FALSE(gui->IsGloballyHandlingSpace());
    EXPECT_TRUE(gui->IsGloballyHandlingKeyboard());
    EXPECT_TRUE(gui->IsTabEnabledWhenNoWidgetIsFocused());
    EXPECT_EQ(gui->GetTooltipDisplayDelayInMs(), 400u);
    // SetGloballyHandlingKeyboard is called with a dot, so it gets no table as its first argument
    // and must still read the false.
    Run("GUI:SetGloballyHandlingSpace(true) GUI.SetGloballyHandlingKeyboard(false)\n"
        "GUI:SetTabEnabledWhenNoWidgetIsFocused(false) GUI:SetRightToLeft(true) rtl = GUI:IsDrawingRightToLeft()\n"
        "GUI:Print('hello from a script') ui = GUI:LoadUI('NoSuchScreen.ui') GUI:PackAllTextures()");
    EXPECT_TRUE(gui->IsGloballyHandlingSpace());
    EXPECT_FALSE(gui->IsGloballyHandlingKeyboard());
    EXPECT_FALSE(gui->IsTabEnabledWhenNoWidgetIsFocused());
    EXPECT_TRUE(gui->IsRightToLeft());
    EXPECT_TRUE(Global("rtl").GetBoolean());
    EXPECT_TRUE(Global("ui").IsNil());
    EXPECT_TRUE(capture.Contains("hello from a script", "INFO"));
}

TEST(WindowHandlerTest, DrawingContextMapsMirrorsAndClips)
{
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::CountingRenderer* const renderer = new DPY::CountingRenderer;
    core->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    {
        screen.SetWidth(800);
        screen.SetHeight(600);
        DPY::GraphicConfiguration configuration;
        configuration.SetScreen(&screen);
        gui->OnGraphicConfigurationChanged(configuration);
        EXPECT_EQ(gui->GetViewport().width, 800u);
        EXPECT_EQ(renderer->GetDriver()->GetViewport().width, 800);

        gui->SetScreenSize(800, 600);
        gui->SetRightToLeft(true);
        GUI::WidgetRect part{100, 50, 200, 100};
        gui->SetViewport(part);
        // Right to left mirrors x within the 800 wide screen: a part 200 wide at 100 lands at 500.
        // The handler's own viewport stays unmirrored, as the checks below show.
        EXPECT_EQ(renderer->GetDriver()->GetViewport().x, 800 - 200 - 100);
        {
            // The new viewport is cut to the current one: x runs from 150 to 300 and y from 50 to
            // 100, which leaves 150 by 50.
            const GUI::WindowHandler::ScopedViewport narrowed(gui, GUI::WidgetRect{150, 0, 400, 100});
            EXPECT_EQ(gui->GetViewport().x, 150);
            EXPECT_EQ(gui->GetViewport().width, 150u);
            EXPECT_EQ(gui->GetViewport().height, 50u);
        }
        // Leaving the scope has put the earlier viewport back.
        EXPECT_EQ(gui->GetViewport().x, 100);
        {
            const GUI::WindowHandler::ScopedRootRect placed(gui, GUI::WidgetRect{120, 60, 50, 50});
            const GUI::WidgetRect mapped = gui->MapRectToScreen(GUI::WidgetRect{0, 0, 10, 10});
            // The root lies 20 right of and 10 below the viewport's corner. Mirrored in a width of
            // 200, a rect 10 wide at 0 lands at 170, while y is just the 10.
            EXPECT_EQ(mapped.x, 200 - 10 - 20);
            EXPECT_EQ(mapped.y, 10);
        }
        gui->SetClipRect(GUI::WidgetRect{100, 50, 50, 50});
        EXPECT_TRUE(gui->IsRectVisible(GUI::WidgetRect{120, 60, 10, 10}));
        // Still inside the viewport, which ends at 300, but right of the clip rect, which ends at
        // 150.
        EXPECT_FALSE(gui->IsRectVisible(GUI::WidgetRect{170, 60, 10, 10}));

        // A root draws over the whole screen, unmirrored into a texture.
        GUI::Root root;
        root.Render(false);
        EXPECT_EQ(gui->GetViewport().width, 800u);
        EXPECT_EQ(gui->GetClipRect().height, 600u);
        root.RenderToTexture("RootPicture");
        gui->SetRightToLeft(false);
    }
    // The root and the configuration went with the block above, so they are gone before the
    // handler. The renderer is taken out before the core is released.
    GUI::WindowHandler::ReleaseInstance();
    core->SetRenderer(nullptr);
    DPY::Core::ReleaseInstance();
}

TEST(WindowHandlerTest, TwoSoundsInOneFramePlayOnTwoEmittersOfTheGuiGroup)
{
    // OpenAL reads its back end when the manager first lists the devices.
    setenv("ALSOFT_DRIVERS", "null", 1);
    SND::SoundManager* const sounds = SND::SoundManager::GetInstance();
    SND::Testing::OpenNullDevice(*sounds);
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    {
        TST::LogCapture capture;
        // The group's limit comes from the sound configuration.
        sounds->GetOrCreateGroup("GUI::Source")->SetMaxSounds(4);
        SND::Testing::SilentBuffer* const click = new SND::Testing::SilentBuffer;
        SND::Testing::SilentBuffer* const hover = new SND::Testing::SilentBuffer;
        gui->PlaySound(click);
        // Played with no update in between, so the first emitter is still busy and the second
        // sound needs one of its own. The limit of 4 leaves room for both.
        gui->PlaySound(hover);
        SND::EmitterGroup* const group = sounds->FindGroup("GUI::Source");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetEmitterCount(), 2u);
        std::set<SND::AbstractSound*> playing;
        for (SND::Emitter* const emitter : group->GetEmitters()) {
            EXPECT_TRUE(emitter->IsPlaying());
            playing.insert(emitter->GetSound());
        }
        // Compared as sets because the order of the emitters does not matter, only that each sound
        // has one.
        EXPECT_EQ(playing, (std::set<SND::AbstractSound*>{click, hover}));
        EXPECT_TRUE(capture.Contains("Playing sound " + click->GetName(), "DEBUG"));
    }
    // The handler goes first, while the sound manager it played through still exists.
    GUI::WindowHandler::ReleaseInstance();
    sounds->Shutdown();
    SND::SoundManager::ReleaseInstance();
}

} // namespace
