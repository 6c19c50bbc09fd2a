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

// What a bound object carries so that none of its values outlives it: the
// states it was bound in and the addresses it was bound at. Its destructor
// releases them all (as ReleaseObjectEverywhere), so a table a script kept,
// a copy of its "__object" or a closure of the object is refused once the
// object is gone, whatever its owner did. A class derives from it (virtually:
// several of its bases may be bound) and BindObject notes it by itself.
//
// Only the thread that bound the object touches the state: an object freed
// on another thread (a collector finalizer, which Lua's records keep from
// running while a value stands) leaves the state alone.
class Bound
{
public:
    Bound(const Bound&) noexcept {}
    Bound& operator=(const Bound&) noexcept { return *this; }

    // Every value bound to this object stops standing for it, now; for an
    // object whose own destructor may still run scripts that must not find
    // it. The destructor does it at the latest.
    void ReleaseBindings() noexcept;

    // BindObject's: `address` (this object, or one of its bases) was bound in `L`.
    void NoteBinding(lua_State* L, const void* address);

protected:
    Bound() = default;
    ~Bound();

private:
    struct Links;
    Links* links = nullptr;
};

// Binds the table or full userdata at `index` to `object` of `kind`. A table
// gets its raw "__object" set to light userdata(object). A null object
// releases the value (as ReleaseObject).
void BindObject(lua_State* L, int index, void* object, const Kind& kind);

template <class T>
void BindObject(lua_State* L, int index, T* object)
{
    using Plain = std::remove_cv_t<T>;
    BindObject(L, index, const_cast<Plain*>(object), KindOf<Plain>());
    if constexpr (std::is_base_of_v<Bound, Plain>) {
        if (object)
            const_cast<Bound*>(static_cast<const Bound*>(object))->NoteBinding(L, object);
    }
}

// A closure of `function` whose upvalue 1 stands for `object` as a bound
// full userdata, pushed: the function finds the object with
// UpvalueObject<T>, refused once the object is released (by its Bound
// destructor, or everywhere), where a light userdata upvalue would hand the
// function freed memory. The `upvalues` values on top come after it.
template <class T>
void PushObjectClosure(lua_State* L, lua_CFunction function, T* object, int upvalues = 0)
{
    lua_newuserdata(L, 0);
    BindObject(L, -1, object);
    if (upvalues > 0)
        lua_insert(L, -1 - upvalues);
    lua_pushcclosure(L, function, upvalues + 1);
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

// The kind the value at `index` was bound as when it has been released
// since (its object gone), else null: for callers that treat a gone
// object's value apart from a value that never stood for one.
const Kind* FindReleasedKind(lua_State* L, int index);

template <class T>
T* ToObject(lua_State* L, int index)
{
    return static_cast<T*>(FindObject(L, index, KindOf<std::remove_cv_t<T>>()));
}

// The object a closure of PushObjectClosure stands for; throws LuaException
// "released Kind: its object is gone" once it does not (for code inside the
// kit's guards).
void* UpvalueObject(lua_State* L, const Kind& expected, int upvalue = 1);

template <class T>
T* UpvalueObject(lua_State* L, int upvalue = 1)
{
    return static_cast<T*>(UpvalueObject(L, KindOf<std::remove_cv_t<T>>(), upvalue));
}

// The same, null once the object is gone, for functions that answer a
// neutral value then.
template <class T>
T* FindUpvalueObject(lua_State* L, int upvalue = 1)
{
    return static_cast<T*>(FindObject(L, lua_upvalueindex(upvalue), KindOf<std::remove_cv_t<T>>()));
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
// The same where the value is no longer at hand: `got` says what came.
[[noreturn]] void ThrowObjectExpected(int arg, const char* expected, const char* got);
// The same raised as Lua's argument error, for raw functions outside the
// kit's guards; no C++ object with a destructor may be alive in the caller.
int RaiseObjectExpected(lua_State* L, int arg, const char* expected);

template <class T>
[[noreturn]] void ThrowObjectExpected(lua_State* L, int arg)
{
    ThrowObjectExpected(L, arg, KindOf<std::remove_cv_t<T>>().Name());
}

template <class T>
int RaiseObjectExpected(lua_State* L, int arg)
{
    return RaiseObjectExpected(L, arg, KindOf<std::remove_cv_t<T>>().Name());
}

// nil or none gives null; anything else as GetObjectArgument.
template <class T>
T* OptObjectArgument(lua_State* L, int arg)
{
    return lua_isnoneornil(L, arg) ? nullptr : GetObjectArgument<T>(L, arg);
}

} // namespace LuaPlus
