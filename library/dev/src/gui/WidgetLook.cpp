/*
 * Manages a widget's appearance: colours for each state, tooltip, animation and style. Explicit
 * colours claim a bit in userColorFlags, and the IfNotSetByUser setters leave claimed values
 * alone. PreReadProperties finds the style and category named by the XML element, and
 * ApplyStyleLayers applies them followed by the element's own properties. Restyle runs
 * ResetToDefaults before those layers. Stored colours take effect through RefreshColors, which
 * hands the widget's state and its parent's colour to both colour sets.
 */
#include "library/dev/src/gui/Widget.h"

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/StyleApplier.h"
#include "library/dev/src/gui/WidgetSignalTables.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Unicode.h"
#include "library/dev/src/xml/Document.h"

namespace GUI {

namespace {

// Each value is a separate power of two because all claims share userColorFlags. Widget and text
// colours of the same state have their own bits: claiming eUserPressed leaves eUserPressedText
// open to styles.
enum UserColorBit : uint32_t
{
    eUserEnabled = 0x1,
    eUserDisabled = 0x2,
    eUserText = 0x4,
    eUserHoveredEnabled = 0x8,
    eUserHoveredDisabled = 0x10,
    eUserFocused = 0x20,
    eUserFocusedHovered = 0x40,
    eUserPressed = 0x80,
    eUserDisabledText = 0x100,
    eUserHoveredEnabledText = 0x200,
    eUserHoveredDisabledText = 0x400,
    eUserFocusedText = 0x800,
    eUserFocusedHoveredText = 0x1000,
    eUserPressedText = 0x2000,
};

// Used only when the widget has no delay of its own and no WindowHandler exists.
constexpr uint32_t kDefaultTooltipDelayMs = 400;

} // namespace

void Widget::UpdateColorSetStates(StateColorSet& set, uint32_t parentColour)
{
    set.SetEnabled(IsEnabled());
    set.SetHovered(hovered);
    set.SetFocused(focused);
    set.SetPressed(pressed);
    set.SetTint(parentColour);
    // Comes last, once the four state flags and the tint are all in place.
    set.Update();
}

void Widget::RefreshColors()
{
    // Reads the parent's effective colour as it stands, so a parent has to be refreshed before its
    // children. A widget without a parent is tinted with 0xFFFFFFFF.
    const uint32_t parentColour = parent ? parent->colorSet.GetEffectiveColor() : 0xFFFFFFFFu;
    UpdateColorSetStates(colorSet, parentColour);
    UpdateColorSetStates(textColorSet, parentColour);
}

// Returns true when the colour was written, even if it equals the old one; callers use this to
// decide whether to refresh.
bool Widget::SetColorIfNotSetByUser(uint32_t bit, bool textSet, StateColorSet::State state, uint32_t colour)
{
    if (userColorFlags & bit)
        return false;
    (textSet ? textColorSet : colorSet).SetColor(state, colour);
    return true;
}

// The colour is stored without testing the bit, so a later explicit call replaces an earlier one.
// Claiming the bit then keeps styles from overriding it and makes ResetToDefaults preserve it.
void Widget::SetUserColor(uint32_t bit, bool textSet, StateColorSet::State state, uint32_t colour)
{
    (textSet ? textColorSet : colorSet).SetColor(state, colour);
    userColorFlags |= bit;
    if (textSet)
        RefreshColors();
    else
        StateChanged();
}

void Widget::SetEnabledColorIfNotSetByUser(uint32_t colour)
{
    if (SetColorIfNotSetByUser(eUserEnabled, false, StateColorSet::eEnabled, colour))
        StateChanged();
}

void Widget::SetDisabledColorIfNotSetByUser(uint32_t colour)
{
    if (SetColorIfNotSetByUser(eUserDisabled, false, StateColorSet::eDisabled, colour))
        StateChanged();
}

// Only stores the colour, unlike the enabled and disabled setters: it shows once the colours are
// next refreshed. The same holds for the focused and pressed setters.
void Widget::SetHoveredEnabledColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserHoveredEnabled, false, StateColorSet::eHoveredEnabled, colour);
}

void Widget::SetHoveredDisabledColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserHoveredDisabled, false, StateColorSet::eHoveredDisabled, colour);
}

void Widget::SetFocusedColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserFocused, false, StateColorSet::eFocused, colour);
}

void Widget::SetFocusedHoveredColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserFocusedHovered, false, StateColorSet::eFocusedHovered, colour);
}

void Widget::SetPressedColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserPressed, false, StateColorSet::ePressed, colour);
}

// The eUserText bit stands for the enabled state of the text set; the text set has no separate
// enabled bit.
void Widget::SetTextColorIfNotSetByUser(uint32_t colour)
{
    if (SetColorIfNotSetByUser(eUserText, true, StateColorSet::eEnabled, colour))
        RefreshColors();
}

void Widget::SetDisabledTextColorIfNotSetByUser(uint32_t colour)
{
    if (SetColorIfNotSetByUser(eUserDisabledText, true, StateColorSet::eDisabled, colour))
        RefreshColors();
}

void Widget::SetHoveredEnabledTextColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserHoveredEnabledText, true, StateColorSet::eHoveredEnabled, colour);
}

void Widget::SetHoveredDisabledTextColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserHoveredDisabledText, true, StateColorSet::eHoveredDisabled, colour);
}

void Widget::SetFocusedTextColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserFocusedText, true, StateColorSet::eFocused, colour);
}

void Widget::SetFocusedHoveredTextColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserFocusedHoveredText, true, StateColorSet::eFocusedHovered, colour);
}

void Widget::SetPressedTextColorIfNotSetByUser(uint32_t colour)
{
    SetColorIfNotSetByUser(eUserPressedText, true, StateColorSet::ePressed, colour);
}

// Changes the set's default rather than its enabled colour, and neither claims the bit nor
// refreshes.
void Widget::SetDefaultEnabledColorIfNotSetByUser(uint32_t colour)
{
    if (!(userColorFlags & eUserEnabled))
        colorSet.SetDefaultEnabled(colour);
}

void Widget::SetDefaultDisabledColorIfNotSetByUser(uint32_t colour)
{
    if (!(userColorFlags & eUserDisabled))
        colorSet.SetDefaultDisabled(colour);
}

void Widget::SetEnabledColor(uint32_t colour)
{
    SetUserColor(eUserEnabled, false, StateColorSet::eEnabled, colour);
}

void Widget::SetDisabledColor(uint32_t colour)
{
    SetUserColor(eUserDisabled, false, StateColorSet::eDisabled, colour);
}

void Widget::SetTextColor(uint32_t colour)
{
    SetUserColor(eUserText, true, StateColorSet::eEnabled, colour);
}

void Widget::SetTooltip(const std::string& utf8)
{
    tooltipText = utf8;
    tooltip.clear();
    // Text that is not valid UTF-8 is read again as Latin-1 after dropping anything the failed
    // attempt left. A lone byte 0xE9 fails the first conversion and becomes U+00E9 in the second.
    // tooltipText keeps the original bytes either way.
    if (!SYS::Unicode::Utf8ToWide(utf8, tooltip)) {
        tooltip.clear();
        SYS::Unicode::Latin1ToWide(utf8, tooltip);
    }
}

void Widget::SetTooltipDisplayDelayInMs(uint32_t ms)
{
    tooltipDelay = ms;
    // A separate flag lets 0 be an explicit delay instead of meaning unset.
    tooltipDelaySet = true;
}

uint32_t Widget::GetTooltipDisplayDelayInMs() const
{
    if (tooltipDelaySet)
        return tooltipDelay;
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    return gui ? gui->GetTooltipDisplayDelayInMs() : kDefaultTooltipDelayMs;
}

void Widget::StoreAnimated(bool value)
{
    // The descendants are marked only on a real change, so repeating the same value costs nothing.
    if (animation.IsSetAsAnimated() == value)
        return;
    animation.SetAnimated(value);
    MarkAnimatedDescendantsDirty();
}

void Widget::SetAnimated(bool value)
{
    // Claimed even if the value stays the same, so a style cannot switch it later.
    animatedSetByUser = true;
    StoreAnimated(value);
}

void Widget::SetAnimatedIfNotSetByUser(bool value)
{
    if (!animatedSetByUser)
        StoreAnimated(value);
}

void Widget::SetAnimationDelayInMs(uint32_t ms)
{
    animation.SetAnimationDelayInMs(ms);
}

uint32_t Widget::GetAnimationDelayInMs() const
{
    return animation.GetAnimationDelayInMs();
}

void Widget::Animate(float seconds)
{
    if (!visible || !enabled)
        return;
    if (animation.IsSetAsAnimated())
        AnimateSignals(seconds);
    // Tested again because slots run by AnimateSignals may have hidden or disabled the widget.
    // AnimateSelf runs whether or not the widget is set as animated.
    if (visible && enabled)
        AnimateSelf(seconds);
}

void Widget::AnimateSignals(float seconds)
{
    const EmissionGuard guard(*this);
    animation.Update(this, seconds);
}

bool Widget::HasAnimationSlots() const
{
    return animation.IsActive();
}

void Widget::PreReadProperties(ParsedXML* newDocument, const XML::Element* newElement)
{
    // The document is stored even when there is no element to read.
    SetDocument(newDocument);
    if (!newElement)
        return;
    const std::string path = newDocument ? newDocument->GetFolder() : std::string();
    std::string value;
    if (newElement->GetAttribute("name", value)) {
        // The name is set before AssignTabStop receives the widget, and before the style lookup
        // below compares it with style names.
        name = value;
        if (newDocument)
            newDocument->AssignTabStop(this);
    }
    // Cleared first, so reading a second element cannot leave the style of the first in place.
    style = nullptr;
    if (newElement->GetAttribute("styleName", value)) {
        styleName = value;
        if (!styleName.empty() && newDocument)
            style = newDocument->FindStyle(styleName);
        // Reached for an unknown name, an empty one or a missing document. The problem is logged
        // and loading goes on without a style.
        if (!style) {
            SYS_LOG_ERROR(logger, "Widget", "Widget; path=%s: Cannot find style \"%s\"; check the styleName",
                          path.c_str(), styleName.c_str());
            SYS_LOG_ERROR(logger, "Widget", "corresponding XML element: %s", newElement->GetXml().c_str());
        }
    } else {
        styleName.clear();
        // A style that merely shares the widget's name is reported but not applied; only styleName
        // selects one.
        if (!name.empty() && newDocument && newDocument->FindStyle(name)) {
            SYS_LOG_ERROR(logger, "Widget", "Widget; path=%s: Style \"%s\" using widget name; set styleName explicitly!",
                          path.c_str(), name.c_str());
            SYS_LOG_ERROR(logger, "Widget", "corresponding XML element: %s", newElement->GetXml().c_str());
        }
    }
    styleCategory = nullptr;
    // Follows the pattern of styleName: an unresolved category is logged and stays null, and a
    // missing attribute clears the stored name.
    if (newElement->GetAttribute("styleCategory", value)) {
        styleCategoryName = value;
        if (!styleCategoryName.empty() && newDocument)
            styleCategory = newDocument->FindStyleCategory(styleCategoryName);
        if (!styleCategory) {
            SYS_LOG_ERROR(logger, "Widget", "Widget; path=%s: Cannot find style category \"%s\"", path.c_str(),
                          styleCategoryName.c_str());
            SYS_LOG_ERROR(logger, "Widget", "corresponding XML element: %s", newElement->GetXml().c_str());
        }
    } else {
        styleCategoryName.clear();
    }
}

void Widget::ApplyStyle(const std::string& newStyleName)
{
    if (!styleApplier)
        return;
    styleApplier->ApplyStyle(newStyleName);
    // Runs after the new values are in, and the layout is then marked because a style may change
    // sizes. A collapsed widget is not marked.
    StyleApplied();
    if (!IsCollapsed())
        MarkAsDirtyLayoutEvenIfCollapsed();
}

void Widget::SetNameAndStyle(const std::string& value)
{
    // The name changes even without an applier; only the style part is then skipped.
    name = value;
    if (styleApplier)
        styleApplier->ApplyStyle(value);
}

void Widget::ApplyStyleLayers()
{
    if (!document)
        return;
    // Goes from general to specific, so where several layers give the same property, the element's
    // own value is applied last.
    if (styleCategory)
        styleCategory->Apply(document, this);
    if (style)
        style->Apply(document, this);
    // Through the register the widget was created by, its own class's.
    if (element && styleApplier)
        styleApplier->ReadProperties(element);
}

void Widget::Restyle()
{
    if (!styleApplier || !document)
        return;
    // Without the reset, values given only by the previous style would remain under the new one.
    ResetToDefaults();
    ApplyStyleLayers();
    StyleApplied();
}

void Widget::ResetToDefaults()
{
    tooltipDelaySet = false;
    tooltipDelay = 0;
    if (!minimumSizeSetByUser)
        SetMinimumSizeIfNotSetByUser(0, 0);
    // The maximum size has no user flag, so it is reset in every case, like the tooltip delay
    // above and the sounds at the end.
    SetMaximumSize(kMaximumSize, kMaximumSize);
    SetVisibleIfNotSetByUser(true);
    if (!collapsedSetByUser && collapsed)
        StoreCollapsed(false);
    if (!enabledSetByUser && !enabled)
        StoreEnabled(true);
    SetAnimatedIfNotSetByUser(false);
    // With no claimed colour the whole set can be replaced. Otherwise that would wipe the user's
    // colours, so the other branch restores the unclaimed ones singly. With flags of 0x80, the
    // pressed colour is kept while focused, bit 0x20, goes back to its default.
    if (userColorFlags == 0) {
        colorSet = StateColorSet();
        textColorSet.SetFallback(&colorSet);
    } else {
        const StateColorSet fresh;
        if (!(userColorFlags & eUserEnabled))
            colorSet.SetDefaultEnabled(StateColorSet::kDefaultEnabled);
        if (!(userColorFlags & eUserDisabled))
            colorSet.SetDefaultDisabled(StateColorSet::kDefaultDisabled);
        const struct
        {
            uint32_t bit;
            StateColorSet::State state;
        } widgetColours[] = {{eUserHoveredEnabled, StateColorSet::eHoveredEnabled},
                             {eUserHoveredDisabled, StateColorSet::eHoveredDisabled},
                             {eUserFocused, StateColorSet::eFocused},
                             {eUserFocusedHovered, StateColorSet::eFocusedHovered},
                             {eUserPressed, StateColorSet::ePressed}};
        for (const auto& entry : widgetColours)
            if (!(userColorFlags & entry.bit))
                colorSet.SetColor(entry.state, fresh.LookUp(entry.state));
        textColorSet.SetFallback(&colorSet);
        StateColorSet freshText;
        // freshText falls back on colorSet, so it is used only after the widget colours above have
        // been restored; unclaimed text colours are then looked up against the final set.
        freshText.SetFallback(&colorSet);
        const struct
        {
            uint32_t bit;
            StateColorSet::State state;
        } textColours[] = {{eUserText, StateColorSet::eEnabled},
                           {eUserDisabledText, StateColorSet::eDisabled},
                           {eUserHoveredEnabledText, StateColorSet::eHoveredEnabled},
                           {eUserHoveredDisabledText, StateColorSet::eHoveredDisabled},
                           {eUserFocusedText, StateColorSet::eFocused},
                           {eUserFocusedHoveredText, StateColorSet::eFocusedHovered},
                           {eUserPressedText, StateColorSet::ePressed}};
        for (const auto& entry : textColours)
            if (!(userColorFlags & entry.bit))
                textColorSet.SetColor(entry.state, freshText.LookUp(entry.state));
    }
    // Written directly rather than through the setters, which would set stretchSetByUser and lock
    // out the style applied next.
    if (!stretchSetByUser) {
        hStretch = 0;
        vStretch = 0;
    }
    clickedSound = nullptr;
    hoverSound = nullptr;
}

} // namespace GUI
