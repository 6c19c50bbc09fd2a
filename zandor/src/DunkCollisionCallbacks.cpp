/*
 * Works out when a dunk, a fall or a blended ball flight ends and what follows it. Each callback
 * solves the end time from the flight's own values, with -1 standing for no collision. Its
 * ComputeCollision then evaluates the flight at that time, files state-machine events around it in
 * the collision data and returns the next trajectory function. The blended ball's callback files
 * no events.
 */
#include "zandor/src/DunkCollisionCallbacks.h"

#include <cmath>
#include <string>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/hsm/EventDef.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/JumpSequenceFunction.h"
#include "zandor/src/PlayerMotionCallbacks.h"
#include "zandor/src/ReceiveDunkFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

// A square root of a negative number or a division by zero gravity gives NaN or infinity, which
// becomes -1 here.
double DunkTimeOrNone(double t)
{
    return std::isfinite(t) ? t : -1.0;
}

// Whatever the names: an empty destination is the source (PostEventAt).
void PostDunkEvent(GT::CollisionDataMap& data, double t, const char* event, const std::string& source,
                   const std::string& destination)
{
    // An event that cannot be created is logged and dropped, so the caller still files its other
    // events.
    try {
        PostEventAt(data, t, event, source, destination, HSM::ParameterMap{});
    } catch (const HSM::EventCreationException& e) {
        SYS_LOG_ERROR(GetLogger(), "DunkCollisionCallbacks", "[Collision] %s: %s", event, e.what());
    }
}

} // namespace

double DunkFallCourtCollisionCallback::ComputeCollisionTime(DunkFallFunction& f) const
{
    const double vy = f.GetOriginSpeed().y;
    const double oy = f.GetOrigin().y;
    const double gy = f.GetGravity().y;
    // Solves oy + vy*t + gy*t*t/2 = 0, the moment the height is zero. With oy = 5, vy = 0 and gy =
    // -10 the root is 10, so t = (0 - 10) / -10 = 1. For downward gravity this sign of the root
    // gives the later crossing.
    return DunkTimeOrNone((-vy - std::sqrt(vy * vy - 2.0 * gy * oy)) / gy);
}

GT::TrajectoryFunction* DunkFallCourtCollisionCallback::ComputeCollision(const DunkFallFunction& f, double t,
                                                                         GT::CollisionDataMap& data) const
{
    const SPM::V3d p = f.ComputePos(t);
    auto* const landing = dynamic_cast<LandingFunction*>(ObtainFunction("LandingFunction"));
    if (landing)
        landing->Setup(f.GetEventSource(), f.GetEventDest(), f.GetLandingAnimDuration(), SPM::V3d::Zero(), p,
                       SPM::V3d::Zero());
    PostDunkEvent(data, t, "OnGhostLanding", f.GetEventSource(), f.GetEventDest());
    // The three events lie around t: with t = 800, a duration of 300 and an animation date of 100
    // they fall at 800, 1100 and 700.
    PostDunkEvent(data, t + f.GetLandingAnimDuration(), "OnGhostDunkFinished", f.GetEventSource(), f.GetEventDest());
    PostDunkEvent(data, t - f.GetLandingAnimDate(), "OnGhostDunkAnimLanding", f.GetEventSource(), f.GetEventDest());
    return landing;
}

double DunkBasketCollisionCallback::ComputeCollisionTime(DunkFunction& f) const
{
    // The vertical speed vy + gy*t is zero at the apex: 5 and -10 give 0.5.
    return DunkTimeOrNone(-double(f.GetOriginSpeed().y) / double(f.GetGravity().y));
}

GT::TrajectoryFunction* DunkBasketCollisionCallback::ComputeCollision(const DunkFunction& f, double t,
                                                                      GT::CollisionDataMap& data) const
{
    const SPM::V3d p = f.ComputePos(t);
    const SPM::V3d d = f.ComputeDirection(t);
    if (f.IsGhost()) {
        // With the default dunkingTime a collision at 500 files this event at 210.
        PostDunkEvent(data, t - dunkingTime, "OnGhostDunking", f.GetEventSource(), f.GetEventDest());
        PostDunkEvent(data, 0.0, "OnGhostStartJump", f.GetEventSource(), f.GetEventDest());
        PostDunkEvent(data, t, "OnGhostDunkDone", f.GetEventSource(), f.GetEventDest());
    } else {
        PostDunkEvent(data, t, "OnMasterDunkThrowBall", f.GetEventSource(), f.GetEventDest());
    }
    return CreateStopFunction(p, d);
}

void DunkBasketCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadNumber(table, "dunkingTime", dunkingTime);
}

double BlendBallEndCollisionCallback::ComputeCollisionTime(BlendBallFunction& f) const
{
    return DunkTimeOrNone(f.TimeEndTrajectory());
}

GT::TrajectoryFunction* BlendBallEndCollisionCallback::ComputeCollision(const BlendBallFunction& f, double t,
                                                                        GT::CollisionDataMap&) const
{
    // The stop has no direction, unlike the dunker's, which keeps the one he had at t.
    return CreateStopFunction(f.ComputePos(t), SPM::V3d::Zero());
}

} // namespace Zandor
