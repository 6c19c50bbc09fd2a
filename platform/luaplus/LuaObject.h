#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"

namespace LuaPlus {

// A Lua value held from native code: a registry reference together with its
// state. A nil holds no reference. When the state is destroyed every object
// still referring to it becomes a nil without a state.
//
// Reads of a table go around metamethods when the table has none and through
// a protected call otherwise, so no Lua error escapes into native frames;
// writes are raw. Getters throw LuaException on a value of another type.
class LuaObject
{
public:
    LuaObject() = default;
    explicit LuaObject(LuaState* state);
    // References the value at `index` of the state's main thread.
    LuaObject(LuaState* state, int index);
    // References the value at `index` of `L`, a thread of `state`.
    LuaObject(LuaState* state, lua_State* L, int index);
    LuaObject(const LuaObject& other);
    LuaObject(LuaObject&& other) noexcept;
    LuaObject& operator=(const LuaObject& other);
    LuaObject& operator=(LuaObject&& other) noexcept;
    ~LuaObject();

    void Reset();
    // Takes the value at `index` of the state's main thread.
    void AssignFromStack(LuaState* state, int index);
    void AssignNil(LuaState* state);
    void AssignNumber(LuaState* state, double value);
    void AssignString(LuaState* state, const char* value);
    void AssignBoolean(LuaState* state, bool value);
    void AssignNewTable(LuaState* state, int arraySize = 0, int hashSize = 0);

    LuaState* GetState() const { return state; }
    lua_State* GetCState() const { return state ? state->GetCState() : nullptr; }

    // A registry reference always names the same value: its type is kept.
    int Type() const { return state ? type : LUA_TNIL; }
    const char* TypeName() const;
    bool IsNil() const { return ref == LUA_REFNIL || ref == LUA_NOREF; }
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsNumber() const { return Type() == LUA_TNUMBER; }
    bool IsString() const { return Type() == LUA_TSTRING; }
    bool IsBoolean() const { return Type() == LUA_TBOOLEAN; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    bool IsCFunction() const;
    bool IsUserData() const { return Type() == LUA_TUSERDATA || Type() == LUA_TLIGHTUSERDATA; }
    bool IsLightUserData() const { return Type() == LUA_TLIGHTUSERDATA; }
    bool IsConvertibleToNumber() const;
    bool IsConvertibleToString() const;

    double GetNumber() const;
    float GetFloat() const { return static_cast<float>(GetNumber()); }
    int GetInteger() const;
    // Valid while the object holds the string.
    const char* GetString() const;
    std::size_t StrLen() const;
    bool GetBoolean() const;
    void* GetLightUserData() const;
    // The block of a full userdata, or the pointer of a light one.
    void* GetUserData() const;

    // Lua's conversions: 0 / an empty text when the value does not convert.
    double ToNumber() const;
    int ToInteger() const;
    std::string ToString() const;
    // Lua's length operator without metamethods (0 for non-tables, non-strings).
    std::size_t GetN() const;

    LuaObject GetByName(const char* key) const;
    LuaObject GetByIndex(int key) const;
    LuaObject GetByObject(const LuaObject& key) const;
    LuaObject operator[](const char* key) const { return GetByName(key); }
    LuaObject operator[](int key) const { return GetByIndex(key); }

    LuaObject& SetNil(const char* key);
    LuaObject& SetNil(int key);
    LuaObject& SetNumber(const char* key, double value);
    LuaObject& SetNumber(int key, double value);
    LuaObject& SetInteger(const char* key, int value) { return SetNumber(key, value); }
    LuaObject& SetInteger(int key, int value) { return SetNumber(key, value); }
    LuaObject& SetString(const char* key, const char* value, int length = -1);
    LuaObject& SetString(int key, const char* value, int length = -1);
    LuaObject& SetBoolean(const char* key, bool value);
    LuaObject& SetBoolean(int key, bool value);
    LuaObject& SetLightUserData(const char* key, void* value);
    LuaObject& SetLightUserData(int key, void* value);
    LuaObject& SetObject(const char* key, const LuaObject& value);
    LuaObject& SetObject(int key, const LuaObject& value);
    LuaObject& SetObject(const LuaObject& key, const LuaObject& value);
    // Appends at the table's length + 1.
    LuaObject& Insert(const LuaObject& value) { return SetObject(static_cast<int>(GetN()) + 1, value); }

    LuaObject CreateTable(const char* key, int arraySize = 0, int hashSize = 0);
    LuaObject CreateTable(int key, int arraySize = 0, int hashSize = 0);

    LuaObject GetMetaTable() const;
    // A nil removes the metatable.
    void SetMetaTable(const LuaObject& metaTable);

    // Raw equality of the two values.
    bool operator==(const LuaObject& other) const;
    bool operator!=(const LuaObject& other) const { return !(*this == other); }

    // Pushes the value onto the state's main thread, or onto `L`, a thread of
    // the same state.
    void Push() const;
    void Push(lua_State* L) const
    {
        if (!state || ref < 0)
            lua_pushnil(L);
        else
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    }

    // Functions into this table. Typed ("Direct") registrations check every
    // declared argument before anything runs (see LuaDispatch.h).
    LuaObject& Register(const char* name, lua_CFunction function, int upvalueCount = 0);
    // Raw methods; their C++ exceptions become Lua errors (see Guarded). The
    // functor form takes its object from argument 1 by the method-self rule.
    template <class Callee>
    LuaObject& Register(const char* name, Callee& callee, int (Callee::*method)(lua_State*));
    template <class Callee>
    LuaObject& RegisterObjectFunctor(const char* name, int (Callee::*method)(lua_State*));
    // The same for a free function given the object first.
    template <class Callee>
    LuaObject& RegisterObjectFunctor(const char* name, Callee*, int (*function)(Callee&, lua_State*));

    template <class R, class... A>
    LuaObject& RegisterDirect(const char* name, R (*function)(A...));
    template <class Callee, class R, class... A>
    LuaObject& RegisterDirect(const char* name, Callee& callee, R (Callee::*method)(A...));
    template <class Callee, class R, class... A>
    LuaObject& RegisterDirect(const char* name, const Callee& callee, R (Callee::*method)(A...) const);
    template <class Callee, class R, class... A>
    LuaObject& RegisterObjectDirect(const char* name, Callee*, R (Callee::*method)(A...));
    template <class Callee, class R, class... A>
    LuaObject& RegisterObjectDirect(const char* name, Callee*, R (Callee::*method)(A...) const);
    template <class Callee, class R, class... A>
    LuaObject& RegisterObjectDirect(const char* name, Callee*, R (*function)(Callee&, A...));

private:
    friend class LuaState;

    // Pushes the value, throwing when it cannot be indexed ...
    lua_State* PushIndexable() const;
    // Throws unless the value is a table.
    lua_State* RequireTable(const char* operation) const;
    // ... and then the result of table[key] with the key on top; pops both.
    LuaObject GetFromPushed(lua_State* L) const;
    // Pops the closure on top into this table under `name`.
    LuaObject& SetPushedFunction(const char* name);
    template <class T>
    void PushBlock(const T& value);
    void Link(LuaState* newState, int newRef, int newType);

    LuaState* state = nullptr;
    int ref = LUA_NOREF;
    int type = LUA_TNIL;
    LuaObject* prev = nullptr;
    LuaObject* next = nullptr;
};

template <class T>
void LuaObject::PushBlock(const T& value)
{
    void* block = lua_newuserdata(state->GetCState(), sizeof(T));
    std::memcpy(block, &value, sizeof(T));
}

// The callee's address rides in a full userdata, not a light one: the
// collector sees full userdata, so a collected callee lives as long as a
// closure that calls it, even one kept after the callee's table is gone.
template <class Callee>
LuaObject& LuaObject::Register(const char* name, Callee& callee, int (Callee::*method)(lua_State*))
{
    lua_State* L = RequireTable("Register");
    PushBlock(method);
    PushBlock(&callee);
    lua_pushcclosure(L, &Detail::BoundRawMethod<Callee>, 2);
    return SetPushedFunction(name);
}

template <class Callee>
LuaObject& LuaObject::RegisterObjectFunctor(const char* name, int (Callee::*method)(lua_State*))
{
    lua_State* L = RequireTable("RegisterObjectFunctor");
    PushBlock(method);
    lua_pushliteral(L, "__object");
    lua_pushcclosure(L, &Detail::SelfRawMethod<Callee>, 2);
    return SetPushedFunction(name);
}

template <class Callee>
LuaObject& LuaObject::RegisterObjectFunctor(const char* name, Callee*, int (*function)(Callee&, lua_State*))
{
    lua_State* L = RequireTable("RegisterObjectFunctor");
    PushBlock(function);
    lua_pushliteral(L, "__object");
    lua_pushcclosure(L, &Detail::SelfRawFunction<Callee>, 2);
    return SetPushedFunction(name);
}

template <class R, class... A>
LuaObject& LuaObject::RegisterDirect(const char* name, R (*function)(A...))
{
    lua_State* L = RequireTable("RegisterDirect");
    PushBlock(function);
    lua_pushcclosure(L, &Detail::DirectFunction<R, A...>, 1);
    return SetPushedFunction(name);
}

template <class Callee, class R, class... A>
LuaObject& LuaObject::RegisterDirect(const char* name, Callee& callee, R (Callee::*method)(A...))
{
    lua_State* L = RequireTable("RegisterDirect");
    PushBlock(method);
    PushBlock(&callee);
    lua_pushcclosure(L, &Detail::BoundMethod<Callee, R (Callee::*)(A...), R, A...>, 2);
    return SetPushedFunction(name);
}

template <class Callee, class R, class... A>
LuaObject& LuaObject::RegisterDirect(const char* name, const Callee& callee, R (Callee::*method)(A...) const)
{
    lua_State* L = RequireTable("RegisterDirect");
    PushBlock(method);
    PushBlock(const_cast<Callee*>(&callee));
    lua_pushcclosure(L, &Detail::BoundMethod<const Callee, R (Callee::*)(A...) const, R, A...>, 2);
    return SetPushedFunction(name);
}

template <class Callee, class R, class... A>
LuaObject& LuaObject::RegisterObjectDirect(const char* name, Callee*, R (Callee::*method)(A...))
{
    lua_State* L = RequireTable("RegisterDirect");
    PushBlock(method);
    lua_pushliteral(L, "__object");
    lua_pushcclosure(L, &Detail::SelfMethod<Callee, R (Callee::*)(A...), R, A...>, 2);
    return SetPushedFunction(name);
}

template <class Callee, class R, class... A>
LuaObject& LuaObject::RegisterObjectDirect(const char* name, Callee*, R (Callee::*method)(A...) const)
{
    lua_State* L = RequireTable("RegisterDirect");
    PushBlock(method);
    lua_pushliteral(L, "__object");
    lua_pushcclosure(L, &Detail::SelfMethod<const Callee, R (Callee::*)(A...) const, R, A...>, 2);
    return SetPushedFunction(name);
}

template <class Callee, class R, class... A>
LuaObject& LuaObject::RegisterObjectDirect(const char* name, Callee*, R (*function)(Callee&, A...))
{
    lua_State* L = RequireTable("RegisterDirect");
    PushBlock(function);
    lua_pushliteral(L, "__object");
    lua_pushcclosure(L, &Detail::SelfFunction<Callee, R, A...>, 2);
    return SetPushedFunction(name);
}

// The object table (or full userdata) stands for `object`, bound as its
// class T: "__object" is set and the kind recorded (see LuaKind.h).
template <class T>
void BindObject(const LuaObject& value, T* object)
{
    lua_State* L = value.GetCState();
    if (!L)
        return;
    value.Push(L);
    BindObject(L, -1, object);
    lua_pop(L, 1);
}

// Released, its "__object" left as a null light userdata.
inline void BindObject(const LuaObject& value, std::nullptr_t)
{
    lua_State* L = value.GetCState();
    if (!L)
        return;
    value.Push(L);
    ReleaseObject(L, -1);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__object");
        lua_pushlightuserdata(L, nullptr);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// The refusal of a hand-written object check of argument `arg`, `value`:
// "expected expected, got what" (see ThrowObjectExpected).
[[noreturn]] inline void ThrowObjectExpected(const LuaObject& value, int arg, const char* expected)
{
    lua_State* L = value.GetCState();
    if (!L)
        ThrowObjectExpected(arg, expected, "nil");
    value.Push(L);
    const std::string got = DescribeValue(L, -1);
    lua_pop(L, 1);
    ThrowObjectExpected(arg, expected, got.c_str());
}

// The object the value stands for as a T, or null (see FindObject).
template <class T>
T* ToObject(const LuaObject& value)
{
    lua_State* L = value.GetCState();
    if (!L)
        return nullptr;
    value.Push(L);
    T* const object = ToObject<T>(L, -1);
    lua_pop(L, 1);
    return object;
}

} // namespace LuaPlus

namespace LPCD {

// An argument declared as any Lua value: never tested.
template <>
struct Type<LuaPlus::LuaObject>
{
    static bool Match(lua_State*, int) { return true; }
    static LuaPlus::LuaObject Get(lua_State* L, int index)
    {
        return LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, index);
    }
    static void Push(lua_State* L, const LuaPlus::LuaObject& value) { value.Push(L); }
};

} // namespace LPCD
