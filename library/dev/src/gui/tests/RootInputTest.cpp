// A root's frame step over test input devices: presses, clicks, focus and
// Tab, the keyboard's Space and Enter, tooltips, drops and the hooks that
// forget widgets leaving the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/TabStopLocator.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gui/tests/support/GuiInput.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/window/NativeWindow.h"

namespace {

// A plain target for the mouse and the focus. It takes its minimum size whatever space is offered,
// so a test can work out from the constructor arguments which points hit it: a pad of 100 by 50 at
// 10, 10 reaches to 110, 60.
class Pad : public GUI::Widget
{
public:
    Pad(const std::string& padName, int32_t x, int32_t y, uint32_t w, uint32_t h)
    {
        SetName(padName);
        SetPosition(x, y);
        SetMinimumSize(w, h);
        SetPressable(true);
        SetFocusable(true);
    }
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override {}
    const char* GetLuaClassName() const override { return "Pad"; }
};

// Gives a test a WindowHandler, a sized root and input devices it controls. A test places widgets
// with Add(), subscribes to their signals with Listen(), changes the input and runs frames, then
// compares the journal or asks the root for its state. The root is not on the handler's stack
// unless the test pushes it.
class RootInputTest : public ::testing::Test
{
protected:
    RootInputTest() : gui(GUI::WindowHandler::GetInstance())
    {
        // Set before the root takes its size. The corner tooltip and the mirrored mouse position
        // are worked out from this width of 1024.
        gui->SetScreenSize(1024, 768);
        root.reset(new GUI::Root);
        root->UpdateSize();
    }
    ~RootInputTest() override
    {
        // The root goes first: a root that is destroyed leaves the stack of the WindowHandler,
        // which must still exist then.
        root.reset();
        GUI::WindowHandler::ReleaseInstance();
    }

    // Inserts the pad into the given container, or into the root's content when there is none; the
    // position counts from that parent. A pad in the tree is not deleted by the test. The order of
    // the calls matters where widgets without tab stops are walked.
    Pad* Add(const std::string& padName, int32_t x, int32_t y, uint32_t w = 100, uint32_t h = 50,
             GUI::Container* parent = nullptr)
    {
        Pad* const pad = new Pad(padName, x, y, w, h);
        (parent ? *parent : static_cast<GUI::Container&>(root->GetContent())).Insert(pad);
        return pad;
    }

    // Records the named signals of a widget into the journal.
    void Listen(GUI::Widget& widget, const std::vector<std::string>& signals)
    {
        for (const std::string& signal : signals) {
            // Built once from the name the widget has now, and copied into the slot. The widget
            // therefore needs its name before Listen() is called.
            const std::string entry = widget.GetName() + ":" + signal;
            // The shape of a signal decides which connect method fits its arguments. Shapes with a
            // mouse button append its number, so a left press is journaled as "Pad:pressed()0";
            // the others leave just name and signal.
            switch (GUI::XMLVocabulary::Get().GetSignalShape(signal)) {
            case GUI::XMLVocabulary::ePositionAndButton:
                widget.ConnectXYMouseButton(signal, [this, entry](GUI::Widget*, int32_t, int32_t, int32_t button) {
                    journal.push_back(entry + std::to_string(button));
                });
                break;
            case GUI::XMLVocabulary::eMouseButton:
                widget.ConnectMouseButton(signal, [this, entry](GUI::Widget*, int32_t button) {
                    journal.push_back(entry + std::to_string(button));
                });
                break;
            case GUI::XMLVocabulary::eTwoWidgets:
                widget.ConnectTwoWidgets(signal, [this, entry](GUI::Widget*, GUI::Widget*) { journal.push_back(entry); });
                break;
            default:
                widget.Connect(signal, std::function<void()>([this, entry] { journal.push_back(entry); }));
            }
        }
    }

    // Runs one frame. The key commands are updated before the root, because the root reads them in
    // its own update and would otherwise miss a key that went down in this frame.
    void Step()
    {
        input.Frame([this] {
            gui->GetCommandCategory().Update();
            root->Update();
        });
    }
    void MoveTo(int32_t x, int32_t y)
    {
        input.MoveTo(x, y);
        Step();
    }
    // The button stays down over later frames until a second call releases it, which lets a test
    // move the mouse in between.
    void Button(int32_t button, bool down)
    {
        input.HoldButton(button, down);
        Step();
    }
    // Takes two frames, one with the key down and one with it up, so the next call counts as a new
    // press. Other held keys are left alone, which is how Shift and Tab are combined.
    void Key(int32_t key)
    {
        input.Hold(key);
        Step();
        input.Hold(key, false);
        Step();
    }
    // A line edit in the root, focused and taking the text input.
    GUI::LineEdit* AddFocusedLineEdit()
    {
        GUI::LineEdit* const edit = new GUI::LineEdit;
        edit->SetMinimumSize(100, 20);
        root->GetContent().Insert(edit);
        root->SetFocus(edit);
        // The focus is set before this frame; the tests look for the edit as text input target
        // after it.
        Step();
        return edit;
    }
    // Ignores order and repeats. Tests that care about them compare the whole journal instead.
    bool Journaled(const std::string& entry) const
    {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }

    // Declared before gui, so the test devices exist before the constructor asks for the
    // WindowHandler, and are destroyed after it has been released.
    GUITEST::GuiInput input;
    GUI::WindowHandler* gui;
    std::unique_ptr<GUI::Root> root;
    std::vector<std::string> journal;
};

TEST_F(RootInputTest, PressAndReleaseInsideClickOutsideOnlyReleases)
{
    Pad* const pad = Add("Pad", 10, 10);
    Listen(*pad, {"pressed()", "released()", "clicked()"});
    MoveTo(20, 20);
    // The widget under the mouse is known from the move alone, before a button goes down.
    EXPECT_EQ(root->GetPressable(), pad);
    Button(0, true);
    EXPECT_EQ(root->GetHeld(), pad);
    EXPECT_EQ(root->GetHeldButton(), 0);
    EXPECT_EQ(root->GetFocused(), pad);
    Button(0, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:pressed()0", "Pad:released()0", "Pad:clicked()0"}));

    journal.clear();
    input.Advance(2000); // not a double click
    Button(0, true);
    // The mouse leaves while the button is down. The pad is still held and gets the release, but
    // no click, as the release falls outside it.
    MoveTo(500, 500);
    Button(0, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:pressed()0", "Pad:released()0"}));
    EXPECT_EQ(root->GetHeld(), nullptr);
    EXPECT_EQ(root->GetHeldButton(), -1);
}

TEST_F(RootInputTest, ALeftPressWhileTheRightButtonIsHeldIsIgnored)
{
    Pad* const pad = Add("Pad", 10, 10);
    Listen(*pad, {"pressed()", "released()"});
    MoveTo(20, 20);
    Button(2, true);
    Button(0, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:pressed()2"}));
    EXPECT_EQ(root->GetHeldButton(), 2);
    // The held button stays 2 throughout: neither the press nor the release of button 0 reaches
    // the pad, and just the release of button 2 lets go.
    Button(0, false);
    Button(2, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:pressed()2", "Pad:released()2"}));
}

TEST_F(RootInputTest, APressOnNothingRemovesTheFocusAndPressesOutsideAreTold)
{
    Pad* const pad = Add("Pad", 10, 10);
    Pad* const other = Add("Other", 300, 300);
    Listen(*other, {"pressed_outside()"});
    root->SetFocus(pad);
    // Clear of both pads, which end at 110, 60 and 400, 350.
    MoveTo(700, 700);
    Button(0, true);
    EXPECT_EQ(root->GetFocused(), nullptr);
    EXPECT_FALSE(pad->IsFocused());
    // Other was neither focused nor under the mouse; a widget hears of a press outside it all the
    // same.
    EXPECT_TRUE(Journaled("Other:pressed_outside()"));
}

TEST_F(RootInputTest, SpaceClicksOnlyWhenHandledGloballyAndEnterIsReturnPressed)
{
    Pad* const pad = Add("Pad", 10, 10);
    Listen(*pad, {"clicked()", "return_pressed()"});
    root->SetFocus(pad);
    Key(GUITEST::GuiInput::kSpace);
    // With the setting still off, Space on a focused widget does nothing.
    EXPECT_TRUE(journal.empty());
    gui->SetGloballyHandlingSpace(true);
    Key(GUITEST::GuiInput::kSpace);
    // The click by Space carries button 0, like a left click.
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:clicked()0"}));
    Key(GUITEST::GuiInput::kEnter);
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:clicked()0", "Pad:return_pressed()"}));
}

TEST_F(RootInputTest, TabWalksTheTabOrderAndWraps)
{
    Pad* const a = Add("A", 0, 0);
    Pad* const b = Add("B", 0, 100);
    Pad* const c = Add("C", 0, 200);
    // Nothing is focused yet, so Tab starts at the first entry.
    Key(GUITEST::GuiInput::kTab);
    EXPECT_EQ(root->GetFocused(), a);
    Key(GUITEST::GuiInput::kTab);
    EXPECT_EQ(root->GetFocused(), b);
    root->SetFocus(c);
    Key(GUITEST::GuiInput::kTab);
    EXPECT_EQ(root->GetFocused(), a);
    // Shift stays down while Key() presses Tab, so the walk goes backwards and wraps from A to C.
    input.Hold(GUITEST::GuiInput::kLeftShift);
    Key(GUITEST::GuiInput::kTab);
    EXPECT_EQ(root->GetFocused(), c);
    EXPECT_TRUE(c->IsFocused());
    EXPECT_FALSE(a->IsFocused());
}

TEST_F(RootInputTest, TabWithoutFocusFollowsTheSetting)
{
    Pad* const a = Add("A", 0, 0);
    gui->SetTabEnabledWhenNoWidgetIsFocused(false);
    bool takenAfterRoot = false;
    input.Hold(GUITEST::GuiInput::kTab);
    input.Frame([&] {
        gui->GetCommandCategory().Update();
        root->Update();
        // Read inside the frame, after the root's update. Still active means that the root left
        // Tab for others; inactive means that it used the key up.
        takenAfterRoot = gui->GetKeyCommand(GUI::WindowHandler::eNextFocus)->IsActivated();
    });
    EXPECT_EQ(root->GetFocused(), nullptr);
    EXPECT_TRUE(takenAfterRoot);
    // Released for a whole frame, so that the second hold is a new key press and not the old one
    // going on.
    input.Hold(GUITEST::GuiInput::kTab, false);
    Step();
    gui->SetTabEnabledWhenNoWidgetIsFocused(true);
    input.Hold(GUITEST::GuiInput::kTab);
    input.Frame([&] {
        gui->GetCommandCategory().Update();
        root->Update();
        takenAfterRoot = gui->GetKeyCommand(GUI::WindowHandler::eNextFocus)->IsActivated();
    });
    EXPECT_EQ(root->GetFocused(), a);
    EXPECT_FALSE(takenAfterRoot);
}

TEST_F(RootInputTest, TabStopsThroughAHiddenWidgetLeaveTheOthersUnlinked)
{
    // Inserted in the reverse of the wanted order, so that a result of A, B, C can come from the
    // tab stops alone.
    Pad* const loose = Add("Loose", 0, 300);
    Pad* const c = Add("C", 0, 200);
    Pad* const b = Add("B", 0, 100);
    Pad* const a = Add("A", 0, 0);
    const GUI::TabStopLocator stopA("", "B");
    // The first name is the stop before, the second the stop after: B sits between A and C.
    const GUI::TabStopLocator stopB("A", "C");
    const GUI::TabStopLocator stopC("B", "");
    a->SetTabStop(const_cast<GUI::TabStopLocator*>(&stopA));
    b->SetTabStop(const_cast<GUI::TabStopLocator*>(&stopB));
    c->SetTabStop(const_cast<GUI::TabStopLocator*>(&stopC));
    // The linked widgets come first, in the order of their links. Loose has no tab stop and
    // follows them, although it was inserted first.
    EXPECT_EQ(root->BuildTabOrder(), (std::vector<GUI::Widget*>{a, b, c, loose}));
    b->Hide();
    // The links of A and C both lead through B. With B hidden they fall back to the order of
    // insertion, C before A, but still stand ahead of Loose.
    EXPECT_EQ(root->BuildTabOrder(), (std::vector<GUI::Widget*>{c, a, loose}));
    // The locators are locals of this test, while the pads live until the fixture deletes the
    // root. The pointers are cleared so that they do not outlast what they point to.
    b->SetTabStop(nullptr);
    a->SetTabStop(nullptr);
    c->SetTabStop(nullptr);
}

TEST_F(RootInputTest, TooltipsWaitTheirDelayAndRestartOnMoves)
{
    Pad* const pad = Add("Pad", 10, 10);
    pad->SetTooltip("Hi");
    Listen(*pad, {"show_tooltip()"});
    MoveTo(20, 20);
    EXPECT_EQ(root->GetTooltipWidget(), pad);
    root->Animate(0.2f);
    EXPECT_FALSE(root->IsTooltipShown());
    // One pixel is enough to start the wait again.
    MoveTo(21, 20);
    root->Animate(0.2f);
    // 0.4 seconds have passed since the mouse arrived, but 0.2 since it last moved, and the second
    // figure counts.
    EXPECT_FALSE(root->IsTooltipShown());
    root->Animate(0.2f);
    EXPECT_TRUE(root->IsTooltipShown());
    EXPECT_TRUE(Journaled("Pad:show_tooltip()"));

    Pad* const quick = Add("Quick", 300, 300);
    quick->SetTooltip("Now");
    quick->SetTooltipDisplayDelayInMs(0);
    MoveTo(310, 310);
    // The move has ended the first tooltip. Even with a delay of 0 the new one waits for the next
    // Animate().
    EXPECT_FALSE(root->IsTooltipShown());
    root->Animate(0.016f);
    EXPECT_TRUE(root->IsTooltipShown());
}

TEST_F(RootInputTest, TheDefaultTooltipNearTheCornerMovesLeftAndAboveTheMouse)
{
    // Fills the lower right corner exactly: 900 + 124 = 1024 and 700 + 68 = 768.
    Pad* const pad = Add("Corner", 900, 700, 124, 68);
    pad->SetTooltip("Hello");
    MoveTo(1000, 760);
    // Half a second is the most that one Animate() counts, and it is enough for the default delay.
    root->Animate(0.5f);
    GUI::Container* const box = root->GetTooltipBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(root->GetContent().GetChildren()->back(), box);
    ASSERT_NE(box->Find("default_tooltip"), nullptr);
    EXPECT_EQ(static_cast<GUI::Label*>(box->Find("default_tooltip"))->GetText(), "Hello");
    const uint32_t width = box->GetWidth();
    const uint32_t height = box->GetHeight();
    // From the mouse at 1000 to the edge at 1024 there are 24 pixels. A narrower box would fit
    // there and the checks below would prove nothing.
    ASSERT_GT(width, 24u);
    // Moved left just far enough for its right edge to meet the screen's; its bottom edge lies at
    // the height of the mouse.
    EXPECT_EQ(box->GetX(), int32_t(1024 - width));
    EXPECT_EQ(box->GetY(), int32_t(760 - height));

    // Leaving the widget takes the box away.
    MoveTo(10, 10);
    EXPECT_EQ(root->GetTooltipBox(), nullptr);
    EXPECT_FALSE(root->IsTooltipShown());
}

TEST_F(RootInputTest, ADropWaitsUntilAWidgetTakesFiles)
{
    Pad* const pad = Add("Bin", 10, 10);
    SYS::DroppedFileList drop;
    drop.SetX(20);
    drop.SetY(20);
    drop.AddFile("/tmp/a.png");
    drop.AddFile("/tmp/b.png");
    // The point lies on the pad, but no slot is connected to its signal. The drop is refused and
    // keeps its files, so the same object can be offered again.
    EXPECT_FALSE(root->DeliverDrop(drop));
    std::vector<std::string> received;
    pad->ConnectString("dropped_file()", [&](GUI::Widget*, const std::string& path) { received.push_back(path); });
    EXPECT_TRUE(root->DeliverDrop(drop));
    // The signal is sent once for each file, in the order they were added.
    EXPECT_EQ(received, (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png"}));
}

TEST_F(RootInputTest, TheWindowsDropsWaitForAWidgetThatTakesFiles)
{
    TST::WindowPumpHost::Install();
    const auto host = WND::CreateMessageWindow("Drop host");
    SYS::Window* const window = new SYS::Window(host);
    gui->SetGameWindow(window);
    Pad* const pad = Add("Bin", 10, 10);
    // Allocated on the heap and handed to the window in a list; the test does not delete it
    // afterwards.
    SYS::DroppedFileList* const drop = new SYS::DroppedFileList;
    drop->SetX(20);
    drop->SetY(20);
    drop->AddFile("/tmp/dropped.txt");
    window->SetDroppedFilesToProcess({drop});
    // Nothing takes files during this frame, so the drop has to wait in place of being thrown
    // away.
    Step();
    std::vector<std::string> received;
    pad->ConnectString("dropped_file()", [&](GUI::Widget*, const std::string& path) { received.push_back(path); });
    Step();
    // The extra frame shows that a delivered drop is not delivered again.
    Step();
    EXPECT_EQ(received, (std::vector<std::string>{"/tmp/dropped.txt"}));
    // Taken from the WindowHandler before the window is deleted, as the handler lives on until the
    // fixture releases it.
    gui->SetGameWindow(nullptr);
    delete window;
    WND::DestroyWindow(host);
}

TEST_F(RootInputTest, RemovingThePressedWidgetsContainerFromItsPressedSlot)
{
    GUI::Container* const box = new GUI::Container;
    box->SetMinimumSize(200, 200);
    root->GetContent().Insert(box);
    Pad* const pad = Add("Inner", 10, 10, 100, 50, box);
    Pad* const next = Add("Next", 400, 400);
    Listen(*next, {"pressed()"});
    GUI::Container* removed = nullptr;
    // The slot takes the pad's container out of the tree while the root is still handling the
    // press. The root must then forget the pad itself, although the widget removed is its parent.
    pad->ConnectXYMouseButton("pressed()", [&](GUI::Widget*, int32_t, int32_t, int32_t) {
        root->GetContent().Remove(box);
        removed = box;
    });
    MoveTo(20, 20);
    Button(0, true);
    // The fatal form of the check: the rest of the test relies on the slot having run, down to the
    // delete at the end.
    ASSERT_EQ(removed, box);
    EXPECT_EQ(root->GetHeld(), nullptr);
    EXPECT_EQ(root->GetHeldButton(), -1);
    EXPECT_EQ(root->GetPressable(), nullptr);
    EXPECT_FALSE(root->IsDragging(pad));
    Button(0, false);
    MoveTo(410, 410);
    // Moves the clock on, so that this press is not taken as the second half of a double click.
    input.Advance(2000);
    Button(0, true);
    // The root works as usual after the removal, and Next gets a plain press.
    EXPECT_EQ(journal, (std::vector<std::string>{"Next:pressed()0"}));
    // Removing gives the container back to the caller. Out of the tree, it is the test that must
    // delete it.
    delete removed;
}

TEST_F(RootInputTest, AWidgetMovedWhilePressedKeepsBeingDragged)
{
    Pad* const pad = Add("Pad", 10, 10);
    std::vector<int32_t> moves;
    pad->ConnectXYMouseButton("drag()", [&](GUI::Widget*, int32_t dx, int32_t, int32_t) { moves.push_back(dx); });
    MoveTo(20, 20);
    Button(0, true);
    EXPECT_TRUE(root->IsDragging(pad));
    GUI::Container* const other = new GUI::Container;
    root->GetContent().Insert(other);
    // The pad still has a parent here, so inserting it moves it from one container to the other,
    // without ending the drag.
    other->Insert(pad);
    EXPECT_TRUE(root->IsDragging(pad));
    MoveTo(25, 20);
    // The slot gets the distance moved and not the position: 25 - 20 = 5.
    EXPECT_EQ(moves, (std::vector<int32_t>{5}));
    // Moved, it lost its held button: the release lets go of it silently.
    Button(0, false);
    Step();
    EXPECT_FALSE(root->IsDragging(pad));
}

// Escape typed into a line edit ends its editing and then counts as the
// screen's Escape, once, for the top root of the stack only.
TEST_F(RootInputTest, AnEscapeTypedIntoALineEditIsTheTopScreensEscapeToo)
{
    GUI::LineEdit* const edit = new GUI::LineEdit;
    edit->SetName("Account");
    edit->SetMinimumSize(200, 30);
    root->GetContent().Insert(edit);
    int escapes = 0;
    root->ConnectEscape([&] { ++escapes; });
    GUI::RootHandler& stack = gui->GetRootHandler();
    // Updates the stack and not the root, unlike Step(), because which root gets the Escape
    // depends on what is on top.
    const auto frame = [&] {
        input.Frame([&] {
            gui->GetCommandCategory().Update();
            stack.Update();
        });
    };
    GUI::Root cover;
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "the edit's root on top" : "another root on top");
        escapes = 0;
        stack.Push(root.get());
        if (!onTop)
            stack.Push(&cover);
        root->SetFocus(edit);
        ASSERT_TRUE(edit->SetInputState(true));
        // 27 is the character code of Escape.
        edit->ProcessInputEvent(27, 1, IPT::KeyboardDevice_ABC::eCharacter);
        // False because there is nothing left to switch off: the Escape has already ended the text
        // mode.
        EXPECT_FALSE(edit->SetInputState(false)) << "out of text mode";
        frame();
        // A second frame, to catch an Escape that would be counted twice.
        frame();
        EXPECT_EQ(escapes, onTop ? 1 : 0);
        // Empties the stack for the next round, which pushes the root again.
        stack.PopAll();
    }
}

TEST_F(RootInputTest, TheWheelReachesTheScrollTarget)
{
    Pad* const pad = Add("List", 10, 10);
    // Makes the pad a scroll target, which the wheel needs.
    pad->SetScrollable(true);
    Listen(*pad, {"mouse_wheel()"});
    MoveTo(20, 20);
    input.HoldButton(6);
    Step();
    input.HoldButton(6, false);
    // The wheel comes in as buttons: 6 is journaled as 1 and 5 as -1. One is let go and the other
    // pressed within the same frame.
    input.HoldButton(5);
    Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"List:mouse_wheel()1", "List:mouse_wheel()-1"}));
}

TEST_F(RootInputTest, ASimulatedClickPressesAndReleasesAtTheCentre)
{
    Pad* const pad = Add("Pad", 10, 10);
    Listen(*pad, {"pressed()", "clicked()"});
    EXPECT_TRUE(pad->Click(0));
    // The centre of the pad is 10 + 100 / 2 = 60 and 10 + 50 / 2 = 35. The click moves the mouse
    // there itself, and no frame has to run.
    EXPECT_EQ(root->GetMouseX(), 60);
    EXPECT_EQ(root->GetMouseY(), 35);
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:pressed()0", "Pad:clicked()0"}));
    pad->SetPressable(false);
    // A widget that cannot be pressed refuses the click and says so in the result.
    EXPECT_FALSE(pad->Click(0));
}

TEST_F(RootInputTest, MousePositionOfTheLuaTableIsMirroredRightToLeft)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    gui->RegisterLuaMethods(state);
    gui->SetRightToLeft(true);
    input.MoveTo(100, 40);
    ASSERT_EQ(luaL_dostring(state->GetCState(), "x, y = GUI:GetMousePos()"), 0);
    // Counted from the right edge: 1024 - 100 = 924. The height is not mirrored.
    EXPECT_EQ(state->GetGlobal("x").GetNumber(), 924.0);
    EXPECT_EQ(state->GetGlobal("y").GetNumber(), 40.0);
    // The WindowHandler outlives this Lua state, so it has to let go of the state before that is
    // destroyed.
    gui->RegisterLuaMethods(nullptr);
    LuaPlus::LuaState::Destroy(state);
}

TEST_F(RootInputTest, AfterAFrameWithANonEmptyStackTheMainRootSeesNoInput)
{
    GUI::Root mainRoot;
    mainRoot.UpdateSize();
    Pad* const pad = new Pad("MainPad", 10, 10, 100, 50);
    mainRoot.GetContent().Insert(pad);
    Listen(*pad, {"pressed()"});
    input.MoveTo(20, 20);
    const auto frame = [&] {
        input.Frame([&] {
            gui->GetCommandCategory().Update();
            gui->GetRootHandler().Update();
            // Updated after the stack, and this order matters: a stack that is not empty takes the
            // input of the frame, so the main root finds none left.
            mainRoot.Update();
        });
    };
    gui->GetRootHandler().Push(root.get());
    input.HoldButton(0);
    frame();
    // The mouse is over MainPad and the button is down, yet the pushed root has taken the press.
    EXPECT_TRUE(journal.empty());
    input.HoldButton(0, false);
    frame();
    gui->GetRootHandler().Pop();
    input.Advance(2000);
    input.HoldButton(0);
    frame();
    // With the stack empty the same press reaches the main root.
    EXPECT_EQ(journal, (std::vector<std::string>{"MainPad:pressed()0"}));
}

TEST_F(RootInputTest, ADoubleClickGoesToThePressableWidget)
{
    Pad* const pad = Add("Pad", 10, 10);
    Listen(*pad, {"double_clicked()", "pressed()"});
    MoveTo(20, 20);
    Button(0, true);
    Button(0, false);
    // The clock is not moved on after the first click, so this press comes as a double click.
    Button(0, true);
    EXPECT_TRUE(Journaled("Pad:double_clicked()0"));
    EXPECT_EQ(root->GetHeld(), pad);
    Button(0, false);
}

// Two quick clicks on a button are two clicks: the second press, come as a
// double click, holds the button as a press does, so its release clicks.
TEST_F(RootInputTest, TheSecondClickOfADoubleClickClicksToo)
{
    Pad* const pad = Add("Pad", 10, 10);
    Listen(*pad, {"pressed()", "released()", "clicked()", "double_clicked()"});
    MoveTo(20, 20);
    Button(0, true);
    Button(0, false);
    Button(0, true);
    EXPECT_EQ(root->GetHeld(), pad);
    EXPECT_EQ(root->GetHeldButton(), 0);
    Button(0, false);
    // In the second round pressed() comes before double_clicked(), and the release then gives
    // released() and clicked() just as in the first.
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:pressed()0", "Pad:released()0", "Pad:clicked()0",
                                                 "Pad:pressed()0", "Pad:double_clicked()0", "Pad:released()0",
                                                 "Pad:clicked()0"}));
    EXPECT_EQ(root->GetHeld(), nullptr);
}

TEST_F(RootInputTest, AHeldWidgetThatHidesOrLeavesTheMouseFlagIsLetGoSilently)
{
    Pad* const pad = Add("Pad", 10, 10);
    Listen(*pad, {"released()", "clicked()", "stop_dragging()"});
    MoveTo(20, 20);
    Button(0, true);
    pad->Hide();
    // Called directly, so the root notices the hidden widget without a frame and without the
    // button going up.
    root->ValidateFocusAndHover();
    EXPECT_EQ(root->GetHeld(), nullptr);
    EXPECT_FALSE(pad->IsPressed());
    EXPECT_FALSE(root->IsDragging(pad));
    // A widget that hides gets neither a release nor a click, but it is told that its drag has
    // ended.
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:stop_dragging()"}));

    journal.clear();
    pad->Show();
    Button(0, false);
    input.Advance(2000);
    Button(0, true);
    ASSERT_EQ(root->GetHeld(), pad);
    root->SetHandleMouse(false);
    EXPECT_EQ(root->GetHeld(), nullptr);
    EXPECT_EQ(root->GetPressable(), nullptr);
    // The journal was cleared before the button went up, so this list covers that release, the
    // second press and SetHandleMouse(false) together.
    EXPECT_EQ(journal, (std::vector<std::string>{"Pad:released()0", "Pad:clicked()0", "Pad:stop_dragging()"}));
}

TEST_F(RootInputTest, PushingFocusesTheFirstTabEntryAndCoversTheOldFocus)
{
    Pad* const first = Add("First", 0, 0);
    GUI::Root other;
    Pad* const second = new Pad("Second", 0, 0, 10, 10);
    other.GetContent().Insert(second);
    gui->GetRootHandler().Push(root.get());
    // Nothing was focused in this root, so the push picks the first tab entry.
    EXPECT_EQ(root->GetFocused(), first);
    EXPECT_TRUE(first->IsFocused());
    gui->GetRootHandler().Push(&other);
    // The covered root still remembers its focused widget, but the widget no longer counts as
    // focused itself. The two can differ from here on.
    EXPECT_FALSE(first->IsFocused());
    EXPECT_EQ(root->GetFocused(), first);
    EXPECT_TRUE(second->IsFocused());
    gui->GetRootHandler().Pop();
    EXPECT_FALSE(first->IsFocused()) << "a pop does not give the focus back";
    gui->GetRootHandler().PopAll();
}

TEST_F(RootInputTest, LineEditsTypeWhileFocusedAndStopWhenRemoved)
{
    GUI::LineEdit* const edit = AddFocusedLineEdit();
    EXPECT_EQ(gui->GetTextInputTarget(), edit);
    EXPECT_TRUE(input.Keyboard().Type('o'));
    EXPECT_TRUE(input.Keyboard().Type('k'));
    // Typed on the window thread, taken on the loop thread's next update.
    EXPECT_EQ(edit->GetEditText(), "");
    Step();
    EXPECT_EQ(edit->GetEditText(), "ok");
    root->GetContent().Remove(edit);
    // Removing the edit ends its text input at once, with no frame in between.
    EXPECT_EQ(gui->GetTextInputTarget(), nullptr);
    EXPECT_FALSE(edit->IsInTextMode());
    // False tells that no widget took the character.
    EXPECT_FALSE(input.Keyboard().Type('x'));
    delete edit;
}

// A field hidden and shown again before the next update (a refused answer
// that asks again at once) is still the root's focus: focusing it again
// must give it the keyboard back, not find it focused already.
TEST_F(RootInputTest, AFieldHiddenAndShownBeforeTheNextUpdateTakesTheKeyboardWhenFocusedAgain)
{
    GUI::LineEdit* const edit = AddFocusedLineEdit();
    ASSERT_EQ(gui->GetTextInputTarget(), edit);
    // No frame runs between hiding and showing, so the root has no chance to drop the edit as its
    // focus in an update.
    edit->SetVisible(false);
    EXPECT_FALSE(edit->IsFocused());
    edit->SetVisible(true);
    root->SetFocusIfInRoot(edit);
    // The root may not stop at finding the edit in GetFocused() already: the widget lost its own
    // focused state when it was hidden, and this call has to restore it.
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_EQ(root->GetFocused(), edit);
    Step();
    EXPECT_EQ(gui->GetTextInputTarget(), edit);
    EXPECT_TRUE(input.Keyboard().Type('o'));
    Step();
    EXPECT_EQ(edit->GetEditText(), "o");
    root->GetContent().Remove(edit);
    delete edit;
}

} // namespace

namespace {

TEST_F(RootInputTest, ARootPushedWithoutTakingTheFocusLeavesTheCoveredWidgetFocused)
{
    Pad* const pad = Add("Pad", 10, 10);
    root->SetFocus(pad);
    GUI::RootHandler& roots = gui->GetRootHandler();
    roots.Push(root.get());
    GUI::Root modest;
    EXPECT_TRUE(modest.TakesFocusWhenPushed());
    modest.SetTakesFocusWhenPushed(false);
    roots.Push(&modest);
    // The new root is on top, yet the pad below keeps its focused state, since the setting was
    // switched off before the push.
    EXPECT_TRUE(pad->IsFocused());
    roots.Pop();
    // The default: the pushed root takes the input focus.
    GUI::Root taking;
    roots.Push(&taking);
    EXPECT_FALSE(pad->IsFocused());
    // As with other covered roots, the root below keeps its record of the pad.
    EXPECT_EQ(root->GetFocused(), pad);
    roots.Pop();
    // Both pushed roots are off the stack before they are destroyed.
    roots.Pop();
}

} // namespace
