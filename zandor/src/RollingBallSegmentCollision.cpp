/*
 * Finds when a rolling ball first meets one of a set of vertical walls and starts a new roll with
 * the reflected speed. ReadParameters of the net or bench variant fills the restitution and the
 * segments from a Lua table. ComputeCollisionTime then searches the segments and leaves the hit
 * normal behind, which ComputeCollision needs, so the two must run in that order for the same
 * ball. Heights are ignored throughout the search.
 */
#include "zandor/src/RollingBallSegmentCollision.h"

#include <cmath>

#include <lua.hpp>

#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/RollingBallFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

// In time units. A new roll starts on the wall it has just hit, so crossings this close to its
// start are ignored; otherwise it would hit the same wall again at once.
constexpr double kCrossingMargin = 0.01;

float PlaneLength(float x, float z)
{
    return SPM::V3d(x, 0.0f, z).GetLength();
}

} // namespace

void RollingBallSegmentCollision::AddSegment(const SPM::V3d& begin, const SPM::V3d& end, float offset)
{
    const float dx = end.x - begin.x;
    const float dz = end.z - begin.z;
    const float length = PlaneLength(dx, dz);
    // A wall from (0, 0) to (2, 0) has the normal (0, -1), so an offset of 0.5 moves it to z =
    // -0.5. Two equal end points get a zero normal instead of a division by zero.
    const float nx = length != 0.0f ? dz / length : 0.0f;
    const float nz = length != 0.0f ? -dx / length : 0.0f;
    segments.push_back(Segment{nx, nz, begin.x + offset * nx, begin.z + offset * nz, end.x + offset * nx,
                               end.z + offset * nz});
}

void RollingBallSegmentCollision::AddCornerList(const LuaPlus::LuaObject& list, const float* offsets, int offsetCount)
{
    if (!list.IsTable())
        return;
    lua_State* const L = list.GetCState();
    LuaPlus::LuaState* const state = list.GetState();
    const LuaPlus::LuaStackTopRestore restore(L);
    list.Push(L);
    // Kept as an absolute index, because the keys and values pushed by the loop would shift a
    // relative one.
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        const LuaPlus::LuaObject entry(state, L, -1);
        // Only the value is popped: lua_next needs the key on top to find the next entry. Popping
        // here, before the checks, keeps the stack right for each continue below.
        lua_pop(L, 1);
        if (!entry.IsTable())
            continue;
        SPM::V3d begin;
        SPM::V3d end;
        // Both ends are read before a wall is added, so a damaged corner adds none of its walls.
        // It is logged and the remaining corners are still used.
        try {
            begin = LUA::GetV3d(entry.GetByName("beginPos"));
            end = LUA::GetV3d(entry.GetByName("endPos"));
        } catch (const LuaPlus::LuaException& e) {
            SYS_LOG_ERROR(GetLogger(), "RollingBallSegmentCollision", "[RollingBallSegmentCollision] corner: %s",
                          e.what());
            continue;
        }
        for (int i = 0; i < offsetCount; ++i)
            AddSegment(begin, end, offsets[i]);
    }
}

void RollingBallSegmentCollision::ReadRestitution(const LuaPlus::LuaObject& table, const char* key)
{
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject value = table.GetByName(key);
    // A value that is not a number leaves the former restitution in place.
    if (value.IsNumber())
        restitution = value.GetNumber();
}

double RollingBallSegmentCollision::ComputeCollisionTime(RollingBallFunction& f)
{
    const SPM::V3d& o = f.GetOrigin();
    const SPM::V3d& v = f.GetOriginSpeed();
    const float speed = PlaneLength(v.x, v.z);
    const float dx = speed != 0.0f ? v.x / speed : 0.0f;
    const float dz = speed != 0.0f ? v.z / speed : 0.0f;
    const double friction = f.GetFriction();
    double best = -1.0;
    float ax = 0.0f;
    float az = 0.0f;
    for (const Segment& s : segments) {
        const float along = s.nx * dx + s.nz * dz;
        double crossing = -1.0;
        // The distance to the wall's line, as a quadratic in time. A ball at x = 0 with speed 4
        // and friction 2 towards a wall at x = 3 gives -T² + 4T - 3 = 0, with roots 1 and 3; the
        // first crossing counts.
        for (const double root : SolveQuadratic(double(along) * (-friction / 2.0), double(s.nx * v.x + s.nz * v.z),
                                                double(s.nx * (o.x - s.bx) + s.nz * (o.z - s.bz))))
            if (root > kCrossingMargin && std::isfinite(root) && (crossing < 0.0 || root < crossing))
                crossing = root;
        if (crossing < 0.0)
            continue;
        const SPM::V3d q = f.ComputePos(crossing);
        const float wall = PlaneLength(s.ex - s.bx, s.ez - s.bz);
        const float reach = PlaneLength(q.x - s.bx, q.z - s.bz) + PlaneLength(q.x - s.ex, q.z - s.ez);
        // The root only tells that the endless line is crossed. On the wall itself the distances
        // to both ends add up to its length: for a wall of 2, a point in the middle gives 1 + 1,
        // one 0.5 past an end gives 0.5 + 2.5 and is dropped.
        if (!(std::fabs(wall - reach) < 0.01f))
            continue;
        // Multiplying by -along turns the normal against the motion whichever way the segment was
        // drawn, so the order of begin and end does not matter.
        SPM::V3d w(-along * s.nx, 0.0f, -along * s.nz);
        w.NormalizeFast();
        if (best == -1.0 || crossing - kCrossingMargin < best) {
            best = crossing;
            ax = w.x;
            az = w.z;
        } else if (std::fabs(crossing - best) < 2.0 * kCrossingMargin) {
            ax += w.x;
            az += w.z;
        }
    }
    if (best > 0.0) {
        hitNormal = SPM::V3d(ax, 0.0f, az);
        // Several walls may have added to the sum, and the reflection in ComputeCollision is only
        // right for a unit normal.
        hitNormal.NormalizeFast();
    }
    return best;
}

GT::TrajectoryFunction* RollingBallSegmentCollision::ComputeCollision(const RollingBallFunction& f, double t,
                                                                      GT::CollisionDataMap&) const
{
    const SPM::V3d v = f.ComputeSpeed(t);
    const SPM::V3d p = f.ComputePos(t);
    // Restitution scales the speed back from the wall: speed (4, 0, 0), normal (-1, 0, 0) and
    // restitution 0.5 give (-2, 0, 0). At 0 the part into the wall vanishes and the ball slides
    // along it.
    const SPM::V3d out = v - hitNormal * static_cast<float>((1.0 + restitution) * SPM::V3d::Dot(hitNormal, v));
    GT::TrajectoryManager* const manager = GetTrajectoryServices().trajectories;
    auto* const next =
        manager ? dynamic_cast<RollingBallFunction*>(manager->GetOrCreateTrajectoryFunction("RollingBallFunction"))
                : nullptr;
    // Covers both a missing manager and an object of another type; no new roll is started then.
    if (!next)
        return nullptr;
    next->Setup(f.GetSenderGhostId(), f.GetFriction(), f.ComputeRotationMatrix(t), f.GetDirectionRotationAxis(),
                f.GetBallRadius(), 0.0);
    // The new roll begins at its own t = 0, so the state at the hit becomes its origin.
    next->SetOriginSpeed(out);
    next->SetOrigin(p);
    return next;
}

void RollingBallNetCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadRestitution(table, "netRestitution");
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject corners = table.GetByName("goalCornerList");
    double radius = 0.0;
    ReadNumber(table, "ballRadius", radius);
    // The ball's surface touches the net when its centre is one radius away, on either side, so
    // each wall becomes two lines for the centre.
    const float offsets[2] = {static_cast<float>(radius), -static_cast<float>(radius)};
    AddCornerList(corners, offsets, 2);
}

void RollingBallBenchCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadRestitution(table, "benchRestitution");
    if (!table.IsTable())
        return;
    // Without an offset the ball's centre, not its surface, has to reach the bench line.
    const float offsets[1] = {0.0f};
    AddCornerList(table.GetByName("benchCornerList"), offsets, 1);
}

} // namespace Zandor
