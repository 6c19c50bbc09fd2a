/*
 * Checks the window layer by pushing hand-made SDL events into the real SDL queue and comparing
 * the Windows-style messages that come out. The fixture opens one window per test, finds SDL's own
 * id for it so that events can be addressed to it, and drains the queue, so a test can count its
 * messages exactly. The usual path is Push, then TakeAll, then a comparison. Key and button states
 * outlive a window, so TearDown releases the buttons and the key state test starts by clearing the
 * table. The key translation test at the end needs no window.
 */
#include "platform/window/NativeWindow.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/window/Clipboard.h"
#include "platform/window/KeyTranslation.h"
#include "platform/window/MouseServices.h"
#include "platform/winconst/WinConstants.h"

namespace {

using namespace WIN;

// Empties the queue as a message loop would. Each message is stored first and translated
// afterwards, and a character that the translation queues is picked up by a later PeekMessage of
// the same loop. That is how a WM_CHAR can show up in the result although no test pushed one.
std::vector<WND::Message> TakeAll()
{
    std::vector<WND::Message> taken;
    WND::Message m;
    while (WND::PeekMessage(m)) {
        taken.push_back(m);
        WND::TranslateMessage(m);
    }
    return taken;
}

// Keeps the queue order. It serves tests in which unrelated messages may be mixed in and an exact
// total would be too strict.
std::vector<WND::Message> Of(const std::vector<WND::Message>& messages, uint32_t message)
{
    std::vector<WND::Message> found;
    for (const WND::Message& m : messages)
        if (m.message == message)
            found.push_back(m);
    return found;
}

// One window per test, known by two numbers: the module's handle, used in calls and expected in
// messages, and SDL's window id, which pushed events must carry to reach that window.
class NativeWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WND::Initialize()) << WND::GetLastError();
        window = WND::CreateWindow("Test", 320, 200, WS_OVERLAPPEDWINDOW);
        ASSERT_NE(window, 0u) << WND::GetLastError();
        WND::AcceptDroppedFiles(window, true);
        // The module's handle is not taken to be an SDL id, so the window is looked up by its
        // title. Only ids 1 to 63 are tried, and sdlId stays 0 if none of them matches.
        for (Uint32 id = 1; id < 64; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == "Test")
                sdlId = id;
        }
        // Creating the window can queue messages of its own. They are thrown away here because the
        // tests compare exact message counts.
        TakeAll();
    }

    // GoogleTest calls this even when an assertion in SetUp failed, so the window may still be 0
    // here, and then there is no window to address releases to.
    void TearDown() override
    {
        // The held buttons are the module's, not the window's: a press left
        // down would show in the next test's key states.
        if (window) {
            SDL_Event e;
            SDL_zero(e);
            e.type = SDL_MOUSEBUTTONUP;
            e.button.windowID = sdlId;
            e.button.state = SDL_RELEASED;
            // Every button is released, whether or not the test pressed it, so no test has to
            // clean up after a failed assertion.
            for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1, SDL_BUTTON_X2}) {
                e.button.button = button;
                SDL_PushEvent(&e);
            }
            // The releases only take effect once they are pumped, and that has to happen while the
            // window they are addressed to still exists.
            TakeAll();
        }
        WND::DestroyWindow(window);
        TakeAll();
    }

    // SDL_PushEvent copies the event and returns 1 when it was queued, 0 when a filter dropped it
    // and a negative number on error. A failed assertion here leaves only this helper: the test is
    // marked as failed but runs on.
    void Push(SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // The event is zeroed first, so data1 and data2 are 0. A size event built here therefore
    // carries no size.
    SDL_Event WindowEvent(Uint8 which)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = sdlId;
        e.window.event = which;
        return e;
    }

    // The module's handle for the window, 0 until SetUp has created it.
    WND::WindowHandle window = 0;
    // SDL's id for the same window, put into the windowID field of pushed events.
    Uint32 sdlId = 0;
};

TEST_F(NativeWindowTest, HeadlessInitialisationUsesTheDummyDriver)
{
    EXPECT_EQ(WND::GetVideoDriverName(), "dummy");
    EXPECT_TRUE(WND::IsWindowThread());
    int w = 0, h = 0;
    ASSERT_TRUE(WND::GetClientSize(window, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(NativeWindowTest, PostedMessagesArriveFromAnyThreadInOrder)
{
    // The thread is joined before the queue is read, so both posts are complete by then and their
    // order is fixed.
    std::thread([this] {
        EXPECT_TRUE(WND::PostMessage(window, WM_USER + 42, 1, 2));
        // Both values have the top bit set, which would expose a parameter that is narrowed or
        // sign-extended on its way through the queue.
        EXPECT_TRUE(WND::PostMessage(window, WM_USER + 43, 0xFFFFFFFFu, 0x80000000u));
        WND::Message none;
        EXPECT_FALSE(WND::PeekMessage(none)); // no queue off the window thread
    }).join();
    // No window has this handle. The post must fail and also leave nothing behind, which the count
    // of two below confirms.
    EXPECT_FALSE(WND::PostMessage(9999, WM_USER, 0, 0));

    const auto taken = TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].window, window);
    EXPECT_EQ(taken[0].message, WM_USER + 42);
    EXPECT_EQ(taken[0].wParam, 1u);
    EXPECT_EQ(taken[0].lParam, 2u);
    EXPECT_EQ(taken[1].wParam, 0xFFFFFFFFu);
    EXPECT_EQ(taken[1].lParam, 0x80000000u);
}

TEST_F(NativeWindowTest, WindowEventsBecomeWindowMessages)
{
    // One SDL window event and the single message expected from it.
    struct Row
    {
        Uint8 event;
        uint32_t message;
        uint32_t wParam;
    };
    const Row rows[] = {
        {SDL_WINDOWEVENT_CLOSE, WM_CLOSE, 0},
        {SDL_WINDOWEVENT_FOCUS_GAINED, WM_ACTIVATE, WA_ACTIVE},
        {SDL_WINDOWEVENT_FOCUS_LOST, WM_ACTIVATE, WA_INACTIVE},
        {SDL_WINDOWEVENT_SIZE_CHANGED, WM_SIZE, SIZE_RESTORED},
        {SDL_WINDOWEVENT_MINIMIZED, WM_SIZE, SIZE_MINIMIZED},
        {SDL_WINDOWEVENT_EXPOSED, WM_ERASEBKGND, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        Push(WindowEvent(row.event));
        // The queue is drained for each row, so an extra message is blamed on the event that
        // caused it.
        const auto taken = TakeAll();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].window, window);
        EXPECT_EQ(taken[0].message, row.message);
        EXPECT_EQ(taken[0].wParam, row.wParam);
        if (row.message == WM_SIZE) {
            // The pushed event held no size, so 320 by 200 has to come from the window itself. The
            // width goes in the low word and the height in the high word: 0x00C80140.
            EXPECT_EQ(taken[0].lParam, MakeLong(320, 200));
        }
    }

    // SDL_QUIT belongs to no window, so the close message is expected with window 0.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    Push(quit);
    const auto taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].window, 0u);
    EXPECT_EQ(taken[0].message, WM_CLOSE);
}

TEST_F(NativeWindowTest, KeysBecomeKeyMessagesWithWindowsParameters)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = sdlId;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    Push(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    Push(e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_F4;
    e.key.keysym.sym = SDLK_F4;
    // The Alt modifier is what turns this press into a system key message. No key event for Alt
    // itself is pushed.
    e.key.keysym.mod = KMOD_LALT;
    Push(e);

    const auto taken = TakeAll();
    // Three events give four messages: Return down yields a key message and a character, Return up
    // yields one message, and Alt+F4 yields one with no character.
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].message, WM_KEYDOWN);
    EXPECT_EQ(taken[0].wParam, VK_RETURN);
    // The low word is the repeat count, 1, and the scan code starts at bit 16. With DIK_RETURN
    // being 0x1C this makes 0x001C0001.
    EXPECT_EQ(taken[0].lParam, 1u | (uint32_t(DIK_RETURN) << 16));
    // The key press's character comes right after it.
    EXPECT_EQ(taken[1].message, WM_CHAR);
    EXPECT_EQ(taken[1].wParam, uint32_t('\r'));
    EXPECT_EQ(taken[2].message, WM_KEYUP);
    // A release also reports that the key was down before and that it is now going up, the top two
    // bits of the value.
    EXPECT_EQ(taken[2].lParam, 1u | (uint32_t(DIK_RETURN) << 16) | KF_REPEAT_BIT | KF_UP_BIT);
    EXPECT_EQ(taken[3].message, WM_SYSKEYDOWN);
    EXPECT_EQ(taken[3].wParam, VK_F1 + 3);
    EXPECT_EQ(taken[3].lParam & KF_ALTDOWN_BIT, KF_ALTDOWN_BIT);
}

TEST_F(NativeWindowTest, KeyEventsFillTheKeyStateTableAndLosingFocusClearsIt)
{
    // The table belongs to the module and not to the window, so keys left down by an earlier test
    // would still be in it.
    WND::ClearKeyStates();
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = sdlId;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    e.key.keysym.sym = SDLK_LSHIFT;
    Push(e);
    e.key.keysym.scancode = SDL_SCANCODE_RCTRL;
    e.key.keysym.sym = SDLK_RCTRL;
    Push(e);
    TakeAll();
    // Bit 0x8000 means that the key is down. The left Shift and the right Ctrl must both show
    // under the virtual keys that do not tell the sides apart.
    EXPECT_TRUE(WND::GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(WND::GetKeyState(VK_CONTROL) & 0x8000);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    e.key.keysym.sym = SDLK_LSHIFT;
    Push(e);
    TakeAll();
    EXPECT_EQ(WND::GetKeyState(VK_SHIFT), 0);
    // No release of Ctrl is ever pushed. A key let go while another window has the focus sends no
    // event here, so losing the focus has to clear it.
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    TakeAll();
    EXPECT_EQ(WND::GetKeyState(VK_CONTROL), 0) << "released while away";
}

TEST_F(NativeWindowTest, TextBecomesUtf16Characters)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = sdlId;
    // Seven bytes of UTF-8 holding three characters: 'a', U+00E9 and U+1F600. The last lies above
    // U+FFFF and needs two UTF-16 units: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits, 0x3D,
    // give 0xD83D and whose lower ten, 0x200, give 0xDE00. Hence four messages.
    std::strcpy(e.text.text, "a\xC3\xA9\xF0\x9F\x98\x80");
    Push(e);
    const auto chars = Of(TakeAll(), WM_CHAR);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].wParam, uint32_t('a'));
    EXPECT_EQ(chars[1].wParam, 0xE9u);
    EXPECT_EQ(chars[2].wParam, 0xD83Du);
    EXPECT_EQ(chars[3].wParam, 0xDE00u);
}

TEST_F(NativeWindowTest, MouseButtonsCarryKeyStateAndPosition)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = sdlId;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    // Set on purpose: even a press that SDL counts as the second must arrive as a plain
    // button-down here.
    e.button.clicks = 2;
    e.button.x = 12;
    e.button.y = 34;
    Push(e);
    e.button.button = SDL_BUTTON_X2;
    Push(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    e.button.button = SDL_BUTTON_LEFT;
    Push(e);
    e.button.button = SDL_BUTTON_X2;
    Push(e);

    const auto taken = TakeAll();
    ASSERT_EQ(taken.size(), 4u);
    // No double-click messages: the window class does not ask for them.
    EXPECT_EQ(taken[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(taken[0].wParam, MK_LBUTTON);
    EXPECT_EQ(taken[0].lParam, MakeLong(12, 34));
    EXPECT_EQ(taken[1].message, WM_XBUTTONDOWN);
    // The low word lists the buttons held after the event, and the high word names the X button
    // that changed. The left button is still down from the first press, so both flags are set.
    EXPECT_EQ(taken[1].wParam, MakeLong(MK_LBUTTON | MK_XBUTTON2, XBUTTON2));
    EXPECT_EQ(taken[2].message, WM_LBUTTONUP);
    // A release no longer counts its own button as held, which leaves only the second X button.
    // After the last release the low word is 0.
    EXPECT_EQ(taken[2].wParam, MK_XBUTTON2);
    EXPECT_EQ(taken[3].message, WM_XBUTTONUP);
    EXPECT_EQ(taken[3].wParam, MakeLong(0, XBUTTON2));
}

TEST_F(NativeWindowTest, WithTheClassStyleSecondPressesAreDoubleClicks)
{
    WND::SetClassStyle(window, CS_DBLCLKS);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = sdlId;
    e.button.state = SDL_PRESSED;
    // Only a click count of exactly 2 gives a double-click; the third press in a row is a plain
    // button-down again.
    const struct
    {
        Uint8 button;
        Uint8 clicks;
        uint32_t message;
    } presses[] = {
        {SDL_BUTTON_LEFT, 1, WM_LBUTTONDOWN},   {SDL_BUTTON_LEFT, 2, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_LEFT, 3, WM_LBUTTONDOWN},   {SDL_BUTTON_RIGHT, 2, WM_RBUTTONDBLCLK},
        {SDL_BUTTON_MIDDLE, 2, WM_MBUTTONDBLCLK}, {SDL_BUTTON_X1, 2, WM_XBUTTONDBLCLK},
    };
    for (const auto& press : presses) {
        e.button.button = press.button;
        e.button.clicks = press.clicks;
        Push(e);
    }
    // Releases stay releases.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    e.button.button = SDL_BUTTON_LEFT;
    Push(e);
    const auto taken = TakeAll();
    // Six presses and one release. The release still carries the click count 2 of the last press,
    // which must not matter.
    ASSERT_EQ(taken.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(taken[i].message, presses[i].message) << i;
    EXPECT_EQ(HighWord(taken[5].wParam), XBUTTON1);
    EXPECT_EQ(taken[6].message, WM_LBUTTONUP);
    WND::SetClassStyle(window, 0);
}

TEST_F(NativeWindowTest, DroppedFilesArriveAsOneDrop)
{
    WND::Show(window);
    // Drop events carry no position in SDL 2, so the point checked below is expected to come from
    // the mouse.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(sdlId), 10, 20);
    SDL_Event e;
    SDL_zero(e);
    e.drop.windowID = sdlId;
    e.type = SDL_DROPBEGIN;
    Push(e);
    for (const char* file : {"/tmp/a.png", "/tmp/b c.txt", "/tmp/\xC3\xA9.xml"}) {
        e.type = SDL_DROPFILE;
        // SDL hands out dropped names as SDL-allocated strings which the receiver frees with
        // SDL_free. Each event therefore needs its own SDL_strdup copy and not the literal.
        e.drop.file = SDL_strdup(file);
        Push(e);
    }
    e.type = SDL_DROPCOMPLETE;
    // The pointer of the last file belongs to the event already pushed and must not be sent a
    // second time.
    e.drop.file = nullptr;
    Push(e);

    // Showing the window and moving the mouse may queue other messages, so only the drops are
    // counted.
    const auto drops = Of(TakeAll(), WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    WND::DropInfo info;
    ASSERT_TRUE(WND::QueryDrop(drops[0].wParam, info));
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.y, 20);
    EXPECT_EQ(info.files, (std::vector<std::string>{"/tmp/a.png", "/tmp/b c.txt", "/tmp/\xC3\xA9.xml"}));
    // The message's wParam names the stored drop, and after the release that name must no longer
    // find anything.
    WND::ReleaseDrop(drops[0].wParam);
    EXPECT_FALSE(WND::QueryDrop(drops[0].wParam, info));
}

TEST_F(NativeWindowTest, ProcedureAndUserDataAreKeptPerWindow)
{
    // Static because a lambda that converts to a plain function pointer cannot capture. It
    // outlives the test body, so it is cleared for repeated runs.
    static std::vector<uint32_t> seen;
    seen.clear();
    const WND::WindowProcedure mine = [](WND::WindowHandle, uint32_t message, uint32_t, uint32_t) -> int32_t {
        seen.push_back(message);
        return 7;
    };
    // Setting a procedure returns the one it replaces, here the default that a new window starts
    // with.
    EXPECT_EQ(WND::SetWindowProcedure(window, mine), &WND::DefaultWindowProcedure);
    int data = 0;
    WND::SetUserData(window, &data);
    EXPECT_EQ(WND::GetUserData(window), &data);
    // The 7 shows that the result of the window's own procedure is passed back through
    // DispatchMessage.
    EXPECT_EQ(WND::DispatchMessage(WND::Message{window, WM_USER, 0, 0}), 7);
    EXPECT_EQ(WND::SetWindowProcedure(window, WND::DefaultWindowProcedure), mine);
    // With the default procedure restored the result is 0, and `seen` must not grow.
    EXPECT_EQ(WND::DispatchMessage(WND::Message{window, WM_USER + 1, 0, 0}), 0);
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_USER}));
}

TEST_F(NativeWindowTest, CopyDataIsReadableWhileTheReceiverRuns)
{
    static std::vector<uint8_t> received;
    static uint32_t receivedTag = 0;
    static uint32_t receivedFrom = 0;
    const WND::WindowHandle host = WND::CreateMessageWindow("host");
    WND::SetWindowProcedure(host, [](WND::WindowHandle, uint32_t message, uint32_t wParam, uint32_t lParam) -> int32_t {
        if (message == WM_COPYDATA) {
            receivedFrom = wParam;
            // lParam is what QueryCopyData needs to find the data. The handler copies the bytes
            // out during the call because they are promised only while it runs.
            WND::QueryCopyData(lParam, receivedTag, received);
        }
        return 0;
    });
    // No queue is pumped before the checks below, so the receiver must have run by the time this
    // returns.
    ASSERT_TRUE(WND::SendCopyData(host, window, 0x4A530000, {1, 2, 3}));
    EXPECT_EQ(receivedFrom, window);
    EXPECT_EQ(receivedTag, 0x4A530000u);
    EXPECT_EQ(received, (std::vector<uint8_t>{1, 2, 3}));
    WND::DestroyWindow(host);
    // The handle of a destroyed window must be refused.
    EXPECT_FALSE(WND::SendCopyData(host, window, 0, {}));
}

TEST(KeyTranslationTest, KeysMapToDirectInputCodesAndVirtualKeys)
{
    // The scan code, a place on the keyboard, decides the DirectInput code, while the key code,
    // what the key types, decides the virtual key of letters. Keys such as the two Enters share a
    // virtual key and differ only in their DirectInput code.
    struct Row
    {
        int scancode;
        int keycode;
        uint8_t dik;
        uint32_t vk;
    };
    const Row rows[] = {
        {SDL_SCANCODE_A, 'a', DIK_A, 'A'},
        // An AZERTY keyboard: the key at Q's place types 'a'.
        {SDL_SCANCODE_Q, 'a', DIK_Q, 'A'},
        {SDL_SCANCODE_0, '0', DIK_0, '0'},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, DIK_ESCAPE, VK_ESCAPE},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, DIK_RCONTROL, VK_CONTROL},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, DIK_LSHIFT, VK_SHIFT},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, DIK_NUMPADENTER, VK_RETURN},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, DIK_NUMPAD7, VK_NUMPAD7},
        {SDL_SCANCODE_F12, SDLK_F12, DIK_F12, VK_F12},
        {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, DIK_SYSRQ, VK_SNAPSHOT},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, DIK_CAPITAL, VK_CAPITAL},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, DIK_NUMLOCK, VK_NUMLOCK},
        {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, DIK_SCROLL, VK_SCROLL},
        {SDL_SCANCODE_SEMICOLON, ';', DIK_SEMICOLON, VK_OEM_1},
        {SDL_SCANCODE_NONUSBACKSLASH, '<', DIK_OEM_102, VK_OEM_102},
        {SDL_SCANCODE_UP, SDLK_UP, DIK_UP, VK_UP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(row.scancode)));
        EXPECT_EQ(WND::ScancodeToDik(row.scancode), row.dik);
        EXPECT_EQ(WND::KeyToVirtualKey(row.scancode, row.keycode), row.vk);
    }
    // Extended keys carry the extended bit and the scan code without 0x80.
    EXPECT_EQ(WND::MakeKeyLParam(SDL_SCANCODE_UP, true, false, false), 1u | (0x48u << 16) | KF_EXTENDED_BIT);
    // The scan code 0x1E has no 0x80 bit, so the extended bit stays clear.
    EXPECT_EQ(WND::MakeKeyLParam(SDL_SCANCODE_A, true, true, false), 1u | (0x1Eu << 16) | KF_REPEAT_BIT);
}

} // namespace
