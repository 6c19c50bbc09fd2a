/*
 * Checks the object pointers that scripts hand back before C++ uses them, and converts objects and
 * values in both directions. A process-wide registry maps each registered address to its kind; an
 * object pointer read from a Lua value counts just when that address is registered under the
 * expected kind. The LPCD specialisations plug this into LuaPlus's call binding: Match accepts or
 * refuses an argument, Get fetches it and Push returns a result. Objects must therefore register
 * before scripts can pass them and unregister before their memory goes.
 */
#include "library/dev/src/gametools/TrajectoryLua.h"

#include <cmath>
#include <unordered_map>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/gametools/TrajectoryReconciliator.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/spm/Mtx4x3.h"

namespace GameTools::Trajectories {

namespace {

// Built on first use, so an object constructed during static initialisation finds the map ready.
std::unordered_map<const void*, ScriptObjectKind>& LiveObjects()
{
    static std::unordered_map<const void*, ScriptObjectKind> objects;
    return objects;
}

template <class T>
bool MatchesKind(lua_State* L, int index, ScriptObjectKind kind)
{
    // Nil is accepted as "no object", so a bound function taking one of these pointers has to
    // expect null. A table whose object is gone fails the match instead.
    if (lua_isnil(L, index))
        return true;
    return IsLiveObject(LuaPlus::ToObject<T>(L, index), kind);
}

template <class T>
T* LiveObjectAt(lua_State* L, int index, ScriptObjectKind kind)
{
    T* const object = LuaPlus::ToObject<T>(L, index);
    return IsLiveObject(object, kind) ? object : nullptr;
}

template <class T>
void PushObject(lua_State* L, T* object)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    // Both paths push exactly one value, which keeps the result count right for the caller.
    if (!object || !state) {
        lua_pushnil(L);
        return;
    }
    object->GetLuaObject(state).Push(L);
}

} // namespace

void RegisterLiveObject(const void* object, ScriptObjectKind kind)
{
    // Assignment rather than insertion: if an address is registered again, the newer kind replaces
    // the older.
    LiveObjects()[object] = kind;
}

void UnregisterLiveObject(const void* object)
{
    LiveObjects().erase(object);
}

bool IsLiveObject(const void* object, ScriptObjectKind kind)
{
    if (!object)
        return false;
    // The address is looked up and not dereferenced, so a pointer to a deleted object can be
    // tested. The kind must agree too: a trajectory's address asked for as a Function gives false,
    // which prevents a cast to the wrong type.
    const auto found = LiveObjects().find(object);
    return found != LiveObjects().end() && found->second == kind;
}

TrajectoryFunction* GetFunctionFromTable(const LuaPlus::LuaObject& value)
{
    TrajectoryFunction* const object = LUA::GetObjectFromTable<TrajectoryFunction>(value);
    return IsLiveObject(object, ScriptObjectKind::Function) ? object : nullptr;
}

void ReleaseObjectTable(LuaPlus::LuaObject& table)
{
    // TrajectoryFunction's destructor comes through here, and an exception leaving a destructor
    // would end the program. A Lua failure is reported instead, and the reference is dropped
    // either way.
    try {
        if (table.IsTable())
            table.SetNil("__object");
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
    table.Reset();
}

bool IsNullDirection(const SPM::V3d& v)
{
    // Each component is tested by itself: (1e-11, 0, 0) counts as null, (1e-9, 0, 0) does not. A
    // NaN component fails its comparison, so such a vector is not null.
    return std::fabs(v.x) <= 1e-10f && std::fabs(v.y) <= 1e-10f && std::fabs(v.z) <= 1e-10f;
}

bool CheckTableArgument(lua_State* L, int arg, bool optional)
{
    const int type = lua_type(L, arg);
    if (type == LUA_TTABLE)
        return true;
    // False means an optional argument was left out or nil. Any other non-table throws even when
    // optional, and nil for a required argument throws too.
    if (optional && (type == LUA_TNIL || type == LUA_TNONE))
        return false;
    throw LuaPlus::LuaArgumentError(arg, "bad argument");
}

void ReportCallFailure(LuaPlus::LuaState* state, lua_State* L)
{
    // Reads the error from the top of the stack, so call this before popping or pushing anything
    // after the failed call.
    LUA::ReportException(LuaPlus::LuaException(state, L, -1));
}

void ReportConversionFailure(const LuaPlus::LuaException& exception)
{
    LUA::ReportException(exception);
}

} // namespace GameTools::Trajectories

namespace LPCD {

using namespace GameTools::Trajectories;

bool Type<TrajectoryFunction*>::Match(lua_State* L, int index)
{
    return MatchesKind<TrajectoryFunction>(L, index, ScriptObjectKind::Function);
}

TrajectoryFunction* Type<TrajectoryFunction*>::Get(lua_State* L, int index)
{
    return LiveObjectAt<TrajectoryFunction>(L, index, ScriptObjectKind::Function);
}

void Type<TrajectoryFunction*>::Push(lua_State* L, TrajectoryFunction* value)
{
    PushObject(L, value);
}

bool Type<Trajectory*>::Match(lua_State* L, int index)
{
    return MatchesKind<Trajectory>(L, index, ScriptObjectKind::Trajectory);
}

Trajectory* Type<Trajectory*>::Get(lua_State* L, int index)
{
    return LiveObjectAt<Trajectory>(L, index, ScriptObjectKind::Trajectory);
}

void Type<Trajectory*>::Push(lua_State* L, Trajectory* value)
{
    PushObject(L, value);
}

bool Type<TrajectoryReconciliator*>::Match(lua_State* L, int index)
{
    return MatchesKind<TrajectoryReconciliator>(L, index, ScriptObjectKind::Reconciliator);
}

TrajectoryReconciliator* Type<TrajectoryReconciliator*>::Get(lua_State* L, int index)
{
    return LiveObjectAt<TrajectoryReconciliator>(L, index, ScriptObjectKind::Reconciliator);
}

void Type<TrajectoryReconciliator*>::Push(lua_State* L, TrajectoryReconciliator* value)
{
    PushObject(L, value);
}

bool Type<AbstractCollisionCallback*>::Match(lua_State* L, int index)
{
    return MatchesKind<AbstractCollisionCallback>(L, index, ScriptObjectKind::Callback);
}

AbstractCollisionCallback* Type<AbstractCollisionCallback*>::Get(lua_State* L, int index)
{
    return LiveObjectAt<AbstractCollisionCallback>(L, index, ScriptObjectKind::Callback);
}

void Type<AbstractCollisionCallback*>::Push(lua_State* L, AbstractCollisionCallback* value)
{
    PushObject(L, value);
}

LuaTableArgument Type<LuaTableArgument>::Get(lua_State* L, int index)
{
    // Wraps whatever stands at the index, without a type test here.
    return LuaTableArgument{LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, index)};
}

void Type<LuaDirection>::Push(lua_State* L, const LuaDirection& value)
{
    if (value.isNil)
        lua_pushnil(L);
    else
        LUA::PushVectorTable(L, value.value);
}

void Type<LuaRotation>::Push(lua_State* L, const LuaRotation& value)
{
    if (value.isNil)
        lua_pushnil(L);
    else
        LUA::PushMatrixTable(L, SPM::Mtx4x3(value.value, SPM::V3d::Zero()));
}

void Type<LuaNumberOrNil>::Push(lua_State* L, const LuaNumberOrNil& value)
{
    // The flag, not the number, marks absence, so a time of 0 still reaches the script as 0.
    if (value.isNil)
        lua_pushnil(L);
    else
        lua_pushnumber(L, value.value);
}

} // namespace LPCD
