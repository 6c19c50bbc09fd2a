#pragma once

#include "luaplus/LuaObject.h"

namespace LuaPlus { class LuaState; }

namespace Racqel {
namespace Common {

// The court of a tennis level: its lines, net and walls, seen by the scripts
// through the level component's "GetCourt".
class Court
{
public:
    Court();
    virtual ~Court();
    Court(const Court&) = delete;
    Court& operator=(const Court&) = delete;

    // A new table whose "__object" is the court.
    void BuildLuaTable(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }

private:
    LuaPlus::LuaObject luaTable;
};

} // namespace Common
} // namespace Racqel
