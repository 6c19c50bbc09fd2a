#pragma once

#include <cstdint>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

namespace Racqel {
namespace Common {

// Stroke effects and types as the scripts number them.
enum : int32_t
{
    kEffectFlat = 1,
    kEffectTopspin = 2,
    kEffectSlice = 3,
    kEffectDropshot = 4,
    kEffectLob = 5,
    kEffectUnderarm = 6,
};
enum : int32_t
{
    kStrokeServe = 1,
    kStrokeSmash = 2,
    kStrokeGround = 3,
};

// One stroke as the scripts order it.
class BallInitialParameters
{
public:
    virtual ~BallInitialParameters() = default;

    // Every key, unconditionally: a missing one reads 0 or false.
    void FromLua(const LuaPlus::LuaObject& table);
    bool IsLob() const;

    SPM::V3d SP;
    SPM::V3d EP;
    float effectStrength = 0.0f;
    int32_t effect = kEffectFlat;
    int32_t type = kStrokeGround;
    int32_t zone = 3;
    float strikeHitPowerValue = 0.0f;
    bool lobbedBadHit = false;
    float lobTimeScale = 1.0f;
    bool collidesWithNet = true;
    bool isLetAllowed = false;
    int32_t maxRebounds = 1;
};

// One bounce: where, how fast, against which surface, and what the ball
// carries on.
class BallReboundParameters
{
public:
    virtual ~BallReboundParameters() = default;

    void FromLua(const LuaPlus::LuaObject& table);
    void Assign(const BallReboundParameters& other) { *this = other; }
    // The speed right after the bounce.
    SPM::V3d ComputeReboundSpeed() const;

    SPM::V3d pos;
    SPM::V3d speed;
    float effectAngle = 0.0f;
    float effectRoll = 0.0f;
    float restitutionCoeff = 0.0f;
    SPM::V3d normal{0.0f, 1.0f, 0.0f};
    int32_t reboundCount = 0;
    bool collidesWithNet = true;
    int32_t maxRebounds = 1;
    bool isLetRebound = false;
    bool isLetAllowed = false;
};

} // namespace Common
} // namespace Racqel
