#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "gui/Container.h"
#include "luaplus/LuaObject.h"
#include "sys/Singleton.h"

namespace DPY { class Screen; }
namespace LuaPlus {
class LuaException;
class LuaState;
} // namespace LuaPlus
namespace IPT { class CommandCategory; }
namespace SND { class AbstractSound; }
namespace SYS { class Window; }

namespace GUI {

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
    implementation::RootContainer& GetContent() { return *content; }
    // The Lua state of Register; widgets of the root make their tables there.
    LuaPlus::LuaState* GetLuaState() const { return luaState; }

    // What widgets tell their root. Until the root's input handling exists
    // there is no widget under the mouse to recompute, nothing to forget and
    // no pressable widget a simulated click could find.
    virtual void UpdateWidgetUnderMouse() {}
    virtual void OnWidgetRemoved(Widget*) {}
    virtual bool SimulateClick(int32_t, int32_t, int32_t) { return false; }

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
    std::unique_ptr<implementation::RootContainer> content;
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
    uint32_t GetScreenWidth() const { return screenWidth; }
    uint32_t GetScreenHeight() const { return screenHeight; }
    void SetScreenSize(uint32_t width, uint32_t height)
    {
        screenWidth = width;
        screenHeight = height;
    }
    // A widget rectangle in screen coordinates (mirrored right to left).
    WidgetRect MapRectToScreen(const WidgetRect& rectangle) const;
    // Whether a global rectangle meets the screen; always without a size.
    bool IsRectVisible(const WidgetRect& rectangle) const;
    uint32_t GetTooltipDisplayDelayInMs() const { return tooltipDelayMs; }
    void SetTooltipDisplayDelayInMs(uint32_t ms) { tooltipDelayMs = ms; }

    // The widgets' interface sounds; only logged until the sound layer is
    // reached from here.
    void PlaySound(SND::AbstractSound* sound);
    // A Lua function connected to a widget's signal failed.
    void LogLuaError(Widget* widget, const std::string& callName, const LuaPlus::LuaException& error);
    // The same text when there is no window handler.
    static void LogLuaErrorWithoutHandler(Widget* widget, const std::string& callName,
                                          const LuaPlus::LuaException& error);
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
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t tooltipDelayMs = 400;
    SYS::Window* gameWindow = nullptr;
    DPY::Screen* screen = nullptr;
    std::string language;
};

} // namespace GUI
