/*
 * Supplies the default motion law, which rests at the zero vector and faces +x, together with the
 * clock times, reset and script table that concrete laws inherit. The constructor enters the
 * object in the live-object registry and the destructor takes it out, so pointers read back from
 * Lua can be checked. GetLuaObject builds the script table on demand; Clear sets it aside still
 * working, while ReleaseLuaObject cuts off both it and the ones set aside.
 */
#include "library/dev/src/gametools/TrajectoryFunction.h"

#include <cmath>
#include <limits>

#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/gametools/TrajectoryLua.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools::Trajectories {

double QuantizeTime(double t)
{
    // Counted in tenths: t / 0.1 puts 0.3 just under 3 (2.3 under 23, a sum
    // 0.7 + 0.1 under 8), and the floor would then drop a whole tenth. A count
    // within rounding of a whole one is that one; the quotient by 10 is the
    // double nearest the decimal, so 0.3 stays exactly 0.3.
    const double tenths = t * 10.0;
    const double nearest = std::nearbyint(tenths);
    // The tolerance grows with the count, as rounding errors do. At a count of 8 it is about
    // 1.4e-14, enough to cover the 9e-16 or so by which 0.7 + 0.1 falls short, while 8.5 is far
    // outside it and floors to 8. NaN and infinity fail the comparison and pass through the floor
    // unchanged.
    const double tolerance = 8.0 * std::numeric_limits<double>::epsilon() * std::fabs(tenths);
    const double whole = std::fabs(tenths - nearest) <= tolerance ? nearest : std::floor(tenths);
    return whole / 10.0;
}

TrajectoryFunction::TrajectoryFunction(const std::string& typeName) : name(typeName)
{
    // The key is the address as a TrajectoryFunction, the type that lookups cast to; the address
    // of a derived type could differ and not match.
    RegisterLiveObject(this, ScriptObjectKind::Function);
    TrajectoryFunction::Clear();
}

TrajectoryFunction::~TrajectoryFunction()
{
    // Leaves the registry first: if emptying a table then fails, lookups through that table still
    // find the address dead.
    UnregisterLiveObject(this);
    ReleaseLuaObject();
}

SPM::V3d TrajectoryFunction::ComputePos(double) const
{
    return SPM::V3d::Zero();
}

SPM::V3d TrajectoryFunction::ComputeSpeed(double) const
{
    return SPM::V3d::Zero();
}

SPM::V3d TrajectoryFunction::ComputeDirection(double) const
{
    return SPM::V3d(1.0f, 0.0f, 0.0f);
}

// Goes through the virtual ComputeDirection, so a law that overrides just its direction gets a
// matching rotation, with +y as up.
SPM::Mtx3 TrajectoryFunction::ComputeRotationMatrix(double relTime) const
{
    SPM::Mtx3 m;
    m.SetFromAtAndUpReversed(ComputeDirection(relTime), SPM::V3d(0.0f, 1.0f, 0.0f));
    return m;
}

bool TrajectoryFunction::CanStop() const
{
    return true;
}

bool TrajectoryFunction::CanEndATrajectory() const
{
    return false;
}

SPM::V3d TrajectoryFunction::GetEndPosition() const
{
    // End time 0 means open-ended, and the subtraction would then give a negative time: begin 5.0
    // would ask for the position at -5.0. With begin 1.2 and end 3.0 the law is asked at 1.8.
    if (endTime == 0.0)
        return origin;
    return ComputePos(endTime - beginTime);
}

SPM::V3d TrajectoryFunction::GetOrigin() const
{
    return origin;
}

void TrajectoryFunction::SetOrigin(const SPM::V3d& position)
{
    origin = position;
}

LuaDirection TrajectoryFunction::ComputeDirectionLua(double t) const
{
    const SPM::V3d d = ComputeDirection(t);
    return LuaDirection{d, d.IsZero()};
}

LuaRotation TrajectoryFunction::ComputeRotationMatrixLua(double t) const
{
    const SPM::Mtx3 m = ComputeRotationMatrix(t);
    return LuaRotation{m, m.IsZero()};
}

// The virtual methods are bound through base member pointers, which still dispatch to overrides,
// so a derived law needs to register just the methods it adds.
void TrajectoryFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    table.SetString("name", name.c_str(), static_cast<int>(name.size()));
    table.RegisterObjectDirect("ComputePos", this, &TrajectoryFunction::ComputePos);
    table.RegisterObjectDirect("ComputeSpeed", this, &TrajectoryFunction::ComputeSpeed);
    table.RegisterObjectDirect("ComputeDirection", this, &TrajectoryFunction::ComputeDirectionLua);
    table.RegisterObjectDirect("ComputeRotationMatrix", this, &TrajectoryFunction::ComputeRotationMatrixLua);
    table.RegisterObjectDirect("CanStop", this, &TrajectoryFunction::CanStop);
    table.RegisterObjectDirect("CanEndATrajectory", this, &TrajectoryFunction::CanEndATrajectory);
    table.RegisterObjectDirect("GetEndPosition", this, &TrajectoryFunction::GetEndPosition);
    table.RegisterObjectDirect("GetOrigin", this, &TrajectoryFunction::GetOrigin);
    table.RegisterObjectDirect("SetOrigin", this, &TrajectoryFunction::SetOrigin);
    table.RegisterObjectDirect("GetOriginSpeed", this, &TrajectoryFunction::GetOriginSpeed);
    table.RegisterObjectDirect("SetOriginSpeed", this, &TrajectoryFunction::SetOriginSpeed);
    table.RegisterObjectDirect("GetBeginTime", this, &TrajectoryFunction::GetBeginTime);
    table.RegisterObjectDirect("SetBeginTime", this, &TrajectoryFunction::SetBeginTime);
    table.RegisterObjectDirect("GetEndTime", this, &TrajectoryFunction::GetEndTime);
    table.RegisterObjectDirect("SetEndTime", this, &TrajectoryFunction::SetEndTime);
    table.RegisterObjectDirect("Clear", this, &TrajectoryFunction::ClearLua);
    table.RegisterObjectDirect("GetParentName", this, &TrajectoryFunction::GetParentName);
    table.RegisterObjectDirect("Dump", this, &TrajectoryFunction::Dump);
}

void TrajectoryFunction::Dump() const
{
    if (!logger->isDebugEnabled())
        return;
    const SPM::V3d end = ComputePos(endTime - beginTime);
    SYS_LOG_DEBUG(logger, "TrajectoryFunction", "name = %s", name.c_str());
    SYS_LOG_DEBUG(logger, "TrajectoryFunction", "begin time = %f", beginTime);
    SYS_LOG_DEBUG(logger, "TrajectoryFunction", "end time = %f", endTime);
    SYS_LOG_DEBUG(logger, "TrajectoryFunction", "begin coordinates = %f %f %f", double(origin.x), double(origin.y),
                  double(origin.z));
    SYS_LOG_DEBUG(logger, "TrajectoryFunction", "begin speed = %f %f %f", double(originSpeed.x),
                  double(originSpeed.y), double(originSpeed.z));
    SYS_LOG_DEBUG(logger, "TrajectoryFunction", "end coordinates = %f %f %f", double(end.x), double(end.y),
                  double(end.z));
}

// The type name is kept, since the pool files the function under it. An override has to call this
// base version, or the function is not marked available again.
void TrajectoryFunction::Clear()
{
    RetireLuaObject();
    parentName.clear();
    beginTime = 0.0;
    endTime = 0.0;
    origin = SPM::V3d::Zero();
    originSpeed = SPM::V3d::Zero();
    available = true;
}

void TrajectoryFunction::RetireLuaObject() const
{
    // Without a table there is nothing to set aside, and an empty entry would push a working table
    // out of the list.
    if (!luaObject.IsTable()) {
        luaObject.Reset();
        return;
    }
    // A script may still use the table until the function has a new user;
    // the oldest beyond a few are emptied at once.
    retiredTables.push_back(luaObject);
    luaObject.Reset();
    // One table comes in per call, so the ninth retirement empties the first table and eight stay
    // usable.
    while (retiredTables.size() > kRetiredTablesKept) {
        ReleaseObjectTable(retiredTables.front());
        retiredTables.erase(retiredTables.begin());
    }
}

void TrajectoryFunction::ReleaseLuaObject()
{
    // A script keeping an old table must not drive the function's next user.
    for (LuaPlus::LuaObject& table : retiredTables)
        ReleaseObjectTable(table);
    retiredTables.clear();
    ReleaseObjectTable(luaObject);
}

LuaPlus::LuaObject TrajectoryFunction::GetLuaObject(LuaPlus::LuaState* state) const
{
    if (!state)
        return LuaPlus::LuaObject();
    // A table belongs to one Lua state. A request from another state sets the old table aside and
    // builds a new one; repeated requests from the same state share one table.
    if (!luaObject.IsTable() || luaObject.GetState() != state) {
        RetireLuaObject();
        // Puts the stack top back on leaving the block, even by an exception, so the caller's
        // stack indices still hold.
        const LuaPlus::LuaStackTopRestore restore(state->GetCState());
        luaObject.AssignNewTable(state);
        const_cast<TrajectoryFunction*>(this)->RegisterLuaMethods(luaObject);
    }
    return luaObject;
}

} // namespace GameTools::Trajectories
