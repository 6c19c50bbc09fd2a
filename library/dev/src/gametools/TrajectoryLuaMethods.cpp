// The Lua methods of a trajectory's table.
#include <limits>
#include <string>

#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools::Trajectories {

namespace {

// A time argument that may be anything: a non-number counts as 0.
double TimeOrZero(const LuaPlus::LuaObject& value)
{
    return value.IsNumber() ? value.GetNumber() : 0.0;
}

// Keeps the vector and marks it nil when IsNullDirection finds no length in it: (0, 0, 1e-12)
// reaches a script as nil, (0, 0, 0.001) as a vector.
LuaDirection AsDirection(const SPM::V3d& v)
{
    return LuaDirection{v, IsNullDirection(v)};
}

// The nil flag is fixed at false, so the rotation getters below answer a matrix even where the
// matching direction getter answers nil.
LuaRotation AsRotation(const SPM::Mtx3& m)
{
    return LuaRotation{m, false};
}

} // namespace

// Fills the table in two ways. RegisterObjectDirect stores `this` and leaves arguments and results
// to the LPCD::Type conversions; RegisterObjectFunctor stores a raw method that reads the Lua
// stack itself. The strings are the names scripts call, so renaming a C++ method is free but
// changing a string breaks scripts.
void Trajectory::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // The functor entries below are given no object pointer; they find the trajectory through the
    // table a script passes as self, which this call ties to it.
    LuaPlus::BindObject(table, this);

    table.RegisterObjectDirect("GetName", this, &Trajectory::GetName);
    table.RegisterObjectDirect("GetCurrentTime", this, &Trajectory::GetCurrentTime);
    table.RegisterObjectDirect("SetCurrentTime", this, &Trajectory::SetCurrentTime);
    table.RegisterObjectDirect("SetNextFrameTime", this, &Trajectory::SetNextFrameTime);
    table.RegisterObjectDirect("Next", this, &Trajectory::NextLua);
    table.RegisterObjectDirect("IsAutoUpdated", this, &Trajectory::IsAutoUpdated);
    table.RegisterObjectDirect("SetAutoUpdated", this, &Trajectory::SetAutoUpdated);
    table.RegisterObjectDirect("HasTrajectory", this, &Trajectory::HasTrajectory);
    table.RegisterObjectDirect("Clear", this, &Trajectory::ClearLua);
    // Raw form because the sequence and the end time may be left out, which CreateLua has to tell
    // apart from given values.
    table.RegisterObjectFunctor("Create", &Trajectory::CreateLua);
    table.RegisterObjectFunctor("Stop", &Trajectory::StopLua);

    table.RegisterObjectDirect("GetCurrentTrajectory", this, &Trajectory::GetCurrentTrajectory);
    table.RegisterObjectDirect("SetCurrentTrajectory", this, &Trajectory::SetCurrentTrajectory);
    table.RegisterObjectDirect("AddTrajectoryFunction", this, &Trajectory::AddTrajectoryFunctionLua);
    table.RegisterObjectDirect("GetLastTrajectoryFunctionIndex", this, &Trajectory::GetLastTrajectoryFunctionIndex);
    table.RegisterObjectDirect("GetTrajectoryByIndex", this, &Trajectory::GetTrajectoryByIndex);
    table.RegisterObjectDirect("GetTrajectoryFunction", this, &Trajectory::GetTrajectoryFunction);
    table.RegisterObjectDirect("GetTrajectoryIndexInTime", this, &Trajectory::GetTrajectoryIndexInTime);

    table.RegisterObjectDirect("AddCollisionCallback", this, &Trajectory::AddCollisionCallbackLua);
    table.RegisterObjectDirect("AddCollisionCallbackByName", this, &Trajectory::AddCollisionCallbackByNameLua);
    table.RegisterObjectDirect("AddSequenceCallback", this, &Trajectory::AddSequenceCallbackLuaMethod);
    table.RegisterObjectDirect("AddSequenceCallbackByName", this, &Trajectory::AddSequenceCallbackByNameLua);

    table.RegisterObjectDirect("GetPosAt", this, &Trajectory::GetPosAt);
    table.RegisterObjectDirect("GetSpeedAt", this, &Trajectory::GetSpeedAt);
    table.RegisterObjectDirect("GetDirectionAt", this, &Trajectory::GetDirectionAtLua);
    table.RegisterObjectDirect("GetRotationMatrixAt", this, &Trajectory::GetRotationMatrixAtLua);
    table.RegisterObjectDirect("GetPosInTime", this, &Trajectory::GetPosInTime);
    table.RegisterObjectDirect("GetSpeedInTime", this, &Trajectory::GetSpeedInTime);
    table.RegisterObjectDirect("GetDirInTime", this, &Trajectory::GetDirInTimeLua);
    table.RegisterObjectDirect("GetRotationMatrixInTime", this, &Trajectory::GetRotationMatrixInTimeLua);
    table.RegisterObjectDirect("GetPos", this, &Trajectory::GetPos);
    table.RegisterObjectDirect("GetSpeed", this, &Trajectory::GetSpeed);
    table.RegisterObjectDirect("GetDirection", this, &Trajectory::GetDirectionLua);
    table.RegisterObjectDirect("GetRotationMatrix", this, &Trajectory::GetRotationMatrixLua);
    table.RegisterObjectDirect("GetOriginPosition", this, &Trajectory::GetOriginPosition);
    table.RegisterObjectDirect("GetFirstTrajectorySpeed", this, &Trajectory::GetFirstTrajectorySpeed);
    table.RegisterObjectDirect("GetLastPosition", this, &Trajectory::GetLastPosition);
    table.RegisterObjectDirect("GetLastDirection", this, &Trajectory::GetLastDirectionLua);
    table.RegisterObjectDirect("GetLastRotationMatrix", this, &Trajectory::GetLastRotationMatrixLua);
    table.RegisterObjectDirect("GetEndTime", this, &Trajectory::GetEndTime);

    table.RegisterObjectDirect("AddCollisionData", this, &Trajectory::AddCollisionDataLua);
    table.RegisterObjectDirect("ProcessStoredCollisionData", this, &Trajectory::ProcessStoredCollisionData);
    table.RegisterObjectDirect("DeleteStoredCollisionData", this, &Trajectory::DeleteStoredCollisionData);
    table.RegisterObjectDirect("GetFirstCollisionDataTime", this, &Trajectory::GetFirstCollisionDataTimeLua);
    table.RegisterObjectDirect("GetNextCollisionDataTime", this, &Trajectory::GetNextCollisionDataTimeLua);
    table.RegisterObjectFunctor("GetCollisionPosAndDelayListFromRange",
                                &Trajectory::GetCollisionPosAndDelayListFromRangeLua);
}

// Called as trajectory:Create(function, sequence, endTime), so self is at stack index 1 and the
// arguments start at 2. With the function alone it runs Create with an empty sequence and the
// largest double as end time. A script gets no result, whether Create ran or not.
int Trajectory::CreateLua(lua_State* L)
{
    TrajectoryFunction* const first = LPCD::Type<TrajectoryFunction*>::Get(L, 2);
    if (!first) {
        SYS_LOG_ERROR(logger, "Trajectory", "No trajectoryFunction found for Trajectory:Create()");
        return 0;
    }
    // The strict type test also keeps a null pointer out of std::string, since lua_tostring
    // answers null for nil. A number is not taken as a name: Create(f, 5) gets the empty sequence.
    const std::string sequence = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "";
    // A numeric string such as "2.5" does not count as a number here and gives the same unlimited
    // end time as nil.
    const double endTime = lua_type(L, 4) == LUA_TNUMBER ? lua_tonumber(L, 4) : std::numeric_limits<double>::max();
    // A hook or callback run by Create may delete this trajectory, which the manager then puts off
    // until the build is over. Nothing of the object may be used after this call.
    Create(*first, sequence, endTime);
    return 0;
}

// Makes a stop function and hands it to the script; this trajectory is not changed by it. Scripts
// give the position first and may leave out the direction, while CreateStopFunction takes the
// direction first.
int Trajectory::StopLua(lua_State* L)
{
    // Without a position there is nothing to place.
    if (lua_isnoneornil(L, 2) || !manager) {
        lua_pushnil(L);
        return 1;
    }
    // Checks and conversions all come before CreateStopFunction, so a refused argument does not
    // leave a pooled function marked as taken.
    CheckTableArgument(L, 2, false);
    CheckTableArgument(L, 3, true);
    const SPM::V3d position = LPCD::Type<SPM::V3d>::Get(L, 2);
    // A missing direction becomes the zero vector, for which CreateStopFunction skips
    // SetDirection.
    const SPM::V3d direction = lua_isnoneornil(L, 3) ? SPM::V3d::Zero() : LPCD::Type<SPM::V3d>::Get(L, 3);
    StopFunction* const stop = manager->CreateStopFunction(direction, position);
    // The conversion exists for the base pointer, so the stop is pushed as a TrajectoryFunction.
    LPCD::Type<TrajectoryFunction*>::Push(L, stop);
    return 1;
}

// A nil function arrives as null and is ignored without a message, since AddTrajectoryFunction
// needs a reference.
void Trajectory::AddTrajectoryFunctionLua(TrajectoryFunction* function, double t)
{
    if (function)
        AddTrajectoryFunction(*function, t);
}

// Adds the callback first and gives it its parameters afterwards. When `parameters` is not a
// table, the callback keeps the settings it was made with; when none was made, the script gets
// nil.
AbstractCollisionCallback* Trajectory::AddCollisionCallbackByNameLua(const std::string& callbackName,
                                                                     const std::string& key,
                                                                     const LuaPlus::LuaObject& parameters)
{
    AbstractCollisionCallback* const callback = AddCollisionCallbackByName(callbackName, key);
    if (callback && parameters.IsTable())
        callback->SetParameters(parameters);
    return callback;
}

void Trajectory::AddSequenceCallbackLuaMethod(const std::string& callbackName, const std::string& sequence,
                                              const LuaPlus::LuaObject& timeFunction,
                                              const LuaPlus::LuaObject& collisionFunction)
{
    AddSequenceCallbackLua(callbackName, sequence, timeFunction, collisionFunction);
}

// Follows the same rule for `parameters` as AddCollisionCallbackByNameLua, for a callback tied to
// a sequence.
AbstractCollisionCallback* Trajectory::AddSequenceCallbackByNameLua(const std::string& callbackName,
                                                                    const std::string& sequence,
                                                                    const std::string& key,
                                                                    const LuaPlus::LuaObject& parameters)
{
    AbstractCollisionCallback* const callback = AddSequenceCallbackByName(callbackName, sequence, key);
    if (callback && parameters.IsTable())
        callback->SetParameters(parameters);
    return callback;
}

// Takes a LuaObject so that TimeOrZero decides what a missing time means: a call with nil answers
// the direction at time 0.
LuaDirection Trajectory::GetDirectionAtLua(const LuaPlus::LuaObject& t) const
{
    return AsDirection(GetDirectionAt(TimeOrZero(t)));
}

LuaDirection Trajectory::GetDirInTimeLua(const LuaPlus::LuaObject& dt) const
{
    return AsDirection(GetDirInTime(TimeOrZero(dt)));
}

// Without a function the zero vector answers: nil.
LuaDirection Trajectory::GetDirectionLua() const
{
    return AsDirection(GetDirection());
}

LuaDirection Trajectory::GetLastDirectionLua() const
{
    return AsDirection(GetLastDirection());
}

// Takes a plain double, so TimeOrZero plays no part here: unlike GetDirectionAtLua, it does not
// turn a non-number into 0 itself.
LuaRotation Trajectory::GetRotationMatrixAtLua(double t) const
{
    return AsRotation(GetRotationMatrixAt(t));
}

LuaRotation Trajectory::GetRotationMatrixInTimeLua(double dt) const
{
    return AsRotation(GetRotationMatrixInTime(dt));
}

LuaRotation Trajectory::GetRotationMatrixLua() const
{
    return AsRotation(GetRotationMatrix());
}

LuaRotation Trajectory::GetLastRotationMatrixLua() const
{
    return AsRotation(GetLastRotationMatrix());
}

// LuaTableArgument has already refused anything but a table, so only the reading of its content
// can fail here.
void Trajectory::AddCollisionDataLua(double t, const LuaTableArgument& table)
{
    // Handed over to StoreCollisionData below and not deleted in this method.
    auto* const data = new CollisionDataLua();
    try {
        data->SetLuaTable(table.value);
    } catch (const LuaPlus::LuaException& e) {
        // The error is reported and goes no further: the script's call carries on, and the data is
        // still stored at time `t`.
        LUA::ReportException(e);
    }
    StoreCollisionData(t, data);
}

// GetFirstCollisionDataTime answers -1.0 when there is no time to give, and scripts see that as
// nil. The exact comparison works because -1.0 is a returned marker, not a computed value; a time
// of 0.0 stays a number.
LuaNumberOrNil Trajectory::GetFirstCollisionDataTimeLua(const std::string& dataName) const
{
    const double t = GetFirstCollisionDataTime(dataName);
    return LuaNumberOrNil{t, t == -1.0};
}

// Uses the same -1.0 marker, so a script can step through the times until it gets nil.
LuaNumberOrNil Trajectory::GetNextCollisionDataTimeLua(const std::string& dataName) const
{
    const double t = GetNextCollisionDataTime(dataName);
    return LuaNumberOrNil{t, t == -1.0};
}

// Answers an array of {pos = vector, delay = number} tables in the order of the C++ list. An empty
// list gives an empty table, not nil, so scripts can loop over the result without a test.
int Trajectory::GetCollisionPosAndDelayListFromRangeLua(lua_State* L)
{
    CheckTableArgument(L, 2, false);
    CheckTableArgument(L, 3, false);
    // Tests the real type, so the string "3" is refused too, although lua_tonumber would convert
    // it.
    if (lua_type(L, 4) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(4, "bad argument");
    const SPM::V3d first = LPCD::Type<SPM::V3d>::Get(L, 2);
    const SPM::V3d last = LPCD::Type<SPM::V3d>::Get(L, 3);
    const std::vector<PosAndDelay> list = GetCollisionPosAndDelayListFromRange(first, last, lua_tonumber(L, 4));
    // Reserves one array slot for each entry, so the table does not grow while it is filled.
    lua_createtable(L, static_cast<int>(list.size()), 0);
    int index = 0;
    for (const PosAndDelay& entry : list) {
        lua_createtable(L, 0, 2);
        lua_pushliteral(L, "pos");
        // With the list, the entry, the key and the vector on the stack, the entry sits at -3. The
        // rawset pops key and value and leaves the entry on top for the next field.
        LUA::PushVectorTable(L, entry.pos);
        lua_rawset(L, -3);
        lua_pushliteral(L, "delay");
        lua_pushnumber(L, entry.delay);
        lua_rawset(L, -3);
        // Pops the entry and leaves the list on top again. The index is raised before use, so the
        // first entry lands at 1, where Lua arrays begin.
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

} // namespace GameTools::Trajectories
