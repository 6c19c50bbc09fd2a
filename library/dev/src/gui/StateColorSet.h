#pragma once

#include <cstdint>

namespace GUI {

// The per-state colours of a widget (one set for its colours, one for its
// text). Missing colours fall back to the fallback set, then to a related
// state, and end at the default enabled or disabled colour.
class StateColorSet
{
public:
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

    void SetColor(State state, uint32_t colour);
    bool HasColor(State state) const { return present[state]; }
    // The colour the set answers for that state alone.
    uint32_t LookUp(State state) const;

    void SetDefaultEnabled(uint32_t colour) { defaultEnabled = colour; }
    void SetDefaultDisabled(uint32_t colour) { defaultDisabled = colour; }
    uint32_t GetDefaultEnabled() const { return defaultEnabled; }
    uint32_t GetDefaultDisabled() const { return defaultDisabled; }
    // Not owned.
    void SetFallback(const StateColorSet* set) { fallback = set; }
    const StateColorSet* GetFallback() const { return fallback; }

    void SetStates(bool isEnabled, bool isHovered, bool isFocused, bool isPressed)
    {
        enabled = isEnabled;
        hovered = isHovered;
        focused = isFocused;
        pressed = isPressed;
    }
    void SetParentColor(uint32_t colour) { parentColor = colour; }
    // Chooses the colour of the current states, modulated by the parent's.
    void Resolve();
    uint32_t GetCurrent() const { return current; }

    // Channel by channel a * b / 255.
    static uint32_t Modulate(uint32_t a, uint32_t b);

private:
    // Own colour, else the fallback chain's colour of that state.
    bool FindOwnOrFallback(State state, uint32_t& colour) const;

    uint32_t current = kDefaultEnabled;
    uint32_t parentColor = 0xFFFFFFFFu;
    uint32_t defaultEnabled = kDefaultEnabled;
    uint32_t defaultDisabled = kDefaultDisabled;
    const StateColorSet* fallback = nullptr;
    uint32_t colours[eStateCount] = {};
    bool present[eStateCount] = {};
    bool enabled = true;
    bool hovered = false;
    bool focused = false;
    bool pressed = false;
};

} // namespace GUI
