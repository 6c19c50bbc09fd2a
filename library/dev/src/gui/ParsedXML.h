#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace LuaPlus { class LuaState; }

namespace XML {
class Document;
class Element;
class FinalizableDocument;
class NamedElementIndex;
} // namespace XML

namespace GUI {

class Container;
class Layout;
class Root;
class TabStopLocator;
class Widget;

namespace implementation {
class AbstractStyle;
class StyleCategory;
class XMLResourceContainer;
} // namespace implementation

// One screen file after reading: its "widget" elements by name, the style
// collections it includes, its tab order and its Lua connections. Widgets,
// layouts and layout items are created from it on demand. Left to the
// collector: it lives while a widget, a root, a menu or a Lua table holds it.
class ParsedXML : public SYS::GcObject
{
public:
    // Takes the document.
    ParsedXML(const std::string& fileName, XML::Document* document);
    ~ParsedXML() override;
    ParsedXML(const ParsedXML&) = delete;
    ParsedXML& operator=(const ParsedXML&) = delete;

    const std::string& GetFileName() const { return fileName; }
    const std::string& GetFolder() const { return folder; }
    const std::vector<implementation::XMLResourceContainer*>& GetResourceList() const { return resources; }
    const std::vector<implementation::XMLResourceContainer*>& GetStyleList() const { return styles; }
    const std::vector<std::string>& GetTabStops() const { return tabStops; }

    // Creates the named widget, appends it to the container and wires the
    // connections with the Lua state of the container's root (when it has one).
    Widget* LoadWidget(const std::string& widgetName, Container* container);
    // Without container, wired with the given state.
    Widget* LoadWidget(const std::string& widgetName, LuaPlus::LuaState* state);
    // Creates the named widget: no insertion, no connections.
    Widget* PrivateLoadWidget(const std::string& widgetName, Container* container = nullptr);
    // Creates a widget and its subtree from a "widget" element.
    Widget* PrivateCreateWidget(const XML::Element* element, Container* container);
    // PrivateCreateWidget, then the end of its loading.
    Widget* CreateWidget(const XML::Element* element, Container* container);
    // A root holding the widget of the element, wired with the root's Lua
    // state; null (and no root) when no widget results. The caller owns it.
    Root* CreateRoot(const XML::Element* element);
    void CreateLayout(const XML::Element* element, Container* container);
    bool CreateLayoutItem(const XML::Element* itemElement, Layout* layout, Container* container);
    const XML::Element* FindWidgetElement(const std::string& widgetName) const;
    const XML::Element* GetFirstWidgetElement() const { return firstWidget; }
    // The document's root element; null for an empty document.
    const XML::Element* GetRootElement() const;
    std::vector<std::string> GetWidgetNames() const;

    // Connects the document's Lua slots onto the widget's subtree, then
    // "loaded()" on the widget and its descendants, parents first.
    void LoadConnections(LuaPlus::LuaState* state, Widget* widget);
    void LoadConnections(Root* root, Widget* widget);
    // The function the slot script returns, else nil.
    LuaPlus::LuaObject LoadLuaSlot(LuaPlus::LuaState* state, const std::string& sender, const std::string& signal,
                                   const std::string& script);

    implementation::AbstractStyle* FindStyle(const std::string& name) const;
    implementation::StyleCategory* FindStyleCategory(const std::string& name) const;
    void AssignTabStop(Widget* widget);

    // The document's Lua table ("LoadWidgetInRoot", "LoadDialog"); it holds
    // the document alive until Lua collects it.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);

    // Widgets, layout items and script tables made from the file hold it, so
    // that a file the manager lets go of outlives them (null does nothing).
    static void Hold(ParsedXML* file);
    static void Drop(ParsedXML* file);
    // A holder's pointer moved to `value`: holds it, then drops the old one.
    static void Replace(ParsedXML*& held, ParsedXML* value);
    // Deletes the file now when nothing holds it, else when its last holder
    // drops it. Main thread only, as the holders.
    void DeleteWhenUnheld();
    int GetHolderCount() const { return holders; }

private:
    void ReadIncludes(const XML::Element* root);
    void ReadTabStops(const XML::Element* root);

    XML::FinalizableDocument* document;
    std::string fileName;
    std::unique_ptr<XML::NamedElementIndex> index;
    const XML::Element* firstWidget = nullptr;
    std::string folder;
    std::vector<implementation::XMLResourceContainer*> resources;
    std::vector<implementation::XMLResourceContainer*> styles;
    std::vector<std::string> tabStops;
    std::vector<std::unique_ptr<TabStopLocator>> locators;
    int holders = 0;
    bool deleteWhenUnheld = false;
};

} // namespace GUI
