/*
 * Turns a cached avatar into what a Lua script reads: a table of its characteristics, then its
 * name. FillAvatarCharacteristics builds the table and passes two visitors to ForEachAttribute,
 * which walks the attributes without knowing about Lua and so decides which names a script sees.
 * Statistics are filled per activity, with the talent tree unpacked into text. Both results are
 * left on the Lua stack, so the calling binding has to return 2.
 */
#include "library/dev/src/onlineframework/AvatarClient.h"

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace {

// The length is passed explicitly, so text with embedded zero bytes arrives whole.
void SetAvatarText(LuaPlus::LuaObject& table, const char* key, const std::string& text)
{
    table.SetString(key, text.data(), static_cast<int>(text.size()));
}

// The subtables are keyed by the activity's number, not by position, so a script looks an activity
// up by its id.
void FillAvatarStatistics(LuaPlus::LuaObject& table, const AvatarClient::ActivityStatistics& statistics)
{
    for (const auto& [activity, entry] : statistics) {
        LuaPlus::LuaObject sub = table.CreateTable(static_cast<int>(activity));
        sub.SetNumber("TalentPoints", entry.talentPoints);
        sub.SetNumber("Level", entry.level);
        sub.SetNumber("ProgressionRate", entry.progressionRate);
        SetAvatarText(sub, "TalentTreeState", AvatarClient::UnpackTreeState(entry.talentTreeState));
        sub.SetNumber("NumberOfTrickSlots", entry.numberOfTrickSlots);
    }
}

} // namespace

void AvatarClient::ForEachAttribute(const MESSAGE::AvatarCharacteristicsMessage& message,
                                    const NumericVisitor& numeric, const StringVisitor& text)
{
    // The message's own attributes go first. A visitor that stores by name therefore ends up with
    // the fixed fields below when a name such as "Height" occurs in both.
    for (const auto& [name, value] : message.GetAttributes())
        numeric(name, value);
    numeric("Height", message.height);
    numeric("Weight", message.weight);
    numeric("Build", message.build);
    numeric("GeneralLevel", message.level);
    numeric("GeneralLevelProgression", message.levelProgression);
    numeric("GeneralRankingPoints", message.rankingPoints);
    numeric("CurrentVehicleId", message.vehicleId);

    // Working on a copy of the map lets the fixed fields replace entries of the same name, so the
    // visitor gets each text name once.
    std::map<std::string, std::string> texts = message.GetStringAttributes();
    texts["Faction"] = message.faction;
    texts["Gender"] = message.GetGenderString();
    // Only "Hair" and "Head" convert: the build's text stays empty.
    std::string build;
    MESSAGE::RealToStringAttribute("Build", message.build, build);
    texts["Build"] = build;
    texts["Hair"] = message.hair;
    texts["Head"] = message.head;
    for (const auto& [name, value] : texts)
        text(name, value);
}

void AvatarClient::FillAvatarCharacteristics(const CacheEntry& entry, LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    try {
        LuaPlus::LuaObject numbers = table.CreateTable("realAttributes");
        LuaPlus::LuaObject texts = table.CreateTable("stringAttributes");
        table.SetNumber("currentPlayerId", entry.avatarId);
        table.SetNumber("currentInventoryId", entry.inventoryId);
        table.SetNumber("jailDuration", entry.jailDuration);
        table.SetNumber("timeToRegenerateInSec", entry.timeToRegenerate);
        SetAvatarText(table, "defaultArea", entry.defaultArea);
        SetAvatarText(table, "titleCode", entry.titleCode);
        SetAvatarText(table, "nationality", entry.nationality);
        table.SetBoolean("nationalityVisible", entry.nationalityVisible);
        ForEachAttribute(
            entry, [&numbers](const std::string& name, double value) { numbers.SetNumber(name.c_str(), value); },
            [&texts](const std::string& name, const std::string& value) { SetAvatarText(texts, name.c_str(), value); });
        LuaPlus::LuaObject statistics = table.CreateTable("activityStatistics");
        FillAvatarStatistics(statistics, entry.activityStatistics);
        // This table is attached only after its loop, so an exception while filling it leaves
        // "activitiesLevels" out entirely.
        LuaPlus::LuaObject levels;
        levels.AssignNewTable(state);
        for (const auto& [activity, level] : entry.numberPairs)
            levels.SetNumber(static_cast<int>(activity), level);
        table.SetObject("activitiesLevels", levels);
    } catch (const LuaPlus::LuaException& exception) {
        // The exception stops here, and the table is still pushed below with whatever was stored
        // before the failure.
        SYS_LOG_ERROR(GetLogger(), "AvatarClient", "GetAvatar from server error:");
        LUA::ReportException(exception);
    }
    lua_State* const L = state->GetCState();
    table.Push(L);
    lua_pushlstring(L, entry.name.data(), entry.name.size());
}

// Writes eight characters per byte, lowest bit first: the byte 5 becomes "10100000". No bytes give
// an empty text.
std::string AvatarClient::UnpackTreeState(const std::vector<std::uint8_t>& bytes)
{
    std::string bits;
    bits.reserve(bytes.size() * 8);
    for (const std::uint8_t byte : bytes)
        for (int i = 0; i < 8; ++i)
            bits += (byte >> i) & 1 ? '1' : '0';
    return bits;
}

} // namespace OnlineFramework
