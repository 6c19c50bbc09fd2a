#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

namespace Racqel {
namespace Common {

// How far a game-design script got.
enum class DesignScriptStatus
{
    NotFound, // empty name, or no data root holds it
    NotLoaded, // it does not compile
    Failed, // the chunk or the reader raised a Lua error (reported)
    Read,
};

// Runs a game-design script in a Lua state of its own and hands the table the
// chunk returns to `read`; the state is closed in every case, and a
// LuaPlus::LuaException of the run or of `read` is reported.
DesignScriptStatus RunDesignScript(const std::string& path,
                                   const std::function<void(const LuaPlus::LuaObject& table)>& read);

// Script values by the Lua conversions: nil and values that are no number
// read 0 (false for booleans: the Lua truth value), a table that is no table
// has no keys.
LuaPlus::LuaObject GetField(const LuaPlus::LuaObject& table, const char* key);
float GetFloatField(const LuaPlus::LuaObject& table, const char* key);
double GetDoubleField(const LuaPlus::LuaObject& table, const char* key);
int32_t GetInt32Field(const LuaPlus::LuaObject& table, const char* key);
bool GetBoolField(const LuaPlus::LuaObject& table, const char* key);
// The numbers at 1, 2 and 3; a missing one, or a value that is no table, reads 0.
SPM::V3d GetVectorField(const LuaPlus::LuaObject& table, const char* key);
SPM::V3d ToVector(const LuaPlus::LuaObject& value);

} // namespace Common
} // namespace Racqel
