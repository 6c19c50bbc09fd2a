#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Singleton.h"

struct lua_State;
namespace DPY { class Screen; }
namespace LuaPlus {
class LuaException;
class LuaState;
} // namespace LuaPlus
namespace IPT {
class AxisCommand;
class BinaryCommand;
class CommandCategory;
} // namespace IPT
namespace SND { class AbstractSound; }
namespace SYS { class Window; }

namespace GUI {

class LineEdit;
class ParsedXML;
class Widget;
class XMLManager;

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

// The GUI's central singleton: the root stack, the screen files, its own
// input commands, the drawing context, text input, widget sounds and the
// "GUI" Lua table.
class WindowHandler : public SYS::Singleton<WindowHandler>,
                      public DPY::GraphicConfigurationListener,
                      public virtual LuaPlus::Bound
{
public:
    enum eMouseEdge { eOn = 0, ePressed = 1, eReleased = 2, eDoubleClicked = 3 };
    enum eKeyCommand { eQuit = 0, eClick = 1, eDefault = 2, eNextFocus = 3, ePrevFocus = 4 };

    WindowHandler();
    ~WindowHandler() override;

    void OnGraphicConfigurationChanged(DPY::GraphicConfiguration& configuration) override;

    // The fixed strings of screen and resource files; one for the process,
    // kept past the handler for widgets destroyed late.
    const XMLVocabulary& GetVocabulary() const { return XMLVocabulary::Get(); }

    bool IsRightToLeft() const { return rightToLeft; }
    void SetRightToLeft(bool value) { rightToLeft = value; }
    uint32_t GetScreenWidth() const { return screenWidth; }
    uint32_t GetScreenHeight() const { return screenHeight; }
    void SetScreenSize(uint32_t width, uint32_t height)
    {
        screenWidth = width;
        screenHeight = height;
    }

    // Drawing context of roots and widgets.
    // A widget rectangle in screen coordinates: moved by the root rectangle
    // relative to the viewport, mirrored right to left.
    WidgetRect MapRectToScreen(const WidgetRect& rectangle) const;
    // Whether a rectangle meets both the viewport and the clip rectangle;
    // always while neither has a size.
    bool IsRectVisible(const WidgetRect& rectangle) const;
    // Passed to the display mirrored right to left unless noMirror.
    void SetViewport(const WidgetRect& rectangle, bool noMirror = false);
    const WidgetRect& GetViewport() const { return viewport; }
    void SetClipRect(const WidgetRect& rectangle) { clipRect = rectangle; }
    const WidgetRect& GetClipRect() const { return clipRect; }
    // Narrows the clip to its overlap with the rectangle (the rectangle
    // itself while there is no clip) and returns the clip to restore.
    WidgetRect PushClipRect(const WidgetRect& rectangle);
    void PopClipRect(const WidgetRect& previous) { clipRect = previous; }
    // What MapRectToScreen adds before mirroring.
    int32_t GetDrawingOffsetX() const { return rootRect.x - viewport.x; }
    int32_t GetDrawingOffsetY() const { return rootRect.y - viewport.y; }
    // Off while the picking engine draws roots: texts then draw nothing.
    bool IsGuiDrawingOn() const { return guiDrawing; }
    void SetGuiDrawing(bool value) { guiDrawing = value; }
    const WidgetRect& GetRootRect() const { return rootRect; }
    // The stored viewport narrowed to a rectangle while it lives.
    class ScopedViewport
    {
    public:
        ScopedViewport(WindowHandler* gui, const WidgetRect& rectangle);
        ~ScopedViewport();
        ScopedViewport(const ScopedViewport&) = delete;
        ScopedViewport& operator=(const ScopedViewport&) = delete;

    private:
        WindowHandler* gui;
        WidgetRect saved;
    };
    class ScopedRootRect
    {
    public:
        ScopedRootRect(WindowHandler* gui, const WidgetRect& rectangle);
        ~ScopedRootRect();
        ScopedRootRect(const ScopedRootRect&) = delete;
        ScopedRootRect& operator=(const ScopedRootRect&) = delete;

    private:
        WindowHandler* gui;
        WidgetRect saved;
    };

    // Settings.
    uint32_t GetTooltipDisplayDelayInMs() const { return tooltipDelayMs; }
    void SetTooltipDisplayDelayInMs(uint32_t ms) { tooltipDelayMs = ms; }
    bool IsGloballyHandlingKeyboard() const { return globallyHandlingKeyboard; }
    void SetGloballyHandlingKeyboard(bool value) { globallyHandlingKeyboard = value; }
    bool IsGloballyHandlingSpace() const { return globallyHandlingSpace; }
    void SetGloballyHandlingSpace(bool value) { globallyHandlingSpace = value; }
    bool IsTabEnabledWhenNoWidgetIsFocused() const { return tabWithoutFocus; }
    void SetTabEnabledWhenNoWidgetIsFocused(bool value) { tabWithoutFocus = value; }
    static bool IsDebugOn();

    // Text input: the line edit that receives typed characters.
    void SetTextInputTarget(LineEdit* lineEdit);
    // Only for the current target.
    void ClearTextInputTarget(Widget* widget);
    LineEdit* GetTextInputTarget() const { return textInputTarget; }

    // A widget's sound on a free (or stolen) emitter of "GUI::Source".
    void PlaySound(SND::AbstractSound* sound);
    // A Lua function connected to a widget's signal failed.
    void LogLuaError(Widget* widget, const std::string& callName, const LuaPlus::LuaException& error);
    // The same text when there is no window handler.
    static void LogLuaErrorWithoutHandler(Widget* widget, const std::string& callName,
                                          const LuaPlus::LuaException& error);
    void PrintLUA(const std::string& text);

    SYS::Window* GetGameWindow() const { return gameWindow; }
    void SetGameWindow(SYS::Window* window) { gameWindow = window; }
    DPY::Screen* GetScreen() const { return screen; }
    void SetScreen(DPY::Screen* value) { screen = value; }
    const std::string& GetLanguage() const { return language; }
    void SetLanguage(const std::string& value) { language = value; }

    RootHandler& GetRootHandler() { return *rootHandler; }
    // An Escape a line edit took while typing acts, once it has left the
    // edit, as the screen's Escape: for the top root of the stack only.
    void ForwardEscape(const Root* root);
    // The category "GUI::WindowHandler"; its commands are bound once input
    // devices exist (again after the device manager was replaced).
    IPT::CommandCategory& GetCommandCategory();
    // Null while there are no input devices.
    IPT::BinaryCommand* GetMouseCommand(int32_t button, eMouseEdge edge);
    IPT::BinaryCommand* GetKeyCommand(eKeyCommand command);
    IPT::AxisCommand* GetScrollCommand();
    // Created on first use; its files live as long as the window handler.
    XMLManager& GetXMLManager();
    // Publishes the "GUI" table and its functions in the state.
    void RegisterLuaMethods(LuaPlus::LuaState* state);
    // The mouse x mirrored on a right-to-left screen.
    int32_t MirrorX(int32_t x) const { return rightToLeft ? int32_t(screenWidth) - x : x; }
    LuaPlus::LuaState* GetLuaState() const { return luaState; }
    void RenderRoots() { rootHandler->RenderRoots(); }

private:
    friend class SYS::Singleton<WindowHandler>;
    void PostInitInstance() override { Init(); }
    void Init();
    bool EnsureCommands();
    void CreateCommands();
    bool IsQuitTaken();
    int FirstArgument(lua_State* L) const;
    int PushRootLua(lua_State* L);
    int PopRootLua(lua_State* L);
    int PopAllRootsLua(lua_State* L);
    int GetTopDialogLua(lua_State* L);
    int SwitchDebugLua(lua_State* L);
    int PrintLua(lua_State* L);
    int LoadUILua(lua_State* L);
    int SetGloballyHandlingKeyboardLua(lua_State* L);
    int SetGloballyHandlingSpaceLua(lua_State* L);
    int PackAllTexturesLua(lua_State* L);
    int SetTooltipDisplayDelayInMsLua(lua_State* L);
    int SetTabEnabledWhenNoWidgetIsFocusedLua(lua_State* L);
    int IsDrawingRightToLeftLua(lua_State* L);
    int SetRightToLeftLua(lua_State* L);
    int GetMousePosLua(lua_State* L);

    std::unique_ptr<RootHandler> rootHandler;
    LineEdit* textInputTarget = nullptr;
    // Compared only, never followed.
    const Root* escapeRoot = nullptr;
    WidgetRect rootRect;
    WidgetRect viewport;
    WidgetRect clipRect;
    std::unique_ptr<IPT::CommandCategory> category;
    IPT::BinaryCommand* mouseCommands[3][4] = {};
    IPT::BinaryCommand* keyCommands[5] = {};
    IPT::AxisCommand* scrollCommand = nullptr;
    SYS::Window* gameWindow = nullptr;
    DPY::Screen* screen = nullptr;
    LuaPlus::LuaState* luaState = nullptr;
    std::unique_ptr<XMLManager> xmlManager;
    uint32_t tooltipDelayMs = 400;
    bool globallyHandlingKeyboard = true;
    bool globallyHandlingSpace = false;
    bool tabWithoutFocus = true;
    bool rightToLeft = false;
    bool guiDrawing = true;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    std::string language;
};

} // namespace GUI
