/*
 * Converts vectors, matrices, colours and plain values between C++ and Lua, by two routes: the LUA
 * functions read through LuaObject, while the LPCD types read the Lua stack raw, bypassing
 * metamethods. Vectors and matrices on their way to Lua get a metatable that scripts define as a
 * global, kept in two caches that each remember one state and must be cleared when it goes.
 * GetValue and GetTableField report a LuaException and keep the target, so callers can preset
 * defaults; GetV3d and GetMtx4x3 let it through to the caller.
 */
#include "library/dev/src/lua/ScriptValues.h"

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"

namespace LUA {

namespace {

// One cell a metatable: the value and the state it was read from.
struct MetatableCache
{
    LuaPlus::LuaObject value;
    LuaPlus::LuaState* state = nullptr;
};

// A function-local static, so the cell is constructed at first use and not at program start.
MetatableCache& VectorCache()
{
    static MetatableCache cache;
    return cache;
}

MetatableCache& MatrixCache()
{
    static MetatableCache cache;
    return cache;
}

// Sets the cached metatable on the table at the top of L, reading the global
// again for another state or while the scripts have not defined it.
void AttachMetatable(lua_State* L, MetatableCache& cache, const char* globalName)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::CastState(L);
    // A Lua state the kit does not know leaves the table without a metatable.
    if (!state)
        return;
    // Once a table is cached, a script that assigns a new one to the global is not noticed until
    // the caches are reset. Using two states in turn reads the global again at each change.
    if (cache.state != state || !cache.value.IsTable()) {
        cache.state = state;
        cache.value = state->GetGlobal(globalName);
    }
    if (cache.value.IsTable()) {
        cache.value.Push(L);
        lua_setmetatable(L, -2);
    }
}

void PushRow(lua_State* L, const SPM::V3d& v)
{
    lua_createtable(L, 3, 0);
    lua_pushnumber(L, v.x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, v.y);
    lua_rawseti(L, -2, 2);
    lua_pushnumber(L, v.z);
    lua_rawseti(L, -2, 3);
}

// Turns a relative index into one that survives pushes: with five values on the stack, -1 becomes
// 5. Positive indices and pseudo-indices such as the registry pass unchanged.
int AbsoluteIndex(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// Element k of the table at `index`, raw; throws unless it is a number.
float RawNumber(lua_State* L, int index, int key)
{
    lua_rawgeti(L, index, key);
    // The type is kept because lua_tonumber would also accept a string like "3", which is refused
    // here.
    const int type = lua_type(L, -1);
    const lua_Number value = lua_tonumber(L, -1);
    // Popped before the check, so the stack is balanced when the exception leaves.
    lua_pop(L, 1);
    if (type != LUA_TNUMBER)
        throw LuaPlus::LuaException(std::string("number expected, got ") + lua_typename(L, type),
                                    LuaPlus::LuaState::CastState(L));
    return static_cast<float>(value);
}

SPM::V3d RawV3d(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        throw LuaPlus::LuaException(std::string("table expected, got ") + luaL_typename(L, index),
                                    LuaPlus::LuaState::CastState(L));
    const float z = RawNumber(L, index, 3);
    const float y = RawNumber(L, index, 2);
    const float x = RawNumber(L, index, 1);
    return SPM::V3d(x, y, z);
}

// The order is that of the matrix rows 0 to 3. Writing and both ways of reading share these keys.
const char* const kMatrixRows[4] = {"right", "up", "at", "pos"};

// Nil leaves the target; a conversion that throws is reported and keeps it.
template <class Convert>
void ConvertValue(const LuaPlus::LuaObject& value, Convert convert)
{
    // Only LuaException is caught here. The converters assign after the value has been read, so a
    // throw leaves the target untouched.
    try {
        if (!value.IsNil())
            convert(value);
    } catch (const LuaPlus::LuaException& e) {
        ReportException(e);
    }
}

// A missing key gives nil, which keeps the target. A failed lookup is reported and ends here; a
// failed conversion is reported by GetValue, whose overload follows from T.
template <class T>
void FieldInto(T& target, const char* key, const LuaPlus::LuaObject& table)
{
    LuaPlus::LuaObject field;
    try {
        field = table.GetByName(key);
    } catch (const LuaPlus::LuaException& e) {
        ReportException(e);
        return;
    }
    GetValue(target, field);
}

template <class Integer>
void IntegerInto(Integer& target, const LuaPlus::LuaObject& value)
{
    ConvertValue(value, [&](const LuaPlus::LuaObject& v) { target = LuaPlus::NumberTo<Integer>(v.GetNumber()); });
}

} // namespace

void PushVectorTable(lua_State* L, const SPM::V3d& v)
{
    PushRow(L, v);
    AttachMetatable(L, VectorCache(), "Vector_metatable");
}

void PushMatrixTable(lua_State* L, const SPM::Mtx4x3& m)
{
    lua_createtable(L, 0, 4);
    for (int row = 0; row < 4; ++row) {
        lua_pushstring(L, kMatrixRows[row]);
        // The rows are plain tables: only the matrix itself gets a metatable, not its vectors.
        PushRow(L, m.Row(row));
        lua_rawset(L, -3);
    }
    AttachMetatable(L, MatrixCache(), "Matrix_metatable");
}

LuaPlus::LuaObject CreateVectorTable(LuaPlus::LuaState* state, const SPM::V3d& v)
{
    lua_State* L = state->GetCState();
    const int top = lua_gettop(L);
    PushVectorTable(L, v);
    // The object is taken from the stack before settop drops the pushed table, and on the same
    // main state that it was pushed to.
    LuaPlus::LuaObject table(state, -1);
    lua_settop(L, top);
    return table;
}

LuaPlus::LuaObject CreateMatrixTable(LuaPlus::LuaState* state, const SPM::Mtx4x3& m)
{
    lua_State* L = state->GetCState();
    const int top = lua_gettop(L);
    PushMatrixTable(L, m);
    LuaPlus::LuaObject table(state, -1);
    lua_settop(L, top);
    return table;
}

SPM::V3d GetV3d(const LuaPlus::LuaObject& value)
{
    const float z = value.GetByIndex(3).GetFloat();
    const float y = value.GetByIndex(2).GetFloat();
    const float x = value.GetByIndex(1).GetFloat();
    return SPM::V3d(x, y, z);
}

SPM::V3d ToV3d(LuaPlus::LuaObject value)
{
    return GetV3d(value);
}

SPM::Mtx4x3 GetMtx4x3(const LuaPlus::LuaObject& value)
{
    // Just a starting value: each of the four rows is overwritten, or the read throws.
    SPM::Mtx4x3 m = SPM::Mtx4x3::Identity();
    for (int row = 0; row < 4; ++row)
        m.Row(row) = GetV3d(value.GetByName(kMatrixRows[row]));
    return m;
}

// 0x80FF4000 gives red 1, green about 0.251, blue 0 and alpha about 0.502. 255 * k is slightly
// above 1 in double and rounds to exactly 1 as a float. Alpha needs no mask, since the unsigned
// shift leaves just its eight bits.
void UnpackArgbColor(uint32_t color, float& red, float& green, float& blue, float& alpha)
{
    // The single-precision 1/255, used in double precision.
    const double k = 0.003921568859368563;
    red = static_cast<float>(((color >> 16) & 0xFF) * k);
    green = static_cast<float>(((color >> 8) & 0xFF) * k);
    blue = static_cast<float>((color & 0xFF) * k);
    alpha = static_cast<float>((color >> 24) * k);
}

// Takes components on the 0..1 scale that UnpackArgbColor produces. Nothing is rounded or clamped:
// 0.5 is stored as 127.5.
LuaPlus::LuaObject CreateColorTable(LuaPlus::LuaState* state, float red, float green, float blue, float alpha)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state, 0, 4);
    table.SetNumber("red", red * 255.0);
    table.SetNumber("green", green * 255.0);
    table.SetNumber("blue", blue * 255.0);
    table.SetNumber("alpha", alpha * 255.0);
    return table;
}

LuaPlus::LuaObject GetOrCreateTable(LuaPlus::LuaObject& parent, const char* name)
{
    LuaPlus::LuaObject child = parent.GetByName(name);
    // Only nil leads to a new table; any other value under the name is returned as it is, even
    // when it is no table.
    if (child.IsNil())
        child = parent.CreateTable(name);
    return child;
}

std::string GetStringField(const LuaPlus::LuaObject& table, const char* key, const std::string& defaultValue)
{
    // Tested first, so that a nil or other non-table argument gives the default and is not
    // indexed.
    if (!table.IsTable())
        return defaultValue;
    const LuaPlus::LuaObject field = table.GetByName(key);
    // The explicit length keeps zero bytes inside the string.
    return field.IsString() ? std::string(field.GetString(), field.StrLen()) : defaultValue;
}

int32_t GetIntegerField(const LuaPlus::LuaObject& table, const char* key, int32_t defaultValue)
{
    if (!table.IsTable())
        return defaultValue;
    const LuaPlus::LuaObject field = table.GetByName(key);
    return field.IsNumber() ? LuaPlus::NumberTo<int32_t>(field.GetNumber()) : defaultValue;
}

// The number arrives as a double, so whole values beyond 2^53 may already have lost their low
// digits.
int64_t GetInt64Field(const LuaPlus::LuaObject& table, const char* key, int64_t defaultValue)
{
    if (!table.IsTable())
        return defaultValue;
    const LuaPlus::LuaObject field = table.GetByName(key);
    return field.IsNumber() ? LuaPlus::TruncateToInt64(field.GetNumber()) : defaultValue;
}

void GetValue(bool& target, const LuaPlus::LuaObject& value)
{
    ConvertValue(value, [&](const LuaPlus::LuaObject& v) { target = v.GetBoolean(); });
}

void GetValue(std::string& target, const LuaPlus::LuaObject& value)
{
    ConvertValue(value, [&](const LuaPlus::LuaObject& v) { target.assign(v.GetString(), v.StrLen()); });
}

void GetValue(float& target, const LuaPlus::LuaObject& value)
{
    ConvertValue(value, [&](const LuaPlus::LuaObject& v) { target = v.GetFloat(); });
}

void GetValue(double& target, const LuaPlus::LuaObject& value)
{
    ConvertValue(value, [&](const LuaPlus::LuaObject& v) { target = v.GetNumber(); });
}

void GetValue(int8_t& target, const LuaPlus::LuaObject& value)
{
    IntegerInto(target, value);
}

void GetValue(int16_t& target, const LuaPlus::LuaObject& value)
{
    IntegerInto(target, value);
}

void GetValue(int32_t& target, const LuaPlus::LuaObject& value)
{
    IntegerInto(target, value);
}

void GetValue(uint8_t& target, const LuaPlus::LuaObject& value)
{
    IntegerInto(target, value);
}

void GetValue(uint16_t& target, const LuaPlus::LuaObject& value)
{
    IntegerInto(target, value);
}

void GetValue(uint32_t& target, const LuaPlus::LuaObject& value)
{
    IntegerInto(target, value);
}

void GetValue(int64_t& target, const LuaPlus::LuaObject& value)
{
    ConvertValue(value, [&](const LuaPlus::LuaObject& v) { target = LuaPlus::TruncateToInt64(v.GetNumber()); });
}

// GetV3d finishes before the assignment, so one bad element keeps all three old components.
void GetValue(SPM::V3d& target, const LuaPlus::LuaObject& value)
{
    ConvertValue(value, [&](const LuaPlus::LuaObject& v) { target = GetV3d(v); });
}

// These overloads are the callable face of FieldInto, which is local to this file. A further
// target type needs both a GetValue overload and one here.
void GetTableField(bool& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(std::string& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(float& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(int32_t& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(uint32_t& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(uint16_t& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(uint8_t& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(int64_t& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(double& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

void GetTableField(SPM::V3d& value, const char* key, const LuaPlus::LuaObject& table)
{
    FieldInto(value, key, table);
}

// Clearing the state pointer matters as well as the value: a new state could be created at the old
// one's address and would otherwise match the stale cell.
void ResetMetatableCaches()
{
    VectorCache() = MetatableCache();
    MatrixCache() = MetatableCache();
}

} // namespace LUA

namespace LPCD {

SPM::V3d Type<SPM::V3d>::Get(lua_State* L, int index)
{
    return LUA::RawV3d(L, LUA::AbsoluteIndex(L, index));
}

SPM::Mtx4x3 Type<SPM::Mtx4x3>::Get(lua_State* L, int index)
{
    // Needed because the row name is pushed before the table is read; -1 would then mean the name.
    index = LUA::AbsoluteIndex(L, index);
    SPM::Mtx4x3 m = SPM::Mtx4x3::Identity();
    for (int row = 0; row < 4; ++row) {
        lua_pushstring(L, LUA::kMatrixRows[row]);
        lua_rawget(L, index);
        try {
            m.Row(row) = LUA::RawV3d(L, lua_gettop(L));
        } catch (...) {
            // Takes the row off before passing the exception on, so the caller finds its stack as
            // it was.
            lua_pop(L, 1);
            throw;
        }
        lua_pop(L, 1);
    }
    return m;
}

// More lenient than the V3d reader: elements are not type-checked, and lua_tonumber gives 0 for
// what is not a number. {5} reads as (5, 0).
SPM::V2d Type<SPM::V2d>::Get(lua_State* L, int index)
{
    index = LUA::AbsoluteIndex(L, index);
    lua_rawgeti(L, index, 1);
    lua_rawgeti(L, index, 2);
    const SPM::V2d v(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
    lua_pop(L, 2);
    return v;
}

void Type<SPM::V2d>::Push(lua_State* L, const SPM::V2d& value)
{
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, value.x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, value.y);
    lua_rawseti(L, -2, 2);
}

} // namespace LPCD
