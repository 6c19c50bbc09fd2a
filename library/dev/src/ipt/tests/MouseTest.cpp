/*
 * Tests the mouse from window messages up to named controls, Lua functions and cursors, on a
 * scripted desktop. Messages collect in a Win32MouseMessageBuffer, TakeInto moves them into a
 * state, and the controls read that state once EndFrame has taken it. The buffer tests call the
 * buffer directly on the test thread, while the mouse and cursor tests send their messages through
 * the window's own thread. Requests the mouse posts to that thread have to be waited for before
 * their effect is checked.
 */
#include "library/dev/src/ipt/Win32Mouse.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseCursor.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/CursorImage.h"
#include "platform/window/MouseServices.h"

namespace {

using namespace WIN;

// Packs x into the low word and y into the high one, as mouse messages carry them. The masks keep
// a negative x from spilling into y: Point(-5, 10) is 0x000AFFFB.
uint32_t Point(int32_t x, int32_t y)
{
    return MakeLong(static_cast<uint32_t>(x) & 0xFFFF, static_cast<uint32_t>(y) & 0xFFFF);
}

// WM_MOUSEWHEEL carries its signed amount in the high word, so -130 travels as 0xFF7E there and
// has to be read back as a signed 16 bit value.
uint32_t WheelParam(int32_t amount)
{
    return MakeLong(0, static_cast<uint32_t>(amount) & 0xFFFF);
}

// An 800 x 600 game window on the scripted desktop, whose client area starts
// at (100, 50) on the screen, and a frame clock the test sets.
class MouseFixture : public ::testing::Test
{
protected:
    // The scripted pump, mouse and clock are in place before the window is made, so the window
    // lives on them from the start.
    void SetUp() override
    {
        TST::WindowPumpHost::Install();
        WND::SetMouseScripted(true);
        SYS::Timer::Instance().SetTimeSource(&clock);
        SYS::Timer::Instance().Reset();
        window.reset(new SYS::Window("Mouse test", 800, 600));
        WND::GetScriptedMouse().moveTarget = window->GetHandle();
        window->RunInWindowThread([] { WND::SetClassCursor(nullptr); });
        // Zeroed last, so the cursor tests count the class cursor changes they cause themselves
        // and not the one made just above.
        WND::GetScriptedMouse().classCursorSets = 0;
    }

    // The mouse goes before the window because it was given a plain pointer to it. The timer lets
    // go of the clock at the end, since the clock is a member of the fixture and dies with it.
    void TearDown() override
    {
        mouse.reset();
        IPT::DeviceManager::DestroyInstance();
        window.reset();
        WND::SetMouseScripted(false);
        SYS::Timer::Instance().SetTimeSource(nullptr);
        SYS::Timer::Instance().Reset();
    }

    void SetTime(uint32_t now)
    {
        // The clock is set before Update, so that the timer picks up the new time.
        clock.Set(now);
        SYS::Timer::Instance().Update();
    }

    void MakeMouse() { mouse.reset(new IPT::Win32Mouse(window.get(), true)); }

    // Through the window, as its procedure would.
    void Send(uint32_t message, uint32_t wParam, uint32_t lParam)
    {
        // Capturing by reference works because the call returns only after the window thread has
        // run the lambda.
        window->RunInWindowThread([&] { window->HandleMessage(window->GetHandle(), message, wParam, lParam); });
    }

    // Everything posted to the window so far has been handled.
    void Sync()
    {
        // The empty job waits its turn behind earlier posts, and the call returns once it has run.
        window->RunInWindowThread([] {});
    }

    // The time is set first because ReadHardwareState decides on idle hiding by it. The wait at
    // the end lets cursor changes reach the window thread before a test looks at them.
    void BeginFrame(uint32_t now)
    {
        SetTime(now);
        mouse->ReadHardwareState();
        Sync();
    }

    // ResetControls takes the next state from the buffer, so messages sent during a frame show in
    // the controls only after this call. Tests that need just the take call it without BeginFrame.
    void EndFrame()
    {
        mouse->ResetControls();
        Sync();
    }

    int WindowDisplayCount()
    {
        int count = 0;
        // Windows keeps the display count per thread, so it is asked for on the window's thread. A
        // count below 0 means the cursor is hidden.
        window->RunInWindowThread([&count] { count = WND::GetCursorDisplayCount(); });
        return count;
    }

    bool Binary(const char* name) { return mouse->GetBinaryControl(name)->IsOn(); }
    float Analogic(const char* name) { return mouse->GetAnalogicControl(name)->GetValue(); }

    TST::ManualClock clock{0.0};
    std::unique_ptr<SYS::Window> window;
    std::unique_ptr<IPT::Win32Mouse> mouse;
};

using MouseBufferTest = MouseFixture;

TEST_F(MouseBufferTest, AMouseOfFewButtonsStillHasFivePresentRecords)
{
    // The reported count appears in the log but does not shrink the records: five are kept and
    // marked present, so code can index any of them whatever the mouse has.
    WND::GetScriptedMouse().buttons = 2;
    TST::LogCapture capture;
    IPT::Win32MouseMessageBuffer buffer;
    buffer.Initialize(window.get());
    EXPECT_EQ(capture.Count("Detected 2 mouse buttons", "INFO", "Quarrow.IPT"), 1) << capture.Dump();
    ASSERT_EQ(buffer.buttons.size(), 5u);
    for (const auto& button : buffer.buttons)
        EXPECT_EQ(button.present, 1);
    EXPECT_NE(buffer.rollMessage, 0u);
    EXPECT_EQ(buffer.wheelLines, 3u);
    ASSERT_EQ(buffer.axes.size(), 3u);
    EXPECT_EQ(buffer.axes[2].present, 0);
}

TEST_F(MouseBufferTest, MovesAddTheirCoordinateLessTheOneBefore)
{
    IPT::Win32MouseMessageBuffer buffer;
    buffer.Initialize(window.get());
    IPT::Win32MouseState state;
    buffer.TakeInto(state);
    int result = 7;
    for (const int32_t x : {10, 20, 30})
        EXPECT_EQ(buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(x, 5), &result), BL::eCbkStop);
    EXPECT_EQ(result, 0);
    buffer.TakeInto(state);
    // Each move is measured against the coordinate that was current before the previous message.
    // The moves to 10, 20 and 30 add 10 - 0, 20 - 0 and 30 - 10, which makes 50, not the 30 pixels
    // travelled.
    EXPECT_EQ(state.axes[0].delta, 50);
    EXPECT_EQ(state.axes[0].current, 30);
    EXPECT_TRUE(state.inside);
    // The take clears the delta only.
    EXPECT_EQ(buffer.axes[0].delta, 0);
    EXPECT_EQ(buffer.axes[0].current, 30);
}

TEST_F(MouseBufferTest, LeavingTheClientAreaIsLoggedOnceAndShowsTheCursor)
{
    IPT::Win32MouseMessageBuffer buffer;
    buffer.Initialize(window.get());
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(50, 50), nullptr);
    ASSERT_TRUE(buffer.inside);
    // Drives the count of this thread below 0, so the check further down proves that leaving the
    // client area raised it again.
    while (WND::ShowCursor(false) >= 0) {
    }
    TST::LogCapture capture;
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(-5, 10), nullptr);
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(-6, 10), nullptr);
    EXPECT_FALSE(buffer.inside);
    EXPECT_EQ(capture.Count("Mouse left the window", "INFO", "Quarrow.IPT"), 1) << capture.Dump();
    // The coordinates go on following the mouse outside the client area, so negative values are
    // stored as they come.
    EXPECT_EQ(buffer.axes[0].current, -6);
    EXPECT_EQ(buffer.axes[1].current, 10);
    EXPECT_GE(WND::GetCursorDisplayCount(), 0);
    // Coming back asks for the next leave notification.
    const int requests = WND::GetScriptedMouse().leaveRequests;
    // The right and bottom edges are exclusive: in an 800 x 600 area (799, 599) is the last pixel
    // inside, and x = 800 is already outside.
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(799, 599), nullptr);
    EXPECT_TRUE(buffer.inside);
    EXPECT_EQ(WND::GetScriptedMouse().leaveRequests, requests + 1);
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(800, 599), nullptr);
    EXPECT_FALSE(buffer.inside);
}

TEST_F(MouseBufferTest, WheelNotchesAndTheirRemainder)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> amounts;
        int32_t delta;
        int32_t remainder;
        int32_t position;
    };
    // A notch is 120 and counts 3 lines. Three times 40 reach one notch, so the delta is 3 and
    // nothing remains. In one frame, two messages of 120 leave the delta at 3 while the position
    // reaches 6, but a single 240 gives 6 for both. -130 is one notch down with -10 left over, and
    // 100 is kept whole as remainder.
    const Case cases[] = {
        {"three thirds of a notch", {40, 40, 40}, 3, 0, 3},
        {"two notches at once", {240}, 6, 0, 6},
        {"two notches in one frame", {120, 120}, 3, 0, 6},
        {"a notch down and a bit", {-130}, -3, -10, -3},
        {"less than a notch", {100}, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new buffer for each case, because remainder and position carry over from message to
        // message.
        IPT::Win32MouseMessageBuffer buffer;
        buffer.Initialize(window.get());
        for (const int32_t amount : c.amounts)
            EXPECT_EQ(buffer.ProcessMessages(WM_MOUSEWHEEL, WheelParam(amount), 0, nullptr), BL::eCbkStop);
        IPT::Win32MouseState state;
        buffer.TakeInto(state);
        EXPECT_EQ(state.wheelDelta, c.delta);
        EXPECT_EQ(state.wheelRemainder, c.remainder);
        EXPECT_EQ(state.wheelPosition, c.position);
        // The take clears the delta, so the next frame does not see the same notch again.
        EXPECT_EQ(buffer.wheelDelta, 0);
    }
    // The roll message carries the amount in the whole first parameter.
    IPT::Win32MouseMessageBuffer buffer;
    buffer.Initialize(window.get());
    // -120 arrives as 0xFFFFFF88 and has to be read as signed: one notch down, 3 lines. The number
    // of the message is known only after Initialize.
    EXPECT_EQ(buffer.ProcessMessages(buffer.rollMessage, static_cast<uint32_t>(-120), 0, nullptr), BL::eCbkStop);
    EXPECT_EQ(buffer.wheelDelta, -3);
}

TEST_F(MouseBufferTest, ConsumedAndPassedMessages)
{
    IPT::Win32MouseMessageBuffer buffer;
    buffer.Initialize(window.get());
    const uint32_t before = buffer.lastNonMoveMessageTime;
    SetTime(2000);
    int result = 9;
    // 3 is neither XBUTTON1 nor XBUTTON2, so the message is passed on as if the buffer had not
    // seen it: the result stays 9, no button goes down and the time of the last message other than
    // a move is unchanged.
    EXPECT_EQ(buffer.ProcessMessages(WM_XBUTTONDOWN, MakeLong(0, 3), 0, &result), BL::eCbkContinue);
    EXPECT_EQ(result, 9);
    for (const auto& button : buffer.buttons)
        EXPECT_EQ(button.down, 0);
    EXPECT_EQ(buffer.lastNonMoveMessageTime, before);
    EXPECT_EQ(buffer.ProcessMessages(WM_KEYDOWN, 0, 0, &result), BL::eCbkContinue);
    // WM_WININICHANGE announces many kinds of settings. With 0 as its parameter it is passed on,
    // while the wheel setting sent further down is consumed.
    EXPECT_EQ(buffer.ProcessMessages(WM_WININICHANGE, 0, 0, &result), BL::eCbkContinue);

    // The extra buttons share one message and are told apart by its high word. XBUTTON2 lands in
    // the last of the five records.
    EXPECT_EQ(buffer.ProcessMessages(WM_XBUTTONDOWN, MakeLong(0, XBUTTON2), 0, &result), BL::eCbkStop);
    EXPECT_EQ(buffer.buttons[4].down, 1);
    EXPECT_EQ(buffer.lastNonMoveMessageTime, 2000u);
    // Moves refresh only the last message time.
    SetTime(2500);
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(1, 1), nullptr);
    EXPECT_EQ(buffer.lastMessageTime, 2500u);
    EXPECT_EQ(buffer.lastNonMoveMessageTime, 2000u);
    // The new line count is not part of the message. The buffer reads it again from the system
    // when told of the change, so the scripted value is set first.
    WND::GetScriptedMouse().wheelLines = 5;
    EXPECT_EQ(buffer.ProcessMessages(WM_WININICHANGE, SPI_SETWHEELSCROLLLINES, 0, &result), BL::eCbkStop);
    EXPECT_EQ(buffer.wheelLines, 5u);
}

// Capture keeps the mouse messages coming while a button is held outside the window, so a release
// there is not lost. With left and right both down, letting go of left must not end it, as right
// is still held. A capture of 0 means that no window has it.
TEST_F(MouseBufferTest, CaptureLastsUntilTheLastButtonIsUp)
{
    IPT::Win32MouseMessageBuffer buffer;
    buffer.Initialize(window.get());
    const uint32_t handle = window->GetHandle();
    buffer.ProcessMessages(WM_LBUTTONDOWN, 0, 0, nullptr);
    EXPECT_EQ(WND::GetCapture(), handle);
    EXPECT_EQ(WND::GetFocus(), handle);
    buffer.ProcessMessages(WM_RBUTTONDOWN, 0, 0, nullptr);
    buffer.ProcessMessages(WM_LBUTTONUP, 0, 0, nullptr);
    EXPECT_EQ(WND::GetCapture(), handle);
    buffer.ProcessMessages(WM_RBUTTONUP, 0, 0, nullptr);
    EXPECT_EQ(WND::GetCapture(), 0u);
}

// A quick click and a move away within one frame: one take each for the
// press and the release, at the place they happened, then the move.
TEST_F(MouseBufferTest, EachButtonChangeIsTakenAloneWithItsPosition)
{
    IPT::Win32MouseMessageBuffer buffer;
    buffer.Initialize(window.get());
    IPT::Win32MouseState state;
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(10, 20), nullptr);
    buffer.TakeInto(state);
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(12, 22), nullptr);
    buffer.ProcessMessages(WM_LBUTTONDOWN, 0, Point(12, 22), nullptr);
    buffer.ProcessMessages(WM_LBUTTONUP, 0, Point(12, 22), nullptr);
    buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(300, 200), nullptr);
    // Four takes for four messages: the press together with the move to (12, 22) before it, the
    // release without motion, the move to (300, 200), and then nothing new. A dx of -1 means that
    // the motion has to be positive, without fixing its amount.
    const struct
    {
        uint8_t down;
        int32_t x, y, dx;
    } takes[] = {{1, 12, 22, -1}, {0, 12, 22, 0}, {0, 300, 200, -1}, {0, 300, 200, 0}};
    for (const auto& take : takes) {
        SCOPED_TRACE(testing::Message() << "take at " << take.x << "," << take.y);
        buffer.TakeInto(state);
        EXPECT_EQ(state.buttons[0].down, take.down);
        EXPECT_EQ(state.axes[0].current, take.x);
        EXPECT_EQ(state.axes[1].current, take.y);
        // The motion goes with the take it happened before; none twice.
        if (take.dx >= 0)
            EXPECT_EQ(state.axes[0].delta, take.dx);
        else
            EXPECT_GT(state.axes[0].delta, 0);
    }
    // A double click is taken once, with its own state.
    buffer.ProcessMessages(WM_LBUTTONDBLCLK, 0, Point(300, 200), nullptr);
    // The release is a change of its own, so it waits for the second take and cannot wipe out the
    // double click before it has been seen.
    buffer.ProcessMessages(WM_LBUTTONUP, 0, Point(300, 200), nullptr);
    buffer.TakeInto(state);
    EXPECT_EQ(state.buttons[0].doubleClicked, 1);
    buffer.TakeInto(state);
    EXPECT_EQ(state.buttons[0].doubleClicked, 0);
    EXPECT_EQ(state.buttons[0].down, 0);

    // A flood keeps a bounded number of changes; the live state ends right.
    for (int i = 0; i < 1000; ++i)
        buffer.ProcessMessages(i % 2 ? WM_RBUTTONUP : WM_RBUTTONDOWN, 0, Point(1, 1), nullptr);
    // The loop ends on a release, at i = 999. This extra press leaves the button down, so the
    // final check can tell the live state from the last kept change.
    buffer.ProcessMessages(WM_RBUTTONDOWN, 0, Point(1, 1), nullptr);
    EXPECT_EQ(buffer.GetKeptCount(), IPT::Win32MouseMessageBuffer::kMaximumKept);
    // One take more than the limit: one for each kept change, and the last for the live state.
    for (std::size_t i = 0; i <= IPT::Win32MouseMessageBuffer::kMaximumKept; ++i)
        buffer.TakeInto(state);
    EXPECT_EQ(buffer.GetKeptCount(), 0u);
    EXPECT_EQ(state.buttons[1].down, 1);
}

TEST_F(MouseBufferTest, AnEmptyClientAreaKeepsTheCoordinate)
{
    IPT::Win32MouseMessageBuffer buffer;
    // Without a window there is no client area, so every point counts as outside. The move is
    // still consumed and its coordinate kept.
    buffer.Initialize(nullptr);
    EXPECT_EQ(buffer.ProcessMessages(WM_MOUSEMOVE, 0, Point(5, 7), nullptr), BL::eCbkStop);
    EXPECT_EQ(buffer.axes[0].current, 5);
    EXPECT_EQ(buffer.axes[1].current, 7);
    EXPECT_FALSE(buffer.inside);
}

using MouseTest = MouseFixture;

TEST_F(MouseTest, ConstructionLogsAndFillsTheSlots)
{
    // The capture has to exist before the mouse does, since the messages are logged during
    // construction.
    TST::LogCapture capture;
    MakeMouse();
    EXPECT_EQ(capture.Count("Mouse Init.", "DEBUG", "Quarrow.IPT"), 1) << capture.Dump();
    EXPECT_EQ(capture.Count("Mouse mounted.", "DEBUG", "Quarrow.IPT"), 1);
    EXPECT_TRUE(mouse->IsMounted());
    // Windows sends double click messages only to windows whose class has CS_DBLCLKS, so the mouse
    // must have set it for double clicks to arrive at all.
    EXPECT_TRUE(WND::GetClassStyle(window->GetHandle()) & CS_DBLCLKS);
    // Button names carry the prefix "Mouse ", wheel names do not, and a double click adapter
    // reports the name of its button.
    EXPECT_EQ(mouse->GetBinaryControl("BUTTON_RIGHT")->GetName(), "Mouse BUTTON_RIGHT");
    EXPECT_EQ(mouse->GetBinaryControl("WHEEL_UP")->GetName(), "WHEEL_UP");
    EXPECT_EQ(mouse->GetBinaryControl("BUTTON_LEFT")->GetDoubleClicked()->GetName(), "Mouse BUTTON_LEFT");
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_TRUE(mouse->HasButton(slot)) << slot;
    EXPECT_FALSE(mouse->HasButton(5));
    EXPECT_TRUE(mouse->HasAxis(3));
    EXPECT_FALSE(mouse->HasAxis(4));
}

TEST_F(MouseTest, ButtonsReadTheStateTakenAtTheEndOfTheFrame)
{
    MakeMouse();
    IPT::BinaryControl_ABC* const doubled = mouse->CreateDoubleClicked(2);
    // Down and up again within one frame: down for one frame, then up.
    Send(WM_LBUTTONDOWN, 0, 0);
    Send(WM_LBUTTONUP, 0, 0);
    EndFrame();
    EXPECT_TRUE(Binary("BUTTON_LEFT"));
    EndFrame();
    EXPECT_FALSE(Binary("BUTTON_LEFT"));
    // The right button is state record 1 and slot 2.
    Send(WM_RBUTTONDOWN, 0, 0);
    // The message is in the buffer but not yet taken, so the control still reads the state of the
    // last take.
    EXPECT_FALSE(Binary("BUTTON_RIGHT"));
    EndFrame();
    EXPECT_TRUE(Binary("BUTTON_RIGHT"));
    EXPECT_FALSE(Binary("BUTTON_MIDDLE"));
    Send(WM_RBUTTONUP, 0, 0);
    Send(WM_RBUTTONDBLCLK, 0, 0);
    // The release and the double click are two changes and need two takes. The first shows the
    // button up, and the second shows it down again and double clicked.
    EndFrame();
    EXPECT_FALSE(Binary("BUTTON_RIGHT")) << "the release first";
    EXPECT_FALSE(doubled->IsOn());
    EndFrame();
    EXPECT_TRUE(doubled->IsOn());
    EndFrame();
    // The double click is on for one take, whereas the button itself stays down until its release
    // arrives.
    EXPECT_FALSE(doubled->IsOn());
    EXPECT_TRUE(Binary("BUTTON_RIGHT"));
}

TEST_F(MouseTest, OneWheelNotchIsOnForOneFrame)
{
    MakeMouse();
    Send(WM_MOUSEWHEEL, WheelParam(120), 0);
    EndFrame();
    EXPECT_TRUE(Binary("WHEEL_UP"));
    EXPECT_FALSE(Binary("WHEEL_DOWN"));
    // No new wheel message came, so this take carries a delta of 0 and the control goes off by
    // itself.
    EndFrame();
    EXPECT_FALSE(Binary("WHEEL_UP"));
}

TEST_F(MouseTest, LuaPositionOutsideTheWindowIsMinusOneButDeltasStay)
{
    MakeMouse();
    Send(WM_MOUSEMOVE, 0, Point(100, 100));
    EndFrame();
    // x = -20 lies outside the client area, which makes GetPos answer -1 for both coordinates,
    // even though y = 90 alone would be inside.
    Send(WM_MOUSEMOVE, 0, Point(-20, 90));
    EndFrame();
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    {
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Mouse");
        mouse->RegisterInLua(table);
        ASSERT_EQ(state->DoString("x, y = Mouse:GetPos()\n"
                                  "dx, dy = Mouse:GetDeltaPos()\n"
                                  "relative = Mouse:IsInRelativeMode()"),
                  0);
        LuaPlus::LuaObject globals = state->GetGlobals();
        EXPECT_EQ(globals["x"].ToNumber(), -1);
        EXPECT_EQ(globals["y"].ToNumber(), -1);
        // Against the coordinate current one message earlier (0, 0).
        EXPECT_EQ(globals["dx"].ToNumber(), -20);
        EXPECT_EQ(globals["dy"].ToNumber(), 90);
        EXPECT_FALSE(globals["relative"].GetBoolean());
        EXPECT_FALSE(mouse->HasPosition());
    }
    // The block above has ended, so its LuaObjects are gone before the state they belong to is
    // destroyed.
    LUA::DestroyGlobalState();
}

TEST_F(MouseTest, IdleHidingHidesAfterTheThresholdAndAMoveShowsAgain)
{
    MakeMouse();
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    {
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Mouse");
        mouse->RegisterInLua(table);
        ASSERT_EQ(state->DoString("Mouse:SetIdleTimeInMsBeforeHide(3000.7)"), 0);
        // The fraction is cut off, not rounded: 3000.7 becomes 3000.
        EXPECT_EQ(mouse->GetIdleHideThreshold(), 3000u);
        SetTime(1000);
        Send(WM_MOUSEMOVE, 0, Point(10, 10));
        EndFrame();
        // The last message came at 1000, so exactly 3000 ms have passed. The cursor hides only
        // when the threshold is exceeded, which happens one millisecond later at 4001.
        BeginFrame(4000);
        EXPECT_TRUE(mouse->IsCursorShown());
        EndFrame();
        BeginFrame(4001);
        EXPECT_FALSE(mouse->IsCursorShown());
        EXPECT_TRUE(mouse->IsHiddenByIdle());
        EXPECT_LT(WindowDisplayCount(), 0);
        SetTime(4500);
        Send(WM_MOUSEMOVE, 0, Point(11, 10));
        // The move at 4500 has not been taken yet, so this frame still finds the mouse idle. After
        // EndFrame has taken it, the frame at 4520 sees 20 ms of idling and shows the cursor.
        BeginFrame(4510);
        EXPECT_FALSE(mouse->IsCursorShown());
        EndFrame();
        BeginFrame(4520);
        EXPECT_TRUE(mouse->IsCursorShown());
        EXPECT_GE(WindowDisplayCount(), 0);
        // A script's own hiding is left alone.
        ASSERT_EQ(state->DoString("Mouse:NeverHideWhenIdle() Mouse:HideMouse()"), 0);
        BeginFrame(90000);
        EXPECT_FALSE(mouse->IsCursorShown());
    }
    LUA::DestroyGlobalState();
}

TEST_F(MouseTest, RelativeModeNestsNotAndRestoresTheCursor)
{
    MakeMouse();
    Send(WM_MOUSEMOVE, 0, Point(30, 40));
    EndFrame();
    mouse->EnterRelativeMode();
    // The second call has no effect, so the single ExitRelativeMode below is enough to leave the
    // mode.
    mouse->EnterRelativeMode();
    EXPECT_TRUE(mouse->IsInRelativeMode());
    EXPECT_LT(WindowDisplayCount(), 0);
    // Relative mode has no position to report, so GetX answers -1 until the mode is left.
    EXPECT_EQ(mouse->GetX(), -1);
    WND::Rect clip;
    ASSERT_TRUE(WND::GetClipCursor(clip));
    // The clip rectangle is the client area in screen coordinates: from 100 to 100 + 800 = 900.
    // The cursor is put at its centre, 100 + 400 = 500 and 50 + 300 = 350.
    EXPECT_EQ(clip.left, 100);
    EXPECT_EQ(clip.right, 900);
    EXPECT_EQ(WND::GetScriptedMouse().cursorX, 500);
    EXPECT_EQ(WND::GetScriptedMouse().cursorY, 350);
    mouse->ExitRelativeMode();
    EXPECT_FALSE(mouse->IsInRelativeMode());
    EXPECT_TRUE(mouse->IsCursorShown());
    EXPECT_GE(WindowDisplayCount(), 0);
    EXPECT_FALSE(WND::GetClipCursor(clip));
    // Back where it was.
    EXPECT_EQ(mouse->GetX(), 30);
    // Client x 30 plus the client origin of 100 gives 130 on the screen.
    EXPECT_EQ(WND::GetScriptedMouse().cursorX, 130);
}

TEST_F(MouseTest, DeactivationLeavesRelativeModeAndReactivationTakesItUp)
{
    MakeMouse();
    window->RunInWindowThread([this] { window->SetActive(true); });
    mouse->EnterRelativeMode();
    // Entering the mode posts work to the window thread. Waiting here makes sure the clip is set
    // and the cursor hidden before the window is deactivated.
    Sync();
    window->RunInWindowThread([this] { window->SetActive(false); });
    EXPECT_FALSE(mouse->IsInRelativeMode());
    EXPECT_TRUE(mouse->IsCursorShown());
    EXPECT_GE(WindowDisplayCount(), 0);
    WND::Rect clip;
    EXPECT_FALSE(WND::GetClipCursor(clip));
    // Moved off the centre, so that finding it at 500 again proves the reactivation recentred it.
    WND::GetScriptedMouse().cursorX = 0;
    window->RunInWindowThread([this] { window->SetActive(true); });
    // No second EnterRelativeMode was needed: the mouse remembers that the mode was wanted when
    // the focus went away.
    EXPECT_TRUE(mouse->IsInRelativeMode());
    EXPECT_EQ(WND::GetScriptedMouse().cursorX, 500);
    EXPECT_EQ(WND::GetScriptedMouse().cursorY, 350);
    EXPECT_LT(WindowDisplayCount(), 0);
    // The position written on the window thread reaches the state at the take.
    EndFrame();
    // In client coordinates the centre is 500 - 100 = 400.
    EXPECT_EQ(mouse->GetAxisPosition(0), 400);
    mouse->ExitRelativeMode();
}

TEST_F(MouseTest, TheFirstFrameAfterReentryGivesNoMotion)
{
    MakeMouse();
    window->RunInWindowThread([this] { window->SetActive(true); });
    mouse->EnterRelativeMode();
    Sync();
    EndFrame();
    window->RunInWindowThread([this] { window->SetActive(false); });
    // Moved far away while the window had no focus.
    WND::GetScriptedMouse().cursorX = 100;
    WND::GetScriptedMouse().cursorY = 0;
    Send(WM_MOUSEMOVE, 0, Point(0, 0));
    window->RunInWindowThread([this] { window->SetActive(true); });
    // Moves queued before the recentring arrive after it.
    Send(WM_MOUSEMOVE, 0, Point(0, 0));
    Send(WM_MOUSEMOVE, 0, Point(430, 300));
    // The buffer has received moves far from the centre, (0, 0) among them, yet the first take
    // after reentry drops their motion. Otherwise the view or whatever follows the axes would jump
    // when the window gets its focus back.
    EndFrame();
    for (const char* control : {"X_LEFT", "X_RIGHT", "Y_UP", "Y_DOWN"})
        EXPECT_EQ(Analogic(control), 0.0f) << control;
    // Then moves count again.
    WND::GetScriptedMouse().cursorX += 10;
    Send(WM_MOUSEMOVE, 0, Point(410, 350));
    EndFrame();
    EXPECT_EQ(Analogic("X_RIGHT"), 10.0f);
    mouse->ExitRelativeMode();
}

TEST_F(MouseTest, RecentringMeasuresAMoveTwice)
{
    MakeMouse();
    mouse->EnterRelativeMode();
    Sync();
    EndFrame();
    // Entering the mode moves the cursor to the centre, and that jump must not count as motion.
    EXPECT_EQ(Analogic("X_RIGHT"), 0.0f);
    // The cursor goes 10 pixels right of the centre.
    WND::GetScriptedMouse().cursorX += 10;
    // Cursor and message agree: 510 on the screen less the origin of 100 is 410 in the client
    // area, 10 right of the centre at 400.
    Send(WM_MOUSEMOVE, 0, Point(410, 300));
    EndFrame();
    EXPECT_EQ(Analogic("X_RIGHT"), 10.0f);
    EXPECT_EQ(Analogic("X_LEFT"), 0.0f);
    EndFrame();
    // The one move of 10 pixels is reported in two frames in a row, and the way back to the centre
    // does not show as X_LEFT. The third frame is still again.
    EXPECT_EQ(Analogic("X_RIGHT"), 10.0f);
    EXPECT_EQ(Analogic("X_LEFT"), 0.0f);
    EndFrame();
    EXPECT_EQ(Analogic("X_RIGHT"), 0.0f);
    EXPECT_EQ(Analogic("Y_DOWN"), 0.0f);
    mouse->ExitRelativeMode();
    // Outside relative mode the motion controls stay at 0.
    Send(WM_MOUSEMOVE, 0, Point(450, 300));
    EndFrame();
    EXPECT_EQ(Analogic("X_RIGHT"), 0.0f);
}

using MouseCursorTest = MouseFixture;

// Encodes an 8 x 8 cursor of one colour. The caller picks hotX as a mark, which HotX reads back
// later to tell which file was loaded.
std::string CursorFile(uint16_t hotX, bool png = false)
{
    WND::IconImage image;
    image.width = image.height = 8;
    image.pixels.assign(64, 0xFF808080u);
    const std::vector<uint8_t> bytes = WND::EncodeCursorFile(image, hotX, 1, png);
    // Built from the range, not from a character pointer, because the data contains zero bytes.
    return std::string(bytes.begin(), bytes.end());
}

// Gives 0xFFFF for null and for a cursor that is not a Win32MouseCursor. The cast of the handle
// holds because the fixture has switched the scripted mouse on, whose handles are ScriptedCursor
// objects.
uint16_t HotX(IPT::MouseCursor* cursor)
{
    auto* const win32 = dynamic_cast<IPT::Win32MouseCursor*>(cursor);
    return win32 ? static_cast<WND::ScriptedCursor*>(win32->GetHandle())->hotX : 0xFFFF;
}

TEST_F(MouseCursorTest, StandardNamesCompareExactlyButTheMapDoesNot)
{
    MakeMouse();
    IPT::MouseCursorManager& cursors = *mouse->GetCursorManager();
    TST::LogCapture capture;
    cursors.SetCurrentCursor("wait");
    EXPECT_EQ(capture.Count("Trying to set mouse cursor wait (not found)", "ERROR", "Quarrow.IPT"), 1)
        << capture.Dump();
    EXPECT_EQ(cursors.GetCurrentCursor(), nullptr);
    cursors.SetCurrentCursor("Wait");
    ASSERT_NE(cursors.GetCurrentCursor(), nullptr);
    capture.Clear();
    cursors.SetCurrentCursor("Default");
    // Succeeds now although it failed above: "Wait" has meanwhile been created and stored, and the
    // lookup among stored cursors ignores case. Creating a standard cursor needs the exact name,
    // so the order of these calls matters.
    cursors.SetCurrentCursor("wait");
    EXPECT_EQ(capture.Count("Trying to set mouse cursor wait (not found)"), 0);
    EXPECT_EQ(cursors.GetCurrentCursor(), cursors.Get("Wait"));
}

TEST_F(MouseCursorTest, FilesAreSearchedInDirectoryOrderAndBadOnesSkipped)
{
    TST::TempDir temp;
    temp.MakeDir("first");
    temp.MakeDir("second");
    // A truncated file in the first directory counts as none.
    temp.WriteFile("first/Hand.cur", CursorFile(3).substr(0, 30));
    temp.WriteFile("second/Hand.cur", CursorFile(5));
    temp.WriteFile("first/Big.CUR", CursorFile(2, true));
    MakeMouse();
    IPT::MouseCursorManager& cursors = *mouse->GetCursorManager();
    cursors.AddDirectory(temp.Join("first"));
    cursors.AddDirectory(temp.Join("second"));
    cursors.SetCurrentCursor("Hand");
    ASSERT_NE(cursors.GetCurrentCursor(), nullptr);
    // Hot spot 5 marks the file in the second directory, so the search went on after the broken
    // one in the first.
    EXPECT_EQ(HotX(cursors.GetCurrentCursor()), 5);
    EXPECT_EQ(cursors.Get("HAND"), cursors.GetCurrentCursor());
    // The extension is recognised whatever its case, so nothing is added.
    cursors.SetCurrentCursor("Big.CUR");
    EXPECT_EQ(HotX(cursors.GetCurrentCursor()), 2);
    TST::LogCapture capture;
    cursors.SetCurrentCursor("Missing");
    EXPECT_EQ(capture.Count("Trying to set mouse cursor Missing (not found)", "ERROR", "Quarrow.IPT"), 1);
    // A failed request leaves the cursor chosen before in place.
    EXPECT_EQ(HotX(cursors.GetCurrentCursor()), 2);
}

TEST_F(MouseCursorTest, TruncatedAndOversizedFilesAreRefused)
{
    const std::string good = CursorFile(1);
    const auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
    IPT::CursorFileEntry entry;
    ASSERT_TRUE(IPT::ReadCursorFileEntry(bytes(good), good.size(), entry));
    // The image follows the 6 byte header and one entry of 16 bytes, at 22. With 21 bytes the
    // entry itself is incomplete and is refused.
    EXPECT_EQ(entry.imageOffset, 22u);
    EXPECT_FALSE(IPT::ReadCursorFileEntry(bytes(good), 21, entry));

    struct Case
    {
        const char* name;
        uint32_t size;
        uint32_t offset;
    };
    // In the first case the image starts one byte too late and ends one byte past the file. In the
    // others a 32 bit sum would wrap to a small number: 0xFFFFFFF0 + 0x20 gives 0x10, and 22 +
    // 0xFFFFFFFF gives 21. Both would look as if they fitted, so the end must not be computed in
    // 32 bits.
    const Case cases[] = {
        {"image past the end", static_cast<uint32_t>(good.size()), 23},
        {"offset and size wrap in 32 bits", 0x20, 0xFFFFFFF0u},
        {"size wraps", 0xFFFFFFFFu, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = good;
        for (int i = 0; i < 4; ++i) {
            // Size and offset are stored with the lowest byte first, at bytes 14 to 17 and 18 to
            // 21.
            file[14 + i] = static_cast<char>(c.size >> (8 * i));
            file[18 + i] = static_cast<char>(c.offset >> (8 * i));
        }
        EXPECT_FALSE(IPT::ReadCursorFileEntry(bytes(file), file.size(), entry));
        EXPECT_EQ(IPT::CreateCursorFromFileBytes(bytes(file), file.size()), nullptr);
    }
    // An image whose bytes are garbage.
    std::string garbled = good;
    // Starts behind the header and entry, so these stay valid and the refusal has to come from
    // decoding the image.
    for (std::size_t i = 22; i < garbled.size(); ++i)
        garbled[i] = static_cast<char>(0xA5);
    EXPECT_EQ(IPT::CreateCursorFromFileBytes(bytes(garbled), garbled.size()), nullptr);
}

TEST_F(MouseCursorTest, FrameCursorsApplyForTheirFrameOnly)
{
    TST::TempDir temp;
    temp.WriteFile("A.cur", CursorFile(1));
    temp.WriteFile("B.cur", CursorFile(2));
    MakeMouse();
    IPT::MouseCursorManager& cursors = *mouse->GetCursorManager();
    cursors.AddDirectory(temp.Path());
    cursors.SetCurrentCursor("Default");
    cursors.SetFrameCursor("A");
    BeginFrame(1100);
    EXPECT_EQ(cursors.GetAppliedCursor(), cursors.Get("A"));
    // Applying the frame cursor uses it up, so a caller that wants to keep it has to ask for it
    // again in every frame.
    EXPECT_EQ(cursors.GetFrameCursor(), nullptr);
    cursors.SetFrameCursor("B");
    BeginFrame(1200);
    EXPECT_EQ(cursors.GetAppliedCursor(), cursors.Get("B"));
    BeginFrame(1300);
    EXPECT_EQ(cursors.GetAppliedCursor(), cursors.Get("Default"));
    // One change each for A, B and Default. Choosing Default at the start did not count, because A
    // took its place before the first frame applied anything.
    EXPECT_EQ(WND::GetScriptedMouse().classCursorSets, 3);
}

TEST_F(MouseCursorTest, TheSameCursorEveryFrameIsSetOnce)
{
    MakeMouse();
    IPT::MouseCursorManager& cursors = *mouse->GetCursorManager();
    cursors.SetCurrentCursor("Text");
    for (uint32_t frame = 0; frame < 4; ++frame)
        BeginFrame(1100 + frame);
    // Four frames with the same cursor touch the window class once. The next change comes only
    // when another cursor is chosen, and again just in its first frame.
    EXPECT_EQ(WND::GetScriptedMouse().classCursorSets, 1);
    cursors.SetCurrentCursor("AppStarting");
    BeginFrame(1200);
    BeginFrame(1201);
    EXPECT_EQ(WND::GetScriptedMouse().classCursorSets, 2);
}

TEST_F(MouseCursorTest, ChosenAndFileCursorsOutliveACollection)
{
    TST::TempDir temp;
    temp.WriteFile("Hand.cur", CursorFile(4));
    MakeMouse();
    IPT::MouseCursorManager& cursors = *mouse->GetCursorManager();
    cursors.AddDirectory(temp.Path());
    IPT::MouseCursor* const hand = cursors.Get("Hand");
    ASSERT_NE(hand, nullptr);
    // With Default chosen, Hand is loaded but not in use when the collection runs. It must still
    // come back at the same address, so the manager has to keep the cursors it has loaded alive,
    // not just the current one.
    cursors.SetCurrentCursor("Default");
    SYS::GarbageCollector::FullCollect();
    EXPECT_EQ(cursors.Get("Hand"), hand);
    EXPECT_EQ(cursors.Get("Default"), cursors.GetCurrentCursor());
}

} // namespace
