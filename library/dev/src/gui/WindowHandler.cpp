#include "gui/WindowHandler.h"

#include <algorithm>
#include <set>

#include <boost/signals2/signal.hpp>

#include "gui/GuiLog.h"
#include "gui/ParsedXML.h"
#include "gui/TextureHandler.h"
#include "gui/Widget.h"
#include "gui/ResourceFileHandler.h"
#include "gui/WidgetRegister.h"
#include "gui/XMLManager.h"
#include "ipt/Command.h"
#include "ipt/CommandCategory.h"
#include "ipt/DeviceManager.h"
#include "ipt/MouseDevice.h"
#include "luaplus/LuaState.h"
#include "lua/ErrorReport.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaObject.h"
#include "snd/SoundManager.h"
#include "sys/Log.h"

namespace GUI {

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

} // namespace

Root::Root() : content(new implementation::RootContainer(this)), signals(new Signals)
{
    content->SetName("Root");
    LiveRoots().insert(this);
}

Root* Root::FromLua(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    lua_getfield(L, index, "__object");
    void* const address = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    const auto live = LiveRoots().find(static_cast<const Root*>(address));
    if (live == LiveRoots().end())
        return nullptr;
    Root* const root = const_cast<Root*>(*live);
    if (!root->luaTable.IsTable() || root->luaTable.GetState() != LuaPlus::LuaState::CastState(L))
        return nullptr;
    root->luaTable.Push(L);
    const bool same = lua_rawequal(L, -1, index < 0 ? index - 1 : index) != 0;
    lua_pop(L, 1);
    return same ? root : nullptr;
}

Root::~Root()
{
    LiveRoots().erase(this);
    // A root deleted while on the stack would leave a dangling top.
    if (WindowHandler* const gui = WindowHandler::PeekInstance()) {
        RootHandler& stack = gui->GetRootHandler();
        if (stack.Contains(this)) {
            SYS_LOG_WARN(logger, "Root", "Root \"%s\" deleted while on the root stack", name.c_str());
            while (stack.Contains(this)) {
                if (stack.GetTop() == this)
                    stack.Pop();
                else
                    stack.RemoveRoot(this);
            }
        }
    }
    // A script may keep the table: it must not reach the freed root.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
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
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
    luaTable = gui.CreateTable(name.c_str());
    luaTable.SetLightUserData("__object", this);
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
        if (const std::vector<Widget*>* children = widget->GetChildren())
            pending.insert(pending.end(), children->rbegin(), children->rend());
    }
}

void Root::OnPushed()
{
    EmitThroughTree("pushed()");
    signals->pushed();
}

void Root::OnPopped()
{
    EmitThroughTree("popped()");
    signals->popped();
}

void Root::OnQuit()
{
    signals->escape();
}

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

void Root::SetAspectRatio(uint32_t ratioWidth, uint32_t ratioHeight)
{
    aspectWidth = ratioWidth;
    aspectHeight = ratioHeight;
    sizeDirty = true;
}

void Root::SetUseWindowSize(bool value, uint32_t otherWidth, uint32_t otherHeight)
{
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
        if (byHeight < byWidth) {
            contentWidth = byHeight / aspectHeight;
            x = static_cast<int32_t>((newWidth - contentWidth) / 2);
        } else if (byWidth < byHeight) {
            contentHeight = byWidth / aspectWidth;
            y = static_cast<int32_t>((newHeight - contentHeight) / 2);
        }
    }
    content->SetPosition(x, y);
    content->SetMinimumSize(static_cast<uint32_t>(contentWidth), static_cast<uint32_t>(contentHeight));
    content->SetMaximumSize(static_cast<uint32_t>(contentWidth), static_cast<uint32_t>(contentHeight));
    content->MarkGlobalGeometryDirty();
    sizeDirty = false;
}

void Root::Render(bool)
{
    UpdateSize();
}

LuaPlus::LuaObject Root::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state)
        return LuaPlus::LuaObject();
    if (luaTable.IsTable() && luaTable.GetState() == state)
        return luaTable;
    luaTable.AssignNewTable(state);
    luaTable.SetLightUserData("__object", this);
    return luaTable;
}

void Root::Animate(float dt)
{
    elapsed += std::min(dt, kMaxAdvance);
}

void RootHandler::UpdateFirstDrawn()
{
    firstDrawn = 0;
    for (std::size_t index = roots.size(); index > 0; --index) {
        if (roots[index - 1]->HidesRootsBelow()) {
            firstDrawn = index - 1;
            return;
        }
    }
}

void RootHandler::Push(Root* root)
{
    if (!root)
        return;
    SYS_LOG_INFO(logger, "RootHandler", "Pushing \"%s\" on root stack", root->GetName().c_str());
    root->OnPushed();
    roots.push_back(root);
    if (root->HidesRootsBelow())
        firstDrawn = roots.size() - 1;
}

void RootHandler::Pop()
{
    if (roots.empty()) {
        SYS_LOG_WARN(logger, "RootHandler", "Trying to pop from an empty root stack");
        return;
    }
    Root* const top = roots.back();
    SYS_LOG_INFO(logger, "RootHandler", "Popping \"%s\" from root stack", top->GetName().c_str());
    top->OnPopped();
    // The hook may have changed the stack; take this root off wherever it is.
    const auto found = std::find(roots.rbegin(), roots.rend(), top);
    if (found != roots.rend())
        roots.erase(std::next(found).base());
    UpdateFirstDrawn();
}

void RootHandler::PopAll()
{
    while (!roots.empty())
        Pop();
}

void RootHandler::RemoveRoot(Root* root)
{
    if (roots.empty() || roots.back() == root)
        return;
    const auto found = std::find(roots.begin(), roots.end(), root);
    if (found == roots.end())
        return;
    roots.erase(found);
    UpdateFirstDrawn();
}

bool RootHandler::Contains(const Root* root) const
{
    return root && std::find(roots.rbegin(), roots.rend(), root) != roots.rend();
}

void RootHandler::Update()
{
    Root* top = GetTop();
    while (top) {
        top->Update();
        if (GetTop() == top && quitQuery && quitQuery())
            top->OnQuit();
        Root* const next = GetTop();
        if (next == top)
            break;
        top = next;
    }
    if (top)
        if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
            devices->LockInput();
}

void RootHandler::RenderRoots()
{
    // A root's drawing may not change the stack, but copy to stay safe.
    const std::vector<Root*> drawn(roots.begin() + std::ptrdiff_t(std::min(firstDrawn, roots.size())), roots.end());
    for (Root* root : drawn)
        root->Render(false);
}

void RootHandler::AnimateTop(float dt)
{
    if (Root* const top = GetTop())
        top->Animate(dt);
}

WindowHandler::WindowHandler()
{
    WidgetRegister::GetInstance();
    implementation::ResourceFileHandler::GetInstance();
    TextureHandler::GetInstance();
    // The built-in classes are there for every screen file; the GUI
    // component registers them again, which changes nothing.
    RegisterWidgetClasses();
    rootHandler.SetQuitQuery([this] { return IsQuitTaken(); });
}

WindowHandler::~WindowHandler()
{
    TextureHandler::ReleaseInstance();
    implementation::ResourceFileHandler::ReleaseInstance();
    WidgetRegister::ReleaseInstance();
}

WidgetRect WindowHandler::MapRectToScreen(const WidgetRect& rectangle) const
{
    WidgetRect screen = rectangle;
    if (rightToLeft)
        screen.x = static_cast<int32_t>(screenWidth) - static_cast<int32_t>(rectangle.width) - rectangle.x;
    return screen;
}

bool WindowHandler::IsRectVisible(const WidgetRect& rectangle) const
{
    if (screenWidth == 0 || screenHeight == 0)
        return true;
    return int64_t(rectangle.x) + rectangle.width > 0 && rectangle.x < int64_t(screenWidth) &&
           int64_t(rectangle.y) + rectangle.height > 0 && rectangle.y < int64_t(screenHeight);
}

void WindowHandler::PlaySound(SND::AbstractSound* sound)
{
    if (sound)
        SYS_LOG_DEBUG(logger, "WindowHandler", "Playing sound %s", sound->GetName().c_str());
}

void WindowHandler::LogLuaError(Widget* widget, const std::string& callName, const LuaPlus::LuaException& error)
{
    LogLuaErrorWithoutHandler(widget, callName, error);
}

void WindowHandler::LogLuaErrorWithoutHandler(Widget* widget, const std::string& callName,
                                              const LuaPlus::LuaException& error)
{
    const ParsedXML* const document = widget ? widget->GetDocument() : nullptr;
    const std::string widgetName = widget ? widget->GetName() : std::string();
    const std::string fileName = document ? document->GetFileName() : std::string("<unknown>");
    SYS_LOG_ERROR(logger, "WindowHandler", "Error running LUA script on %s for widget %s from file %s\nError: %s",
                  callName.c_str(), widgetName.c_str(), fileName.c_str(), error.GetErrorMessage());
    LUA::ReportException(error);
}

bool WindowHandler::IsQuitTaken()
{
    // Without input devices nothing can be taken; creating them here would
    // start the input layer behind the game's back.
    if (!category && !IPT::DeviceManager::PeekInstance())
        return false;
    GetCommandCategory();
    return quitCommand && quitCommand->IsActivated();
}

XMLManager& WindowHandler::GetXMLManager()
{
    if (!xmlManager)
        xmlManager.reset(new XMLManager);
    return *xmlManager;
}

IPT::CommandCategory& WindowHandler::GetCommandCategory()
{
    if (!category) {
        category.reset(new IPT::CommandCategory("GUI::WindowHandler", "SHFT,ALT,CTRL"));
        quitCommand = &category->CreateBinaryCommand("GUI::quit");
    }
    return *category;
}

void WindowHandler::RegisterLuaMethods(LuaPlus::LuaState* state)
{
    luaState = state;
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gui = globals["GUI"];
    if (!gui.IsTable())
        gui = globals.CreateTable("GUI");
    gui.Register("PushRoot", *this, &WindowHandler::PushRootLua);
    gui.Register("PopRoot", *this, &WindowHandler::PopRootLua);
    gui.Register("PopDialog", *this, &WindowHandler::PopRootLua);
    gui.Register("PopAllRoots", *this, &WindowHandler::PopAllRootsLua);
    gui.Register("PopAllDialogs", *this, &WindowHandler::PopAllRootsLua);
    gui.Register("GetTopDialog", *this, &WindowHandler::GetTopDialogLua);
    gui.Register("GetMousePos", *this, &WindowHandler::GetMousePosLua);
}

int WindowHandler::PushRootLua(lua_State* L)
{
    // Anything but a root's own table (a widget's included) is ignored.
    if (Root* const root = Root::FromLua(L, 1))
        rootHandler.Push(root);
    return 0;
}

int WindowHandler::PopRootLua(lua_State*)
{
    rootHandler.Pop();
    return 0;
}

int WindowHandler::PopAllRootsLua(lua_State*)
{
    rootHandler.PopAll();
    return 0;
}

int WindowHandler::GetTopDialogLua(lua_State* L)
{
    Root* const top = rootHandler.GetTop();
    if (!top) {
        lua_pushnil(L);
        return 1;
    }
    top->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

int WindowHandler::GetMousePosLua(lua_State* L)
{
    int32_t x = 0;
    int32_t y = 0;
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance()) {
        x = devices->GetMouse().GetX();
        y = devices->GetMouse().GetY();
    }
    lua_pushnumber(L, MirrorX(x));
    lua_pushnumber(L, y);
    return 2;
}

} // namespace GUI
