#pragma once

// Calls from Lua into native functions and methods with typed arguments.
//
// Lua is C and leaves errors by longjmp: no C++ exception may cross a Lua
// frame, and no C++ object with a destructor may be alive when a Lua error is
// raised. Every dispatcher therefore tests its arguments before anything with
// a destructor exists, runs the native code inside a try block, and raises
// the Lua error only after that code's frames are gone.
//
// Argument and result conversions are the specialisations of LPCD::Type<T>:
// Match (is the Lua value acceptable), Get (convert it) and Push. Modules add
// their own types by specialising LPCD::Type.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include <lua.hpp>

namespace LuaPlus {

// Truncation toward zero; saturates out of range, NaN gives 0.
inline int64_t TruncateToInt64(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Values of 2^63 and above keep their unsigned value; negative ones wrap.
inline uint64_t TruncateToUInt64(double value)
{
    if (value >= 18446744073709551615.0)
        return UINT64_MAX;
    if (value >= 9223372036854775808.0)
        return static_cast<uint64_t>(value - 9223372036854775808.0) + (uint64_t(1) << 63);
    return static_cast<uint64_t>(TruncateToInt64(value));
}

// A Lua number to an integer type, truncated toward zero. Signed types
// saturate (a huge negative count must stay negative); unsigned ones take the
// value modulo their range, so that -1 reads as all bits set.
template <class T>
T NumberTo(double value)
{
    if constexpr (std::is_signed_v<T>) {
        const int64_t wide = TruncateToInt64(value);
        if (wide < static_cast<int64_t>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (wide > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(wide);
    } else {
        return static_cast<T>(TruncateToUInt64(value));
    }
}

inline lua_Number ToLuaNumber(uint64_t value)
{
    const lua_Number low = static_cast<lua_Number>(static_cast<int64_t>(value & 0x7FFFFFFFFFFFFFFFull));
    return (value >> 63) ? low + 9223372036854775808.0 : low;
}

// The object of a method call: argument 1 as a full userdata (the pointer in
// its block) or a table whose raw "__object" is a userdata. `objectKey` is the
// stack index of the string "__object". Raises the kit's Lua errors
// otherwise; call it before any C++ object exists.
inline void* GetSelf(lua_State* L, int objectKey)
{
    void* self = nullptr;
    switch (lua_type(L, 1)) {
    case LUA_TUSERDATA:
        if (lua_objlen(L, 1) >= sizeof(void*))
            std::memcpy(&self, lua_touserdata(L, 1), sizeof self);
        break;
    case LUA_TTABLE:
        lua_pushvalue(L, objectKey);
        lua_rawget(L, 1);
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
            self = lua_touserdata(L, -1);
        else if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(void*))
            std::memcpy(&self, lua_touserdata(L, -1), sizeof self);
        lua_pop(L, 1);
        // A cleared or null "__object" is a stale table: never call through it.
        if (!self)
            luaL_error(L, "The table does not have a userdata member called __object.");
        return self;
    default:
        break;
    }
    if (!self)
        luaL_argerror(L, 1, "must be userdata or a table with a userdata member called __object");
    return self;
}

namespace Detail {

enum : int
{
    kFailed = -1,         // message on top of the stack
    kArgumentFailed = -2, // argument number, then message, on top
};

// Inside a catch handler: leaves the exception's text on the stack.
int CatchCurrentException(lua_State* L);
// Raises the Lua error left by CatchCurrentException.
int RaiseFailure(lua_State* L, int status);

template <class... T>
struct TypeList
{
};

} // namespace Detail
} // namespace LuaPlus

namespace LPCD {

template <class T, class Enable = void>
struct Type; // a type without a specialisation cannot cross the border

template <class T>
struct Type<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
    static T Get(lua_State* L, int index)
    {
        if constexpr (std::is_enum_v<T>)
            return static_cast<T>(LuaPlus::NumberTo<std::underlying_type_t<T>>(lua_tonumber(L, index)));
        else
            return LuaPlus::NumberTo<T>(lua_tonumber(L, index));
    }
    static void Push(lua_State* L, T value)
    {
        if constexpr (std::is_enum_v<T>)
            lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<T>>(value)));
        else if constexpr (std::is_same_v<T, uint64_t>)
            lua_pushnumber(L, LuaPlus::ToLuaNumber(value));
        else
            lua_pushnumber(L, static_cast<lua_Number>(value));
    }
};

template <class T>
struct Type<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
    static T Get(lua_State* L, int index) { return static_cast<T>(lua_tonumber(L, index)); }
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

template <>
struct Type<bool>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
};

// Valid while the argument stays on the stack, which is the whole call.
template <>
struct Type<const char*>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static const char* Get(lua_State* L, int index) { return lua_tostring(L, index); }
    static void Push(lua_State* L, const char* value)
    {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
};

// String literals and char buffers decay to this.
template <>
struct Type<char*> : Type<const char*>
{
};

template <>
struct Type<std::string>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int index)
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
};

template <>
struct Type<void*>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TLIGHTUSERDATA; }
    static void* Get(lua_State* L, int index) { return lua_touserdata(L, index); }
    static void Push(lua_State* L, void* value) { lua_pushlightuserdata(L, value); }
};

// A native object argument: nil (a null pointer) or a table whose "__object"
// is a light userdata. The owning subsystem decides how its objects are pushed.
template <class T>
struct Type<T*, std::enable_if_t<std::is_class_v<T>>>
{
    static bool Match(lua_State* L, int index)
    {
        const int type = lua_type(L, index);
        if (type == LUA_TNIL)
            return true;
        if (type != LUA_TTABLE)
            return false;
        lua_pushliteral(L, "__object");
        lua_rawget(L, index);
        const bool found = lua_type(L, -1) == LUA_TLIGHTUSERDATA;
        lua_pop(L, 1);
        return found;
    }
    static T* Get(lua_State* L, int index)
    {
        if (lua_type(L, index) != LUA_TTABLE)
            return nullptr;
        lua_pushliteral(L, "__object");
        lua_rawget(L, index);
        void* object = lua_touserdata(L, -1);
        lua_pop(L, 1);
        return static_cast<T*>(object);
    }
};

template <class T>
void Push(lua_State* L, const T& value)
{
    Type<std::decay_t<T>>::Push(L, value);
}

} // namespace LPCD

namespace LuaPlus {
namespace Detail {

// Number of the first argument from `first` on that does not match, 0 when all do.
template <class... A, std::size_t... I>
inline int FirstMismatch(lua_State* L, int first, TypeList<A...>, std::index_sequence<I...>)
{
    int bad = 0;
    (void)L;
    (void)first;
    ((bad == 0 && !LPCD::Type<std::decay_t<A>>::Match(L, first + static_cast<int>(I))
          ? (bad = first + static_cast<int>(I))
          : 0),
     ...);
    return bad;
}

template <class... A>
inline int FirstMismatch(lua_State* L, int first)
{
    return FirstMismatch(L, first, TypeList<A...>(), std::index_sequence_for<A...>());
}

template <class R, class F, class... A, std::size_t... I>
inline int Invoke(lua_State* L, int first, F& call, TypeList<R, A...>, std::index_sequence<I...>)
{
    (void)L;
    (void)first;
    if constexpr (std::is_void_v<R>) {
        call(LPCD::Type<std::decay_t<A>>::Get(L, first + static_cast<int>(I))...);
        return 0;
    } else {
        LPCD::Type<std::decay_t<R>>::Push(L, call(LPCD::Type<std::decay_t<A>>::Get(L, first + static_cast<int>(I))...));
        return 1;
    }
}

// Converts, calls and pushes; a C++ exception leaves its text on the stack
// and a negative status.
template <class R, class... A, class F>
inline int GuardedInvoke(lua_State* L, int first, F& call)
{
    try {
        return Invoke(L, first, call, TypeList<R, A...>(), std::index_sequence_for<A...>());
    } catch (...) {
        return CatchCurrentException(L);
    }
}

inline int Finish(lua_State* L, int status)
{
    return status >= 0 ? status : RaiseFailure(L, status);
}

template <class T>
inline T UpvalueBlock(lua_State* L, int upvalue)
{
    T value;
    std::memcpy(&value, lua_touserdata(L, lua_upvalueindex(upvalue)), sizeof value);
    return value;
}

template <class R, class... A>
int DirectFunction(lua_State* L)
{
    if (const int bad = FirstMismatch<A...>(L, 1))
        return luaL_argerror(L, bad, "bad argument");
    auto function = UpvalueBlock<R (*)(A...)>(L, 1);
    return Finish(L, GuardedInvoke<R, A...>(L, 1, function));
}

template <class Callee, class Method, class R, class... A>
int BoundMethod(lua_State* L)
{
    if (const int bad = FirstMismatch<A...>(L, 1))
        return luaL_argerror(L, bad, "bad argument");
    Callee* callee = static_cast<Callee*>(lua_touserdata(L, lua_upvalueindex(2)));
    const Method method = UpvalueBlock<Method>(L, 1);
    auto call = [callee, method](auto&&... args) -> R {
        return (callee->*method)(std::forward<decltype(args)>(args)...);
    };
    return Finish(L, GuardedInvoke<R, A...>(L, 1, call));
}

template <class Callee, class Method, class R, class... A>
int SelfMethod(lua_State* L)
{
    Callee* self = static_cast<Callee*>(GetSelf(L, lua_upvalueindex(2)));
    if (const int bad = FirstMismatch<A...>(L, 2))
        return luaL_argerror(L, bad, "bad argument");
    const Method method = UpvalueBlock<Method>(L, 1);
    auto call = [self, method](auto&&... args) -> R { return (self->*method)(std::forward<decltype(args)>(args)...); };
    return Finish(L, GuardedInvoke<R, A...>(L, 2, call));
}

template <class Callee>
int BoundRawMethod(lua_State* L)
{
    Callee* callee = static_cast<Callee*>(lua_touserdata(L, lua_upvalueindex(2)));
    const auto method = UpvalueBlock<int (Callee::*)(lua_State*)>(L, 1);
    int status;
    try {
        status = (callee->*method)(L);
    } catch (...) {
        status = CatchCurrentException(L);
    }
    return Finish(L, status);
}

template <class Callee>
int SelfRawMethod(lua_State* L)
{
    Callee* self = static_cast<Callee*>(GetSelf(L, lua_upvalueindex(2)));
    const auto method = UpvalueBlock<int (Callee::*)(lua_State*)>(L, 1);
    int status;
    try {
        status = (self->*method)(L);
    } catch (...) {
        status = CatchCurrentException(L);
    }
    return Finish(L, status);
}

// A free function taking the method call's object first: glue that needs
// no member of the object's class.
template <class Callee, class R, class... A>
int SelfFunction(lua_State* L)
{
    Callee* self = static_cast<Callee*>(GetSelf(L, lua_upvalueindex(2)));
    if (const int bad = FirstMismatch<A...>(L, 2))
        return luaL_argerror(L, bad, "bad argument");
    const auto function = UpvalueBlock<R (*)(Callee&, A...)>(L, 1);
    auto call = [self, function](auto&&... args) -> R {
        return function(*self, std::forward<decltype(args)>(args)...);
    };
    return Finish(L, GuardedInvoke<R, A...>(L, 2, call));
}

template <class Callee>
int SelfRawFunction(lua_State* L)
{
    Callee* self = static_cast<Callee*>(GetSelf(L, lua_upvalueindex(2)));
    const auto function = UpvalueBlock<int (*)(Callee&, lua_State*)>(L, 1);
    int status;
    try {
        status = function(*self, L);
    } catch (...) {
        status = CatchCurrentException(L);
    }
    return Finish(L, status);
}

} // namespace Detail

// A raw Lua function written in C++: it may throw (LuaException, a
// LuaArgumentError for Lua's argument error, any std::exception), but must not
// raise Lua errors itself while it holds objects with destructors.
template <int (*F)(lua_State*)>
int Guarded(lua_State* L)
{
    int status;
    try {
        status = F(L);
    } catch (...) {
        status = Detail::CatchCurrentException(L);
    }
    return Detail::Finish(L, status);
}

// Lua's standard argument checks as exceptions, for code inside Guarded.
const char* CheckString(lua_State* L, int arg, std::size_t* length = nullptr);
lua_Number CheckNumber(lua_State* L, int arg);
lua_Integer CheckInteger(lua_State* L, int arg);
void CheckAny(lua_State* L, int arg);
const char* OptString(lua_State* L, int arg, const char* defaultValue);
// The default for none and nil, else CheckNumber.
lua_Number OptNumber(lua_State* L, int arg, lua_Number defaultValue);
// A number truncated toward zero to int by the kit's conversion.
int CheckInt(lua_State* L, int arg);

} // namespace LuaPlus
