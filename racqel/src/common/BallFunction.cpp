/*
 * Turns a stroke into a flight that can be asked for position and speed at a time in milliseconds:
 * a cubic curve, or a parabola for lobs. SetStroke must come first, as it checks the input and
 * works out the values the queries read. Until then, and after Clear or a refused stroke, the
 * stalled flag makes the ball stand at its origin. Curves take their shape from the shared table
 * of stroke rows; lobs take their top from one program-wide set of heights, which LoadLobHeights
 * has to fill before a lob is set up.
 */
#include "racqel/src/common/BallFunction.h"

#include <algorithm>
#include <cmath>

#include "racqel/src/common/BallTrajectoryParameters.h"
#include "racqel/src/common/DesignScript.h"
#include "racqel/src/common/RacqelLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/sys/FastMath.h"

namespace Racqel {
namespace Common {

namespace {

// Script positions beyond 100 km, and flights shorter than a millisecond,
// are taken as broken values: past them the curves overflow.
constexpr float kMaxFlightCoordinate = 1.0e7f;
constexpr double kMinFlightDuration = 0.001;
constexpr float kMaxLobTimeScale = 1000.0f;

bool IsFlightPoint(const SPM::V3d& v)
{
    return v.IsFinite() && std::fabs(v.x) <= kMaxFlightCoordinate && std::fabs(v.y) <= kMaxFlightCoordinate &&
           std::fabs(v.z) <= kMaxFlightCoordinate;
}

// The square root of a squared length, 0 below 0.0001.
float LengthOfSquared(float squared)
{
    return squared * SYS::FastInvSqrt(squared);
}

struct LobHeights
{
    double offset[4] = {};
    double gradiant[4] = {};
};

LobHeights& GetLobHeights()
{
    // Built on first use and shared by every lob, so a reload changes the next SetStroke but not a
    // lob already in flight.
    static LobHeights heights;
    return heights;
}

// Same order as the lob kinds from kLobNormal to kLobReflex; the spelling has to match the
// script's keys.
const char* const kLobKeys[4][2] = {
    {"topAltitudeNormal_Offset", "topAltitudeNormal_Gradiant"},
    {"topAltitudeSmashed_Offset", "topAltitudeSmashed_Gradiant"},
    {"topAltitudeBadHit_Offset", "topAltitudeBadHit_Gradiant"},
    {"topAltitudeReflex_Offset", "topAltitudeReflex_Gradiant"},
};

std::size_t LobSlot(uint32_t lobType)
{
    // Kinds 1 to 4 become slots 0 to 3; kLobNone falls through to the error and uses slot 0, the
    // Normal heights.
    if (lobType >= kLobNormal && lobType <= kLobReflex)
        return lobType - 1;
    SYS_LOG_ERROR(GetLogger(), "BallLobFunction", " Unknown Lobtype %u", lobType);
    return 0;
}

// A negative argument (a top below the point) counts as 0.
float LobVerticalSpeed(float drop, const char* which)
{
    // The speed that just climbs the drop: 1962 is 2 * 981, so 200 gives sqrt(392400), about 626.
    // A NaN passes the test below and is refused later by SetStroke.
    const float square = drop * 1962.0f;
    if (square < 0.0f) {
        SYS_LOG_ERROR(GetLogger(), "BallLobFunction", "Lob top below the %s point: its vertical speed is 0", which);
        return 0.0f;
    }
    return std::sqrt(square);
}

} // namespace

const std::string& BallFunction::GetTypeName()
{
    static const std::string name = "BallFunction";
    return name;
}

BallFunction::BallFunction() : BallTrajectoryFunction(GetTypeName()) {}

// Leaves the duration at 0, so a query that divides by it has to test stalled first. An origin
// that is itself out of range moves to zero, so ComputePos still returns a finite point.
void BallFunction::Stall(const char* why)
{
    SYS_LOG_ERROR(GetLogger(), "BallFunction", "Stroke without a finite flight (%s): the ball stays where it is hit",
                  why);
    stalled = true;
    duration = 0.0;
    length = 0.0f;
    if (!IsFlightPoint(GetOrigin()))
        SetOrigin(SPM::V3d::Zero());
}

void BallFunction::SetStroke(const BallInitialParameters& value)
{
    stroke = value;
    stalled = false;
    SetOrigin(stroke.SP);
    if (!IsFlightPoint(stroke.SP) || !IsFlightPoint(stroke.EP) || !std::isfinite(stroke.effectStrength) ||
        !std::isfinite(stroke.strikeHitPowerValue)) {
        Stall("a position or number out of range");
        return;
    }
    const BallTrajectoryParameters& table = BallTrajectoryParameters::Instance();
    const BallTrajectoryEntry& row = table.GetEntry(stroke.type, stroke.effect);

    // The control points are shaped in metres.
    const SPM::V3d o = GetOrigin() * 0.01f;
    const SPM::V3d e = stroke.EP * 0.01f;
    const SPM::V3d d = e - o;
    const float lh = LengthOfSquared(d.x * d.x + d.z * d.z);
    // The horizontal components exchanged, not negated.
    const SPM::V3d n = SPM::V3d(d.z, 0.0f, d.x).GetNormalizedFast();
    float extraRoll = 0.0f;
    p1 = o + d * row.lengthCoeff1;
    p2 = o + d * row.lengthCoeff2;
    if (stroke.effect == kEffectDropshot) {
        // A dropshot is lifted by effect strength instead of power and gets no sideways shift. p1
        // starts from the hit height alone, while p2 also follows the slope towards the end point.
        p1.y = o.y + row.offset + (stroke.effectStrength * row.powerGradiant1 + row.powerOffset1) * lh;
        p2.y = o.y + row.lengthCoeff2 * d.y + row.offset +
               (stroke.effectStrength * row.powerGradiant2 + row.powerOffset2) * lh;
        extraRoll = row.rollOffsetGradiant * stroke.effectStrength;
    } else {
        // The effect shifts both points sideways by the same amount, and power lifts them in
        // proportion to the distance: gradient 0.01, power 10, power offset 0.05 and 20 m add (0.1
        // + 0.05) * 20 = 3 m, plus the row's offset.
        const float c = row.effectCoeff * stroke.effectStrength;
        const float power = stroke.strikeHitPowerValue;
        p1.x += c * n.x;
        p1.z += c * n.z;
        p1.y += (row.powerGradiant1 * power + row.powerOffset1) * lh + row.offset;
        p2.x += c * n.x;
        p2.z += c * n.z;
        p2.y += (row.powerGradiant2 * power + row.powerOffset2) * lh + row.offset;
    }
    // The floor is compared in metres, so it has to come before the scaling back to centimetres.
    p1.y = std::max(p1.y, table.GetMinimalHeightToStrike());
    p2.y = std::max(p2.y, table.GetMinimalHeightToStrike());
    p1 *= 100.0f;
    p2 *= 100.0f;
    reboundRestitution = row.Restitution;
    reboundAngle = double(row.Angle * stroke.effectStrength);
    // Negative, because ComputeModifiedSpeed uses it as the lowest vertical speed: a row value of
    // 8 gives -800.
    verticalSpeed = double(-row.VerticalSpeed * 100.0f);
    reboundRoll = double(row.Roll + extraRoll);
    // Checked again, since the row's coefficients can push the control points out of range even
    // when both ends are within it.
    if (!IsFlightPoint(p1) || !IsFlightPoint(p2)) {
        Stall("control points out of range");
        return;
    }

    length = 0.0f;
    SPM::V3d previous = GetOrigin();
    // The arc length of a cubic has no simple formula, so ten chords between equal steps of u
    // approximate it.
    for (int i = 1; i <= 10; ++i) {
        const SPM::V3d point = Bezier(float(i) * 0.1f);
        length += LengthOfSquared(SPM::V3d::SquaredDistance(previous, point));
        previous = point;
    }
    const float speed = stroke.strikeHitPowerValue * table.GetSpeedPerUnitOfPower();
    // Metres over metres per second: 2400 cm at 30 m/s last 0.8 s.
    duration = double(length * 0.01f) / double(speed);
    // Written as !(x > 0) so that NaN is refused as well. A flight that is merely too short is
    // also logged as "no power".
    if (!(length > 0.0f) || !(speed > 0.0f) || !std::isfinite(duration) || duration < kMinFlightDuration)
        Stall(!(length > 0.0f) ? "a curve of length 0" : "no power");
}

SPM::V3d BallFunction::Bezier(float u) const
{
    const float v = 1.0f - u;
    return GetOrigin() * (v * v * v) + p1 * (3.0f * v * v * u) + p2 * (3.0f * v * u * u) + stroke.EP * (u * u * u);
}

SPM::V3d BallFunction::ComputePos(double relTime) const
{
    if (stalled)
        return GetOrigin();
    // With a duration of 0.8, 400 ms gives u = 0.5. Nothing clamps u here, so a time past the
    // duration runs on along the same cubic beyond the end point.
    return Bezier(float(relTime / 1000.0 / duration));
}

SPM::V3d BallFunction::ComputeSpeed(double relTime) const
{
    if (stalled)
        return SPM::V3d::Zero();
    const float u = float(relTime / 1000.0 / duration);
    const float v = 1.0f - u;
    // The curve's derivative by u; dividing by the duration below turns it into centimetres per
    // second.
    const SPM::V3d derivative = GetOrigin() * (-3.0f * v * v) + p1 * (3.0f * (v * v - 2.0f * u * v)) +
                                p2 * (3.0f * (2.0f * u * v - u * u)) + stroke.EP * (3.0f * u * u);
    return derivative * float(1.0 / duration);
}

// Keeps the curve's direction but replaces its pace, which varies along the way, with the stroke's
// nominal speed. The fall is then capped: with verticalSpeed at -800, a v.y of -1200 becomes -800
// and the total speed drops.
SPM::V3d BallFunction::ComputeModifiedSpeed(double relTime) const
{
    if (stalled)
        return SPM::V3d::Zero();
    const float speed = stroke.strikeHitPowerValue * BallTrajectoryParameters::Instance().GetSpeedPerUnitOfPower();
    SPM::V3d v = ComputeSpeed(relTime).GetNormalizedFast() * (speed * 100.0f);
    v.y = std::max(v.y, float(verticalSpeed));
    return v;
}

void BallFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    BallTrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectDirect("GetWantedEnd", this, &BallFunction::GetWantedEnd);
    table.RegisterObjectDirect("GetVerticalSpeed", this, &BallFunction::GetVerticalSpeed);
    table.RegisterObjectDirect("GetPower", this, &BallFunction::GetPower);
}

void BallFunction::Clear()
{
    BallTrajectoryFunction::Clear();
    stroke = BallInitialParameters();
    length = 0.0f;
    duration = 0.0;
    p1 = p2 = SPM::V3d::Zero();
    reboundRestitution = reboundAngle = verticalSpeed = reboundRoll = 0.0;
    stalled = true;
}

uint32_t BallFunction::GetReboundCount() const
{
    return 0;
}

uint32_t BallFunction::GetMaxRebounds() const
{
    return uint32_t(stroke.maxRebounds);
}

bool BallFunction::DoesCollidesWithNet() const
{
    return stroke.collidesWithNet;
}

bool BallFunction::IsLetAllowed() const
{
    return stroke.isLetAllowed;
}

// The whole flight time counted from the hit, whatever height is asked for; -1 says the ball never
// lands.
double BallFunction::GetDurationToReachGroundInSec(double) const
{
    return stalled ? -1.0 : duration;
}

double BallFunction::GetReboundRestitution() const
{
    return reboundRestitution;
}

double BallFunction::GetReboundAngle() const
{
    return reboundAngle;
}

double BallFunction::GetReboundRoll() const
{
    return reboundRoll;
}

const std::string& BallLobFunction::GetTypeName()
{
    static const std::string name = "BallLobFunction";
    return name;
}

BallLobFunction::BallLobFunction() : BallTrajectoryFunction(GetTypeName()) {}

void BallLobFunction::Stall(const char* why)
{
    SYS_LOG_ERROR(GetLogger(), "BallLobFunction", "Lob without a finite flight (%s): the ball stays where it is hit",
                  why);
    stalled = true;
    startSpeed = SPM::V3d::Zero();
    flightTime = 0.0;
    if (!IsFlightPoint(GetOrigin()))
        SetOrigin(SPM::V3d::Zero());
}

void BallLobFunction::SetStroke(const BallInitialParameters& value)
{
    stroke = value;
    stalled = false;
    SetOrigin(stroke.SP);
    // An explicit lob effect wins over the zone, and zone 4 over a bad hit. For example, effect 1
    // and zone 2 with lobbedBadHit set give kLobBadHit.
    if (stroke.effect == kEffectLob)
        lobType = (stroke.type == kStrokeSmash || stroke.type == kStrokeGround) ? kLobNormal : kLobNone;
    else if (stroke.zone == 4)
        lobType = kLobReflex;
    else if (stroke.lobbedBadHit && (stroke.zone == 2 || stroke.zone == 5))
        lobType = kLobBadHit;
    else
        lobType = kLobNone;
    // The time scale later divides the flight time, so 0, negatives and NaN are refused here.
    if (!IsFlightPoint(stroke.SP) || !IsFlightPoint(stroke.EP) || !std::isfinite(stroke.strikeHitPowerValue) ||
        !(stroke.lobTimeScale > 0.0f) || stroke.lobTimeScale > kMaxLobTimeScale) {
        Stall("a position or number out of range");
        return;
    }
    const double top = GetTopAltitudeOffset(lobType) + GetTopAltitudeGradiant(lobType) * stroke.strikeHitPowerValue;
    // With the top at 300, the hit at 100 and the end at 0, this gives about 626 up and 767 down,
    // and 1393.6 / 981 makes 1.42 s.
    const float vUp = LobVerticalSpeed(float(top) - stroke.SP.y, "hit");
    const float vDown = LobVerticalSpeed(float(top) - stroke.SP.y + (stroke.SP.y - stroke.EP.y), "end");
    flightTime = double(vUp + vDown) * 0.0010193679918450561;
    // The time is 0 when the top is above neither point, and dividing by it would give no finite
    // speed.
    if (flightTime > 0.0) {
        startSpeed = SPM::V3d(float((stroke.EP.x - stroke.SP.x) / flightTime), vUp,
                              float((stroke.EP.z - stroke.SP.z) / flightTime));
    } else {
        startSpeed = SPM::V3d::Zero();
    }
    if (!std::isfinite(flightTime) || !IsFlightPoint(startSpeed))
        Stall("a top out of range");
}

SPM::V3d BallLobFunction::ComputePos(double relTime) const
{
    if (stalled)
        return GetOrigin();
    // The scale speeds up time along an unchanged parabola: at scale 2, 500 ms count as one
    // second.
    const float s = float(relTime * 0.001 * stroke.lobTimeScale);
    return GetOrigin() + startSpeed * s + kHalfGravity * (s * s);
}

SPM::V3d BallLobFunction::ComputeSpeed(double relTime) const
{
    if (stalled)
        return SPM::V3d::Zero();
    const float s = float(relTime * 0.001 * stroke.lobTimeScale);
    return startSpeed + kGravity * s;
}

void BallLobFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    BallTrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectDirect("GetPower", this, &BallLobFunction::GetPower);
}

void BallLobFunction::Clear()
{
    BallTrajectoryFunction::Clear();
    stroke = BallInitialParameters();
    startSpeed = SPM::V3d::Zero();
    lobType = kLobNone;
    flightTime = 0.0;
    stalled = true;
}

uint32_t BallLobFunction::GetReboundCount() const
{
    return 0;
}

uint32_t BallLobFunction::GetMaxRebounds() const
{
    return uint32_t(stroke.maxRebounds);
}

bool BallLobFunction::DoesCollidesWithNet() const
{
    return stroke.collidesWithNet;
}

bool BallLobFunction::IsLetAllowed() const
{
    return stroke.isLetAllowed;
}

double BallLobFunction::GetDurationToReachGroundInSec(double) const
{
    // ComputePos reaches the end point when scaled time equals flightTime, so 1.42 s at scale 2
    // really takes 0.71 s.
    return stalled ? -1.0 : flightTime / stroke.lobTimeScale;
}

bool LoadLobHeights(const std::string& fileName)
{
    LobHeights& heights = GetLobHeights();
    const DesignScriptStatus status = RunDesignScript(fileName, [&heights](const LuaPlus::LuaObject& table) {
        for (std::size_t i = 0; i < 4; ++i) {
            heights.offset[i] = GetDoubleField(table, kLobKeys[i][0]);
            heights.gradiant[i] = GetDoubleField(table, kLobKeys[i][1]);
        }
    });
    // A script that fails while it is read still counts as loaded, with the heights copied so far;
    // BallConfig is stricter.
    return status == DesignScriptStatus::Read || status == DesignScriptStatus::Failed;
}

double GetTopAltitudeOffset(uint32_t lobType)
{
    return GetLobHeights().offset[LobSlot(lobType)];
}

double GetTopAltitudeGradiant(uint32_t lobType)
{
    return GetLobHeights().gradiant[LobSlot(lobType)];
}

void ResetLobHeights()
{
    GetLobHeights() = LobHeights();
}

} // namespace Common
} // namespace Racqel
