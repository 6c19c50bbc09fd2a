#include "gui/WindowHandler.h"

#include <algorithm>

#include "ipt/Input.h"
#include "luaplus/LuaObject.h"
#include "sys/Log.h"

namespace GUI {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GUI");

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
    gui.CreateTable(rootName.c_str()).SetLightUserData("__object", this);
}

void Root::Advance(float dt)
{
    elapsed += std::min(dt, kMaxAdvance);
}

void RootHandler::Push(Root* root)
{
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

WindowHandler::~WindowHandler() = default;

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
