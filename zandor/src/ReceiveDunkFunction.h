/*
 * Describes three moves around a dunk as functions of a local time: the wait at the reception
 * point, the dunker's flight and the fall that follows. Each gives position, speed and direction
 * for a time t, and is filled by Setup, either directly or by way of Reset from a Lua table. The
 * wait and the fall receive their origin in Setup, while the dunk needs its origin and origin
 * speed set separately before its results mean anything. Event names are only kept for callers to
 * read and do not enter the computations.
 */
#pragma once

#include <string>

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace LSD { class PhysicElement; }

namespace Zandor {

class HsmGhost;

// Standing at the reception point, turned towards the incoming ball, until
// the take-ball time.
class WaitBeforeReceiveStandFunction : public TrajectoryFunction
{
public:
    explicit WaitBeforeReceiveStandFunction(const std::string& name = "WaitBeforeReceiveStandFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // Replaces the whole state through Setup, the origin included, so it can be called again on a
    // used object.
    void Reset(const LuaPlus::LuaObject& table);
    // Ball and agent are not owned: the script keeps them while it runs.
    void Setup(const std::string& eventSource, const std::string& eventDest, double takeBallTime,
               const std::string& takeBallEventName, LSD::PhysicElement* ball, HsmGhost* agent,
               const SPM::V3d& origin);

    double GetTakeBallTime() const { return takeBallTime; }
    const std::string& GetTakeBallEventName() const { return takeBallEventName; }
    const std::string& GetEventSource() const { return eventSource; }
    const std::string& GetEventDest() const { return eventDest; }
    LSD::PhysicElement* GetBall() const { return ball; }
    HsmGhost* GetAgent() const { return agent; }

private:
    // Stored for callers: the Compute methods neither read it nor change their result once it has
    // passed.
    double takeBallTime = 0.0;
    std::string takeBallEventName;
    std::string eventSource;
    std::string eventDest;
    // Read at each ComputeDirection, so it must stay alive as long as this trajectory is
    // evaluated; null is allowed and gives a zero direction.
    LSD::PhysicElement* ball = nullptr;
    HsmGhost* agent = nullptr;
};

// The dunking player's flight, facing the wanted position from where it is.
class DunkFunction : public TrajectoryFunction
{
public:
    explicit DunkFunction(const std::string& name = "DunkFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // Leaves origin and origin speed as they are, since Setup does not take them.
    void Reset(const LuaPlus::LuaObject& table);
    // Origin and origin speed are left to whoever starts the dunk.
    void Setup(bool isGhost, const std::string& eventSource, const std::string& eventDest, const SPM::V3d& gravity,
               const SPM::V3d& wantedPosition);

    bool IsGhost() const { return isGhost; }
    const std::string& GetEventSource() const { return eventSource; }
    const std::string& GetEventDest() const { return eventDest; }
    const SPM::V3d& GetWantedPosition() const { return wantedPosition; }
    const SPM::V3d& GetGravity() const { return gravity; }

private:
    bool isGhost = false;
    std::string eventSource;
    std::string eventDest;
    // Only steers the facing. The flight path follows from origin, origin speed and gravity, so
    // changing this point does not move the landing.
    SPM::V3d wantedPosition;
    SPM::V3d gravity;
};

// The fall after a dunk, turning from the origin to the end direction until
// the landing animation starts.
class DunkFallFunction : public TrajectoryFunction
{
public:
    explicit DunkFallFunction(const std::string& name = "DunkFallFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    // The rotations are rebuilt only when both directions are non-zero.
    void Setup(const std::string& eventSource, const std::string& eventDest, double landingAnimDuration,
               double landingAnimDate, const SPM::V3d& gravity, const SPM::V3d& originDirection,
               const SPM::V3d& endDirection, const SPM::V3d& origin, const SPM::V3d& originSpeed);

    const std::string& GetEventSource() const { return eventSource; }
    const std::string& GetEventDest() const { return eventDest; }
    double GetLandingAnimDuration() const { return landingAnimDuration; }
    double GetLandingAnimDate() const { return landingAnimDate; }
    const SPM::V3d& GetGravity() const { return gravity; }
    const SPM::V3d& GetOriginDirection() const { return originDirection; }
    const SPM::V3d& GetEndDirection() const { return endDirection; }

private:
    std::string eventSource;
    std::string eventDest;
    // Taken off the end time to find when the turn must be finished; a duration as long as the
    // whole fall leaves no turn and the end facing applies from the start.
    double landingAnimDuration = 0.0;
    double landingAnimDate = 0.0;
    SPM::V3d gravity;
    // The directions are kept as given for the getters, while ComputeDirection works from the
    // rotations alone. Changing a direction has no effect on the turn unless the rotations are
    // rebuilt with it, as Setup does.
    SPM::V3d originDirection;
    SPM::V3d endDirection;
    SPM::Mtx3 originRotation;
    SPM::Mtx3 endRotation;
};

} // namespace Zandor
