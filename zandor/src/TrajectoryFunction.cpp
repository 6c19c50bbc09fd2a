/*
 * Holds the shared ground of the ball game's motion laws: process-wide services and court size, a
 * quadratic solver, readers for Lua tables, and the queries scripts use to find when a ball can be
 * reached. The interception queries treat ground motion as a straight line at the origin speed,
 * solve for local times, then take the actual position from ComputePos. Local times count from the
 * function's begin time, which is added before a result is returned. The services have to be set
 * before stop functions or events can be created.
 */
#include "zandor/src/TrajectoryFunction.h"

#include <cmath>

#include <lua.hpp>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

TrajectoryServices runningServices;
// Full extents, halved where used: the default court runs from -1475 to 1475 in x and from -825 to
// 825 in z.
SPM::V3d maxCourtRectangle(2950.0f, 0.0f, 1650.0f);

SPM::V3d Flat(const SPM::V3d& v)
{
    return SPM::V3d(v.x, 0.0f, v.z);
}

void CheckVectorArgument(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
}

float SignOf(float value)
{
    // Zero counts as positive, so the result can be used as a factor without losing the value.
    return value < 0.0f ? -1.0f : 1.0f;
}

} // namespace

const TrajectoryServices& GetTrajectoryServices()
{
    return runningServices;
}

void SetTrajectoryServices(const TrajectoryServices& services)
{
    runningServices = services;
}

QuadraticRoots SolveQuadratic(double a, double b, double c)
{
    QuadraticRoots roots;
    if (a == 0.0) {
        if (b == 0.0) {
            if (c == 0.0)
                roots.push_back(0.0);
        } else {
            roots.push_back(-c / b);
        }
        return roots;
    }
    const double d = b * b - 4.0 * a * c;
    // Written as a negation so that a discriminant that is not a number also gives no roots.
    if (!(d >= 0.0))
        return roots;
    const double s = std::sqrt(d);
    // The smaller root comes first only for a positive a: 1, -3, 2 gives 1 then 2, while -1, 3, -2
    // gives 2 then 1. Callers that need the earliest time have to compare.
    roots.push_back((-s - b) / (2.0 * a));
    roots.push_back((s - b) / (2.0 * a));
    return roots;
}

const SPM::V3d& GetMaxCourtRectangle()
{
    return maxCourtRectangle;
}

void SetMaxCourtRectangle(const SPM::V3d& extents)
{
    maxCourtRectangle = extents;
}

// Clips x first, then z, each time on the original line. With the default court, start (0, 0) and
// target (2000, 1200) in x and z, the x step gives (1475, 885). As 885 is beyond 825, the z step
// gives (1375, 825), the point where the line leaves the court. A target inside keeps its x and z.
SPM::V3d ClipToMaxCourtRectangle(SPM::V3d start, SPM::V3d target)
{
    start.y = 0.0f;
    target.y = 0.0f;
    const float halfX = maxCourtRectangle.x / 2.0f;
    const float halfZ = maxCourtRectangle.z / 2.0f;
    SPM::V3d out = target;
    // A start on or beyond the line has no crossing to interpolate: the
    // target's other coordinate is kept.
    if (std::fabs(out.x) >= halfX) {
        out.x = halfX * SignOf(target.x);
        // Zero when start and target share this coordinate, where the division has no result.
        const float d = start.x - target.x;
        if (d != 0.0f)
            out.z = start.z + (target.z - start.z) * (start.x - out.x) / d;
    }
    if (std::fabs(out.z) >= halfZ) {
        out.z = halfZ * SignOf(out.z);
        const float d = start.z - target.z;
        if (d != 0.0f)
            out.x = start.x + (target.x - start.x) * (start.z - out.z) / d;
    }
    return out;
}

GT::StopFunction* CreateStopFunction(const SPM::V3d& position, const SPM::V3d& direction, double time)
{
    GT::TrajectoryManager* const manager = runningServices.trajectories;
    if (!manager) {
        SYS_LOG_ERROR(GetLogger(), "TrajectoryFunction", "[CreateStopFunction] no trajectory manager");
        return nullptr;
    }
    // The manager takes the direction before the position, the reverse of this function's own
    // order.
    GT::StopFunction* const stop = manager->CreateStopFunction(direction, position);
    if (stop)
        stop->SetBeginTime(time);
    return stop;
}

GT::StopFunction* CreateStopFunction(const SPM::V3d& position, const SPM::V3d& direction)
{
    return CreateStopFunction(position, direction, 0.0);
}

GT::StopFunction* CreateStopFunction(const SPM::V3d& position)
{
    return CreateStopFunction(position, SPM::V3d::Zero(), 0.0);
}

void PostEventAt(GT::CollisionDataMap& data, double time, const std::string& eventName, const std::string& source,
                 const std::string& destination, const HSM::ParameterMap& parameters)
{
    HSM::EventDefManager* const events = runningServices.events;
    if (!events)
        throw HSM::EventCreationException("no event definitions for " + eventName);
    HSM::EventDef* const definition = events->GetEventDef(eventName);
    // The event is built before anything is filed, so an exception up to here leaves the map
    // unchanged.
    const HSM::EventPtr event =
        definition->CreateEventPtr(parameters, source, destination.empty() ? source : destination);
    data.emplace(time, new EventCollisionData(event));
}

void ReadNumber(const LuaPlus::LuaObject& table, const char* key, double& target, double fallback)
{
    // A value that is not a table gives an empty object, which fails the type test and so yields
    // the fallback. The target is overwritten in either case, unlike in ReadVector.
    const LuaPlus::LuaObject value = table.IsTable() ? table.GetByName(key) : LuaPlus::LuaObject();
    target = value.IsNumber() ? value.GetNumber() : fallback;
}

void ReadBoolean(const LuaPlus::LuaObject& table, const char* key, bool& target)
{
    const LuaPlus::LuaObject value = table.IsTable() ? table.GetByName(key) : LuaPlus::LuaObject();
    target = value.IsBoolean() && value.GetBoolean();
}

void ReadString(const LuaPlus::LuaObject& table, const char* key, std::string& target)
{
    const LuaPlus::LuaObject value = table.IsTable() ? table.GetByName(key) : LuaPlus::LuaObject();
    if (value.IsString())
        target.assign(value.GetString(), value.StrLen());
    else
        target.clear();
}

// The target changes only on success, so a caller puts its default there beforehand, as
// ReadRotation does with the identity rows.
void ReadVector(const LuaPlus::LuaObject& table, const char* key, SPM::V3d& target)
{
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (!value.IsTable())
        return;
    try {
        target = LUA::GetV3d(value);
    } catch (const LuaPlus::LuaException&) {
        // A table without three numbers leaves the vector as it was.
    }
}

// The table may still point to a trajectory that has been deleted, so the pointer is only compared
// with those the manager holds and is not followed here.
GT::Trajectory* TrajectoryFromLua(const LuaPlus::LuaObject& value)
{
    GT::TrajectoryManager* const manager = GetTrajectoryServices().trajectories;
    GT::Trajectory* const object = value.IsTable() ? LUA::GetObjectFromTable<GT::Trajectory>(value) : nullptr;
    if (!manager || !object)
        return nullptr;
    for (const auto& entry : manager->GetTrajectories())
        if (entry.second == object)
            return entry.second;
    return nullptr;
}

SPM::Mtx3 ReadRotation(const LuaPlus::LuaObject& table, const char* key)
{
    SPM::Mtx3 m = SPM::Mtx3::Identity();
    if (!table.IsTable())
        return m;
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (!value.IsTable())
        return m;
    // The rows of a matrix table from the identity; "pos" plays no part.
    static const char* const rows[3] = {"right", "up", "at"};
    // Each row is optional and taken as given; the result is not made orthonormal.
    for (int row = 0; row < 3; ++row)
        ReadVector(value, rows[row], m.Row(row));
    return m;
}

// The answer of a law without such a crossing; laws that have one override it.
double TrajectoryFunction::GetIntersectionTimeWithVerticalPlane(const SPM::V3d&, const SPM::V3d&, double) const
{
    return -1.0;
}

std::vector<double> TrajectoryFunction::ComputeTimesAtHeight(double, double) const
{
    return {};
}

// Solves for the times at which the ground distance to p equals r. With origin x 0, speed 2 along
// x, p at x 100 and r 20, the roots are 40 and 60, entering and leaving the circle. The earliest
// root within the duration that also passes the height test wins.
double TrajectoryFunction::GetIntersectionTimeFromPos(const SPM::V3d& p, double r, double a, double b, double c,
                                                      double lateTime) const
{
    const double begin = GetBeginTime();
    const double duration = GetEndTime() - begin;
    const SPM::V3d o = GetOrigin();
    const SPM::V3d& s = GetOriginSpeed();
    const float dx = o.x - p.x;
    const float dz = o.z - p.z;
    const QuadraticRoots roots = SolveQuadratic(double(s.x * s.x + s.z * s.z), 2.0 * double(dx * s.x + dz * s.z),
                                                double(dx * dx + dz * dz) - r * r);
    double best = -1.0;
    bool found = false;
    for (const double t : roots) {
        if (!(t >= 0.0 && t <= duration && (best < 0.0 || t < best)))
            continue;
        // Set before the height test, to tell a crossing at the wrong height from no crossing at
        // all.
        found = true;
        const double y = ComputePos(t).y;
        // A height up to c counts at any time, one up to b only from lateTime on. That limit is
        // absolute, hence the added begin time.
        if ((lateTime <= begin + t && y <= b) || y <= c)
            best = t;
    }
    // With no crossing, best is still -1 and the result is begin time - 1. A caller has to compare
    // with the begin time, not with 0.
    if (best >= 0.0 || !found)
        return begin + best;
    // Crossing r only above the limits: the times at the reachable height.
    for (const double t : ComputeTimesAtHeight(a, b)) {
        if (!(t >= 0.0 && t <= duration))
            continue;
        const SPM::V3d q = Flat(ComputePos(t));
        if ((p - q).GetLength() <= r)
            return begin + t;
    }
    return begin + best;
}

// Projects p on the straight ground path: with speed 2 along x from the origin and p at x 100, z
// 30, the time is 100 / 2 = 50 and the distance 30.
TrajectoryFunction::TimeAndDistance TrajectoryFunction::GetMinDistanceAndTimeFromPos(const SPM::V3d& p) const
{
    const double duration = GetEndTime() - GetBeginTime();
    const SPM::V3d P = Flat(p);
    const SPM::V3d O = Flat(GetOrigin());
    SPM::V3d direction = Flat(GetOriginSpeed());
    const float speed = direction.NormalizeAndGetLength();
    const double t = double(SPM::V3d::Dot(P - O, direction)) / double(speed);
    // Without ground speed the division gives no finite time, so this test fails and the ends are
    // compared instead.
    if (t >= 0.0 && t <= duration) {
        const SPM::V3d q = Flat(ComputePos(t));
        return {GetBeginTime() + t, double((P - q).GetLength())};
    }
    // The closest point lies before the start or after the end, so the nearer end is taken; a tie
    // goes to the end time.
    const double d0 = (P - Flat(ComputePos(0.0))).GetLength();
    const double d1 = (P - Flat(ComputePos(duration))).GetLength();
    if (d0 < d1)
        return {GetBeginTime(), d0};
    return {GetEndTime(), d1};
}

int TrajectoryFunction::GetMinDistanceAndTimeFromPosLua(lua_State* L)
{
    CheckVectorArgument(L, 2);
    const TimeAndDistance result = GetMinDistanceAndTimeFromPos(LPCD::Type<SPM::V3d>::Get(L, 2));
    lua_pushnumber(L, result.time);
    lua_pushnumber(L, result.distance);
    return 2;
}

void TrajectoryFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    GT::TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectDirect("GetIntersectionTimeFromPos", this, &TrajectoryFunction::GetIntersectionTimeFromPos);
    table.RegisterObjectDirect("GetIntersectionTimeWithVerticalPlane", this,
                               &TrajectoryFunction::GetIntersectionTimeWithVerticalPlane);
    // Called on one function's table, yet it changes the court for the whole process.
    table.RegisterObjectDirect("SetMaxCourtRectangle", this,
                               +[](TrajectoryFunction&, SPM::V3d extents) { SetMaxCourtRectangle(extents); });
    // Two results are returned, so this one pushes them on the Lua stack itself.
    table.RegisterObjectFunctor("GetMinDistanceAndTimeFromPos", this, +[](TrajectoryFunction& f, lua_State* L) {
        return f.GetMinDistanceAndTimeFromPosLua(L);
    });
}

} // namespace Zandor
