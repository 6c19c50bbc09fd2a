#pragma once

#include <string>

#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace LSD { class PhysicElement; }

namespace Zandor {

// O + S·t + G·t²/2, single precision per component (t² in double).
SPM::V3d ComputeBallisticPos(const SPM::V3d& origin, const SPM::V3d& speed, const SPM::V3d& gravity, double t);

// What a jump carries from the wait to the flight: the events' names and
// timing, and the flight's and the landing's speeds.
struct JumpValues
{
    std::string eventSource;
    std::string eventDest;
    SPM::V3d jumpSpeed;
    double waitDuration = 0.0;
    double impulseAnimDuration = 0.0;
    double climbingDuration = 0.0;
    double takeBallAnimDuration = 0.0;
    std::string startTakeBallEventName;
    std::string jumpImpulseEventName;
    double landingAnimDuration = 0.0;
    double landingAnimDate = 0.0;
    SPM::V3d gravity;
    SPM::V3d landingSpeed;
};

// The target a LookAtPos step faces and hands to its next step.
struct LookAtPosTarget
{
    virtual ~LookAtPosTarget() = default;
    SPM::V3d posToLookAt;
};

// The element a LookAtElement step faces (not owned) and hands on.
struct LookAtElementTarget
{
    virtual ~LookAtElementTarget() = default;
    LSD::PhysicElement* elementToLookAt = nullptr;
};

// Standing at the take-off point until the jump's impulse.
class WaitBeforeJumpFunction : public TrajectoryFunction
{
public:
    explicit WaitBeforeJumpFunction(const std::string& name = "WaitBeforeJumpFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    virtual void Reset(const LuaPlus::LuaObject& table);
    void Setup(const JumpValues& values, const SPM::V3d& origin);
    // The running engine's impulsion with these values; null without one.
    virtual GT::TrajectoryFunction* CreateNextFunction() const;

    const JumpValues& GetValues() const { return values; }

protected:
    virtual const char* GetNextFunctionName() const { return "JumpImpulsionFunction"; }
    virtual void HandOver(GT::TrajectoryFunction&) const {}

private:
    JumpValues values;
};

// Still on the ground during the impulse animation.
class JumpImpulsionFunction : public TrajectoryFunction
{
public:
    explicit JumpImpulsionFunction(const std::string& name = "JumpImpulsionFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    virtual void Reset(const LuaPlus::LuaObject& table);
    // The wait duration plays no part.
    void Setup(const JumpValues& values, const SPM::V3d& origin);
    // The running engine's flight with these values; null without one.
    virtual GT::TrajectoryFunction* CreateNextFunction() const;

    const JumpValues& GetValues() const { return values; }
    const std::string& GetJumpImpulseEventName() const { return values.jumpImpulseEventName; }

protected:
    virtual const char* GetNextFunctionName() const { return "JumpFunction"; }
    virtual void HandOver(GT::TrajectoryFunction&) const {}

private:
    JumpValues values;
};

// The ballistic flight from the take-off point; the jump speed is the
// origin speed.
class JumpFunction : public TrajectoryFunction
{
public:
    explicit JumpFunction(const std::string& name = "JumpFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanEndATrajectory() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    virtual void Reset(const LuaPlus::LuaObject& table);
    // values.jumpSpeed becomes the origin speed; wait, impulse and
    // jump-impulse name are not kept.
    void Setup(const JumpValues& values, const SPM::V3d& origin);
    // Local time at which the height is back to the origin's; -1 for none.
    double GetLandingTime() const;

    const JumpValues& GetValues() const { return values; }
    const SPM::V3d& GetGravity() const { return values.gravity; }
    const SPM::V3d& GetLandingSpeed() const { return values.landingSpeed; }

private:
    JumpValues values;
};

// A short straight slide after the flight.
class LandingFunction : public TrajectoryFunction
{
public:
    explicit LandingFunction(const std::string& name = "LandingFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    void Setup(const std::string& eventSource, const std::string& eventDest, double landingAnimDuration,
               const SPM::V3d& direction, const SPM::V3d& origin, const SPM::V3d& landingSpeed);

    const std::string& GetEventSource() const { return eventSource; }
    const std::string& GetEventDest() const { return eventDest; }
    double GetLandingAnimDuration() const { return landingAnimDuration; }
    const SPM::V3d& GetDirection() const { return direction; }

private:
    std::string eventSource;
    std::string eventDest;
    double landingAnimDuration = 0.0;
    SPM::V3d direction;
};

// The steps facing a fixed position from their origin.
template <class Step>
class LookAtPosStep : public Step, public LookAtPosTarget
{
public:
    using Step::Step;
    SPM::V3d ComputeDirection(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Reset(const LuaPlus::LuaObject& table) override;
    const SPM::V3d& GetPosToLookAt() const { return posToLookAt; }
};

// The steps facing an element's body from their origin.
template <class Step>
class LookAtElementStep : public Step, public LookAtElementTarget
{
public:
    using Step::Step;
    SPM::V3d ComputeDirection(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Reset(const LuaPlus::LuaObject& table) override;
    LSD::PhysicElement* GetElementToLookAt() const { return elementToLookAt; }
};

class WaitBeforeJumpLookAtPosFunction : public LookAtPosStep<WaitBeforeJumpFunction>
{
public:
    explicit WaitBeforeJumpLookAtPosFunction(const std::string& name = "WaitBeforeJumpLookAtPosFunction");

protected:
    const char* GetNextFunctionName() const override { return "JumpImpulsionLookAtPosFunction"; }
    void HandOver(GT::TrajectoryFunction& next) const override;
};

class WaitBeforeJumpLookAtElementFunction : public LookAtElementStep<WaitBeforeJumpFunction>
{
public:
    explicit WaitBeforeJumpLookAtElementFunction(const std::string& name = "WaitBeforeJumpLookAtElementFunction");

protected:
    const char* GetNextFunctionName() const override { return "JumpImpulsionLookAtElementFunction"; }
    void HandOver(GT::TrajectoryFunction& next) const override;
};

class JumpImpulsionLookAtPosFunction : public LookAtPosStep<JumpImpulsionFunction>
{
public:
    explicit JumpImpulsionLookAtPosFunction(const std::string& name = "JumpImpulsionLookAtPosFunction");

protected:
    const char* GetNextFunctionName() const override { return "JumpLookAtPosFunction"; }
    void HandOver(GT::TrajectoryFunction& next) const override;
};

class JumpImpulsionLookAtElementFunction : public LookAtElementStep<JumpImpulsionFunction>
{
public:
    explicit JumpImpulsionLookAtElementFunction(const std::string& name = "JumpImpulsionLookAtElementFunction");

protected:
    const char* GetNextFunctionName() const override { return "JumpLookAtElementFunction"; }
    void HandOver(GT::TrajectoryFunction& next) const override;
};

class JumpLookAtPosFunction : public LookAtPosStep<JumpFunction>
{
public:
    explicit JumpLookAtPosFunction(const std::string& name = "JumpLookAtPosFunction");
};

class JumpLookAtElementFunction : public LookAtElementStep<JumpFunction>
{
public:
    explicit JumpLookAtElementFunction(const std::string& name = "JumpLookAtElementFunction");
};

} // namespace Zandor
