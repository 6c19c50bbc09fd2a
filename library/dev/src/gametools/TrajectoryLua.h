#pragma once

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"

// What the trajectory classes share on their Lua side: which script tables
// name live objects of which kind, the protected call into script functions,
// and the argument and result conversions of their Lua methods.
namespace GameTools::Trajectories {

class AbstractCollisionCallback;
class Trajectory;
class TrajectoryFunction;
class TrajectoryReconciliator;

enum class ScriptObjectKind
{
    Function,
    Callback,
    Trajectory,
    Reconciliator,
};

// Scripts may hand any table where an object is due: "__object" is only
// trusted when it names a live object of the expected kind.
void RegisterLiveObject(const void* object, ScriptObjectKind kind);
void UnregisterLiveObject(const void* object);
bool IsLiveObject(const void* object, ScriptObjectKind kind);

// An object's table in `state`: the cached one, or a new table given its
// methods by `registerMethods` when there is none or it belongs to another state.
template <typename RegisterMethods>
LuaPlus::LuaObject GetOrMakeTable(LuaPlus::LuaObject& cached, LuaPlus::LuaState* state, RegisterMethods registerMethods)
{
    if (!state)
        return LuaPlus::LuaObject();
    if (!cached.IsTable() || cached.GetState() != state) {
        const LuaPlus::LuaStackTopRestore restore(state->GetCState());
        cached.AssignNewTable(state);
        registerMethods(cached);
    }
    return cached;
}

// The live function a table stands for; null for anything else.
TrajectoryFunction* GetFunctionFromTable(const LuaPlus::LuaObject& value);

// Sets "__object" of an object's table to nil, so that scripts keeping it
// get a Lua error instead of reaching a deleted object, and lets it go.
void ReleaseObjectTable(LuaPlus::LuaObject& table);

// A direction as Lua sees it: nil when `isNil`.
struct LuaDirection
{
    SPM::V3d value;
    bool isNil = false;
};

// A rotation (as a matrix table with pos (0, 0, 0)), or nil when `isNil`.
struct LuaRotation
{
    SPM::Mtx3 value;
    bool isNil = false;
};

// A method argument that must be a table ("bad argument" otherwise).
struct LuaTableArgument
{
    LuaPlus::LuaObject value;
};

// A number, or nil when `isNil`.
struct LuaNumberOrNil
{
    double value = 0.0;
    bool isNil = false;
};

// Every component within 1e-10 of 0: the trajectories' nil direction.
bool IsNullDirection(const SPM::V3d& v);

// Calls `function` in protected mode under the state's traceback handler.
// `pushArguments(L)` pushes the arguments and returns their count; on success
// `readResults(L, first)` reads the `resultCount` results from stack index
// `first`. A failure of the call or a LuaPlus::LuaException of readResults is
// reported through LUA::ReportException, and the answer is false. The stack
// is left as found.
template <class Push, class Read>
bool ProtectedCall(const LuaPlus::LuaObject& function, int resultCount, Push pushArguments, Read readResults);

// Argument `arg` of a raw Lua method, refused with "bad argument" unless it
// is a table (optional: nil and none pass too).
bool CheckTableArgument(lua_State* L, int arg, bool optional);

// Report helper of ProtectedCall.
void ReportCallFailure(LuaPlus::LuaState* state, lua_State* L);
void ReportConversionFailure(const LuaPlus::LuaException& exception);

template <class Push, class Read>
bool ProtectedCall(const LuaPlus::LuaObject& function, int resultCount, Push pushArguments, Read readResults)
{
    LuaPlus::LuaState* const state = function.GetState();
    if (!state)
        return false;
    lua_State* const L = state->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    if (!lua_checkstack(L, 8 + resultCount))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    const int handler = lua_gettop(L);
    function.Push(L);
    const int argumentCount = pushArguments(L);
    if (lua_pcall(L, argumentCount, resultCount, handler) != 0) {
        ReportCallFailure(state, L);
        return false;
    }
    try {
        readResults(L, handler + 1);
    } catch (const LuaPlus::LuaException& e) {
        ReportConversionFailure(e);
        return false;
    }
    return true;
}

} // namespace GameTools::Trajectories

namespace LPCD {

// Object arguments: nil (null) or the table of a live object of the kind;
// results: the object's table in the calling state, nil for null.
template <>
struct Type<GameTools::Trajectories::TrajectoryFunction*>
{
    static bool Match(lua_State* L, int index);
    static GameTools::Trajectories::TrajectoryFunction* Get(lua_State* L, int index);
    static void Push(lua_State* L, GameTools::Trajectories::TrajectoryFunction* value);
};

template <>
struct Type<GameTools::Trajectories::Trajectory*>
{
    static bool Match(lua_State* L, int index);
    static GameTools::Trajectories::Trajectory* Get(lua_State* L, int index);
    static void Push(lua_State* L, GameTools::Trajectories::Trajectory* value);
};

template <>
struct Type<GameTools::Trajectories::TrajectoryReconciliator*>
{
    static bool Match(lua_State* L, int index);
    static GameTools::Trajectories::TrajectoryReconciliator* Get(lua_State* L, int index);
    static void Push(lua_State* L, GameTools::Trajectories::TrajectoryReconciliator* value);
};

template <>
struct Type<GameTools::Trajectories::AbstractCollisionCallback*>
{
    static bool Match(lua_State* L, int index);
    static GameTools::Trajectories::AbstractCollisionCallback* Get(lua_State* L, int index);
    static void Push(lua_State* L, GameTools::Trajectories::AbstractCollisionCallback* value);
};

template <>
struct Type<GameTools::Trajectories::LuaTableArgument>
{
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
    static GameTools::Trajectories::LuaTableArgument Get(lua_State* L, int index);
};

template <>
struct Type<GameTools::Trajectories::LuaDirection>
{
    static void Push(lua_State* L, const GameTools::Trajectories::LuaDirection& value);
};

template <>
struct Type<GameTools::Trajectories::LuaRotation>
{
    static void Push(lua_State* L, const GameTools::Trajectories::LuaRotation& value);
};

template <>
struct Type<GameTools::Trajectories::LuaNumberOrNil>
{
    static void Push(lua_State* L, const GameTools::Trajectories::LuaNumberOrNil& value);
};

} // namespace LPCD
