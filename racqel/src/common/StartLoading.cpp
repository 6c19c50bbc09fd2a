#include "common/StartLoading.h"

#include "luaplus/LuaObject.h"

namespace Racqel {

StartLoading::StartLoading() = default;
StartLoading::~StartLoading() = default;

void StartLoading::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetNumber("dictionaryVersion", dictionaryVersion);
    LuaPlus::LuaObject rulesTable = table.CreateTable("GameRules");
    rules.RegisterLuaMethods(rulesTable);
}

} // namespace Racqel
