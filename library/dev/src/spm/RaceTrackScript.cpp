/*
 * Lets Lua scripts call a race track object through plain C functions. RegisterMethods puts them
 * on a script table; a call then fetches the track, checks the kinds of any arguments it takes and
 * runs the virtual method inside Guarded, which turns a C++ exception into a Lua error. Vectors
 * and matrices are converted to or from Lua tables on the way, and no state is kept between calls.
 */
#include "library/dev/src/spm/RaceTrackScript.h"

#include <cstring>
#include <exception>

#include "platform/luaplus/LuaObject.h"

namespace SPM {

namespace {

// Lua errors leave by longjmp: the checks run before any C++ object with a
// destructor exists, and a native failure is raised only after its frames
// are gone.
void CheckArgument(lua_State* L, int position, int type)
{
    // The test is strict, without Lua's usual conversions: the string "5" fails where a number is
    // wanted, and a missing argument fails as LUA_TNONE.
    if (lua_type(L, position) != type)
        luaL_argerror(L, position, "bad argument");
}

RaceTrackScript_ABC* GetTrack(lua_State* L)
{
    return LuaPlus::GetSelf<RaceTrackScript_ABC>(L);
}

V3d GetVector(lua_State* L, int position)
{
    V3d v;
    for (int i = 0; i < 3; ++i) {
        lua_rawgeti(L, position, i + 1);
        // An element that is missing or cannot be converted to a number reads as 0, so {1, 2}
        // becomes (1, 2, 0).
        v[i] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return v;
}

// Expects the target table on top of the stack and leaves it there either way: lua_setmetatable
// pops the metatable, lua_pop drops a global that is not a table, and the target then goes without
// one.
void SetGlobalMetatable(lua_State* L, const char* name)
{
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

void PushRow(lua_State* L, const V3d& v)
{
    lua_createtable(L, 3, 0);
    for (int i = 0; i < 3; ++i) {
        lua_pushnumber(L, v[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

void PushVector(lua_State* L, const V3d& v)
{
    PushRow(L, v);
    SetGlobalMetatable(L, "Vector_metatable");
}

void PushMatrix(lua_State* L, const Mtx4x3& m)
{
    lua_createtable(L, 0, 4);
    const char* const names[4] = {"right", "up", "at", "pos"};
    for (int r = 0; r < 4; ++r) {
        PushRow(L, m.Row(r));
        lua_setfield(L, -2, names[r]);
    }
    SetGlobalMetatable(L, "Matrix_metatable");
}

// Runs the native part; an exception's text is raised as a Lua error once
// the handler has returned.
template <class Body>
int Guarded(lua_State* L, Body body)
{
    char message[512];
    // The bodies return their number of Lua results, 0 or 1, so -1 remains only when one of them
    // threw.
    int results = -1;
    try {
        results = body();
    } catch (const std::exception& error) {
        std::strncpy(message, error.what(), sizeof message - 1);
        // strncpy writes no terminator when the text fills its limit: a 600-character text is cut
        // to 511 characters and ended here.
        message[sizeof message - 1] = '\0';
    } catch (...) {
        std::strcpy(message, "unknown native exception");
    }
    if (results < 0)
        return luaL_error(L, "%s", message);
    return results;
}

int GetTagDistance(lua_State* L)
{
    RaceTrackScript_ABC* track = GetTrack(L);
    CheckArgument(L, 2, LUA_TSTRING);
    return Guarded(L, [&] {
        // The string check above keeps lua_tostring from returning null, which std::string cannot
        // be built from.
        lua_pushnumber(L, track->GetTagDistance(lua_tostring(L, 2)));
        return 1;
    });
}

int GetCenter(lua_State* L)
{
    RaceTrackScript_ABC* track = GetTrack(L);
    return Guarded(L, [&] {
        PushVector(L, track->GetCenter());
        return 1;
    });
}

int AddTrackPoint(lua_State* L)
{
    RaceTrackScript_ABC* track = GetTrack(L);
    CheckArgument(L, 2, LUA_TSTRING);
    CheckArgument(L, 3, LUA_TNUMBER);
    return Guarded(L, [&] {
        track->AddTrackPoint(lua_tostring(L, 2), float(lua_tonumber(L, 3)));
        return 0;
    });
}

int AddSegmentLinear(lua_State* L)
{
    RaceTrackScript_ABC* track = GetTrack(L);
    CheckArgument(L, 2, LUA_TTABLE);
    CheckArgument(L, 3, LUA_TTABLE);
    return Guarded(L, [&] {
        // C++ leaves the order of the two GetVector calls open; either works because each leaves
        // the stack as it found it.
        track->AddSegmentLinear(GetVector(L, 2), GetVector(L, 3));
        return 0;
    });
}

int AddSegmentArc(lua_State* L)
{
    RaceTrackScript_ABC* track = GetTrack(L);
    CheckArgument(L, 2, LUA_TTABLE);
    CheckArgument(L, 3, LUA_TTABLE);
    CheckArgument(L, 4, LUA_TNUMBER);
    return Guarded(L, [&] {
        track->AddSegmentArc(GetVector(L, 2), GetVector(L, 3), float(lua_tonumber(L, 4)));
        return 0;
    });
}

int GetMatrixAtDistance(lua_State* L)
{
    RaceTrackScript_ABC* track = GetTrack(L);
    CheckArgument(L, 2, LUA_TNUMBER);
    return Guarded(L, [&] {
        PushMatrix(L, track->GetMatrixAtDistance(float(lua_tonumber(L, 2))));
        return 1;
    });
}

int GetMatrixAtRelativeTrackPosition(lua_State* L)
{
    RaceTrackScript_ABC* track = GetTrack(L);
    CheckArgument(L, 2, LUA_TNUMBER);
    CheckArgument(L, 3, LUA_TNUMBER);
    return Guarded(L, [&] {
        PushMatrix(L, track->GetMatrixAtRelativeTrackPosition(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3))));
        return 1;
    });
}

} // namespace

void RaceTrackScript_ABC::RegisterMethods(LuaPlus::LuaObject& table)
{
    // The SPM:: prefix is needed: inside this member function the bare names would find the
    // class's own virtual methods.
    table.Register("GetTagDistance", &SPM::GetTagDistance);
    table.Register("GetCenter", &SPM::GetCenter);
    table.Register("AddTrackPoint", &SPM::AddTrackPoint);
    table.Register("AddSegmentLinear", &SPM::AddSegmentLinear);
    table.Register("AddSegmentArc", &SPM::AddSegmentArc);
    table.Register("GetMatrixAtDistance", &SPM::GetMatrixAtDistance);
    table.Register("GetMatrixAtRelativeTrackPosition", &SPM::GetMatrixAtRelativeTrackPosition);
}

} // namespace SPM
