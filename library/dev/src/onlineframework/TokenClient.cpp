/*
 * Sends token-count requests for the scripts and turns the replies into Lua tables.
 * GetTokenCountLUA records the correlator together with the avatar id once the proxy call has
 * returned it, and the reply handler looks that record up again before it touches Lua. Errors and
 * time-outs are passed to the log helpers.
 */
#include "library/dev/src/onlineframework/TokenClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

// The map is ordered: the list comes out by ascending kind.
void TokenRequestHandler::GetTokenCount(unsigned int correlator,
                                        const std::map<JavaNET::TokenService::TokenType, std::int32_t>& result)
{
    // A reply with no remembered request is dropped before any Lua work.
    if (!FindRequest(correlator))
        return;
    const LuaPlus::LuaObject scripts = FindLuaTable(GetCallbackTable().GetState(), {"Meridel", "Token"});
    if (GetLuaField(scripts, "TokenCountReceived").IsFunction()) {
        LuaPlus::LuaObject tokens;
        tokens.AssignNewTable(scripts.GetState(), static_cast<int>(result.size()));
        // Lua lists start at 1: kinds 2 and 7 with counts 5 and 1 give {tokenType=2, count=5} at 1
        // and {tokenType=7, count=1} at 2.
        int index = 1;
        for (const auto& [kind, count] : result) {
            LuaPlus::LuaObject entry = tokens.CreateTable(index++, 0, 2);
            entry.SetInteger("tokenType", static_cast<std::int32_t>(kind));
            entry.SetInteger("count", count);
        }
        CallLuaField(scripts, OFW_LUA_SITE("Meridel.Token", "TokenCountReceived", nullptr), tokens, correlator);
    }
    // Also reached when the scripts define no TokenCountReceived, so an answered request does not
    // stay remembered.
    EndRequest(correlator);
}

void TokenRequestHandler::HandleError(unsigned int correlator, int, int errorCode, const std::string& details)
{
    LogError(correlator, errorCode, details);
}

void TokenRequestHandler::HandleTimeout(unsigned int correlator)
{
    LogTimeout(correlator);
}

void TokenClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetTokenCount", &TokenClient::GetTokenCountLUA);
    AdoptTable(table);
}

int TokenClient::GetTokenCountLUA(lua_State* L)
{
    const std::int32_t avatarId = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    const unsigned int correlator = GetTokenCount(avatarId, second);
    GetHandler().AddRequest(correlator, avatarId);
    PushCorrelator(L, correlator);
    return 1;
}

} // namespace OnlineFramework
