#pragma once

#include <string>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

class JumpFunction;
class JumpImpulsionFunction;
class LandingFunction;
class MoveFunction;
class TackleFunction;
class WaitBeforeJumpFunction;
class WaitBeforeReceiveStandFunction;

// Files a parameterless event at t with source and destination as they are;
// an undefined event is logged and nothing is filed.
void PostPlainEventAt(GT::CollisionDataMap& data, double t, const std::string& event, const std::string& source,
                      const std::string& destination);
// The running engine's function of that type; null without one.
GT::TrajectoryFunction* ObtainFunction(const char* type);

// A run that leaves its zone slides along the crossed edge or stops; one
// that ends inside arrives.
class MoveZoneCollisionCallback
{
public:
    double ComputeCollisionTime(MoveFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const MoveFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);

    // Written by ComputeCollisionTime for the response that follows.
    bool arrival = false;
    SPM::V3d zonePoint;
    int crossedEdge = 0;

    SPM::V3d minPos;
    SPM::V3d maxPos;
    std::string eventSource;
    std::string eventDest;
    double moveMinDistance = 0.0;
    bool collideOnEntry = false;
};

class TackleEndCollisionCallback
{
public:
    double ComputeCollisionTime(TackleFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const TackleFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

class LandingTimeOutCollisionCallback
{
public:
    double ComputeCollisionTime(LandingFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const LandingFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

// The jump back on the court: the landing, with the top and landing events.
class JumpCourtCollisionCallback
{
public:
    double ComputeCollisionTime(JumpFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const JumpFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

class JumpImpulsionTimeOutCollisionCallback
{
public:
    double ComputeCollisionTime(JumpImpulsionFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const JumpImpulsionFunction& f, double t,
                                             GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

class WaitBeforeJumpTimeOutCollisionCallback
{
public:
    double ComputeCollisionTime(WaitBeforeJumpFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const WaitBeforeJumpFunction& f, double t,
                                             GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

class WaitBeforeReceiveStandTimeOutCollisionCallback
{
public:
    double ComputeCollisionTime(WaitBeforeReceiveStandFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const WaitBeforeReceiveStandFunction& f, double t,
                                             GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

} // namespace Zandor
