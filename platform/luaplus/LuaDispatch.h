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

#include "platform/luaplus/LuaKind.h"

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

// A number as a count of an unsigned type, for values that may be any number
// (durations, rates, ratios): NaN and anything not above 0 read as 0,
// anything past the range as the largest value, the rest truncated toward
// zero. Never an undefined conversion.
template <class T>
T SaturatingCount(double value)
{
    static_assert(std::is_unsigned_v<T> && !std::is_same_v<T, bool>, "a count is unsigned");
    if (!(value > 0.0))
        return 0;
    // max + 1 as an exact double: every value below it truncates into range.
    constexpr double beyond = (static_cast<double>(std::numeric_limits<T>::max() / 2 + 1)) * 2.0;
    if (value >= beyond)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Whether the number, truncated toward zero, is a value of T (NaN is not).
template <class T>
bool NumberFits(double value)
{
    if (!(value == value))
        return false;
    // Bounds as exact doubles: min is a power of two, max + 1 too.
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double beyond = (static_cast<double>(std::numeric_limits<T>::max() / 2 + 1)) * 2.0;
    if constexpr (std::is_signed_v<T>)
        return (value >= lowest || value > lowest - 1.0) && value < beyond;
    else
        return value > -1.0 && value < beyond;
}

inline lua_Number ToLuaNumber(uint64_t value)
{
    const lua_Number low = static_cast<lua_Number>(static_cast<int64_t>(value & 0x7FFFFFFFFFFFFFFFull));
    return (value >> 63) ? low + 9223372036854775808.0 : low;
}

namespace Detail {
// Raises "bad argument #arg to 'name' (message)" with `arg` counted on the
// stack (self is #1 in colon calls).
int RaiseStackArgumentError(lua_State* L, int arg, const char* message);
} // namespace Detail

// The object of a method call as a `T`: argument 1 bound by the kit (see
// LuaKind.h) as a T, a class derived from it, or, for polymorphic classes,
// any class the object converts to. Raises the kind error for argument 1
// otherwise; call it before any C++ object exists.
template <class T>
T* GetSelf(lua_State* L)
{
    return CheckObject<T>(L, 1);
}

namespace Detail {

enum : int
{
    kFailed = -1,         // message on top of the stack
    kArgumentFailed = -2, // argument number, then message, on top
    kStackArgumentFailed = -3, // the same, numbered on the stack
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

// Integers: a number whose truncation toward zero fits the type. Anything
// else (out of range, NaN) is refused rather than wrapped or saturated.
template <class T>
struct Type<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>>
{
    using Integer = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::enable_if<true, T>>::type;
    static bool Match(lua_State* L, int index)
    {
        return lua_type(L, index) == LUA_TNUMBER && LuaPlus::NumberFits<Integer>(lua_tonumber(L, index));
    }
    static const char* Refusal(lua_State* L, int index)
    {
        return lua_type(L, index) == LUA_TNUMBER ? "number out of range" : "bad argument";
    }
    static T Get(lua_State* L, int index)
    {
        return static_cast<T>(LuaPlus::NumberTo<Integer>(lua_tonumber(L, index)));
    }
    static void Push(lua_State* L, T value)
    {
        if constexpr (std::is_enum_v<T>)
            lua_pushnumber(L, static_cast<lua_Number>(static_cast<Integer>(value)));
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

// A native object argument: nil (a null pointer) or a value the kit bound to
// an object of that class (see LuaKind.h). The owning subsystem decides how
// its objects are pushed.
template <class T>
struct Type<T*, std::enable_if_t<std::is_class_v<T>>>
{
    static const LuaPlus::Kind* ObjectKind() { return &LuaPlus::KindOf<std::remove_cv_t<T>>(); }
    static bool Match(lua_State* L, int index)
    {
        return lua_isnil(L, index) || LuaPlus::FindObject(L, index, *ObjectKind()) != nullptr;
    }
    static T* Get(lua_State* L, int index)
    {
        if (lua_isnil(L, index))
            return nullptr;
        return static_cast<T*>(LuaPlus::FindObject(L, index, *ObjectKind()));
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

template <class T, class = void>
struct ObjectKindOf
{
    static const Kind* Get() { return nullptr; }
};

template <class T>
struct ObjectKindOf<T, std::void_t<decltype(LPCD::Type<T>::ObjectKind())>>
{
    static const Kind* Get() { return LPCD::Type<T>::ObjectKind(); }
};

// The kind of declared argument `bad` (counted from `first`) when it is an
// object pointer, else null.
template <class... A>
inline const Kind* MismatchKind(int bad, int first)
{
    const Kind* kinds[] = {ObjectKindOf<std::decay_t<A>>::Get()..., nullptr};
    return kinds[bad - first];
}

template <class T, class = void>
struct RefusalOf
{
    static const char* Get(lua_State*, int) { return "bad argument"; }
};

template <class T>
struct RefusalOf<T, std::void_t<decltype(LPCD::Type<T>::Refusal(nullptr, 0))>>
{
    static const char* Get(lua_State* L, int index) { return LPCD::Type<T>::Refusal(L, index); }
};

// The argument error for the first mismatch: the kind error for an object
// argument, Lua's "bad argument" (or why a number was refused) for the others.
template <class... A>
inline int ArgumentError(lua_State* L, int bad, int first)
{
    if (const Kind* kind = MismatchKind<A...>(bad, first)) {
        CheckObject(L, bad, *kind);
        return 0;
    }
    const char* (*const refusals[])(lua_State*, int) = {&RefusalOf<std::decay_t<A>>::Get..., nullptr};
    return luaL_argerror(L, bad, refusals[bad - first](L, bad));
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
        return ArgumentError<A...>(L, bad, 1);
    auto function = UpvalueBlock<R (*)(A...)>(L, 1);
    return Finish(L, GuardedInvoke<R, A...>(L, 1, function));
}

template <class Callee, class Method, class R, class... A>
int BoundMethod(lua_State* L)
{
    if (const int bad = FirstMismatch<A...>(L, 1))
        return ArgumentError<A...>(L, bad, 1);
    Callee* const callee = UpvalueBlock<Callee*>(L, 2);
    const Method method = UpvalueBlock<Method>(L, 1);
    auto call = [callee, method](auto&&... args) -> R {
        return (callee->*method)(std::forward<decltype(args)>(args)...);
    };
    return Finish(L, GuardedInvoke<R, A...>(L, 1, call));
}

template <class Callee, class Method, class R, class... A>
int SelfMethod(lua_State* L)
{
    Callee* self = GetSelf<Callee>(L);
    if (const int bad = FirstMismatch<A...>(L, 2))
        return ArgumentError<A...>(L, bad, 2);
    const Method method = UpvalueBlock<Method>(L, 1);
    auto call = [self, method](auto&&... args) -> R { return (self->*method)(std::forward<decltype(args)>(args)...); };
    return Finish(L, GuardedInvoke<R, A...>(L, 2, call));
}

template <class Callee>
int BoundRawMethod(lua_State* L)
{
    Callee* const callee = UpvalueBlock<Callee*>(L, 2);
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
    Callee* self = GetSelf<Callee>(L);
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
    Callee* self = GetSelf<Callee>(L);
    if (const int bad = FirstMismatch<A...>(L, 2))
        return ArgumentError<A...>(L, bad, 2);
    const auto function = UpvalueBlock<R (*)(Callee&, A...)>(L, 1);
    auto call = [self, function](auto&&... args) -> R {
        return function(*self, std::forward<decltype(args)>(args)...);
    };
    return Finish(L, GuardedInvoke<R, A...>(L, 2, call));
}

template <class Callee>
int SelfRawFunction(lua_State* L)
{
    Callee* self = GetSelf<Callee>(L);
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
// Refuses what lua_Integer cannot hold, NaN included.
lua_Integer CheckInteger(lua_State* L, int arg);
void CheckAny(lua_State* L, int arg);
const char* OptString(lua_State* L, int arg, const char* defaultValue);
// The default for none and nil, else CheckNumber.
lua_Number OptNumber(lua_State* L, int arg, lua_Number defaultValue);
// A number truncated toward zero to int; out of range (or NaN) is refused.
int CheckInt(lua_State* L, int arg);
// The same for any integer type.
template <class T>
T CheckIntegral(lua_State* L, int arg);

namespace Detail {
[[noreturn]] void ThrowOutOfRange(int arg);
} // namespace Detail

template <class T>
T CheckIntegral(lua_State* L, int arg)
{
    const lua_Number value = CheckNumber(L, arg);
    if (!NumberFits<T>(value))
        Detail::ThrowOutOfRange(arg);
    return NumberTo<T>(value);
}

} // namespace LuaPlus
