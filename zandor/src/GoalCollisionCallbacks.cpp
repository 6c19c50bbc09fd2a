/*
 * Predicts when a flying ball meets the goal and builds the motion that follows. For the net and
 * the posts alike, ComputeCollisionTime returns the contact time, or -1 for none, and leaves the
 * contact normal in lastNormal. ComputeCollision reads that normal, so it must follow the time
 * call for the same ball function. The geometry is widened by the ball's radius, which lets the
 * ball's centre be tested as a point.
 */
#include "zandor/src/GoalCollisionCallbacks.h"

#include <cfloat>
#include <cmath>

#include "zandor/src/BallCollisionCallbacks.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/PlayerMotionCallbacks.h"
#include "zandor/src/RollingBallFunction.h"

namespace Zandor {

namespace {

// Serves both as a distance around a panel's bounds and as a time between hits.
constexpr double kNetSlack = 0.05;

// Within [low - slack, high + slack]; a bound of exactly -1 is a missing one.
bool WithinPanelAxis(float value, float low, float high)
{
    if (low == -1.0f || high == -1.0f)
        return false;
    return value >= low - kNetSlack && value <= high + kNetSlack;
}

// On its flat axis a panel has extent 0, so the point must lie within 0.05 of the plane there.
// Extents must not be negative, since the corner is the lower bound.
bool WithinPanel(const NetPanel& panel, const SPM::V3d& p)
{
    const SPM::V3d high = panel.corner + panel.extent;
    return WithinPanelAxis(p.x, panel.corner.x, high.x) && WithinPanelAxis(p.y, panel.corner.y, high.y) &&
           WithinPanelAxis(p.z, panel.corner.z, high.z);
}

bool NearlyUp(const SPM::V3d& n)
{
    return std::fabs(n.x) <= 0.1f && std::fabs(n.y - 1.0f) <= 0.1f && std::fabs(n.z) <= 0.1f;
}

// The smallest root of a·t² + b·t + c that is not negative; -1 for none.
double FirstNonNegativeRoot(double a, double b, double c)
{
    double best = -1.0;
    for (double root : SolveQuadratic(a, b, c))
        if (std::isfinite(root) && root >= 0.0 && (best < 0.0 || root < best))
            best = root;
    return best;
}

// The ball's speed off the net of normal n.
SPM::V3d NetReboundSpeed(const SPM::V3d& v, const SPM::V3d& n, double restitution)
{
    // Mirrors v on the plane and damps the whole result, not just the normal part: v (10, 0, 4), n
    // (-1, 0, 0) and restitution 0.5 give (-5, 0, 2).
    return (v - n * (2.0f * SPM::V3d::Dot(v, n))) * static_cast<float>(restitution);
}

} // namespace

// --- net ---

void BallGoalNetCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadBoolean(table, "isZoneAGoal", isZoneAGoal);
    ReadNumber(table, "rollingBallNetFriction", rollingBallNetFriction);
    ReadVector(table, "upRightMostCorner", upRightMostCorner);
    ReadVector(table, "upLeftMostCorner", upLeftMostCorner);
    ReadNumber(table, "postRadius", postRadius);
    ReadNumber(table, "goalNetOffsetZ", goalNetOffsetZ);
    ReadNumber(table, "netRestitution", netRestitution);
    ReadNumber(table, "ballRadius", ballRadius);

    const SPM::V3d& r = upRightMostCorner;
    const SPM::V3d& l = upLeftMostCorner;
    const float d = static_cast<float>(goalNetOffsetZ);
    const float s = r.z < 0.0f ? -1.0f : 1.0f;
    const float width = std::fabs(l.x - r.x);
    // The box extends away from z = 0. With d = 2, r.z = -50 spans -52 to -50 with the back at
    // -52, and r.z = 50 spans 50 to 52 with the back at 52.
    const float zmin = r.z < 0.0f ? r.z - d : r.z;
    const float zback = r.z + s * d;
    const float x = std::fabs(r.x);
    const NetPanel faces[4] = {
        {SPM::V3d(x, 0, zmin), SPM::V3d(0, l.y, d), SPM::V3d(1, 0, 0)},
        {SPM::V3d(-x, 0, zmin), SPM::V3d(0, l.y, d), SPM::V3d(1, 0, 0)},
        {SPM::V3d(-x, 0, zback), SPM::V3d(width, l.y, 0), SPM::V3d(0, 0, 1)},
        {SPM::V3d(-x, r.y, zmin), SPM::V3d(width, 0, d), SPM::V3d(0, 1, 0)},
    };
    const float radius = static_cast<float>(ballRadius);
    panels.clear();
    // Each face becomes two panels, one ball radius to either side, so a hit is found from inside
    // the net as well as from outside.
    for (const NetPanel& face : faces) {
        panels.push_back({face.corner + face.normal * radius, face.extent, face.normal});
        panels.push_back({face.corner - face.normal * radius, face.extent, face.normal});
    }
}

double BallGoalNetCollisionCallback::ComputeCollisionTime(BallFunction& f)
{
    const SPM::V3d o = f.GetOrigin();
    const SPM::V3d v0 = f.GetOriginSpeed();
    const SPM::V3d g = f.GetGravity();
    const double rf = f.GetBallRadius();
    // Hits count until the ball has fallen to its radius above the ground. A ball already that low
    // and not rising gets limit 0, which leaves only times up to 0.05.
    const double limit = (o.y > rf || v0.y > 0.0f) ? f.TimeReachesHeightFalling(rf) : 0.0;
    double retained = -1.0;
    SPM::V3d normal = SPM::V3d::Zero();
    if (limit != -1.0) {
        for (const NetPanel& panel : panels) {
            const SPM::V3d& n = panel.normal;
            double time = -1.0;
            SPM::V3d panelNormal;
            for (double t : SolveQuadratic(0.5 * SPM::V3d::Dot(n, g), SPM::V3d::Dot(n, v0),
                                           SPM::V3d::Dot(n, o - panel.corner))) {
                if (!(t >= -kNetSlack && t <= limit + kNetSlack) || !WithinPanel(panel, f.ComputePos(t)))
                    continue;
                // The normal is turned against the ball's speed, so one stored normal serves both
                // sides: with n (1, 0, 0), v.x = 10 gives (-1, 0, 0).
                const SPM::V3d v = f.ComputeSpeed(t);
                time = t;
                panelNormal = (n * -SPM::V3d::Dot(v, n)).GetNormalizedFast();
            }
            if (!(time > 0.0))
                continue;
            // Only a hit earlier by more than 0.05 replaces the retained one; a nearly
            // simultaneous hit adds its normal, as in a corner of the net. With 0.50 retained,
            // 0.40 replaces it, while 0.47 keeps 0.50 and sums the normals.
            if (retained < 0.0 || time < retained - kNetSlack) {
                retained = time;
                normal = panelNormal;
            } else if (std::fabs(time - retained) <= 0.0525) {
                normal += panelNormal;
            }
        }
    }
    if (retained < 0.0)
        return -1.0;
    lastNormal = normal.NormalizeOrZero();
    if (!NetReboundSpeed(f.ComputeSpeed(retained), lastNormal, netRestitution).IsFinite() ||
        !f.ComputePos(retained).IsFinite())
        return -1.0;
    return retained;
}

GT::TrajectoryFunction* BallGoalNetCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                       GT::CollisionDataMap&) const
{
    const SPM::V3d& n = lastNormal;
    const SPM::V3d q = f.ComputePos(t) + n * 0.001f;
    const SPM::V3d v = f.ComputeSpeed(t);
    const SPM::V3d out = NetReboundSpeed(v, n, netRestitution);
    // Opposing normals can cancel to zero in the sum, and the ball then rolls, as it does on an
    // upward normal when the vertical rebound is slower than 1. The roll keeps the undamped
    // horizontal speed.
    if (n.IsZero() || (std::fabs(out.y) < 1.0f && NearlyUp(n))) {
        auto* const roll = dynamic_cast<RollingBallFunction*>(ObtainFunction("RollingBallFunction"));
        if (!roll)
            return nullptr;
        roll->Setup(f.GetSenderGhostId(), rollingBallNetFriction, f.ComputeRotationMatrix(t),
                    SPM::V3d::Cross(v, SPM::V3d(0, 1, 0)), f.GetBallRadius(), 0.0);
        roll->SetOriginSpeed(SPM::V3d(v.x, 0, v.z));
        roll->SetOrigin(q);
        return roll;
    }
    return ContinueBall(f, t, out, f.ClampAboveCourt(q));
}

// --- posts and crossbar ---

void BallGoalPostCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadBoolean(table, "isZoneAGoal", isZoneAGoal);
    ReadVector(table, "upRightMostCorner", upRightMostCorner);
    ReadVector(table, "upLeftMostCorner", upLeftMostCorner);
    ReadNumber(table, "postRadius", postRadius);
    ReadNumber(table, "postCollisionSoftness", postCollisionSoftness);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
}

bool BallGoalPostCollisionCallback::CrossbarCandidate(const BallFunction& f, double reach, Candidate& out) const
{
    const SPM::V3d o = f.GetOrigin();
    const SPM::V3d v0 = f.GetOriginSpeed();
    const SPM::V3d& lc = upLeftMostCorner;
    const SPM::V3d& rc = upRightMostCorner;
    if (v0.z == 0.0f)
        return false;
    const double dz = double(o.z) - double(lc.z);
    // The search starts where the ball's z comes within reach of the bar's, with no gravity
    // assumed along z: v0.z = 10, dz = -20 and reach 1 give 1.9 and 2.1, so t0 is 1.9.
    const double t0 = FirstNonNegativeRoot(double(v0.z) * v0.z, 2.0 * v0.z * dz, dz * dz - reach * reach);
    if (t0 < 0.0)
        return false;
    double t = t0;
    if (t0 > 0.0) {
        const double courtTime = f.TimeCollidesWithCourt();
        double step = 5.0;
        double previous = DBL_MAX;
        double q = 0.0;
        // Bounded: the step halves on every turn, so this ends well before.
        for (int i = 0; i < 100000; ++i) {
            const SPM::V3d p = f.ComputePos(t);
            const double dy = double(p.y) - lc.y;
            const double dzz = double(p.z) - lc.z;
            q = dy * dy + dzz * dzz - reach * reach;
            // The step keeps its size while |q| shrinks, and turns back at half size when q
            // changes sign or stops shrinking: 5, then -2.5, then 1.25.
            if (q / previous < 0.0 || std::fabs(q) >= std::fabs(previous))
                step *= -0.5;
            t += step;
            previous = q;
            if ((q >= -1.0 && q <= 0.0) || std::fabs(step) <= 0.001 || t < 0.0 || t > courtTime)
                break;
        }
        if (!(q >= -1.0 && q <= 1.0))
            return false;
    }
    if (t < 0.0)
        return false;
    const SPM::V3d p = f.ComputePos(t);
    const float low = std::fmin(rc.x, lc.x) - float(reach);
    const float high = std::fmax(rc.x, lc.x) + float(reach);
    if (!(p.x > low && p.x < high && std::fabs(p.y - rc.y) <= reach))
        return false;
    SPM::V3d n = p - rc;
    n.x = 0.0f;
    out = Candidate{t, n.NormalizeOrZero()};
    return true;
}

bool BallGoalPostCollisionCallback::PostCandidate(const BallFunction& f, const SPM::V3d& post, double reach,
                                                  Candidate& out) const
{
    const SPM::V3d o = f.GetOrigin();
    const SPM::V3d v0 = f.GetOriginSpeed();
    const double ox = double(o.x) - post.x;
    const double oz = double(o.z) - post.z;
    // Takes the post as an upright cylinder of radius reach. A ball 10 short of it in x, with v0.x
    // = 5 and reach 1, gives 25t² - 100t + 99 = 0 and t = 1.8.
    const double t = FirstNonNegativeRoot(double(v0.x) * v0.x + double(v0.z) * v0.z, 2.0 * (v0.x * ox + v0.z * oz),
                                          ox * ox + oz * oz - reach * reach);
    if (t < 0.0)
        return false;
    const SPM::V3d p = f.ComputePos(t);
    const SPM::V3d v = f.ComputeSpeed(t);
    const SPM::V3d toPost(post.x - p.x, 0.0f, post.z - p.z);
    if (!(std::fabs(p.z - post.z) <= reach && p.y < post.y + 2.0 * postRadius && p.y > f.GetBallRadius()))
        return false;
    // A ball that starts inside the cylinder yields just the root where it leaves; the post is
    // then behind its motion and the hit is refused.
    if (!(toPost.x * v.x + toPost.z * v.z > 0.0f))
        return false;
    out = Candidate{t, (-toPost).NormalizeOrZero()};
    return true;
}

double BallGoalPostCollisionCallback::ComputeCollisionTime(BallFunction& f)
{
    const SPM::V3d v0 = f.GetOriginSpeed();
    if (v0.x == 0.0f && v0.z == 0.0f)
        return -1.0;
    const double reach = f.GetBallRadius() + postRadius;
    bool found = false;
    Candidate best{-1.0, SPM::V3d::Zero()};
    Candidate candidate{-1.0, SPM::V3d::Zero()};
    // The argument is evaluated before the body runs, so candidate is already filled when it is
    // copied. On equal times the earlier call wins, which puts the crossbar before the posts.
    const auto consider = [&](bool made) {
        if (made && (!found || candidate.time < best.time)) {
            best = candidate;
            found = true;
        }
    };
    consider(CrossbarCandidate(f, reach, candidate));
    consider(PostCandidate(f, upLeftMostCorner, reach, candidate));
    consider(PostCandidate(f, upRightMostCorner, reach, candidate));
    if (!found)
        return -1.0;
    lastNormal = best.normal;
    const double s = postCollisionSoftness;
    if (!f.ComputeRestitutionSpeed(best.time, lastNormal, s, s).IsFinite() || !f.ComputePos(best.time).IsFinite())
        return -1.0;
    return best.time;
}

GT::TrajectoryFunction* BallGoalPostCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                        GT::CollisionDataMap& data) const
{
    const double s = postCollisionSoftness;
    const SPM::V3d out = f.ComputeRestitutionSpeed(t, lastNormal, s, s);
    // The new motion starts at the position 0.001 before the contact, kept above the court; that
    // origin, not the exact contact point, is what the event reports as _hitPos.
    GT::TrajectoryFunction* const next = ContinueBall(f, t, out, f.ClampAboveCourt(f.ComputePos(t - 0.001)));
    if (next)
        AnnounceAt(data, t, "OnBallHitGoalPost", "_hitPos", next->GetOrigin(), eventSource, eventDest);
    return next;
}

} // namespace Zandor
