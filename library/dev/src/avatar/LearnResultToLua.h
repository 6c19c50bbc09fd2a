#pragma once

namespace LuaPlus {
class LuaObject;
}

namespace MESSAGE {
class AvatarBiMap;
struct CharacteristicExperience;
struct ExperienceDetails;
struct LevelDetails;
struct LearnResultMessage;
} // namespace MESSAGE

// The experience records as scripts read them. Technique and characteristic
// ids become attribute-type names, domain ids activity names; an id without a
// name is written under "" (scripts look entries up by name only).
namespace Avatar {

// "level", "progression", "xpPoints", "remainingPoints".
void LevelDetailsToLua(LuaPlus::LuaObject& table, const MESSAGE::LevelDetails& details);
// The avatar's and the sport's four numbers each, then "techniques" by name.
void ExperienceDetailsToLua(LuaPlus::LuaObject& table, const MESSAGE::ExperienceDetails& details,
                            const MESSAGE::AvatarBiMap& bimap);
// "initialLevel", "initialXP", "givenXP", "XPTable" and "bonus"; a bonus of a
// type without a name has no "type".
void CharacteristicExperienceToLua(LuaPlus::LuaObject& table, const MESSAGE::CharacteristicExperience& gain);
// "id", "oldDetails", "newDetails", "characteristics" and "domains".
void LearnResultToLua(LuaPlus::LuaObject& table, const MESSAGE::LearnResultMessage& result,
                      const MESSAGE::AvatarBiMap& bimap);

} // namespace Avatar
