/*
 * Keeps what must survive a switch between city and sport, and offers it to the scripts as the
 * global table "SessionInfo". SetFromLuaTable fills the session from a saved table, the handlers
 * below read and change it one value at a time, and CreateLuaTable ties each handler to its script
 * name. The game type and the players' records are not kept here but in the hub's city-to-game
 * record, which is looked up afresh on each use and may be absent. Mission data is filed under the
 * hub's avatar id, not the session's own avatarId.
 */
#include "arbor/src/client/SessionInfo.h"

#include <cmath>

#include <lua.hpp>

#include "arbor/src/client/ClientLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaCheckedInteger.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/CityToGameInfo.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Arbor {
namespace Client {

OnlineFramework::CityToGameInfo* SessionInfo::GetCityToGameInfo()
{
    // PeekInstance may answer null, so each caller tests the record before using it. The record
    // belongs to the hub's game server client, so the pointer should not be kept beyond the call.
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    return hub ? &hub->GetGameServerClient().GetCityToGameInfo() : nullptr;
}

std::uint32_t SessionInfo::GetHubAvatarId()
{
    const OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    // Without a hub the id is 0, and the mission handlers then work under that id.
    return hub ? hub->GetAvatarId() : 0;
}

// Position and angles are set together with the flag, so a point marked as present has both.
void SessionInfo::SetReturnPoint(const SPM::V3d& position, const SPM::V3d& angles)
{
    hasReturnPoint = true;
    returnPointPosition = position;
    returnPointAngles = angles;
}

void SessionInfo::ResetReturnPoint()
{
    hasReturnPoint = false;
    returnPointPosition = SPM::V3d();
    returnPointAngles = SPM::V3d();
}

// Clears only the state of the current visit: welcome mode, previous level, game record, return
// point, missions and chat. The avatar id, login, session id, team names, tournament values and
// string attributes keep their values.
void SessionInfo::Reset()
{
    welcomePlayerMode = false;
    avatarPreviousLvl = 0;
    // With no hub there is no record to clear, and the rest of the reset goes on.
    if (OnlineFramework::CityToGameInfo* const record = GetCityToGameInfo())
        record->Reset();
    ResetReturnPoint();
    missionsData.Reset();
    chatData.Reset();
}

// Restores the session from a saved table, field by field in the order written. An exception ends
// the reading at that point: if "diffTime" throws, avatarId, avatarPreviousLvl and serverDate are
// already new, while sessionId and the fields after it keep their earlier values.
void SessionInfo::SetFromLuaTable(const LuaPlus::LuaObject& table)
{
    try {
        avatarId = LuaPlus::GetCheckedIntegerField<std::uint32_t>(table, "avatarId", 0);
        avatarPreviousLvl = LuaPlus::GetCheckedIntegerField<std::int32_t>(table, "avatarPreviousLvl", 0);
        serverDate = LuaPlus::GetCheckedIntegerField<std::uint32_t>(table, "serverDate", 0);
        diffTime = LuaPlus::GetCheckedIntegerField<std::int32_t>(table, "diffTime", 0);
        // The current partition is its own default, so a table without this key leaves it alone,
        // whereas the other integers fall back to 0.
        loginPartition = LuaPlus::GetCheckedIntegerField<std::int32_t>(table, "loginPartition", loginPartition);
        sessionId = LuaPlus::GetCheckedIntegerField<std::int32_t>(table, "sessionId", 0);

        levelName = LUA::GetStringField(table, "levelName", std::string());
        currentLogin = LUA::GetStringField(table, "currentLogin", std::string());

        // Cleared first, so that a table without a point does not leave the coordinates of an
        // earlier one behind.
        ResetReturnPoint();
        const LuaPlus::LuaObject hasPoint = table.GetByName("hasReturnPoint");
        // Only a boolean true counts; a number 1 or a text "true" leaves the session without a
        // return point.
        hasReturnPoint = hasPoint.IsBoolean() && hasPoint.GetBoolean();
        if (hasReturnPoint) {
            returnPointPosition = LUA::GetV3d(table.GetByName("returnPoint"));
            returnPointAngles = LUA::GetV3d(table.GetByName("returnPointAngles"));
        }

        // Both values are read before the record is touched, so a throw on "gameTypeId" cannot
        // leave the record with a new type beside an old id.
        const std::string gameType = LUA::GetStringField(table, "gameType", std::string());
        const auto gameTypeId = LuaPlus::GetCheckedIntegerField<std::uint32_t>(table, "gameTypeId", 0);
        if (OnlineFramework::CityToGameInfo* const record = GetCityToGameInfo()) {
            record->SetGameType(gameType);
            record->SetGameTypeId(gameTypeId);
        }

        screenToGo = LuaPlus::GetCheckedIntegerField<std::int32_t>(table, "screenToGo", 0);

        // Emptied before the table is looked at, so a save without "avatars" gives an empty map
        // and not the previous one.
        avatars.clear();
        const LuaPlus::LuaObject saved = table.GetByName("avatars");
        if (saved.IsTable()) {
            OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
            for (LuaPlus::LuaTableIterator entry(saved); entry; entry.Next()) {
                // The keys are the avatar ids, so an entry under a text key has no id to be filed
                // under and is passed over.
                if (!entry.GetKey().IsNumber())
                    continue;
                // Without a hub the id is still entered, with a default-built description, so the
                // map has the same ids either way.
                const auto id = LuaPlus::CheckedInteger<std::uint32_t>(entry.GetKey().GetNumber(), "avatars");
                // The login client reads the description (it knows the zone names).
                avatars.emplace(id, hub ? hub->GetLoginClient().GetAvatarInfosFromLua(entry.GetValue())
                                        : MESSAGE::LoginService::AvatarInformations());
            }
        }
    } catch (const LuaPlus::LuaException& exception) {
        // A LuaException stops here and is only logged and reported; the caller gets no sign that
        // the session was read in part.
        SYS_LOG_ERROR(GetLogger(), "SessionInfo", "SetFromLuaTable");
        LUA::ReportException(exception);
    }
}

namespace {

// The handlers share one shape: the session comes bound from CreateLuaTable, the script's own
// arguments begin at stack index 2, and the returned int is the number of results left on the
// stack.
int SessionGetAvatarId(SessionInfo& session, lua_State* L)
{
    lua_pushnumber(L, session.GetAvatarId());
    return 1;
}

int SessionGetGameType(SessionInfo&, lua_State* L)
{
    const OnlineFramework::CityToGameInfo* const record = SessionInfo::GetCityToGameInfo();
    // A script gets an empty string when there is no hub, never nil, so it can compare the result
    // without a test.
    lua_pushstring(L, record ? record->GetGameType().c_str() : "");
    return 1;
}

int SessionGetGameTypeId(SessionInfo&, lua_State* L)
{
    const OnlineFramework::CityToGameInfo* const record = SessionInfo::GetCityToGameInfo();
    lua_pushnumber(L, record ? record->GetGameTypeId() : 0);
    return 1;
}

int SessionSetGameType(SessionInfo&, lua_State* L)
{
    const char* const type = luaL_checkstring(L, 2);
    // Both arguments are checked before the record is looked up, so a wrong one is an error even
    // when there is no hub to store it.
    const std::uint32_t id = LuaPlus::CheckIntegral<std::uint32_t>(L, 3);
    if (OnlineFramework::CityToGameInfo* const record = SessionInfo::GetCityToGameInfo()) {
        record->SetGameType(type);
        record->SetGameTypeId(static_cast<std::uint32_t>(id));
    }
    return 0;
}

int SessionResetCityToSportInfo(SessionInfo&, lua_State*)
{
    if (OnlineFramework::CityToGameInfo* const record = SessionInfo::GetCityToGameInfo())
        record->Reset();
    return 0;
}

int SessionGetCurrentLogin(SessionInfo& session, lua_State* L)
{
    lua_pushstring(L, session.GetCurrentLogin().c_str());
    return 1;
}

int SessionGetSessionId(SessionInfo& session, lua_State* L)
{
    lua_pushnumber(L, session.GetSessionId());
    return 1;
}

int SessionGetScreenToGo(SessionInfo& session, lua_State* L)
{
    lua_pushnumber(L, session.GetScreenToGo());
    return 1;
}

int SessionSetLevelName(SessionInfo& session, lua_State* L)
{
    session.SetLevelName(luaL_checkstring(L, 2));
    return 0;
}

int SessionGetAvatar(SessionInfo&, lua_State* L)
{
    const auto id = LuaPlus::CheckIntegral<std::uint32_t>(L, 2);
    const OnlineFramework::CityToGameInfo* const record = SessionInfo::GetCityToGameInfo();
    // The default-built iterator only fills the other branch of the conditional. It must not be
    // compared with end(), which is why the next test asks for the record first.
    const auto found = record ? record->GetPlayers().find(id) : OnlineFramework::CityToGameInfo::Players::const_iterator();
    if (!record || found == record->GetPlayers().end()) {
        // An unknown avatar and a missing record look the same to the script: nil.
        lua_pushnil(L);
        return 1;
    }
    const MESSAGE::GameServerService::AvatarInfo& info = found->second;
    // Room for the seven named fields is set aside at once. Each value is pushed on top of the
    // table, hence the index -2, and lua_setfield pops it, so the table is back on top at the end.
    lua_createtable(L, 0, 7);
    lua_pushstring(L, info.name.c_str());
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, info.sportLevel);
    lua_setfield(L, -2, "sportLevel");
    lua_pushnumber(L, info.sportProgression);
    lua_setfield(L, -2, "sportProgression");
    lua_pushnumber(L, info.sportRankingPoints);
    lua_setfield(L, -2, "sportRankingPoints");
    lua_pushstring(L, info.grade.c_str());
    lua_setfield(L, -2, "grade");
    lua_pushnumber(L, info.clubId);
    lua_setfield(L, -2, "clubId");
    lua_pushstring(L, info.clubName.c_str());
    lua_setfield(L, -2, "clubName");
    return 1;
}

int SessionSetChatData(SessionInfo& session, lua_State* L)
{
    // The script learns from the boolean whether its argument was taken; anything but a table
    // leaves the stored chat data as it was.
    const bool isTable = lua_type(L, 2) == LUA_TTABLE;
    if (isTable)
        session.GetChatData().BuildFromLua(OnlineFramework::ArgumentObject(L, 2));
    lua_pushboolean(L, isTable);
    return 1;
}

int SessionGetChatData(SessionInfo& session, lua_State* L)
{
    session.GetChatData().BuildLuaTable(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

int SessionHasChatData(SessionInfo& session, lua_State* L)
{
    lua_pushboolean(L, session.GetChatData().IsStored());
    return 1;
}

int SessionResetChatData(SessionInfo& session, lua_State*)
{
    session.GetChatData().Reset();
    return 0;
}

int SessionResetReturnPoint(SessionInfo& session, lua_State*)
{
    session.ResetReturnPoint();
    return 0;
}

int SessionHasReturnPoint(SessionInfo& session, lua_State* L)
{
    lua_pushboolean(L, session.HasReturnPoint());
    return 1;
}

int SessionGetReturnPointPosition(SessionInfo& session, lua_State* L)
{
    LUA::PushVectorTable(L, session.GetReturnPointPosition());
    return 1;
}

int SessionGetReturnPointAngles(SessionInfo& session, lua_State* L)
{
    LUA::PushVectorTable(L, session.GetReturnPointAngles());
    return 1;
}

int SessionSetWelcomePlayerMode(SessionInfo& session, lua_State* L)
{
    // Checked strictly because lua_toboolean would read 0 or any text as true.
    luaL_checktype(L, 2, LUA_TBOOLEAN);
    session.SetWelcomePlayerMode(lua_toboolean(L, 2) != 0);
    return 0;
}

int SessionIsWelcomePlayerMode(SessionInfo& session, lua_State* L)
{
    lua_pushboolean(L, session.IsWelcomePlayerMode());
    return 1;
}

// A sport's scripts ask it to know where leaving goes: the city's save
// before the switch set it.
int SessionIsBackFromSport(SessionInfo& session, lua_State* L)
{
    lua_pushboolean(L, session.IsBackFromSport());
    return 1;
}

int SessionGetServerDate(SessionInfo& session, lua_State* L)
{
    lua_pushnumber(L, session.GetServerDate());
    return 1;
}

int SessionGetDiffTime(SessionInfo& session, lua_State* L)
{
    lua_pushnumber(L, session.GetDiffTime());
    return 1;
}

int SessionSetLastTournamentRound(SessionInfo& session, lua_State* L)
{
    session.SetLastTournamentRound(LuaPlus::CheckIntegral<std::int32_t>(L, 2));
    return 0;
}

int SessionGetLastTournamentRound(SessionInfo& session, lua_State* L)
{
    lua_pushnumber(L, session.GetLastTournamentRound());
    return 1;
}

int SessionSetTournamentMaxRounds(SessionInfo& session, lua_State* L)
{
    session.SetTournamentMaxRounds(LuaPlus::CheckIntegral<std::int32_t>(L, 2));
    return 0;
}

int SessionGetTournamentMaxRounds(SessionInfo& session, lua_State* L)
{
    lua_pushnumber(L, session.GetTournamentMaxRounds());
    return 1;
}

int SessionSetResultTimeout(SessionInfo& session, lua_State* L)
{
    session.SetTournamentResultDisplayTimeout(LuaPlus::CheckIntegral<std::int64_t>(L, 2));
    return 0;
}

int SessionGetResultTimeout(SessionInfo& session, lua_State* L)
{
    // Lua takes the 64-bit value as a lua_Number. Where that is a double, whole numbers are exact
    // up to 9007199254740992 (2^53), and larger ones may be rounded.
    lua_pushnumber(L, static_cast<lua_Number>(session.GetTournamentResultDisplayTimeout()));
    return 1;
}

int SessionSetTeamsNames(SessionInfo& session, lua_State* L)
{
    // The check stands before the vector is built: a Lua error raised by longjmp would skip its
    // destructor.
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<std::string> names;
    // Entries that are not strings are left out and the table's keys are not kept. From {"A", 5,
    // "B"} two names remain, which GetTeamsNames hands back under the keys 1 and 2. An empty table
    // clears the list.
    for (LuaPlus::LuaTableIterator entry(OnlineFramework::ArgumentObject(L, 2)); entry; entry.Next())
        if (entry.GetValue().IsString())
            names.emplace_back(entry.GetValue().GetString());
    session.SetTeamsNames(names);
    return 0;
}

int SessionGetTeamsNames(SessionInfo& session, lua_State* L)
{
    const std::vector<std::string>& names = session.GetTeamsNames();
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // lua_rawseti pops the name and stores it under i + 1, since Lua arrays start at 1:
        // names[0] goes to key 1.
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int SessionSetMissionsData(SessionInfo& session, lua_State* L)
{
    // Unlike the chat setter, this one ignores a wrong argument without telling the script.
    if (lua_type(L, 2) == LUA_TTABLE)
        session.GetMissionsData().ReadFromLua(OnlineFramework::ArgumentObject(L, 2), SessionInfo::GetHubAvatarId());
    return 0;
}

int SessionGetMissionsData(SessionInfo& session, lua_State* L)
{
    // The id has to be the one used when the data was read in. If the hub has changed avatar in
    // between, the lookup is made for the new one.
    session.GetMissionsData().WriteToLua(LuaPlus::LuaState::CastState(L), SessionInfo::GetHubAvatarId()).Push(L);
    return 1;
}

int SessionHasMissionsData(SessionInfo& session, lua_State* L)
{
    lua_pushboolean(L, session.GetMissionsData().HasData(SessionInfo::GetHubAvatarId()));
    return 1;
}

int SessionResetMissionsData(SessionInfo& session, lua_State*)
{
    // Takes no avatar id, unlike the three handlers above.
    session.GetMissionsData().Reset();
    return 0;
}

int SessionSetFollowedMissions(SessionInfo& session, lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<std::uint32_t> ids;
    // The ids are gathered in a local list first, so an exception from the integer check leaves
    // the followed missions unchanged. Entries that are not numbers are skipped.
    for (LuaPlus::LuaTableIterator entry(OnlineFramework::ArgumentObject(L, 2)); entry; entry.Next())
        if (entry.GetValue().IsNumber())
            ids.push_back(LuaPlus::CheckedArgumentInteger<std::uint32_t>(entry.GetValue().GetNumber(), 2));
    session.SetFollowedMissions(ids);
    return 0;
}

int SessionGetFollowedMissions(SessionInfo& session, lua_State* L)
{
    const std::vector<std::uint32_t>& ids = session.GetFollowedMissions();
    // The same numbering as the team names: ids[0] becomes entry 1, and no followed missions give
    // an empty table, not nil.
    lua_createtable(L, static_cast<int>(ids.size()), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        lua_pushnumber(L, ids[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int SessionGetGhostFile(SessionInfo& session, lua_State* L)
{
    lua_pushstring(L, session.GetGhostFile().c_str());
    return 1;
}

int SessionSetGhostFile(SessionInfo& session, lua_State* L)
{
    session.SetGhostFile(luaL_checkstring(L, 2));
    return 0;
}

int SessionGetLoadingScreenName(SessionInfo& session, lua_State* L)
{
    lua_pushstring(L, session.GetLoadingScreenName().c_str());
    return 1;
}

int SessionSetLoadingScreenName(SessionInfo& session, lua_State* L)
{
    session.SetLoadingScreenName(luaL_checkstring(L, 2));
    return 0;
}

int SessionReset(SessionInfo& session, lua_State*)
{
    // The script's reset is the partial one of SessionInfo::Reset, so the login and the string
    // attributes outlast it.
    session.Reset();
    return 0;
}

int SessionGetStringAttributes(SessionInfo& session, lua_State* L)
{
    lua_newtable(L);
    for (const auto& pair : session.GetStringAttributes()) {
        // The value is pushed with its length, so zero bytes inside it survive; the key goes
        // through c_str and would end at the first one.
        lua_pushlstring(L, pair.second.data(), pair.second.size());
        lua_setfield(L, -2, pair.first.c_str());
    }
    return 1;
}

int SessionSetStringAttributes(SessionInfo& session, lua_State* L)
{
    // The entries are set one by one and nothing is cleared beforehand, so an empty table changes
    // nothing.
    luaL_checktype(L, 2, LUA_TTABLE);
    // lua_isstring would accept numbers: only real strings count.
    for (LuaPlus::LuaTableIterator entry(OnlineFramework::ArgumentObject(L, 2)); entry; entry.Next())
        if (entry.GetKey().IsString() && entry.GetValue().IsString())
            session.SetStringAttribute(entry.GetKey().GetString(), entry.GetValue().GetString());
    return 0;
}

} // namespace

// Publishes the session to one Lua state. Each functor is registered with this raw pointer, so the
// session has to outlive the scripts' use of the table.
void SessionInfo::CreateLuaTable(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject table = globals.CreateTable("SessionInfo");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("GetAvatarId", this, &SessionGetAvatarId);
    table.RegisterObjectFunctor("GetGameType", this, &SessionGetGameType);
    table.RegisterObjectFunctor("GetGameTypeId", this, &SessionGetGameTypeId);
    table.RegisterObjectFunctor("SetGameType", this, &SessionSetGameType);
    table.RegisterObjectFunctor("ResetCityToSportInfo", this, &SessionResetCityToSportInfo);
    table.RegisterObjectFunctor("GetCurrentLogin", this, &SessionGetCurrentLogin);
    table.RegisterObjectFunctor("GetSessionId", this, &SessionGetSessionId);
    table.RegisterObjectFunctor("GetScreenToGo", this, &SessionGetScreenToGo);
    table.RegisterObjectFunctor("SetLevelName", this, &SessionSetLevelName);
    table.RegisterObjectFunctor("GetAvatar", this, &SessionGetAvatar);
    // The script names are what the scripts call and often differ from the handler's name, so
    // renaming a handler is free while changing a string breaks its callers. The chat query two
    // lines on has no "Meridel" in its name.
    table.RegisterObjectFunctor("SetMeridelChatSerializationData", this, &SessionSetChatData);
    table.RegisterObjectFunctor("GetMeridelChatSerializationData", this, &SessionGetChatData);
    table.RegisterObjectFunctor("HasChatSerializationData", this, &SessionHasChatData);
    table.RegisterObjectFunctor("ResetMeridelChatSerializationData", this, &SessionResetChatData);
    table.RegisterObjectFunctor("ResetReturnPoint", this, &SessionResetReturnPoint);
    table.RegisterObjectFunctor("HasReturnPoint", this, &SessionHasReturnPoint);
    table.RegisterObjectFunctor("GetReturnPointPosition", this, &SessionGetReturnPointPosition);
    table.RegisterObjectFunctor("GetReturnPointAngles", this, &SessionGetReturnPointAngles);
    table.RegisterObjectFunctor("SetWelcomePlayerMode", this, &SessionSetWelcomePlayerMode);
    table.RegisterObjectFunctor("IsWelcomePlayerMode", this, &SessionIsWelcomePlayerMode);
    table.RegisterObjectFunctor("IsBackFromSport", this, &SessionIsBackFromSport);
    table.RegisterObjectFunctor("GetServerDate", this, &SessionGetServerDate);
    table.RegisterObjectFunctor("GetDiffTime", this, &SessionGetDiffTime);
    table.RegisterObjectFunctor("SetLastTournamentRound", this, &SessionSetLastTournamentRound);
    table.RegisterObjectFunctor("GetLastTournamentRound", this, &SessionGetLastTournamentRound);
    table.RegisterObjectFunctor("SetTournamentMaxRounds", this, &SessionSetTournamentMaxRounds);
    table.RegisterObjectFunctor("GetTournamentMaxRounds", this, &SessionGetTournamentMaxRounds);
    // The last argument picks the handler, here one with a shorter name. A new entry needs both
    // its string and a handler with the same two parameters.
    table.RegisterObjectFunctor("SetTournamentResultDisplayTimeout", this, &SessionSetResultTimeout);
    table.RegisterObjectFunctor("GetTournamentResultDisplayTimeout", this, &SessionGetResultTimeout);
    table.RegisterObjectFunctor("SetTeamsNames", this, &SessionSetTeamsNames);
    table.RegisterObjectFunctor("GetTeamsNames", this, &SessionGetTeamsNames);
    table.RegisterObjectFunctor("SetMissionsSerializationData", this, &SessionSetMissionsData);
    table.RegisterObjectFunctor("GetMissionsSerializationData", this, &SessionGetMissionsData);
    table.RegisterObjectFunctor("HasMissionsSerializationData", this, &SessionHasMissionsData);
    table.RegisterObjectFunctor("ResetMissionsSerializationData", this, &SessionResetMissionsData);
    table.RegisterObjectFunctor("SetFollowedMissions", this, &SessionSetFollowedMissions);
    table.RegisterObjectFunctor("GetFollowedMissions", this, &SessionGetFollowedMissions);
    table.RegisterObjectFunctor("GetGhostFile", this, &SessionGetGhostFile);
    table.RegisterObjectFunctor("SetGhostFile", this, &SessionSetGhostFile);
    table.RegisterObjectFunctor("GetLoadingScreenName", this, &SessionGetLoadingScreenName);
    table.RegisterObjectFunctor("SetLoadingScreenName", this, &SessionSetLoadingScreenName);
    table.RegisterObjectFunctor("Reset", this, &SessionReset);
    table.RegisterObjectFunctor("GetCurStringAttributes", this, &SessionGetStringAttributes);
    table.RegisterObjectFunctor("SetCurStringAttributes", this, &SessionSetStringAttributes);
    // The attributes go onto the same table as the functions, after them, so scripts find both
    // under "SessionInfo".
    LSD::CreateLuaAttributesTable(table, attributes);
}

} // namespace Client
} // namespace Arbor
