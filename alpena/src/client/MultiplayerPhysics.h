#pragma once

#include <list>

#include "luaplus/LuaObject.h"

namespace Alpena {

class AlpenaLuaAccessor;
class Physics;

// Every skier's motion model of the race, stepped together; the scripts
// drive it through the engine's table "PhysicsManager".
class MultiplayerPhysics
{
public:
    // The record whose reload "ClearAllPlayers" asks for.
    explicit MultiplayerPhysics(AlpenaLuaAccessor& designParameters);
    virtual ~MultiplayerPhysics();
    MultiplayerPhysics(const MultiplayerPhysics&) = delete;
    MultiplayerPhysics& operator=(const MultiplayerPhysics&) = delete;

    // Adds "PhysicsManager" to the engine's table.
    void RegisterLuaMethods(LuaPlus::LuaObject& engineTable);

    // Deletes every player's physics; the design parameters are read again
    // at their next use.
    void ClearAllPlayers();
    void StopComputing() { computing = false; }
    void ResumeComputing() { computing = true; }
    bool IsComputing() const { return computing; }
    float GetGameSpeed() const { return gameSpeed; }
    float GetTargetGameSpeed() const { return targetGameSpeed; }
    float GetSpeedChangeRate() const { return speedChangeRate; }
    const std::list<Physics*>& GetPlayers() const { return players; }

private:
    AlpenaLuaAccessor& designParameters;
    std::list<Physics*> players;
    float accumulatedTime = 0;
    float gameSpeed = 1;
    float targetGameSpeed = 1;
    float speedChangeRate = 0.01f;
    bool computing = false;
    bool stepByStep = false;
};

} // namespace Alpena
