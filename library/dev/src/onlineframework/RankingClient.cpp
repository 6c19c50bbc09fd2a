/*
 * Asks for an avatar's grade and hands the answer to a script together with that avatar. The
 * service's reply holds only the correlator and the grade, so the handler keeps a map from
 * correlator to avatar. An entry is added when the request is sent and removed by its reply, error
 * or time-out.
 */
#include "library/dev/src/onlineframework/RankingClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"

namespace OnlineFramework {

void RankingClientHandler::GetAvatarGrade(unsigned int correlator, const std::string& result)
{
    const auto pending = pendingGrades.find(correlator);
    if (pending == pendingGrades.end())
        return;  // timed out or never asked
    const std::uint32_t avatarId = pending->second;
    // The avatar is copied out first, since erasing invalidates the iterator.
    pendingGrades.erase(pending);
    CallBack(OFW_LUA_SITE("", "GetAvatarGradeCallback", "GetAvatarGradeCallback:"), avatarId, result, correlator);
}

void RankingClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                       const std::string& details)
{
    // Erasing a correlator that is not pending does nothing, so no lookup is needed.
    pendingGrades.erase(correlator);
    CallBack(OFW_LUA_SITE("", "RankingError", nullptr), correlator, errorType, errorCode, details);
}

void RankingClientHandler::HandleTimeout(unsigned int correlator)
{
    pendingGrades.erase(correlator);
    CallBack(OFW_LUA_SITE("", "RankingTimeout", nullptr), correlator);
}

void RankingClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetAvatarGrade", &RankingClient::GetAvatarGradeLUA);
    AdoptTable(table);
}

int RankingClient::GetAvatarGradeLUA(lua_State* L)
{
    const std::int32_t avatarId = CheckSigned(L, 2);
    const unsigned int correlator = GetAvatarGrade(avatarId);
    // Without this entry the reply would be dropped as unknown.
    GetHandler().AddPendingGrade(correlator, static_cast<std::uint32_t>(avatarId));
    lua_pushnumber(L, correlator);
    return 1;
}

} // namespace OnlineFramework
