// The line edit's keyboard queue across threads, the mouse, drawing of box,
// selection and caret, held signals, the "QLineEdit" class and Lua methods.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/tests/support/GuiInput.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/window/Clipboard.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/NativeWindow.h"
#include "library/dev/src/gui/Container.h"

namespace {

using Events = std::vector<std::string>;
using GUI::Testing::QuadRecorder;

GUI::FixedMetricFont* TenPixelInputFont()
{
    static GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(10.0f, 10.0f, 10.0f, nullptr);
    return font;
}

// One box on an 800 by 600 screen, with a fixed font, a scripted clipboard and a clock standing at
// 1000 ms. Font and clipboard mode are process-wide, so TearDown puts them back.
class LineEditInputTest : public GUI::Testing::ScreenFixture
{
protected:
    LineEditInputTest() : sheet("sheet")
    {
        sheet.SetWidth(64);
        sheet.SetHeight(32);
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        gui->SetScreenSize(800, 600);
        previousFont = GUI::AbstractFont::GetDefaultFont();
        GUI::AbstractFont::SetDefaultFont(TenPixelInputFont());
        WND::SetClipboardScripted(true);
        SYS::SetCurrentTimeMs(1000);
        edit.reset(new GUI::LineEdit);
        edit->SetName("Edit");
        Place(200, 20);
        for (const char* signal : {"enter_text_mode()", "leave_text_mode()", "changed()"}) {
            const std::string name = signal;
            // The stored name loses its last two characters, the brackets: "changed()" becomes
            // "changed". name is captured by value because the handler outlives the loop.
            edit->Connect(name, [this, name] { events.push_back(name.substr(0, name.size() - 2)); });
        }
    }
    void TearDown() override
    {
        // The box goes first, as it may still hold pointers to the textures deleted below. Each
        // texture is unregistered before its deletion so that the handler isn't left with a
        // dangling pointer.
        edit.reset();
        for (GUI::Texture* texture : made) {
            GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
            delete texture;
        }
        WND::SetClipboardScripted(false);
        GUI::AbstractFont::SetDefaultFont(previousFont);
        ScreenFixture::TearDown();
    }
    // Sets size and global geometry by hand in place of a layout pass. It also moves the box to 0,
    // 0, so a test that wants another position sets it after this call.
    void Place(uint32_t w, uint32_t h)
    {
        edit->SetPosition(0, 0);
        edit->SetMinimumSize(w, h);
        edit->SetClampedWidth(w);
        edit->SetClampedHeight(h);
        edit->UpdateGlobalGeometry();
    }
    // Cuts a texture out of the 64 by 32 sheet, from its top left corner to right and bottom in
    // pixels. The fixture owns the result through made, so a test must not delete it.
    GUI::Texture* Make(const std::string& name, float right, float bottom)
    {
        GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
        properties->SetName(name);
        properties->SetRectangle(0.0f, 0.0f, right, bottom);
        GUI::Texture* const texture = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(texture);
        made.push_back(texture);
        return texture;
    }
    // Caret quads of one draw at the given clock time.
    std::size_t CaretsAt(uint32_t ms)
    {
        // The clock is set first because the draw reads it to decide whether the caret shows. The
        // caret is told apart by its size alone, 2 by 10, so nothing else of that size may be
        // drawn.
        SYS::SetCurrentTimeMs(ms);
        QuadRecorder recorder;
        edit->Draw();
        return std::size_t(std::count_if(recorder.quads.begin(), recorder.quads.end(), [](const QuadRecorder::Quad& q) {
            return q.Width() == 2.0f && q.Height() == 10.0f;
        }));
    }

    DPY::CountingTexture sheet;
    std::vector<GUI::Texture*> made;
    std::unique_ptr<GUI::LineEdit> edit;
    GUI::AbstractFont* previousFont = nullptr;
    Events events;
};

// OnAsciiInput just queues, here on a second thread; HandleFocusedInput empties the queue on the
// test's thread. The letters run from a to z and start over, so a lost or swapped unit shows in
// the comparison. The 10000 events must fit within kMaximumQueuedEvents.
TEST_F(LineEditInputTest, CharactersQueuedOnAnotherThreadAreAllProcessedInOrder)
{
    ASSERT_TRUE(edit->SetInputState(true));
    std::u16string sent;
    for (int i = 0; i < 10000; ++i)
        sent.push_back(char16_t(u'a' + i % 26));
    std::thread window([this, &sent] {
        for (const char16_t unit : sent)
            GUI::LineEdit::OnAsciiInput(unit, 1, IPT::KeyboardDevice_ABC::eCharacter, edit.get());
    });
    window.join();
    EXPECT_EQ(edit->GetEditRecord().Length(), 0u) << "nothing happens on the window thread";
    edit->HandleFocusedInput();
    EXPECT_EQ(edit->GetEditRecord().GetText(), sent);
    EXPECT_EQ(edit->GetQueuedEventCount(), 0u);
}

// The ten events beyond the limit are dropped yet still reported as taken (true), and together
// they give one warning, not one each.
TEST_F(LineEditInputTest, AFullQueueDropsFurtherEventsWithOneWarning)
{
    TST::LogCapture capture;
    for (std::size_t i = 0; i < GUI::LineEdit::kMaximumQueuedEvents + 10; ++i)
        EXPECT_TRUE(GUI::LineEdit::OnAsciiInput('x', 1, IPT::KeyboardDevice_ABC::eKey, edit.get()));
    EXPECT_EQ(edit->GetQueuedEventCount(), GUI::LineEdit::kMaximumQueuedEvents);
    EXPECT_EQ(capture.Count("LineEdit: input queue full, keyboard events dropped; WidgetName='Edit'", "WARN"), 1);
}

TEST_F(LineEditInputTest, TextModeTargetsTheKeyboardAndADestroyedBoxLetsGo)
{
    GUITEST::GuiInput input;
    ASSERT_TRUE(edit->SetInputState(true));
    EXPECT_EQ(gui->GetTextInputTarget(), edit.get());
    EXPECT_TRUE(input.Keyboard().Type('k'));
    edit->HandleFocusedInput();
    EXPECT_EQ(edit->GetEditText(), "k");
    // Another box taking the keyboard ends this one's editing.
    GUI::LineEdit other;
    ASSERT_TRUE(other.SetInputState(true));
    EXPECT_FALSE(edit->IsInTextMode());
    // A typed character is committed at once: no "changed()" on leaving.
    EXPECT_EQ(events, (Events{"enter_text_mode", "leave_text_mode"}));
    {
        // This box takes the keyboard from other and dies while holding it. Its destruction must
        // clear the target, or the next typed key would go to a dead object.
        GUI::LineEdit doomed;
        ASSERT_TRUE(doomed.SetInputState(true));
    }
    EXPECT_EQ(gui->GetTextInputTarget(), nullptr);
    EXPECT_FALSE(input.Keyboard().Type('x'));
}

// Signals are held back between BeginChanges and EndChanges. Just the last of the two states is
// reported, so a listener can hear of a leave without an enter before it.
TEST_F(LineEditInputTest, HeldSignalsAroundEnteringAndLeavingGiveOnlyTheLeave)
{
    edit->BeginChanges();
    edit->SetInputState(true);
    edit->SetInputState(false);
    EXPECT_TRUE(events.empty());
    edit->EndChanges();
    EXPECT_EQ(events, (Events{"leave_text_mode"}));
}

// A press goes to the nearest gap between characters: x = 13 is nearer to 10 and gives index 1,
// while 17 is nearer to 20 and gives 2. Positions outside the text are clamped: -5 gives 0 and 500
// gives 4, the length.
TEST_F(LineEditInputTest, AClickEntersTextModeAndPlacesTheCursorAtTheCharacter)
{
    edit->SetEditText("abcd");
    struct Case
    {
        int32_t x;
        int32_t index;
    } const cases[] = {{-5, 0}, {0, 0}, {13, 1}, {17, 2}, {39, 4}, {500, 4}};
    for (const Case& c : cases) {
        edit->SetInputState(false);
        edit->CallXYMouseButton("pressed()", c.x, 5, 0);
        EXPECT_TRUE(edit->IsInTextMode());
        EXPECT_EQ(edit->GetCursorIndex(), c.index) << "x=" << c.x;
        EXPECT_EQ(edit->GetSelectionStart(), edit->GetSelectionEnd());
    }
    // "clicked()" also enters, "focus_lose()" leaves.
    edit->SetInputState(false);
    edit->CallMouseButton("clicked()", 0);
    EXPECT_TRUE(edit->IsInTextMode());
    edit->Call("focus_lose()");
    EXPECT_FALSE(edit->IsInTextMode());
}

TEST_F(LineEditInputTest, DraggingSelectsBetweenPressAndMouseEitherWay)
{
    GUITEST::GuiInput input;
    edit->SetEditText("abcdef");
    edit->OnPressed(32, 5);
    ASSERT_EQ(edit->GetCursorIndex(), 3);
    input.MoveTo(12, 5);
    // The arguments say 0, 0, yet the cursor lands on 1: a drag takes the mouse's own position,
    // 12.
    edit->CallXYMouseButton("drag()", 0, 0, 0);
    EXPECT_EQ(edit->GetCursorIndex(), 1);
    EXPECT_EQ(edit->GetSelectionStart(), 1);
    EXPECT_EQ(edit->GetSelectionEnd(), 3);
    input.MoveTo(52, 5);
    edit->OnDrag();
    EXPECT_EQ(edit->GetSelectionStart(), 3);
    EXPECT_EQ(edit->GetSelectionEnd(), 5);

    // Read-only: presses do nothing, drags still select.
    edit->SetReadOnly(true);
    // The ignored press leaves cursor 5 and anchor 3 in place, so the drag to 22 (index 2) selects
    // 2..3.
    edit->OnPressed(0, 5);
    EXPECT_FALSE(edit->IsInTextMode());
    EXPECT_EQ(edit->GetCursorIndex(), 5);
    input.MoveTo(22, 5);
    edit->OnDrag();
    EXPECT_EQ(edit->GetCursorIndex(), 2);
    EXPECT_EQ(edit->GetSelectionStart(), 2);
    EXPECT_EQ(edit->GetSelectionEnd(), 3);
}

// The caret changes state about every 500 ms, counted from entering text mode at 1000: shown at
// 1400, hidden at 1501, shown again at 2002.
TEST_F(LineEditInputTest, TheCaretBlinksFromTheFirstFrameAndStaysOnWhileTyping)
{
    edit->SetCursorTexture(Make("Caret", 2, 10));
    ASSERT_TRUE(edit->SetInputState(true));
    struct Frame
    {
        uint32_t ms;
        std::size_t carets;
    } const frames[] = {{1000, 1}, {1400, 1}, {1501, 0}, {1900, 0}, {2002, 1}, {2503, 0}};
    for (const Frame& f : frames)
        EXPECT_EQ(CaretsAt(f.ms), f.carets) << f.ms << " ms";
    edit->ProcessInputEvent('a', 1, IPT::KeyboardDevice_ABC::eCharacter);
    EXPECT_EQ(CaretsAt(2600), 1u) << "typing shows it again";
    // The clock stands at 2600 here. The draw at 3050 comes 547 ms after the clock time of 'a'
    // (2503) but 450 ms after that of 'b', so it needs the second key to restart the blinking too.
    edit->ProcessInputEvent('b', 1, IPT::KeyboardDevice_ABC::eCharacter);
    EXPECT_EQ(CaretsAt(3050), 1u);

    edit->SetInputState(false);
    edit->SetCursorTexture(made[0]);
    EXPECT_EQ(CaretsAt(6000), 0u) << "outside text mode";
}

// A screen that gives the field no caret picture still shows where typing
// goes: a bar two pixels wide in the text's colour, after the text, blinking
// as the pictured one does, only in text mode.
TEST_F(LineEditInputTest, WithoutACaretPictureAPlainCaretInTheTextColourFollowsTheText)
{
    edit->SetTextColor(0xFF112233u);
    EXPECT_EQ(CaretsAt(1000), 0u) << "outside text mode";
    edit->SetEditText("abc");
    ASSERT_TRUE(edit->SetInputState(true));
    edit->ProcessInputEvent(WIN::VK_END, 1, IPT::KeyboardDevice_ABC::eKey);
    // Returns the quads themselves, since position and colour matter here. The null texture tells
    // the plain caret from a pictured one.
    const auto carets = [this](uint32_t ms) {
        SYS::SetCurrentTimeMs(ms);
        QuadRecorder recorder;
        edit->Draw();
        std::vector<QuadRecorder::Quad> found;
        for (const QuadRecorder::Quad& q : recorder.quads)
            if (q.texture == nullptr && q.Width() == 2.0f && q.Height() == 10.0f)
                found.push_back(q);
        return found;
    };
    const auto shown = carets(1000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].colour, 0xFF112233u);
    EXPECT_GE(shown[0].Left(), 30.0f) << "after the three 10-pixel characters";
    EXPECT_TRUE(carets(1600).empty()) << "blinking: hidden in its second half-period";
    // Handled while the clock says 1600, in the hidden half. Without a restart by the key, 1700
    // would still fall into that half.
    edit->ProcessInputEvent(WIN::VK_HOME, 1, IPT::KeyboardDevice_ABC::eKey);
    const auto moved = carets(1700);
    ASSERT_EQ(moved.size(), 1u) << "a key shows it again";
    EXPECT_LT(moved[0].Left(), shown[0].Left()) << "Home moves it before the text";
    edit->SetInputState(false);
    EXPECT_TRUE(carets(5000).empty()) << "outside text mode";
}

// With a game window set, the caret also depends on that window being active: text mode alone
// doesn't show it at 1000, and it is back at 1100 after activation.
TEST_F(LineEditInputTest, NoCaretWhileTheWindowIsInactiveAndTheClipboardRunsOnItsThread)
{
    TST::WindowPumpHost::Install();
    const auto host = WND::CreateMessageWindow("Edit host");
    SYS::Window* const window = new SYS::Window(host);
    gui->SetGameWindow(window);
    edit->SetCursorTexture(Make("Caret", 2, 10));
    ASSERT_TRUE(edit->SetInputState(true));
    window->SetActive(false);
    EXPECT_EQ(CaretsAt(1000), 0u);
    window->SetActive(true);
    EXPECT_EQ(CaretsAt(1100), 1u);

    WND::GetScriptedClipboard().hasText = true;
    WND::GetScriptedClipboard().text = u"pasted";
    edit->ProcessInputEvent(22, 1, IPT::KeyboardDevice_ABC::eCharacter);
    EXPECT_EQ(edit->GetEditText(), "pasted");
    // The GUI lets go of the window before it is deleted, and the host that the window was built
    // on is destroyed last.
    gui->SetGameWindow(nullptr);
    edit->SetInputState(false);
    delete window;
    WND::DestroyWindow(host);
}

// Four characters want 40 pixels. A caret texture adds its own width, giving 42, even outside text
// mode. The argument is an upper bound, so 41 wins over 42.
TEST_F(LineEditInputTest, TheWantedWidthMakesRoomForTheCaretUpToTheMaximum)
{
    edit->SetEditText("abcd");
    const uint32_t bare = edit->ComputeWantedWidth(1000);
    EXPECT_EQ(bare, 40u);
    edit->SetCursorTexture(Make("Caret", 2, 10));
    EXPECT_EQ(edit->ComputeWantedWidth(1000), bare + 2);
    EXPECT_EQ(edit->ComputeWantedWidth(41), 41u);
}

TEST_F(LineEditInputTest, TheBoxUsesThePressedTextureInTextMode)
{
    // The widths differ so that the drawn texture can be recognised: Pressed spans the whole sheet
    // and its right edge has u = 1, while that of Normal lies at 32/64 = 0.5.
    GUI::Texture* const pressed = Make("Pressed", 64, 32);
    GUI::Texture* const normal = Make("Normal", 32, 32);
    edit->SetDefaultTextureIfNotSetByUser(normal);
    edit->SetPressedTexture(pressed);
    edit->StyleApplied();
    EXPECT_EQ(edit->GetCurrentTexture(), normal);
    ASSERT_TRUE(edit->SetInputState(true));
    EXPECT_EQ(edit->GetCurrentTexture(), pressed);
    QuadRecorder recorder;
    edit->Draw();
    ASSERT_FALSE(recorder.quads.empty());
    EXPECT_FLOAT_EQ(recorder.quads[0].Width(), 200.0f) << "the box first";
    EXPECT_FLOAT_EQ(recorder.quads[0].u[3], 1.0f);
}

// A one-line box taller than its font: the text, the caret (also in an
// empty box) and the selection stand on the box's middle, not its top.
// The sample's fields centre their line (the default stays left and top).
TEST_F(LineEditInputTest, TextCaretAndSelectionAreCentredInATallBox)
{
    edit->SetTextAlignment("Qt::AlignLeft|Qt::AlignVCenter");
    edit->SetTextColor(0xFF112233u);
    Place(200, 40);
    edit->SetPosition(0, 100);
    edit->UpdateGlobalGeometry();
    ASSERT_TRUE(edit->SetInputState(true));
    const auto caretTop = [this](uint32_t ms) {
        SYS::SetCurrentTimeMs(ms);
        QuadRecorder recorder;
        edit->Draw();
        for (const QuadRecorder::Quad& q : recorder.quads)
            if (q.texture == nullptr && q.colour == 0xFF112233u && q.Width() == 2.0f)
                return q.Top();
        return -1.0f;
    };
    EXPECT_EQ(caretTop(1000), 115.0f) << "the empty box";
    // The literal is an array with a closing zero, which the loop visits as a fourth unit; the
    // test on unit skips it.
    for (const char16_t unit : u"abc")
        if (unit)
            edit->ProcessInputEvent(unit, 1, IPT::KeyboardDevice_ABC::eCharacter);
    EXPECT_EQ(caretTop(1100), 115.0f) << "after typing";
    EXPECT_EQ(edit->GetTextRect().y, 15);
    // Character 1 is Ctrl+A. RenderSelection is then called by itself, so the recorder gets the
    // selection without the box and the text.
    edit->ProcessInputEvent(1, 1, IPT::KeyboardDevice_ABC::eCharacter);
    SYS::SetCurrentTimeMs(1200);
    QuadRecorder recorder;
    edit->RenderSelection();
    ASSERT_EQ(recorder.quads.size(), 1u);
    EXPECT_EQ(recorder.quads[0].Top(), 115.0f);
    EXPECT_EQ(recorder.quads[0].Height(), 10.0f);
}

// The text wraps into "aaaa ", "bbbb " and "cccc"; a space at a line's end belongs to that line.
// Selecting 2..12 thus covers 3 characters (30) on the first line, 5 (50) on the second and 2 (20)
// on the third.
TEST_F(LineEditInputTest, ASelectionOverWrappedLinesDrawsOneRectangleALinePart)
{
    edit->SetVStretch(1);
    Place(60, 60);
    edit->ComputeHeight(60);
    edit->SetEditText("aaaa bbbb cccc");
    ASSERT_TRUE(edit->SetInputState(true));
    edit->ProcessInputEvent(1, 1, IPT::KeyboardDevice_ABC::eCharacter);
    ASSERT_EQ(edit->GetCaptionLayout().GetBlock().GetLines().size(), 3u);

    struct Case
    {
        int32_t from;
        int32_t to;
        std::vector<float> widths;
    } const cases[] = {{2, 12, {30, 50, 20}}, {1, 3, {20}}, {0, 14, {50, 50, 40}}};
    for (const Case& c : cases) {
        // The press and Home (0x24) bring the cursor back to 0. Right (0x27) without Shift then
        // sets the start, and with Shift (0x10) extends from it. The last case sends a repeat of
        // 0, which must not move the cursor.
        edit->OnPressed(0, 0);
        edit->HandleKey(0x24, 1);
        edit->ProcessInputEvent(0x27, uint32_t(c.from), IPT::KeyboardDevice_ABC::eKey);
        WND::SetKeyDown(0x10, true);
        edit->ProcessInputEvent(0x27, uint32_t(c.to - c.from), IPT::KeyboardDevice_ABC::eKey);
        WND::ClearKeyStates();
        QuadRecorder recorder;
        edit->RenderSelection();
        std::vector<float> widths;
        for (const QuadRecorder::Quad& q : recorder.quads) {
            EXPECT_EQ(q.colour, 0xFF7F7F7Fu);
            widths.push_back(q.Width());
        }
        EXPECT_EQ(widths, c.widths) << c.from << ".." << c.to;
    }
}

// The limit of 4 cuts 123456 to 1234, and the suffix keeps its leading space. A maxLength that
// isn't a number doesn't stop the widget from loading: its limit stays at 0xFFFFFFFF, which means
// none.
TEST_F(LineEditInputTest, TheScreenFileClassReadsItsPropertiesAndAnEmptyPrefixChangesNothing)
{
    GUI::ParsedXML* const parsed = Load(
        "edit.ui",
        "<widget class=\"QLineEdit\" name=\"Box\">"
        "<property name=\"prefix\"><string></string></property>"
        "<property name=\"suffix\"><string> kg</string></property>"
        "<property name=\"maxLength\"><number>4</number></property>"
        "<property name=\"validationRegex\"><string>[0-9]*</string></property>"
        "<property name=\"carriageReturn\"><bool>true</bool></property>"
        "<property name=\"enable_ime\"><bool>true</bool></property>"
        "<property name=\"password\"><bool>false</bool></property>"
        "<property name=\"selectionColor\"><string>FF102030</string></property>"
        "<property name=\"text\"><string>123456</string></property></widget>"
        "<widget class=\"QLineEdit\" name=\"Bad\">"
        "<property name=\"maxLength\"><number>many</number></property></widget>");
    ASSERT_NE(parsed, nullptr);
    // Loaded without a parent, so the test owns the widget and has to free it.
    std::unique_ptr<GUI::Widget> widget(parsed->LoadWidget("Box", static_cast<GUI::Container*>(nullptr)));
    GUI::LineEdit* const box = dynamic_cast<GUI::LineEdit*>(widget.get());
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetLuaClassName(), "LineEdit");
    EXPECT_EQ(box->GetPrefix(), "");
    EXPECT_EQ(box->GetSuffix(), " kg");
    EXPECT_EQ(box->GetMaxLength(), 4u);
    EXPECT_EQ(box->GetValidationRegex(), "[0-9]*");
    EXPECT_TRUE(box->IsAcceptingNewline());
    EXPECT_TRUE(box->IsImeEnabled());
    EXPECT_EQ(box->GetSelectionColor(), 0xFF102030u);
    EXPECT_EQ(box->GetEditText(), "1234");
    EXPECT_FALSE(box->IsCheckable());

    TST::LogCapture capture;
    std::unique_ptr<GUI::Widget> bad(parsed->LoadWidget("Bad", static_cast<GUI::Container*>(nullptr)));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(static_cast<GUI::LineEdit*>(bad.get())->GetMaxLength(), 0xFFFFFFFFu);
}

class LineEditLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    void SetUp() override { WND::SetClipboardScripted(true); }
    void TearDown() override { WND::SetClipboardScripted(false); }
};

// GetVisibleText includes the suffix outside text mode. In text mode SetText replaces just what is
// shown, so GetText returns zz while GetEditText and Text still return abc.
TEST_F(LineEditLuaTest, MethodsReachTheThreeTextsAndTypeTestTheirArguments)
{
    GUI::LineEdit edit;
    Expose("edit", edit);
    Run("edit:SetEditText('abc') edit:SetSuffix('!') v = edit:GetVisibleText()"
        " on = edit:SetInputState(true) edit:SetText('zz') t = edit:GetText() e = edit:GetEditText()"
        " x = edit:Text() edit:SetValidation('[a-z]*') r = edit:GetValidation()");
    EXPECT_STREQ(Global("v").GetString(), "abc!");
    EXPECT_TRUE(Global("on").GetBoolean());
    EXPECT_STREQ(Global("t").GetString(), "zz");
    EXPECT_STREQ(Global("e").GetString(), "abc");
    EXPECT_STREQ(Global("x").GetString(), "abc");
    EXPECT_STREQ(Global("r").GetString(), "[a-z]*");
    Run("edit:SetMaxLength(2)");
    EXPECT_EQ(edit.GetMaxLength(), 2u);
    Run("edit:SetMaxLength(-1) cx, cy = edit:GetCursorPosition()");
    EXPECT_EQ(edit.GetMaxLength(), 0xFFFFFFFFu);
    EXPECT_TRUE(Global("cy").IsNumber());
    // Types are tested strictly, without Lua's usual conversions: a number isn't taken for a
    // string, nor a string or 1 for a boolean.
    for (const char* bad : {"edit:SetMaxLength('x')", "edit:SetText(3)", "edit:SetInputState('yes')",
                            "edit:SetPassword(1)"})
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos) << bad;
    edit.SetInputState(false);
}

} // namespace

