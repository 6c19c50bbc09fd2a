/*
 * Writes a decoded learn result into a Lua table the caller supplies, from the top down.
 * LearnResultToLua writes the id, hands the old and new details to ExperienceDetailsToLua and
 * passes both gain maps to GainsToLua, which fills one entry per gain through
 * CharacteristicExperienceToLua. Ids become names through the bimap passed in; numeric keys remain
 * only in "XPTable" and "bonus". Nothing is kept between calls.
 */
#include "library/dev/src/avatar/LearnResultToLua.h"

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"

namespace Avatar {
namespace {

// Both gain maps share this code and differ only in nameOf, which picks the kind of name. The
// map's key is signed while the lookup takes an unsigned id, hence the cast.
template <class NameOf>
void GainsToLua(LuaPlus::LuaObject& parent, const char* key,
                const std::map<std::int32_t, MESSAGE::CharacteristicExperience>& gains, NameOf nameOf)
{
    LuaPlus::LuaObject table = parent.CreateTable(key);
    for (const auto& gain : gains) {
        // Sized for no array part and the five named keys CharacteristicExperienceToLua sets. A
        // name returned by value lives until the end of this statement, so its c_str() is valid
        // during the call.
        LuaPlus::LuaObject entry = table.CreateTable(nameOf(static_cast<std::uint32_t>(gain.first)).c_str(), 0, 5);
        CharacteristicExperienceToLua(entry, gain.second);
    }
}

} // namespace

void LevelDetailsToLua(LuaPlus::LuaObject& table, const MESSAGE::LevelDetails& details)
{
    table.SetNumber("level", details.level);
    table.SetNumber("progression", details.progression);
    table.SetNumber("xpPoints", details.xpPoints);
    table.SetNumber("remainingPoints", details.remainingPoints);
}

void ExperienceDetailsToLua(LuaPlus::LuaObject& table, const MESSAGE::ExperienceDetails& details,
                            const MESSAGE::AvatarBiMap& bimap)
{
    table.SetNumber("avatarLevel", details.avatarLevel);
    table.SetNumber("avatarProgression", details.avatarProgression);
    table.SetNumber("avatarXP", details.avatarXP);
    table.SetNumber("avatarRemainingPoints", details.avatarRemainingPoints);
    table.SetNumber("sportLevel", details.sportLevel);
    table.SetNumber("sportProgression", details.sportProgression);
    table.SetNumber("sportXP", details.sportXP);
    table.SetNumber("sportRemainingPoints", details.sportRemainingPoints);
    LuaPlus::LuaObject techniques = table.CreateTable("techniques");
    for (const auto& technique : details.techniques) {
        LuaPlus::LuaObject entry = techniques.CreateTable(bimap.GetAttributeName(technique.first).c_str(), 0, 4);
        LevelDetailsToLua(entry, technique.second);
    }
}

void CharacteristicExperienceToLua(LuaPlus::LuaObject& table, const MESSAGE::CharacteristicExperience& gain)
{
    table.SetNumber("initialLevel", gain.initialLevel);
    table.SetNumber("initialXP", gain.initialXP);
    table.SetNumber("givenXP", gain.givenXP);
    LuaPlus::LuaObject xpTable = table.CreateTable("XPTable");
    // The level itself is the key: a pair of 3 and 500 becomes XPTable[3] = 500, so the table need
    // not start at 1 or be without gaps.
    for (const auto& level : gain.xpTable)
        xpTable.SetNumber(level.first, level.second);
    LuaPlus::LuaObject bonuses = table.CreateTable("bonus");
    // Lua sequences start at 1, so the first bonus is bonus[1] and the vector's order is kept.
    int index = 1;
    for (const MESSAGE::ExperienceBonus& bonus : gain.bonuses) {
        LuaPlus::LuaObject entry = bonuses.CreateTable(index++);
        if (const char* const name = MESSAGE::ExperienceBonusTypeName(bonus.type))
            entry.SetString("type", name);
        entry.SetNumber("xpBoost", bonus.xpBoost);
        entry.SetBoolean("hasBeenGiven", bonus.hasBeenGiven);
    }
}

void LearnResultToLua(LuaPlus::LuaObject& table, const MESSAGE::LearnResultMessage& result,
                      const MESSAGE::AvatarBiMap& bimap)
{
    table.SetNumber("id", result.id);
    LuaPlus::LuaObject oldDetails = table.CreateTable("oldDetails");
    ExperienceDetailsToLua(oldDetails, result.oldDetails, bimap);
    LuaPlus::LuaObject newDetails = table.CreateTable("newDetails");
    ExperienceDetailsToLua(newDetails, result.newDetails, bimap);
    GainsToLua(table, "characteristics", result.characteristics,
               [&bimap](std::uint32_t id) { return bimap.GetAttributeName(id); });
    GainsToLua(table, "domains", result.domains, [&bimap](std::uint32_t id) { return bimap.GetActivityName(id); });
}

} // namespace Avatar
