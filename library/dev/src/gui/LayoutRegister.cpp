/*
 * Builds the registers through which XML property names reach the setters and getters of layouts
 * and spacers. Each register is made on the first call of its Instance, gets its class name and
 * properties there, and is kept until the process ends; later calls enter the same object again
 * and return it. The two box registers take the layout register as their base and add no
 * properties of their own. RegisterLayoutClasses calls all four in turn.
 */
#include "library/dev/src/gui/LayoutRegister.h"

#include <algorithm>
#include <climits>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace GUI {

namespace Registration {

// The whole text must be one int32 value: "-4" gives -4, while an empty text, "12px", " 5" and
// "2147483648" all throw bad_lexical_cast, the last because it does not fit.
int32_t LayoutIntegerConversion::FromString(const std::string& text)
{
    return boost::lexical_cast<int32_t>(text);
}

} // namespace Registration

namespace {

using namespace Registration;

// Setter and getter are template arguments, so each pair makes a type of its own, whose SetByXml
// and WriteToXml AddLayoutProperty can register by address.
template <auto Setter, auto Getter>
using LayoutNumberProperty =
    GuiBasePropertyPolicy<Layout, int32_t, Setter, Getter, eNumberKind,
                          GuiBasePropertyStringPolicy<Layout, int32_t, Setter, Getter, LayoutIntegerConversion>>;
using LayoutAlignmentProperty =
    GuiBasePropertyPolicy<Layout, AlignmentTag, &LayoutItem::SetAlignment, &LayoutItem::GetAlignmentAsString,
                          eSetKind>;

template <class Policy>
void AddLayoutProperty(LayoutXMLRegister& classRegister, const char* propertyName)
{
    classRegister.AddProperty<Layout>(propertyName, &Policy::SetByXml, &Policy::WriteToXml);
}

// Starts both values at -1 to mark them as not given and applies just those that come back as 0 or
// more: 2 and -1 set the horizontal stretch to 2 and leave the vertical one alone. The result is
// false whether or not something was applied, as in the spacer readers below, so it does not tell
// success from refusal.
bool ReadLayoutSizePolicy(ParsedXML*, Layout* layout, const XML::Element* value)
{
    if (!layout || !value || !value->IsNamed("sizepolicy"))
        return false;
    int32_t horizontal = -1;
    int32_t vertical = -1;
    ReadSizePolicy(value, horizontal, vertical);
    if (horizontal >= 0)
        layout->SetHorizontalStretch(horizontal);
    if (vertical >= 0)
        layout->SetVerticalStretch(vertical);
    return false;
}

void WriteLayoutSizePolicy(Layout* layout, XML::Element* element)
{
    if (layout)
        WriteSizePolicy(static_cast<uint32_t>(layout->GetHorizontalStretch()),
                        static_cast<uint32_t>(layout->GetVerticalStretch()), element);
}

// Only the vocabulary's horizontal name, compared after QtFiveNames has converted the text, gives
// a horizontal spacer; any other non-empty text makes it vertical. An empty text leaves the
// orientation as it was.
bool ReadSpacerOrientation(ParsedXML*, LayoutSpacerItem* spacer, const XML::Element* value)
{
    std::string text;
    if (!spacer || !value || !value->IsNamed("enum") || !value->GetText(text) || text.empty())
        return false;
    spacer->SetOrientation(QtFiveNames(text) == XMLVocabulary::Get().horizontal ? LayoutSpacerItem::eHorizontal
                                                                                 : LayoutSpacerItem::eVertical);
    return false;
}

void WriteSpacerOrientation(LayoutSpacerItem* spacer, XML::Element* element)
{
    if (spacer && element)
        XML::SetText(element->AddChild("enum"), spacer->GetOrientation() == LayoutSpacerItem::eHorizontal
                                                    ? XMLVocabulary::Get().horizontal
                                                    : XMLVocabulary::Get().vertical);
}

bool ReadSpacerSizeHint(ParsedXML*, LayoutSpacerItem* spacer, const XML::Element* value)
{
    if (!spacer || !value || !value->IsNamed("size"))
        return false;
    // The present size is the starting value, so a dimension that ReadUnsignedChild does not write
    // stays as it is.
    uint32_t width = static_cast<uint32_t>(spacer->GetMeasuredWidth());
    uint32_t height = static_cast<uint32_t>(spacer->GetMeasuredHeight());
    ReadUnsignedChild(value, "width", width);
    ReadUnsignedChild(value, "height", height);
    // Sizes are int32 in the layouts; a larger hint stops at the limit.
    spacer->SetMeasuredSize(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                            static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
    return false;
}

bool ReadSpacerSizeMax(ParsedXML*, LayoutSpacerItem* spacer, const XML::Element* value)
{
    if (!spacer || !value || !value->IsNamed("size"))
        return false;
    uint32_t width = static_cast<uint32_t>(spacer->GetMaximumWidth());
    uint32_t height = static_cast<uint32_t>(spacer->GetMaximumHeight());
    ReadUnsignedChild(value, "width", width);
    ReadUnsignedChild(value, "height", height);
    // Without the limit, 4000000000 would turn into -294967296 in the cast; with it the maximum
    // becomes 2147483647.
    spacer->SetMaximumSize(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                           static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
    return false;
}

bool ReadSpacerSizeType(ParsedXML*, LayoutSpacerItem* spacer, const XML::Element* value)
{
    std::string text;
    if (!spacer || !value || !value->IsNamed("enum") || !value->GetText(text) || text.empty())
        return false;
    const XMLVocabulary& names = XMLVocabulary::Get();
    text = QtFiveNames(text);
    // Fixed and maximum sizes give a stretch of 0, so the spacer takes no share of spare room;
    // every other name gives 1.
    spacer->SetStretch(text == names.sizeFixed || text == names.sizeMaximum ? 0 : 1);
    return false;
}

} // namespace

template <>
LayoutXMLRegister* LayoutXMLRegister::Instance()
{
    static LayoutXMLRegister* built = nullptr;
    if (!built) {
        built = new LayoutXMLRegister(nullptr);
        built->SetName(XMLVocabulary::Get().layoutClassName);
        LayoutXMLRegister& r = *built;
        AddLayoutProperty<LayoutNumberProperty<&Layout::SetLeftMargin, &Layout::GetLeftMargin>>(r, "leftMargin");
        AddLayoutProperty<LayoutNumberProperty<&Layout::SetRightMargin, &Layout::GetRightMargin>>(r, "rightMargin");
        AddLayoutProperty<LayoutNumberProperty<&Layout::SetTopMargin, &Layout::GetTopMargin>>(r, "topMargin");
        AddLayoutProperty<LayoutNumberProperty<&Layout::SetBottomMargin, &Layout::GetBottomMargin>>(r,
                                                                                                  "bottomMargin");
        AddLayoutProperty<LayoutNumberProperty<&Layout::SetMargin, &Layout::GetNothing>>(r, "margin");
        AddLayoutProperty<LayoutNumberProperty<&Layout::SetSpacing, &Layout::GetSpacing>>(r, "spacing");
        AddLayoutProperty<LayoutAlignmentProperty>(r, "alignment");
        r.AddProperty<Layout>("sizePolicy", &ReadLayoutSizePolicy, &WriteLayoutSizePolicy);
    }
    built->EnterIntoWidgetRegister();
    return built;
}

// The base register is asked for only while building, so later calls enter the box register alone;
// HBoxLayoutRegister below does the same.
template <>
VBoxLayoutRegister* VBoxLayoutRegister::Instance()
{
    static VBoxLayoutRegister* built = nullptr;
    if (!built) {
        built = new VBoxLayoutRegister(LayoutXMLRegister::Instance());
        built->SetName(XMLVocabulary::Get().qVBoxLayout);
    }
    built->Enter();
    return built;
}

template <>
HBoxLayoutRegister* HBoxLayoutRegister::Instance()
{
    static HBoxLayoutRegister* built = nullptr;
    if (!built) {
        built = new HBoxLayoutRegister(LayoutXMLRegister::Instance());
        built->SetName(XMLVocabulary::Get().qHBoxLayout);
    }
    built->Enter();
    return built;
}

// Has no base register, so it inherits none of the layout properties. The three size properties
// come with a null writer: only the orientation has a function to write it back.
template <>
SpacerRegister* SpacerRegister::Instance()
{
    static SpacerRegister* built = nullptr;
    if (!built) {
        built = new SpacerRegister(nullptr);
        built->SetName("GUI::Spacer");
        built->AddProperty<LayoutSpacerItem>("orientation", &ReadSpacerOrientation, &WriteSpacerOrientation);
        built->AddProperty<LayoutSpacerItem>("sizeHint", &ReadSpacerSizeHint, nullptr);
        built->AddProperty<LayoutSpacerItem>("sizeMax", &ReadSpacerSizeMax, nullptr);
        built->AddProperty<LayoutSpacerItem>("sizeType", &ReadSpacerSizeType, nullptr);
    }
    built->Enter();
    return built;
}

void RegisterLayoutClasses()
{
    // The layout base enters itself only when asked for: the box registers
    // ask once, and a class register made again (the GUI started anew)
    // would lack it, with the styles of its class.
    LayoutXMLRegister::Instance();
    SpacerRegister::Instance();
    VBoxLayoutRegister::Instance();
    HBoxLayoutRegister::Instance();
}

} // namespace GUI
