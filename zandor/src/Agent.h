#pragma once

#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "zandor/src/Pathfinder.h"

namespace LuaPlus { class LuaState; }

namespace Zandor {

class AgentDispatcher;
class Factory;
class HsmGhost;

// A player's element: the ball game's "Avatar" elements carry the ghost
// agent that animates them, the head look-at of the animation's head IK,
// the player's pathfinder and the aura of the ball holder.
class Agent : public LSD::Agent
{
public:
    using LSD::Agent::Agent;
    // The ghost's holder no longer reaches an element the level deleted; the
    // pathfinder goes before the character element.
    ~Agent() override;

    // The pathfinder's table first, then the element's.
    LuaPlus::LuaObject CreateLuaObject(LuaPlus::LuaObject& parent) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // Creates the ghost of this element, registered and pending its states.
    HsmGhost* CreateHsmGhost(AgentDispatcher& dispatcher, Factory& factory, LuaPlus::LuaState* state);

    struct HeadAngles
    {
        double yaw = 0.0;
        double pitch = 0.0;
    };
    // The target as normalised head angles, ±1 a quarter turn; the neck hot
    // point gives the animated head (identity without one).
    HeadAngles ComputeHeadIkLookAtPos(const SPM::V3d& target) const;
    void SetHeadIKParameters(double minPitchValue, double maxPitchValue, double maxYawValue, double yawMarginValue);
    static SPM::Mtx4x3 SlerpMatrix(const SPM::Mtx4x3& a, const SPM::Mtx4x3& b, double t);
    // An outline where the display has shading effects, else the aura effect.
    static void SetAura(LSD::Element* element, bool on);
    // The display test; a test may put its own.
    using ShadingSupport = bool (*)();
    static void SetShadingSupport(ShadingSupport test);

    Pathfinder& GetPathfinder() { return pathfinder; }
    double GetMinPitch() const { return minPitch; }
    double GetMaxPitch() const { return maxPitch; }
    double GetMaxYaw() const { return maxYaw; }
    double GetYawMargin() const { return yawMargin; }

    // Null once the ghost is deleted.
    HsmGhost* hsmAgent = nullptr;

private:
    Pathfinder pathfinder;
    double minPitch = -1.0;
    double maxPitch = 1.0;
    double maxYaw = 1.0;
    double yawMargin = 0.3;
};

} // namespace Zandor
