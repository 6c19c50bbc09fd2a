/*
 * Adds two hub functions to the Lua table that the base level engine registers. Both only peek at
 * the hub, so a script call does not create one.
 */
#include "arbor/src/corvo/LevelEngine.h"

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Corvo {

LevelEngine::~LevelEngine() = default;

void LevelEngine::RegisterLuaMethods()
{
    Meridel::LevelEngine::RegisterLuaMethods();
    LuaPlus::LuaObject table = GetLuaObject();
    // The base registration has to come first; if it leaves no table, there is nothing to extend.
    if (!table.IsTable())
        return;
    table.RegisterObjectFunctor("SelectAvatar", this, &LevelEngine::LuaSelectAvatar);
    table.RegisterObjectFunctor("HandleNetworkMessages", this, &LevelEngine::LuaHandleNetworkMessages);
}

int LevelEngine::LuaSelectAvatar(LevelEngine&, lua_State* L)
{
    // Index 1 is the table of a colon call, so the id is at 2.
    const auto id = static_cast<std::uint32_t>(LuaPlus::CheckInteger(L, 2));
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    // Scripts get 0 when there is no hub.
    lua_pushnumber(L, hub ? hub->SetAvatarId(id) : 0);
    return 1;
}

int LevelEngine::LuaHandleNetworkMessages(LevelEngine&, lua_State*)
{
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance())
        hub->Update();
    return 0;
}

} // namespace Corvo
