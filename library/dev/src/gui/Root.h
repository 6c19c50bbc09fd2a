#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gui/Container.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;
namespace LuaPlus { class LuaState; }
namespace SYS { class DroppedFileList; class Window; }

namespace GUI {

class DragAndDropper;
class DraggedItem;
class Frame;
class ParsedXML;
class Widget;

// A screen of the interface: animated, updated and drawn once a frame while
// it is the top of the root stack (drawn also while covered by roots that do
// not hide it). Its widgets lie in its content container; it keeps the
// focus, hover, press, drag and tooltip state of that tree.
class Root : public virtual LuaPlus::Bound
{
public:
    // dt is clamped so a long frame cannot throw animations far ahead.
    static constexpr float kMaxAdvance = 0.5f;

    Root();
    // Taken off the root stack first when still on it; the root's Lua tables
    // lose their object.
    virtual ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    virtual void Render(bool drawToTexture);
    // The frame's input step of the top root.
    virtual void Update();
    // Appends the named widget of the document to the content; null when the
    // document has no such widget.
    virtual Widget* LoadWidget(ParsedXML* document, const std::string& widgetName);
    // Binds the root to the state and publishes its table as GUI.<name>
    // ("Root" for an empty name), replacing the table stored there before.
    virtual void RegisterInLua(LuaPlus::LuaState* state, const std::string& rootName);
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

    const std::string& GetName() const { return name; }
    void Animate(float dt);
    float GetElapsed() const { return elapsed; }
    implementation::RootContainer& GetContent() { return *content; }
    Frame& GetBackground() { return *background; }
    // The Lua state of RegisterInLua; widgets of the root make their tables there.
    LuaPlus::LuaState* GetLuaState() const { return luaState; }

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
    void SetEscapeFunction(const LuaPlus::LuaObject& function) { escapeFunction = function; }
    // Native escape slots are dropped; the function alone answers Escape.
    void OverrideEscape(const LuaPlus::LuaObject& function);

    bool HidesRootsBelow() const { return hidesRootsBelow; }
    // Pushed over another root, this one takes the input focus from it (the
    // default); cleared, the covered root keeps its focused widget.
    bool TakesFocusWhenPushed() const { return takesFocusWhenPushed; }
    void SetTakesFocusWhenPushed(bool value) { takesFocusWhenPushed = value; }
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
    // Draws the root into the display texture of that name; nothing when no
    // target can be prepared.
    void RenderToTexture(const std::string& textureName);
    void RenderToTextureWithShrunkWidgetSize(const std::string& textureName);

    // The table kept in the Lua registry under the root's address, made and
    // equipped on first request; nil without a state.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    // The live root whose registered table in L is the value at index, else
    // null: a widget table carries "__object" too and must not pass for a root.
    static Root* FromLua(lua_State* L, int index);
    // Whether the address is a root alive now.
    static bool IsLive(const Root* root);

    // Drag-and-droppers by name, living as long as the root; a later one of
    // the same name replaces the earlier.
    DragAndDropper* CreateDragAndDropper(const std::string& driverName, DraggedItem* item);
    DragAndDropper* FindDragAndDropper(const std::string& driverName) const;

    // Input state (the top root's frame step).
    void ValidateFocusAndHover();
    void UpdateWidgetUnderMouse();
    void UpdateMousePosition();
    void HandleKeyboardCommands();
    void HandleMouseCommands();
    void MouseButton(Widget* widget, int32_t x, int32_t y, int32_t button);
    void SetFocus(Widget* widget);
    void SetFocusIfInRoot(Widget* widget);
    void RemoveFocus();
    void FocusNext(Widget* widget);
    void FocusPrevious(Widget* widget);
    void FocusFirst();
    std::vector<Widget*> BuildTabOrder();
    void StartDragging(Widget* widget);
    void StopDragging(Widget* widget);
    bool IsDragging(Widget* widget) const { return dragged.count(widget) != 0; }
    void SetPressableWidgetUnderMouse(Widget* widget);
    void SetWidgetWithTooltipUnderMouse(Widget* widget);
    void ShowTooltip(Widget* widget);
    void HideTooltip(Widget* widget);
    void AdvanceTooltip(float seconds);
    // Offers the window's waiting drops to the widgets under them.
    void DeliverDroppedFiles(SYS::Window* window);
    bool DeliverDrop(const SYS::DroppedFileList& drop);
    // What containers tell their root.
    void OnWidgetInserted(Widget* widget);
    void OnWidgetRemoved(Widget* widget);
    // The widget's Lua Click: a press and release at its centre.
    bool SimulateClick(Widget* widget, int32_t button);

    Widget* GetFocused() const { return focused; }
    Widget* GetPressable() const { return pressable; }
    Widget* GetHeld() const { return held; }
    int32_t GetHeldButton() const { return heldButton; }
    Widget* GetScrollTarget() const { return scrollTarget; }
    Widget* GetTooltipWidget() const { return tooltipWidget; }
    Container* GetTooltipBox() const { return tooltipBox; }
    bool IsTooltipShown() const { return tooltipShown; }
    int32_t GetMouseX() const { return mouseX; }
    int32_t GetMouseY() const { return mouseY; }
    void SetHandleKeyboard(bool value) { handleKeyboard = value; }
    bool IsHandlingKeyboard() const { return handleKeyboard; }
    void SetHandleMouse(bool value);
    bool IsHandlingMouse() const { return handleMouse; }

private:
    struct Signals;

    void EmitThroughTree(const std::string& signal);
    void EquipTable(LuaPlus::LuaObject& table);
    // "__index" of a root's table: a field it lacks is a widget by name.
    static int LookUpWidgetField(lua_State* L);
    void RestartTooltipCountdown();
    void DeleteTooltipBox();
    void OnChildGrabFocus(Widget* widget);
    bool ContainsWidget(const Widget* widget) const;
    void UpdateMouseX();

    std::string name;
    std::unique_ptr<implementation::RootContainer> content;
    std::unique_ptr<Frame> background;
    Widget* focused = nullptr;
    std::unique_ptr<Signals> signals;
    LuaPlus::LuaObject escapeFunction;
    Widget* pressable = nullptr;
    Widget* held = nullptr;
    Widget* scrollTarget = nullptr;
    bool tooltipShown = false;
    int32_t tooltipCountdown = 0;
    Widget* tooltipWidget = nullptr;
    Container* tooltipBox = nullptr;
    std::set<Widget*> dragged;
    int32_t mouseX = -1;
    int32_t mouseY = -1;
    int32_t heldButton = -1;
    int32_t width = -1;
    int32_t height = -1;
    uint32_t aspectWidth = 0;
    uint32_t aspectHeight = 0;
    bool sizeDirty = false;
    LuaPlus::LuaState* luaState = nullptr;
    // A state of the root's own when the GUI had none at construction.
    LuaPlus::LuaState* ownState = nullptr;
    bool handleKeyboard = true;
    bool handleMouse = true;
    bool hidesRootsBelow = false;
    bool takesFocusWhenPushed = true;
    std::map<std::string, std::unique_ptr<DragAndDropper>> dragAndDroppers;
    bool useWindowSize = true;
    uint32_t wantedWidth = 0;
    uint32_t wantedHeight = 0;
    float elapsed = 0.0f;
    LuaPlus::LuaObject luaTable;
    std::vector<LuaPlus::LuaObject> registryObjects;
};

} // namespace GUI
