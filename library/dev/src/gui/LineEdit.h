#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <boost/regex_fwd.hpp>

#include "library/dev/src/gui/AbstractButton.h"
#include "library/dev/src/gui/ProtectedString.h"
#include "library/dev/src/ipt/KeyboardDevice.h"

namespace GUI {

class Texture;

// The text-entry box. Outside text mode it shows prefix, text and suffix; in
// text mode it is the window handler's text-input target: the window thread
// queues the key and character messages (OnAsciiInput) and the loop thread
// edits, signals and draws (HandleFocusedInput).
class LineEdit : public AbstractButton
{
public:
    // One keyboard message as the window thread saw it.
    struct InputEvent
    {
        uint32_t code = 0; // virtual key or UTF-16 unit
        uint32_t data = 0; // the message's lParam
        uint32_t kind = 0; // 0 key press, 1 character
    };
    static constexpr std::size_t kMaximumQueuedEvents = 65536;
    static constexpr std::size_t kMaximumPastedUnits = 8192;

    LineEdit();
    ~LineEdit() override;

    // Widget slots.
    void SetFocused(bool requested) override;
    void UpdateMouseCursor() override;
    void HandleFocusedInput() override;
    void ResetToDefaults() override;
    void FlushPendingSignals() override;
    void Draw() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "LineEdit"; }
    const Texture* GetCurrentTexture() const override;

    // The visible text (button slots): no caption copy of its own.
    const std::string& GetText() const override;
    const std::u16string& GetWideText() const override;
    WidgetRect GetTextRect() override;
    void SetText(const std::string& value) override;
    void SetTextIfNotSetByUser(const std::string& value) override;
    void SetWideText(const std::u16string& value) override;
    void SetWideTextIfNotSetByUser(const std::u16string& value) override;
    void RenderText() override;
    void PlaceText(const WidgetRect* rectangle = nullptr) override;
    uint32_t ComputeWantedWidth(uint32_t maximumWidth) override;
    virtual void RenderSelection();

    // Texts.
    void SetTextValue(const std::string& utf8);
    std::string GetTextValue() const;
    void SetEditText(const std::string& utf8);
    void SetEditTextIfNotSetByUser(const std::string& utf8);
    std::string GetEditText() const { return editText.ToUtf8(); }
    const ProtectedString& GetEditRecord() const { return editText; }
    const ProtectedString& GetCommittedRecord() const { return committedText; }
    void InsertTextAtCursor(const std::u16string& text);

    // Text mode; returns whether the box is in it afterwards.
    bool SetInputState(bool on);
    bool IsInTextMode() const { return inTextMode; }
    void LeaveAndRefocus();

    // Affixes.
    void SetPrefix(const std::string& value);
    void SetSuffix(const std::string& value);
    const std::string& GetPrefix() const { return prefix; }
    const std::string& GetSuffix() const { return suffix; }

    // Limits and validation.
    void SetMaxLength(uint32_t value);
    void SetMaxLengthIfNotSetByUser(uint32_t value);
    uint32_t GetMaxLength() const { return maxLength; }
    void SetValidationRegex(const std::string& pattern);
    void SetValidationRegexIfNotSetByUser(const std::string& pattern);
    const std::string& GetValidationRegex() const { return validationRegex; }

    // Modes.
    void SetReadOnly(bool value);
    bool GetReadOnly() const { return readOnly; }
    void SetPassword(bool value);
    void SetPasswordIfNotSetByUser(bool value);
    bool IsPassword() const { return password; }
    void SetObfuscated(bool value);
    bool IsObfuscated() const { return obfuscated; }
    void SetAcceptingNewline(bool value) { acceptingNewline = value; }
    bool IsAcceptingNewline() const { return acceptingNewline; }
    void EnableIme(bool value) { imeEnabled = value; }
    bool IsImeEnabled() const { return imeEnabled; }

    // Looks.
    void SetCursorTexture(const Texture* texture);
    void SetSelectionTexture(const Texture* texture) { selectionTexture = texture; }
    void SetSelectionColor(uint32_t colour);
    const Texture* GetCursorTexture() const { return cursorTexture; }
    const Texture* GetSelectionTexture() const { return selectionTexture; }
    uint32_t GetSelectionColor() const;

    // Caret and selection, in units of the visible text.
    int32_t GetCursorIndex() const { return cursorPosition; }
    int32_t GetSelectionStart() const { return selectionStart; }
    int32_t GetSelectionEnd() const { return selectionEnd; }
    int32_t GetSelectionAnchor() const { return selectionAnchor; }
    // Caret x, then the top of its line, in the caption layout's coordinates.
    void GetCursorPosition(int32_t& x, int32_t& y);

    // Window thread: queues the message for the loop thread.
    static bool OnAsciiInput(uint32_t code, uint32_t data, IPT::KeyboardDevice_ABC::eAsciiInputType kind,
                             void* userData);
    std::size_t GetQueuedEventCount();

    // Editing steps.
    void ProcessInputEvent(uint32_t code, uint32_t data, uint32_t kind);
    bool HandleKey(uint32_t virtualKey, uint32_t repeat);
    bool HandleCharacter(char16_t unit);
    bool DeleteSelection();
    void CopyToClipboard();
    void PasteFromClipboard();
    void RefreshVisibleText();
    void ClampCursor();
    void ExtendSelection(bool shift);
    void ApplyEditText(const ProtectedString& record);
    bool IsTextAcceptable(const ProtectedString& record) const;

    // Mouse.
    void OnPressed(int32_t x, int32_t y);
    void OnDrag();
    // The index of the visible text under a point relative to the widget.
    int32_t CharacterIndexAt(int32_t x, int32_t y);

    // The class's XML properties, into the "QLineEdit" factory; once.
    static void RegisterXMLProperties();

private:
    void ApplyLineEditDefaults();
    void StoreMaxLength(uint32_t value);
    void RestartBlink();
    void RenderCursor();
    void RenderSelectionSpan(const std::u16string& line, int32_t from, int32_t to, int32_t lineIndex);
    bool MatchesRegex(const std::u16string& text) const;
    bool CompileRegex(const std::string& pattern);
    void SetRegex(const std::string& pattern, const char* caller);
    bool WrapsLines() const { return GetVStretch() > 0; }
    std::u16string ShownText() const;
    int32_t VisibleLength() const;
    int32_t IndexAtXInLine(const std::u16string& line, int32_t lineStart, int32_t x);
    ProtectedString NewRecord() const { return ProtectedString(obfuscated); }

    const Texture* cursorTexture = nullptr;
    const Texture* selectionTexture = nullptr;
    bool selectionColorSet = false;
    uint32_t selectionColor = 0;
    std::string prefix;
    std::string suffix;
    ProtectedString editText;
    ProtectedString committedText;
    std::string validationRegex = ".*";
    std::shared_ptr<const boost::regex> regex;
    uint32_t maxLength = 0xFFFFFFFFu;
    int32_t cursorPosition = 0;
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    int32_t selectionAnchor = 0;
    int32_t pendingTextModeSignal = 0;
    bool readOnly = false;
    bool inTextMode = false;
    bool acceptingNewline = false;
    bool password = false;
    bool obfuscated = false;
    bool imeEnabled = false;
    uint32_t blinkPeriod = 500;
    uint32_t nextBlinkToggle = 0;
    bool blinking = false;
    bool caretHidden = false;
    std::mutex inputLock;
    std::deque<InputEvent> inputQueue;
    bool queueOverflowReported = false;
    int32_t pressIndex = 0;
    bool visibleTextSetByUser = false;
    bool passwordSetByUser = false;
    bool validationRegexSetByUser = false;
    bool maxLengthSetByUser = false;
    bool editTextSetByUser = false;
};

} // namespace GUI
