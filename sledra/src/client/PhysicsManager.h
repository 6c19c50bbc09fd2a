#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/sys/Symbol.h"

namespace LSD {
class PhysicElement;
}

namespace LuaPlus {
class LuaObject;
}

namespace Sledra {

class SledPhysics;

// The clock of the race's physics: whole fixed steps out of the frame time,
// all sleds in lock-step, the local sled's per-step events and its start
// acceleration window.
class PhysicsManager : public virtual LuaPlus::Bound
{
public:
    PhysicsManager();
    virtual ~PhysicsManager();

    // The element of that name in the current level; a name no element
    // bears is logged and registers nothing. A sled already under the name
    // is deleted and replaced.
    virtual void RegisterSled(const LuaPlus::LuaObject& table, const std::string& elementName, bool isLocal,
                              bool isFollowed);
    // Takes an already made sled (tests, and the named registration).
    void AddSled(SYS::Symbol name, std::unique_ptr<SledPhysics> sled, bool isLocal);
    virtual void ClearAllSleds();
    virtual void Update(float seconds);
    // "Step" from a script: one fixed step of every sled, the frame's own
    // stepping stopped; returns the step's length in seconds.
    double StepFromScript();
    virtual bool IsComputing() const { return computing; }
    // Both clocks from zero, the acceleration window open.
    virtual void ResumeComputing();
    virtual void StopComputing() { computing = false; }
    // A speed that is not a finite number is refused: it would reach the
    // step count as NaN or infinity.
    virtual void SetSpeed(float value);
    virtual float GetSpeed() const { return speed; }
    virtual void FlushAccumulatedDt() { accumulated = 0.0f; }
    virtual void SetFollowingTarget(bool value) { followingTarget = value; }
    virtual bool IsStepByStepEnabled() const { return stepByStep; }
    virtual void EnableStepByStep(bool value) { stepByStep = value; }
    // "PhysicsManager" in the engine's table.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& engineTable);
    virtual SledPhysics* GetCurrentSled() const { return currentSled; }
    virtual SledPhysics* GetSledFromId(SYS::Symbol name) const;

    void Resume() { ResumeComputing(); }
    void Stop() { StopComputing(); }
    float GetAccumulatedTime() const { return accumulated; }
    float GetSimulatedTime() const { return simulated; }
    std::uint32_t GetLastStepCount() const { return lastSteps; }
    // The local sled's element and the last locator it passed.
    LSD::PhysicElement* GetCurrentSledElement() const;
    std::uint32_t GetCurrentPrevLocatorIndex() const;
    // The track's locators the sleds follow.
    double GetLocatorCount() const;

private:
    void StepOnce();

    std::map<SYS::Symbol, std::unique_ptr<SledPhysics>> sleds;
    SledPhysics* currentSled = nullptr;
    bool computing = false;
    float speed = 1.0f;
    bool stepByStep = false;
    bool followingTarget = false;
    float accumulated = 0.0f;
    float simulated = 0.0f;
    bool accelerationWindow = true;
    std::uint32_t lastSteps = 0;
};

} // namespace Sledra
