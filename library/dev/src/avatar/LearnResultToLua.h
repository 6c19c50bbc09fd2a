#pragma once

namespace LuaPlus {
class LuaObject;
}

namespace MESSAGE {
class AvatarBiMap;
struct LearnResultMessage;
} // namespace MESSAGE

namespace Avatar {

// Fills `table` with "id", "oldDetails", "newDetails", "characteristics" and
// "domains"; technique and characteristic ids become attribute-type names,
// domain ids activity names (an id without a name is written under "").
void LearnResultToLua(LuaPlus::LuaObject& table, const MESSAGE::LearnResultMessage& result,
                      const MESSAGE::AvatarBiMap& bimap);

} // namespace Avatar
