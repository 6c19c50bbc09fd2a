#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "luaplus/LuaObject.h"
#include "sys/Singleton.h"

namespace DPY { class Screen; }
namespace LuaPlus { class LuaState; }
namespace IPT { class CommandCategory; }
namespace SYS { class Window; }

namespace GUI {

class Container;
class ParsedXML;
class Widget;
class XMLManager;

// A screen of the interface: advanced, updated and drawn once a frame. Its
// widgets lie in its content container.
class Root
{
public:
    // dt is clamped so a long frame cannot throw animations far ahead.
    static constexpr float kMaxAdvance = 0.5f;

    Root();
    // The root's Lua table loses its object.
    virtual ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    // Names the root and publishes its table as GUI.<name> in the state.
    void Register(const std::string& rootName, LuaPlus::LuaState* state);
    const std::string& GetName() const { return name; }
    virtual void Advance(float dt);
    virtual void Update() {}
    virtual void Draw() {}
    // Appends the named widget of the document to the content; null when the
    // document has no such widget.
    virtual Widget* LoadWidget(ParsedXML* document, const std::string& widgetName);
    float GetElapsed() const { return elapsed; }
    Container& GetContent() { return *content; }

    // Pops the root when it is the top of the GUI's root stack; otherwise
    // only logs.
    void Close();
    // The escape signal: the GUI's quit command while this root is the top.
    boost::signals2::connection ConnectEscape(const std::function<void()>& slot);
    void OnQuit();

    // The table of Register in that state, else a new one holding the root
    // as "__object"; nil without a state.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);

private:
    struct EscapeSignal;

    std::string name;
    LuaPlus::LuaState* luaState = nullptr;
    float elapsed = 0.0f;
    std::unique_ptr<Container> content;
    std::unique_ptr<EscapeSignal> escape;
    LuaPlus::LuaObject luaTable;
};

class RootHandler
{
public:
    void Push(Root* root);
    void Pop();
    void Remove(Root* root);
    Root* GetTop() const { return roots.empty() ? nullptr : roots.back(); }
    bool IsEmpty() const { return roots.empty(); }
    bool Contains(const Root* root) const;
    void Update();
    void Draw();

private:
    std::vector<Root*> roots;
};

// The GUI's entry: the root stack, the screen files, its own commands, and
// what the GUI component tells it of the window, the screen and the language.
// It holds the widget register and the GUI texture handler.
class WindowHandler : public SYS::Singleton<WindowHandler>
{
public:
    WindowHandler();
    ~WindowHandler() override;

    bool IsRightToLeft() const { return rightToLeft; }
    void SetRightToLeft(bool value) { rightToLeft = value; }
    SYS::Window* GetGameWindow() const { return gameWindow; }
    void SetGameWindow(SYS::Window* window) { gameWindow = window; }
    DPY::Screen* GetScreen() const { return screen; }
    void SetScreen(DPY::Screen* value) { screen = value; }
    const std::string& GetLanguage() const { return language; }
    void SetLanguage(const std::string& value) { language = value; }

    RootHandler& GetRootHandler() { return rootHandler; }
    IPT::CommandCategory& GetCommandCategory();
    // Created on first use; its files live as long as the window handler.
    XMLManager& GetXMLManager();
    void RegisterLuaMethods(LuaPlus::LuaState* state);
    LuaPlus::LuaState* GetLuaState() const { return luaState; }
    void Draw() { rootHandler.Draw(); }

private:
    RootHandler rootHandler;
    std::unique_ptr<IPT::CommandCategory> category;
    std::unique_ptr<XMLManager> xmlManager;
    LuaPlus::LuaState* luaState = nullptr;
    bool rightToLeft = false;
    SYS::Window* gameWindow = nullptr;
    DPY::Screen* screen = nullptr;
    std::string language;
};

} // namespace GUI
