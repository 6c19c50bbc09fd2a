// The line edit's texts, text mode, editing keys and characters, validation
// and the clipboard, driven with scripted key states and clipboard.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/Clipboard.h"

namespace {

using Events = std::vector<std::string>;

GUI::FixedMetricFont* TenPixelEditFont()
{
    static GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(10.0f, 10.0f, 10.0f, nullptr);
    return font;
}

// Records six signals by name in the order they arrive, so a test can check the sequence as well
// as the set.
class LineEditTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        previousFont = GUI::AbstractFont::GetDefaultFont();
        GUI::AbstractFont::SetDefaultFont(TenPixelEditFont());
        WND::SetClipboardScripted(true);
        WND::ClearKeyStates();
        edit.reset(new GUI::LineEdit);
        edit->SetName("Edit");
        edit->SetMinimumSize(200, 20);
        for (const char* signal : {"enter_text_mode()", "leave_text_mode()", "return_pressed()",
                                   "cursor_pos_changed()", "visible_text_changed()", "changed()"}) {
            const std::string name = signal;
            edit->Connect(name, [this, name] { events.push_back(name.substr(0, name.size() - 2)); });
        }
    }
    void TearDown() override
    {
        edit.reset();
        WND::ClearKeyStates();
        WND::SetClipboardScripted(false);
        GUI::AbstractFont::SetDefaultFont(previousFont);
        ScreenFixture::TearDown();
    }
    // As the window thread would queue them: characters, then keys.
    void Type(const std::u16string& units)
    {
        for (const char16_t unit : units)
            edit->ProcessInputEvent(unit, 1, IPT::KeyboardDevice_ABC::eCharacter);
    }
    // Shift and Control are scripted key states, not part of the event, so they are set before it
    // and cleared after it. repeat is the count within one event: Right with 2 moves two
    // characters.
    void Press(uint32_t virtualKey, bool shift = false, bool control = false, uint32_t repeat = 1)
    {
        WND::SetKeyDown(WIN::VK_SHIFT, shift);
        WND::SetKeyDown(WIN::VK_CONTROL, control);
        edit->ProcessInputEvent(virtualKey, repeat, IPT::KeyboardDevice_ABC::eKey);
        WND::ClearKeyStates();
    }
    void Clip(const std::u16string& text)
    {
        WND::GetScriptedClipboard().hasText = true;
        WND::GetScriptedClipboard().text = text;
    }
    // Text mode with the cursor at the end and no events recorded.
    void Edit(const std::string& text)
    {
        // Tests call this again with the box already in text mode, so SetInputState(true) has to
        // succeed there too. A failed ASSERT leaves this helper, not the test that called it.
        edit->SetEditText(text);
        ASSERT_TRUE(edit->SetInputState(true));
        Press(WIN::VK_END, false, true);
        events.clear();
    }

    std::unique_ptr<GUI::LineEdit> edit;
    GUI::AbstractFont* previousFont = nullptr;
    Events events;
};

// Length and cursor count UTF-16 units: the surrogate pair 0xD83D 0xDE00 counts as two, and the
// cursor ends at 8.
TEST_F(LineEditTest, DefaultsInsertEveryUnitOf32OrMoreAndNoOtherControlUnit)
{
    Edit("");
    const std::u16string units = {u' ', u'~', char16_t(0x7F), u'\u00e9', u'\u4e2d', char16_t(0xD83D),
                                  char16_t(0xDE00), char16_t(0xFFFF)};
    Type(units);
    Type({char16_t(2), char16_t(24), char16_t(31)});
    EXPECT_EQ(edit->GetEditRecord().GetText(), units);
    EXPECT_EQ(edit->GetCursorIndex(), int32_t(units.size()));
}

// The regex judges the text that each unit would give: "a" is refused, "1" taken, "1b" refused,
// "12" taken. A paste is filtered to the same result, not refused as a whole.
TEST_F(LineEditTest, ValidationDropsRefusedUnitsWhenTypedAndWhenPasted)
{
    edit->SetValidationRegex("[0-9]*");
    Edit("");
    Type(u"a1b2");
    EXPECT_EQ(edit->GetEditText(), "12");
    Edit("");
    Clip(u"a1b2");
    Type({char16_t(22)});
    EXPECT_EQ(edit->GetEditText(), "12");
    EXPECT_EQ(edit->GetCursorIndex(), 2);
}

// With "ab" in place and a limit of 3, one unit of the paste fits: x goes in and yz is lost.
TEST_F(LineEditTest, MaxLengthCutsPastesAndRefusesFurtherCharacters)
{
    edit->SetObfuscated(true);
    edit->SetMaxLength(3);
    Edit("ab");
    Clip(u"xyz");
    Type({char16_t(22)});
    EXPECT_EQ(edit->GetEditText(), "abx");
    Type(u"q");
    EXPECT_EQ(edit->GetEditText(), "abx");
    // Obfuscated only: the box shows the real text, and it is scrambled in memory.
    EXPECT_EQ(edit->GetText(), "abx");
    EXPECT_NE(edit->GetEditRecord().GetPrimary(), u"abx");
}

TEST_F(LineEditTest, SetMaxLengthCutsTheTextAndSignalsOnlyAChange)
{
    edit->SetEditText("abc");
    events.clear();
    edit->SetMaxLength(2);
    EXPECT_EQ(edit->GetEditText(), "ab");
    EXPECT_EQ(events, (Events{"visible_text_changed", "changed"}));
    events.clear();
    edit->SetMaxLength(2);
    EXPECT_TRUE(events.empty());
    // In text mode the change waits for the end of editing.
    Edit("abc");
    edit->SetMaxLength(1);
    EXPECT_EQ(events, (Events{"visible_text_changed"}));
    // Lua's -1 taken modulo 2^32: no limit.
    edit->SetMaxLength(uint32_t(-1));
    // The digits land right behind a, which shows that the cut also brought the cursor back to 1.
    Type(u"0123456789");
    EXPECT_EQ(edit->GetEditText(), "a0123456789");
}

// A typed character is committed at once, so Escape after "ab" takes nothing away. Paste and
// Delete alter the edited text alone: it becomes abxy, then bxy, and Escape brings back ab.
TEST_F(LineEditTest, EscapeRestoresTheTextAfterTheLastTypedCharacter)
{
    Edit("");
    Type(u"ab");
    Type({char16_t(27)});
    EXPECT_FALSE(edit->IsInTextMode());
    EXPECT_EQ(edit->GetEditText(), "ab");

    // Paste and Delete leave the committed text alone: Escape undoes them.
    Edit("ab");
    Clip(u"xy");
    Type({char16_t(22)});
    EXPECT_EQ(edit->GetEditText(), "abxy");
    Press(WIN::VK_HOME);
    Press(WIN::VK_DELETE);
    EXPECT_EQ(edit->GetEditText(), "bxy");
    EXPECT_EQ(edit->GetTextValue(), "ab") << "GetText while editing: the committed text";
    Type({char16_t(27)});
    EXPECT_EQ(edit->GetEditText(), "ab");
    EXPECT_EQ(std::count(events.begin(), events.end(), "changed"), 0) << "nothing changed";
}

// The paste leaves the committed text at ab, so leaving finds a difference, abc, and emits
// "changed" after "leave_text_mode". The committed record is empty once editing is over.
TEST_F(LineEditTest, LeavingSignalsAndReportsAChangeOnlyWhenEdited)
{
    Edit("ab");
    edit->SetInputState(false);
    EXPECT_EQ(events, (Events{"leave_text_mode"}));
    events.clear();
    EXPECT_TRUE(edit->SetInputState(true));
    EXPECT_EQ(events, (Events{"enter_text_mode"}));
    Press(WIN::VK_END);
    Clip(u"c");
    Type({char16_t(22)});
    events.clear();
    edit->SetInputState(false);
    EXPECT_EQ(events, (Events{"leave_text_mode", "changed"}));
    EXPECT_EQ(edit->GetTextValue(), "abc");
    EXPECT_TRUE(edit->GetCommittedRecord().IsEmpty());
}

// A listener of return_pressed finds the box already out of text mode. When new lines are
// accepted, the carriage return (13) is stored as a line feed and editing goes on.
TEST_F(LineEditTest, EnterEndsTextModeBeforeReturnPressedUnlessItAcceptsNewLines)
{
    Edit("a");
    Type({char16_t(13)});
    EXPECT_EQ(events, (Events{"leave_text_mode", "return_pressed"}));
    edit->SetAcceptingNewline(true);
    Edit("a");
    Type({char16_t(13)});
    EXPECT_TRUE(edit->IsInTextMode());
    EXPECT_EQ(edit->GetEditText(), "a\n");
}

// A value set during editing emits "changed" at once but leaves the edited ab alone. Escape then
// loads the committed text, by now zz.
TEST_F(LineEditTest, TextValueInTextModeWritesTheCommittedTextOnly)
{
    Edit("ab");
    edit->SetTextValue("zz");
    EXPECT_EQ(events, (Events{"changed"}));
    EXPECT_EQ(edit->GetEditText(), "ab");
    EXPECT_EQ(edit->GetTextValue(), "zz");
    Type({char16_t(27)});
    EXPECT_EQ(edit->GetEditText(), "zz");
}

TEST_F(LineEditTest, CursorKeysMoveAndShiftExtendsTheSelection)
{
    Edit("abcdef");
    Press(WIN::VK_HOME);
    events.clear();
    Press(WIN::VK_LEFT);
    EXPECT_EQ(edit->GetCursorIndex(), 0);
    EXPECT_TRUE(events.empty()) << "Left at 0";

    // One event with repeat 2 puts the cursor at 2, which becomes the anchor: two Shift+Right give
    // 2..4 and Shift+Left shrinks that to 2..3.
    Press(WIN::VK_RIGHT, false, false, 2);
    Press(WIN::VK_RIGHT, true);
    Press(WIN::VK_RIGHT, true);
    EXPECT_EQ(edit->GetSelectionStart(), 2);
    EXPECT_EQ(edit->GetSelectionEnd(), 4);
    Press(WIN::VK_LEFT, true);
    EXPECT_EQ(edit->GetSelectionStart(), 2);
    EXPECT_EQ(edit->GetSelectionEnd(), 3);
    Press(WIN::VK_LEFT);
    EXPECT_EQ(edit->GetCursorIndex(), 2);
    EXPECT_EQ(edit->GetSelectionStart(), 2);
    EXPECT_EQ(edit->GetSelectionEnd(), 2);

    // Shift+Delete cuts.
    Press(WIN::VK_RIGHT, true, false, 2);
    Press(WIN::VK_DELETE, true);
    EXPECT_EQ(edit->GetEditText(), "abef");
    EXPECT_EQ(WND::GetScriptedClipboard().text, u"cd");
}

// The cursor moves from 5 to 3 and stays there while 0..5 is selected. Typing removes the five
// characters, inserts x and leaves the cursor at 1.
TEST_F(LineEditTest, CtrlASelectsAllWithoutMovingTheCursorAndTypingReplacesIt)
{
    Edit("hello");
    Press(WIN::VK_LEFT, false, false, 2);
    Type({char16_t(1)});
    EXPECT_EQ(edit->GetCursorIndex(), 3);
    EXPECT_EQ(edit->GetSelectionStart(), 0);
    EXPECT_EQ(edit->GetSelectionEnd(), 5);
    Type(u"x");
    EXPECT_EQ(edit->GetEditText(), "x");
    EXPECT_EQ(edit->GetCursorIndex(), 1);
}

TEST_F(LineEditTest, DeleteAtTheEndIsNotHandled)
{
    Edit("ab");
    // SetText changes just the shown text. A handled key would refresh it from the edited text, so
    // "shown" surviving proves that Delete was not handled.
    edit->SetText("shown");
    Press(WIN::VK_DELETE);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(edit->GetText(), "shown") << "no refresh";
    Press(WIN::VK_HOME);
    Press(WIN::VK_DELETE);
    EXPECT_EQ(edit->GetEditText(), "b");
}

// As a pattern an empty regex matches just the empty text, yet removing a character must still
// work and leave "ab", then "b".
TEST_F(LineEditTest, BackspaceAndDeleteShortenATextUnderAnEmptyRegex)
{
    edit->SetValidationRegex("");
    Edit("abc");
    Type({char16_t(8)});
    EXPECT_EQ(edit->GetEditText(), "ab");
    Press(WIN::VK_HOME);
    Press(WIN::VK_DELETE);
    EXPECT_EQ(edit->GetEditText(), "b");
}

TEST_F(LineEditTest, PasswordBoxesShowAsterisksAndCopyOnlyThem)
{
    edit->SetPassword(true);
    Edit("s3cret");
    EXPECT_EQ(edit->GetText(), "******");
    Type({char16_t(3)});
    EXPECT_EQ(WND::GetScriptedClipboard().opens, 0) << "Ctrl+C copies nothing";
    // Nothing is selected, so Ctrl+Insert copies the whole shown text: six asterisks.
    Press(WIN::VK_INSERT, false, true);
    EXPECT_EQ(WND::GetScriptedClipboard().text, u"******");

    edit->SetObfuscated(true);
    edit->SetEditText("pw");
    edit->SetObfuscated(false);
    EXPECT_EQ(edit->GetEditText(), "");
}

TEST_F(LineEditTest, ReadOnlyBoxesStayOutOfTextMode)
{
    edit->SetReadOnly(true);
    EXPECT_FALSE(edit->SetInputState(true));
    edit->SetReadOnly(false);
    ASSERT_TRUE(edit->SetInputState(true));
    // Becoming read-only ends the editing first.
    edit->SetReadOnly(true);
    EXPECT_FALSE(edit->IsInTextMode());
}

// "[" lacks its closing bracket and can't be compiled; the old regex keeps filtering, so x7
// becomes 7. The IfNotSetByUser setter has no effect because SetValidationRegex already counted as
// the user's choice.
TEST_F(LineEditTest, ABadRegexIsReportedAndThePreviousOneStays)
{
    edit->SetValidationRegex("[0-9]*");
    TST::LogCapture capture;
    edit->SetValidationRegex("[");
    EXPECT_TRUE(capture.Contains("LineEdit::SetValidationRegex: exception occured /regex [; WidgetName='Edit'",
                                 "ERROR", "Quarrow.GUI"))
        << capture.Dump();
    EXPECT_EQ(edit->GetValidationRegex(), "[0-9]*");
    Edit("");
    Type(u"x7");
    EXPECT_EQ(edit->GetEditText(), "7");

    edit->SetValidationRegexIfNotSetByUser(".*");
    EXPECT_EQ(edit->GetValidationRegex(), "[0-9]*") << "set by user";
}

// With its y the text matches. After Backspace the 40 x can be split between the nested repeats in
// a huge number of ways, so the matcher gives up. That counts as a refusal, and the y stays.
TEST_F(LineEditTest, ARegexTooComplexToMatchRefusesTheTextWithAWarning)
{
    edit->SetValidationRegex("(x+x+)+y");
    Edit(std::string(40, 'x') + "y");
    TST::LogCapture capture;
    Type({char16_t(8)});
    EXPECT_EQ(edit->GetEditText(), std::string(40, 'x') + "y");
    EXPECT_EQ(capture.Count("LineEdit: the validation regex gave up on a text; WidgetName='Edit'", "WARN"), 1)
        << capture.Dump();
}

// If the clipboard can't be opened, paste and copy have no effect and zz stays in it. If the
// allocation fails, the copy has already emptied it, so the next paste finds no text.
TEST_F(LineEditTest, ClipboardFailuresLeaveTheTextAlone)
{
    Edit("ab");
    Clip(u"zz");
    WND::GetScriptedClipboard().openFails = true;
    Type({char16_t(22)});
    EXPECT_EQ(edit->GetEditText(), "ab");
    Press(WIN::VK_INSERT, false, true);
    EXPECT_EQ(WND::GetScriptedClipboard().text, u"zz");
    WND::GetScriptedClipboard().openFails = false;

    // A failed allocation still empties the clipboard.
    WND::GetScriptedClipboard().allocationFails = true;
    Press(WIN::VK_INSERT, false, true);
    EXPECT_FALSE(WND::GetScriptedClipboard().hasText);
    WND::GetScriptedClipboard().allocationFails = false;
    Type({char16_t(22)});
    EXPECT_EQ(edit->GetEditText(), "ab");
}

// Line breaks become spaces unit by unit, so a carriage return with a line feed gives two. The cut
// to 8192 applies with no maximum length set.
TEST_F(LineEditTest, PastesBecomeOneLineOfAtMost8192Units)
{
    Edit("");
    Clip(u"a\nb\r\nc");
    Type({char16_t(22)});
    EXPECT_EQ(edit->GetEditText(), "a b  c");
    Edit("");
    Clip(std::u16string(20000, u'q'));
    Type({char16_t(22)});
    EXPECT_EQ(edit->GetEditRecord().Length(), 8192u);
}

TEST_F(LineEditTest, InsertionClampsACursorOutsideTheTextWithAWarning)
{
    Edit("abc");
    TST::LogCapture capture;
    // The keys move the cursor freely; only the refresh after them clamps it.
    edit->HandleKey(WIN::VK_LEFT, 9);
    edit->InsertTextAtCursor(u"<");
    edit->HandleKey(WIN::VK_RIGHT, 50);
    edit->InsertTextAtCursor(u">");
    EXPECT_EQ(edit->GetEditText(), "<abc>");
    EXPECT_EQ(capture.Count("Cursor position out of bound (< 0)", "WARN", "Quarrow.GUI"), 1);
    EXPECT_EQ(capture.Count("Cursor position out of bound (> size)", "WARN", "Quarrow.GUI"), 1);
}

TEST_F(LineEditTest, AffixesShowOnlyOutsideTextMode)
{
    edit->SetPrefix("$ ");
    edit->SetSuffix(" kg");
    edit->SetEditText("12");
    EXPECT_EQ(edit->GetText(), "$ 12 kg");
    ASSERT_TRUE(edit->SetInputState(true));
    EXPECT_EQ(edit->GetText(), "12");
}

TEST_F(LineEditTest, NoLogLineCarriesAProtectedText)
{
    // The capture starts before the box is set up, so the setters are covered too. The regex
    // doesn't match hunter2, which puts a protected text through validation.
    TST::LogCapture capture;
    edit->SetPassword(true);
    edit->SetObfuscated(true);
    edit->SetValidationRegex("(x+x+)+y");
    Edit("hunter2");
    Type(u"zz");
    Type({char16_t(8), char16_t(27)});
    EXPECT_EQ(capture.Dump().find("hunter2"), std::string::npos) << capture.Dump();
}

// Editing begins with abcd committed. Escape has to respect the new limit, or the box would hold
// four units with a maximum of 2.
TEST_F(LineEditTest, EscapeAfterALowerLimitBringsBackTheCommittedTextCut)
{
    Edit("abcd");
    edit->SetMaxLength(2);
    Type({char16_t(27)});
    EXPECT_EQ(edit->GetEditText(), "ab");
}

} // namespace
