#pragma once

#include <map>
#include <memory>
#include <string>

namespace XML {
class Document;
class Element;
} // namespace XML

namespace GUI {

class Container;
class Widget;

// One screen file after reading: its document and its "widget" elements by
// name, from which widgets are created on demand.
class ParsedXML
{
public:
    // Takes the document.
    ParsedXML(const std::string& fileName, XML::Document* document);
    virtual ~ParsedXML();
    ParsedXML(const ParsedXML&) = delete;
    ParsedXML& operator=(const ParsedXML&) = delete;

    const std::string& GetFileName() const { return fileName; }
    const std::string& GetFolder() const { return folder; }

    // Creates the named widget and appends it to the container (when given).
    Widget* LoadWidget(const std::string& widgetName, Container* container);
    // Creates the named widget without parent; null when the file has none.
    Widget* PrivateLoadWidget(const std::string& widgetName);
    // Creates a widget and its subtree from a "widget" element.
    Widget* PrivateCreateWidget(const XML::Element& element);
    const XML::Element* FindWidgetElement(const std::string& widgetName) const;

private:
    void IndexWidgets(const XML::Element& element);
    void CreateChildren(const XML::Element& element, Container& container);
    void ReadProperties(const XML::Element& element, Widget& widget);

    std::unique_ptr<XML::Document> document;
    std::string fileName;
    std::string folder;
    std::map<std::string, const XML::Element*> widgets;
};

} // namespace GUI
