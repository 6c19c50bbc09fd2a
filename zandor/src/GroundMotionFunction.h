#pragma once

#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace LSD {
class Element;
class PhysicElement;
} // namespace LSD

namespace Zandor {

class HsmGhost;

// The ghost a table names (a live ghost holder's), else null.
HsmGhost* ReadGhost(const LuaPlus::LuaObject& table, const char* key);
// The live element a table names, else null.
LSD::Element* ReadElement(const LuaPlus::LuaObject& table, const char* key);
// The live physic element a table names, else null.
LSD::PhysicElement* ReadPhysicElement(const LuaPlus::LuaObject& table, const char* key);

// Registers "Reset" over the class's own reader of the table in argument 2.
template <class Function>
void RegisterResetMethod(LuaPlus::LuaObject& table, Function* function)
{
    table.RegisterObjectFunctor("Reset", function, +[](Function& f, lua_State* L) {
        f.Reset(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
        return 0;
    });
}

// Unit vector of the horizontal offset from origin to target; zero when the
// two nearly coincide.
SPM::V3d HorizontalFacing(const SPM::V3d& origin, const SPM::V3d& target);

// A straight run at constant speed, turning from the begin to the wanted
// direction over its duration.
class MoveFunction : public TrajectoryFunction
{
public:
    explicit MoveFunction(const std::string& name = "MoveFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    // Mode 4 runs backwards: the facing is the opposite of the given one.
    void Setup(const SPM::V3d& speed, const SPM::V3d& beginDirection, int mode, const std::string& arrivalEventName,
               bool forceMoving);

    const std::string& GetArrivalEventName() const { return arrivalEventName; }
    const SPM::V3d& GetBeginDirection() const { return beginDirection; }
    const SPM::V3d& GetWantedDirection() const { return wantedDirection; }
    int GetWantedDirectionMode() const { return wantedDirectionMode; }
    bool IsForceMoving() const { return forceMoving; }

private:
    std::string arrivalEventName;
    SPM::V3d beginDirection;
    SPM::V3d wantedDirection;
    int wantedDirectionMode = 0;
    bool forceMoving = false;
};

// A straight slide to a destination at a given velocity.
class TackleFunction : public TrajectoryFunction
{
public:
    explicit TackleFunction(const std::string& name = "TackleFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    void Setup(const std::string& eventSource, const std::string& eventDest, const SPM::V3d& origin,
               const SPM::V3d& destination, double velocity);

    const SPM::V3d& GetDestination() const { return destination; }
    const SPM::V3d& GetDirection() const { return direction; }
    // Infinite for a velocity of 0.
    double GetDuration() const { return duration; }
    const std::string& GetEventSource() const { return eventSource; }
    const std::string& GetEventDest() const { return eventDest; }

private:
    SPM::V3d destination;
    SPM::V3d direction;
    double duration = 0.0;
    std::string eventSource;
    std::string eventDest;
};

// Standing at the origin; the only player function that may end a trajectory.
class StandFunction : public TrajectoryFunction
{
public:
    explicit StandFunction(const std::string& name = "StandFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::V3d ComputeDirection(double t) const override;
    bool CanStop() const override { return false; }
    bool CanEndATrajectory() const override { return true; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    void Setup(const SPM::V3d& origin);
};

class StandLookAtPosFunction : public StandFunction
{
public:
    explicit StandLookAtPosFunction(const std::string& name = "StandLookAtPosFunction");

    SPM::V3d ComputeDirection(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    void Setup(const SPM::V3d& origin, const SPM::V3d& target);
    const SPM::V3d& GetPosToLookAt() const { return posToLookAt; }

private:
    SPM::V3d posToLookAt;
};

class StandLookAtElementFunction : public StandFunction
{
public:
    explicit StandLookAtElementFunction(const std::string& name = "StandLookAtElementFunction");

    SPM::V3d ComputeDirection(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    // The element is not owned: the script keeps it while the function runs.
    void Setup(const SPM::V3d& origin, LSD::Element* element);
    LSD::Element* GetElementToLookAt() const { return elementToLookAt; }

private:
    LSD::Element* elementToLookAt = nullptr;
};

// Faces the ball, or the player's own forward axis while it has the ball.
class StandLookAtBallFunction : public StandLookAtElementFunction
{
public:
    explicit StandLookAtBallFunction(const std::string& name = "StandLookAtBallFunction");

    SPM::V3d ComputeDirection(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    void Setup(const SPM::V3d& origin, LSD::Element* ball, HsmGhost* agent);
    HsmGhost* GetAgent() const { return agent; }

private:
    HsmGhost* agent = nullptr;
};

} // namespace Zandor
