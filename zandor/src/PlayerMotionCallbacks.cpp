/*
 * Decides when a phase of a player's movement ends and which trajectory function follows. For a
 * given motion, ComputeCollisionTime returns the end on that function's own clock, or -1 for none;
 * ComputeCollision then builds the successor and posts named events into the collision data. The
 * move zone callback remembers the edge and point found by the first call, so its two calls must
 * come in that order for the same function. The other callbacks take their values from the
 * function they are given.
 */
#include "zandor/src/PlayerMotionCallbacks.h"

#include <cmath>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/GroundMotionFunction.h"
#include "zandor/src/JumpSequenceFunction.h"
#include "zandor/src/ReceiveDunkFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

// A collision time the trajectory can take: -1 for none.
double TimeOrNone(double t)
{
    // Catches both infinity and NaN, as left by a division by zero or the root of a negative
    // number.
    return std::isfinite(t) ? t : -1.0;
}

// Compares axis by axis. Above 16 neighbouring floats lie further apart than this tolerance, so
// there the test amounts to equality.
bool SamePoint(const SPM::V3d& a, const SPM::V3d& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f;
}

} // namespace

void PostPlainEventAt(GT::CollisionDataMap& data, double t, const std::string& event, const std::string& source,
                      const std::string& destination)
{
    try {
        HSM::EventDefManager* const events = GetTrajectoryServices().events;
        // Thrown locally so that a missing event manager takes the same path as a failed creation:
        // the event is logged and left out, and the caller carries on.
        if (!events)
            throw HSM::EventCreationException("no event definitions for " + event);
        HSM::EventDef* const definition = events->GetEventDef(event);
        data.emplace(t, new EventCollisionData(definition->CreateEventPtr(HSM::ParameterMap{}, source, destination)));
    } catch (const HSM::EventCreationException& e) {
        // Never across the script frames that build the trajectory.
        SYS_LOG_ERROR(GetLogger(), "PlayerMotionCallbacks", "[Collision] %s: %s", event.c_str(), e.what());
    }
}

// Null without a manager. Callers pass the result through dynamic_cast, which keeps null and also
// gives null for a function of another class.
GT::TrajectoryFunction* ObtainFunction(const char* type)
{
    GT::TrajectoryManager* const manager = GetTrajectoryServices().trajectories;
    return manager ? manager->GetOrCreateTrajectoryFunction(type) : nullptr;
}

// --- move zone ---

double MoveZoneCollisionCallback::ComputeCollisionTime(MoveFunction& f)
{
    arrival = false;
    const double duration = f.GetEndTime() - f.GetBeginTime();
    // A forced move ignores the zone and runs its full duration.
    if (f.IsForceMoving()) {
        arrival = true;
        zonePoint = f.ComputePos(duration);
        return duration;
    }
    const SPM::V3d o = f.GetOrigin();
    const SPM::V3d e = f.GetEndPosition();
    // A start outside the zone gives no collision unless entry is asked for; with it, the start is
    // first clamped to the border below.
    if (!collideOnEntry && (o.x < minPos.x || o.x > maxPos.x || o.z < minPos.z || o.z > maxPos.z))
        return -1.0;
    SPM::V3d p = o;
    p.x = std::fmin(std::fmax(p.x, minPos.x), maxPos.x);
    p.z = std::fmin(std::fmax(p.z, minPos.z), maxPos.z);
    const double s = f.GetOriginSpeed().GetLength();
    SPM::V3d c = e;
    crossedEdge = 0;
    // Cuts the segment from p to e at the border and interpolates the other coordinate. From (0,
    // 0) to (10, 5) with the border at x = 8, z becomes 4. The guard avoids dividing by zero when
    // the segment runs along the border.
    const auto alongX = [&](float bound, int edge) {
        c.x = bound;
        if (p.x != e.x)
            c.z = p.z + (p.x - c.x) / (p.x - e.x) * (e.z - p.z);
        crossedEdge = edge;
    };
    const auto alongZ = [&](float bound, int edge) {
        c.z = bound;
        if (p.z != e.z)
            c.x = p.x + (p.z - c.z) / (p.z - e.z) * (e.x - p.x);
        crossedEdge = edge;
    };
    // The cuts build on one another, so the last one made is the border met first. From (0, 0) to
    // (10, 10) with limits x = 8 and z = 5, the x cut gives (8, 8), the z cut then gives (5, 5)
    // and edge 3.
    if (c.x > maxPos.x)
        alongX(maxPos.x, 1);
    if (c.x < minPos.x)
        alongX(minPos.x, 2);
    if (c.z > maxPos.z)
        alongZ(maxPos.z, 3);
    if (c.z < minPos.z)
        alongZ(minPos.z, 4);
    // No cut moved the end point, so the destination lies inside and the move runs to its end.
    if (SamePoint(c, e)) {
        arrival = true;
        zonePoint = f.ComputePos(duration);
        return duration;
    }
    zonePoint = c;
    if (s == 0.0)
        return -1.0;
    return TimeOrNone(double((c - p).GetLength()) / s);
}

GT::TrajectoryFunction* MoveZoneCollisionCallback::ComputeCollision(const MoveFunction& f, double t,
                                                                    GT::CollisionDataMap& data) const
{
    const SPM::V3d q = zonePoint;
    const SPM::V3d d = f.ComputeDirection(t);
    // The conditional yields a temporary; binding it to a const reference keeps it alive for the
    // lambda below.
    const std::string& event = f.IsForceMoving() ? std::string("OnGhostForceArrival") : f.GetArrivalEventName();
    // Used for a real arrival and for a player held at the border alike; the event is posted just
    // when both its source and destination are named.
    const auto stop = [&]() -> GT::TrajectoryFunction* {
        if (!eventSource.empty() && !eventDest.empty())
            PostPlainEventAt(data, t, event, eventSource, eventDest);
        return CreateStopFunction(q, d);
    };
    if (arrival)
        return stop();
    SPM::V3d u = f.GetOriginSpeed();
    u.NormalizeOrZero();
    SPM::V3d m = SPM::V3d::Zero();
    if (crossedEdge != 0) {
        // Edges 1 and 2 are x borders, 3 and 4 z borders. Removing the part of the heading along
        // that axis leaves the part along the border: (0.8, 0, 0.6) at an x border leaves (0, 0,
        // 0.6).
        const SPM::V3d a = crossedEdge <= 2 ? SPM::V3d(1, 0, 0) : SPM::V3d(0, 0, 1);
        m = u - a * SPM::V3d::Dot(u, a);
    }
    // A nearly head-on hit stops instead of sliding: for a level heading, the limit is about 14.5
    // degrees off the border's normal.
    if (!(m.GetLength() > 0.25f))
        return stop();
    auto* const slide = dynamic_cast<MoveFunction*>(ObtainFunction("MoveFunction"));
    if (!slide)
        return stop();
    const SPM::V3d mHat = m.GetNormalizedFast();
    const SPM::V3d target = q + mHat * static_cast<float>(moveMinDistance);
    SPM::V3d facing = d;
    // With a zero slide distance there is no direction to normalise, so the old facing stays.
    if (!SamePoint(target, q))
        facing = (target - q).GetNormalizedFast();
    const float s = f.GetOriginSpeed().GetLength();
    // The slide keeps the full original speed, not just its part along the border.
    slide->Setup(mHat * s, facing, f.GetWantedDirectionMode(), f.GetArrivalEventName(), false);
    slide->SetOrigin(q);
    // The collision time counts from the start of the old function, so its begin time is added to
    // get the new one.
    const double begin = f.GetBeginTime() + t;
    slide->SetBeginTime(begin);
    // The speed is not 0 here, since a zero speed leaves m at zero and has stopped above. A slide
    // of 100 at speed 0.5 lasts 200.
    slide->SetEndTime(begin + double((target - q).GetLength()) / double(s));
    return slide;
}

void MoveZoneCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadVector(table, "minPos", minPos);
    ReadVector(table, "maxPos", maxPos);
    ReadNumber(table, "moveMinDistance", moveMinDistance);
    ReadBoolean(table, "collideOnEntry", collideOnEntry);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
}

// --- tackle and landing ---

double TackleEndCollisionCallback::ComputeCollisionTime(TackleFunction& f) const
{
    return TimeOrNone(f.GetDuration());
}

GT::TrajectoryFunction* TackleEndCollisionCallback::ComputeCollision(const TackleFunction& f, double t,
                                                                     GT::CollisionDataMap& data) const
{
    const SPM::V3d p = f.ComputePos(t);
    if (!f.GetEventSource().empty() && !f.GetEventDest().empty())
        PostPlainEventAt(data, t, "OnGhostArrival", f.GetEventSource(), f.GetEventDest());
    return CreateStopFunction(p, f.GetDirection(), 0.0);
}

double LandingTimeOutCollisionCallback::ComputeCollisionTime(LandingFunction& f) const
{
    return TimeOrNone(f.GetLandingAnimDuration());
}

GT::TrajectoryFunction* LandingTimeOutCollisionCallback::ComputeCollision(const LandingFunction& f, double t,
                                                                          GT::CollisionDataMap& data) const
{
    // Posted without checking the names, unlike the tackle's arrival above.
    PostPlainEventAt(data, t, "OnGhostArrival", f.GetEventSource(), f.GetEventDest());
    return CreateStopFunction(f.ComputePos(t), f.GetDirection(), 0.0);
}

// --- jump ---

double JumpCourtCollisionCallback::ComputeCollisionTime(JumpFunction& f) const
{
    const double sy = f.GetOriginSpeed().y;
    const double oy = f.GetOrigin().y;
    const double gy = f.GetGravity().y;
    // Solves oy + sy t + gy t² / 2 = 0, the moment the height returns to 0. With downward gravity
    // this root is the later one: oy = 1, sy = 4, gy = -10 gives (-4 - 6) / -10 = 1. Zero gravity
    // divides by zero and ends as -1.
    return TimeOrNone((-sy - std::sqrt(sy * sy - 2.0 * gy * oy)) / gy);
}

GT::TrajectoryFunction* JumpCourtCollisionCallback::ComputeCollision(const JumpFunction& f, double t,
                                                                     GT::CollisionDataMap& data) const
{
    const JumpValues& v = f.GetValues();
    auto* const landing = dynamic_cast<LandingFunction*>(ObtainFunction("LandingFunction"));
    // Without a landing function the events below are still posted and null is returned.
    if (landing)
        landing->Setup(v.eventSource, v.eventDest, v.landingAnimDuration, f.ComputeDirection(t), f.ComputePos(t),
                       v.landingSpeed);
    // The top is where the vertical speed reaches 0: sy = 4 and gy = -10 give 0.4.
    const double top = -double(f.GetOriginSpeed().y) / double(f.GetGravity().y);
    PostPlainEventAt(data, TimeOrNone(top), "OnGhostJumpTop", v.eventSource, v.eventDest);
    // Sent ahead of the contact by the landing animation's lead: contact at 1 with a lead of 0.2
    // gives 0.8.
    PostPlainEventAt(data, t - v.landingAnimDate, "OnGhostLanding", v.eventSource, v.eventDest);
    if (v.climbingDuration > 0.0)
        PostPlainEventAt(data, v.climbingDuration, v.startTakeBallEventName, v.eventSource, v.eventDest);
    return landing;
}

double JumpImpulsionTimeOutCollisionCallback::ComputeCollisionTime(JumpImpulsionFunction& f) const
{
    return TimeOrNone(f.GetValues().impulseAnimDuration);
}

GT::TrajectoryFunction* JumpImpulsionTimeOutCollisionCallback::ComputeCollision(const JumpImpulsionFunction& f,
                                                                                double t,
                                                                                GT::CollisionDataMap& data) const
{
    GT::TrajectoryFunction* const next = f.CreateNextFunction();
    const JumpValues& v = f.GetValues();
    PostPlainEventAt(data, t, "OnGhostStartJump", v.eventSource, v.eventDest);
    // Time 0 is the start of the impulsion, whereas the jump event above falls at its end.
    if (!v.jumpImpulseEventName.empty())
        PostPlainEventAt(data, 0.0, v.jumpImpulseEventName, v.eventSource, v.eventDest);
    return next;
}

double WaitBeforeJumpTimeOutCollisionCallback::ComputeCollisionTime(WaitBeforeJumpFunction& f) const
{
    return TimeOrNone(f.GetValues().waitDuration);
}

GT::TrajectoryFunction* WaitBeforeJumpTimeOutCollisionCallback::ComputeCollision(const WaitBeforeJumpFunction& f,
                                                                                 double, GT::CollisionDataMap&) const
{
    // The wait posts no event; it just hands over to the function that follows.
    return f.CreateNextFunction();
}

// --- receive ---

double WaitBeforeReceiveStandTimeOutCollisionCallback::ComputeCollisionTime(WaitBeforeReceiveStandFunction& f) const
{
    return TimeOrNone(f.GetTakeBallTime());
}

GT::TrajectoryFunction* WaitBeforeReceiveStandTimeOutCollisionCallback::ComputeCollision(
    const WaitBeforeReceiveStandFunction& f, double t, GT::CollisionDataMap& data) const
{
    auto* const stand = dynamic_cast<StandLookAtBallFunction*>(ObtainFunction("StandLookAtBallFunction"));
    if (stand) {
        stand->Setup(f.GetOrigin(), f.GetBall(), f.GetAgent());
        stand->SetBeginTime(t);
    }
    // Uses the same time that ComputeCollisionTime returned, so the event falls on the change of
    // function. It is posted even when no stand function could be obtained.
    PostPlainEventAt(data, f.GetTakeBallTime(), f.GetTakeBallEventName(), f.GetEventSource(), f.GetEventDest());
    return stand;
}

} // namespace Zandor
