/*
 * Works out when a ball in flight or rolling meets the floor, a ceiling plane, the benches or its
 * own rest, and builds the trajectory that follows. ComputeCollisionTime gives a time local to the
 * function it receives, or -1 for no collision; ComputeCollision takes such a time, evaluates
 * speed and position there and returns the next function. Rebounds go through ContinueBall, a slow
 * court contact becomes a roll, and a finished roll becomes a stop. The two court callbacks also
 * file script events at the time of contact.
 */
#include "zandor/src/BallCollisionCallbacks.h"

#include <cmath>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/hsm/EventDef.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/RollingBallFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

// Compared with squared lengths, so the limit is a speed of 0.05: a contact that leaves the ball
// at or below it raises no event.
constexpr float kAnnouncedSquaredSpeed = 0.0025f;

// Zero counts as positive, so a zero speed matches the positive side of the court.
float SignOfCoordinate(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

// Callers pass the result to dynamic_cast, which lets null through, so a missing manager and a
// function of another class both end as null there.
GT::TrajectoryFunction* GetFunction(const char* type)
{
    GT::TrajectoryManager* const manager = GetTrajectoryServices().trajectories;
    if (!manager) {
        SYS_LOG_ERROR(GetLogger(), "BallCollisionCallbacks", "[Collision] no trajectory manager for %s", type);
        return nullptr;
    }
    return manager->GetOrCreateTrajectoryFunction(type);
}

} // namespace

GT::TrajectoryFunction* ContinueBall(const BallFunction& from, double t, const SPM::V3d& v, const SPM::V3d& q)
{
    auto* const next = dynamic_cast<BallFunction*>(GetFunction("BallFunction"));
    if (!next)
        return nullptr;
    SPM::V3d axis;
    double rotationSpeed = 0.0;
    from.ComputeRotationFromSpeed(v, axis, rotationSpeed);
    // The orientation the old flight has at t becomes the starting matrix of the new one, whose
    // spin turns on from there.
    next->Setup(from.GetSenderGhostId(), from.ComputeRotationMatrix(t), axis, rotationSpeed, from.GetBallRadius(),
                from.GetVerticalRotationAngleSpeedRatio());
    next->SetOriginSpeed(v);
    next->SetOrigin(q);
    return next;
}

void AnnounceAt(GT::CollisionDataMap& data, double t, const std::string& event, const std::string& parameter,
                const SPM::V3d& q, const std::string& source, const std::string& destination)
{
    if (source.empty() || destination.empty())
        return;
    try {
        PostEventAt(data, t, event, source, destination, HSM::ParameterMap{{parameter, q}});
    } catch (const HSM::EventCreationException& e) {
        // Never across the script frames that build the trajectory.
        SYS_LOG_ERROR(GetLogger(), "BallCollisionCallbacks", "[Collision] %s: %s", event.c_str(), e.what());
    }
}

// --- court ---

double BallCourtCollisionCallback::ComputeCollisionTime(BallFunction& f) const
{
    // Both times are for the ball's centre. On the floor it sits one radius up; under a ceiling it
    // is one radius below, so height 300 and radius 12 give a contact at 288.
    if (courtHeight < 1.0)
        return f.TimeReachesHeightFalling(f.GetBallRadius());
    return f.TimeReachesHeightRising(f.GetBallRadius(), courtHeight);
}

GT::TrajectoryFunction* BallCourtCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                     GT::CollisionDataMap& data) const
{
    const SPM::V3d v = f.ComputeSpeed(t);
    // Puts the centre a hair off the surface, on the court side, so the next flight starts from
    // the contact height and not from a rounded position.
    const SPM::V3d q = f.ClampBelowHeight(f.ComputePos(t), courtHeight);
    const SPM::V3d normal = courtHeight < 1.0 ? SPM::V3d(0.0f, 1.0f, 0.0f) : SPM::V3d(0.0f, -1.0f, 0.0f);
    // The normal must face the side the ball comes from: up from the floor, down from the ceiling.
    const SPM::V3d out = f.ComputeRestitutionSpeed(t, normal, groundRestitution, groundReboundScale);
    const bool announced = out.GetSquaredLength() > kAnnouncedSquaredSpeed;
    // With the defaults, a fall at 0.3 leaves at 0.15 and rebounds, while a fall at 0.15 leaves at
    // 0.075 and turns into a roll.
    if (std::fabs(out.y) > minYBallSpeedToRebound) {
        GT::TrajectoryFunction* const next = ContinueBall(f, t, out, q);
        if (announced)
            AnnounceAt(data, t, "OnBallRebound", "_ballReboundPos", q, eventSource, eventDest);
        return next;
    }
    auto* const roll = dynamic_cast<RollingBallFunction*>(GetFunction("RollingBallFunction"));
    if (!roll)
        return nullptr;
    roll->Setup(f.GetSenderGhostId(), rollingBallFriction, f.ComputeRotationMatrix(t),
                SPM::V3d::Cross(out, SPM::V3d(0.0f, 1.0f, 0.0f)), f.GetBallRadius(), 0.0);
    // The roll takes the horizontal speed from before the contact, not the scaled one in out, and
    // its centre stays exactly one radius above the floor.
    roll->SetOriginSpeed(SPM::V3d(v.x, 0.0f, v.z));
    roll->SetOrigin(SPM::V3d(q.x, static_cast<float>(f.GetBallRadius()), q.z));
    if (announced)
        AnnounceAt(data, t, "OnBallRoll", "_ballRollPos", q, eventSource, eventDest);
    return roll;
}

void BallCourtCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadNumber(table, "groundRestitution", groundRestitution);
    ReadNumber(table, "groundReboundScale", groundReboundScale);
    ReadNumber(table, "minYBallSpeedToRebound", minYBallSpeedToRebound);
    ReadNumber(table, "rollingBallFriction", rollingBallFriction);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
    ReadNumber(table, "courtHeight", courtHeight);
}

// --- court without bounce ---

double BallCourtNoBounceCollisionCallback::ComputeCollisionTime(BallFunction& f) const
{
    return f.TimeReachesHeightFalling(f.GetBallRadius());
}

GT::TrajectoryFunction* BallCourtNoBounceCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                             GT::CollisionDataMap& data) const
{
    const SPM::V3d v = f.ComputeSpeed(t);
    const SPM::V3d p = f.ComputePos(t);
    // v.y is negative on the way down, so the minus sign turns it upward: -4 with a restitution of
    // 0.5 gives 2.
    const SPM::V3d out(0.0f, static_cast<float>(-groundRestitution * v.y), 0.0f);
    GT::TrajectoryFunction* const next = ContinueBall(f, t, out, p);
    // Only the event depends on the speed; a weak bounce still continues as a flight, since there
    // is no roll here.
    if (out.y * out.y > kAnnouncedSquaredSpeed)
        AnnounceAt(data, t, "OnBallRebound", "_ballReboundPos", p, eventSource, eventDest);
    return next;
}

void BallCourtNoBounceCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadNumber(table, "groundRestitution", groundRestitution);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
}

// --- benches ---

double BallBenchCollisionCallback::ComputeCollisionTime(BallFunction& f) const
{
    const SPM::V3d& rectangle = GetMaxCourtRectangle();
    SPM::V3d direction(f.GetOriginSpeed().x, 0.0f, f.GetOriginSpeed().z);
    const float speed = direction.NormalizeAndGetLength();
    if (speed == 0.0f)
        return -1.0;
    const SPM::V3d o(f.GetOrigin().x, 0.0f, f.GetOrigin().z);
    // A ball already past the border and still heading out collides at once. One that is outside
    // but heading back in goes on to the clipping below.
    if (std::fabs(o.x) > rectangle.x / 2.0f && SignOfCoordinate(o.x) == SignOfCoordinate(direction.x))
        return 0.0;
    if (std::fabs(o.z) > rectangle.z / 2.0f && SignOfCoordinate(o.z) == SignOfCoordinate(direction.z))
        return 0.0;
    // The border is found by clipping a long horizontal step. If the far end comes back unclipped,
    // the border is out of reach; if the start comes back, there is no path to measure. Both give
    // -1.
    const SPM::V3d probe = o + direction * static_cast<float>(ballMoveMinDistance);
    const SPM::V3d clipped = ClipToMaxCourtRectangle(o, probe);
    if (SPM::V3d::IsEqual(probe, clipped, 0.01f) || SPM::V3d::IsEqual(o, clipped, 0.01f))
        return -1.0;
    if (SPM::V3d::Dot(clipped - o, direction) < 0.0f)
        return -1.0;
    // Ground distance over ground speed: a border 900 ahead at a speed of 0.6 is reached at 1500.
    const double t = double((clipped - o).GetLength()) / double(speed);
    return std::isfinite(t) ? t : -1.0;
}

GT::TrajectoryFunction* BallBenchCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                     GT::CollisionDataMap&) const
{
    const SPM::V3d& rectangle = GetMaxCourtRectangle();
    const SPM::V3d v = f.ComputeSpeed(t);
    const SPM::V3d p = f.ComputePos(t);
    SPM::V3d normal;
    // The 0.5 margin absorbs rounding in the position at t. An edge counts only while the ball
    // moves towards it, and near a corner both can hold.
    const bool xEdge = std::fabs(p.x) + 0.5f >= rectangle.x / 2.0f && SignOfCoordinate(v.x) == SignOfCoordinate(p.x);
    const bool zEdge = std::fabs(p.z) + 0.5f >= rectangle.z / 2.0f && SignOfCoordinate(v.z) == SignOfCoordinate(p.z);
    if (xEdge)
        normal.x = p.x > 0.0f ? -1.0f : 1.0f;
    if (zEdge)
        normal.z = p.z > 0.0f ? -1.0f : 1.0f;
    normal.NormalizeFast();
    SPM::V3d out = f.ComputeRestitutionSpeed(t, normal, benchRestitution, benchReboundScale);
    if (xEdge && zEdge) {
        // A corner sends the ball along the diagonal away from the court.
        SPM::V3d horizontal(v.x, 0.0f, v.z);
        const float h = horizontal.NormalizeAndGetLength();
        out = normal * -static_cast<float>(benchRestitution * h);
    }
    return ContinueBall(f, t, out, p);
}

void BallBenchCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadNumber(table, "benchRestitution", benchRestitution);
    ReadNumber(table, "ballMoveMinDistance", ballMoveMinDistance);
    ReadNumber(table, "benchReboundScale", benchReboundScale);
}

// --- rest ---

double RollingBallStopCollisionCallback::ComputeCollisionTime(RollingBallFunction& f) const
{
    // Friction takes speed off at a constant rate, so 0.4 with a friction of 0.0008 lasts 500. A
    // ball without speed stops at 0 whatever the friction; a moving one with zero friction gets an
    // infinite time, returned as -1.
    const double t = double(f.GetOriginSpeed().GetLength()) / f.GetFriction();
    if (f.GetOriginSpeed().GetLength() == 0.0f)
        return 0.0;
    return std::isfinite(t) ? t : -1.0;
}

GT::TrajectoryFunction* RollingBallStopCollisionCallback::ComputeCollision(const RollingBallFunction& f, double t,
                                                                           GT::CollisionDataMap&) const
{
    return CreateStopFunction(f.ComputePos(t));
}

} // namespace Zandor
