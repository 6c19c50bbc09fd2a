/*
 * Reads a stroke or a bounce from a script table and works out the speed with which the ball
 * leaves a bounce.
 */
#include "racqel/src/common/BallParameters.h"

#include "racqel/src/common/DesignScript.h"
#include "library/dev/src/spm/Mtx3.h"

namespace Racqel {
namespace Common {

void BallInitialParameters::FromLua(const LuaPlus::LuaObject& table)
{
    SP = GetVectorField(table, "SP");
    EP = GetVectorField(table, "EP");
    effectStrength = GetFloatField(table, "effectStrength");
    effect = GetInt32Field(table, "effect");
    type = GetInt32Field(table, "type");
    zone = GetInt32Field(table, "zone");
    strikeHitPowerValue = GetFloatField(table, "strikeHitPowerValue");
    lobbedBadHit = GetBoolField(table, "lobbedBadHit");
    // Replaces the default of 1 even when the key is missing; the 0 it then reads makes
    // BallLobFunction::SetStroke refuse the lob.
    lobTimeScale = GetFloatField(table, "lobTimeScale");
    collidesWithNet = GetBoolField(table, "collidesWithNet");
    isLetAllowed = GetBoolField(table, "isLetAllowed");
    maxRebounds = GetInt32Field(table, "maxRebounds");
}

bool BallInitialParameters::IsLob() const
{
    // The zone tests mirror those by which BallLobFunction::SetStroke picks the lob kind, so the
    // two have to change together.
    return effect == kEffectLob || zone == 4 || (lobbedBadHit && (zone == 2 || zone == 5));
}

void BallReboundParameters::FromLua(const LuaPlus::LuaObject& table)
{
    pos = GetVectorField(table, "pos");
    speed = GetVectorField(table, "speed");
    effectAngle = GetFloatField(table, "effectAngle");
    effectRoll = GetFloatField(table, "effectRoll");
    restitutionCoeff = GetFloatField(table, "restitutionCoeff");
    normal = GetVectorField(table, "normal");
    reboundCount = GetInt32Field(table, "reboundCount");
    collidesWithNet = GetBoolField(table, "collidesWithNet");
    maxRebounds = GetInt32Field(table, "maxRebounds");
    isLetRebound = GetBoolField(table, "isLetRebound");
    isLetAllowed = GetBoolField(table, "isLetAllowed");
}

SPM::V3d BallReboundParameters::ComputeReboundSpeed() const
{
    // Expects a unit normal. Taking away 1 + restitution times the normal part reverses it: speed
    // (1000, -500, 0), normal up and restitution 0.7 give k = -850 and w = (1000, 350, 0).
    const float k = SPM::V3d::Dot(speed, normal) * (restitutionCoeff + 1.0f);
    SPM::V3d w = speed - normal * k;
    if (effectAngle != 0.0f) {
        SPM::Mtx3 rotation;
        rotation.SetFromAxisAngle(normal, effectAngle);
        w = w * rotation;
    }
    if (effectRoll != 0.0f) {
        // Only the part along the surface is scaled, so a roll of -0.2 takes 1000 to 800 and
        // leaves the 350 upwards alone.
        const SPM::V3d along = w - normal * SPM::V3d::Dot(normal, w);
        w = w + along * effectRoll;
    }
    return w;
}

} // namespace Common
} // namespace Racqel
