#include "gui/WindowHandler.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "gui/GuiLog.h"
#include "gui/ParsedXML.h"
#include "gui/TextureHandler.h"
#include "gui/Widget.h"
#include "gui/ResourceFileHandler.h"
#include "gui/WidgetRegister.h"
#include "gui/XMLManager.h"
#include "ipt/CommandCategory.h"
#include "lua/ErrorReport.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaObject.h"
#include "snd/SoundManager.h"
#include "sys/Log.h"

namespace GUI {

struct Root::EscapeSignal
{
    boost::signals2::signal<void()> signal;
};

Root::Root() : content(new implementation::RootContainer(this)), escape(new EscapeSignal)
{
    content->SetName("Root");
}

Root::~Root()
{
    // A script may keep the table: it must not reach the freed root.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
}

void Root::Register(const std::string& rootName, LuaPlus::LuaState* state)
{
    name = rootName;
    luaState = state;
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gui = globals["GUI"];
    if (!gui.IsTable())
        gui = globals.CreateTable("GUI");
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
    luaTable = gui.CreateTable(rootName.c_str());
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

boost::signals2::connection Root::ConnectEscape(const std::function<void()>& slot)
{
    return escape->signal.connect(slot);
}

void Root::OnQuit()
{
    escape->signal();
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

void Root::Advance(float dt)
{
    elapsed += std::min(dt, kMaxAdvance);
}

void RootHandler::Push(Root* root)
{
    if (!root)
        return;
    SYS_LOG_INFO(logger, "RootHandler", "Pushing \"%s\" on root stack", root->GetName().c_str());
    roots.push_back(root);
}

void RootHandler::Pop()
{
    if (roots.empty())
        return;
    SYS_LOG_INFO(logger, "RootHandler", "Popping \"%s\" from root stack", roots.back()->GetName().c_str());
    roots.pop_back();
}

void RootHandler::Remove(Root* root)
{
    if (roots.empty() || roots.back() == root)
        return;
    const auto found = std::find(roots.begin(), roots.end(), root);
    if (found != roots.end())
        roots.erase(found);
}

bool RootHandler::Contains(const Root* root) const
{
    return root && std::find(roots.rbegin(), roots.rend(), root) != roots.rend();
}

void RootHandler::Update()
{
    if (Root* const top = GetTop())
        top->Update();
}

void RootHandler::Draw()
{
    for (Root* root : roots)
        root->Draw();
}

WindowHandler::WindowHandler()
{
    WidgetRegister::GetInstance();
    implementation::ResourceFileHandler::GetInstance();
    TextureHandler::GetInstance();
    // The built-in classes are there for every screen file; the GUI
    // component registers them again, which changes nothing.
    RegisterWidgetClasses();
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

XMLManager& WindowHandler::GetXMLManager()
{
    if (!xmlManager)
        xmlManager.reset(new XMLManager);
    return *xmlManager;
}

IPT::CommandCategory& WindowHandler::GetCommandCategory()
{
    if (!category)
        category.reset(new IPT::CommandCategory("GUI"));
    return *category;
}

void WindowHandler::RegisterLuaMethods(LuaPlus::LuaState* state)
{
    luaState = state;
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    if (!globals["GUI"].IsTable())
        globals.CreateTable("GUI");
}

} // namespace GUI
