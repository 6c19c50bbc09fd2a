/*
 * Turns one parsed screen document into live widgets, layouts and Lua connections. The constructor
 * indexes the named widget elements, gathers the included style containers, resolves their
 * references and reads the tab order. The creation methods then pick a factory by an element's
 * class attribute and hand it this object, so nested content can be built through the same
 * document. A widget first gets its style step, then its place in a container, then its Lua slots,
 * and last the loaded call. A count shared by C++ holders and Lua tables decides when a released
 * document is deleted.
 */
#include "library/dev/src/gui/ParsedXML.h"

#include <lua.hpp>

#include <algorithm>

#include <boost/format.hpp>
#include <boost/regex.hpp>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TabStopLocator.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLRegister.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/FinalizableDocument.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace GUI {

namespace {

// Cuts the last separator and what follows it: "screens/menu/main.xml" gives "screens/menu". Slash
// and backslash both count.
std::string DocumentFolder(const std::string& fileName)
{
    static const boost::regex lastComponent("[/\\\\][^/\\\\]+$");
    return boost::regex_replace(fileName, lastComponent, "");
}

std::string ElementText(const XML::Element* element)
{
    std::string text;
    if (element)
        element->GetText(text);
    return text;
}

// Decides how LoadConnections matches a sender. "okButton" is compared literally, while "page.*"
// is a pattern; a plain name with a dot in it, such as "page.ok", is a pattern too.
bool IsSenderExpression(const std::string& sender)
{
    return sender.empty() || sender.find_first_of("$*+.?[{|\\") != std::string::npos;
}

// Lists a parent before its children, depth first. LoadConnections relies on this order for its
// loaded calls. A null child list ends the descent.
void CollectPreOrder(Widget* widget, std::vector<Widget*>& widgets)
{
    widgets.push_back(widget);
    if (const std::vector<Widget*>* const children = widget->GetChildren())
        for (Widget* child : *children)
            CollectPreOrder(child, widgets);
}

const char* const kDocumentHoldMeta = "GUI.ParsedXML.Hold";

// Lua's memory is not scanned by the collector: the table's "__object" is a
// userdata with a hold on the document in the C++ heap, freed when Lua
// collects the userdata.
int FreeDocumentHold(lua_State* L)
{
    // A script can reach the metamethod: only a hold of ours.
    if (ParsedXML*** const hold = static_cast<ParsedXML***>(luaL_checkudata(L, 1, kDocumentHoldMeta))) {
        // Read before the cell is deleted. The userdata is cleared at the end, so a second call
        // finds null and neither deletes nor drops anything.
        ParsedXML* const document = *hold ? **hold : nullptr;
        delete *hold;
        ParsedXML::Drop(document);
        *hold = nullptr;
    }
    return 0;
}

// Finds the document behind the first argument, or null when that is no table or carries no hold
// made by GetLuaObject. The stack is left as it was.
ParsedXML* DocumentOfLuaTable(lua_State* L)
{
    if (!lua_istable(L, 1))
        return nullptr;
    lua_getfield(L, 1, "__object");
    ParsedXML* document = nullptr;
    // Only our own hold: another object's userdata is not reinterpreted.
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        luaL_getmetatable(L, kDocumentHoldMeta);
        // The two metatables lie on top, so the userdata is at -3. It stores the address of a heap
        // cell and the cell stores the document, hence the two steps.
        if (lua_rawequal(L, -1, -2)) {
            ParsedXML** const hold = *static_cast<ParsedXML***>(lua_touserdata(L, -3));
            document = hold ? *hold : nullptr;
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return document;
}

// Takes the document's table, the widget name and the root. Each failure returns no value, which
// the script sees as nil.
int LoadWidgetInRootLua(lua_State* L)
{
    ParsedXML* const document = DocumentOfLuaTable(L);
    const char* const widgetName = lua_tostring(L, 2);
    // Only a root's registered table: a widget table has "__object" too.
    Root* const root = Root::FromLua(L, 3);
    if (!root) {
        SYS_LOG_ERROR(logger, "ParsedXML", "Invalid Root when calling LoadWidgetInRootLUA");
        return 0;
    }
    if (!document || !widgetName)
        return 0;
    Widget* const widget = document->LoadWidget(widgetName, &root->GetContent());
    if (!widget)
        return 0;
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    widget->GetLuaObject(state).Push(L);
    return 1;
}

// Returns a dialog in either case: without a document or a name it is one with nothing loaded.
int LoadDialogLua(lua_State* L)
{
    ParsedXML* const document = DocumentOfLuaTable(L);
    const char* const widgetName = lua_tostring(L, 2);
    Dialog* const dialog = new Dialog;
    if (document && widgetName)
        dialog->LoadWidget(document, widgetName);
    dialog->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

// Restores "package.path" however the slot chunk ends.
class PackagePathGuard
{
public:
    // Saves the path only if package is a table whose path converts to a string. Otherwise valid
    // stays false and Set does nothing, also when the destructor calls it.
    explicit PackagePathGuard(lua_State* L) : L(L)
    {
        lua_getglobal(L, "package");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "path");
            if (const char* const path = lua_tostring(L, -1)) {
                // Copied, because the characters belong to Lua and may be freed once the value is
                // popped.
                saved = path;
                valid = true;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    ~PackagePathGuard() { Set(saved); }
    PackagePathGuard(const PackagePathGuard&) = delete;
    PackagePathGuard& operator=(const PackagePathGuard&) = delete;

    const std::string& GetSaved() const { return saved; }
    void Set(const std::string& path)
    {
        if (!valid)
            return;
        lua_getglobal(L, "package");
        if (lua_istable(L, -1)) {
            lua_pushstring(L, path.c_str());
            lua_setfield(L, -2, "path");
        }
        lua_pop(L, 1);
    }

private:
    lua_State* L;
    std::string saved;
    bool valid = false;
};

} // namespace

// The folder has to be set before ReadIncludes, which builds its paths from it. A null document
// leaves firstWidget null.
ParsedXML::ParsedXML(const std::string& fileName, XML::Document* parsed)
    : document(new XML::FinalizableDocument(parsed)),
      fileName(fileName),
      index(new XML::NamedElementIndex(parsed, "widget")),
      folder(DocumentFolder(fileName))
{
    const XML::Element* const root = parsed ? parsed->GetRoot() : nullptr;
    if (parsed) {
        XML::ElementList widgets;
        parsed->GetElementsByTagName(widgets, "widget");
        for (const XML::Element* element : widgets)
            if (element->HasAttribute("name")) {
                firstWidget = element;
                break;
            }
    }
    ReadIncludes(root);
    // Waits until all includes are collected, because each container is handed the full list and
    // its own position in it.
    for (std::size_t position = 0; position < styles.size(); ++position)
        styles[position]->ResolveStyleReferences(styles, position);
    ReadTabStops(root);
}

void ParsedXML::Hold(ParsedXML* file)
{
    if (file)
        ++file->holders;
}

// Reaching zero deletes the file only if DeleteWhenUnheld has marked it before. The caller must
// treat its pointer as dead afterwards.
void ParsedXML::Drop(ParsedXML* file)
{
    if (file && --file->holders <= 0 && file->deleteWhenUnheld)
        delete file;
}

void ParsedXML::Replace(ParsedXML*& held, ParsedXML* value)
{
    if (value == held)
        return;
    // The new file is held first and the pointer moved before the drop: Drop may delete the old
    // file, and by then nothing here refers to it.
    Hold(value);
    ParsedXML* const old = held;
    held = value;
    Drop(old);
}

// The object may be gone on return, so the caller must not touch it again. With two holders left
// only the mark is set, and the second Drop deletes.
void ParsedXML::DeleteWhenUnheld()
{
    if (holders <= 0)
        delete this;
    else
        deleteWhenUnheld = true;
}

const XML::Element* ParsedXML::GetRootElement() const
{
    const XML::Document* const parsed = document ? document->GetDocument() : nullptr;
    return parsed ? parsed->GetRoot() : nullptr;
}

ParsedXML::~ParsedXML()
{
    // The index hands out pointers to elements of this document, so it goes first. Left to member
    // destruction it would outlive the delete below.
    index.reset();
    delete document;
}

void ParsedXML::ReadIncludes(const XML::Element* root)
{
    const XML::Element* const resourceElement = XML::FindChild(root, "resources");
    implementation::ResourceFileHandler* const handler = implementation::ResourceFileHandler::PeekInstance();
    if (!resourceElement || !handler)
        return;
    for (const XML::Element* include = resourceElement->FindChild("include"); include;
         include = include->FindNextSibling("include")) {
        std::string location;
        if (!include->GetAttribute("location", location))
            continue;
        // Locations are relative to this file's folder: "styles/base.xml" in folder "screens" asks
        // for "screens/styles/base.xml". The container is borrowed; the destructor does not delete
        // it.
        implementation::XMLResourceContainer* const container = handler->Get(folder + "/" + location);
        if (!container)
            continue;
        if (container->ListsResources())
            resources.push_back(container);
        // Include order is kept, and FindStyle depends on it: the first container that knows a
        // name wins.
        if (container->DefinesStyles())
            styles.push_back(container);
    }
}

void ParsedXML::ReadTabStops(const XML::Element* root)
{
    const XML::Element* const tabStopsElement = XML::FindChild(root, "tabStops");
    if (!tabStopsElement)
        return;
    for (const XML::Element* tabStop = tabStopsElement->FindChild("tabStop"); tabStop;
         tabStop = tabStop->FindNextSibling("tabStop"))
        tabStops.push_back(ElementText(tabStop));
}

const XML::Element* ParsedXML::FindWidgetElement(const std::string& widgetName) const
{
    return index->GetFirst(widgetName);
}

std::vector<std::string> ParsedXML::GetWidgetNames() const
{
    return index->GetNames();
}

// With a null container the widget is neither inserted nor wired. A container without a root still
// takes the widget, but LoadConnections is skipped, and the loaded call with it.
Widget* ParsedXML::LoadWidget(const std::string& widgetName, Container* container)
{
    Widget* const widget = PrivateLoadWidget(widgetName, container);
    if (widget && container) {
        Root* const root = container->GetRoot();
        // The child count is the position after the last child. Inserting before wiring lets slot
        // scripts and loaded handlers find the widget in its tree.
        container->Insert(container->GetChildren() ? container->GetChildren()->size() : 0, widget);
        if (root)
            LoadConnections(root->GetLuaState(), widget);
    }
    return widget;
}

// LoadConnections runs even with a null state: no slot is connected then, but the loaded call
// still goes out.
Widget* ParsedXML::LoadWidget(const std::string& widgetName, LuaPlus::LuaState* state)
{
    Widget* const widget = PrivateLoadWidget(widgetName, nullptr);
    if (widget)
        LoadConnections(state, widget);
    return widget;
}

Widget* ParsedXML::PrivateLoadWidget(const std::string& widgetName, Container* container)
{
    const XML::Element* const element = FindWidgetElement(widgetName);
    if (!element) {
        SYS_LOG_ERROR(logger, "ParsedXML", "Could not find widget in xml. XmlNode=%s; fileName=%s; path=%s",
                      widgetName.c_str(), fileName.c_str(), folder.c_str());
        return nullptr;
    }
    return CreateWidget(element, container);
}

// StyleApplied has to follow the factory's work. Code that calls PrivateCreateWidget directly must
// make this call itself, as CreateRoot and CreateLayoutItem do.
Widget* ParsedXML::CreateWidget(const XML::Element* element, Container* container)
{
    Widget* const widget = PrivateCreateWidget(element, container);
    if (widget)
        widget->StyleApplied();
    return widget;
}

// An element without a class attribute gives null silently; an unknown class or a factory that
// yields nothing is logged with the element's XML.
Widget* ParsedXML::PrivateCreateWidget(const XML::Element* element, Container* container)
{
    std::string className;
    if (!element || !element->GetAttribute("class", className))
        return nullptr;
    const WidgetRegister* const classes = WidgetRegister::PeekInstance();
    XMLAbstractFactory<Widget>* const factory = classes ? classes->FindWidgetFactory(className) : nullptr;
    if (!factory) {
        SYS_LOG_ERROR(logger, "ParsedXML", "ParsedXML::PrivateCreateWidget cannot find factory for class %s; xml=%s",
                      className.c_str(), element->GetXml().c_str());
        return nullptr;
    }
    Widget* const widget = factory->Create(this, container, element);
    if (!widget)
        SYS_LOG_ERROR(logger, "ParsedXML", "ParsedXML::PrivateCreateWidget failed (className=%s); xml=%s",
                      className.c_str(), element->GetXml().c_str());
    return widget;
}

Root* ParsedXML::CreateRoot(const XML::Element* element)
{
    // Made before the widget because the factory is given the root's content container. It is
    // deleted again when no widget results.
    Root* const root = new Root;
    Widget* const widget = PrivateCreateWidget(element, &root->GetContent());
    if (!widget) {
        delete root;
        return nullptr;
    }
    widget->StyleApplied();
    root->GetContent().Insert(widget);
    LoadConnections(root->GetLuaState(), widget);
    return root;
}

void ParsedXML::CreateLayout(const XML::Element* element, Container* container)
{
    std::string className;
    const WidgetRegister* const classes = WidgetRegister::PeekInstance();
    XMLAbstractFactory<Layout>* const factory =
        element && classes && element->GetAttribute("class", className) ? classes->FindLayoutFactory(className)
                                                                          : nullptr;
    Layout* const layout = factory ? factory->Create(this, container, element) : nullptr;
    // A layout can exist here while the container is null; with no one to own it, it is deleted.
    // Deleting null does nothing.
    if (!layout || !container) {
        SYS_LOG_WARN(logger, "ParsedXML", "Could not create layout");
        delete layout;
        return;
    }
    container->SetLayout(layout);
}

// The first child decides the kind of item: a widget is wrapped in a LayoutWidgetItem, a layout is
// an item itself, and a spacer comes from one fixed factory. Any other child name gives false.
bool ParsedXML::CreateLayoutItem(const XML::Element* itemElement, Layout* layout, Container* container)
{
    const XML::Element* const child = XML::GetFirstChild(itemElement);
    if (!child || !layout)
        return false;
    const WidgetRegister* const classes = WidgetRegister::PeekInstance();
    LayoutItem* item = nullptr;
    if (child->IsNamed("widget")) {
        Widget* const widget = PrivateCreateWidget(child, container);
        if (!widget)
            return false;
        widget->StyleApplied();
        item = new LayoutWidgetItem(widget);
    } else if (child->IsNamed("layout")) {
        std::string className;
        XMLAbstractFactory<Layout>* const factory =
            classes && child->GetAttribute("class", className) ? classes->FindLayoutFactory(className) : nullptr;
        if (factory)
            item = factory->Create(this, container, child);
    } else if (child->IsNamed("spacer")) {
        if (XMLAbstractFactory<LayoutItem>* const factory = classes ? classes->FindItemFactory("GUI::Spacer") : nullptr)
            item = factory->Create(this, container, child);
    }
    if (!item)
        return false;
    layout->AddItemFromXml(item, itemElement);
    return true;
}

void ParsedXML::LoadConnections(Root* root, Widget* widget)
{
    LoadConnections(root ? root->GetLuaState() : nullptr, widget);
}

// Looks for senders in this widget's subtree only. A connection that lacks a part, has a receiver
// other than "LUA", matches no widget or yields no function is passed over, and the rest go on.
void ParsedXML::LoadConnections(LuaPlus::LuaState* state, Widget* widget)
{
    if (!widget)
        return;
    std::vector<Widget*> subtree;
    CollectPreOrder(widget, subtree);
    XML::Document* const parsed = document->GetDocument();
    const XML::Element* const connections =
        XML::FindChild(parsed ? parsed->GetRoot() : nullptr, "connections");
    for (const XML::Element* connection = XML::FindChild(connections, "connection"); connection;
         connection = connection->FindNextSibling("connection")) {
        const XML::Element* const receiver = connection->FindChild("receiver");
        if (!receiver || !state || ElementText(receiver) != "LUA")
            continue;
        const XML::Element* const senderElement = connection->FindChild("sender");
        if (!senderElement)
            continue;
        const std::string sender = ElementText(senderElement);
        std::vector<Widget*> senders;
        if (IsSenderExpression(sender)) {
            // A bad expression costs its connection only.
            try {
                // The pattern must cover the whole name: "page[12]" takes "page1" but not
                // "page10".
                const boost::regex pattern(sender);
                for (Widget* candidate : subtree)
                    if (boost::regex_match(candidate->GetName(), pattern))
                        senders.push_back(candidate);
            } catch (const std::exception& error) {
                SYS_LOG_ERROR(logger, "ParsedXML", "Invalid sender expression \"%s\" in %s: %s", sender.c_str(),
                              fileName.c_str(), error.what());
                continue;
            }
        } else {
            for (Widget* candidate : subtree)
                if (candidate->GetName() == sender)
                    senders.push_back(candidate);
        }
        // Tested before the slot is loaded, so a script whose senders are outside this subtree is
        // not run.
        if (senders.empty())
            continue;
        const XML::Element* const signalElement = connection->FindChild("signal");
        const XML::Element* const slotElement = connection->FindChild("slot");
        if (!signalElement || !slotElement)
            continue;
        const std::string signal = ElementText(signalElement);
        // The script runs once per connection, and all matching senders share the function it
        // returns.
        const LuaPlus::LuaObject slot = LoadLuaSlot(state, sender, signal, ElementText(slotElement));
        if (!slot.IsFunction())
            continue;
        const int kind = XMLVocabulary::Get().GetSignalShape(signal);
        for (Widget* target : senders)
            target->ConnectByKind(kind, signal, slot, state);
    }
    // Comes after all connections are made, so a slot tied to the loaded signal is in place when
    // the call arrives.
    for (Widget* loaded : subtree)
        loaded->Call(XMLVocabulary::Get().loadedSignal);
}

// Runs the script as a chunk that has to return the handler, as "return function() end" does; the
// returned function, not the chunk, becomes the slot. Without a state the result is an unassigned
// object.
LuaPlus::LuaObject ParsedXML::LoadLuaSlot(LuaPlus::LuaState* state, const std::string& sender,
                                          const std::string& signal, const std::string& script)
{
    LuaPlus::LuaObject result;
    if (!state)
        return result;
    result.AssignNil(state);
    lua_State* const L = state->GetCState();
    const int top = lua_gettop(L);
    // Lives until the return, so the added folder serves the chunk alone. A require inside the
    // returned function, called later, sees the restored path.
    PackagePathGuard path(L);
    if (luaL_loadbuffer(L, script.data(), script.size(), script.c_str()) != 0) {
        SYS_LOG_ERROR(logger, "ParsedXML", "Invalid LUA script: %s", script.c_str());
        SYS_LOG_ERROR(logger, "ParsedXML", "Invalid LUA script: %s",
                      lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
        lua_settop(L, top);
        return result;
    }
    if (!fileName.empty()) {
        // Folder "data\gui" appends ";data/gui/?;data/gui/?.lua". Being last, these entries lose
        // to a module found through an earlier one.
        std::string parent = folder;
        std::replace(parent.begin(), parent.end(), '\\', '/');
        path.Set(path.GetSaved() + (boost::format(";%1%/?;%1%/?.lua") % parent).str());
    }
    // The chunk under a traceback handler.
    lua_getglobal(L, "debug");
    // Zero makes lua_pcall run without a handler, as happens when debug or its traceback function
    // is not available.
    int handler = 0;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        if (lua_isfunction(L, -1)) {
            // lua_pcall takes the chunk from the top, so the handler must lie below it. With the
            // chunk at index 5 and traceback at 6, the insert swaps them and handler becomes 5.
            lua_insert(L, -2);
            handler = lua_gettop(L) - 1;
        } else {
            lua_pop(L, 1);
        }
    } else {
        lua_pop(L, 1);
    }
    if (lua_pcall(L, 0, 1, handler) != 0) {
        const LuaPlus::LuaException exception(state, L, -1);
        SYS_LOG_ERROR(logger, "ParsedXML", "%s",
                      (boost::format("Loading %1%\nSender: %2%\nSignal: %3%\nMessage:  %4%") % fileName % sender %
                       signal % exception.what())
                          .str()
                          .c_str());
        LUA::ReportException(exception);
    } else if (lua_isfunction(L, -1)) {
        result = LuaPlus::LuaObject(state, L, -1);
    } else {
        SYS_LOG_ERROR(logger, "ParsedXML", "LUA Slot does not return a function, %s",
                      (boost::format("Sender: %1%\nSignal: %2%\nScript:\n%3%\n") % sender % signal % script)
                          .str()
                          .c_str());
    }
    // Removes the result or error message and the handler. The slot object and the exception were
    // made from them before this point.
    lua_settop(L, top);
    return result;
}

implementation::AbstractStyle* ParsedXML::FindStyle(const std::string& name) const
{
    for (implementation::XMLResourceContainer* container : styles)
        if (implementation::AbstractStyle* const style = container->FindStyle(name))
            return style;
    return nullptr;
}

implementation::StyleCategory* ParsedXML::FindStyleCategory(const std::string& name) const
{
    for (implementation::XMLResourceContainer* container : styles)
        if (implementation::StyleCategory* const category = container->FindStyleCategory(name))
            return category;
    return nullptr;
}

// Neighbours come from the document's tab order without wrapping round. With stops "user", "pass",
// "ok", the widget "pass" gets "user" and "ok", while "user" gets an empty previous name.
void ParsedXML::AssignTabStop(Widget* widget)
{
    if (!widget)
        return;
    const auto found = std::find(tabStops.begin(), tabStops.end(), widget->GetName());
    if (found == tabStops.end())
        return;
    const std::string previous = found == tabStops.begin() ? std::string() : *(found - 1);
    const std::string next = found + 1 == tabStops.end() ? std::string() : *(found + 1);
    // The document owns the locator and the widget gets a bare pointer, so the document must
    // outlive its use. Growth of the vector moves the unique_ptrs, not the locators.
    locators.emplace_back(new TabStopLocator(previous, next));
    widget->SetTabStop(locators.back().get());
}

// Each call builds a new table with a hold of its own, given back by FreeDocumentHold.
LuaPlus::LuaObject ParsedXML::GetLuaObject(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    if (!state)
        return table;
    lua_State* const L = state->GetCState();
    lua_newtable(L);
    ParsedXML*** const hold = static_cast<ParsedXML***>(lua_newuserdata(L, sizeof(ParsedXML**)));
    *hold = new ParsedXML*(this);
    Hold(this);
    // Pushes the metatable whether new or already registered; only its first creation in a Lua
    // state needs the collector function set.
    if (luaL_newmetatable(L, kDocumentHoldMeta)) {
        lua_pushcfunction(L, &FreeDocumentHold);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, "__object");
    lua_pushcfunction(L, &LoadWidgetInRootLua);
    lua_setfield(L, -2, "LoadWidgetInRoot");
    lua_pushcfunction(L, &LoadDialogLua);
    lua_setfield(L, -2, "LoadDialog");
    // Made while the table is still on the stack, before the pop takes it away.
    table = LuaPlus::LuaObject(state, L, -1);
    lua_pop(L, 1);
    return table;
}

} // namespace GUI
