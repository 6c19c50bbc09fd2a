#pragma once

#include <cstdint>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

namespace LuaPlus { class LuaState; }

namespace Racqel {
namespace Common {

// The court of a tennis level as the ball's collisions read it: net, let
// band, how the surfaces give the ball back, and where the walls stand
// (centimetres). Its values stay 0 until a script initializes them.
class Court : public virtual LuaPlus::Bound
{
public:
    Court();
    virtual ~Court();
    Court(const Court&) = delete;
    Court& operator=(const Court&) = delete;

    // A new table whose "__object" is the court, with the court's methods.
    void RegisterLua(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }

    // "NetHeight" and "LetZoneSize" of the first table, the nine physics keys
    // of the second; missing or non-number values read 0.
    void InitializeFromParameters(const LuaPlus::LuaObject& dimensions, const LuaPlus::LuaObject& physics);

    int32_t GetNetHeight() const { return netHeight; }
    int32_t GetLetZoneSize() const { return letZoneSize; }
    float GetNetRestitution() const { return netRestitution; }
    float GetNetRoll() const { return netRoll; }
    float GetNetRestitutionForLet() const { return netRestitutionForLet; }
    float GetNetRollForLet() const { return netRollForLet; }
    float GetCourtRestitution() const { return courtRestitution; }
    float GetCourtRollEffect() const { return courtRollEffect; }
    float GetWallRestitution() const { return wallRestitution; }
    // x the side walls, y 0, z the back walls.
    const SPM::V3d& GetWallDistances() const { return wallDistances; }
    // Of axis 0 .. 2; any other axis gives 0.
    float GetWallDistance(int axis) const;

private:
    double GetWallDistanceLua(double axis) const;

    LuaPlus::LuaObject luaTable;
    int32_t netHeight = 0;
    int32_t letZoneSize = 0;
    float netRestitution = 0.0f;
    float netRoll = 0.0f;
    float netRestitutionForLet = 0.0f;
    float netRollForLet = 0.0f;
    float courtRestitution = 0.0f;
    float courtRollEffect = 0.0f;
    float wallRestitution = 0.0f;
    SPM::V3d wallDistances;
};

} // namespace Common
} // namespace Racqel
