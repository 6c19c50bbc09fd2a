#pragma once

// The class identity of native objects seen from Lua.
//
// A native object is a table whose raw "__object" is a light userdata (or a
// full userdata standing for the object). The pointer alone says nothing of
// the class behind it, and scripts can copy it into any table, so the kit
// keeps, per state, a weak table from each value it bound to the object's
// address and kind. Every read of an object goes through that record: values
// the kit never bound, tables whose "__object" was cleared or replaced, and
// objects of an unrelated class are refused before a method runs.
//
// A kind is the C++ class the object was bound as; a read for another class
// converts the way a catch clause (to a base) or dynamic_cast (polymorphic
// classes, any direction) would, so methods of bases and of derived classes
// reach the right subobject.

#include <string>
#include <type_traits>
#include <typeinfo>

#include <lua.hpp>

namespace LuaPlus {

class Kind
{
public:
    // For polymorphic classes: the most derived object and its class.
    using MostDerived = void* (*)(void* object, const std::type_info** type);

    constexpr Kind(const std::type_info& type, MostDerived mostDerived) : type(type), mostDerived(mostDerived) {}
    Kind(const Kind&) = delete;
    Kind& operator=(const Kind&) = delete;

    // The class's name as written in the source, namespaces included.
    const char* Name() const;
    // `object`, bound as this kind, as a pointer to `target`; null when the
    // object is no `target`.
    void* CastTo(void* object, const Kind& target) const;

    const std::type_info& type;
    const MostDerived mostDerived;

private:
    mutable const char* name = nullptr;
};

namespace Detail {
template <class T>
void* MostDerivedOf(void* object, const std::type_info** type)
{
    T* const typed = static_cast<T*>(object);
    *type = &typeid(*typed);
    return dynamic_cast<void*>(typed);
}
} // namespace Detail

template <class T>
const Kind& KindOf()
{
    static_assert(std::is_class_v<T>, "only class objects are bound to Lua");
    if constexpr (std::is_polymorphic_v<T>) {
        static const Kind kind(typeid(T), &Detail::MostDerivedOf<T>);
        return kind;
    } else {
        static const Kind kind(typeid(T), nullptr);
        return kind;
    }
}

// Binds the table or full userdata at `index` to `object` of `kind`. A table
// gets its raw "__object" set to light userdata(object). A null object
// releases the value (as ReleaseObject).
void BindObject(lua_State* L, int index, void* object, const Kind& kind);

template <class T>
void BindObject(lua_State* L, int index, T* object)
{
    BindObject(L, index, const_cast<std::remove_cv_t<T>*>(object), KindOf<std::remove_cv_t<T>>());
}

// The value stops standing for its object: a table loses "__object"; reads
// report a released object of its kind.
void ReleaseObject(lua_State* L, int index);

// The object of the value at `index` as `expected`, or null. When `got` is
// given, a refusal sets it to what was found instead ("number", "table
// without __object", "released Name (no __object)", another kind's name).
// Raises no Lua error and leaves the stack as it was.
void* FindObject(lua_State* L, int index, const Kind& expected, const char** got = nullptr);

// The address a table's raw "__object" (a light userdata) names, checked by
// nothing: for identity comparisons only, never to be dereferenced.
const void* ClaimedAddress(lua_State* L, int index);

// The kind the value at `index` is bound as, or null.
const Kind* FindKind(lua_State* L, int index);

template <class T>
T* ToObject(lua_State* L, int index)
{
    return static_cast<T*>(FindObject(L, index, KindOf<std::remove_cv_t<T>>()));
}

// Raises "bad argument #arg to 'name' (Kind expected, got what)", numbering
// the arguments as they are on the stack (self is #1 in colon calls). Call it
// with no C++ object alive that has a destructor.
int KindError(lua_State* L, int arg, const Kind& expected, const char* got);

// FindObject or the kind error for argument `arg`.
void* CheckObject(lua_State* L, int arg, const Kind& expected);

template <class T>
T* CheckObject(lua_State* L, int arg)
{
    return static_cast<T*>(CheckObject(L, arg, KindOf<std::remove_cv_t<T>>()));
}

// The same for code run inside the kit's guards: throws LuaArgumentError,
// raised as the kind error once the native frames are gone.
void* GetObjectArgument(lua_State* L, int arg, const Kind& expected);

template <class T>
T* GetObjectArgument(lua_State* L, int arg)
{
    return static_cast<T*>(GetObjectArgument(L, arg, KindOf<std::remove_cv_t<T>>()));
}

// What the value at `index` is, as the kind errors name it: its kind, a
// released kind, "table without __object", a Lua type name.
std::string DescribeValue(lua_State* L, int index);

// The refusal of a hand-written object check (one that finds its object by
// other means than the kit's kinds): LuaArgumentError "expected expected, got
// what", the argument counted as Lua counts it (self left out).
[[noreturn]] void ThrowObjectExpected(lua_State* L, int arg, const char* expected);

// nil or none gives null; anything else as GetObjectArgument.
template <class T>
T* OptObjectArgument(lua_State* L, int arg)
{
    return lua_isnoneornil(L, arg) ? nullptr : GetObjectArgument<T>(L, arg);
}

} // namespace LuaPlus
