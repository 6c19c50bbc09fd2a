#include "platform/luaplus/LuaObject.h"

#include <string>

namespace LuaPlus {

namespace {

[[noreturn]] void ThrowWrongType(LuaState* state, const char* expected, int actualType)
{
    throw LuaException(std::string(expected) + " expected, got " + lua_typename(nullptr, actualType), state);
}

} // namespace

void LuaObject::Link(LuaState* newState, int newRef, int newType)
{
    state = newState;
    ref = newRef;
    type = newRef < 0 ? LUA_TNIL : newType;
    if (state)
        state->Link(this);
}

LuaObject::LuaObject(LuaState* state)
{
    Link(state, LUA_REFNIL, LUA_TNIL);
}

LuaObject::LuaObject(LuaState* state, int index)
{
    if (!state)
        return;
    lua_State* L = state->GetCState();
    const int valueType = lua_type(L, index);
    lua_pushvalue(L, index);
    Link(state, luaL_ref(L, LUA_REGISTRYINDEX), valueType);
}

LuaObject::LuaObject(LuaState* state, lua_State* L, int index)
{
    if (!state)
        return;
    const int valueType = lua_type(L, index);
    lua_pushvalue(L, index);
    Link(state, luaL_ref(L, LUA_REGISTRYINDEX), valueType);
}

LuaObject::LuaObject(const LuaObject& other)
{
    if (!other.state)
        return;
    if (other.ref < 0) {
        Link(other.state, LUA_REFNIL, LUA_TNIL);
        return;
    }
    lua_State* L = other.state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref);
    Link(other.state, luaL_ref(L, LUA_REGISTRYINDEX), other.type);
}

LuaObject::LuaObject(LuaObject&& other) noexcept
{
    if (!other.state)
        return;
    LuaState* movedState = other.state;
    const int movedRef = other.ref;
    const int movedType = other.type;
    movedState->Unlink(&other);
    other.state = nullptr;
    other.ref = LUA_NOREF;
    other.type = LUA_TNIL;
    Link(movedState, movedRef, movedType);
}

LuaObject& LuaObject::operator=(const LuaObject& other)
{
    if (this != &other) {
        LuaObject copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LuaObject& LuaObject::operator=(LuaObject&& other) noexcept
{
    if (this == &other)
        return *this;
    Reset();
    if (!other.state)
        return *this;
    LuaState* movedState = other.state;
    const int movedRef = other.ref;
    const int movedType = other.type;
    movedState->Unlink(&other);
    other.state = nullptr;
    other.ref = LUA_NOREF;
    other.type = LUA_TNIL;
    Link(movedState, movedRef, movedType);
    return *this;
}

LuaObject::~LuaObject()
{
    Reset();
}

void LuaObject::Reset()
{
    if (!state)
        return;
    if (ref >= 0)
        luaL_unref(state->GetCState(), LUA_REGISTRYINDEX, ref);
    state->Unlink(this);
    state = nullptr;
    ref = LUA_NOREF;
    type = LUA_TNIL;
}

void LuaObject::AssignFromStack(LuaState* newState, int index)
{
    *this = LuaObject(newState, index);
}

void LuaObject::AssignNil(LuaState* newState)
{
    *this = LuaObject(newState);
}

void LuaObject::AssignNumber(LuaState* newState, double value)
{
    lua_pushnumber(newState->GetCState(), value);
    AssignFromStack(newState, -1);
    lua_pop(newState->GetCState(), 1);
}

void LuaObject::AssignString(LuaState* newState, const char* value)
{
    lua_pushstring(newState->GetCState(), value);
    AssignFromStack(newState, -1);
    lua_pop(newState->GetCState(), 1);
}

void LuaObject::AssignBoolean(LuaState* newState, bool value)
{
    lua_pushboolean(newState->GetCState(), value);
    AssignFromStack(newState, -1);
    lua_pop(newState->GetCState(), 1);
}

void LuaObject::AssignNewTable(LuaState* newState, int arraySize, int hashSize)
{
    lua_createtable(newState->GetCState(), arraySize, hashSize);
    AssignFromStack(newState, -1);
    lua_pop(newState->GetCState(), 1);
}

const char* LuaObject::TypeName() const
{
    return lua_typename(nullptr, Type());
}

bool LuaObject::IsCFunction() const
{
    if (!state || ref < 0)
        return false;
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const bool result = lua_iscfunction(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool LuaObject::IsConvertibleToNumber() const
{
    if (!state || ref < 0)
        return false;
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const bool result = lua_isnumber(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool LuaObject::IsConvertibleToString() const
{
    const int type = Type();
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

double LuaObject::GetNumber() const
{
    const int type = Type();
    if (type != LUA_TNUMBER)
        ThrowWrongType(state, "number", type);
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

int LuaObject::GetInteger() const
{
    return NumberTo<int>(GetNumber());
}

const char* LuaObject::GetString() const
{
    const int type = Type();
    if (type != LUA_TSTRING)
        ThrowWrongType(state, "string", type);
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // The registry keeps the string alive as long as this object.
    const char* value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

std::size_t LuaObject::StrLen() const
{
    return Type() == LUA_TSTRING ? GetN() : 0;
}

bool LuaObject::GetBoolean() const
{
    const int type = Type();
    if (type != LUA_TBOOLEAN)
        ThrowWrongType(state, "boolean", type);
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

void* LuaObject::GetLightUserData() const
{
    const int type = Type();
    if (type != LUA_TLIGHTUSERDATA)
        ThrowWrongType(state, "light userdata", type);
    return GetUserData();
}

void* LuaObject::GetUserData() const
{
    const int type = Type();
    if (type != LUA_TLIGHTUSERDATA && type != LUA_TUSERDATA)
        ThrowWrongType(state, "userdata", type);
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    void* value = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return value;
}

double LuaObject::ToNumber() const
{
    if (!state || ref < 0)
        return 0;
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

int LuaObject::ToInteger() const
{
    return NumberTo<int>(ToNumber());
}

std::string LuaObject::ToString() const
{
    if (!state || ref < 0)
        return std::string();
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string value = text ? std::string(text, length) : std::string();
    lua_pop(L, 1);
    return value;
}

std::size_t LuaObject::GetN() const
{
    if (!state || ref < 0)
        return 0;
    lua_State* L = state->GetCState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const std::size_t length = lua_objlen(L, -1);
    lua_pop(L, 1);
    return length;
}

lua_State* LuaObject::PushIndexable() const
{
    if (!state)
        throw LuaException("attempt to index a nil value");
    lua_State* L = state->GetCState();
    Push(L);
    const int type = lua_type(L, -1);
    if (type == LUA_TTABLE)
        return L;
    if (lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return L;
    }
    lua_pop(L, 1);
    throw LuaException(std::string("attempt to index a ") + lua_typename(L, type) + " value", state);
}

LuaObject LuaObject::GetFromPushed(lua_State* L) const
{
    bool raw = lua_type(L, -2) == LUA_TTABLE;
    if (raw && lua_getmetatable(L, -2)) {
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        raw = lua_isnil(L, -1);
        lua_pop(L, 2);
    }
    if (raw) {
        lua_rawget(L, -2);
    } else {
        // __index may be Lua code that fails: never unprotected.
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetGetTableRef());
        lua_insert(L, -3);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            LuaException error(state, L, -1);
            lua_pop(L, 1);
            throw error;
        }
        lua_pushnil(L); // keeps the pop below uniform
        lua_insert(L, -2);
    }
    LuaObject result(state, -1);
    lua_pop(L, 2);
    return result;
}

LuaObject LuaObject::GetByName(const char* key) const
{
    lua_State* L = PushIndexable();
    lua_pushstring(L, key);
    return GetFromPushed(L);
}

LuaObject LuaObject::GetByIndex(int key) const
{
    lua_State* L = PushIndexable();
    lua_pushinteger(L, key);
    return GetFromPushed(L);
}

LuaObject LuaObject::GetByObject(const LuaObject& key) const
{
    lua_State* L = PushIndexable();
    key.Push(L);
    return GetFromPushed(L);
}

lua_State* LuaObject::RequireTable(const char* operation) const
{
    const int type = Type();
    if (type != LUA_TTABLE)
        throw LuaException(std::string(operation) + ": table expected, got " + lua_typename(nullptr, type), state);
    return state->GetCState();
}

namespace {

// With the table at -3, the key at -2 and the value at -1: sets and pops all.
void RawSetPushed(lua_State* L)
{
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace

LuaObject& LuaObject::SetNil(const char* key)
{
    lua_State* L = RequireTable("SetNil");
    Push(L);
    lua_pushstring(L, key);
    lua_pushnil(L);
    RawSetPushed(L);
    return *this;
}

LuaObject& LuaObject::SetNil(int key)
{
    lua_State* L = RequireTable("SetNil");
    Push(L);
    lua_pushinteger(L, key);
    lua_pushnil(L);
    RawSetPushed(L);
    return *this;
}

LuaObject& LuaObject::SetNumber(const char* key, double value)
{
    lua_State* L = RequireTable("SetNumber");
    Push(L);
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    RawSetPushed(L);
    return *this;
}

LuaObject& LuaObject::SetNumber(int key, double value)
{
    lua_State* L = RequireTable("SetNumber");
    Push(L);
    lua_pushnumber(L, value);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
    return *this;
}

namespace {

// A null text is stored as nil; a negative length means "up to the terminator".
void PushStringOrNil(lua_State* L, const char* value, int length)
{
    if (!value)
        lua_pushnil(L);
    else if (length < 0)
        lua_pushstring(L, value);
    else
        lua_pushlstring(L, value, static_cast<std::size_t>(length));
}

} // namespace

LuaObject& LuaObject::SetString(const char* key, const char* value, int length)
{
    lua_State* L = RequireTable("SetString");
    Push(L);
    lua_pushstring(L, key);
    PushStringOrNil(L, value, length);
    RawSetPushed(L);
    return *this;
}

LuaObject& LuaObject::SetString(int key, const char* value, int length)
{
    lua_State* L = RequireTable("SetString");
    Push(L);
    PushStringOrNil(L, value, length);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
    return *this;
}

LuaObject& LuaObject::SetBoolean(const char* key, bool value)
{
    lua_State* L = RequireTable("SetBoolean");
    Push(L);
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    RawSetPushed(L);
    return *this;
}

LuaObject& LuaObject::SetBoolean(int key, bool value)
{
    lua_State* L = RequireTable("SetBoolean");
    Push(L);
    lua_pushboolean(L, value);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
    return *this;
}

LuaObject& LuaObject::SetLightUserData(const char* key, void* value)
{
    lua_State* L = RequireTable("SetLightUserData");
    Push(L);
    lua_pushstring(L, key);
    lua_pushlightuserdata(L, value);
    RawSetPushed(L);
    return *this;
}

LuaObject& LuaObject::SetLightUserData(int key, void* value)
{
    lua_State* L = RequireTable("SetLightUserData");
    Push(L);
    lua_pushlightuserdata(L, value);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
    return *this;
}

LuaObject& LuaObject::SetObject(const char* key, const LuaObject& value)
{
    lua_State* L = RequireTable("SetObject");
    Push(L);
    lua_pushstring(L, key);
    value.Push(L);
    RawSetPushed(L);
    return *this;
}

LuaObject& LuaObject::SetObject(int key, const LuaObject& value)
{
    lua_State* L = RequireTable("SetObject");
    Push(L);
    value.Push(L);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
    return *this;
}

LuaObject& LuaObject::SetObject(const LuaObject& key, const LuaObject& value)
{
    lua_State* L = RequireTable("SetObject");
    const int keyType = key.Type();
    if (keyType == LUA_TNIL)
        throw LuaException("SetObject: table index is nil", state);
    if (keyType == LUA_TNUMBER && !(key.ToNumber() == key.ToNumber()))
        throw LuaException("SetObject: table index is NaN", state);
    Push(L);
    key.Push(L);
    value.Push(L);
    RawSetPushed(L);
    return *this;
}

LuaObject LuaObject::CreateTable(const char* key, int arraySize, int hashSize)
{
    lua_State* L = RequireTable("CreateTable");
    Push(L);
    lua_pushstring(L, key);
    lua_createtable(L, arraySize, hashSize);
    LuaObject result(state, -1);
    RawSetPushed(L);
    return result;
}

LuaObject LuaObject::CreateTable(int key, int arraySize, int hashSize)
{
    lua_State* L = RequireTable("CreateTable");
    Push(L);
    lua_createtable(L, arraySize, hashSize);
    LuaObject result(state, -1);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
    return result;
}

LuaObject LuaObject::GetMetaTable() const
{
    if (!state)
        return LuaObject();
    lua_State* L = state->GetCState();
    Push(L);
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return LuaObject(state);
    }
    LuaObject result(state, -1);
    lua_pop(L, 2);
    return result;
}

void LuaObject::SetMetaTable(const LuaObject& metaTable)
{
    const int type = Type();
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        throw LuaException(std::string("SetMetaTable: table or userdata expected, got ") +
                               lua_typename(nullptr, type),
                           state);
    const int metaType = metaTable.Type();
    if (metaType != LUA_TTABLE && metaType != LUA_TNIL)
        throw LuaException(std::string("SetMetaTable: metatable must be a table or nil, got ") +
                               lua_typename(nullptr, metaType),
                           state);
    lua_State* L = state->GetCState();
    Push(L);
    metaTable.Push(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

bool LuaObject::operator==(const LuaObject& other) const
{
    if (!state || !other.state || state != other.state)
        return IsNil() && other.IsNil();
    lua_State* L = state->GetCState();
    Push(L);
    other.Push(L);
    const bool equal = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

void LuaObject::Push() const
{
    if (!state)
        throw LuaException("LuaObject::Push: the object has no state");
    Push(state->GetCState());
}

LuaObject& LuaObject::SetPushedFunction(const char* name)
{
    lua_State* L = state->GetCState();
    Push(L);
    lua_pushstring(L, name);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return *this;
}

LuaObject& LuaObject::Register(const char* name, lua_CFunction function, int upvalueCount)
{
    lua_State* L = RequireTable("Register");
    lua_pushcclosure(L, function, upvalueCount);
    return SetPushedFunction(name);
}

} // namespace LuaPlus
