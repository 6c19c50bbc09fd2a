#include "gui/ParsedXML.h"

#include "gui/Frame.h"
#include "gui/GuiLog.h"
#include "gui/Label.h"
#include "gui/Widget.h"
#include "gui/WidgetRegister.h"
#include "sys/Log.h"
#include "sys/Symbol.h"
#include "xml/Document.h"

namespace GUI {

namespace {

Widget* CreateByClass(const std::string& className)
{
    const WidgetRegister* const classes = WidgetRegister::PeekInstance();
    return classes ? classes->Create(className) : nullptr;
}

std::string Attribute(const XML::Element& element, const char* name)
{
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

std::string FolderOf(const std::string& fileName)
{
    const std::string::size_type separator = fileName.find_last_of("/\\");
    if (separator == std::string::npos || separator + 1 == fileName.size())
        return fileName;
    return fileName.substr(0, separator);
}

} // namespace

ParsedXML::ParsedXML(const std::string& fileName, XML::Document* document)
    : document(document), fileName(fileName), folder(FolderOf(fileName))
{
    if (document && document->GetRoot())
        IndexWidgets(*document->GetRoot());
}

ParsedXML::~ParsedXML() = default;

void ParsedXML::IndexWidgets(const XML::Element& element)
{
    for (const XML::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->IsNamed("widget")) {
            const std::string name = Attribute(*child, "name");
            if (!name.empty())
                widgets.emplace(name, child);
        }
        IndexWidgets(*child);
    }
}

const XML::Element* ParsedXML::FindWidgetElement(const std::string& widgetName) const
{
    const auto found = widgets.find(widgetName);
    return found == widgets.end() ? nullptr : found->second;
}

Widget* ParsedXML::LoadWidget(const std::string& widgetName, Container* container)
{
    Widget* const widget = PrivateLoadWidget(widgetName);
    if (widget && container)
        container->Insert(widget);
    return widget;
}

Widget* ParsedXML::PrivateLoadWidget(const std::string& widgetName)
{
    const XML::Element* const element = FindWidgetElement(widgetName);
    if (!element) {
        SYS_LOG_ERROR(logger, "ParsedXML", "Could not find widget in xml. XmlNode=%s; fileName=%s; path=%s",
                      widgetName.c_str(), fileName.c_str(), folder.c_str());
        return nullptr;
    }
    return PrivateCreateWidget(*element);
}

Widget* ParsedXML::PrivateCreateWidget(const XML::Element& element)
{
    std::string className;
    if (!element.GetAttribute("class", className))
        return nullptr;
    Widget* const widget = CreateByClass(className);
    if (!widget) {
        SYS_LOG_ERROR(logger, "ParsedXML", "ParsedXML::PrivateCreateWidget cannot find factory for class %s; xml=%s",
                      className.c_str(), element.GetXml().c_str());
        return nullptr;
    }
    widget->SetName(Attribute(element, "name"));
    widget->SetDocument(this);
    ReadProperties(element, *widget);
    if (Container* const container = dynamic_cast<Container*>(widget))
        CreateChildren(element, *container);
    return widget;
}

// Child widgets sit directly in the element or in the items of its layout,
// nested layouts included.
void ParsedXML::CreateChildren(const XML::Element& element, Container& container)
{
    for (const XML::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->IsNamed("widget")) {
            container.Insert(PrivateCreateWidget(*child));
        } else if (child->IsNamed("layout")) {
            for (const XML::Element* item = child->GetFirstChild(); item; item = item->GetNextSibling())
                if (item->IsNamed("item"))
                    CreateChildren(*item, container);
        }
    }
}

void ParsedXML::ReadProperties(const XML::Element& element, Widget& widget)
{
    for (const XML::Element* property = element.GetFirstChild(); property; property = property->GetNextSibling()) {
        if (!property->IsNamed("property"))
            continue;
        const std::string name = Attribute(*property, "name");
        const XML::Element* const value = property->GetFirstChild();
        if (!value)
            continue;
        if (name == "text" && value->IsNamed("string")) {
            if (Label* const label = dynamic_cast<Label*>(&widget))
                label->SetTextPropertyIfNotSetByUser(value->GetText());
        } else if (name == "textureSet" && value->IsNamed("textures")) {
            const std::string set = Attribute(*value, "name");
            Frame* const frame = dynamic_cast<Frame*>(&widget);
            if (frame && !set.empty())
                frame->AddTextureSet(SYS::Symbol::FromString(set));
        }
    }
}

} // namespace GUI
