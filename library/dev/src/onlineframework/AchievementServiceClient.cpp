/*
 * Carries achievement requests from Lua to the service and turns the answers back into Lua calls.
 * The client's script methods narrow or convert their arguments, send the request and return its
 * correlator; the response handler later calls a function of the same table with that correlator
 * first, so a script can match answer to request. Errors and timeouts take the same route under
 * names of their own, shared by all requests of this client.
 */
#include "library/dev/src/onlineframework/AchievementServiceClient.h"

#include <lua.hpp>

#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/onlineframework/LuaArguments.h"

namespace OnlineFramework {

namespace {

// Drops the high half and reads the rest as signed: 4294967301 becomes 5, and 4294967295 becomes
// -1.
std::int32_t AchievementLowWord(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Every number of the table, in its iteration order; other values are left out.
std::vector<std::int64_t> AchievementIdsFromLua(const LuaPlus::LuaObject& table)
{
    std::vector<std::int64_t> ids;
    // A missing or wrong argument counts as an empty list and raises no error here.
    if (!table.IsTable())
        return ids;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next())
        if (it.GetValue().IsNumber())
            ids.push_back(LuaPlus::NumberTo<std::int64_t>(it.GetValue().GetNumber()));
    return ids;
}

void SetAchievementText(LuaPlus::LuaObject& table, const char* key, const std::string& text)
{
    // The length is passed along, so a zero byte inside the text does not cut it short.
    table.SetString(key, text.data(), static_cast<int>(text.size()));
}

} // namespace

void AchievementServiceResponseHandler::GetAchievementDatasForFXByAvatar(
    unsigned int correlator, const std::vector<JavaNET::AchievementService::AchievementForFX>& result)
{
    // The list has to be built inside a Lua state; without one the answer is dropped and no
    // callback runs.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    LuaPlus::LuaObject list;
    list.AssignNewTable(state, static_cast<int>(result.size()));
    // Lua arrays start at 1, so the first achievement goes to index 1 and the order of the answer
    // is kept. An empty answer still reaches the script, as an empty table.
    int index = 1;
    for (const JavaNET::AchievementService::AchievementForFX& achievement : result) {
        // The 7 matches the seven named fields set below; keep it in step when a field is added.
        LuaPlus::LuaObject entry = list.CreateTable(index++, 0, 7);
        entry.SetNumber("achievementId", static_cast<double>(achievement.achievementId));
        SetAchievementText(entry, "iconCode", achievement.iconCode);
        entry.SetNumber("nbPoints", achievement.nbPoints);
        SetAchievementText(entry, "achievementCode", achievement.achievementCode);
        SetAchievementText(entry, "achievementText", achievement.achievementText);
        SetAchievementText(entry, "titleCode", achievement.titleCode);
        SetAchievementText(entry, "titleText", achievement.titleText);
    }
    CallBack(OFW_LUA_SITE("", "GetAchievementDatasForFXByAvatarCbk", "GetAchievementDatasForFXByAvatar:"),
             correlator, list);
}

void AchievementServiceResponseHandler::GetTranslatedTitleByAvatar(unsigned int correlator, const std::string& result)
{
    CallBack(OFW_LUA_SITE("", "GetTranslatedTitleByAvatarCbk", "GetTranslatedTitleByAvatar:"), correlator, result);
}

// The correlator is the script's means of telling which request failed, since the callback name
// does not say it.
void AchievementServiceResponseHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                                    const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "AchievementError", "AchievementError:"), correlator, errorType, errorCode, details);
}

void AchievementServiceResponseHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "AchievementTimeout", "AchievementTimeout:"), correlator);
}

void AchievementServiceClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    // Registered as a functor because it reads the raw Lua stack, which the list argument needs;
    // the methods below get their arguments converted from their C++ signatures.
    table.RegisterObjectFunctor("GetAchievementDatasForFXByAvatar",
                                &AchievementServiceClient::GetAchievementDatasForFXByAvatarLUA);
    table.RegisterObjectDirect("GetTranslatedTitleByAvatar", this,
                               &AchievementServiceClient::GetTranslatedTitleByAvatarLUA);
    table.RegisterObjectDirect("PlayEmote", this, &AchievementServiceClient::PlayEmoteLUA);
    table.RegisterObjectDirect("TalkToNPC", this, &AchievementServiceClient::TalkToNPCLUA);
    AdoptTable(table);
}

int AchievementServiceClient::GetAchievementDatasForFXByAvatarLUA(lua_State* L)
{
    // Argument 1 is the table itself, from the colon call, so the script's own arguments start at
    // 2.
    const std::int32_t avatar = AchievementLowWord(LuaPlus::NumberTo<std::int64_t>(LuaPlus::CheckNumber(L, 2)));
    std::size_t length = 0;
    const char* const text = LuaPlus::CheckString(L, 3, &length);
    const std::vector<std::int64_t> ids = AchievementIdsFromLua(ArgumentObject(L, 4));
    // The correlator goes back as the single Lua result, hence the return of 1.
    lua_pushnumber(L, GetAchievementDatasForFXByAvatar(avatar, std::string(text, length), ids));
    return 1;
}

unsigned int AchievementServiceClient::GetTranslatedTitleByAvatarLUA(std::int64_t avatarId, std::string first,
                                                                     std::string second)
{
    return GetTranslatedTitleByAvatar(AchievementLowWord(avatarId), first, second);
}

unsigned int AchievementServiceClient::PlayEmoteLUA(std::int64_t avatarId, std::int64_t emote)
{
    const auto kind = static_cast<JavaNET::AchievementService::EmoteKind>(AchievementLowWord(emote));
    return PlayEmote(AchievementLowWord(avatarId), kind);
}

unsigned int AchievementServiceClient::TalkToNPCLUA(std::int64_t avatarId, std::int64_t npcId, std::string kind)
{
    // The NPC id's low 32 bits, widened without sign.
    const std::int64_t npc = static_cast<std::uint32_t>(npcId);
    // The comparison is exact and case-sensitive, so "f" and an empty text both give 0.
    const auto flag = static_cast<JavaNET::AchievementService::TalkKind>(kind == "F" ? 1 : 0);
    return TalkToNPC(AchievementLowWord(avatarId), npc, flag);
}

} // namespace OnlineFramework
