/*
 * Makes the web display widget available to the GUI's XML layer under the name "DXWebBrowser". Two
 * registers are built on first use and then reused: one for the widget base, on top of
 * FrameFactory, and one for the display, on top of the base register. The display register ties
 * two XML property names to readers that turn a bool element into a setter call on the widget. A
 * second entry point enters a register of the same name that has no properties.
 */
#include <string>

#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/XMLFactory.h"
#include "library/dev/src/wdx/WebDisplay.h"
#include "library/dev/src/xml/Document.h"

namespace WDX {

using WebWidgetBaseRegister = GUI::XMLRegister<WebWidgetBase, GUI::FrameFactory>;
using WebDisplayFactory = GUI::XMLFactory<WebDisplay, WebWidgetBaseRegister>;

} // namespace WDX

namespace {

const char* const kWebDisplayClassName = "DXWebBrowser";

// The text of a "bool" element: exactly "true" is true, other text false,
// no text changes nothing.
bool ReadBoolText(const XML::Element* value, bool& flag)
{
    std::string text;
    if (!value || !value->IsNamed("bool") || !value->GetText(text) || text.empty())
        return false;
    flag = text == "true";
    return true;
}

// A null widget, or an element without usable text, leaves the widget as it is. "True" is usable
// text but not "true", so it calls EnableIme(false). The result is false whether or not the setter
// ran.
bool ReadEnableIme(GUI::ParsedXML*, WDX::WebDisplay* widget, const XML::Element* value)
{
    bool flag = false;
    if (widget && ReadBoolText(value, flag))
        widget->EnableIme(flag);
    return false;
}

bool ReadResizable(GUI::ParsedXML*, WDX::WebDisplay* widget, const XML::Element* value)
{
    bool flag = false;
    if (widget && ReadBoolText(value, flag))
        widget->SetResizable(flag);
    return false;
}

} // namespace

namespace GUI {

template <>
WDX::WebWidgetBaseRegister* WDX::WebWidgetBaseRegister::Instance()
{
    static WDX::WebWidgetBaseRegister* built = nullptr;
    if (!built) {
        built = new WDX::WebWidgetBaseRegister(FrameFactory::Instance());
        built->SetName("WDX::WebWidgetBase");
    }
    return built;
}

template <>
WDX::WebDisplayFactory* WDX::WebDisplayFactory::Instance()
{
    static WDX::WebDisplayFactory* built = nullptr;
    if (!built) {
        built = new WDX::WebDisplayFactory(WDX::WebWidgetBaseRegister::Instance());
        built->SetName(kWebDisplayClassName);
        built->AddProperty<WDX::WebDisplay>("enable_ime", &ReadEnableIme, nullptr);
        built->AddProperty<WDX::WebDisplay>("resizable", &ReadResizable, nullptr);
    }
    // Stands outside the block above, so the register is entered on each call, while its name and
    // properties are set once.
    built->Enter();
    return built;
}

} // namespace GUI

namespace WDX {

void* GetWebDisplayRegister()
{
    return WebDisplayFactory::Instance();
}

void RegisterWebDisplayWithoutProperties()
{
    // Kept for the rest of the run, like the register with the properties.
    static WebDisplayFactory* const bare = [] {
        WebDisplayFactory* const made = new WebDisplayFactory(WebWidgetBaseRegister::Instance());
        made->SetName(kWebDisplayClassName);
        return made;
    }();
    bare->Enter();
}

} // namespace WDX
