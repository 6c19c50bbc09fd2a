/*
 * Implements a text field whose contents live in three places: editText is what is being edited,
 * committedText is the copy that Escape restores, and the caption layout holds what is shown.
 * Keyboard events are queued under a lock by OnAsciiInput and drained by HandleFocusedInput, which
 * passes them through ProcessInputEvent to HandleKey or HandleCharacter. RefreshVisibleText then
 * rebuilds the caption and clamps the cursor and selection, which are UTF-16 indexes shared by the
 * editing, mouse and drawing code. SetInputState is the gate into and out of text mode: it takes
 * the committed copy, claims or releases the keyboard and raises the signals.
 */
#include "library/dev/src/gui/LineEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include <boost/regex.hpp>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Bidi.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Unicode.h"
#include "library/dev/src/sys/Window.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/Clipboard.h"

namespace GUI {

namespace {

// Boost.Regex's set parser may look past an unterminated set: the pattern
// is compiled from a buffer with zeros after it.
constexpr std::size_t kRegexPadding = 8;
// The width of the caret drawn when the screen gives no caret picture.
constexpr uint32_t kPlainCaretWidth = 2;

// The expression is the range of pattern.size() characters; the zeros lie beyond its end and are
// not part of it. The regex keeps its own copy, so the buffer may die on return. A malformed
// pattern throws, which SetRegex relies on.
std::shared_ptr<const boost::regex> CompileValidationRegex(const std::string& pattern)
{
    std::vector<char> padded(pattern.begin(), pattern.end());
    padded.resize(pattern.size() + kRegexPadding, '\0');
    const char* const first = padded.data();
    return std::make_shared<const boost::regex>(first, first + pattern.size(), boost::regex_constants::perl);
}

std::u16string LineEditWideText(const std::string& utf8)
{
    std::u16string wide;
    SYS::Unicode::Utf8OrLatin1ToWide(utf8, wide);
    return wide;
}

// The high bit of the key state says that the key is down now; the low bit, which tells a toggle
// such as Caps Lock, is masked out.
bool IsEditKeyHeld(uint32_t virtualKey)
{
    return (WND::GetKeyState(int32_t(virtualKey)) & 0x8000) != 0;
}

bool IsEditingRightToLeft()
{
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    return gui && gui->IsRightToLeft();
}

// SDL's clipboard is the window thread's.
void RunOnClipboardThread(const std::function<void()>& f)
{
    // Runs f directly when there is no window or when this already is its thread. The callers'
    // lambdas hold references to their local variables, so RunInWindowThread must not return
    // before f has finished.
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    SYS::Window* const window = gui ? gui->GetGameWindow() : nullptr;
    if (window && !window->IsWindowThread())
        window->RunInWindowThread(f);
    else
        f();
}

// The lower bound is applied last, so the result is never negative, even for a negative length: 5
// with length -1 gives 0.
int32_t ClampEditIndex(int32_t value, int32_t length)
{
    return std::max(0, std::min(value, length));
}

} // namespace

// The regex is compiled from the initial value of validationRegex, so that member has to be
// declared ahead of regex in the class. A press already enters text mode through OnPressed; the
// clicked handler then finds the mode unchanged and does nothing.
LineEdit::LineEdit() : regex(CompileValidationRegex(validationRegex))
{
    ApplyLineEditDefaults();
    const XMLVocabulary& words = XMLVocabulary::Get();
    Connect(words.focusLoseSignal, [this] { SetInputState(false); });
    ConnectXYMouseButton(words.pressedSignal, [this](Widget*, int32_t x, int32_t y, int32_t) { OnPressed(x, y); });
    ConnectXYMouseButton(words.dragSignal, [this](Widget*, int32_t, int32_t, int32_t) { OnDrag(); });
    ConnectMouseButton(words.clickedSignal, [this](Widget*, int32_t) { SetInputState(true); });
}

LineEdit::~LineEdit()
{
    // No leave signals from a dying box; but the keyboard must stop calling it.
    inTextMode = false;
    if (WindowHandler* const gui = WindowHandler::PeekInstance())
        gui->ClearTextInputTarget(this);
    cursorTexture = nullptr;
    selectionTexture = nullptr;
}

void LineEdit::ApplyLineEditDefaults()
{
    SetCheckable(false);
    if (!IsStretchSetByUser())
        SetStretchIfNotSetByUser(1, 0);
    SetTextAlignmentIfNotSetByUser("Qt::AlignLeft|Qt::AlignTop");
    WidgetText& caption = GetCaptionLayout();
    caption.SetElide(false);
    caption.SetCaretMode(true);
}

// The base goes first because it resets the caption, whose elide and caret settings
// ApplyLineEditDefaults then puts back. Text mode is dropped by clearing the flag, without the
// leave signal. The refresh comes last, so that it works with the final flags and shows prefix and
// suffix again. The regex is compiled anew only if the pattern is not the default already.
void LineEdit::ResetToDefaults()
{
    AbstractButton::ResetToDefaults();
    cursorTexture = nullptr;
    selectionTexture = nullptr;
    if (validationRegex != ".*") {
        validationRegex = ".*";
        regex = CompileValidationRegex(validationRegex);
    }
    blinkPeriod = 500;
    nextBlinkToggle = 0;
    blinking = false;
    caretHidden = false;
    maxLength = 0xFFFFFFFFu;
    cursorPosition = selectionStart = selectionEnd = selectionAnchor = 0;
    readOnly = false;
    inTextMode = false;
    imeEnabled = false;
    ApplyLineEditDefaults();
    // The caption layout was reset with the button.
    RefreshVisibleText();
}

// ---------------------------------------------------------------- texts

const std::string& LineEdit::GetText() const
{
    // This is the shown text, with prefix and suffix or the password's stars, and not the edited
    // one that GetTextValue reads.
    return const_cast<LineEdit*>(this)->GetCaptionLayout().GetUtf8Text();
}

const std::u16string& LineEdit::GetWideText() const
{
    return const_cast<LineEdit*>(this)->GetCaptionLayout().GetText();
}

// Writes to the caption alone and leaves editText as it is, so the next RefreshVisibleText
// replaces this text with one built from the edit text. The flag is raised even when the text is
// the same, since the caller has made a choice.
void LineEdit::SetWideText(const std::u16string& value)
{
    WidgetText& caption = GetCaptionLayout();
    if (value != caption.GetText()) {
        caption.SetText(value);
        if (!IsCollapsed())
            MarkAsDirtyLayout();
    }
    visibleTextSetByUser = true;
}

void LineEdit::SetWideTextIfNotSetByUser(const std::u16string& value)
{
    if (visibleTextSetByUser)
        return;
    SetWideText(value);
    // SetWideText has just raised the flag; lowering it again lets a later default still replace
    // this one.
    visibleTextSetByUser = false;
}

void LineEdit::SetText(const std::string& value)
{
    SetWideText(LineEditWideText(value));
}

void LineEdit::SetTextIfNotSetByUser(const std::string& value)
{
    SetWideTextIfNotSetByUser(LineEditWideText(value));
}

void LineEdit::SetEditText(const std::string& utf8)
{
    ProtectedString record = NewRecord();
    record.Fill(LineEditWideText(utf8));
    ApplyEditText(record);
    editTextSetByUser = true;
}

void LineEdit::SetEditTextIfNotSetByUser(const std::string& utf8)
{
    if (editTextSetByUser)
        return;
    ProtectedString record = NewRecord();
    record.Fill(LineEditWideText(utf8));
    ApplyEditText(record);
}

// Stores the text cut to maxLength: with a limit of 3, "abcd" becomes "abc", and if "abc" was
// there already nothing is signalled. The caption is refreshed in either case and before the
// signal, so that handlers read the new text. In text mode NotifyChanged is held back, because
// SetInputState compares the edit text with the committed one on leaving.
void LineEdit::ApplyEditText(const ProtectedString& record)
{
    const ProtectedString cut = record.Prefix(maxLength);
    const bool changed = !cut.HasSameText(editText);
    if (changed)
        editText.Assign(cut);
    RefreshVisibleText();
    if (!changed)
        return;
    Call(XMLVocabulary::Get().visibleTextChangedSignal);
    if (!inTextMode)
        NotifyChanged();
}

// While the user is typing, a value set from outside replaces only committedText, so the text
// under the cursor is not disturbed. GetTextValue returns the new value at once, and Escape would
// bring it into the field. Outside text mode this is plain SetEditText.
void LineEdit::SetTextValue(const std::string& utf8)
{
    if (!inTextMode) {
        SetEditText(utf8);
        return;
    }
    ProtectedString record = NewRecord();
    record.Fill(LineEditWideText(utf8));
    const ProtectedString cut = record.Prefix(maxLength);
    if (cut.HasSameText(committedText))
        return;
    committedText.Assign(cut);
    editTextSetByUser = true;
    NotifyChanged();
}

std::string LineEdit::GetTextValue() const
{
    return inTextMode ? committedText.ToUtf8() : editText.ToUtf8();
}

std::u16string LineEdit::ShownText() const
{
    if (password)
        return std::u16string(editText.Length(), u'*');
    // A scrambled half means nothing to the reader: an obfuscated box shows its text.
    return obfuscated ? editText.GetText() : editText.GetPrimary();
}

int32_t LineEdit::VisibleLength() const
{
    return int32_t(std::min<std::size_t>(GetWideText().size(), 0x7FFFFFFF));
}

// Prefix and suffix are shown only outside text mode, which makes caption indexes equal to edit
// text indexes during editing: prefix "$" with text "12" shows "$12", and "12" while typing. Size
// and font are taken before and after, so that the layout is marked dirty only when one of them
// has changed and not on each keystroke.
void LineEdit::RefreshVisibleText()
{
    WidgetText& caption = GetCaptionLayout();
    const int32_t oldWidth = caption.GetFont() ? caption.GetTextWidth() : 0;
    const int32_t oldHeight = caption.GetFont() ? caption.GetTextHeight() : 0;
    const AbstractFont* const oldFont = caption.GetFont();
    const std::u16string shown = ShownText();
    const std::u16string visible = inTextMode ? shown : LineEditWideText(prefix) + shown + LineEditWideText(suffix);
    if (visible != caption.GetText())
        caption.SetText(visible);
    ClampCursor();
    PlaceText();
    const int32_t newWidth = caption.GetFont() ? caption.GetTextWidth() : 0;
    const int32_t newHeight = caption.GetFont() ? caption.GetTextHeight() : 0;
    if ((newWidth != oldWidth || newHeight != oldHeight || caption.GetFont() != oldFont) && !IsCollapsed())
        MarkAsDirtyLayout();
}

// Brings all four indexes into the shown text after it may have shrunk: cursor 9 in a text of 4
// units becomes 4. It also hands the cursor to the caption, whose caret position is used for
// drawing, so a changed cursorPosition takes effect there only after this call.
void LineEdit::ClampCursor()
{
    const int32_t length = VisibleLength();
    cursorPosition = ClampEditIndex(cursorPosition, length);
    selectionStart = ClampEditIndex(selectionStart, length);
    selectionEnd = ClampEditIndex(selectionEnd, length);
    selectionAnchor = ClampEditIndex(selectionAnchor, length);
    GetCaptionLayout().SetCaretIndex(uint32_t(cursorPosition));
}

// ---------------------------------------------------------------- text mode

bool LineEdit::SetInputState(bool on)
{
    // Returns the mode in force rather than the one asked for. A read-only field refuses both
    // directions, which is why SetReadOnly leaves text mode before it sets its flag.
    if (readOnly || on == inTextMode)
        return inTextMode;
    inTextMode = on;
    WindowHandler* const gui = WindowHandler::PeekInstance();
    const XMLVocabulary& words = XMLVocabulary::Get();
    if (on) {
        committedText.Assign(editText);
        // Inside a grouped change the signal is put off: 1 stands for enter, -1 for leave, and
        // FlushPendingSignals sends it. The later value overwrites the earlier, so entering and
        // leaving within one change sends just the leave signal.
        if (GetChangeCounter() > 0) {
            pendingTextModeSignal = 1;
        } else {
            pendingTextModeSignal = 0;
            Call(words.enterTextModeSignal);
        }
        // The mode is tested again because a handler of the enter signal may have switched it off;
        // the keyboard must not then be given to this field.
        if (gui && inTextMode)
            gui->SetTextInputTarget(this);
        RestartBlink();
    } else {
        blinking = false;
        // Another field may have taken the keyboard in the meantime, and its claim must stay.
        if (gui && gui->GetTextInputTarget() == this)
            gui->ClearTextInputTarget(this);
        if (GetChangeCounter() > 0) {
            pendingTextModeSignal = -1;
        } else {
            pendingTextModeSignal = 0;
            Call(words.leaveTextModeSignal);
        }
        // The comparison has to come before the committed copy is cleared, or any non-empty text
        // would count as changed.
        if (!editText.HasSameText(committedText))
            NotifyChanged();
        committedText.Clear();
    }
    RefreshVisibleText();
    return inTextMode;
}

// The base is called only when the focus really changes, but SetInputState runs in any case. A
// field that kept the focus after Return had ended text mode therefore gets back into it when it
// is focused again. A request for focus that CanBeFocused denies also ends text mode.
void LineEdit::SetFocused(bool requested)
{
    const bool focused = requested && CanBeFocused();
    if (focused != IsFocused())
        AbstractButton::SetFocused(focused);
    SetInputState(focused);
}

// Ends the present edit, with its change notice if the texts differ, and begins a new one with a
// fresh committed copy. If the field can't take the focus, it stays out of text mode.
void LineEdit::LeaveAndRefocus()
{
    SetInputState(false);
    SetFocused(true);
}

// Sets up a toggle that is already due rather than a visible caret. With a blinkPeriod of 500 and
// a clock at 120000, RenderCursor sees 120000 > 500, flips the hidden caret to visible and sets
// the next toggle to 120500. The caret thus shows in the next drawn frame after each key.
void LineEdit::RestartBlink()
{
    blinking = true;
    caretHidden = true;
    nextBlinkToggle = blinkPeriod;
}

// ---------------------------------------------------------------- affixes, limits, modes

void LineEdit::SetPrefix(const std::string& value)
{
    prefix = value;
    RefreshVisibleText();
}

void LineEdit::SetSuffix(const std::string& value)
{
    suffix = value;
    RefreshVisibleText();
}

void LineEdit::SetMaxLength(uint32_t value)
{
    maxLengthSetByUser = true;
    StoreMaxLength(value);
}

void LineEdit::SetMaxLengthIfNotSetByUser(uint32_t value)
{
    if (maxLengthSetByUser)
        return;
    StoreMaxLength(value);
}

void LineEdit::StoreMaxLength(uint32_t value)
{
    maxLength = value;
    // Escape brings the committed text back: it obeys the limit too.
    if (committedText.Length() > value)
        committedText.Assign(committedText.Prefix(value));
    // The committed copy is cut first, so that a handler called from ApplyEditText already reads a
    // value within the limit. A text exactly as long as the limit comes through here too, but is
    // found unchanged and causes no signal.
    if (editText.Length() >= value)
        ApplyEditText(editText.Prefix(value));
}

// Compiles before it stores, so a pattern that throws leaves the old expression and its source in
// force together. The exception is passed on after the report: both callers swallow it, but
// SetValidationRegex must first skip raising its set-by-user flag. A bad pattern thus does not
// keep a later default out.
void LineEdit::SetRegex(const std::string& pattern, const char* caller)
{
    try {
        regex = CompileValidationRegex(pattern);
        validationRegex = pattern;
    } catch (const std::exception&) {
        // The compiled expression in force is the old source's.
        ReportWidgetError(std::string(caller) + ": exception occured /regex " + pattern);
        throw;
    }
}

void LineEdit::SetValidationRegex(const std::string& pattern)
{
    try {
        SetRegex(pattern, "LineEdit::SetValidationRegex");
        validationRegexSetByUser = true;
    } catch (const std::exception&) {
    }
}

void LineEdit::SetValidationRegexIfNotSetByUser(const std::string& pattern)
{
    if (validationRegexSetByUser)
        return;
    try {
        SetRegex(pattern, "LineEdit::SetValidationRegexIfNotSetByUser");
    } catch (const std::exception&) {
    }
}

// The whole text has to match, not a part of it: "[0-9]+" takes "12" and refuses "12a". Matching
// runs over the UTF-8 bytes, so "." stands for one byte and a letter such as é counts as two. An
// expression that gives up on a text counts as a mismatch.
bool LineEdit::MatchesRegex(const std::u16string& text) const
{
    try {
        return boost::regex_match(SYS::Unicode::ToUtf8(text), *regex);
    } catch (const std::runtime_error&) {
        // Too complex to decide (the text itself is never logged).
        SYS_LOG_WARN(logger, "LineEdit", "LineEdit: the validation regex gave up on a text; WidgetName='%s'",
                     GetName().c_str());
        return false;
    }
}

bool LineEdit::IsTextAcceptable(const ProtectedString& record) const
{
    if (record.Length() > maxLength)
        return false;
    if (obfuscated || validationRegex.empty())
        return true;
    return MatchesRegex(record.GetText());
}

// The order matters: once the flag is set, SetInputState would refuse to leave text mode.
void LineEdit::SetReadOnly(bool value)
{
    if (value)
        SetInputState(false);
    readOnly = value;
}

void LineEdit::SetPassword(bool value)
{
    password = value;
    passwordSetByUser = true;
}

void LineEdit::SetPasswordIfNotSetByUser(bool value)
{
    if (!passwordSetByUser)
        password = value;
}

void LineEdit::SetObfuscated(bool value)
{
    if (value == obfuscated)
        return;
    obfuscated = value;
    editText.SetProtected(value);
    committedText.SetProtected(value);
    RefreshVisibleText();
}

void LineEdit::SetCursorTexture(const Texture* texture)
{
    cursorTexture = texture;
    WidgetText& caption = GetCaptionLayout();
    const int32_t height = caption.GetFont() ? int32_t(caption.GetFont()->GetSize()) : 0;
    caption.SetCaretRect(0, 0, texture ? int32_t(texture->GetWidth()) : 0, height);
}

void LineEdit::SetSelectionColor(uint32_t colour)
{
    selectionColor = colour;
    selectionColorSet = true;
}

// A colour that was set wins. Otherwise the default depends on the texture: opaque white with one
// and opaque grey without.
uint32_t LineEdit::GetSelectionColor() const
{
    if (selectionColorSet)
        return selectionColor;
    return selectionTexture ? 0xFFFFFFFFu : 0xFF7F7F7Fu;
}

void LineEdit::GetCursorPosition(int32_t& x, int32_t& y)
{
    // Clamping also passes the cursor to the caption, so the coordinates read next belong to the
    // present cursorPosition.
    ClampCursor();
    WidgetText& caption = GetCaptionLayout();
    x = caption.GetCaretX();
    y = caption.GetCaretY();
}

// ---------------------------------------------------------------- editing

void LineEdit::InsertTextAtCursor(const std::u16string& text)
{
    // Works on a copy and stores it once at the end, so the field never holds a text that is still
    // being tried out.
    ProtectedString copy;
    copy.Assign(editText);
    const int32_t length = int32_t(std::min<uint32_t>(copy.Length(), 0x7FFFFFFF));
    if (cursorPosition < 0) {
        SYS_LOG_WARN(logger, "LineEdit", "Cursor position out of bound (< 0)");
        cursorPosition = 0;
    } else if (cursorPosition > length) {
        SYS_LOG_WARN(logger, "LineEdit", "Cursor position out of bound (> size)");
        cursorPosition = length;
    }
    if (validationRegex.empty() || obfuscated) {
        // The subtraction is guarded, because a text already over the limit would wrap to a huge
        // room. With a limit of 5 and 3 units present, "abcd" is cut to "ab".
        const uint64_t room = maxLength > copy.Length() ? uint64_t(maxLength) - copy.Length() : 0;
        const std::size_t count = std::size_t(std::min<uint64_t>(room, text.size()));
        copy.Insert(std::size_t(cursorPosition), text.substr(0, count));
        cursorPosition += int32_t(count);
    } else {
        // Each unit is inserted, tested with the whole text and taken out again if refused: with
        // "[0-9]*", "1a2" leaves "12". Each intermediate text has to match as well, so a pattern
        // like "[0-9]{3}" lets no first digit into an empty field.
        for (const char16_t unit : text) {
            if (copy.Length() >= maxLength)
                break;
            copy.InsertChar(std::size_t(cursorPosition), unit);
            if (MatchesRegex(copy.GetText()))
                ++cursorPosition;
            else
                copy.Erase(std::size_t(cursorPosition), 1);
        }
    }
    editText.Assign(copy);
}

// Returns false when nothing is selected or when the remaining text would not be acceptable; text,
// cursor and selection then stay as they were. On success the cursor goes to the start of the gap,
// the selection collapses there and the result is committed. The ends are put in order and clamped
// to the edit text first.
bool LineEdit::DeleteSelection()
{
    if (selectionStart == selectionEnd)
        return false;
    const int32_t length = int32_t(std::min<uint32_t>(editText.Length(), 0x7FFFFFFF));
    const int32_t start = ClampEditIndex(std::min(selectionStart, selectionEnd), length);
    const int32_t end = ClampEditIndex(std::max(selectionStart, selectionEnd), length);
    ProtectedString copy;
    copy.Assign(editText);
    copy.Erase(std::size_t(start), std::size_t(end - start));
    if (!IsTextAcceptable(copy))
        return false;
    editText.Assign(copy);
    cursorPosition = start;
    selectionStart = selectionEnd = selectionAnchor = start;
    committedText.Assign(editText);
    ClampCursor();
    return true;
}

// Called after the cursor has moved. Without shift the selection collapses onto the cursor and the
// anchor follows it. With shift the anchor stays and the range is put in order around it: from
// anchor 4, moving to 2 selects 2 to 4, and then moving to 6 selects 4 to 6.
void LineEdit::ExtendSelection(bool shift)
{
    if (!shift) {
        selectionStart = selectionEnd = selectionAnchor = cursorPosition;
        return;
    }
    if (cursorPosition == selectionStart && cursorPosition == selectionEnd) {
        selectionAnchor = cursorPosition;
        return;
    }
    selectionStart = std::min(cursorPosition, selectionAnchor);
    selectionEnd = std::max(cursorPosition, selectionAnchor);
}

// Moves the cursor by the low byte of the repeat count without minding the ends: Left with a count
// of 3 from position 1 gives -2. ProcessInputEvent puts that right through RefreshVisibleText,
// which clamps it to 0. A false result means the key was not used, and ProcessInputEvent then does
// nothing more.
bool LineEdit::HandleKey(uint32_t virtualKey, uint32_t repeat)
{
    const bool shift = IsEditKeyHeld(WIN::VK_SHIFT);
    const bool control = IsEditKeyHeld(WIN::VK_CONTROL);
    RestartBlink();
    const int32_t n = int32_t(repeat & 0xFFu);
    WidgetText& caption = GetCaptionLayout();
    // The line and row queries below start from the caption's own caret, so it has to be at the
    // present cursor first.
    caption.SetCaretIndex(uint32_t(ClampEditIndex(cursorPosition, VisibleLength())));
    switch (virtualKey) {
    case WIN::VK_END:
        cursorPosition = control ? int32_t(editText.Length()) : int32_t(caption.GetCaretLineEnd());
        break;
    case WIN::VK_HOME: cursorPosition = control ? 0 : int32_t(caption.GetCaretLineStart()); break;
    // Left and Right follow the eye: in a right-to-left interface, Left moves towards higher
    // indexes.
    case WIN::VK_LEFT: cursorPosition += IsEditingRightToLeft() ? n : -n; break;
    case WIN::VK_UP: cursorPosition = int32_t(caption.IndexAbove(n)); break;
    case WIN::VK_RIGHT: cursorPosition += IsEditingRightToLeft() ? -n : n; break;
    case WIN::VK_DOWN: cursorPosition = int32_t(caption.IndexBelow(n)); break;
    // Insert and Delete return on their own and skip ExtendSelection, which is meant for cursor
    // moves.
    case WIN::VK_INSERT:
        if (shift) {
            DeleteSelection();
            PasteFromClipboard();
        } else if (control) {
            CopyToClipboard();
        }
        return true;
    case WIN::VK_DELETE: {
        if (selectionStart != selectionEnd) {
            if (shift)
                CopyToClipboard();
            DeleteSelection();
            return true;
        }
        // Without a selection the unit after the cursor goes and the cursor stays. At the end of
        // the text there is nothing to delete, and the key counts as unused.
        if (cursorPosition < 0 || uint32_t(cursorPosition) >= editText.Length())
            return false;
        ProtectedString copy;
        copy.Assign(editText);
        copy.Erase(std::size_t(cursorPosition), 1);
        if (IsTextAcceptable(copy))
            editText.Assign(copy);
        return true;
    }
    default: return false;
    }
    // Reached only by the keys that move the cursor; shift decides between extending the selection
    // and dropping it.
    ExtendSelection(shift);
    return true;
}

bool LineEdit::HandleCharacter(char16_t unit)
{
    if (!inTextMode)
        return false;
    RestartBlink();
    // Units below 32 are control codes: 1 selects all, 3 copies, 8 deletes backwards, 9 moves the
    // focus, 13 breaks the line or ends the edit, 22 pastes and 27 cancels. Any other control code
    // falls through to the default and changes nothing.
    switch (unit) {
    case 1:
        selectionStart = 0;
        selectionEnd = int32_t(std::min<uint32_t>(editText.Length(), 0x7FFFFFFF));
        break;
    case 3:
        if (!password)
            CopyToClipboard();
        break;
    case 8:
        if (selectionStart != selectionEnd) {
            DeleteSelection();
        } else if (cursorPosition > 0) {
            // Takes out the unit before the cursor. The cursor steps back only if the shorter text
            // is acceptable; otherwise nothing changes.
            const int32_t at = std::min<int32_t>(cursorPosition, int32_t(editText.Length()));
            if (at > 0) {
                ProtectedString copy;
                copy.Assign(editText);
                copy.Erase(std::size_t(at - 1), 1);
                if (IsTextAcceptable(copy)) {
                    editText.Assign(copy);
                    committedText.Assign(editText);
                    cursorPosition = at - 1;
                }
            }
        }
        break;
    case 9:
        if (Root* const root = GetRoot()) {
            if (IsEditKeyHeld(WIN::VK_SHIFT))
                root->FocusPrevious(this);
            else
                root->FocusNext(this);
        }
        break;
    case 13:
        if (acceptingNewline) {
            DeleteSelection();
            InsertTextAtCursor(u"\n");
        } else {
            // Text mode ends before the signal, so that a handler finds the edit closed and
            // GetTextValue returns the final text.
            SetInputState(false);
            Call(XMLVocabulary::Get().returnPressedSignal);
        }
        break;
    case 22:
        DeleteSelection();
        PasteFromClipboard();
        break;
    case 27:
        // Restoring comes before leaving, for two reasons: SetInputState then finds both texts
        // equal and sends no change notice, and it clears committedText on its way out.
        editText.Assign(committedText);
        SetInputState(false);
        // The keyboard was the edit's: the screen never saw this Escape.
        if (WindowHandler* const gui = WindowHandler::PeekInstance())
            gui->ForwardEscape(GetRoot());
        break;
    default:
        if (unit >= 32) {
            // The typed unit replaces the selection, so the selected part does not count against
            // the limit. With a limit of 5 and 5 units present, typing is refused, but with 2 of
            // them selected 3 < 5 holds. The sums are 64-bit because maxLength can be 0xFFFFFFFF.
            const int64_t selected = int64_t(selectionEnd) - int64_t(selectionStart);
            if (int64_t(editText.Length()) - selected < int64_t(maxLength)) {
                DeleteSelection();
                InsertTextAtCursor(std::u16string(1, unit));
                committedText.Assign(editText);
            }
        }
        break;
    }
    return true;
}

void LineEdit::ProcessInputEvent(uint32_t code, uint32_t data, uint32_t kind)
{
    // Text and cursor are remembered before the event, as the key handlers themselves raise no
    // text or cursor signals.
    ProtectedString before;
    before.Assign(editText);
    const int32_t cursorBefore = cursorPosition;
    bool handled = false;
    if (kind == IPT::KeyboardDevice_ABC::eKey)
        handled = HandleKey(code, data & 0xFFu);
    else if (kind == IPT::KeyboardDevice_ABC::eCharacter)
        handled = HandleCharacter(char16_t(code & 0xFFFFu));
    if (!handled)
        return;
    // Refreshing before the comparison clamps the cursor, so that Left at position 0, which gives
    // -1 and then 0 again, sends no cursor signal. Handlers also find the caption up to date.
    RefreshVisibleText();
    const XMLVocabulary& words = XMLVocabulary::Get();
    if (cursorPosition != cursorBefore)
        Call(words.cursorPosChangedSignal);
    if (!editText.HasSameText(before)) {
        // After a change of text the old range would cover other characters, so it collapses onto
        // the cursor.
        selectionStart = selectionEnd = selectionAnchor = cursorPosition;
        Call(words.visibleTextChangedSignal);
    }
}

// ---------------------------------------------------------------- clipboard

void LineEdit::CopyToClipboard()
{
    // Copies what is shown and not the edit text, so a password field gives out stars. Without a
    // selection the whole shown text is taken.
    const std::u16string& visible = GetWideText();
    std::u16string copied = visible;
    if (selectionStart != selectionEnd) {
        const int32_t length = VisibleLength();
        const int32_t start = ClampEditIndex(std::min(selectionStart, selectionEnd), length);
        const int32_t end = ClampEditIndex(std::max(selectionStart, selectionEnd), length);
        copied = visible.substr(std::size_t(start), std::size_t(end - start));
    }
    RunOnClipboardThread([&copied] {
        if (!WND::OpenClipboard(0))
            return;
        WND::EmptyClipboard();
        // One more unit makes room for the closing zero that the format needs: "abc" takes (3 + 1)
        // * 2 = 8 bytes.
        const std::size_t bytes = (copied.size() + 1) * sizeof(char16_t);
        if (WND::GlobalHandle block = WND::GlobalAlloc(WND::GMEM_DDESHARE, bytes)) {
            if (void* const target = WND::GlobalLock(block)) {
                std::memset(target, 0, bytes);
                std::memcpy(target, copied.data(), copied.size() * sizeof(char16_t));
                WND::GlobalUnlock(block);
                // From here on the block belongs to the clipboard and must not be freed; only a
                // block that could not be locked is freed below.
                WND::SetClipboardData(WND::CF_UNICODETEXT, block);
            } else {
                WND::GlobalFree(block);
            }
        }
        WND::CloseClipboard();
    });
}

void LineEdit::PasteFromClipboard()
{
    std::u16string pasted;
    bool read = false;
    RunOnClipboardThread([&pasted, &read] {
        if (!WND::IsClipboardFormatAvailable(WND::CF_UNICODETEXT) || !WND::OpenClipboard(0))
            return;
        read = true;
        // This block stays the clipboard's property, so it is unlocked but not freed. Its size may
        // exceed the text, and the text need not end in a zero within it, hence both the count and
        // the zero end the loop.
        if (WND::GlobalHandle block = WND::GetClipboardData(WND::CF_UNICODETEXT)) {
            if (const char16_t* const units = static_cast<const char16_t*>(WND::GlobalLock(block))) {
                const std::size_t count = WND::GlobalSize(block) / sizeof(char16_t);
                // A line of text: a huge clipboard would stall the frame on validation.
                for (std::size_t i = 0; i < count && units[i] != 0 && pasted.size() < kMaximumPastedUnits; ++i)
                    pasted.push_back(units[i]);
                WND::GlobalUnlock(block);
            }
        }
        WND::CloseClipboard();
    });
    // An unavailable format or a clipboard that would not open leaves the field as it is.
    if (!read)
        return;
    // The cut at the limit may fall inside a surrogate pair. A high half left at the end has lost
    // its partner and is dropped.
    if (pasted.size() == kMaximumPastedUnits && pasted.back() >= 0xD800 && pasted.back() < 0xDC00)
        pasted.pop_back();
    // A field that does not wrap shows one line, so each break becomes a space; "\r\n" makes two.
    if (!WrapsLines()) {
        std::replace(pasted.begin(), pasted.end(), u'\n', u' ');
        std::replace(pasted.begin(), pasted.end(), u'\r', u' ');
    }
    InsertTextAtCursor(pasted);
}

// ---------------------------------------------------------------- keyboard queue

bool LineEdit::OnAsciiInput(uint32_t code, uint32_t data, IPT::KeyboardDevice_ABC::eAsciiInputType kind,
                            void* userData)
{
    // Only queues the event, so that the work with its signals is done later in
    // HandleFocusedInput. The pointer registered as userData must be the field itself and must
    // stay valid while the keyboard can call; the destructor ends that.
    LineEdit* const edit = static_cast<LineEdit*>(userData);
    if (!edit)
        return false;
    const std::lock_guard<std::mutex> hold(edit->inputLock);
    // A full queue drops the event but still reports it as taken. The warning comes once and is
    // armed again when HandleFocusedInput has emptied the queue.
    if (edit->inputQueue.size() >= kMaximumQueuedEvents) {
        if (!edit->queueOverflowReported) {
            edit->queueOverflowReported = true;
            SYS_LOG_WARN(logger, "LineEdit", "LineEdit: input queue full, keyboard events dropped; WidgetName='%s'",
                         edit->GetName().c_str());
        }
        return true;
    }
    InputEvent event;
    event.code = code;
    event.data = data;
    event.kind = uint32_t(kind);
    edit->inputQueue.push_back(event);
    return true;
}

std::size_t LineEdit::GetQueuedEventCount()
{
    const std::lock_guard<std::mutex> hold(inputLock);
    return inputQueue.size();
}

void LineEdit::HandleFocusedInput()
{
    std::unique_lock<std::mutex> hold(inputLock);
    while (!inputQueue.empty()) {
        // The event is copied and removed while the lock is held, and the lock is released for the
        // processing. Handlers run there and may bring in new input, and OnAsciiInput would block
        // on the same mutex. Events queued in the meantime are handled by this same loop.
        const InputEvent event = inputQueue.front();
        inputQueue.pop_front();
        if (inputQueue.empty())
            queueOverflowReported = false;
        hold.unlock();
        ProcessInputEvent(event.code, event.data, event.kind);
        hold.lock();
    }
}

// ---------------------------------------------------------------- signals and mouse

void LineEdit::FlushPendingSignals()
{
    const DeferredFreeScope deferral;
    FlushPendingStateSignals();
    // The pending value is taken and cleared before the call, so that a mode change made by a
    // handler can be recorded anew without being lost. The changed signal goes last, after
    // handlers have learned of the new mode.
    const int32_t textMode = pendingTextModeSignal;
    pendingTextModeSignal = 0;
    if (textMode < 0)
        Call(XMLVocabulary::Get().leaveTextModeSignal);
    else if (textMode > 0)
        Call(XMLVocabulary::Get().enterTextModeSignal);
    FlushPendingChangedSignal();
}

void LineEdit::UpdateMouseCursor()
{
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
        if (IPT::MouseCursorManager* const cursors = devices->GetMouse().GetCursorManager())
            cursors->SetFrameCursor("Text");
}

void LineEdit::OnPressed(int32_t x, int32_t y)
{
    // A false result means that the field did not enter text mode. Entering has to come before the
    // index is looked up, because it takes prefix and suffix out of the caption and so moves the
    // characters under the mouse.
    if (readOnly || !SetInputState(true))
        return;
    const int32_t index = CharacterIndexAt(x, y);
    cursorPosition = selectionStart = selectionEnd = selectionAnchor = index;
    ClampCursor();
}

void LineEdit::OnDrag()
{
    int32_t x = 0;
    int32_t y = 0;
    GetMousePositionInWidget(x, y);
    // The press has set the anchor, and dragging selects between it and the mouse, in either
    // direction: with anchor 5, index 2 selects 2 to 5. The cursor stays at the mouse's end of the
    // range.
    const int32_t index = CharacterIndexAt(x, y);
    cursorPosition = index;
    if (index == selectionStart && index == selectionEnd) {
        selectionAnchor = index;
    } else {
        selectionStart = std::min(index, selectionAnchor);
        selectionEnd = std::max(index, selectionAnchor);
    }
    ClampCursor();
}

namespace {

// Visual order of one line: the logical unit shown at each visual position
// and its embedding level. Lines with surrogate pairs keep logical order.
struct EditVisualLine
{
    // The three members run in parallel, one entry for each visual position. An odd level marks a
    // character that reads from right to left.
    std::u16string visual;
    std::vector<int32_t> logical;
    std::vector<uint8_t> levels;
};

EditVisualLine ReorderEditLine(const std::u16string& line)
{
    EditVisualLine result;
    std::vector<int32_t> map;
    SYS::BidiReorder(line, IsEditingRightToLeft() ? 0 : 1, result.visual, map, result.levels);
    // The callers index all three arrays with the same position, so any difference in length falls
    // back to logical order, where a line of 3 units gets the map 0, 1, 2 and one level
    // throughout.
    if (result.visual.size() != line.size() || map.size() != line.size() || result.levels.size() != line.size()) {
        result.visual = line;
        result.logical.resize(line.size());
        for (std::size_t i = 0; i < line.size(); ++i)
            result.logical[i] = int32_t(i);
        result.levels.assign(line.size(), IsEditingRightToLeft() ? 1 : 0);
        return result;
    }
    result.logical = map;
    return result;
}

} // namespace

// Finds the gap between characters nearest to x. With lineStart 10 and advances of 8 and 6, the
// edges are 10, 18 and 24: x = 12 lies in the left half of the first character and gives 0, x = 15
// in its right half and gives 1. Left of the line the result is its start, right of it its end,
// exchanged in a right-to-left interface. No font or an empty line gives 0.
int32_t LineEdit::IndexAtXInLine(const std::u16string& line, int32_t lineStart, int32_t x)
{
    const AbstractFont* const font = GetCaptionLayout().GetFont();
    if (!font || line.empty())
        return 0;
    if (x < lineStart)
        return IsEditingRightToLeft() ? int32_t(line.size()) : 0;
    const EditVisualLine shown = ReorderEditLine(line);
    std::vector<int32_t> left(shown.visual.size() + 1, lineStart);
    for (std::size_t i = 0; i < shown.visual.size(); ++i)
        left[i + 1] = left[i] + int32_t(font->GetCharAdvance(shown.visual[i]));
    const std::size_t count = shown.visual.size();
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t v = IsEditingRightToLeft() ? count - 1 - n : n;
        if (x < left[v] || x >= left[v + 1])
            continue;
        const int32_t logical = ClampEditIndex(shown.logical[v], int32_t(line.size()) - 1);
        const bool rightToLeft = (shown.levels[v] & 1) != 0;
        const bool rightHalf = 2 * (x - left[v]) >= left[v + 1] - left[v];
        // The half where a character ends gives the index after it. That is the right half for
        // left-to-right characters and the left half for the others.
        return logical + (rightHalf != rightToLeft ? 1 : 0);
    }
    if (x >= left[count])
        return IsEditingRightToLeft() ? 0 : int32_t(line.size());
    return 0;
}

int32_t LineEdit::CharacterIndexAt(int32_t x, int32_t y)
{
    const WidgetRect r = GetTextRect();
    // A point outside the text is moved to its nearest edge, so that a click beside or below it
    // still finds the closest character.
    x = std::max(r.x, std::min(x, int32_t(int64_t(r.x) + r.width)));
    y = std::max(r.y, std::min(y, int32_t(int64_t(r.y) + r.height)));
    WidgetText& caption = GetCaptionLayout();
    // The lines and the content rectangle read below are valid only after the caption has been
    // brought up to date.
    caption.Update();
    const WidgetRect geometry = GetEffectiveGeometry();
    const WidgetRect& content = caption.GetContentRect();
    const std::vector<TextLine>& lines = caption.GetBlock().GetLines();
    const AbstractFont* const font = caption.GetFont();
    int32_t index = 0;
    if (WrapsLines()) {
        if (!lines.empty() && font) {
            // At least 1, as the row is found by dividing by it. With a top of 4 and a line height
            // of 16, y = 40 gives 36 / 16 = 2, the third line; rows past the end stop at the last
            // one.
            const int32_t lineHeight = std::max<int32_t>(font->GetLineSpacing(), 1);
            // The first line's top, below the alignment's offset.
            const int32_t top = content.y - geometry.y + lines.front().y;
            const int64_t row = y < top ? 0 : (int64_t(y) - top) / lineHeight;
            const std::size_t line = std::size_t(std::min<int64_t>(row, int64_t(lines.size()) - 1));
            // The index counts through the whole text, so the lengths of all lines above are
            // added: after lines of 10 and 7 units, the third starts at 17.
            int32_t before = 0;
            for (std::size_t i = 0; i < line; ++i)
                before += int32_t(lines[i].text.size());
            index = before + IndexAtXInLine(lines[line].text, content.x - geometry.x + lines[line].x, x);
        }
    } else {
        index = IndexAtXInLine(GetWideText(), content.x - geometry.x, x);
    }
    if (!inTextMode) {
        // Outside text mode the caption begins with the prefix, and its length is taken off to
        // reach the edit text: with prefix "$", index 3 becomes 2.
        const int32_t prefixLength = int32_t(LineEditWideText(prefix).size());
        if (index >= prefixLength)
            index -= prefixLength;
    }
    return std::min(index, VisibleLength());
}

// ---------------------------------------------------------------- drawing

const Texture* LineEdit::GetCurrentTexture() const
{
    if (inTextMode)
        return GetPressedTexture();
    return AbstractButton::GetCurrentTexture();
}

void LineEdit::Draw()
{
    // Drawn from back to front, with the selection beneath the text so that the characters stay
    // readable. The cursor has to follow RenderText, which places the caption at the global
    // rectangle that the caret coordinates are then read from.
    RenderTexture(GetCurrentTexture(), GetGlobalRect(), GetCurrentColor());
    if (inTextMode && selectionStart != selectionEnd)
        RenderSelection();
    RenderText();
    RenderCursor();
}

void LineEdit::RenderText()
{
    const WidgetRect global = GetGlobalRect();
    PlaceText(&global);
    if (IsCollapsed())
        return;
    GetCaptionLayout().Render(GetTextColor());
}

void LineEdit::PlaceText(const WidgetRect* at)
{
    // At the given rectangle (drawing: the global one), else the geometry.
    WidgetRect place = at ? *at : GetEffectiveGeometry();
    const uint32_t h = GetHorizontalTextMargin();
    const uint32_t v = GetVerticalTextMargin();
    if (IsPaddingWidth())
        place.x = int32_t(int64_t(place.x) + std::min<uint32_t>(h, kMaximumSize));
    if (IsPaddingHeight())
        place.y = int32_t(int64_t(place.y) + std::min<uint32_t>(v, kMaximumSize));
    // Both margins come off the size, and the comparison keeps the unsigned subtraction from
    // wrapping: width 100 with margin 10 leaves 80, width 15 leaves 0. The doubled margin is
    // 64-bit, as it may exceed 32 bits.
    const uint64_t twiceH = 2 * uint64_t(h);
    const uint64_t twiceV = 2 * uint64_t(v);
    place.width = twiceH >= place.width ? 0 : uint32_t(place.width - twiceH);
    place.height = twiceV >= place.height ? 0 : uint32_t(place.height - twiceV);
    GetCaptionLayout().SetRect(place.x, place.y, int32_t(std::min<uint32_t>(place.width, kMaximumSize)),
                               int32_t(std::min<uint32_t>(place.height, kMaximumSize)));
}

// Gives the text's rectangle relative to the widget, which CharacterIndexAt uses to limit the
// mouse position. Without a font its size is 0.
WidgetRect LineEdit::GetTextRect()
{
    WidgetText& caption = GetCaptionLayout();
    const WidgetRect& target = caption.GetTargetRect();
    const AbstractFont* const font = caption.GetFont();
    uint32_t w = 0;
    uint32_t h = 0;
    if (font) {
        w = std::min<uint32_t>(AbstractFont::GetTextWidth(GetWideText(), *font), target.width);
        h = uint32_t(std::max(AbstractFont::GetTextHeight(GetWideText(), *font, target.width), 0));
    }
    // Alignment 2 centres, 3 moves to the far end and any other value stays at the start: for 40
    // in a room of 100 that is 30, 60 and 0. A text that fills the room or exceeds it starts at 0,
    // so the offset is never negative.
    auto offset = [](int32_t alignment, uint32_t room, uint32_t size) -> int32_t {
        if (room <= size)
            return 0;
        if (alignment == 2)
            return int32_t((room - size) / 2);
        return alignment == 3 ? int32_t(room - size) : 0;
    };
    WidgetRect rectangle;
    rectangle.x = offset(caption.GetHorizontalAlignment(), target.width, w) +
                  (IsPaddingWidth() ? int32_t(std::min<uint32_t>(GetHorizontalTextMargin(), kMaximumSize)) : 0);
    rectangle.y = offset(caption.GetVerticalAlignment(), target.height, h) +
                  (IsPaddingHeight() ? int32_t(std::min<uint32_t>(GetVerticalTextMargin(), kMaximumSize)) : 0);
    rectangle.width = w;
    rectangle.height = h;
    return rectangle;
}

// Leaves room for the cursor picture beside the text. The sum is 64-bit, so that a large base
// width can't wrap before it is cut to the maximum.
uint32_t LineEdit::ComputeWantedWidth(uint32_t maximumWidth)
{
    const uint64_t wanted =
        uint64_t(AbstractButton::ComputeWantedWidth(maximumWidth)) + (cursorTexture ? cursorTexture->GetWidth() : 0);
    return uint32_t(std::min<uint64_t>(wanted, maximumWidth));
}

void LineEdit::RenderCursor()
{
    if (!inTextMode)
        return;
    const uint32_t now = SYS::CurrentTimeMs();
    // The flip happens before the window is checked, so blinking goes on while an inactive window
    // shows no caret. After a flip the next one counts from now, so a long pause between frames
    // causes a single flip.
    if (blinking && now > nextBlinkToggle) {
        caretHidden = !caretHidden;
        nextBlinkToggle = now + blinkPeriod;
    }
    if (caretHidden)
        return;
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    SYS::Window* const window = gui ? gui->GetGameWindow() : nullptr;
    if (window && !window->IsActive())
        return;
    WidgetText& caption = GetCaptionLayout();
    const AbstractFont* const font = caption.GetFont();
    WidgetRect rectangle;
    rectangle.x = caption.GetCaretX();
    rectangle.y = caption.GetCaretY();
    rectangle.height = font ? uint32_t(std::max(font->GetSize(), 0.0f)) : 0;
    if (!cursorTexture) {
        // No caret picture in the screen: a thin bar in the text's colour, so
        // that the focused field still shows where typing goes.
        rectangle.width = kPlainCaretWidth;
        RenderTexture(nullptr, rectangle, GetTextColor());
        return;
    }
    rectangle.width = cursorTexture->GetWidth();
    RenderTexture(cursorTexture, rectangle, GetCurrentColor());
}

void LineEdit::RenderSelection()
{
    WidgetText& caption = GetCaptionLayout();
    caption.Update();
    const std::vector<TextLine>& lines = caption.GetBlock().GetLines();
    if (lines.empty())
        return;
    const int32_t start = std::min(selectionStart, selectionEnd);
    const int32_t end = std::max(selectionStart, selectionEnd);
    int32_t startLine = -1, startColumn = 0, endLine = -1, endColumn = 0;
    int32_t count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int32_t length = int32_t(lines[i].text.size());
        // An index on the border of two lines goes to the end of the earlier one. A selection that
        // starts there has an empty span in that line, which RenderSelectionSpan skips.
        if (startLine < 0 && start >= count && start <= count + length) {
            startLine = int32_t(i);
            startColumn = start - count;
        }
        if (endLine < 0 && end >= count && end <= count + length) {
            endLine = int32_t(i);
            endColumn = end - count;
        }
        count += length;
    }
    if (startLine < 0 || endLine < 0)
        return;
    if (startLine == endLine) {
        RenderSelectionSpan(lines[std::size_t(startLine)].text, startColumn, endColumn, startLine);
        return;
    }
    const std::u16string& first = lines[std::size_t(startLine)].text;
    RenderSelectionSpan(first, startColumn, int32_t(first.size()), startLine);
    for (int32_t i = startLine + 1; i < endLine; ++i)
        RenderSelectionSpan(lines[std::size_t(i)].text, 0, int32_t(lines[std::size_t(i)].text.size()), i);
    RenderSelectionSpan(lines[std::size_t(endLine)].text, 0, endColumn, endLine);
}

// Marks the logical range from..to of one line. In mixed text, neighbours in the string may be
// shown apart, so the range is split into runs of one direction and each run gets its own
// rectangle, clipped to the caption's target area.
void LineEdit::RenderSelectionSpan(const std::u16string& line, int32_t from, int32_t to, int32_t lineIndex)
{
    WidgetText& caption = GetCaptionLayout();
    const AbstractFont* const font = caption.GetFont();
    if (!font || from >= to)
        return;
    const EditVisualLine shown = ReorderEditLine(line);
    // Visual edges of every character, and where each logical one is shown.
    std::vector<int32_t> left(shown.visual.size() + 1, 0);
    std::vector<std::size_t> visualOf(line.size(), 0);
    for (std::size_t v = 0; v < shown.visual.size(); ++v) {
        // With advances of 8, 6 and 6 the edges are 0, 8, 14 and 20. Columns 1 to 3 in a
        // left-to-right line then reach from 8 to 20, and lineX is added when the run is drawn.
        left[v + 1] = left[v] + int32_t(font->GetCharAdvance(shown.visual[v]));
        const int32_t logical = shown.logical[v];
        if (logical >= 0 && std::size_t(logical) < line.size())
            visualOf[std::size_t(logical)] = v;
    }
    const uint32_t colour = GetSelectionColor();
    const WidgetRect& content = caption.GetContentRect();
    const WidgetRect& target = caption.GetTargetRect();
    const int32_t lineHeight = font->GetLineSpacing();
    const std::vector<TextLine>& lines = caption.GetBlock().GetLines();
    const bool known = std::size_t(lineIndex) < lines.size();
    const int32_t lineX = content.x + (known ? lines[std::size_t(lineIndex)].x : 0);
    // Where the caption draws the line, its alignment's offset included.
    const int64_t top = int64_t(content.y) + (known ? lines[std::size_t(lineIndex)].y
                                                    : int64_t(lineIndex) * lineHeight);
    const int64_t clipTop = std::max<int64_t>(top, target.y);
    const int64_t clipBottom = std::min<int64_t>(top + lineHeight, int64_t(target.y) + target.height);
    const int32_t last = std::min<int32_t>(to, int32_t(line.size()));
    for (int32_t runStart = std::max(from, 0); runStart < last;) {
        // Only the parity of the level matters here, since it gives the direction; the depth of
        // nesting does not.
        const uint8_t parity = shown.levels[visualOf[std::size_t(runStart)]] & 1;
        int32_t runEnd = runStart + 1;
        while (runEnd < last && (shown.levels[visualOf[std::size_t(runEnd)]] & 1) == parity)
            ++runEnd;
        // The starting values are the opposite extremes, so the first character of the run
        // replaces both.
        int64_t runLeft = INT64_MAX;
        int64_t runRight = INT64_MIN;
        for (int32_t i = runStart; i < runEnd; ++i) {
            const std::size_t v = visualOf[std::size_t(i)];
            runLeft = std::min<int64_t>(runLeft, left[v]);
            runRight = std::max<int64_t>(runRight, left[v + 1]);
        }
        const int64_t x0 = std::max<int64_t>(lineX + runLeft, target.x);
        const int64_t x1 = std::min<int64_t>(lineX + runRight, int64_t(target.x) + target.width);
        // A run scrolled or clipped out of the target has no positive extent; the test comes
        // before the casts, which would turn a negative one into a huge size.
        if (x1 > x0 && clipBottom > clipTop) {
            WidgetRect rectangle;
            rectangle.x = int32_t(x0);
            rectangle.y = int32_t(clipTop);
            rectangle.width = uint32_t(x1 - x0);
            rectangle.height = uint32_t(clipBottom - clipTop);
            RenderTexture(selectionTexture, rectangle, colour);
        }
        runStart = runEnd;
    }
}

// ---------------------------------------------------------------- registration

namespace {

struct LineEditStringConversion
{
    static std::string FromString(const std::string& text) { return text; }
    static std::string ToString(const std::string& value) { return value; }
};

struct LineEditLengthConversion
{
    static uint32_t FromString(const std::string& text)
    {
        std::size_t end = 0;
        // stoull accepts trailing text and a minus sign, so both are checked here: "12px" stops at
        // 2 of 4 characters and "-1" would wrap. Empty text already throws inside stoull, before
        // text[0] is read.
        const unsigned long long value = std::stoull(text, &end);
        if (end != text.size() || text[0] == '-' || value > 0xFFFFFFFFull)
            throw std::invalid_argument("not an unsigned number");
        return uint32_t(value);
    }
    static std::string ToString(uint32_t value) { return std::to_string(value); }
};

// Takes real Lua numbers only; a string such as "5" is refused. For example, 2.9 gives 2,
// 4294967301 gives 5 and -1 gives 4294967295. Infinity and NaN are refused, as they have no
// integer value.
int LineEditSetMaxLengthLua(LineEdit& edit, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "bad argument");
    const double number = std::trunc(lua_tonumber(L, 2));
    if (!std::isfinite(number))
        return luaL_argerror(L, 2, "bad argument");
    // Truncated toward zero and taken modulo 2^32: -1 is no limit.
    const double wrapped = std::fmod(number, 4294967296.0);
    const int64_t value = int64_t(wrapped < 0 ? wrapped + 4294967296.0 : wrapped);
    edit.SetMaxLength(uint32_t(uint64_t(value)));
    return 0;
}

int LineEditGetCursorPositionLua(LineEdit& edit, lua_State* L)
{
    int32_t x = 0;
    int32_t y = 0;
    edit.GetCursorPosition(x, y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

} // namespace

// Three texts can be reached from Lua: the edit text, the value of SetText and GetText, which
// during typing is the committed copy, and the visible text with its prefix and suffix.
void LineEdit::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    AbstractButton::RegisterClassLuaMethods(methods);
    LuaMethods::Register(methods, "Text", &LineEdit::GetEditText);
    LuaMethods::Register(methods, "SetText", &LineEdit::SetTextValue);
    LuaMethods::Register(methods, "GetText", &LineEdit::GetTextValue);
    LuaMethods::Register(methods, "SetEditText", &LineEdit::SetEditText);
    LuaMethods::Register(methods, "GetEditText", &LineEdit::GetEditText);
    LuaMethods::Register(methods, "GetVisibleText", &LineEdit::GetText);
    LuaMethods::Register(methods, "SetVisibleText", &LineEdit::SetText);
    LuaMethods::Register(methods, "SetPassword", &LineEdit::SetPassword);
    LuaMethods::Register(methods, "SetInputState", &LineEdit::SetInputState);
    LuaMethods::Register(methods, "SetValidation", &LineEdit::SetValidationRegex);
    LuaMethods::Register(methods, "GetValidation", &LineEdit::GetValidationRegex);
    LuaMethods::RegisterRaw<LineEdit>(methods, "SetMaxLength", &LineEditSetMaxLengthLua);
    LuaMethods::Register(methods, "SetSuffix", &LineEdit::SetSuffix);
    LuaMethods::RegisterRaw<LineEdit>(methods, "GetCursorPosition", &LineEditGetCursorPositionLua);
}

void LineEdit::RegisterXMLProperties()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the factory is fetched, so that a call coming back here while the factory is
    // being built returns at once and no property is added twice.
    registered = true;
    using namespace Registration;
    using L = LineEdit;
    LineEditFactory& factory = *LineEditFactory::Instance();
    // The policy object is passed only for its type; the functions registered are static members
    // of that type, so nothing refers to the object afterwards.
    auto add = [&factory](const char* name, auto policy) {
        using P = decltype(policy);
        factory.AddProperty<L>(name, &P::SetByXml, &P::WriteToXml);
    };
    using Text = LineEditStringConversion;
    add("cursorTexture", GuiBasePropertyPolicy<L, Texture, &L::SetCursorTexture, &L::GetCursorTexture, ePixmapKind>());
    add("selectionTexture",
        GuiBasePropertyPolicy<L, Texture, &L::SetSelectionTexture, &L::GetSelectionTexture, ePixmapKind>());
    add("selectionColor",
        GuiBasePropertyPolicy<L, ColorTag, &L::SetSelectionColor, &L::GetSelectionColor, eStringKind>());
    using PrefixText = GuiBasePropertyStringPolicy<L, std::string, &L::SetPrefix, &L::GetPrefix, Text>;
    using SuffixText = GuiBasePropertyStringPolicy<L, std::string, &L::SetSuffix, &L::GetSuffix, Text>;
    add("prefix", GuiBasePropertyPolicy<L, std::string, &L::SetPrefix, &L::GetPrefix, eStringKind, PrefixText>());
    add("suffix", GuiBasePropertyPolicy<L, std::string, &L::SetSuffix, &L::GetSuffix, eStringKind, SuffixText>());
    // This property, like validationRegex, password and text, goes through the setter that yields
    // to a value set by the user, so loading the XML does not overwrite what code has chosen.
    add("maxLength",
        GuiBasePropertyPolicy<L, uint32_t, &L::SetMaxLengthIfNotSetByUser, &L::GetMaxLength, eNumberKind,
                              GuiBasePropertyStringPolicy<L, uint32_t, &L::SetMaxLengthIfNotSetByUser,
                                                          &L::GetMaxLength, LineEditLengthConversion>>());
    add("readOnly", GuiBasePropertyPolicy<L, bool, &L::SetReadOnly, &L::GetReadOnly, eBoolKind>());
    add("validationRegex",
        GuiBasePropertyPolicy<L, std::string, &L::SetValidationRegexIfNotSetByUser, &L::GetValidationRegex,
                              eStringKind,
                              GuiBasePropertyStringPolicy<L, std::string, &L::SetValidationRegexIfNotSetByUser,
                                                          &L::GetValidationRegex, Text>>());
    add("password", GuiBasePropertyPolicy<L, bool, &L::SetPasswordIfNotSetByUser, &L::IsPassword, eBoolKind>());
    add("obfuscated", GuiBasePropertyPolicy<L, bool, &L::SetObfuscated, &L::IsObfuscated, eBoolKind>());
    add("carriageReturn",
        GuiBasePropertyPolicy<L, bool, &L::SetAcceptingNewline, &L::IsAcceptingNewline, eBoolKind>());
    add("enable_ime", GuiBasePropertyPolicy<L, bool, &L::EnableIme, &L::IsImeEnabled, eBoolKind>());
    add("text", GuiBasePropertyPolicy<L, std::string, &L::SetEditTextIfNotSetByUser, &L::GetEditText, eStringKind,
                                      GuiBasePropertyStringPolicy<L, std::string, &L::SetEditTextIfNotSetByUser,
                                                                  &L::GetEditText, Text>>());
}

} // namespace GUI
