#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/luaplus/LuaObject.h"

namespace LuaPlus { class LuaState; }

namespace Alpena {

// The race's design parameters, read from the scripts' "GameDesigners" once
// per race: the numbers as plain values, the functions and tables the native
// code calls as kept Lua references.
class AlpenaLuaAccessor
{
public:
    // 1/60 s in single precision.
    static constexpr float kPhysicsStep = 0.016666669f;

    // The kept references, in reading order.
    enum Reference : std::size_t {
        ScriptTable, Locators, AnimTransitions, CollisionTriggerManager, Sound, RestartTrack, OnPlayerFall,
        GetCentrifugeForce, GetAbsorbTurnCoeff, GetNaturalAbsorbSpeed, GetBatoningStrength,
        GetStartingImpulseStrength, GetSuperStartImpulseStrength, GetFlyingFriction, GetSlowdownFriction,
        GetSlidingFriction, GetSchussFriction, GetNearMissFriction, GetRecoveryTime, GetTurnSpeed,
        SetWeight, ForceWeight, ResetPowerAnims, StopAllTransitionsForAgent,
        ComputeAnims, RebootDeadeningAnimation, InvertDeadeningAnimation, StartGateMissedAnimation,
        StartGateNearMissedLeftAnimation, StartGateNearMissedRightAnimation,
        TriggerSuperStartTrick, Respawn, GetLocatorBranches, RaceCameraControllerTable,
        CollisionTriggerCompute, LocalCheckpointPassed, LocalCheckpointMissed,
        OnFrontFall, OnLowSpeedFall, OnBackFall,
        ReferenceCount
    };

    AlpenaLuaAccessor();
    virtual ~AlpenaLuaAccessor();

    // Reads every value and reference from the state's globals. A missing
    // table is logged once (WARN); its values read 0 or false and its
    // references stay empty.
    void Load(LuaPlus::LuaState* state);
    bool IsLoaded() const { return loaded; }
    // The next use reads the scripts again.
    void ClearLoaded() { loaded = false; }

    const LuaPlus::LuaObject& Get(Reference reference) const { return references[reference]; }

    float flyingTurnSpeed = 0;
    float fallingTurnSpeed = 0;
    float coupDeBatoningSpeedThreshold = 0;
    float movingSpeedThreshold = 0;
    float fallingLandingAngleSide = 0;
    float maxSlowFallSpeed = 0;
    float turnAttenuation = 0;
    float fallingSpeedThreshold = 0;
    float deadeningAbsorbSpeed = 0;
    float cxThreshold = 0;
    float flyingMaximumPitchDecrease = 0;
    float flyingPitchDecreaseSpeed = 0;
    float borderRebound = 0;
    float maximumBounceSpeed = 0;
    float maximumBounceSpeedSquared = 0;
    float turnSpeedModifier = 0;
    float maximumFlyingTime = 0;
    float maximumFallingProbability = 0;
    float finishDecelerationFactor = 0;
    float finishCloseUp = 0;
    float minimumFlyingTimeForFallingPossibility = 0;
    float coefAjustCameraAt = 0;
    float modelOffset = 0;
    float physicsStep = 0;
    std::int32_t branchingZoneSize = 0;
    float raysYOffsetFromAnkle = 0;
    float rayOriginToSki = 0;
    float rearSkiLength = 0;
    float frontSkiLength = 0;
    float maxRearAngle = 0;
    float maxAnkleAngle = 0;
    bool enableRearSmoothing = false;
    float contactSmoothSpeed = 0;
    bool enableSkisOutOfTheSnow = false;
    std::int32_t maxToleratedLagInMs = 0;
    float maxToleratedDistanceInMeters = 0;
    float minimumBlur = 0;
    float maxSpeedInducedBlur = 0;
    float boostBlurAddition = 0;
    float minBlurSpeedKMH = 0;
    float maxBlurSpeedKMH = 0;
    float blurLossPerSecond = 0;
    // The course's edges in world centimetres, where the drawn slope ends
    // ("Course": MinX, MaxX, MinZ, MaxZ); without that table the slope has none.
    struct Course
    {
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    };
    bool hasCourse = false;
    Course course;

private:
    void ReadCourse(const LuaPlus::LuaObject& designers);

    std::array<LuaPlus::LuaObject, ReferenceCount> references;
    bool loaded = false;
};

} // namespace Alpena
