/*
 * Gives the position and speed laws behind ball trajectories: a flight under constant gravity, a
 * blend of two such flights, and a smooth approach to a destination. ComputePos and ComputeSpeed
 * take a time local to the function, starting at its origin. The flight also solves for the times
 * at which it reaches heights, benches or vertical planes, with -1 standing for no such time;
 * collision callbacks and scripts build on these. Parameters come from Setup in C++ or from a Lua
 * table through Reset, while origin and origin speed are set separately.
 */
#include "zandor/src/BallFunction.h"

#include <cmath>

#include <lua.hpp>

#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/spm/Plane.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

SPM::V3d Horizontal(const SPM::V3d& v)
{
    return SPM::V3d(v.x, 0.0f, v.z);
}

// A time the scripts or callbacks can use: -1 for none.
double FiniteOrNone(double t)
{
    return std::isfinite(t) ? t : -1.0;
}

// The type is tested first because lua_tonumber would also accept a string such as "12" and turn
// other values into 0.
double CheckedNumber(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_tonumber(L, arg);
}

LuaPlus::LuaObject ArgumentObject(lua_State* L, int arg)
{
    return LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, arg);
}

} // namespace

const SPM::V3d& GetDefaultBallGravity()
{
    static const SPM::V3d gravity(0.0f, -0.000981f, 0.0f);
    return gravity;
}

float HorizontalSpeed(const SPM::V3d& v)
{
    return Horizontal(v).GetLength();
}

// fmod keeps the sign of its input, so negative angles need the extra turn: -pi/2 becomes -90 and
// then 270. An infinite or NaN angle gives 0.
double WrapDegrees(float radians)
{
    double degrees = std::fmod(double(radians) * kDegreesPerRadian, 360.0);
    if (degrees < 0.0)
        degrees += 360.0;
    return std::isfinite(degrees) ? degrees : 0.0;
}

// Works on the ground: the path from the position at t to the end position is taken as a straight
// segment and cut with the plane. distance is measured from the position at t and is left
// untouched when the result is false.
bool CrossVerticalPlane(const TrajectoryFunction& function, const SPM::V3d& point, SPM::V3d normal, double t,
                        float& distance)
{
    // Written as a negated comparison so that a NaN also enters the branch.
    if (!(normal.y == 0.0f)) {
        SYS_LOG_DEBUG(GetLogger(), "BallFunction",
                      "[GetIntersectionTimeWithVerticalPlane] plane is not vertical, I made it for you");
        normal.y = 0.0f;
    }
    const SPM::V3d a = Horizontal(function.ComputePos(t));
    const SPM::V3d b = Horizontal(function.GetEndPosition());
    // The plane constant has to be computed after normal.y is cleared; otherwise the height of
    // point would shift the plane sideways.
    const SPM::Plane plane(normal, SPM::V3d::Dot(normal, point));
    SPM::V3d crossing;
    if (!plane.IntersectSegment(a, b, crossing))
        return false;
    distance = (crossing - a).GetLength();
    return true;
}

// --- flight ---

BallFunction::BallFunction(const std::string& name) : TrajectoryFunction(name)
{
    SetGravity(GetDefaultBallGravity());
}

// halfGravity is a cached copy used by ComputePos, so gravity must change only through here or
// position and speed would disagree.
void BallFunction::SetGravity(const SPM::V3d& value)
{
    gravity = value;
    halfGravity = value * 0.5f;
}

SPM::V3d BallFunction::ComputePos(double t) const
{
    const float tau = static_cast<float>(t);
    return (GetOriginSpeed() + halfGravity * tau) * tau + GetOrigin();
}

SPM::V3d BallFunction::ComputeSpeed(double t) const
{
    return GetOriginSpeed() + gravity * static_cast<float>(t);
}

SPM::Mtx3 BallFunction::ComputeRotationMatrix(double t) const
{
    // An axis shorter than about 0.03 counts as no axis. The result is then the plain identity,
    // without originMatrix.
    if (!(directionRotationAxis.GetSquaredLength() > 0.001f))
        return SPM::Mtx3::Identity();
    // The rotation speed is in radians per time unit, while the matrix is built from degrees,
    // wrapped to one turn before the narrowing to float.
    const double degrees = WrapDegrees(static_cast<float>(directionRotationSpeed * t));
    SPM::Mtx3 rotation;
    rotation.SetFromAxisAngle(directionRotationAxis, static_cast<float>(degrees));
    return originMatrix * rotation;
}

// Returns the roots for the height a + b as solved, without the tests on time and direction that
// the two TimeReaches methods apply.
std::vector<double> BallFunction::ComputeTimesAtHeight(double a, double b) const
{
    const QuadraticRoots roots =
        SolveQuadratic(double(halfGravity.y), double(GetOriginSpeed().y), double(GetOrigin().y) - (a + b));
    return std::vector<double>(roots.begin(), roots.end());
}

// Takes the first root that is not in the past and at which the ball is not rising. The direction
// test matters after a rebound: leaving h upward at 0.5 gives roots 0 and about 1019 under default
// gravity. At 0 the ball still rises, so the later root is taken and the same contact isn't found
// again.
double BallFunction::TimeReachesHeightFalling(double h) const
{
    const QuadraticRoots roots =
        SolveQuadratic(double(gravity.y) * 0.5, double(GetOriginSpeed().y), double(GetOrigin().y) - h);
    for (const double r : roots)
        if (r >= 0.0 && std::isfinite(r) && ComputeSpeed(r).y <= 0.0f)
            return r;
    return -1.0;
}

// Solves for the centre at h - a, so a radius passed as a makes the top of the ball touch h. Only
// a root at which the ball isn't falling counts.
double BallFunction::TimeReachesHeightRising(double a, double h) const
{
    const QuadraticRoots roots =
        SolveQuadratic(double(gravity.y) * 0.5, double(GetOriginSpeed().y), double(GetOrigin().y) + a - h);
    for (const double r : roots)
        if (r >= 0.0 && std::isfinite(r) && ComputeSpeed(r).y >= 0.0f)
            return r;
    return -1.0;
}

double BallFunction::GetTopTime() const
{
    // The top is where the vertical speed reaches zero: 0.5 / 0.000981 is about 510. A ball that
    // starts level or falling is highest at its start, hence 0; a rising ball without gravity has
    // no top and gets -1.
    const float vy = GetOriginSpeed().y;
    if (vy > 0.0f)
        return FiniteOrNone(-double(vy) / double(gravity.y));
    return 0.0;
}

double BallFunction::TimeCollidesWithBench(double distance) const
{
    SPM::V3d direction = Horizontal(GetOriginSpeed());
    const float speed = direction.NormalizeAndGetLength();
    if (speed == 0.0f)
        return -1.0;
    const SPM::V3d start = Horizontal(GetOrigin());
    // Looks only as far as distance along the ground. An unclipped probe means the border lies
    // beyond that reach, and a clip at the start leaves no path; both give -1.
    const SPM::V3d probe = start + direction * static_cast<float>(distance);
    const SPM::V3d clipped = ClipToMaxCourtRectangle(start, probe);
    if (SPM::V3d::IsEqual(clipped, probe, 0.01f) || SPM::V3d::IsEqual(clipped, start, 0.01f))
        return -1.0;
    return FiniteOrNone(double((clipped - start).GetLength()) / double(speed));
}

double BallFunction::TimeCollidesWithEnterRing(double a, const SPM::V3d& point, double b) const
{
    const SPM::V3d& v = GetOriginSpeed();
    // Only x is followed: without x speed there is no such time.
    if (v.x == 0.0f)
        return -1.0;
    SPM::V3d direction = Horizontal(v);
    direction.NormalizeFast();
    const float along = static_cast<float>(b - a);
    // Solves for the moment x reaches point.x shifted by b - a along the flight direction. With
    // point.x 800, a shift of 20, an origin at 0 and a speed of 0.8 along x, the time is 820 / 0.8
    // = 1025. A target behind the ball gives a negative time, which is returned as it is.
    return FiniteOrNone(double(point.x + direction.x * along - GetOrigin().x) / double(v.x));
}

// Splits the speed into a part along the normal, turned to leave the surface and scaled by a, and
// a part along the surface scaled by b. For v = (2, -4, 0), an upward normal, a = 0.5 and b =
// 0.65, reflected is (0, 4, 0), along is (2, 0, 0) and the result is (1.3, 2, 0). The normal must
// have unit length and face the incoming ball, or along keeps part of the normal speed.
SPM::V3d BallFunction::ComputeRestitutionSpeed(double t, const SPM::V3d& normal, double a, double b) const
{
    const SPM::V3d v = ComputeSpeed(t);
    const float d = std::fabs(SPM::V3d::Dot(normal, v));
    const SPM::V3d reflected = normal * d;
    const SPM::V3d along = v + reflected;
    return reflected * static_cast<float>(a) + along * static_cast<float>(b);
}

void BallFunction::ComputeRotationFromSpeed(const SPM::V3d& speed, SPM::V3d& axis, double& rotationSpeed) const
{
    const float length = speed.GetLength();
    const SPM::V3d unit = speed.GetNormalizedFast();
    // For a vertical speed the horizontal axis computed below would vanish, so a fixed diagonal
    // axis is used and the spin grows with the speed.
    if (std::fabs(std::fabs(unit.y) - 1.0f) < 1e-6f) {
        axis = SPM::V3d(1.0f, 0.0f, 1.0f).GetNormalizedFast();
        rotationSpeed = verticalRotationAngleSpeedRatio * double(length);
        return;
    }
    // The axis is horizontal and at right angles to the motion; it isn't normalized, so its length
    // equals the horizontal speed.
    axis = SPM::V3d(-speed.z, 0.0f, speed.x);
    const double h = HorizontalSpeed(speed);
    // The angle is the arc tangent of ground speed over radius: 0.6 with a radius of 12 gives
    // about -0.05 radians per time unit. A zero radius gives no spin.
    rotationSpeed = ballRadius != 0.0 ? -std::atan(h / ballRadius) : 0.0;
}

// The result is a delay counted from t, not a time from the start of the flight, because the
// distance is measured from the position at t. No crossing, or no horizontal speed, gives -1.
double BallFunction::GetIntersectionTimeWithVerticalPlane(const SPM::V3d& point, const SPM::V3d& normal,
                                                          double t) const
{
    const float speed = HorizontalSpeed(ComputeSpeed(t));
    float distance = 0.0f;
    if (!CrossVerticalPlane(*this, point, normal, t, distance))
        return -1.0;
    return FiniteOrNone(double(distance) / double(speed));
}

// Only raises a centre that is too low; a higher one keeps its height.
SPM::V3d BallFunction::ClampAboveCourt(const SPM::V3d& p) const
{
    return SPM::V3d(p.x, std::fmax(p.y, static_cast<float>(ballRadius + 1e-6)), p.z);
}

// Always replaces the height. A radius of 12 gives just under 288 for h = 300, and just above 12
// for h = 0, where h is below the radius and the floor is meant.
SPM::V3d BallFunction::ClampBelowHeight(const SPM::V3d& p, double h) const
{
    const double y = h >= ballRadius ? h - (ballRadius + 1e-6) : ballRadius + 1e-6;
    return SPM::V3d(p.x, static_cast<float>(y), p.z);
}

// Leaves gravity, origin and origin speed alone; ContinueBall sets the last two itself after this
// call.
void BallFunction::Setup(double senderGhostId_, const SPM::Mtx3& originMatrix_, const SPM::V3d& axis,
                         double rotationSpeed, double radius, double verticalRatio)
{
    senderGhostId = senderGhostId_;
    originMatrix = originMatrix_;
    directionRotationAxis = axis;
    directionRotationSpeed = rotationSpeed;
    ballRadius = radius;
    verticalRotationAngleSpeedRatio = verticalRatio;
}

void BallFunction::Reset(const LuaPlus::LuaObject& table)
{
    ReadNumber(table, "senderGhostId", senderGhostId);
    originMatrix = ReadRotation(table, "originMatrix");
    // The axis, and gravity further down, restart from their defaults before the table is read, so
    // nothing remains of an earlier use of this object.
    directionRotationAxis = SPM::V3d::Zero();
    ReadVector(table, "directionRotationAxis", directionRotationAxis);
    ReadNumber(table, "directionRotationSpeed", directionRotationSpeed);
    ReadNumber(table, "ballRadius", ballRadius);
    ReadNumber(table, "verticalRotationAngleSpeedRatio", verticalRotationAngleSpeedRatio);
    SPM::V3d g = GetDefaultBallGravity();
    ReadVector(table, "gravity", g);
    SetGravity(g);
}

void BallFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectFunctor("Reset", this, +[](BallFunction& f, lua_State* L) {
        f.Reset(ArgumentObject(L, 2));
        return 0;
    });
    table.RegisterObjectDirect("GetTopTime", this, &BallFunction::GetTopTime);
    table.RegisterObjectDirect("GetSenderGhostId", this, &BallFunction::GetSenderGhostId);
    table.RegisterObjectDirect("ComputeRestitutionSpeed", this, &BallFunction::ComputeRestitutionSpeed);
    table.RegisterObjectDirect("TimeCollidesWithBench", this, &BallFunction::TimeCollidesWithBench);
    table.RegisterObjectFunctor("TimeCollidesWithCourt", this, +[](BallFunction& f, lua_State* L) {
        CheckedNumber(L, 2);
        lua_pushnumber(L, f.TimeCollidesWithCourt());
        return 1;
    });
    // Index 1 holds the table the method is called on, so the script's own arguments start at 2.
    // The type of argument 3 is tested before the vector is read from it.
    table.RegisterObjectFunctor("TimeCollidesWithEnterRing", this, +[](BallFunction& f, lua_State* L) {
        const double a = CheckedNumber(L, 2);
        if (lua_type(L, 3) != LUA_TTABLE)
            throw LuaPlus::LuaArgumentError(3, "bad argument");
        const double b = CheckedNumber(L, 4);
        lua_pushnumber(L, f.TimeCollidesWithEnterRing(a, LPCD::Type<SPM::V3d>::Get(L, 3), b));
        return 1;
    });
}

// --- blend ---

BlendBallFunction::BlendBallFunction(const std::string& name) : TrajectoryFunction(name) {}

// Clearing the flag lets Blend log again if a flight is still missing after the change.
void BlendBallFunction::SetOldTrajectoryFunction(BallFunction* function)
{
    oldFunction = function;
    reportedMissing = false;
}

void BlendBallFunction::SetNewTrajectoryFunction(BallFunction* function)
{
    newFunction = function;
    reportedMissing = false;
}

// The blend value stays, so the weights change hands too: at 0.25 the former new flight now counts
// for 0.75.
void BlendBallFunction::SwapTrajectories()
{
    std::swap(oldFunction, newFunction);
}

// A weighted mean of both durations: 1000 and 1600 with a blend of 0.25 give 750 + 400 = 1150. It
// is 0 until both flights are set.
double BlendBallFunction::TimeEndTrajectory() const
{
    if (!oldFunction || !newFunction)
        return 0.0;
    return (oldFunction->GetEndTime() - oldFunction->GetBeginTime()) * (1.0 - blend) +
           (newFunction->GetEndTime() - newFunction->GetBeginTime()) * blend;
}

// Derives one constant-gravity flight from the two: gravity, start, end and duration are blended,
// then the speed is chosen to fit them. The missing-flight error is logged once, since this runs
// on each position or speed request.
bool BlendBallFunction::Blend(Flight& flight) const
{
    if (!oldFunction || !newFunction) {
        if (!reportedMissing) {
            reportedMissing = true;
            SYS_LOG_ERROR(GetLogger(), "BlendBallFunction", "[BlendBallFunction] %s needs both ball flights",
                          GetName().c_str());
        }
        return false;
    }
    const float b = static_cast<float>(blend);
    const float rest = static_cast<float>(1.0 - blend);
    // Spherical blend of (gravity, 1), linear when nearly aligned.
    const SPM::V3d& g0 = oldFunction->GetGravity();
    SPM::V3d g1 = newFunction->GetGravity();
    float cosine = SPM::V3d::Dot(g0, g1) + 1.0f;
    // Rounding or strong gravities can push the value past 1, and the square root below would then
    // be NaN. Two default gravities end up clamped to 1 and take the linear path.
    cosine = std::fmin(std::fmax(cosine, -1.0f), 1.0f);
    if (cosine < 0.0f) {
        g1 = -g1;
        cosine = -cosine;
    }
    // Near 1 the angle and its sine approach 0, and the spherical weights would divide by it.
    if (cosine >= 0.9999f) {
        flight.gravity = g0 * rest + g1 * b;
    } else {
        const double omega = std::atan2(std::sqrt(1.0 - double(cosine) * cosine), double(cosine));
        const double s = std::sin(omega);
        flight.gravity = g0 * static_cast<float>(std::sin((1.0 - blend) * omega) / s) +
                         g1 * static_cast<float>(std::sin(blend * omega) / s);
    }
    flight.start = newFunction->ComputePos(0.0) * b + oldFunction->ComputePos(0.0) * rest;
    const SPM::V3d end = newFunction->GetEndPosition() * b + oldFunction->GetEndPosition() * rest;
    const double duration = TimeEndTrajectory();
    if (duration == 0.0) {
        flight.speed = SPM::V3d::Zero();
        return true;
    }
    // Solves end = start + speed * T + gravity / 2 * T * T for the speed, so the blended flight
    // lands on the blended end. From height 200 to 12 in 1000 under default gravity, that is (-188
    // + 490.5) / 1000 = 0.3025. A zero duration has to leave before this division.
    flight.speed = ((end - flight.start) - (flight.gravity * 0.5f) * static_cast<float>(duration * duration)) /
                   static_cast<float>(duration);
    return true;
}

// The flight is derived anew on each call, so a change to either flight or to the blend shows at
// once. Without both flights the position is the zero vector.
SPM::V3d BlendBallFunction::ComputePos(double t) const
{
    Flight flight;
    if (!Blend(flight))
        return SPM::V3d::Zero();
    const float tau = static_cast<float>(t);
    return flight.start + (flight.speed + flight.gravity * 0.5f * tau) * tau;
}

SPM::V3d BlendBallFunction::ComputeSpeed(double t) const
{
    Flight flight;
    if (!Blend(flight))
        return SPM::V3d::Zero();
    return flight.speed + flight.gravity * static_cast<float>(t);
}

bool BlendBallFunction::CanStop() const
{
    return false;
}

int BlendBallFunction::SetFunctionLua(lua_State* L, bool old)
{
    // Only ball flights can be blended: their gravity is read.
    BallFunction* function = nullptr;
    // Nil clears that side of the blend. Any other value must be a trajectory function and also a
    // ball flight, or the script gets an argument error.
    if (lua_type(L, 2) != LUA_TNIL) {
        if (LPCD::Type<GT::TrajectoryFunction*>::Match(L, 2))
            function = dynamic_cast<BallFunction*>(LPCD::Type<GT::TrajectoryFunction*>::Get(L, 2));
        if (!function)
            LuaPlus::ThrowObjectExpected<BallFunction>(L, 2);
    }
    if (old)
        SetOldTrajectoryFunction(function);
    else
        SetNewTrajectoryFunction(function);
    return 0;
}

void BlendBallFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectFunctor("SetOldTrajectoryFunction", this,
                                +[](BlendBallFunction& f, lua_State* L) { return f.SetFunctionLua(L, true); });
    table.RegisterObjectFunctor("SetNewTrajectoryFunction", this,
                                +[](BlendBallFunction& f, lua_State* L) { return f.SetFunctionLua(L, false); });
    table.RegisterObjectFunctor("GetOldTrajectoryFunction", this, +[](BlendBallFunction& f, lua_State* L) {
        LPCD::Type<GT::TrajectoryFunction*>::Push(L, f.oldFunction);
        return 1;
    });
    table.RegisterObjectFunctor("GetNewTrajectoryFunction", this, +[](BlendBallFunction& f, lua_State* L) {
        LPCD::Type<GT::TrajectoryFunction*>::Push(L, f.newFunction);
        return 1;
    });
    table.RegisterObjectDirect("SetBlend", this, &BlendBallFunction::SetBlend);
    table.RegisterObjectDirect("GetBlend", this, &BlendBallFunction::GetBlend);
    table.RegisterObjectDirect("TimeEndTrajectory", this, &BlendBallFunction::TimeEndTrajectory);
    table.RegisterObjectDirect("GetBlendEndTime", this, &BlendBallFunction::GetBlendEndTime);
    table.RegisterObjectDirect("SwapTrajectories", this, &BlendBallFunction::SwapTrajectories);
}

// --- smooth ---

SmoothFunction::SmoothFunction(const std::string& name) : TrajectoryFunction(name) {}

// Prepares the terms both laws share. Time is divided by 1000 and speed multiplied by 1000 so that
// they match, and the target lies one radius below destination. The factor e fades the offset: at
// t = 200 it is exp(-3), about 0.05.
SmoothFunction::Approach SmoothFunction::ComputeApproach(double t) const
{
    Approach a;
    a.target = destination - SPM::V3d(0.0f, static_cast<float>(ballRadius), 0.0f);
    a.delta = GetOrigin() - a.target;
    a.speed = GetOriginSpeed() * 1000.0f;
    a.sigma = static_cast<float>(t / 1000.0);
    a.k = a.delta * 15.0f + a.speed;
    a.e = static_cast<float>(std::exp(-15.0 * double(a.sigma)));
    return a;
}

SPM::V3d SmoothFunction::ComputePos(double t) const
{
    const Approach a = ComputeApproach(t);
    // At t = 0 this is the origin exactly; as e shrinks, the ball settles on the target.
    return a.target + (a.delta - a.k * a.sigma) * a.e;
}

SPM::V3d SmoothFunction::ComputeSpeed(double t) const
{
    // Not the derivative of the position: each law has its own formula.
    const Approach a = ComputeApproach(t);
    // The 0.001 undoes the scaling of the speed, so t = 0 returns the origin speed.
    return (a.speed + a.k * (15.0f * a.sigma)) * (0.001f * a.e);
}

void SmoothFunction::Setup(double senderGhostId_, double radius, const SPM::V3d& destination_)
{
    senderGhostId = senderGhostId_;
    ballRadius = radius;
    destination = destination_;
}

void SmoothFunction::Reset(const LuaPlus::LuaObject& table)
{
    ReadNumber(table, "senderGhostId", senderGhostId);
    ReadNumber(table, "ballRadius", ballRadius);
    // Cleared first so that a destination from an earlier use can't remain.
    destination = SPM::V3d::Zero();
    ReadVector(table, "destination", destination);
}

void SmoothFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectFunctor("Reset", this, +[](SmoothFunction& f, lua_State* L) {
        f.Reset(ArgumentObject(L, 2));
        return 0;
    });
    table.RegisterObjectDirect("GetSenderGhostId", this, &SmoothFunction::GetSenderGhostId);
}

} // namespace Zandor
