#include "onlineframework/GameServerLuaConverters.h"

#include <cstdint>
#include <map>
#include <string>

#include "msg/AvatarCharacteristicsMessage.h"

namespace OnlineFramework {
namespace {

using Details = std::map<std::int32_t, JavaNET::ExperienceService::ExperienceDetail>;

void ExperienceDetailToLua(LuaPlus::LuaObject& entry, const JavaNET::ExperienceService::ExperienceDetail& detail)
{
    entry.SetNumber("initialLevel", detail.initialLevel);
    entry.SetNumber("initialXP", detail.initialXP);
    entry.SetNumber("givenXP", detail.givenXP);
    LuaPlus::LuaObject xpTable = entry.CreateTable("XPTable");
    for (const auto& [level, points] : detail.XPTable)
        xpTable.SetNumber(level, points);
    LuaPlus::LuaObject bonuses = entry.CreateTable("bonus");
    int index = 1;
    for (const auto& bonus : detail.bonus) {
        LuaPlus::LuaObject item = bonuses.CreateTable(index++);
        item.SetNumber("type", static_cast<double>(static_cast<std::int32_t>(bonus.type)));
        item.SetNumber("xpBoost", bonus.xpBoost);
        item.SetBoolean("hasBeenGiven", bonus.hasBeenGiven);
    }
}

template <class NameOf>
void DetailsToLua(LuaPlus::LuaObject& parent, const char* key, const Details& details, NameOf nameOf)
{
    LuaPlus::LuaObject table = parent.CreateTable(key);
    for (const auto& [id, detail] : details) {
        const std::string name = nameOf(static_cast<std::uint32_t>(id));
        LuaPlus::LuaObject entry = name.empty() ? table.CreateTable(id) : table.CreateTable(name.c_str());
        ExperienceDetailToLua(entry, detail);
    }
}

} // namespace

void ExperienceDetailsToLua(LuaPlus::LuaObject& table, const JavaNET::QuestService::UnifiedReward& reward)
{
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    DetailsToLua(table, "characteristics", reward.characteristics,
                 [bimap](std::uint32_t id) { return bimap ? bimap->GetAttributeName(id) : std::string(); });
    DetailsToLua(table, "domains", reward.domains,
                 [bimap](std::uint32_t id) { return bimap ? bimap->GetActivityName(id) : std::string(); });
}

} // namespace OnlineFramework
