/*
 * Lets scripts query the resource service and passes its answers back to script functions. Each
 * LUA method checks its arguments, sends the request and returns the correlator; the handler later
 * gives the same correlator as first argument to the callback. Single results are passed on as
 * they are, while a list of ids is first rebuilt as a Lua table.
 */
#include "library/dev/src/onlineframework/ResourceClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"

namespace OnlineFramework {

void ResourceClientHandler::CheckResourceAccess(unsigned int correlator, const bool& result)
{
    CallBack(OFW_LUA_SITE("", "CheckResourceAccess", nullptr), correlator, result);
}

void ResourceClientHandler::GetResourceIdByDescription(unsigned int correlator, const std::int64_t& result)
{
    CallBack(OFW_LUA_SITE("", "GetResourceIdByDescription", nullptr), correlator, result);
}

void ResourceClientHandler::GetAllAccessibleResourceIdByType(unsigned int correlator,
                                                             const std::vector<std::int64_t>& result)
{
    // The id table has to be created in a Lua state; without one there is nothing to build and the
    // callback is skipped.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    // A set keyed by the low 32 bits, as the scripts test membership.
    LuaPlus::LuaObject ids;
    ids.AssignNewTable(state);
    // Id 4294967301 (2^32 + 5) is stored under key 5 with the full 4294967301 as value, and
    // 2147483648 under key -2147483648. Ids that share their low 32 bits share a key, and the
    // later one stays. An empty result still gives the script a table, not nil.
    for (const std::int64_t id : result)
        ids.SetNumber(static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(id))),
                      static_cast<double>(id));
    CallBack(OFW_LUA_SITE("", "GetAllAccessibleResourceIdByType", "GetAllAccessibleResourceIdByType:"), correlator,
             ids);
}

void ResourceClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                        const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "ResourceError", nullptr), correlator, errorType, errorCode, details);
}

void ResourceClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "ResourceTimeout", nullptr), correlator);
}

void ResourceClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("CheckResourceAccess", &ResourceClient::CheckResourceAccessLUA);
    table.RegisterObjectFunctor("GetResourceIdByDescription", &ResourceClient::GetResourceIdByDescriptionLUA);
    table.RegisterObjectFunctor("GetAllAccessibleResourceIdByType", &ResourceClient::GetAllAccessibleResourceIdByTypeLUA);
    AdoptTable(table);
}

int ResourceClient::CheckResourceAccessLUA(lua_State* L)
{
    // Arguments start at stack index 2, because a colon call puts the table itself at index 1.
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    // Read as a Lua number and converted to 64 bits, so unlike the first two it is not limited to
    // 32.
    const std::int64_t third = LuaPlus::NumberTo<std::int64_t>(LuaPlus::CheckNumber(L, 4));
    lua_pushnumber(L, CheckResourceAccess(first, second, third));
    return 1;
}

int ResourceClient::GetResourceIdByDescriptionLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::string description = LuaPlus::CheckString(L, 3);
    // The script gets the correlator at once; the id itself arrives later through the handler.
    lua_pushnumber(L, GetResourceIdByDescription(first, description));
    return 1;
}

int ResourceClient::GetAllAccessibleResourceIdByTypeLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    lua_pushnumber(L, GetAllAccessibleResourceIdByType(first, second));
    return 1;
}

} // namespace OnlineFramework
