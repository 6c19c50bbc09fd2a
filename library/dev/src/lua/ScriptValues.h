#pragma once

#include <cstdint>
#include <string>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Symbol.h"

// The fixed Lua forms of the client's value types:
// - SPM::V3d: {x, y, z} at keys 1, 2, 3 with the global "Vector_metatable";
// - SPM::Mtx4x3: {right = {..}, up = {..}, at = {..}, pos = {..}} with the
//   global "Matrix_metatable";
// - SPM::V2d: {x, y} at keys 1, 2 without metatable;
// - colours: {red, green, blue, alpha} on the 0..255 scale;
// - SYS::Symbol: its string.

namespace LUA {

// The metatables are read once per state and cached; each push leaves the
// stack as found.
LuaPlus::LuaObject CreateVectorTable(LuaPlus::LuaState* state, const SPM::V3d& v);
LuaPlus::LuaObject CreateMatrixTable(LuaPlus::LuaState* state, const SPM::Mtx4x3& m);
// The same onto a Lua thread of the state.
void PushVectorTable(lua_State* L, const SPM::V3d& v);
void PushMatrixTable(lua_State* L, const SPM::Mtx4x3& m);

// Throw LuaPlus::LuaException when the value is no table or an element no number.
SPM::V3d GetV3d(const LuaPlus::LuaObject& value);
SPM::V3d ToV3d(LuaPlus::LuaObject value);
// From the identity, each row read in turn; a missing row throws.
SPM::Mtx4x3 GetMtx4x3(const LuaPlus::LuaObject& value);

void UnpackArgbColor(uint32_t color, float& red, float& green, float& blue, float& alpha);
LuaPlus::LuaObject CreateColorTable(LuaPlus::LuaState* state, float red, float green, float blue, float alpha);

// parent[name], created as an empty table when it is nil.
LuaPlus::LuaObject GetOrCreateTable(LuaPlus::LuaObject& parent, const char* name);

// table[key] when it has the Lua type that fits, else the default. Numbers
// are truncated toward zero.
std::string GetStringField(const LuaPlus::LuaObject& table, const char* key, const std::string& defaultValue);
int32_t GetIntegerField(const LuaPlus::LuaObject& table, const char* key, int32_t defaultValue);
int64_t GetInt64Field(const LuaPlus::LuaObject& table, const char* key, int64_t defaultValue);

// When `value` is not nil: converts and assigns it; a value that does not
// convert is reported (ReportException) and the target kept. Numbers are
// truncated toward zero; unsigned widths take them modulo their range (-1
// reads as all bits set), signed ones saturate.
void GetValue(bool& target, const LuaPlus::LuaObject& value);
void GetValue(std::string& target, const LuaPlus::LuaObject& value);
void GetValue(float& target, const LuaPlus::LuaObject& value);
void GetValue(double& target, const LuaPlus::LuaObject& value);
void GetValue(int8_t& target, const LuaPlus::LuaObject& value);
void GetValue(int16_t& target, const LuaPlus::LuaObject& value);
void GetValue(int32_t& target, const LuaPlus::LuaObject& value);
void GetValue(uint8_t& target, const LuaPlus::LuaObject& value);
void GetValue(uint16_t& target, const LuaPlus::LuaObject& value);
void GetValue(uint32_t& target, const LuaPlus::LuaObject& value);
void GetValue(int64_t& target, const LuaPlus::LuaObject& value);
void GetValue(SPM::V3d& target, const LuaPlus::LuaObject& value);

// GetValue of table[key]; a table that cannot be indexed is reported too.
void GetTableField(bool& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(std::string& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(float& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(int32_t& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(uint32_t& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(uint16_t& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(uint8_t& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(int64_t& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(double& value, const char* key, const LuaPlus::LuaObject& table);
void GetTableField(SPM::V3d& value, const char* key, const LuaPlus::LuaObject& table);

// Forgets the cached metatables (the global state does it when it goes).
void ResetMetatableCaches();

} // namespace LUA

namespace LPCD {

template <>
struct Type<SYS::Symbol>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static SYS::Symbol Get(lua_State* L, int index) { return SYS::Symbol::FromCString(lua_tostring(L, index)); }
    static void Push(lua_State* L, SYS::Symbol value) { lua_pushstring(L, value.ToCString()); }
};

template <>
struct Type<SPM::V3d>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
    static SPM::V3d Get(lua_State* L, int index);
    static void Push(lua_State* L, const SPM::V3d& value) { LUA::PushVectorTable(L, value); }
};

template <>
struct Type<SPM::Mtx4x3>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
    static SPM::Mtx4x3 Get(lua_State* L, int index);
    static void Push(lua_State* L, const SPM::Mtx4x3& value) { LUA::PushMatrixTable(L, value); }
};

template <>
struct Type<SPM::V2d>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
    static SPM::V2d Get(lua_State* L, int index);
    static void Push(lua_State* L, const SPM::V2d& value);
};

} // namespace LPCD
