/*
 * Resolves the colour a widget or its text shows from the interaction flags and up to seven
 * optional colours. Update runs the path: ChooseState turns the flags into one state, LookUp hands
 * that state to its getter, and Modulate tints the result. The setters only store, so the
 * effective colour stays as it was until Update runs again. The fallback chain is followed by raw
 * pointer, so those sets must outlive this one and must not form a loop.
 */
#include "library/dev/src/gui/StateColorSet.h"

namespace GUI {

// The optional colours in State order.
boost::optional<uint32_t> StateColorSet::* const StateColorSet::kGivenColors[eStateCount] = {
    &StateColorSet::enabledColor,         &StateColorSet::disabledColor, &StateColorSet::hoveredEnabledColor,
    &StateColorSet::hoveredDisabledColor, &StateColorSet::focusedColor,  &StateColorSet::focusedHoveredColor,
    &StateColorSet::pressedColor};

boost::optional<uint32_t>& StateColorSet::Given(State state)
{
    // Null members are not needed for a bad index: a state at or past eStateCount lands on the
    // enabled slot, so setting such a state writes the enabled colour.
    return this->*kGivenColors[state < eStateCount ? state : eEnabled];
}

const boost::optional<uint32_t>& StateColorSet::GetGivenColor(State state) const
{
    return this->*kGivenColors[state < eStateCount ? state : eEnabled];
}

bool StateColorSet::StandsAlone() const
{
    // A text set given its own colour keeps to its own colours: the widget's
    // hovered or pressed fill taken for the text would hide it on that fill.
    return fallback && enabledColor;
}

boost::optional<uint32_t> StateColorSet::OwnOrFallback(State state) const
{
    // An empty result is meaningful: it sends the caller on to a related state. A set that stands
    // alone returns its empty slot here without asking the fallback.
    const boost::optional<uint32_t>& own = GetGivenColor(state);
    if (own || !fallback || StandsAlone())
        return own;
    return fallback->GetGivenColor(state);
}

const StateColorSet& StateColorSet::LastOfChain() const
{
    // Only the last set's default colours count; the defaults of a set that has a fallback are
    // passed over.
    const StateColorSet* last = this;
    while (last->fallback)
        last = last->fallback;
    return *last;
}

uint32_t StateColorSet::GetEnabledColor() const
{
    for (const StateColorSet* set = this; set; set = set->fallback)
        if (set->enabledColor)
            return *set->enabledColor;
    return LastOfChain().defaultEnabledColor;
}

uint32_t StateColorSet::GetDisabledColor() const
{
    // Must precede the walk, which would otherwise take the fallback's disabled colour before this
    // set's own enabled one.
    if (StandsAlone())
        return disabledColor ? *disabledColor : *enabledColor;
    for (const StateColorSet* set = this; set; set = set->fallback)
        if (set->disabledColor)
            return *set->disabledColor;
    return LastOfChain().defaultDisabledColor;
}

// The other look-ups consult the fallback one level down only.
uint32_t StateColorSet::GetHoveredEnabledColor() const
{
    const boost::optional<uint32_t> colour = OwnOrFallback(eHoveredEnabled);
    return colour ? *colour : GetEnabledColor();
}

uint32_t StateColorSet::GetHoveredDisabledColor() const
{
    const boost::optional<uint32_t> colour = OwnOrFallback(eHoveredDisabled);
    return colour ? *colour : GetDisabledColor();
}

uint32_t StateColorSet::GetFocusedColor() const
{
    const boost::optional<uint32_t> colour = OwnOrFallback(eFocused);
    return colour ? *colour : GetEnabledColor();
}

uint32_t StateColorSet::GetFocusedHoveredColor() const
{
    // The fallback's focused and hovered colour is tried before this set's own focused one, and
    // focus before hover: with only those two given, the focused colour shows.
    if (const boost::optional<uint32_t> colour = OwnOrFallback(eFocusedHovered))
        return *colour;
    if (const boost::optional<uint32_t> colour = OwnOrFallback(eFocused))
        return *colour;
    return GetHoveredEnabledColor();
}

uint32_t StateColorSet::GetPressedColor() const
{
    if (const boost::optional<uint32_t> colour = OwnOrFallback(ePressed))
        return *colour;
    if (const boost::optional<uint32_t> colour = OwnOrFallback(eHoveredEnabled))
        return *colour;
    return GetEnabledColor();
}

uint32_t StateColorSet::LookUp(State state) const
{
    // Values outside the named states share the enabled branch, matching the clamp in
    // GetGivenColor.
    switch (state) {
    case eDisabled:
        return GetDisabledColor();
    case eHoveredEnabled:
        return GetHoveredEnabledColor();
    case eHoveredDisabled:
        return GetHoveredDisabledColor();
    case eFocused:
        return GetFocusedColor();
    case eFocusedHovered:
        return GetFocusedHoveredColor();
    case ePressed:
        return GetPressedColor();
    case eEnabled:
    default:
        return GetEnabledColor();
    }
}

StateColorSet::State StateColorSet::ChooseState() const
{
    // Pressing shows only while enabled; focus wins over the enabled state.
    if (enabled && pressed)
        return ePressed;
    // A focused widget takes a focused state even when disabled, so its disabled colour does not
    // show then.
    if (!hovered)
        return focused ? eFocused : (enabled ? eEnabled : eDisabled);
    return focused ? eFocusedHovered : (enabled ? eHoveredEnabled : eHoveredDisabled);
}

void StateColorSet::Update()
{
    effectiveColor = Modulate(LookUp(ChooseState()), tint);
}

uint32_t StateColorSet::Modulate(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // White leaves a channel as it is (255 * 255 / 255 = 255); other products round down, so
        // 0x7F with 0x80 gives 16256 / 255 = 63. Alpha is multiplied like the colour channels.
        const uint32_t channel = ((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) / 255u;
        result |= channel << shift;
    }
    return result;
}

} // namespace GUI
