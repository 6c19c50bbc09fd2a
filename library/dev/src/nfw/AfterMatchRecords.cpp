/*
 * Turns the records of a match's start and end into Lua tables for the scripts, and reads player
 * statistics back from them. Statistics are held as a bare list of numbers; the converter passed
 * in gives them names on the way out and puts them back in order on the way in, so both directions
 * need the same converter. The final ranking record also needs the avatar bimap for its learn
 * results. A missing converter or bimap is logged, and the rest of the record is still written.
 */
#include "library/dev/src/nfw/AfterMatchRecords.h"

#include "library/dev/src/avatar/LearnResultToLua.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/nfw/GameStatisticsConverter.h"
#include "library/dev/src/nfw/LuaFields.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {
namespace Common {

namespace {

void LogNoConverter()
{
    SYS_LOG_ERROR(GetLogger(), "GameStatistics", "No game statistics converter was set! Do it now!");
}

void RankPairToLua(LuaPlus::LuaObject& table, const char* rankKey, const char* pointsKey, const RankPair& pair)
{
    table.SetNumber(rankKey, pair.rank);
    table.SetNumber(pointsKey, pair.rankingPoints);
}

// The table is taken by value because callers pass one fresh from CreateTable, a temporary that a
// non-const reference could not bind to. The regeneration value is serialized but not shown to the
// scripts.
void HealthInfoToLua(LuaPlus::LuaObject table, const HealthInfo& health)
{
    table.SetNumber("currentHealth", health.currentHealth);
    table.SetNumber("maxHealth", health.maxHealth);
    // Nil for a state without a name.
    if (const char* const state = HealthStateName(health.healthState))
        table.SetString("healthState", state);
    table.SetNumber("healthMalus", health.healthMalus);
}

} // namespace

StartingStatus::StartingStatus() = default;
StartingStatus::~StartingStatus() = default;

void StartingStatus::ToLua(LuaPlus::LuaObject table) const
{
    table.SetNumber("_numWantedPlayers", numWantedPlayers);
    table.SetNumber("_numPlayers", numPlayers);
    table.SetNumber("_numWantedSpectators", numWantedSpectators);
    table.SetNumber("_numSpectators", numSpectators);
    // Lua numbers are doubles here, which hold whole milliseconds exactly up to 2^53.
    table.SetNumber("_timeoutDate", static_cast<double>(timeoutDate));
}

GameStatistics::GameStatistics() = default;
GameStatistics::~GameStatistics() = default;

void GameStatistics::ToLua(LuaPlus::LuaObject table, GameStatisticsConverter* converter) const
{
    try {
        table.SetNumber("id", avatarId);
        table.SetBoolean("isFromTimeOut", isFromTimeOut);
        // Created before the converter is checked, so the scripts find an empty table and not nil
        // when there is none.
        LuaPlus::LuaObject statsMap = table.CreateTable("statsMap");
        if (!converter) {
            LogNoConverter();
            return;
        }
        for (const auto& stat : converter->ConvertStatsVectorToMap(values))
            statsMap.SetNumber(stat.first.c_str(), stat.second);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void GameStatistics::FromLua(LuaPlus::LuaObject table, GameStatisticsConverter* converter)
{
    // Cleared first, so a missing converter or a Lua error leaves an empty list and never the
    // previous values.
    values.clear();
    if (!converter) {
        LogNoConverter();
        return;
    }
    try {
        StatsMap stats;
        // Anything but a table counts as no statistics; the converter still runs and decides what
        // an empty map becomes.
        if (table.IsTable()) {
            for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
                // Other pairs are passed over: from {speed = 2, [1] = 5} only speed is kept. The
                // key is tested before it is read as a string.
                if (it.GetKey().IsString() && it.GetValue().IsNumber())
                    stats[it.GetKey().ToString()] = it.GetValue().GetFloat();
            }
        }
        values = converter->ConvertStatsMapToVector(stats);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

GameStatistics::StatsMap GameStatistics::GetStatsMap(GameStatisticsConverter* converter) const
{
    if (!converter) {
        LogNoConverter();
        return StatsMap();
    }
    return converter->ConvertStatsVectorToMap(values);
}

AfterMatchGameStatistics::AfterMatchGameStatistics() = default;
AfterMatchGameStatistics::~AfterMatchGameStatistics() = default;

// A null converter is handed on as it is, so each player still gets a sub-table with an id, and
// the error is logged once for each player.
void AfterMatchGameStatistics::ToLua(LuaPlus::LuaObject table, GameStatisticsConverter* converter) const
{
    for (const auto& entry : statistics)
        entry.second.ToLua(CreateTableAt(table, entry.first), converter);
}

const char* RewardTypeName(std::int32_t type)
{
    static const char* const names[] = {"EXPERIENCE_POINTS", "AVATAR_MONEY", "GOOD"};
    // The upper bound follows the length of the list, so a new name needs no other change, but its
    // position must equal the type's number.
    if (type < 0 || type >= static_cast<std::int32_t>(sizeof names / sizeof names[0]))
        return nullptr;
    return names[type];
}

RankingAndAttributeMessage::RankingAndAttributeMessage() = default;
RankingAndAttributeMessage::~RankingAndAttributeMessage() = default;

void RankingAndAttributeMessage::ToLua(LuaPlus::LuaObject table) const
{
    LuaPlus::LuaObject ranks = table.CreateTable("rankInfo");
    RankPairToLua(ranks, "oldSportRank", "oldSportRankingPoints", rankInfo.oldSport);
    RankPairToLua(ranks, "newSportRank", "newSportRankingPoints", rankInfo.newSport);
    RankPairToLua(ranks, "oldMultisportRank", "oldMultisportRankingPoints", rankInfo.oldMultisport);
    RankPairToLua(ranks, "newMultisportRank", "newMultisportRankingPoints", rankInfo.newMultisport);

    table.SetNumber("gold", gold);
    table.SetNumber("challengeGain", challengeGain);
    table.SetNumber("challengeFee", challengeFee);
    table.SetNumber("spectatorGain", spectatorGain);
    table.SetNumber("clubTeamId", clubTeamId);
    table.SetNumber("contributionPoints", contributionPoints);
    // Left empty: this record has nothing to put in it, but the key exists for scripts that look
    // it up.
    table.CreateTable("items");

    LuaPlus::LuaObject rewardTable = table.CreateTable("rewards");
    for (const auto& entry : rewards) {
        LuaPlus::LuaObject list = rewardTable.CreateTable(entry.first.c_str());
        // Lua lists start at 1, and the count starts over for each reward key.
        int index = 1;
        for (const Reward& reward : entry.second) {
            LuaPlus::LuaObject item = list.CreateTable(index++);
            // Passing a 64-bit id as a double is exact only up to 2^53.
            item.SetNumber("id", static_cast<double>(reward.id));
            item.SetNumber("quantity", reward.quantity);
            if (const char* const type = RewardTypeName(reward.type))
                item.SetString("type", type);
            // The length goes along so that a code containing a zero byte is not cut short.
            item.SetString("code", reward.code.c_str(), static_cast<int>(reward.code.size()));
        }
    }

    LuaPlus::LuaObject health = table.CreateTable("health");
    HealthInfoToLua(health.CreateTable("old"), healthBefore);
    HealthInfoToLua(health.CreateTable("new"), healthAfter);

    // Looked up last, so that ranks, money, rewards and health are already in the table when the
    // function has to leave early.
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    if (!bimap) {
        SYS_LOG_ERROR(GetLogger(), "RankingAndAttributeMessage", "No avatar bimap found");
        return;
    }
    LuaPlus::LuaObject learn = table.CreateTable("learnResults");
    Avatar::LearnResultToLua(learn, learnResults, *bimap);
    // The experience gain sits inside the learn results, so it is missing too when there is no
    // bimap.
    learn.SetNumber("xpGain", xpGain);
}

} // namespace Common
} // namespace NFW
