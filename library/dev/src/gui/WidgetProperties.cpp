// The XML properties every widget has.
#include <algorithm>

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/XMLFactory.h"
#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

namespace {

using namespace Registration;

// Expects a "rect" element and turns it into a position and a minimum size: 10, 20, 100, 30 gives
// position (10, 20) and minimum 100 by 30. Values start at 0, and ones the user has set are left
// alone by the setters. Like the other readers here it returns false on every path, even after
// applying values, so the result says nothing about success.
bool ReadGeometry(ParsedXML*, Widget* widget, const XML::Element* value)
{
    if (!widget || !value || !value->IsNamed("rect"))
        return false;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    ReadSignedChild(value, "x", x);
    ReadSignedChild(value, "y", y);
    ReadUnsignedChild(value, "width", width);
    ReadUnsignedChild(value, "height", height);
    widget->SetPositionIfNotSetByUser(x, y);
    widget->SetMinimumSizeIfNotSetByUser(width, height);
    return false;
}

// Starts from the current position, so a coordinate the child readers leave untouched keeps its
// value. At (10, 20), a "relative" element changing only y to 50 gives (10, 50).
bool ReadPosition(ParsedXML*, Widget* widget, const XML::Element* value)
{
    if (!widget || !value || !value->IsNamed("relative"))
        return false;
    int32_t x = widget->GetGeometry().x;
    int32_t y = widget->GetGeometry().y;
    ReadSignedChild(value, "x", x);
    ReadSignedChild(value, "y", y);
    widget->SetPositionIfNotSetByUser(x, y);
    return false;
}

// Sets the minimum size, as "geometry" does, but starts from the current minimum instead of 0. A
// minimum set by the user ends the call before the element's children are read.
bool ReadSizeHint(ParsedXML*, Widget* widget, const XML::Element* value)
{
    if (!widget || !value || !value->IsNamed("size") || widget->IsMinimumSizeSetByUser())
        return false;
    uint32_t width = widget->GetMinimumWidth();
    uint32_t height = widget->GetMinimumHeight();
    ReadUnsignedChild(value, "width", width);
    ReadUnsignedChild(value, "height", height);
    widget->SetMinimumSizeIfNotSetByUser(width, height);
    return false;
}

// Starts from the current maximum, so one dimension can change alone. The result goes through the
// plain SetMaximumSize rather than an IfNotSetByUser setter.
bool ReadSizeMax(ParsedXML*, Widget* widget, const XML::Element* value)
{
    if (!widget || !value || !value->IsNamed("size"))
        return false;
    uint32_t width = widget->GetMaximumWidth();
    uint32_t height = widget->GetMaximumHeight();
    ReadUnsignedChild(value, "width", width);
    ReadUnsignedChild(value, "height", height);
    widget->SetMaximumSize(width, height);
    return false;
}

bool ReadWidgetSizePolicy(ParsedXML*, Widget* widget, const XML::Element* value)
{
    if (!widget || !value || !value->IsNamed("sizepolicy"))
        return false;
    // -1 marks a direction the policy left unset. It must be clamped before the cast, since -1 as
    // uint32_t is 4294967295: a policy of 2 and -1 becomes stretches 2 and 0.
    int32_t horizontal = -1;
    int32_t vertical = -1;
    ReadSizePolicy(value, horizontal, vertical);
    widget->SetStretchIfNotSetByUser(static_cast<uint32_t>(std::max(horizontal, 0)),
                                     static_cast<uint32_t>(std::max(vertical, 0)));
    return false;
}

// Counterpart of ReadWidgetSizePolicy: passes both stretch values on, and writes nothing for a
// null widget.
void WriteWidgetSizePolicy(Widget* widget, XML::Element* element)
{
    if (widget)
        WriteSizePolicy(widget->GetHStretch(), widget->GetVStretch(), element);
}

// Lets a policy class stand in for a handwritten pair of functions: its static SetByXml and
// WriteToXml become the reader and writer of the property.
template <class Policy>
void AddWidgetProperty(WidgetXMLRegister& classRegister, const char* propertyName)
{
    classRegister.AddProperty<Widget>(propertyName, &Policy::SetByXml, &Policy::WriteToXml);
}

// Setter and getter are template arguments, so each property gets its own plain functions with
// nothing to store at run time. The aliases fix the value type and the XML kind; colours, for
// instance, travel as strings and durations as numbers.
template <auto Setter, auto Getter>
using BoolProperty = GuiBasePropertyPolicy<Widget, bool, Setter, Getter, eBoolKind>;
template <auto Setter, auto Getter>
using ColorProperty = GuiBasePropertyPolicy<Widget, ColorTag, Setter, Getter, eStringKind>;
template <auto Setter, auto Getter>
using SoundProperty = GuiBasePropertyPolicy<Widget, SND::AbstractSound, Setter, Getter, eSoundKind>;
template <auto Setter, auto Getter>
using DurationProperty = GuiBasePropertyPolicy<Widget, DurationInMsTag, Setter, Getter, eNumberKind>;

// The strings are the property names used in XML, so changing one stops existing documents from
// matching. Where an IfNotSetByUser setter is bound, a value the user has already set wins over
// the document; properties bound to a plain setter have no such guard in their name.
void RegisterWidgetProperties(WidgetXMLRegister& r)
{
    // A null writer makes the property read-only from XML. Of the five handwritten ones only
    // "sizePolicy" has a writer.
    r.AddProperty<Widget>("geometry", &ReadGeometry, nullptr);
    r.AddProperty<Widget>("position", &ReadPosition, nullptr);
    r.AddProperty<Widget>("sizeHint", &ReadSizeHint, nullptr);
    r.AddProperty<Widget>("sizeMax", &ReadSizeMax, nullptr);
    r.AddProperty<Widget>("sizePolicy", &ReadWidgetSizePolicy, &WriteWidgetSizePolicy);
    // The getters for visible, enabled and collapsed are the IsSelf variants, not the IsVisible
    // and IsEnabled that scripts call.
    AddWidgetProperty<BoolProperty<&Widget::SetVisibleIfNotSetByUser, &Widget::IsSelfVisible>>(r, "visible");
    AddWidgetProperty<BoolProperty<&Widget::SetEnabledIfNotSetByUser, &Widget::IsSelfEnabled>>(r, "enabled");
    AddWidgetProperty<BoolProperty<&Widget::SetFocusable, &Widget::IsSetAsFocusable>>(r, "focusable");
    AddWidgetProperty<BoolProperty<&Widget::SetCollapsedIfNotSetByUser, &Widget::IsSelfCollapsed>>(r, "collapsed");
    AddWidgetProperty<BoolProperty<&Widget::SetAnimatedIfNotSetByUser, &Widget::IsSetAsAnimated>>(r, "animated");
    AddWidgetProperty<DurationProperty<&Widget::SetAnimationDelayInMs, &Widget::GetAnimationDelayInMs>>(
        r, "animationDelay");
    AddWidgetProperty<BoolProperty<&Widget::SetPressable, &Widget::IsPressable>>(r, "pressable");
    AddWidgetProperty<BoolProperty<&Widget::SetBlockingHoverToSiblings, &Widget::IsBlockingHoverToSiblings>>(
        r, "blockingHoverToSiblings");
    AddWidgetProperty<BoolProperty<&Widget::SetReverseLocalX, &Widget::IsReversingLocalX>>(r, "reverseLocalX");
    // The XML name "color" means the enabled colour, with the other states under names of their
    // own. Text colours form a parallel set starting at "textColor".
    AddWidgetProperty<ColorProperty<&Widget::SetEnabledColorIfNotSetByUser, &Widget::GetEnabledColor>>(r, "color");
    AddWidgetProperty<ColorProperty<&Widget::SetDisabledColorIfNotSetByUser, &Widget::GetDisabledColor>>(
        r, "disabledColor");
    AddWidgetProperty<ColorProperty<&Widget::SetHoveredEnabledColorIfNotSetByUser, &Widget::GetHoveredEnabledColor>>(
        r, "hoveredEnabledColor");
    AddWidgetProperty<
        ColorProperty<&Widget::SetHoveredDisabledColorIfNotSetByUser, &Widget::GetHoveredDisabledColor>>(
        r, "hoveredDisabledColor");
    AddWidgetProperty<ColorProperty<&Widget::SetFocusedColorIfNotSetByUser, &Widget::GetFocusedColor>>(
        r, "focusedColor");
    AddWidgetProperty<ColorProperty<&Widget::SetFocusedHoveredColorIfNotSetByUser, &Widget::GetFocusedHoveredColor>>(
        r, "focusedHoveredColor");
    AddWidgetProperty<ColorProperty<&Widget::SetPressedColorIfNotSetByUser, &Widget::GetPressedColor>>(
        r, "pressedColor");
    AddWidgetProperty<ColorProperty<&Widget::SetTextColorIfNotSetByUser, &Widget::GetTextColor>>(r, "textColor");
    AddWidgetProperty<ColorProperty<&Widget::SetDisabledTextColorIfNotSetByUser, &Widget::GetDisabledTextColor>>(
        r, "disabledTextColor");
    AddWidgetProperty<
        ColorProperty<&Widget::SetHoveredEnabledTextColorIfNotSetByUser, &Widget::GetHoveredEnabledTextColor>>(
        r, "hoveredEnabledTextColor");
    AddWidgetProperty<
        ColorProperty<&Widget::SetHoveredDisabledTextColorIfNotSetByUser, &Widget::GetHoveredDisabledTextColor>>(
        r, "hoveredDisabledTextColor");
    AddWidgetProperty<ColorProperty<&Widget::SetFocusedTextColorIfNotSetByUser, &Widget::GetFocusedTextColor>>(
        r, "focusedTextColor");
    AddWidgetProperty<
        ColorProperty<&Widget::SetFocusedHoveredTextColorIfNotSetByUser, &Widget::GetFocusedHoveredTextColor>>(
        r, "focusedHoveredTextColor");
    AddWidgetProperty<ColorProperty<&Widget::SetPressedTextColorIfNotSetByUser, &Widget::GetPressedTextColor>>(
        r, "pressedTextColor");
    AddWidgetProperty<SoundProperty<&Widget::SetClickedSound, &Widget::ClickedSound>>(r, "clickedSound");
    AddWidgetProperty<SoundProperty<&Widget::SetClickedDisabledSound, &Widget::ClickedDisabledSound>>(
        r, "clickedDisabledSound");
    AddWidgetProperty<SoundProperty<&Widget::SetHoverSound, &Widget::HoverSound>>(r, "hoverSound");
    AddWidgetProperty<SoundProperty<&Widget::SetDropSound, &Widget::DropSound>>(r, "dropSound");
    // Spelled out in full because the translatable string tag has no alias above. The XML name has
    // a capital T, unlike the Tooltip of the C++ and Lua names.
    AddWidgetProperty<
        GuiBasePropertyPolicy<Widget, TranslatableStringTag, &Widget::SetTooltip, &Widget::GetTooltip, eStringKind>>(
        r, "toolTip");
    AddWidgetProperty<
        DurationProperty<&Widget::SetTooltipDisplayDelayInMs, &Widget::GetTooltipDisplayDelayInMs>>(r,
                                                                                                    "toolTipDelay");
    AddWidgetProperty<BoolProperty<&Widget::SetUseTooltipConnection, &Widget::GetUseTooltipConnection>>(
        r, "useTooltipConnections");
}

} // namespace

// Builds the register on the first call and returns the same pointer from then on. C++ runs the
// initialiser of a local static once, even with several threads calling. The object is never
// deleted, so pointers to it stay good until the process ends.
template <>
WidgetXMLRegister* WidgetXMLRegister::Instance()
{
    static WidgetXMLRegister* const built = [] {
        WidgetXMLRegister* const created = new WidgetXMLRegister(nullptr);
        // The class name is read from the vocabulary at this moment and kept, so the vocabulary
        // has to hold its final name before the first call.
        created->SetName(XMLVocabulary::Get().widgetClassName);
        RegisterWidgetProperties(*created);
        return created;
    }();
    // Stands outside the initialiser and so runs on every call, not just the first; it has to
    // tolerate being repeated.
    built->EnterIntoWidgetRegister();
    return built;
}

} // namespace GUI
