/*
 * Fills the design record from the scripts' globals. Load drives it all: static tables pair each
 * dotted path with the field it fills, PathReader walks the path, and a converter turns the value
 * found into a float, integer or boolean, with a default for a wrong type. The course's edges are
 * checked as a group, and the Lua references are filled by enum position. The loaded flag is set
 * last.
 */
#include "alpena/src/client/AlpenaLuaAccessor.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "alpena/src/client/MotionBlurManager.h"
#include "alpena/src/common/AlpenaLog.h"
#include "platform/luaplus/LuaState.h"

namespace Alpena {

namespace {

// The pointer to member lets one loop in Load fill all the float fields listed, so a new design
// value needs a field and a row. The path leaves out the GameDesigners prefix, which Load adds.
struct FloatSource
{
    const char* path;
    float AlpenaLuaAccessor::*value;
};

struct IntegerSource
{
    const char* path;
    std::int32_t AlpenaLuaAccessor::*value;
};

struct BooleanSource
{
    const char* path;
    bool AlpenaLuaAccessor::*value;
};

using A = AlpenaLuaAccessor;

const FloatSource kFloatSources[] = {
    {"Physics.SpeedTurn.Flying", &A::flyingTurnSpeed},
    {"Physics.SpeedTurn.Falling", &A::fallingTurnSpeed},
    {"Physics.SpeedThreshold.CoupDeBatoning", &A::coupDeBatoningSpeedThreshold},
    {"Physics.SpeedThreshold.Moving", &A::movingSpeedThreshold},
    {"Physics.FallingLandingAngleSide", &A::fallingLandingAngleSide},
    {"Physics.MaxSlowFallSpeed", &A::maxSlowFallSpeed},
    {"Physics.SpeedTurn.Attenuation", &A::turnAttenuation},
    {"Physics.SpeedThreshold.Falling", &A::fallingSpeedThreshold},
    {"Physics.Absorption.DeadeningAbsorbSpeed", &A::deadeningAbsorbSpeed},
    {"Physics.Friction.CXThreshold", &A::cxThreshold},
    {"Physics.FlyingMaximumPitchDecrease", &A::flyingMaximumPitchDecrease},
    {"Physics.FlyingPitchDecreaseSpeed", &A::flyingPitchDecreaseSpeed},
    {"Physics.BorderRebound", &A::borderRebound},
    {"Physics.MaximumBounceSpeed", &A::maximumBounceSpeed},
    {"Physics.SpeedTurn.SpeedModifier", &A::turnSpeedModifier},
    {"Physics.MaximumFlyingTime", &A::maximumFlyingTime},
    {"Fall.MaximumFallingProbability", &A::maximumFallingProbability},
    {"Finish.DecelerationFactor", &A::finishDecelerationFactor},
    {"Finish.CloseUp", &A::finishCloseUp},
    {"Fall.MinimumFlyingTimeForFallingPossibility", &A::minimumFlyingTimeForFallingPossibility},
    {"Camera.CoefAjustCameraAt", &A::coefAjustCameraAt},
    {"Model.ModelOffset", &A::modelOffset},
    {"Model.RaysYOffsetFromAnkle", &A::raysYOffsetFromAnkle},
    {"Model.RayOriginToSki", &A::rayOriginToSki},
    {"Model.RearSkiLength", &A::rearSkiLength},
    {"Model.FrontSkiLength", &A::frontSkiLength},
    {"Model.MaxRearAngle", &A::maxRearAngle},
    {"Model.MaxAnkleAngle", &A::maxAnkleAngle},
    {"Model.ContactSmoothSpeed", &A::contactSmoothSpeed},
    {"Network.MaxToleratedDistanceInMeters", &A::maxToleratedDistanceInMeters},
    {"MotionBlur.MinimumBlur", &A::minimumBlur},
    {"MotionBlur.MaxSpeedInducedBlur", &A::maxSpeedInducedBlur},
    {"MotionBlur.BoostBlurAddition", &A::boostBlurAddition},
    {"MotionBlur.MinBlurSpeedKMH", &A::minBlurSpeedKMH},
    {"MotionBlur.MaxBlurSpeedKMH", &A::maxBlurSpeedKMH},
    {"MotionBlur.BlurLossPerSecond", &A::blurLossPerSecond},
};

const IntegerSource kIntegerSources[] = {
    {"Locators.BranchingZoneSize", &A::branchingZoneSize},
    {"Network.MaxToleratedLagInMs", &A::maxToleratedLagInMs},
};

const BooleanSource kBooleanSources[] = {
    {"Model.EnableRearSmoothing", &A::enableRearSmoothing},
    {"Model.EnableSkisOutOfTheSnow", &A::enableSkisOutOfTheSnow},
};

// Global paths, in the order of AlpenaLuaAccessor::Reference.
const char* const kReferenceSources[A::ReferenceCount] = {
    "Alpena", "Alpena.Locators", "AnimTransitions", "CollisionTriggerManager", "Alpena.Sound",
    "Alpena.RestartTrack", "Alpena.OnPlayerFall",
    "GetCentrifugeForce", "GetAbsorbTurnCoeff", "GetNaturalAbsorbSpeed", "GetBatoningStrength",
    "GetStartingImpulseStrength", "GetSuperStartImpulseStrength", "GetFlyingFriction", "GetSlowdownFriction",
    "GetSlidingFriction", "GetSchussFriction", "GetNearMissFriction", "GetRecoveryTime", "GetTurnSpeed",
    "AnimTransitions.SetWeight", "AnimTransitions.ForceWeight", "ResetPowerAnims",
    "AnimTransitions.StopAllTransitionsForAgent",
    "ComputeAnims", "RebootDeadeningAnimation", "InvertDeadeningAnimation", "StartGateMissedAnimation",
    "StartGateNearMissedLeftAnimation", "StartGateNearMissedRightAnimation",
    "Alpena.TriggerSuperStartTrick", "Respawn", "Alpena.Locators.GetLocatorBranches", "RaceCameraController",
    "CollisionTriggerManager.Compute", "Alpena.LocalCheckpointPassed", "Alpena.LocalCheckpointMissed",
    "Alpena.Sound.OnFrontFall", "Alpena.Sound.OnLowSpeedFall", "Alpena.Sound.OnBackFall",
};

// Walks dotted paths from the globals; a table missing on the way is
// logged once per load and the path reads nil.
class PathReader
{
public:
    explicit PathReader(LuaPlus::LuaState* state) : state(state) {}

    // For GameDesigners.Physics.MaxSlowFallSpeed the first dot is at 13: the global GameDesigners
    // is fetched, then Physics from 14 up to the dot at 21, then the rest. Each turn checks that
    // the value so far is a table before indexing it. The last value is returned unchecked, so a
    // missing leaf gives nil with no warning.
    LuaPlus::LuaObject Read(const std::string& path)
    {
        std::size_t start = 0;
        std::size_t dot = path.find('.');
        LuaPlus::LuaObject value = state->GetGlobal(path.substr(0, dot).c_str());
        while (dot != std::string::npos) {
            const std::string table = path.substr(0, dot);
            if (!value.IsTable()) {
                // The key is the whole prefix, such as GameDesigners.Physics, so tables of the
                // same name under different parents warn separately.
                if (warned.insert(table).second)
                    SYS_LOG_WARN(GetLogger(), "AlpenaLuaAccessor",
                                 "Missing Lua table %s: its design values read 0 and its references stay empty",
                                 table.c_str());
                return LuaPlus::LuaObject();
            }
            start = dot + 1;
            dot = path.find('.', start);
            value = value.GetByName(path.substr(start, dot == std::string::npos ? dot : dot - start).c_str());
        }
        return value;
    }

private:
    LuaPlus::LuaState* state;
    // A table missing for one value is missing for its neighbours too.
    std::set<std::string> warned;
};

float ToFloat(const LuaPlus::LuaObject& value)
{
    // Infinity and NaN pass through, so a caller that needs finite numbers tests for them, as
    // ReadCourse does.
    return value.IsNumber() ? static_cast<float>(value.GetNumber()) : 0.0f;
}

std::int32_t ToInteger(const LuaPlus::LuaObject& value)
{
    if (!value.IsNumber())
        return 0;
    // Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamping below comes
    // before the cast because converting a double outside the integer's range is undefined; NaN
    // would fail both comparisons and needs its own test.
    const double number = std::trunc(value.GetNumber());
    if (std::isnan(number))
        return 0;
    if (number <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (number >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(number);
}

bool ToBoolean(const LuaPlus::LuaObject& value)
{
    // Follows Lua's truth rule: the number 0 counts as true, and just nil and false are false.
    return value.IsBoolean() ? value.GetBoolean() : !value.IsNil();
}

} // namespace

void AlpenaLuaAccessor::ReadCourse(const LuaPlus::LuaObject& designers)
{
    // Cleared first, so that an early return leaves the course off even if an earlier load had set
    // it. The edges may be partly overwritten by then, so course has meaning only while hasCourse
    // is true.
    hasCourse = false;
    const LuaPlus::LuaObject table = designers.IsTable() ? designers.GetByName("Course") : LuaPlus::LuaObject();
    // Having no Course entry is allowed and returns quietly; an entry that isn't a table reads nil
    // for MinX and gets the warning below.
    if (table.IsNil())
        return;
    float* const edges[] = {&course.minX, &course.maxX, &course.minZ, &course.maxZ};
    const char* const names[] = {"MinX", "MaxX", "MinZ", "MaxZ"};
    for (int i = 0; i < 4; ++i) {
        const LuaPlus::LuaObject value = table.IsTable() ? table.GetByName(names[i]) : LuaPlus::LuaObject();
        const float edge = ToFloat(value);
        // NaN has to be stopped here: it would make the comparisons after the loop false and pass
        // for a valid edge.
        if (!value.IsNumber() || !std::isfinite(edge)) {
            SYS_LOG_WARN(GetLogger(), "AlpenaLuaAccessor", "GameDesigners.Course.%s is not a number: the course has no edges",
                         names[i]);
            return;
        }
        *edges[i] = edge;
    }
    if (course.minX >= course.maxX || course.minZ >= course.maxZ) {
        SYS_LOG_WARN(GetLogger(), "AlpenaLuaAccessor", "GameDesigners.Course encloses nothing: the course has no edges");
        return;
    }
    hasCourse = true;
}

AlpenaLuaAccessor::AlpenaLuaAccessor() = default;

AlpenaLuaAccessor::~AlpenaLuaAccessor()
{
    // The blur manager must not read a destroyed record.
    MotionBlurManager::Forget(this);
}

void AlpenaLuaAccessor::Load(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    // One reader serves the whole load, since its set of warned tables is what limits each to one
    // message.
    PathReader reader(state);
    const std::string root = "GameDesigners.";
    for (const FloatSource& source : kFloatSources)
        this->*source.value = ToFloat(reader.Read(root + source.path));
    for (const IntegerSource& source : kIntegerSources)
        this->*source.value = ToInteger(reader.Read(root + source.path));
    for (const BooleanSource& source : kBooleanSources)
        this->*source.value = ToBoolean(reader.Read(root + source.path));
    ReadCourse(reader.Read("GameDesigners"));
    // Must follow the float loop, which has just read the speed; 20 gives 400.
    maximumBounceSpeedSquared = maximumBounceSpeed * maximumBounceSpeed;
    physicsStep = kPhysicsStep;
    // The enum value is the index into the path list, so both must change together; an enumerator
    // added without a path would leave a null pointer to build a std::string from.
    for (std::size_t i = 0; i < ReferenceCount; ++i)
        references[i] = reader.Read(kReferenceSources[i]);
    // Set even when tables were missing, so the defaults stay until Load runs again.
    loaded = true;
}

} // namespace Alpena
