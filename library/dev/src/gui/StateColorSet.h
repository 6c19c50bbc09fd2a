#pragma once

#include <cstdint>

#include <boost/optional.hpp>

namespace GUI {

// The per-state colours of a widget (one set for the widget, one for its
// text). A colour that is not given falls back on the fallback set, then on
// a related state, and the enabled and disabled chains end at the default
// colours; a set with a fallback and its own enabled colour uses only its own
// colours (a disabled state without its colour shows the enabled one).
// Update keeps the colour of the current state, tinted.
class StateColorSet
{
public:
    // The interaction states, one optional colour each.
    enum State
    {
        eEnabled,
        eDisabled,
        eHoveredEnabled,
        eHoveredDisabled,
        eFocused,
        eFocusedHovered,
        ePressed,
        eStateCount
    };

    static constexpr uint32_t kDefaultEnabled = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultDisabled = 0xFF7F7F7Fu;

    // The look-ups of one state, as they find its colour on their own.
    uint32_t GetEnabledColor() const;
    uint32_t GetDisabledColor() const;
    uint32_t GetHoveredEnabledColor() const;
    uint32_t GetHoveredDisabledColor() const;
    uint32_t GetFocusedColor() const;
    uint32_t GetFocusedHoveredColor() const;
    uint32_t GetPressedColor() const;
    uint32_t LookUp(State state) const;

    // The state's own optional colour.
    void SetColor(State state, uint32_t colour) { Given(state) = colour; }
    void ClearColor(State state) { Given(state) = boost::none; }
    const boost::optional<uint32_t>& GetGivenColor(State state) const;

    void SetDefaultEnabled(uint32_t colour) { defaultEnabledColor = colour; }
    void SetDefaultDisabled(uint32_t colour) { defaultDisabledColor = colour; }
    uint32_t GetDefaultEnabled() const { return defaultEnabledColor; }
    uint32_t GetDefaultDisabled() const { return defaultDisabledColor; }
    // Not owned.
    void SetFallback(const StateColorSet* set) { fallback = set; }
    const StateColorSet* GetFallback() const { return fallback; }

    void SetEnabled(bool value) { enabled = value; }
    void SetHovered(bool value) { hovered = value; }
    void SetFocused(bool value) { focused = value; }
    void SetPressed(bool value) { pressed = value; }
    bool IsEnabled() const { return enabled; }
    bool IsHovered() const { return hovered; }
    bool IsFocused() const { return focused; }
    bool IsPressed() const { return pressed; }
    void SetTint(uint32_t colour) { tint = colour; }
    uint32_t GetTint() const { return tint; }

    // The state the flags choose.
    State ChooseState() const;
    // Stores the chosen state's colour times the tint as the effective colour.
    void Update();
    uint32_t GetEffectiveColor() const { return effectiveColor; }

    // Channel by channel a * b / 255, in integers.
    static uint32_t Modulate(uint32_t a, uint32_t b);

private:
    static boost::optional<uint32_t> StateColorSet::* const kGivenColors[eStateCount];

    boost::optional<uint32_t>& Given(State state);
    // A set with a fallback whose own enabled colour is given.
    bool StandsAlone() const;
    // This set's colour of that state when given, else the fallback's.
    boost::optional<uint32_t> OwnOrFallback(State state) const;
    const StateColorSet& LastOfChain() const;

    uint32_t effectiveColor = kDefaultEnabled;
    uint32_t tint = 0xFFFFFFFFu;
    uint32_t defaultEnabledColor = kDefaultEnabled;
    uint32_t defaultDisabledColor = kDefaultDisabled;
    const StateColorSet* fallback = nullptr;
    boost::optional<uint32_t> enabledColor;
    boost::optional<uint32_t> disabledColor;
    boost::optional<uint32_t> hoveredEnabledColor;
    boost::optional<uint32_t> hoveredDisabledColor;
    boost::optional<uint32_t> focusedColor;
    boost::optional<uint32_t> focusedHoveredColor;
    boost::optional<uint32_t> pressedColor;
    bool enabled = false;
    bool hovered = false;
    bool focused = false;
    bool pressed = false;
};

} // namespace GUI
