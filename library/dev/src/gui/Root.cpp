/*
 * Gives a screen its content and background widgets, its Lua tables, its size and its drawing.
 * Construction builds the widgets and binds the root to a Lua state at once; destruction undoes
 * this in a strict order, because the root stack, scripts and widgets may all still refer to the
 * root. Lua reaches the root through a published table and through a second one in the registry,
 * both equipped alike and both cut off when it dies. Each draw first brings the size up to date,
 * and the layout of the content follows from that.
 */
#include "library/dev/src/gui/Root.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/RenderToTextureHelper.h"
#include "library/dev/src/gui/DragAndDropper.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/gui/Container.h"

namespace GUI {

// Defined here so that the header needs only the connection type and not the whole signal library.
struct Root::Signals
{
    boost::signals2::signal<void()> pushed;
    boost::signals2::signal<void()> escape;
    boost::signals2::signal<void()> popped;
};

namespace {

// Addresses of the roots alive now, so a Lua "__object" is checked before use.
std::set<const Root*>& LiveRoots()
{
    // Never destroyed: a root may outlive static destruction (held by a
    // singleton released at exit).
    static auto* const roots = new std::set<const Root*>;
    return *roots;
}

// The registry's value under the root's address, pushed.
void PushRegistered(lua_State* L, const Root* root)
{
    // The address serves as the key and the raw read bypasses metamethods. One value is left on
    // the stack, nil when nothing is registered, and the caller must pop it.
    lua_pushlightuserdata(L, const_cast<Root*>(root));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

} // namespace

bool Root::IsLive(const Root* root)
{
    // Compares addresses without dereferencing, so a pointer to a root already freed may be
    // passed.
    return LiveRoots().count(root) != 0;
}

Root::Root()
    : content(new implementation::RootContainer(this)), background(new Frame), signals(new Signals)
{
    LiveRoots().insert(this);
    content->SetName("Root");
    background->SetName("RootFrame");
    background->SetVisible(false);
    background->SetEnabledColor(GetColorByString("black"));
    // Layouts must never shrink the root's own widgets.
    for (Widget* const widget : {static_cast<Widget*>(content.get()), static_cast<Widget*>(background.get())}) {
        widget->SetHStretch(255);
        widget->SetVStretch(255);
    }
    content->Connect("child_grab_focus()", Widget::PlainSlot([this](Widget* widget) { OnChildGrabFocus(widget); }));
    WindowHandler* const gui = WindowHandler::PeekInstance();
    LuaPlus::LuaState* state = gui ? gui->GetLuaState() : nullptr;
    // Without a GUI state the root makes one of its own; ownState marks it for the destructor,
    // while a state borrowed from the window handler is left alone.
    if (!state)
        state = ownState = LuaPlus::LuaState::Create(true);
    // The empty name falls back to the content's name, so SetName must have run before. Called
    // during construction, the virtual RegisterInLua and RegisterLuaMethods resolve to Root's
    // versions, not to overrides in a derived class.
    RegisterInLua(state, std::string());
}

Root* Root::FromLua(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    // The pushes below would shift a relative index, so it is made absolute: -1 with three values
    // on the stack gives 3 + -1 + 1 = 3.
    const int at = index < 0 ? lua_gettop(L) + index + 1 : index;
    // The pointer read from the table is only a candidate; IsLive must accept it before the first
    // member access.
    Root* const root = LuaPlus::ToObject<Root>(L, at);
    if (!IsLive(root))
        return nullptr;
    // Either the table published by RegisterInLua or the registered object.
    bool same = false;
    if (root->luaTable.IsTable() && root->luaTable.GetState() == LuaPlus::LuaState::CastState(L)) {
        // Raw equality compares table identity and runs no metamethod. The pushed table is popped
        // again to keep the stack balanced.
        root->luaTable.Push(L);
        same = lua_rawequal(L, -1, at) != 0;
        lua_pop(L, 1);
    }
    if (!same) {
        PushRegistered(L, root);
        same = lua_rawequal(L, -1, at) != 0;
        lua_pop(L, 1);
    }
    return same ? root : nullptr;
}

Root::~Root()
{
    // A root deleted while on the stack would leave a dangling top.
    if (WindowHandler* const gui = WindowHandler::PeekInstance()) {
        RootHandler& stack = gui->GetRootHandler();
        if (stack.Contains(this)) {
            SYS_LOG_WARN(logger, "Root", "Root \"%s\" deleted while on the root stack", name.c_str());
            // Repeats until no entry is left, so a root that is on the stack more than once is
            // taken off completely.
            while (stack.Contains(this)) {
                if (stack.GetTop() == this)
                    stack.Pop();
                else
                    stack.RemoveRoot(this);
            }
        }
        if (Widget* const typing = gui->GetTextInputTarget())
            if (ContainsWidget(typing))
                gui->ClearTextInputTarget(typing);
    }
    // These point into the widget tree without owning it, so they are cleared before
    // DestroyChildren frees the widgets.
    focused = pressable = tooltipWidget = scrollTarget = held = nullptr;
    heldButton = -1;
    DeleteTooltipBox();
    // Before the widgets: the droppers need not hear a closing root's widgets go.
    dragAndDroppers.clear();
    content->DestroyChildren();
    width = height = 0;
    aspectWidth = aspectHeight = 0;
    mouseX = mouseY = -1;
    dragged.clear();
    LiveRoots().erase(this);
    // A script may keep the tables: they must not reach the freed root.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
    // The registry entry goes along with "__object". The key is a bare address, and a later root
    // allocated at the same place would otherwise be handed this table by GetLuaObject.
    for (LuaPlus::LuaObject& object : registryObjects) {
        if (!object.IsTable())
            continue;
        object.SetNil("__object");
        lua_State* const L = object.GetCState();
        lua_pushlightuserdata(L, this);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    registryObjects.clear();
    // References into Lua and the widgets, which may hold tables there, are released before
    // ownState is destroyed; dropping them afterwards would touch a closed state.
    luaTable.Reset();
    escapeFunction.Reset();
    background.reset();
    content.reset();
    if (ownState)
        LuaPlus::LuaState::Destroy(ownState);
}

// Lua calls this with the table at 1 and the missing key at 2. A key that is not a string yields
// nil, and the return value 1 is the number of results.
int Root::LookUpWidgetField(lua_State* L)
{
    Root* const root = LuaPlus::FindUpvalueObject<Root>(L);
    if (!root || lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const std::string pattern = lua_tostring(L, 2);
    PushWidgetToLua(L, root->GetContent().Find(pattern));
    return 1;
}

// Lua consults "__index" only for fields the table lacks, so a registered method hides a widget of
// the same name; such a widget must be reached through the content instead.
void Root::EquipTable(LuaPlus::LuaObject& table)
{
    lua_State* const L = table.GetCState();
    LuaPlus::LuaObject metatable;
    metatable.AssignNewTable(table.GetState());
    // Fields the table lacks are widgets of the root, found by name.
    LuaPlus::PushObjectClosure(L, &LuaPlus::Guarded<&Root::LookUpWidgetField>, this);
    // Takes hold of the closure on top of the stack, which may then be popped.
    LuaPlus::LuaObject index(table.GetState(), -1);
    lua_pop(L, 1);
    metatable.SetObject("__index", index);
    LuaPlus::BindObject(table, this);
    table.SetMetaTable(metatable);
    RegisterLuaMethods(table);
}

void Root::RegisterInLua(LuaPlus::LuaState* state, const std::string& rootName)
{
    name = rootName.empty() ? content->GetName() : rootName;
    luaState = state;
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gui = globals["GUI"];
    if (!gui.IsTable())
        gui = globals.CreateTable("GUI");
    // A script may still hold the table of an earlier registration; without "__object" it no
    // longer leads to this root.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
    luaTable = gui.CreateTable(name.c_str());
    EquipTable(luaTable);
}

// Repeated calls for one state return the same table, which is what lets FromLua recognise it by
// identity. It is separate from the table published as GUI.<name>.
LuaPlus::LuaObject Root::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state)
        return LuaPlus::LuaObject();
    lua_State* const L = state->GetCState();
    PushRegistered(L, this);
    if (lua_type(L, -1) == LUA_TTABLE) {
        // The object must be made while the table is still on the stack, hence before the pop.
        LuaPlus::LuaObject found(state, -1);
        lua_pop(L, 1);
        return found;
    }
    lua_pop(L, 1);
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    EquipTable(table);
    lua_pushlightuserdata(L, this);
    table.Push(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // Remembered so the destructor can cut the table off and clear its registry entry.
    registryObjects.push_back(table);
    return table;
}

Widget* Root::LoadWidget(ParsedXML* document, const std::string& widgetName)
{
    return document ? document->LoadWidget(widgetName, content.get()) : nullptr;
}

void Root::Close()
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    if (gui && gui->GetRootHandler().GetTop() == this) {
        gui->GetRootHandler().Pop();
        return;
    }
    SYS_LOG_ERROR(logger, "Root", "Close: dialog \"%s\" is not the current top-level dialog", name.c_str());
}

void Root::EmitThroughTree(const std::string& signal)
{
    // Pre-order over a copy of each child list: a slot may change the tree.
    std::vector<Widget*> pending{content.get()};
    while (!pending.empty()) {
        Widget* const widget = pending.back();
        pending.pop_back();
        widget->Call(signal);
        // Children go in reversed because the last entry is taken first: for children A and B the
        // list ends in B, A, so A and its whole subtree are called before B.
        if (const std::vector<Widget*>* children = widget->GetChildren())
            pending.insert(pending.end(), children->rbegin(), children->rend());
    }
}

void Root::OnPushed()
{
    // Focus is set before any slot runs, so a slot that moves it has the last word.
    FocusFirst();
    EmitThroughTree("pushed()");
    signals->pushed();
}

void Root::OnPopped()
{
    EmitThroughTree("popped()");
    signals->popped();
}

// Native slots run first, then the Lua function; having one does not suppress the other.
void Root::OnQuit()
{
    if (!signals->escape.empty())
        signals->escape();
    if (!escapeFunction.IsFunction())
        return;
    lua_State* const L = escapeFunction.GetCState();
    escapeFunction.Push(L);
    // A failed call leaves its error value on the stack, which is logged and popped. The value
    // need not be a string, hence the check before it is formatted.
    if (lua_pcall(L, 0, 0, 0) != 0) {
        SYS_LOG_ERROR(logger, "Root", "Escape function of \"%s\" failed: %s", name.c_str(),
                      lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
        lua_pop(L, 1);
    }
}

// Discarding the returned connection does not disconnect the slot; keep it if the slot must be
// removed before the root goes.
boost::signals2::connection Root::ConnectPushed(const std::function<void()>& slot)
{
    return signals->pushed.connect(slot);
}

boost::signals2::connection Root::ConnectPopped(const std::function<void()>& slot)
{
    return signals->popped.connect(slot);
}

boost::signals2::connection Root::ConnectEscape(const std::function<void()>& slot)
{
    return signals->escape.connect(slot);
}

void Root::OverrideEscape(const LuaPlus::LuaObject& function)
{
    // Only slots connected so far are dropped; one connected later answers Escape alongside the
    // function.
    signals->escape.disconnect_all_slots();
    escapeFunction = function;
}

void Root::SetAspectRatio(uint32_t ratioWidth, uint32_t ratioHeight)
{
    aspectWidth = ratioWidth;
    aspectHeight = ratioHeight;
    // UpdateSize returns early on an unchanged size, so a new ratio alone would otherwise have no
    // effect.
    sizeDirty = true;
}

void Root::SetUseWindowSize(bool value, uint32_t otherWidth, uint32_t otherHeight)
{
    // No dirty mark is needed: the next UpdateSize compares the resulting size with the current
    // one.
    useWindowSize = value;
    wantedWidth = otherWidth;
    wantedHeight = otherHeight;
}

void Root::UpdateSize()
{
    uint32_t newWidth = wantedWidth;
    uint32_t newHeight = wantedHeight;
    if (useWindowSize) {
        const WindowHandler* const gui = WindowHandler::PeekInstance();
        newWidth = gui ? gui->GetScreenWidth() : 0;
        newHeight = gui ? gui->GetScreenHeight() : 0;
    }
    // Compared in 64 bits so that the initial -1 matches no unsigned size; the first update
    // therefore goes through even for 0 x 0.
    if (!sizeDirty && int64_t(newWidth) == width && int64_t(newHeight) == height)
        return;
    width = static_cast<int32_t>(newWidth);
    height = static_cast<int32_t>(newHeight);
    int32_t x = 0;
    int32_t y = 0;
    uint64_t contentWidth = newWidth;
    uint64_t contentHeight = newHeight;
    if (aspectWidth != 0 && aspectHeight != 0) {
        // 64-bit products: a large ratio must not wrap.
        const uint64_t byHeight = uint64_t(aspectWidth) * newHeight;
        const uint64_t byWidth = uint64_t(aspectHeight) * newWidth;
        // Cross products compare the ratios without rounding. 4:3 in 1920 x 1080 gives 4320 <
        // 5760, so the width becomes 4320 / 3 = 1440 with x = 240. 16:9 in 1280 x 1024 gives 16384
        // > 11520, so the height becomes 11520 / 16 = 720 with y = 152. Equal products fill the
        // root.
        if (byHeight < byWidth) {
            contentWidth = byHeight / aspectHeight;
            x = static_cast<int32_t>((newWidth - contentWidth) / 2);
        } else if (byWidth < byHeight) {
            contentHeight = byWidth / aspectWidth;
            y = static_cast<int32_t>((newHeight - contentHeight) / 2);
        }
    }
    content->SetPosition(x, y);
    // Equal minimum and maximum pin the content to exactly this size.
    content->SetMinimumSize(static_cast<uint32_t>(contentWidth), static_cast<uint32_t>(contentHeight));
    content->SetMaximumSize(static_cast<uint32_t>(contentWidth), static_cast<uint32_t>(contentHeight));
    content->MarkGlobalGeometryDirty();
    // The background spans the whole root, bars included, unlike the content.
    background->SetMinimumSize(newWidth, newHeight);
    background->SetMaximumSize(newWidth, newHeight);
    sizeDirty = false;
}

void Root::Render(bool drawToTexture)
{
    UpdateSize();
    {
        using namespace DPY::Helper;
        // These states hold until the block ends. The queued quads are flushed inside it, since
        // later they would be drawn under other states.
        const AlphaTestStackChange alphaTest(0);
        const BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
        const DepthWriteStackChange depthWrite(false);
        const DepthTestStackChange depthTest(false);
        const FogStackChange fog(0, 0, 0.0f, 0.0f, 0.0f);
        const ConstColorStackChange constant(0xFFFFFFFFu);
        WindowHandler* const gui = WindowHandler::PeekInstance();
        WidgetRect whole;
        // A negative size would turn into a huge unsigned one, so it is raised to 0.
        whole.width = static_cast<uint32_t>(std::max(width, 0));
        whole.height = static_cast<uint32_t>(std::max(height, 0));
        if (gui) {
            gui->SetViewport(whole, drawToTexture);
            gui->SetClipRect(whole);
        }
        const WindowHandler::ScopedRootRect rootRect(gui, whole);
        // Drawn first so that the content lies over it.
        background->RenderIfVisible();
        content->RenderIfVisible();
        // Quads are queued only where the display holds the batch; asking for it
        // here each frame would take a reference a frame.
        if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
            quads->FlushRender();
    }
}

void Root::RenderToTexture(const std::string& textureName)
{
    // Must precede the check below, as the size is -1 until the first update.
    UpdateSize();
    if (width <= 0 || height <= 0)
        return;
    DPY::RenderToTextureHelper target(static_cast<uint32_t>(width), static_cast<uint32_t>(height), textureName);
    if (!target.PrepareRender(0))
        return;
    {
        // Alpha gets its own factors so the texture keeps proper coverage: 0.5 drawn over an empty
        // 0 stores 0.5, where the colour factors would store 0.5 * 0.5 = 0.25.
        const DPY::Helper::SeparateAlphaBlendingStackChange separate(DPY::Blend::BLEND_ONE,
                                                                     DPY::Blend::BLEND_INV_SRC_ALPHA);
        Render(true);
    }
    target.RestoreDefaultTargets();
    target.GetResultAsTexture();
}

void Root::RenderToTextureWithShrunkWidgetSize(const std::string& textureName)
{
    // An earlier call may have left a fixed size, so the children are first laid out against the
    // window again.
    SetUseWindowSize(true);
    UpdateSize();
    int64_t newWidth = 0;
    int64_t newHeight = 0;
    for (Widget* const child : *content->GetChildren()) {
        child->RecomputeLayoutIfDirty();
        const WidgetRect& geometry = child->GetGeometry();
        // Measures the far edge from the content's origin, not the child's size: x = 10 with width
        // 200 needs 210. The 64-bit sum cannot overflow.
        newWidth = std::max(newWidth, int64_t(geometry.x) + geometry.width);
        newHeight = std::max(newHeight, int64_t(geometry.y) + geometry.height);
    }
    // With no extent to shrink to, the window size stays in use. Otherwise the shrunk size remains
    // set after this call, until SetUseWindowSize changes it.
    if (newWidth > 0 && newHeight > 0)
        SetUseWindowSize(false, static_cast<uint32_t>(newWidth), static_cast<uint32_t>(newHeight));
    RenderToTexture(textureName);
}

void Root::Animate(float dt)
{
    const float clamped = std::min(dt, kMaxAdvance);
    // Adds the clamped step, so a frame of 2 seconds counts as 0.5 and this clock may fall behind
    // real time.
    elapsed += clamped;
    content->Animate(clamped);
    AdvanceTooltip(clamped);
}

DragAndDropper* Root::CreateDragAndDropper(const std::string& driverName, DraggedItem* item)
{
    std::unique_ptr<DragAndDropper>& slot = dragAndDroppers[driverName];
    // Destroys the earlier dropper of that name, so pointers to it handed out before become
    // invalid. The root owns the new one.
    slot.reset(new DragAndDropper(item));
    return slot.get();
}

DragAndDropper* Root::FindDragAndDropper(const std::string& driverName) const
{
    const auto found = dragAndDroppers.find(driverName);
    return found == dragAndDroppers.end() ? nullptr : found->second.get();
}

} // namespace GUI
