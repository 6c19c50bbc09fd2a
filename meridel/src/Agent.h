#pragma once

#include <cstdint>
#include <string>

#include <boost/optional.hpp>
#include <lua.hpp>

#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Symbol.h"

namespace LuaPlus {
class LuaState;
}

namespace Meridel {

class IdleAnimationComponent;

// A character of the city: slides along the ground under its scripts'
// physics step, walks to targets (set by a script or clicked), and shows
// its name, title and club above its head.
class Agent : public LSD::Agent
{
public:
    // Shared by every city agent's target walking.
    static float& SharedWalkingSpeed();
    // Milliseconds of a steady clock; tests replace it.
    using Clock = uint32_t (*)();
    static void SetStallClock(Clock clock);

    Agent(LSD::LoaderInformationInterface& information, LSD::GameComputationsInterface* computations,
          LSD::GameRenderInterface* render);
    ~Agent() override;

    LuaPlus::LuaObject CreateLuaObject(LuaPlus::LuaObject& parent) override;
    // The name billboard and the look-at-player behaviour, once the model is ready.
    // Name billboard, look-at component and body shape of a ready model.
    void OnModelLoaded() override;

    virtual void SetTargetPosition(const SPM::V3d& position);
    virtual void SetTargetAngle(const SPM::V3d& angle);
    // Steps at or below zero run no step.
    virtual void ComputePhysic(LuaPlus::LuaState* state, int steps, float factor, bool force);
    virtual void SetTargetPosLua(const SPM::V3d& position) { SetTargetPosition(position); }
    virtual void SetTargetAngleLua(const SPM::V3d& angle) { SetTargetAngle(angle); }
    virtual void SetPointAndClickMode(bool value) { pointAndClick = value; }
    virtual bool IsInPointAndClickMode() const { return pointAndClick; }
    // Distance 0 means 75.
    virtual void OneStepBack(const SPM::V3d& direction, int distance);
    // Distance moved over the last quarter second; 50 while a window runs.
    virtual float SampleStall(const SPM::V3d& position);
    virtual void FadeClickMarker(float distance);
    virtual void HideClickMarker();
    virtual float WalkTowardTarget(const SPM::V3d& position, SPM::V3d& velocity, float speed, float distance);
    virtual float ArriveAtTarget(SPM::V3d& position, float moved, float& speed, bool force);
    virtual void OnTriggerContact(const LSD::TracedContact& contact);
    virtual void OnCheckPointReached(LSD::Element& checkPoint);

    void UpdateBillboard();
    void SetClubName(const std::string& value) { clubName = value; }
    void SetAvatarTitle(const std::string& value) { avatarTitle = value; }
    void ForceNextPhysicFrame() { forceNextPhysicFrame = true; }

    float GetMoveMaxDistance() const { return moveMaxDistance; }
    void SetMoveMaxDistance(float value) { moveMaxDistance = value; }
    const boost::optional<SPM::V3d>& GetTargetPosition() const { return targetPosition; }
    const boost::optional<SPM::V3d>& GetTargetAngle() const { return targetAngle; }
    SYS::Symbol GetCurrentZone() const { return currentZone; }
    bool IsNextPhysicFrameForced() const { return forceNextPhysicFrame; }
    IdleAnimationComponent* GetIdleAnimation() const { return idleAnimation; }

protected:
    // When the last progress sample was taken; 0 before the first.
    uint32_t GetSampleTime() const { return sampleTime; }
    // Now on the clock the progress samples are taken by.
    static uint32_t StallNow();

private:
    // The ground under the "Body_Ray" geom lifts p and names the zone.
    void GroundStep(SPM::V3d& p);
    // Walls around the "Body_Box" geom push p out; the first trigger touched
    // is returned.
    bool PushOutStep(SPM::V3d& p, LSD::TracedContact& trigger);
    void PlaceBody(const SPM::V3d& p);
    // MuscularShape to the model, Height to the body.
    void ShapeBody();
    void TakeBodyMatrix();
    PHY::Geoms::Geom* FindGeomNamed(const std::string& name) const;

    static int LuaComputePhysic(Agent& agent, lua_State* L);
    static int LuaSetTargetPos(Agent& agent, lua_State* L);
    static int LuaSetTargetAngle(Agent& agent, lua_State* L);
    static int LuaOneStepBack(Agent& agent, lua_State* L);
    static int LuaSetClubName(Agent& agent, lua_State* L);
    static int LuaSetAvatarTitle(Agent& agent, lua_State* L);
    static int LuaUpdateBillboard(Agent& agent, lua_State* L);
    static int LuaForceNextPhysicFrame(Agent& agent, lua_State* L);

    float moveMaxDistance = 2000.0f;
    bool pointAndClick = false;
    LuaPlus::LuaState* luaState = nullptr;
    boost::optional<SPM::V3d> targetPosition;
    boost::optional<SPM::V3d> targetAngle;
    uint32_t sampleTime = 0;
    SPM::V3d samplePosition;
    std::string clubName;
    std::string avatarTitle;
    SYS::Symbol currentZone;
    bool forceNextPhysicFrame = true;
    IdleAnimationComponent* idleAnimation = nullptr;
};

} // namespace Meridel
