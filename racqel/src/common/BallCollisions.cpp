/*
 * Finds when a ball's flight meets the court, the net or a wall, and builds the bounce that
 * follows. Each callback works in two steps: ComputeCollisionTime answers in milliseconds, or -1
 * for no contact, and ComputeCollision takes such a time, fills BallReboundParameters from the
 * ball and the court, and passes them to Bounce. Bounce asks the manager for the next function
 * and, when sendEvents is set, stores script events under that time. Ball radius, court values and
 * event definitions come through the manager, so without one no next flight is made.
 */
#include "racqel/src/common/BallCollisions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "racqel/src/common/BallConfig.h"
#include "racqel/src/common/BallFunction.h"
#include "racqel/src/common/BallTrajectoryFunction.h"
#include "racqel/src/common/Court.h"
#include "racqel/src/common/TrajectoryManager.h"
#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDefManager.h"

namespace Racqel {
namespace Common {

using GameTools::Trajectories::CollisionDataMap;
using GameTools::Trajectories::TrajectoryFunction;

namespace {

// Courts with no values yet answer like an empty court.
const Court& CourtOf(const TrajectoryManager* manager)
{
    static const Court emptyCourt;
    return manager && manager->GetCourt() ? *manager->GetCourt() : emptyCourt;
}

// Zero counts as positive, so the result is 1 or -1 and can be used directly as a direction or a
// factor.
float SignOf(float value)
{
    return value >= 0.0f ? 1.0f : -1.0f;
}

} // namespace

BallCollisionCallback::BallCollisionCallback(const std::string& name) : AbstractCollisionCallback(name) {}

// Without a manager or a ball config the ball is treated as a point of radius 0.
float BallCollisionCallback::GetBallRadius() const
{
    return manager && manager->GetBallConfig() ? manager->GetBallConfig()->GetRadius() : 0.0f;
}

void BallCollisionCallback::AddEvent(const std::string& eventName, const HSM::ParameterMap& parameters,
                                     const TrajectoryFunction& from, double relTime, CollisionDataMap& data) const
{
    HSM::EventDefManager* const definitions = manager ? manager->GetEventDefManager() : nullptr;
    if (!definitions)
        throw HSM::EventCreationException("eventDefName = " + eventName + " not found in event def map");
    HSM::EventDef* const definition = definitions->GetEventDef(eventName);
    const HSM::EventPtr event = definition->CreateEventPtr(parameters, from.GetParentName(), "Referee");
    // The datum is a raw pointer until the map takes it, so a throw while the Lua table is built
    // must delete it here.
    auto* const datum = new GameTools::Trajectories::CollisionDataLua();
    try {
        datum->SetLuaTable(event->ToLua(manager->GetLuaState()));
    } catch (...) {
        delete datum;
        throw;
    }
    data.emplace(relTime, datum);
}

// The type of the next function decides what is reported. Anything but a BallReboundFunction means
// the ball stops bouncing and gives EndBallTrajectory; otherwise the caller's reportEvents adds
// its own events. The callable runs before Bounce returns, so callers may capture their locals by
// reference.
template <class ReportEvents>
TrajectoryFunction* BallCollisionCallback::Bounce(const TrajectoryFunction& from, const BallReboundParameters& bounce,
                                                  double relTime, CollisionDataMap& data, ReportEvents reportEvents)
{
    if (!manager)
        return nullptr;
    TrajectoryFunction* const next = manager->CreateReboundFunction(bounce);
    if (sendEvents && next) {
        if (next->GetName() != BallReboundFunction::GetTypeName())
            AddEvent("EndBallTrajectory", HSM::ParameterMap(), from, relTime, data);
        else
            reportEvents();
    }
    return next;
}

CollisionBallCourt::CollisionBallCourt(const std::string& name) : BallCollisionCallback(name) {}

double CollisionBallCourt::ComputeCollisionTime(TrajectoryFunction& function)
{
    const auto* const ball = dynamic_cast<const BallTrajectoryFunction*>(&function);
    if (!ball)
        return -1.0;
    const double t = ball->GetDurationToReachGroundInSec(GetBallRadius()) * 1000.0;
    // The comparison is false for NaN too, so an unsolvable landing also becomes -1.
    return t >= 0.0 ? t : -1.0;
}

TrajectoryFunction* CollisionBallCourt::ComputeCollision(const TrajectoryFunction& function, double relTime,
                                                         CollisionDataMap& data)
{
    const auto* const ball = dynamic_cast<const BallTrajectoryFunction*>(&function);
    if (!ball)
        return nullptr;
    const Court& court = CourtOf(GetManager());
    BallReboundParameters bounce;
    bounce.pos = ball->ComputePos(relTime);
    // A stroke aimed below one radius lands there; the bounce starts with the
    // ball resting on the court so that the next flight rises from it.
    bounce.pos.y = std::max(bounce.pos.y, GetBallRadius());
    bounce.speed = ball->ComputeModifiedSpeed(relTime);
    bounce.normal = SPM::V3d(0.0f, 1.0f, 0.0f);
    bounce.restitutionCoeff = float(ball->GetReboundRestitution() * court.GetCourtRestitution());
    bounce.effectAngle = float(ball->GetReboundAngle());
    bounce.effectRoll = float(ball->GetReboundRoll() * court.GetCourtRollEffect());
    // A court contact counts as a bounce, so the next flight carries one more than this one.
    bounce.reboundCount = int32_t(ball->GetReboundCount() + 1);
    bounce.maxRebounds = int32_t(ball->GetMaxRebounds());
    bounce.collidesWithNet = ball->DoesCollidesWithNet();
    bounce.isLetAllowed = ball->IsLetAllowed();
    bounce.isLetRebound = false;
    return Bounce(function, bounce, relTime, data, [&] {
        // Past six bounces the referee has long decided.
        if (uint32_t(bounce.reboundCount) > 6)
            return;
        const HSM::ParameterMap parameters{{"reboundPos", bounce.pos},
                                           {"reboundCount", double(uint32_t(bounce.reboundCount))}};
        AddEvent("OnRebound", parameters, function, relTime, data);
        AddEvent("OnGhostRebound", parameters, function, relTime, data);
    });
}

CollisionBallNet::CollisionBallNet(const std::string& name) : BallCollisionCallback(name) {}

// Searches by halving for the time at which the ball's centre is one radius from the net plane, on
// the side it started from. With a landing at 1.6 s it looks at 0.8 s first, then at 0.4 or 1.2 s,
// and stops once two successive z values differ by at most half a radius or the rounds run out.
double CollisionBallNet::ComputeStrokeTime(const BallTrajectoryFunction& function) const
{
    const float r = GetBallRadius();
    const double landing = function.GetDurationToReachGroundInSec(r);
    if (!(landing > 0.0) || !std::isfinite(landing))
        return -1.0;
    const SPM::V3d o = function.GetOrigin();
    const float zt = o.z >= 0.0f ? r : -r;
    double time = landing / 2.0;
    double step = landing / 2.0;
    // A start below the target plane reverses the step, so the one comparison in the loop moves
    // the time the right way from either side.
    if (o.z - zt < 0.0f)
        step = -step;
    const float tolerance = r / 2.0f;
    // With radius 3 and a start at z 100, a landing at z 20 gives 97 * 17, which is positive, so
    // there is no hit. A landing at z -80 gives 97 * -83 and the search goes on.
    float z = function.ComputePos(landing * 1000.0).z;
    // A flight that lands before the plane never meets the net; the search
    // would otherwise settle next to the landing and call that a net hit.
    if ((o.z - zt) * (z - zt) > 0.0f)
        return -1.0;
    if (std::fabs(z - o.z) > tolerance) {
        for (int round = 0; round < kMaxSearchRounds; ++round) {
            const float previous = z;
            z = function.ComputePos(time * 1000.0).z;
            step /= 2.0;
            time = z < zt ? time - step : time + step;
            if (std::fabs(z - previous) <= tolerance)
                break;
        }
    }
    if (!(time >= 0.0) || time > landing)
        return -1.0;
    const float y = function.ComputePos(time * 1000.0).y;
    const int32_t netHeight = CourtOf(GetManager()).GetNetHeight();
    // The centre may be up to one radius above the net's top and the ball still touches it.
    return y < float(netHeight) + r ? time * 1000.0 : -1.0;
}

// Treats z as moving at constant speed, so one division gives the time. With radius 3, start z 100
// and vz -50 the plane is at z 3 and the time is (3 - 100) / -50 * 1000 = 1940 ms. checkSide
// refuses a ball that is moving away from the net.
double CollisionBallNet::ComputeStraightTime(const BallTrajectoryFunction& function, float vz, bool checkSide) const
{
    const float r = GetBallRadius();
    const SPM::V3d o = function.GetOrigin();
    const float s = SignOf(vz);
    if (checkSide && -s != SignOf(o.z))
        return -1.0;
    const double t = double((-s * r) - o.z) / double(vz) * 1000.0;
    // A vz of zero divides to an infinity or NaN, and both are refused here.
    if (!(t >= 0.0) || !std::isfinite(t))
        return -1.0;
    const float y = function.ComputePos(t).y;
    const int32_t netHeight = CourtOf(GetManager()).GetNetHeight();
    return y >= 0.0f && y < float(netHeight) + r ? t : -1.0;
}

double CollisionBallNet::ComputeCollisionTime(TrajectoryFunction& function)
{
    const auto* const ball = dynamic_cast<const BallTrajectoryFunction*>(&function);
    if (!ball || !ball->DoesCollidesWithNet())
        return -1.0;
    // The name given at construction selects the kind of flight this callback handles, and with it
    // the way the time is computed.
    if (GetName() == BallFunction::GetTypeName())
        return ComputeStrokeTime(*ball);
    if (GetName() == BallLobFunction::GetTypeName())
        return ComputeStraightTime(*ball, ball->ComputeSpeed(0.0).z, true);
    if (GetName() == BallReboundFunction::GetTypeName()) {
        const auto* const rebound = dynamic_cast<const BallReboundFunction*>(ball);
        if (!rebound)
            return -1.0;
        const float vz = rebound->GetReboundSpeed().z;
        if (std::fabs(vz) < 0.0001f)
            return -1.0;
        // A let starts its bounce at z 0, which is on neither side, so the side check is skipped.
        // With a positive radius the time then comes out negative, and the ball does not hit the
        // net again.
        return ComputeStraightTime(*ball, vz, rebound->GetOrigin().z != 0.0f);
    }
    return -1.0;
}

TrajectoryFunction* CollisionBallNet::ComputeCollision(const TrajectoryFunction& function, double relTime,
                                                       CollisionDataMap& data)
{
    const auto* const ball = dynamic_cast<const BallTrajectoryFunction*>(&function);
    if (!ball)
        return nullptr;
    const Court& court = CourtOf(GetManager());
    const float r = GetBallRadius();
    const SPM::V3d p = ball->ComputePos(relTime);
    const SPM::V3d v = ball->ComputeModifiedSpeed(relTime);
    const float sv = SignOf(v.z);
    // Unsigned like the court's whole numbers: a band above the net never lets.
    const uint32_t bandBottom = uint32_t(court.GetNetHeight()) - uint32_t(court.GetLetZoneSize());
    BallReboundParameters bounce;
    bounce.pos = p;
    bounce.speed = v;
    if (ball->IsLetAllowed() && p.y >= float(bandBottom)) {
        const float band = float(uint32_t(court.GetLetZoneSize()));
        // h runs from 0 at the bottom of the band to 1 at the net's top. At height 85 in a band
        // from 80 to 90 it is 0.5, which tilts the normal halfway between straight up and back
        // along z.
        float h = band > 0.0f ? (p.y - float(bandBottom)) / band : 1.0f;
        h = std::isfinite(h) ? std::clamp(h, 0.0f, 1.0f) : 1.0f;
        bounce.normal = SPM::V3d(0.0f, h, (h - 1.0f) * sv).GetNormalizedFast();
        bounce.pos.z = 0.0f;
        bounce.restitutionCoeff = court.GetNetRestitutionForLet();
        bounce.effectRoll = court.GetNetRollForLet();
        bounce.isLetRebound = true;
    } else {
        // A full net hit puts the ball one radius from the plane on the side it came from, as the
        // time methods assume. Restitution grows with height: a hit at 45 on a net of 90 gets half
        // the court's net value.
        bounce.normal = SPM::V3d(0.0f, 0.0f, sv);
        bounce.pos.z = -sv * r;
        // A net of height 0 gives nothing back.
        bounce.restitutionCoeff =
            court.GetNetHeight() != 0 ? p.y * court.GetNetRestitution() / float(court.GetNetHeight()) : 0.0f;
        bounce.effectRoll = court.GetNetRoll();
        bounce.isLetRebound = false;
    }
    bounce.effectAngle = 0.0f;
    // Touching the net is not a bounce on the ground, so the count is passed on unchanged.
    bounce.reboundCount = int32_t(ball->GetReboundCount());
    bounce.maxRebounds = int32_t(ball->GetMaxRebounds());
    bounce.collidesWithNet = ball->DoesCollidesWithNet();
    bounce.isLetAllowed = ball->IsLetAllowed();
    return Bounce(function, bounce, relTime, data, [&] {
        const HSM::ParameterMap parameters{{"_isLetRebound", bounce.isLetRebound}};
        AddEvent("OnNetRebound", parameters, function, relTime, data);
        AddEvent("OnGhostNetRebound", parameters, function, relTime, data);
    });
}

CollisionBallReboundWall::CollisionBallReboundWall() : BallCollisionCallback(BallReboundFunction::GetTypeName()) {}

double CollisionBallReboundWall::ComputeCollisionTime(TrajectoryFunction& function)
{
    const auto* const rebound = dynamic_cast<const BallReboundFunction*>(&function);
    if (!rebound || axis < 0 || axis > 2)
        return -1.0;
    // The axis check above must come first, because axis indexes the vectors here.
    const float v = rebound->GetReboundSpeed()[axis];
    if (!(std::fabs(v) >= 0.0001f))
        return -1.0;
    // Walls stand at plus and minus the same distance, and the direction of travel picks one. At
    // speed -200 from 500, with a distance of 1000, the time is (-1000 - 500) / -200 * 1000 = 7500
    // ms.
    const float wall = SignOf(v) * CourtOf(GetManager()).GetWallDistance(axis);
    const double t = double(wall - rebound->GetOrigin()[axis]) / double(v) * 1000.0;
    // Zero is refused as well, so a ball already on the wall does not collide with it again at the
    // same instant.
    if (!(t > 0.0) || !std::isfinite(t))
        return -1.0;
    return rebound->ComputePos(t).y >= 0.0f ? t : -1.0;
}

TrajectoryFunction* CollisionBallReboundWall::ComputeCollision(const TrajectoryFunction& function, double relTime,
                                                               CollisionDataMap& data)
{
    const auto* const ball = dynamic_cast<const BallTrajectoryFunction*>(&function);
    if (!ball || axis < 0 || axis > 2)
        return nullptr;
    const Court& court = CourtOf(GetManager());
    BallReboundParameters bounce;
    bounce.pos = ball->ComputePos(relTime);
    bounce.speed = ball->ComputeSpeed(relTime);
    const float d = SignOf(bounce.speed[axis]);
    // Sets the coordinate to the wall itself, which drops the rounding error left in the computed
    // position.
    bounce.pos[axis] = d * court.GetWallDistance(axis);
    bounce.normal = SPM::V3d::Zero();
    bounce.normal[axis] = d;
    bounce.restitutionCoeff = court.GetWallRestitution();
    bounce.effectAngle = 0.0f;
    bounce.effectRoll = court.GetNetRoll();
    bounce.reboundCount = int32_t(ball->GetReboundCount() + 1);
    bounce.maxRebounds = int32_t(ball->GetMaxRebounds());
    bounce.collidesWithNet = ball->DoesCollidesWithNet();
    bounce.isLetAllowed = ball->IsLetAllowed();
    bounce.isLetRebound = false;
    // Walls report only the ghost event, while court and net add a plain event beside it.
    return Bounce(function, bounce, relTime, data, [&] {
        AddEvent("OnGhostWallRebound", HSM::ParameterMap{{"reboundPos", bounce.pos}}, function, relTime, data);
    });
}

} // namespace Common
} // namespace Racqel
