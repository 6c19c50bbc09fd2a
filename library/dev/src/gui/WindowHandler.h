#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "gui/Container.h"
#include "luaplus/LuaObject.h"
#include "sys/Singleton.h"

struct lua_State;
namespace DPY { class Screen; }
namespace LuaPlus {
class LuaException;
class LuaState;
} // namespace LuaPlus
namespace IPT {
class BinaryCommand;
class CommandCategory;
} // namespace IPT
namespace SND { class AbstractSound; }
namespace SYS { class Window; }

namespace GUI {

class ParsedXML;
class Widget;
class XMLManager;

// A screen of the interface: animated, updated and drawn once a frame while
// it is the top of the root stack (drawn also while covered by roots that do
// not hide it). Its widgets lie in its content container.
class Root
{
public:
    // dt is clamped so a long frame cannot throw animations far ahead.
    static constexpr float kMaxAdvance = 0.5f;

    Root();
    // Taken off the root stack first when still on it; the root's Lua table
    // loses its object.
    virtual ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    virtual void Render(bool drawToTexture);
    virtual void Update() {}
    // Appends the named widget of the document to the content; null when the
    // document has no such widget.
    virtual Widget* LoadWidget(ParsedXML* document, const std::string& widgetName);
    // Binds the root to the state and publishes its table as GUI.<name>
    // ("Root" for an empty name), replacing the table stored there before.
    virtual void RegisterInLua(LuaPlus::LuaState* state, const std::string& rootName);

    const std::string& GetName() const { return name; }
    void Animate(float dt);
    float GetElapsed() const { return elapsed; }
    implementation::RootContainer& GetContent() { return *content; }
    // The Lua state of RegisterInLua; widgets of the root make their tables there.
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

    // The stack's hooks: "pushed()" and "popped()" go through the whole tree
    // before the native signals fire; the escape runs while the root is the
    // top and the GUI's quit command is taken.
    void OnPushed();
    void OnPopped();
    void OnQuit();
    boost::signals2::connection ConnectPushed(const std::function<void()>& slot);
    boost::signals2::connection ConnectPopped(const std::function<void()>& slot);
    boost::signals2::connection ConnectEscape(const std::function<void()>& slot);

    bool HidesRootsBelow() const { return hidesRootsBelow; }
    void SetHidesRootsBelow(bool value) { hidesRootsBelow = value; }

    // -1 until the first size update.
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The content keeps this ratio inside the root, centred between bars;
    // 0 : 0 fills the root.
    void SetAspectRatio(uint32_t ratioWidth, uint32_t ratioHeight);
    void ClearAspectRatio() { SetAspectRatio(0, 0); }
    // Takes the window handler's screen size (or the size given instead) and
    // places the content; nothing when the size is unchanged and clean.
    void UpdateSize();
    void SetUseWindowSize(bool value, uint32_t otherWidth = 0, uint32_t otherHeight = 0);

    // The table of RegisterInLua in that state, else a new one holding the
    // root as "__object"; nil without a state.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    // The live root whose table in L is the value at index, else null: a
    // widget table carries "__object" too and must not pass for a root.
    static Root* FromLua(lua_State* L, int index);

private:
    struct Signals;

    void EmitThroughTree(const std::string& signal);

    std::string name;
    LuaPlus::LuaState* luaState = nullptr;
    float elapsed = 0.0f;
    std::unique_ptr<implementation::RootContainer> content;
    std::unique_ptr<Signals> signals;
    LuaPlus::LuaObject luaTable;
    int32_t width = -1;
    int32_t height = -1;
    uint32_t aspectWidth = 0;
    uint32_t aspectHeight = 0;
    bool sizeDirty = false;
    bool hidesRootsBelow = false;
    bool useWindowSize = true;
    uint32_t wantedWidth = 0;
    uint32_t wantedHeight = 0;
};

// The root stack. Only the top root is updated; the roots from the highest
// one that hides those below up to the top are drawn, bottom first.
class RootHandler
{
public:
    void Push(Root* root);
    // Logs a warning on an empty stack.
    void Pop();
    void PopAll();
    // Drops a root below the top without telling it; the top stays.
    void RemoveRoot(Root* root);
    Root* GetTop() const { return roots.empty() ? nullptr : roots.back(); }
    bool IsEmpty() const { return roots.empty(); }
    bool Contains(const Root* root) const;
    // The top's input step and its escape; again for a new top; then the
    // frame's input counts as taken.
    void Update();
    void RenderRoots();
    void AnimateTop(float dt);
    // Whether the GUI's quit command is taken this frame; the window handler
    // answers from its command category.
    void SetQuitQuery(const std::function<bool()>& query) { quitQuery = query; }

private:
    void UpdateFirstDrawn();

    std::vector<Root*> roots;
    std::size_t firstDrawn = 0;
    std::function<bool()> quitQuery;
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
    // Publishes the "GUI" table and its functions in the state.
    void RegisterLuaMethods(LuaPlus::LuaState* state);
    // The mouse x mirrored on a right-to-left screen.
    int32_t MirrorX(int32_t x) const { return rightToLeft ? int32_t(screenWidth) - x : x; }
    LuaPlus::LuaState* GetLuaState() const { return luaState; }
    void RenderRoots() { rootHandler.RenderRoots(); }

private:
    bool IsQuitTaken();
    int PushRootLua(lua_State* L);
    int PopRootLua(lua_State* L);
    int PopAllRootsLua(lua_State* L);
    int GetTopDialogLua(lua_State* L);
    int GetMousePosLua(lua_State* L);

    RootHandler rootHandler;
    IPT::BinaryCommand* quitCommand = nullptr;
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
