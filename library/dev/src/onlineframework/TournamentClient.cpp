/*
 * Carries tournament requests from Lua to the service proxy and the replies back through a second
 * handler. Each LUA method reads its arguments, makes one proxy call and returns that call's
 * number to the script. The reply overrides do no work of their own: they pass correlator and
 * result unchanged to the game-server handler held as a member. That member keeps its own
 * reference to the callback table, so RegisterLua and ResetScriptReferences must set and release
 * it along with the base class's.
 */
#include "library/dev/src/onlineframework/TournamentClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"

namespace OnlineFramework {

void TournamentClientHandler::GetResultForAvatar(unsigned int correlator,
                                                 const JavaNET::TournamentService::TournamentResultForAvatar& result)
{
    member.GetResultForAvatar(correlator, result);
}

void TournamentClientHandler::GetTournament(unsigned int correlator,
                                            const JavaNET::TournamentService::Tournament& result)
{
    member.GetTournament(correlator, result);
}

void TournamentClientHandler::GetTournamentRewards(
    unsigned int correlator, const std::vector<JavaNET::TournamentService::FullTournamentReward>& result)
{
    member.GetTournamentRewards(correlator, result);
}

void TournamentClientHandler::GetRequirementsForAvatar(
    unsigned int correlator, const JavaNET::TournamentService::RequirementsForAvatar& result)
{
    member.GetRequirementsForAvatar(correlator, result);
}

void TournamentClientHandler::GetTournamentPointTranslation(unsigned int correlator, const std::string& result)
{
    member.GetTournamentPointTranslation(correlator, result);
}

// Errors go through the same member as the replies, so both reach the scripts by the same callback
// table.
void TournamentClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                          const std::string& details)
{
    member.HandleError(correlator, errorType, errorCode, details);
}

void TournamentClientHandler::HandleTimeout(unsigned int correlator)
{
    member.HandleTimeout(correlator);
}

// Arguments are read as unsigned and then cast to the signed type the proxy takes, which keeps the
// 32 bits: 4294967295 goes out as -1. The script gets the number of the request, not the result,
// which arrives later through the handler.
int TournamentClient::GetResultForAvatarLUA(lua_State* L)
{
    const std::uint32_t first = CheckUnsigned(L, 2);
    const std::uint32_t second = CheckUnsigned(L, 3);
    lua_pushnumber(L, GetResultForAvatar(static_cast<std::int32_t>(first), static_cast<std::int32_t>(second)));
    return 1;
}

int TournamentClient::GetTournamentLUA(lua_State* L)
{
    const std::uint32_t tournament = CheckUnsigned(L, 2);
    lua_pushnumber(L, GetTournament(static_cast<std::int32_t>(tournament)));
    return 1;
}

int TournamentClient::GetTournamentRewardsLUA(lua_State* L)
{
    const std::uint32_t tournament = CheckUnsigned(L, 2);
    lua_pushnumber(L, GetTournamentRewards(static_cast<std::int32_t>(tournament)));
    return 1;
}

int TournamentClient::GetRequirementsForAvatarLUA(lua_State* L)
{
    const std::uint32_t first = CheckUnsigned(L, 2);
    const std::uint32_t second = CheckUnsigned(L, 3);
    lua_pushnumber(L, GetRequirementsForAvatar(static_cast<std::int32_t>(first), static_cast<std::int32_t>(second)));
    return 1;
}

namespace {

// A free function with typed parameters, for RegisterObjectDirect: the binding supplies the client
// and converts the script's arguments, so no stack index is read here, unlike in the LUA methods.
unsigned int GetTournamentPointTranslationTyped(TournamentClient& client, std::uint32_t first, std::uint32_t second,
                                                std::string text)
{
    return client.GetTournamentPointTranslation(static_cast<std::int32_t>(first), static_cast<std::int32_t>(second),
                                                text);
}

} // namespace

void TournamentClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetResultForAvatar", &TournamentClient::GetResultForAvatarLUA);
    table.RegisterObjectFunctor("GetTournament", &TournamentClient::GetTournamentLUA);
    table.RegisterObjectFunctor("GetTournamentRewards", &TournamentClient::GetTournamentRewardsLUA);
    table.RegisterObjectFunctor("GetRequirementsForAvatar", &TournamentClient::GetRequirementsForAvatarLUA);
    table.RegisterObjectDirect("GetTournamentPointTranslation", this, &GetTournamentPointTranslationTyped);
    AdoptTable(table);
    // The member makes the script calls, so it needs the table as well; AdoptTable alone does not
    // hand it over.
    GetHandler().GetMember().SetCallbackTable(table);
}

// Undoes both halves of RegisterLua. Without the second call the member would still hold the
// callback table after the base class has let go of its references.
void TournamentClient::ResetScriptReferences()
{
    BackEndClient::ResetScriptReferences();
    GetHandler().GetMember().ReleaseCallbackTable();
}

} // namespace OnlineFramework
