#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaRelease.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cxxabi.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define LUMEN_LSAN_IGNORE(p) __lsan_ignore_object(p)
#endif
#endif
#ifndef LUMEN_LSAN_IGNORE
#define LUMEN_LSAN_IGNORE(p) ((void)(p))
#endif

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace LuaPlus {

namespace {

// Registry key of the per-state table: bound value -> Record (weak keys, so
// the record goes with the value). A record is a full userdata, which the
// collector scans where Lua's other memory is pointer-free to it: a
// collected object lives at least as long as a value bound to it.
const char recordsKey = 0;

struct Record
{
    void* object;
    const Kind* kind;
};

const char* const kWeakKeys = "k";
const char* const kWeakValues = "v";

// A new table on top whose keys or values (`mode`) are weak.
void NewWeakTable(lua_State* L, const char* mode, int records)
{
    lua_createtable(L, 0, records);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

// The registry's table under `key` on top, made when the state has none.
void PushOrCreateRegistryTable(lua_State* L, const char* key, const char* mode)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    NewWeakTable(L, mode, 0);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Registry key of the per-state index: object (light userdata) -> the values
// ever bound to it (weak keys), so that releasing an object everywhere visits
// its own values and not every binding of the state. Each record holds its
// object's table as its environment and the index holds it weakly: the
// entry goes once no value bound to the object is left, so objects bound
// and gone at ever new addresses do not pile up in it.
const char bindingsKey = 0;

void PushBindings(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&bindingsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Notes that the value at `index` (absolute) is bound to `object` by the
// record at `record` (absolute).
void IndexBinding(lua_State* L, int index, void* object, int record)
{
    PushOrCreateRegistryTable(L, &bindingsKey, kWeakValues);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        NewWeakTable(L, kWeakKeys, 2);
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_setfenv(L, record);
    lua_pop(L, 1);
}

void PushRecords(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&recordsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// The records table on top, made when the state has none.
void PushOrCreateRecords(lua_State* L) { PushOrCreateRegistryTable(L, &recordsKey, kWeakKeys); }

int Absolute(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// Reads the record of the value at `index` (absolute); false when none.
bool ReadRecord(lua_State* L, int index, Record& record)
{
    PushRecords(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool found = lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) == sizeof(Record);
    if (found)
        record = *static_cast<const Record*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return found;
}

// The raw "__object" of the table at `index`: its pointer when a light
// userdata, `other` for any other non-nil value, null for nil.
void* RawObjectField(lua_State* L, int index, void* other)
{
    lua_pushliteral(L, "__object");
    lua_rawget(L, index);
    void* found = nullptr;
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
        found = lua_touserdata(L, -1);
    else if (!lua_isnil(L, -1))
        found = other;
    lua_pop(L, 1);
    return found;
}

const char* Describe(lua_State* L, const char* got, bool released, const Kind* kind)
{
    if (released)
        return lua_pushfstring(L, "released %s (no __object)", kind->Name());
    lua_pushstring(L, got);
    return lua_tostring(L, -1);
}

// The refusal text of the value at `index` for `expected`, pushed; null when
// the value is an object of that kind.
void* Lookup(lua_State* L, int index, const Kind& expected, const char** got, bool* released, const Kind** kind)
{
    index = Absolute(L, index);
    *released = false;
    *kind = nullptr;
    const int type = lua_type(L, index);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
        *got = type == LUA_TNONE ? "no value" : lua_typename(L, type);
        return nullptr;
    }
    Record record{};
    const bool bound = ReadRecord(L, index, record);
    if (type == LUA_TTABLE) {
        static char otherValue;
        void* const raw = RawObjectField(L, index, &otherValue);
        if (!bound) {
            *got = raw ? "table with a foreign __object" : "table without __object";
            return nullptr;
        }
        if (!raw || !record.object) {
            *released = true;
            *kind = record.kind;
            return nullptr;
        }
        if (raw != record.object) {
            *got = "table with a foreign __object";
            return nullptr;
        }
    } else {
        if (!bound) {
            *got = "userdata";
            return nullptr;
        }
        if (!record.object) {
            *released = true;
            *kind = record.kind;
            return nullptr;
        }
    }
    void* const object = record.kind->CastTo(record.object, expected);
    if (!object)
        *got = record.kind->Name();
    return object;
}

} // namespace

const char* Kind::Name() const
{
    if (!name) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        // Kept for the life of the program, one a class.
        name = status == 0 && demangled ? demangled : type.name();
    }
    return name;
}

void* Kind::CastTo(void* object, const Kind& target) const
{
    if (!object)
        return nullptr;
    if (&target == this || target.type == type)
        return object;
    // To a public unambiguous base, the way a catch clause adjusts.
    void* adjusted = object;
    const auto* const targetClass = static_cast<const abi::__class_type_info*>(&target.type);
    if (type.__do_upcast(targetClass, &adjusted))
        return adjusted;
    if (!mostDerived)
        return nullptr;
    // Polymorphic: from the whole object to the target, down or across.
    const std::type_info* dynamicType = nullptr;
    void* whole = mostDerived(object, &dynamicType);
    if (*dynamicType == target.type)
        return whole;
    if (dynamicType->__do_upcast(targetClass, &whole))
        return whole;
    return nullptr;
}

namespace {

// Whether the live object at `object`, of `kind`, can be the object a record
// of `old` bound at the same address. Only the live object is looked at.
bool CanBeTheSameObject(void* object, const Kind& kind, const Kind& old)
{
    if (&old == &kind || old.type == kind.type || !kind.mostDerived || !old.mostDerived)
        return true;
    // Two polymorphic objects at one address share its vtable slot: the old
    // one is a base of the whole object there, or it is gone.
    const std::type_info* dynamicType = nullptr;
    void* whole = kind.mostDerived(object, &dynamicType);
    if (*dynamicType == old.type)
        return true;
    return dynamicType->__do_upcast(static_cast<const abi::__class_type_info*>(&old.type), &whole);
}

// An object of another class bound where an object was freed without its
// owner releasing it: the old values stop standing for anything, so a stale
// table is taken neither for the old class nor for the new one.
void ReleaseStaleBindings(lua_State* L, void* object, const Kind& kind)
{
    PushRecords(L);
    const int records = lua_gettop(L);
    PushBindings(L);
    const int bindings = lua_gettop(L);
    if (!lua_istable(L, records) || !lua_istable(L, bindings)) {
        lua_settop(L, records - 1);
        return;
    }
    lua_pushlightuserdata(L, object);
    lua_rawget(L, bindings);
    const int values = lua_gettop(L);
    if (lua_istable(L, values)) {
        lua_pushnil(L);
        while (lua_next(L, values)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_rawget(L, records);
            if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) == sizeof(Record)) {
                auto* const record = static_cast<Record*>(lua_touserdata(L, -1));
                if (record->object == object && !CanBeTheSameObject(object, kind, *record->kind)) {
                    record->object = nullptr;
                    if (lua_type(L, -2) == LUA_TTABLE) {
                        lua_pushliteral(L, "__object");
                        lua_pushnil(L);
                        lua_rawset(L, -4);
                    }
                }
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, records - 1);
}

} // namespace

void BindObject(lua_State* L, int index, void* object, const Kind& kind)
{
    index = Absolute(L, index);
    const int type = lua_type(L, index);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        return;
    if (!object) {
        ReleaseObject(L, index);
        return;
    }
    ReleaseStaleBindings(L, object, kind);
    if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__object");
        lua_pushlightuserdata(L, object);
        lua_rawset(L, index);
    }
    PushOrCreateRecords(L);
    lua_pushvalue(L, index);
    auto* const record = static_cast<Record*>(lua_newuserdata(L, sizeof(Record)));
    record->object = object;
    record->kind = &kind;
    IndexBinding(L, index, object, lua_gettop(L));
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void ReleaseObject(lua_State* L, int index)
{
    index = Absolute(L, index);
    const int type = lua_type(L, index);
    if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__object");
        lua_pushnil(L);
        lua_rawset(L, index);
    }
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        return;
    PushRecords(L);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, index);
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) == sizeof(Record))
            static_cast<Record*>(lua_touserdata(L, -1))->object = nullptr;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void ReleaseObjectEverywhere(lua_State* L, const void* object)
{
    if (!object)
        return;
    PushRecords(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int records = lua_gettop(L);
    PushBindings(L);
    const int bindings = lua_gettop(L);
    if (!lua_istable(L, bindings)) {
        lua_settop(L, records - 1);
        return;
    }
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, bindings);
    const int values = lua_gettop(L);
    if (lua_istable(L, values)) {
        lua_pushnil(L);
        while (lua_next(L, values)) {
            lua_pop(L, 1);
            // The bound value on top; a value bound to another object since
            // keeps that binding.
            lua_pushvalue(L, -1);
            lua_rawget(L, records);
            if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) == sizeof(Record)) {
                auto* const record = static_cast<Record*>(lua_touserdata(L, -1));
                if (record->object == object) {
                    record->object = nullptr;
                    // Only the value changes, not the index: the walk goes on.
                    if (lua_type(L, -2) == LUA_TTABLE) {
                        lua_pushliteral(L, "__object");
                        lua_pushnil(L);
                        lua_rawset(L, -4);
                    }
                }
            }
            lua_pop(L, 1);
        }
    }
    // Released everywhere: nothing of it is left to find.
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_pushnil(L);
    lua_rawset(L, bindings);
    lua_settop(L, records - 1);
}

struct Bound::Links
{
    // A nil of the state: it loses its state when the state is destroyed.
    struct InState
    {
        LuaObject life;
        std::vector<const void*> addresses;
    };
    std::thread::id thread = std::this_thread::get_id();
    std::vector<InState> states;
};

Bound::~Bound()
{
    ReleaseBindings();
}

void Bound::NoteBinding(lua_State* L, const void* address)
{
    LuaState* const state = LuaState::CastState(L);
    // A state the kit did not make cannot say when it is gone.
    if (!state || !address)
        return;
    if (!links) {
        links = new Links;
        // The records are their object's: one in the collected heap, which the
        // leak checker does not scan, or one freed on another thread (its
        // state out of reach there, see ReleaseBindings) keeps them from its
        // sight, though its object is gone or still stands.
        LUMEN_LSAN_IGNORE(links);
    }
    if (links->thread != std::this_thread::get_id())
        return;
    auto found = std::find_if(links->states.begin(), links->states.end(),
                              [state](const Links::InState& entry) { return entry.life.GetState() == state; });
    if (found == links->states.end()) {
        links->states.push_back(Links::InState{LuaObject(state), {}});
        found = links->states.end() - 1;
    }
    if (std::find(found->addresses.begin(), found->addresses.end(), address) == found->addresses.end())
        found->addresses.push_back(address);
}

void Bound::ReleaseBindings() noexcept
{
    Links* const held = std::exchange(links, nullptr);
    if (!held)
        return;
    // From another thread even the state's list of its objects is out of
    // reach: the links stay where they are, detached with the state.
    if (held->thread != std::this_thread::get_id())
        return;
    for (const Links::InState& entry : held->states) {
        if (lua_State* const L = entry.life.GetCState()) {
            for (const void* const address : entry.addresses)
                ReleaseObjectEverywhere(L, address);
        }
    }
    delete held;
}

void* UpvalueObject(lua_State* L, const Kind& expected, int upvalue)
{
    const char* got = nullptr;
    bool released = false;
    const Kind* kind = nullptr;
    void* const object = Lookup(L, lua_upvalueindex(upvalue), expected, &got, &released, &kind);
    if (!object) {
        if (released)
            throw LuaException(std::string("released ") + kind->Name() + ": its object is gone");
        throw LuaException(std::string(expected.Name()) + " expected, got " + got);
    }
    return object;
}

std::string DescribeValue(lua_State* L, int index)
{
    index = Absolute(L, index);
    const int type = lua_type(L, index);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        return type == LUA_TNONE ? "no value" : lua_typename(L, type);
    Record record{};
    const bool bound = ReadRecord(L, index, record);
    const void* const raw = type == LUA_TTABLE ? ClaimedAddress(L, index) : record.object;
    if (!bound)
        return type == LUA_TUSERDATA ? "userdata" : raw ? "table with a foreign __object" : "table without __object";
    if (!raw || !record.object)
        return std::string("released ") + record.kind->Name() + " (no __object)";
    if (raw != record.object)
        return "table with a foreign __object";
    return record.kind->Name();
}

void ThrowObjectExpected(lua_State* L, int arg, const char* expected)
{
    ThrowObjectExpected(arg, expected, DescribeValue(L, arg).c_str());
}

void ThrowObjectExpected(int arg, const char* expected, const char* got)
{
    throw LuaArgumentError(arg, std::string(expected) + " expected, got " + got);
}

int RaiseObjectExpected(lua_State* L, int arg, const char* expected)
{
    {
        const std::string got = DescribeValue(L, arg);
        lua_pushfstring(L, "%s expected, got %s", expected, got.c_str());
    }
    return luaL_argerror(L, arg, lua_tostring(L, -1));
}

void* FindObject(lua_State* L, int index, const Kind& expected, const char** got)
{
    const char* text = nullptr;
    bool released = false;
    const Kind* kind = nullptr;
    void* const object = Lookup(L, index, expected, &text, &released, &kind);
    if (got && !object) {
        // Released objects name their kind: the text lives in the kind.
        *got = released ? "released object (no __object)" : text;
    }
    return object;
}

const void* ClaimedAddress(lua_State* L, int index)
{
    index = Absolute(L, index);
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    return RawObjectField(L, index, nullptr);
}

const Kind* FindKind(lua_State* L, int index)
{
    index = Absolute(L, index);
    Record record{};
    if (!ReadRecord(L, index, record) || !record.object)
        return nullptr;
    if (lua_type(L, index) == LUA_TTABLE && RawObjectField(L, index, nullptr) != record.object)
        return nullptr;
    return record.kind;
}

const Kind* FindReleasedKind(lua_State* L, int index)
{
    index = Absolute(L, index);
    Record record{};
    if (!ReadRecord(L, index, record))
        return nullptr;
    if (!record.object || (lua_type(L, index) == LUA_TTABLE && !RawObjectField(L, index, nullptr)))
        return record.kind;
    return nullptr;
}

int KindError(lua_State* L, int arg, const Kind& expected, const char* got)
{
    lua_pushfstring(L, "%s expected, got %s", expected.Name(), got);
    return Detail::RaiseStackArgumentError(L, arg, lua_tostring(L, -1));
}

void* CheckObject(lua_State* L, int arg, const Kind& expected)
{
    const char* got = nullptr;
    bool released = false;
    const Kind* kind = nullptr;
    void* const object = Lookup(L, arg, expected, &got, &released, &kind);
    if (!object) {
        KindError(L, arg, expected, Describe(L, got, released, kind));
    }
    return object;
}

void* GetObjectArgument(lua_State* L, int arg, const Kind& expected)
{
    const char* got = nullptr;
    bool released = false;
    const Kind* kind = nullptr;
    void* const object = Lookup(L, arg, expected, &got, &released, &kind);
    if (!object) {
        std::string text = std::string(expected.Name()) + " expected, got ";
        text += released ? std::string("released ") + kind->Name() + " (no __object)" : std::string(got);
        throw LuaArgumentError(arg, text, true);
    }
    return object;
}

} // namespace LuaPlus
