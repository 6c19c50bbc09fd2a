#include "gui/StateColorSet.h"

namespace GUI {

void StateColorSet::SetColor(State state, uint32_t colour)
{
    colours[state] = colour;
    present[state] = true;
}

bool StateColorSet::FindOwnOrFallback(State state, uint32_t& colour) const
{
    for (const StateColorSet* set = this; set; set = set->fallback) {
        if (set->present[state]) {
            colour = set->colours[state];
            return true;
        }
    }
    return false;
}

uint32_t StateColorSet::LookUp(State state) const
{
    uint32_t colour = 0;
    if (FindOwnOrFallback(state, colour))
        return colour;
    switch (state) {
    case eEnabled:
    case eDisabled: {
        const StateColorSet* last = this;
        while (last->fallback)
            last = last->fallback;
        return state == eEnabled ? last->defaultEnabled : last->defaultDisabled;
    }
    case eHoveredEnabled:
    case eFocused:
        return LookUp(eEnabled);
    case eHoveredDisabled:
        return LookUp(eDisabled);
    case eFocusedHovered:
        return FindOwnOrFallback(eFocused, colour) ? colour : LookUp(eHoveredEnabled);
    case ePressed:
        return FindOwnOrFallback(eHoveredEnabled, colour) ? colour : LookUp(eEnabled);
    default:
        return LookUp(eEnabled);
    }
}

void StateColorSet::Resolve()
{
    State state;
    if (enabled && pressed)
        state = ePressed;
    else if (hovered)
        state = focused ? eFocusedHovered : (enabled ? eHoveredEnabled : eHoveredDisabled);
    else if (focused)
        state = eFocused;
    else
        state = enabled ? eEnabled : eDisabled;
    current = Modulate(LookUp(state), parentColor);
}

uint32_t StateColorSet::Modulate(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t channel = ((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) / 255u;
        result |= channel << shift;
    }
    return result;
}

} // namespace GUI
