/*
 * Gives scripts two requests about a club's president and hands the answers to global script
 * functions. A script calls a method of the registered table and gets a number back at once. The
 * answer reaches the handler later, and the handler calls the global named after the event, with
 * the correlator first and the data after it. Errors and timeouts go the same way, to ClubError
 * and ClubTimeout.
 */
#include "library/dev/src/onlineframework/ClubsClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"

namespace OnlineFramework {

void ClubsClientHandler::GetPresidentIdByClubId(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "GetPresidentIdByClubId", nullptr), correlator, result);
}

void ClubsClientHandler::GetPresidentByClubId(unsigned int correlator, const JavaNET::ClubsService::President& result)
{
    // The struct is flattened into two arguments, id before name, so the script gets no table
    // here.
    CallBack(OFW_LUA_SITE("", "GetPresidentByClubId", nullptr), correlator, result.id, result.name);
}

void ClubsClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "ClubError", nullptr), correlator, errorType, errorCode, details);
}

void ClubsClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "ClubTimeout", nullptr), correlator);
}

void ClubsClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetPresidentIdByClubId", &ClubsClient::GetPresidentIdByClubIdLUA);
    table.RegisterObjectFunctor("GetPresidentByClubId", &ClubsClient::GetPresidentByClubIdLUA);
    AdoptTable(table);
}

int ClubsClient::GetPresidentIdByClubIdLUA(lua_State* L)
{
    // The id is at index 2 because index 1 holds the table the method is called on.
    lua_pushnumber(L, GetPresidentIdByClubId(CheckSigned(L, 2)));
    return 1;
}

int ClubsClient::GetPresidentByClubIdLUA(lua_State* L)
{
    lua_pushnumber(L, GetPresidentByClubId(CheckSigned(L, 2)));
    return 1;
}

} // namespace OnlineFramework
