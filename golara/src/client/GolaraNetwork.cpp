#include "client/GolaraNetwork.h"

#include "client/GolaraActionHandler.h"
#include "common/IngameStatus.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"

namespace Golara {

Network::Network()
    : Zandor::Network("Soccer")
{
    // The base's constructor made the base's handler.
    CreateActionHandler();
}

Network::~Network() = default;

void Network::CreateActionHandler()
{
    SetActionHandler(new ActionHandler(*this));
}

void Network::OnIngameStatus(IngameStatus& status)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    status.ToLua(table);
    CallLuaCallback("OnIngameStatus", table);
}

} // namespace Golara
