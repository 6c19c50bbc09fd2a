#pragma once

#include <cstdint>

#include "library/dev/src/gametools/MotionBlurRamp.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Singleton.h"

namespace LSD {
class Element;
}

namespace Sledra {

class GameEngine;
class Network;

// F(v) = solid + semifluid v + fluid v^2 along the law's axis (m/s).
struct FrictionLaw
{
    float solid = 0.0f;
    float semifluid = 0.0f;
    float fluid = 0.0f;
};

// The race's game-design values, read once per race.
struct Tuning
{
    float lateralCollisionDistance = 0.0f;
    float lateralNearCollisionDistance = 0.0f;
    std::int32_t MinTimeBetweenTwoBorderTouchInMs = 0;
    float FinishFrictionFactor = 0.0f;
    float FinishSpeedInKMH = 0.0f;
    float elasticity = 0.0f;
    SPM::V3d gravity;
    float WaitDurationBeforeAcceleration = 0.0f;
    float AccelerationPhaseDuration = 0.0f;
    float MotionBlurMinimumBlur = 0.0f;
    float MotionBlurMaxSpeedInducedBlur = 0.0f;
    float MotionBlurMinBlurSpeedKMH = 0.0f;
    float MotionBlurMaxBlurSpeedKMH = 0.0f;
    float MotionBlurBoostBlurAddition = 0.0f;
    float MotionBlurBlurLossPerSecond = 0.0f;
    float AerodynamismInfluence = 0.0f;
    float SuperCollision = 0.0f;
    float RelocationPeriodicityInMs = 0.0f;
    float InterpolationTimeMs = 0.0f;
    float MaxDistanceBeforeTeleportInMeters = 0.0f;
    float InterpolationSpeedIncrementInMetersPerFrame = 0.0f;
    FrictionLaw frontal;
    FrictionLaw lateral;
    FrictionLaw wall;
};

// The bridge to the race scripts: the tuning record and the Lua functions
// the native code calls during the race. One while a race engine holds it.
class LuaInterface : public SYS::Singleton<LuaInterface>
{
public:
    ~LuaInterface() override;

    // Reads the references and values in their fixed order from the global
    // state of `state`; a Lua error is logged and keeps what was read before.
    void LoadFromLua(GameEngine* engine, LuaPlus::LuaState* state);

    // "CollisionTriggerManager":Compute(); raises when it is not a function.
    void ComputeCollisionTriggers();
    // "InterfaceHelper":UpdateCollisionWidgets(touched, near, left), then
    // "Sounds":UpdateBorderAlert(near and not touched, left, distance).
    void UpdateBorderAlert(bool touched, bool near, bool left, float distanceCm);
    // "Sounds":OnBorderImpact(element, left, km/h).
    void OnBorderImpact(LSD::Element* sled, bool left, float speedKmh);
    // The element of the avatar's sled; null when the script gives none.
    LSD::Element* GetSledFromId(std::uint32_t avatarId);
    // GameEngine.Network:ApplyRemoteInputs{avatarId, inputs}, when present.
    void ApplyRemoteInputs(Network& network, std::uint32_t avatarId, std::uint8_t inputs);

    const Tuning& GetTuning() const { return tuning; }
    // The six motion blur values of the tuning, refreshed at every load; the
    // blur manager points at it while a followed sled runs.
    const GameTools::MotionBlurRamp& GetMotionBlurRamp() const { return motionBlurRamp; }
    GameEngine* GetGameEngine() const { return engine; }
    const LuaPlus::LuaObject& GetSledraTable() const { return sledra; }

private:
    friend class SYS::Singleton<LuaInterface>;
    LuaInterface();

    void Read(LuaPlus::LuaState* state);

    GameEngine* engine = nullptr;
    Tuning tuning;
    GameTools::MotionBlurRamp motionBlurRamp;
    LuaPlus::LuaObject sledra;
    LuaPlus::LuaObject collisionTriggerManager;
    LuaPlus::LuaObject interfaceHelper;
    LuaPlus::LuaObject sounds;
    LuaPlus::LuaObject getSledFromId;
    LuaPlus::LuaObject compute;
    LuaPlus::LuaObject updateCollisionWidgets;
    LuaPlus::LuaObject updateBorderAlert;
    LuaPlus::LuaObject onBorderImpact;
    LuaPlus::LuaObject spare;
};

} // namespace Sledra
