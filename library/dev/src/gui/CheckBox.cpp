/*
 * Sizes, places and draws a button as a box beside its caption, and keeps radio buttons exclusive
 * among siblings. The box and text rectangles are worked out from the effective geometry on each
 * call, so changes to spacing, padding or side need no cached state renewed. A radio button
 * listens to its own changed signal and unchecks its siblings from there.
 */
#include "library/dev/src/gui/CheckBox.h"

#include <algorithm>
#include <stdexcept>

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

namespace {

uint32_t NotBelowZero(int64_t value)
{
    // The sums arrive as signed 64-bit values, so a negative one becomes 0 here and does not wrap
    // to a huge unsigned size.
    return uint32_t(std::clamp<int64_t>(value, 0, Widget::kMaximumSize));
}

struct CheckBoxSpacingConversion
{
    static int32_t FromString(const std::string& text)
    {
        std::size_t end = 0;
        const int value = std::stoi(text, &end);
        // The parse stops at the first character that is not part of the number, so "12px" is
        // caught by this test. Text without a number, or out of range, already throws in stoi.
        if (end != text.size())
            throw std::invalid_argument("not a whole number");
        return value;
    }
    static std::string ToString(int32_t value) { return std::to_string(value); }
};

} // namespace

CheckBox::CheckBox()
{
    SetCheckBoxDefaults();
}

void CheckBox::SetCheckBoxDefaults()
{
    spacing = 0;
    fullTexture = false;
    // Straight into the layout: an "alignment" property still applies.
    GetCaptionLayout().SetHorizontalAlignment(1);
    GetCaptionLayout().SetVerticalAlignment(2);
    MakeCheckableByDefault();
}

void CheckBox::ResetToDefaults()
{
    // The base reset comes first, so that the check box's own alignment and checkable state win
    // over the button's defaults.
    AbstractButton::ResetToDefaults();
    SetCheckBoxDefaults();
}

WidgetRect CheckBox::GetBoxRect() const
{
    const WidgetRect geometry = GetEffectiveGeometry();
    const int64_t p = GetPadding();
    WidgetRect box;
    box.width = fullTexture ? geometry.width : GetTextureWidth();
    box.height = fullTexture ? geometry.height : GetTextureHeight();
    // With x 10, width 200, padding 4 and a texture 16 wide, the box starts at 190 on the right or
    // at 14 on the left.
    box.x = int32_t(boxOnRight ? int64_t(geometry.x) + geometry.width - p - box.width : geometry.x + p);
    // The box is centred; one taller than the widget sticks out evenly, 30 in 20 starting 5 above.
    box.y = int32_t(geometry.y + (int64_t(geometry.height) - int64_t(box.height)) / 2);
    return box;
}

WidgetRect CheckBox::GetTextRect()
{
    const WidgetRect geometry = GetEffectiveGeometry();
    // A full texture lies behind the caption and takes no room from it. Otherwise a texture of 16
    // and spacing of 4 leave 180 of a width of 200.
    const int64_t d = fullTexture ? int64_t(spacing) : int64_t(GetTextureWidth()) + spacing;
    WidgetRect rectangle = geometry;
    rectangle.x = int32_t(boxOnRight ? int64_t(geometry.x) + GetPadding() : geometry.x + d);
    rectangle.width = NotBelowZero(int64_t(geometry.width) - d);
    return rectangle;
}

void CheckBox::ComputeWidth(uint32_t maximumWidth)
{
    const uint32_t text = GetWideText().empty() ? 0 : MeasureTextWidth(maximumWidth);
    SetClampedWidth(NotBelowZero(int64_t(spacing) + 2 * int64_t(GetPadding()) + GetTextureWidth() + text));
}

void CheckBox::ComputeHeight(uint32_t)
{
    const int64_t p = GetPadding();
    // The caption is measured in the width left beside the box, read from the effective geometry,
    // so the width has to be settled before the height.
    const uint32_t text =
        GetWideText().empty()
            ? 0
            : MeasureTextHeight(NotBelowZero(int64_t(GetEffectiveGeometry().width) - 2 * p - GetTextureWidth() - spacing));
    SetClampedHeight(NotBelowZero(std::max<int64_t>(text + 2 * p, GetTextureHeight())));
}

void CheckBox::Draw()
{
    // The box goes first, so that the caption stays visible over a full texture.
    RenderTextures(GetBoxRect());
    RenderText();
}

void CheckBox::FinishLayout()
{
    // The caption is placed when it is next drawn.
    Frame::FinishLayout();
}

void CheckBox::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    AbstractButton::RegisterClassLuaMethods(methods);
    LuaMethods::Register(methods, "SetBoxOnRight", &CheckBox::SetBoxOnRight);
}

void CheckBox::RegisterXMLProperties()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using namespace Registration;
    CheckBoxFactory& factory = *CheckBoxFactory::Instance();
    using SpacingPolicy =
        GuiBasePropertyPolicy<CheckBox, int32_t, &CheckBox::SetSpacing, &CheckBox::GetSpacing, eNumberKind,
                              GuiBasePropertyStringPolicy<CheckBox, int32_t, &CheckBox::SetSpacing,
                                                          &CheckBox::GetSpacing, CheckBoxSpacingConversion>>;
    factory.AddProperty<CheckBox>("spacing", &SpacingPolicy::SetByXml, &SpacingPolicy::WriteToXml);
    using FullPolicy =
        GuiBasePropertyPolicy<CheckBox, bool, &CheckBox::SetFullTexture, &CheckBox::GetFullTexture, eBoolKind>;
    factory.AddProperty<CheckBox>("fullTexture", &FullPolicy::SetByXml, &FullPolicy::WriteToXml);
    using RightPolicy =
        GuiBasePropertyPolicy<CheckBox, bool, &CheckBox::SetBoxOnRight, &CheckBox::GetBoxOnRight, eBoolKind>;
    factory.AddProperty<CheckBox>("boxOnRight", &RightPolicy::SetByXml, &RightPolicy::WriteToXml);
}

RadioButton::RadioButton()
{
    // The first handler of "changed()".
    Connect(XMLVocabulary::Get().changedSignal, [this] { UncheckOtherRadioButtons(); });
}

void RadioButton::OnClicked()
{
    // A click on a checked button does nothing, so clicking cannot leave the group with none
    // checked.
    if (!IsChecked())
        Check();
}

void RadioButton::UncheckOtherRadioButtons()
{
    Widget* const parent = GetParent();
    // The changed signal also comes when this button is unchecked. Stopping then keeps a sibling
    // that is being unchecked from unchecking the one just chosen.
    if (!parent || !IsChecked())
        return;
    const std::vector<Widget*>* const children = parent->GetChildren();
    if (!children)
        return;
    // A copy: an unchecked sibling's handlers may change the children.
    const std::vector<Widget*> siblings = *children;
    for (Widget* child : siblings)
        if (auto* const radio = dynamic_cast<RadioButton*>(child); radio && radio != this)
            radio->Uncheck();
}

} // namespace GUI
