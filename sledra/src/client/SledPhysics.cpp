/*
 * Moves one sled along the track's locators in fixed steps and shows it between steps. Step
 * advances the counter and either restores a state computed ahead or runs ComputeStep, which turns
 * track direction, forces and ray contacts into a new velocity and position. Interpolate computes
 * one step ahead, keeps both states in the history and blends them by the leftover time; EndFrame
 * then drives sparks, alerts and blur. A remote sled's speed is steered by network moves, or its
 * whole state replaced by ForcePhysic. State here is in metres, the element's in hundredths of
 * that.
 */
#include "sledra/src/client/SledPhysics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/MotionBlurManager.h"
#include "sledra/src/client/SledraGameEngine.h"
#include "sledra/src/client/SledraNetwork.h"
#include "sledra/src/common/Actions.h"
#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Symbol.h"

namespace Sledra {

namespace {

// The length below which a vector counts as zero.
float LengthOrZero(const SPM::V3d& v)
{
    // The limit is on the squared length, so vectors shorter than 0.01 count as zero.
    // NormalizedOrZero relies on this to avoid dividing by a tiny length.
    const float s = v.GetSquaredLength();
    return s < 0.0001f ? 0.0f : std::sqrt(s);
}

SPM::V3d NormalizedOrZero(const SPM::V3d& v)
{
    const float length = LengthOrZero(v);
    return length == 0.0f ? SPM::V3d() : v * (1.0f / length);
}

float Law(const FrictionLaw& law, float v)
{
    // A quadratic in the speed: with solid 1, semifluid 0.1 and fluid 0.01, a speed of 10 gives 1
    // + 1 + 1 = 3. Callers pass the speed's absolute value and put the sign back afterwards.
    return law.solid + law.semifluid * v + law.fluid * v * v;
}

float SignOf(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

const Tuning& DefaultTuning()
{
    static const Tuning none;
    return none;
}

// The locators, empty when the track has none.
std::size_t LocatorCount()
{
    const LocatorsManager* const locators = LocatorsManager::PeekInstance();
    return locators ? locators->GetLocatorCount() : 0;
}

const SPM::V3d& LocatorAt(std::int32_t i)
{
    // Has no check of its own: callers first compare the index with LocatorCount, which is 0
    // without a manager, so the pointer is not null here.
    return LocatorsManager::PeekInstance()->GetLocator(static_cast<std::size_t>(i)).position;
}

// "ForcePhysic" from a script: vector tables and the index as a number.
void ForcePhysicFromLua(SledPhysics& sled, SPM::V3d pos, SPM::V3d dirAt, SPM::V3d dirUp, SPM::V3d speed, double index)
{
    // Casting NaN or infinity to an integer is undefined, so such an index becomes -1, which
    // ForcePhysic clamps to 0 with a warning.
    sled.ForcePhysic(pos, dirAt, dirUp, speed, std::isfinite(index) ? static_cast<std::int64_t>(index) : -1);
}

} // namespace

SledPhysics::SledPhysics(const LuaPlus::LuaObject& table, bool local, LSD::PhysicElement* sled, bool followed)
    : element(sled), sledTable(table), isLocal(local), isFollowed(followed)
{
    if (const LuaInterface* const script = LuaInterface::PeekInstance()) {
        // The address is kept, not a copy, so the tuning must stay alive as long as the sled.
        // Without a script the pointer stays unset and Tune falls back to the defaults.
        tuning = &script->GetTuning();
        if (isFollowed)
            MotionBlurManager::SetParameters(&script->GetMotionBlurRamp());
    }
    if (element) {
        position = element->GetPhysicPos() * 0.01f;
        forward = element->GetPhysicAxisZ();
        up = element->GetPhysicAxisY();
        if (const PHY::Element* const body = element->GetBody()) {
            // The order of the names has to match the ray constants that index rays and the
            // contacts in CollideRays.
            static const char* const kRayNames[] = {"Body_Ray_Track_Back", "Body_Ray_Track", "Body_Ray_Border_Left",
                                                    "Body_Ray_Border_Right"};
            // A geom that is missing or is no ray leaves a null entry; BestContact then reports no
            // contact for it.
            for (int i = 0; i < 4; ++i)
                rays[i] = dynamic_cast<PHY::Geoms::Ray*>(body->FindGeomByName(kRayNames[i]));
        }
    }
    ReadModelOffsets();
    lateral = SPM::V3d::Cross(forward, up);
    // FollowTrack measures the way gone since the last locator from here; at the start that is the
    // sled's own place.
    passingPosition = position;
    RegisterLuaMethods();
}

SledPhysics::~SledPhysics() = default;

void SledPhysics::RegisterLuaMethods()
{
    if (!sledTable.IsTable())
        return;
    // The methods go into a "Physics" table inside the sled's own, bound to this object's address,
    // so the sled must not move in memory while scripts can reach them.
    LuaPlus::LuaObject table = sledTable.CreateTable("Physics");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("Brake", this, &SledPhysics::Brake);
    table.RegisterObjectDirect("Stop", this, &SledPhysics::Stop);
    table.RegisterObjectDirect("GetBorderHitCount", this, &SledPhysics::GetBorderHitCount);
    table.RegisterObjectDirect("GetBorderWarningCount", this, &SledPhysics::GetBorderWarningCount);
    table.RegisterObjectDirect("IsTouchingBorder", this, &SledPhysics::IsTouchingBorder);
    table.RegisterObjectDirect("IsTouchingLeftBorder", this, &SledPhysics::IsTouchingLeftBorder);
    table.RegisterObjectDirect("IsTouchingRightBorder", this, &SledPhysics::IsTouchingRightBorder);
    table.RegisterObjectDirect("SetMinimumSpeed", this, &SledPhysics::SetMinimumSpeed);
    table.RegisterObjectDirect("SetStartAccelerationStrength", this, &SledPhysics::SetStartAccelerationStrength);
    table.RegisterObjectDirect("SetSuperAerodynamicsFactor", this, &SledPhysics::SetSuperAerodynamicsFactor);
    table.RegisterObjectDirect("SetSuperCollisionFactor", this, &SledPhysics::SetSuperCollisionFactor);
    table.RegisterObjectDirect("SetAvoidanceMaxForce", this, &SledPhysics::SetAvoidanceMaxForce);
    table.RegisterObjectDirect("GetTricksAccelerationMultiplier", this, &SledPhysics::GetTricksAccelerationMultiplier);
    table.RegisterObjectDirect("SetTricksAccelerationMultiplier", this, &SledPhysics::SetTricksAccelerationMultiplier);
    table.RegisterObjectDirect("StartFinishSequence", this, &SledPhysics::StartFinishSequence);
    table.RegisterObjectDirect("MatchToLsdAgent", this, &SledPhysics::MatchToLsdAgent);
    table.RegisterObjectDirect("SetIsFollowed", this, &SledPhysics::SetIsFollowed);
    table.RegisterObjectDirect("GetNextLocatorIndex", this, &SledPhysics::GetNextLocatorNumber);
    table.RegisterObjectDirect("GetNextLocatorPosition", this, &SledPhysics::GetNextLocatorPosition);
    // Bound to the free function instead of the method, so that the index, a Lua number, is
    // checked before it becomes an integer.
    table.RegisterObjectDirect("ForcePhysic", this, &ForcePhysicFromLua);
    table.RegisterObjectDirect("GetCentrifugalForceLength", this, &SledPhysics::GetCentrifugalForceLength);
    table.RegisterObjectDirect("IsInterpolationEnabled", this, &SledPhysics::IsInterpolationEnabled);
    table.RegisterObjectDirect("SetInterpolationEnabled", this, &SledPhysics::SetInterpolationEnabled);
    table.RegisterObjectDirect("BeginAccelerationSequence", this, &SledPhysics::BeginAccelerationSequence);
}

// Puts the sled on the finish point at the tuned speed, heading along the point's axes, and lets
// friction brake it. Without a finish point it brakes where it is. A finish that is no
// PhysicElement gives only the position, and the sled keeps its heading.
void SledPhysics::StartFinishSequence()
{
    const LuaInterface* const script = LuaInterface::PeekInstance();
    LSD::Element* const finish =
        script && script->GetGameEngine() ? script->GetGameEngine()->GetFinishPoint() : nullptr;
    if (!finish) {
        SYS_LOG_ERROR(GetLogger(), "SledPhysics", "StartFinishSequence without finish point");
        braking = true;
        return;
    }
    // From km/h to m/s: 36 becomes 10.
    const float v = Tune().FinishSpeedInKMH * 1000.0f / 3600.0f;
    position = finish->GetWorldPosition() * 0.01f;
    if (const auto* const physic = dynamic_cast<const LSD::PhysicElement*>(finish)) {
        forward = physic->GetPhysicAxisZ();
        up = physic->GetPhysicAxisY();
    }
    velocity = forward * v;
    speed = v;
    lateral = SPM::V3d::Cross(forward, up);
    WriteToElement(false);
    passingPosition = position;
    // States computed before the jump must go, or the next Step would restore one and put the sled
    // back on the track. The new state is recorded as the last one computed, so Interpolate works
    // on from here.
    history.ClearHistory();
    RecordState();
    lastComputedStep = stepCounter;
    braking = true;
}

const Tuning& SledPhysics::Tune() const
{
    return tuning ? *tuning : DefaultTuning();
}

double SledPhysics::Attribute(const char* name) const
{
    return element ? element->GetAttribute(SYS::Symbol::FromCString(name)) : 0.0;
}

void SledPhysics::SetElementAttribute(const char* name, double value)
{
    if (element)
        element->SetAttribute(SYS::Symbol::FromCString(name), value);
}

void SledPhysics::SetState(const SPM::V3d& pos, const SPM::V3d& vel, const SPM::V3d& at, const SPM::V3d& upAxis)
{
    position = pos;
    velocity = vel;
    forward = at;
    up = upAxis;
    lateral = SPM::V3d::Cross(forward, up);
    speed = LengthOrZero(velocity);
    passingPosition = position;
}

void SledPhysics::Step()
{
    if (!active)
        return;
    ++stepCounter;
    // Interpolate may have computed this step already. Running it again would count a border touch
    // twice and miss the turn flags, which the first run cleared. Restoring also replaces the
    // blended state left by the last frame with the exact one.
    if (history.IsPhysicStateKnown(stepCounter)) {
        RestoreState(stepCounter);
        WriteToElement(false);
    } else {
        ComputeStep();
    }
}

void SledPhysics::Interpolate(float leftover)
{
    if (!active)
        return;
    // With the counter at 10 and nothing computed beyond it, state 10 is recorded, step 11
    // computed and recorded, and the counter set back to 10. The next Step moves to 11 and finds
    // it in the history. A second call before that Step skips this and only blends.
    if (lastComputedStep < stepCounter + 1) {
        history.ClearHistory();
        RecordState();
        ++stepCounter;
        lastComputedStep = stepCounter;
        ComputeStep();
        RecordState();
        --stepCounter;
    }
    const PhysicHistory::PhysicState& s = history.GetPhysicState(stepCounter);
    const PhysicHistory::PhysicState& n = history.GetPhysicState(stepCounter + 1);
    // The share of a step left over: 0 shows the current state, 0.5 the middle between it and the
    // next. The caller keeps leftover between 0 and one step, or the blend runs past the recorded
    // states.
    const float f = leftover / kPhysicsStep;
    position = s.position + (n.position - s.position) * f;
    forward = s.forward + (n.forward - s.forward) * f;
    up = s.up + (n.up - s.up) * f;
    velocity = s.velocity + (n.velocity - s.velocity) * f;
    speed = LengthOrZero(velocity);
    WriteToElement(false);
}

void SledPhysics::EndFrame(float frameTime)
{
    if (!active)
        return;
    UpdateTurnAnimation();
    ApplyModelOffset();
    UpdateSparks(touchedThisFrame, borderRay == kLeftRay);
    if (isFollowed) {
        // One warning for each approach: UpdateBorders arms it again only once a step has ended
        // with the sled neither near nor touching a border.
        if (warningArmed && nearBorder) {
            ++borderWarnings;
            warningArmed = false;
        }
        if (LuaInterface* const script = LuaInterface::PeekInstance(); script && element)
            script->UpdateBorderAlert(touchedThisFrame, nearBorder, borderRay == kLeftRay, borderDistance);
        MotionBlurManager::Update(frameTime, speed * 3.6f);
    }
    // Every sled, followed or not, starts a new frame here, so a touch does
    // not keep its sparks on for good.
    frameStart = true;
}

void SledPhysics::ReadModelOffsets()
{
    modelOffset = SPM::V3d(static_cast<float>(Attribute("PHY_ModelOffsetX")),
                           static_cast<float>(Attribute("PHY_ModelOffsetY")),
                           static_cast<float>(Attribute("PHY_ModelOffsetZ")));
}

void SledPhysics::ApplyModelOffset()
{
    PHY::Element* const body = element ? element->GetBody() : nullptr;
    if (!body)
        return;
    // The matrix is refreshed from the body before the shift, which runs along the matrix's own
    // axes, so the offset turns with the sled.
    body->UpdateMatrixFromRootActor();
    SPM::Mtx4x3 m = body->GetMatrix();
    m.pos -= m.right * modelOffset.x + m.up * modelOffset.y + m.at * modelOffset.z;
    element->SetMatrix(m);
}

void SledPhysics::UpdateSparks(bool touched, bool leftRay)
{
    static const std::string kLeftEffect = "SnowSparks_Left_A";
    static const std::string kRightEffect = "SnowSparks_Right_A";
    static const std::string kLeftPoint = "Projection_Left";
    static const std::string kRightPoint = "Projection_Right";
    if (!touched) {
        if (leftSparks && element)
            element->StopEffectOnHotPoint(kLeftEffect, kLeftPoint);
        if (rightSparks && element)
            element->StopEffectOnHotPoint(kRightEffect, kRightPoint);
        leftSparks = rightSparks = false;
        return;
    }
    // Only the touched side is started, and only if it is not running yet. When the touch changes
    // sides, the first side's sparks go on until a frame without any touch stops both.
    bool& running = leftRay ? leftSparks : rightSparks;
    if (running)
        return;
    if (element)
        element->PlayEffectOnHotPoint(leftRay ? kLeftEffect : kRightEffect, leftRay ? kLeftPoint : kRightPoint);
    running = true;
}

void SledPhysics::RecordState()
{
    history.AddPhysicState(stepCounter, position, forward, up, velocity);
}

void SledPhysics::RestoreState(std::uint32_t step)
{
    const PhysicHistory::PhysicState& state = history.GetPhysicState(step);
    position = state.position;
    forward = state.forward;
    up = state.up;
    velocity = state.velocity;
    // The history holds four vectors only; lateral and speed are derived from them and have to be
    // rebuilt after every restore.
    lateral = SPM::V3d::Cross(forward, up);
    speed = LengthOrZero(velocity);
}

// The order matters: FollowTrack sets the axes and curve radius the forces need, and the contacts
// correct position and velocity before Integrate moves the sled. ComputeForces therefore sees the
// touching flag and avoidance vector of the step before. State forces and speed control come last
// because they cancel parts of the summed force.
void SledPhysics::ComputeStep()
{
    speed = LengthOrZero(velocity);
    FollowTrack();
    ComputeCentrifugalForce();
    ComputeForces();
    CollideRays();
    ApplyStateForces();
    ApplySpeedControl();
    Integrate();
    WriteToElement(true);
}

bool SledPhysics::PassLocator()
{
    // Signed, so that count - 1 is -1 on a track without locators instead of wrapping to a huge
    // number.
    const std::int64_t count = static_cast<std::int64_t>(LocatorCount());
    if (nextLocator >= count - 1 || prevLocator < 0 || nextLocator < 0)
        return false;
    const SPM::V3d& next = LocatorAt(nextLocator);
    // Negative once the sled is beyond the plane through the next locator, square to the segment.
    // With locators at 0 and 10 on one axis and the sled at 12, the product is 10 * -2 = -20. One
    // call passes one locator at the most.
    if (SPM::V3d::Dot(next - LocatorAt(prevLocator), next - position) < 0.0f) {
        prevLocator = nextLocator;
        ++nextLocator;
        return true;
    }
    return false;
}

// Radius of the circle through three points: the chord from a to c over twice the sine of the
// angle at b, which is the length of the cross product of the unit vectors. A right angle with
// sides of 10 gives 14.14 / 2 = 7.07. The sign tells the side of the bend.
float SledPhysics::CurveRadius(const SPM::V3d& a, const SPM::V3d& b, const SPM::V3d& c)
{
    const SPM::V3d u = NormalizedOrZero(c - b);
    const SPM::V3d w = NormalizedOrZero(a - b);
    const SPM::V3d n = SPM::V3d::Cross(u, w);
    const float length = n.GetLength();
    // Points in a line, or two that coincide, have no circle. The huge radius makes the
    // centrifugal force next to nothing.
    if (length < 0.000001f)
        return FLT_MAX;
    const float r = (a - c).GetLength() / (2.0f * length);
    return SPM::V3d::Dot(n, SPM::V3d(0.0f, 1.0f, 0.0f)) >= 0.0f ? -r : r;
}

void SledPhysics::FollowTrack()
{
    const bool passed = PassLocator();
    const std::int64_t count = static_cast<std::int64_t>(LocatorCount());
    // The code below reads the locator after the next one. Near the track's end the sled keeps its
    // last axes and curve radius.
    if (nextLocator >= count - 1 || prevLocator < 0)
        return;
    if (passed)
        passingPosition = position;
    const SPM::V3d& prev = LocatorAt(prevLocator);
    const SPM::V3d& next = LocatorAt(nextLocator);
    const SPM::V3d& after = LocatorAt(nextLocator + 1);
    curveRadius = CurveRadius(after, next, prev);
    const SPM::V3d d = next - prev;
    const SPM::V3d e = after - next;
    const float span = d.GetLength();
    // The part of the segment covered since the last locator was passed, as a straight distance.
    // Two locators in the same place give 0 instead of a division by zero.
    const float t = span > 0.0f ? std::clamp((position - passingPosition).GetLength() / span, 0.0f, 1.0f) : 0.0f;
    // Turns the heading gradually from this segment to the following one, so it does not jump at a
    // locator. The segments are not normalized first, so the longer one weighs more in the blend.
    forward = NormalizedOrZero(d + (e - d) * t);
    lateral = NormalizedOrZero(SPM::V3d::Cross(forward, up));
}

void SledPhysics::ComputeCentrifugalForce()
{
    if (!isLocal || curveRadius == 0.0f)
        return;
    // Speed squared over radius: 20 m/s on a radius of 50 gives 8. The radius carries a sign, so a
    // bend the other way turns the force around. Only the local sled gets this force.
    centrifugalLength = velocity.GetSquaredLength() / curveRadius;
    centrifugalForce = NormalizedOrZero(SPM::V3d::Cross(forward, SPM::V3d(0.0f, 1.0f, 0.0f))) * centrifugalLength;
}

void SledPhysics::ComputeForces()
{
    const Tuning& t = Tune();
    const SPM::V3d g = t.gravity;
    force = SPM::V3d();
    float steering = 0.0f;
    if (!braking) {
        if (Attribute("PHY_State_Turning_Left") != 0.0)
            steering = -static_cast<float>(Attribute("PHY_Control_Acceleration"));
        else if (Attribute("PHY_State_Turning_Right") != 0.0)
            steering = static_cast<float>(Attribute("PHY_Control_Acceleration"));
        // The flags are used up by the step that reads them; a turn goes on only while they are
        // set again. If both are set, left wins.
        SetElementAttribute("PHY_State_Turning_Left", 0.0);
        SetElementAttribute("PHY_State_Turning_Right", 0.0);
    }
    const float m = braking ? 1.0f : tricksMultiplier;
    // The steering acts along the sled's side axis together with gravity's share there. The tricks
    // multiplier scales only gravity's pull along the heading, and is left out while braking.
    const SPM::V3d drive =
        lateral * (SPM::V3d::Dot(g, lateral) + steering) + forward * SPM::V3d::Dot(g, forward) * m;
    force += drive + ComputeFriction() + centrifugalForce;
    // Adds a further share of the same drive: an influence of 0.1 with a factor of 1 makes it 10
    // percent stronger.
    force += drive * (t.AerodynamismInfluence * superAerodynamicsFactor);
    const float length = LengthOrZero(avoidance);
    if (length != 0.0f) {
        // The avoidance vector points from the sled to the wall, so the push is subtracted. It
        // falls with the squared distance: a maximum of 2 at 0.5 m gives 8.
        force -= avoidance * (1.0f / length) * (avoidanceMaxForce / (length * length));
        avoidance *= 1.0f / length;
    }
    if (braking)
        interpolation = false;
}

SPM::V3d SledPhysics::ComputeFriction() const
{
    const Tuning& t = Tune();
    const float along = SPM::V3d::Dot(velocity, forward);
    const float across = SPM::V3d::Dot(velocity, lateral);
    const float a = std::fabs(along);
    const float b = std::fabs(across);
    // Friction is capped at what would use up the whole speed in one step. Without the cap a slow
    // sled would be thrown backwards by its own friction.
    float f = std::min(Law(t.frontal, a), a / kPhysicsStep);
    float l = std::min(Law(t.lateral, b), b / kPhysicsStep);
    if (touching) {
        // Against a wall this replaces the frontal law. At or below the minimum speed it is zero,
        // so scraping along a border does not brake the sled to a halt.
        const float wall = a <= minimumSpeed ? 0.0f : std::min(Law(t.wall, a), a / kPhysicsStep);
        // The factor blends between the plain wall friction at 0 and SuperCollision times it at 1:
        // with SuperCollision 0.5, a factor of 0.5 leaves 0.75.
        f = wall * (1.0f + (t.SuperCollision - 1.0f) * superCollisionFactor);
    }
    const float sign = SignOf(along);
    f *= sign;
    if (braking) {
        // The brake has a part growing with speed and a constant one: a factor of 5 at 20 m/s adds
        // 1 + 5 = 6. The constant part is dropped below 0.01 m/s.
        f += sign * a * t.FinishFrictionFactor / 100.0f + sign * (a < 0.01f ? 0.0f : t.FinishFrictionFactor);
        l = 0.0f;
    }
    return (forward * f + lateral * l * SignOf(across)) * -1.0f;
}

void SledPhysics::ApplyStateForces()
{
    const bool pushing = Attribute("PHY_State_Push") != 0.0 || Attribute("PHY_State_Start") != 0.0;
    const bool driven = pushing || Attribute("PHY_State_Jump") != 0.0;
    const bool ended = Attribute("PHY_State_Win") != 0.0 || Attribute("PHY_State_Lose") != 0.0;
    // The states are tried in this order and the first that holds decides: a sliding sled ignores
    // waiting, pushing and the end of the race. AfterJump has an effect only while sliding.
    if (Attribute("PHY_State_Slide") != 0.0) {
        if (Attribute("PHY_State_AfterJump") != 0.0)
            force += forward * startAccelerationStrength;
    } else if (Attribute("PHY_State_WaitForStart") != 0.0) {
        // Both have to be cleared: Integrate would turn a remaining force into speed even from a
        // standstill.
        force = SPM::V3d();
        velocity = SPM::V3d();
        speed = 0.0f;
    } else if (driven) {
        if (pushing)
            force += forward * 4.0f;
        force -= lateral * SPM::V3d::Dot(force, lateral);
    } else if (ended) {
        force -= lateral * SPM::V3d::Dot(force, lateral);
        velocity -= lateral * SPM::V3d::Dot(velocity, lateral);
    }
}

void SledPhysics::ApplySpeedControl()
{
    if (isLocal || !interpolation || !following)
        return;
    // The gap is worked off step by step: a receiver catching up many steps
    // after a stall would else keep one move's catch-up speed all along and
    // run far past the pilot, and a sled ahead of him would not slow.
    targetSpeed = std::max(moveSpeed + 1.2f * gapAhead / correctionTime, 0.0f);
    // A sled that waited still sets off down its own axis.
    const SPM::V3d dir = speed == 0.0f ? forward : velocity * (1.0f / speed);
    const float k = Tune().InterpolationSpeedIncrementInMetersPerFrame;
    const float d = targetSpeed - speed;
    // The speed moves toward the target by k at most, and by less when the target is nearer, so it
    // never overshoots. With a move speed of 20, a gap of 3 m and 0.6 s, the target is 20 + 1.2 *
    // 3 / 0.6 = 26.
    if (d > 0.0f)
        speed += std::min(d, k);
    else if (d < 0.0f)
        speed -= std::min(-d, k);
    velocity = dir * speed;
    // Without this, slope and friction would change the speed just set when Integrate adds the
    // force.
    force -= forward * SPM::V3d::Dot(force, forward);
    // The gap shrinks by what the sled gains on the move's speed: at 26 against 20, a step of 1/60
    // s takes off 0.1 m.
    gapAhead += (moveSpeed - speed) * kPhysicsStep;
}

void SledPhysics::HoldSpeed()
{
    // No move to follow: a moving sled keeps its speed, a still one waits.
    targetSpeed = speed;
    moveSpeed = speed;
    // With no gap the target stays at the held speed; correctionTime only has to be nonzero, as
    // ApplySpeedControl divides by it.
    gapAhead = 0.0f;
    correctionTime = 1.0f;
    following = speed > 0.0f;
}

void SledPhysics::Integrate()
{
    // The force is added without a mass, so it acts as an acceleration. The position uses the
    // velocity just updated, so swapping the two lines would change the motion.
    velocity += force * kPhysicsStep;
    position += velocity * kPhysicsStep;
}

void SledPhysics::SnapToTrack(const SledContact* back, const SledContact* front)
{
    if (!back && !front)
        return;
    const bool backHit = back != nullptr;
    const bool frontHit = front != nullptr;
    if (!backHit)
        back = front;
    if (!frontHit)
        front = back;
    // Two hits weigh 0.5 each. With one hit the other pointer already refers to the same contact,
    // so the blend gives that contact unchanged.
    const float w = (backHit ? 1.0f : 0.0f) / static_cast<float>(int(backHit) + int(frontHit));
    const SPM::V3d n = back->normal * w + front->normal * (1.0f - w);
    const float depth = (back->depth * w + front->depth * (1.0f - w)) / 100.0f;
    // Holds the sled where the rays read a depth of 0.6 m: a depth of 0.5 moves it 0.1 along the
    // normal, a depth of 0.7 moves it 0.1 back.
    position += n * (0.6f - depth);
    lateral = NormalizedOrZero(SPM::V3d::Cross(forward, n));
    up = NormalizedOrZero(SPM::V3d::Cross(lateral, forward));
    // Takes out the speed along the new up axis, so the sled neither sinks into the track nor
    // lifts off it.
    velocity -= up * SPM::V3d::Dot(velocity, up);
}

void SledPhysics::CollideRays()
{
    SledContact contacts[4];
    bool found[4] = {};
    if (element) {
        element->ClearCollisions();
        element->Collide();
        for (int i = 0; i < 4; ++i)
            found[i] = BestContact(i, contacts[i]);
    }
    SnapToTrack(found[kBackRay] ? &contacts[kBackRay] : nullptr, found[kTrackRay] ? &contacts[kTrackRay] : nullptr);
    UpdateBorders(found[kRightRay] ? &contacts[kRightRay] : nullptr, found[kLeftRay] ? &contacts[kLeftRay] : nullptr);
}

// Picks the highest contact of one ray, leaving out the sled itself and checkpoints. A contact
// that cannot be traced to an element still counts. On false, out is not to be read; its position
// and depth are in the element's units.
bool SledPhysics::BestContact(int ray, SledContact& out) const
{
    if (!element || ray < 0 || ray > kRightRay || !rays[ray])
        return false;
    static const SYS::Symbol checkPoint = SYS::Symbol::FromCString("IsCheckPoint");
    const SPM::V3d origin = element->GetPhysicPos();
    bool found = false;
    for (const PHY::ContactRecord& record : rays[ray]->GetContacts()) {
        LSD::TracedContact traced;
        const LSD::PhysicElement* other = nullptr;
        if (element->TraceContact(record, traced))
            other = traced.destination == element ? traced.source : traced.destination;
        if (other == element || (other && other->GetAttribute(checkPoint) != 0.0))
            continue;
        const SPM::V3d point = record.GetPosition();
        if (found && point.y <= out.position.y)
            continue;
        found = true;
        out.position = point;
        out.depth = record.GetDepth();
        // The side order of a record is the collider's: the normal is made
        // to face the sled, as the surface it hit does.
        out.normal = record.GetNormal();
        if (SPM::V3d::Dot(out.normal, origin - point) < 0.0f)
            out.normal = out.normal * -1.0f;
    }
    return found;
}

// Depth here grows with the distance from the border. With a near distance of 0.5 and a hit
// distance of 0.2, a reading of 0.6 does nothing, 0.3 marks the sled as near, and 0.15 is a touch
// that moves it out by 0.05.
void SledPhysics::CheckBorder(const SledContact* contact, int ray)
{
    const Tuning& t = Tune();
    if (!contact)
        return;
    const float e = contact->depth / 100.0f;
    const float near = t.lateralNearCollisionDistance;
    const float hit = t.lateralCollisionDistance;
    if (e >= near)
        return;
    if (e > hit) {
        borderRay = ray;
        borderDistance = contact->depth;
        nearBorder = true;
        return;
    }
    // The contact's normal faces the sled (BestContact): out of the wall by
    // the depth missing to the hit distance.
    position += contact->normal * (hit - e);
    if (!touching || e < avoidance.GetSquaredLength())
        avoidance = contact->position * 0.01f - position;
    // Taken before the bounce, as it is also the impact speed. An elasticity of 1 stops the
    // sideways motion; 1.5 turns 4 m/s into -2.
    const float c = SPM::V3d::Dot(velocity, lateral);
    velocity += lateral * (-t.elasticity * c);
    touching = true;
    impactSpeed = std::fabs(c);
    borderRay = ray;
}

void SledPhysics::UpdateBorders(const SledContact* right, const SledContact* left)
{
    // Reads the flags of the step before, so it has to come ahead of the resets below.
    if (!nearBorder && !touching)
        warningArmed = true;
    nearBorder = false;
    touching = false;
    avoidance = SPM::V3d();
    // The left side is checked second, so when both borders qualify, borderRay names the left one.
    CheckBorder(right, kRightRay);
    CheckBorder(left, kLeftRay);
    if (touching) {
        const std::uint64_t now = Now();
        const auto minimum = static_cast<std::int64_t>(Tune().MinTimeBetweenTwoBorderTouchInMs);
        const bool counts = static_cast<std::int64_t>(now - lastTouchDate) >= minimum;
        // Renewed on every touching step, counted or not, so one long scrape is one hit. With a
        // minimum of 500 ms, touches from 0 to 900 ms count once, and one at 1500 counts again.
        lastTouchDate = now;
        if (counts) {
            ++borderHits;
            if (LuaInterface* const script = LuaInterface::PeekInstance(); script && element)
                script->OnBorderImpact(element, borderRay == kLeftRay, impactSpeed * 3600.0f / 1000.0f);
        }
        touchedThisFrame = true;
    }
    // The first step computed in a frame overwrites the flag and later ones can only raise it, so
    // EndFrame sees a touch from any of them.
    if (frameStart) {
        touchedThisFrame = touching;
        frameStart = false;
    }
}

void SledPhysics::UpdateTurnAnimation()
{
    // A centrifugal value of 12.5 gives half the turn pose; from 25 on, either way, it is full.
    SetElementAttribute("PHY_Power_Anim_Turn", std::clamp(centrifugalLength / 25.0f, -1.0f, 1.0f));
}

void SledPhysics::WriteToElement(bool smooth)
{
    if (!element)
        return;
    if (PHY::Element* const body = element->GetBody())
        body->SetPosition(position * 100.0f);
    element->SetPhysicSpeed(velocity * 100.0f);
    if (smooth) {
        // The up axis goes only a sixth of the way from the element's present axis to the new one,
        // which softens kinks in the track. It has to be read before BlendPhysicAngle sets it.
        // Restored and blended states are written without this, having been smoothed when
        // computed.
        const SPM::V3d b = element->GetPhysicAxisY();
        up = NormalizedOrZero(b + (up - b) * (1.0f / 6.0f));
        forward = NormalizedOrZero(forward);
    }
    lateral = SPM::V3d::Cross(forward, up);
    element->BlendPhysicAngle(forward, up, 1.0f);
}

void SledPhysics::SetTricksAccelerationMultiplier(float value)
{
    // Compared with the old value before it is replaced: only a rise on the followed sled sets off
    // the blur boost.
    if (value > tricksMultiplier && isFollowed)
        MotionBlurManager::TriggerBoost();
    tricksMultiplier = value;
}

// Takes over a remote pilot's move. A sled close enough gets a speed and a gap to work off in
// ApplySpeedControl; one too far away, with interpolation off or with an index outside the track,
// is put straight onto the move by ForcePhysic. The inputs are applied in both cases.
void SledPhysics::OnMoveReceivedFromNetwork(const Common::MoveAction& move, std::int64_t lagMs)
{
    // One bad move would leave the sled's state undefined for good.
    if (const char* const fault = Common::MotionFault(move.pos, move.speed, move.dirUp, move.dirAt)) {
        SYS_LOG_WARN(GetLogger(), "SledPhysics", "Move dropped: %s", fault);
        return;
    }
    if (LuaInterface* const script = LuaInterface::PeekInstance(); script && script->GetGameEngine())
        script->ApplyRemoteInputs(script->GetGameEngine()->GetNetwork(), move.GetAvatarId(), move.inputs);
    const Tuning& t = Tune();
    const SPM::V3d p = move.pos * 0.01f;
    const std::int64_t count = static_cast<std::int64_t>(LocatorCount());
    const std::int64_t i = move.prevLocatorIndex;
    const std::int64_t j = prevLocator;
    if (interpolation && (p - position).GetLength() <= t.MaxDistanceBeforeTeleportInMeters) {
        if (i + 1 >= count || j < 0 || j + 1 >= count) {
            SYS_LOG_WARN(GetLogger(), "SledPhysics", "Move with locator index %lld past the track's %lld locators",
                         static_cast<long long>(i), static_cast<long long>(count));
        } else {
            const float v = (move.speed * 0.01f).GetLength();
            float between = 0.0f;
            for (std::int64_t k = std::min(i, j); k < std::max(i, j); ++k)
                between += (LocatorAt(static_cast<std::int32_t>(k + 1)) - LocatorAt(static_cast<std::int32_t>(k)))
                               .GetLength();
            const float lag = static_cast<float>(lagMs);
            // How far the pilot is ahead along the track, including his way during the lag. At 20
            // m/s and 100 ms that is 2 m; with him 5 m past locator 4, the sled 3 m past locator 3
            // and 10 m between them, the gap is 2 + 5 + 10 - 3 = 14.
            const float ahead =
                (lag * v / 1000.0f + (p - LocatorAt(static_cast<std::int32_t>(i))).GetLength() + (i > j ? between : 0.0f)) -
                ((position - LocatorAt(static_cast<std::int32_t>(j))).GetLength() + (j > i ? between : 0.0f));
            const float denominator = t.InterpolationTimeMs / 1000.0f + lag / 1000.0f;
            // If the time is not positive or the gap not finite, the sled goes on following the
            // move before this one.
            if (denominator > 0.0f && std::isfinite(ahead)) {
                moveSpeed = v;
                gapAhead = ahead;
                correctionTime = denominator;
                following = true;
                targetSpeed = std::max(v + 1.2f * ahead / denominator, 0.0f);
            }
            return;
        }
    }
    SYS_LOG_INFO(GetLogger(), "SledPhysics", "Teleport!");
    ForcePhysic(move.pos, move.dirAt, move.dirUp, move.speed, i);
}

// Positions and speeds come in the element's units, as in a network move. They are written to the
// element and read back through MatchToLsdAgent, so both hold the same state.
void SledPhysics::ForcePhysic(const SPM::V3d& pos, const SPM::V3d& dirAt, const SPM::V3d& dirUp,
                              const SPM::V3d& speedCm, std::int64_t locatorIndex)
{
    // The index names the start of a segment, so one more locator must follow it: with 10 locators
    // the last valid index is 8. On a track with fewer than two, the lower bound wins and gives 0.
    const std::int64_t lastPair = static_cast<std::int64_t>(LocatorCount()) - 2;
    if (locatorIndex > lastPair || locatorIndex < 0) {
        const std::int64_t clamped = std::max<std::int64_t>(std::min(locatorIndex, lastPair), 0);
        SYS_LOG_WARN(GetLogger(), "SledPhysics", "ForcePhysic: locator index %lld clamped to %lld",
                     static_cast<long long>(locatorIndex), static_cast<long long>(clamped));
        locatorIndex = clamped;
    }
    if (element) {
        if (PHY::Element* const body = element->GetBody())
            body->SetPosition(pos);
        element->BlendPhysicAngle(dirAt, dirUp, 1.0f);
        element->SetPhysicSpeed(speedCm);
    }
    prevLocator = static_cast<std::int32_t>(locatorIndex);
    nextLocator = prevLocator + 1;
    if (element) {
        MatchToLsdAgent();
    } else {
        // No element to read back: the move itself is the state.
        SetState(pos * 0.01f, speedCm * 0.01f, dirAt, dirUp);
        HoldSpeed();
        history.ClearHistory();
        RecordState();
        lastComputedStep = stepCounter;
    }
}

SPM::V3d SledPhysics::GetNextLocatorPosition() const
{
    // Outside the track a script gets the zero vector.
    if (nextLocator < 0 || static_cast<std::size_t>(nextLocator) >= LocatorCount())
        return SPM::V3d();
    return LocatorAt(nextLocator);
}

// Makes the element's present state the sled's own, for when something else has moved it. Without
// an element the state stays, but the history is still restarted, so no state computed ahead
// survives.
void SledPhysics::MatchToLsdAgent()
{
    if (element) {
        position = element->GetPhysicPos() * 0.01f;
        velocity = element->GetPhysicSpeed() * 0.01f;
        forward = element->GetPhysicAxisZ();
        up = element->GetPhysicAxisY();
    }
    speed = LengthOrZero(velocity);
    HoldSpeed();
    passingPosition = position;
    history.ClearHistory();
    RecordState();
    lastComputedStep = stepCounter;
}

void SledPhysics::BeginAccelerationSequence()
{
    // Steps to seconds at 60 a second. Both ends are counted from now: at step 600, a wait of 1
    // and a duration of 4 give a window from 11 to 14.
    const float now = static_cast<float>(stepCounter) / 60.0f;
    accelerationBegin = now + Tune().WaitDurationBeforeAcceleration;
    accelerationEnd = now + Tune().AccelerationPhaseDuration;
    accelerationPending = true;
}

void SledPhysics::OnBeginAcceleration()
{
    CallNetworkEvent("OnBeginAcceleration", false);
    accelerationRunning = true;
    accelerationPending = false;
}

void SledPhysics::OnStopAcceleration()
{
    CallNetworkEvent("OnStopAcceleration", false);
    accelerationRunning = false;
}

void SledPhysics::OnNewStep()
{
    CallNetworkEvent("OnNewStep", true);
}

std::uint64_t SledPhysics::Now() const
{
    // A clock that was set takes precedence over the engine's time. With neither, the time stays
    // 0.
    if (clock)
        return clock();
    const LuaInterface* const script = LuaInterface::PeekInstance();
    return script && script->GetGameEngine() ? script->GetGameEngine()->GetTimeInMs() : 0;
}

void SledPhysics::CallNetworkEvent(const char* name, bool withStep)
{
    const LuaInterface* const script = LuaInterface::PeekInstance();
    // Without a script interface or an engine the event is dropped silently, so a sled can also
    // run on its own.
    if (!script || !script->GetGameEngine())
        return;
    Network& network = script->GetGameEngine()->GetNetwork();
    if (withStep)
        network.CallLuaCallback(name, static_cast<double>(kPhysicsStep));
    else
        network.CallLuaCallback(name);
}

} // namespace Sledra
