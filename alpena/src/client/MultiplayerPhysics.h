#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace Alpena {

class Agent;
class AlpenaLuaAccessor;
class GameEngine;
class Physics;

// Every skier's motion model of the race, stepped together at the fixed
// step under a game speed; the scripts drive it through the engine's table
// "PhysicsManager".
class MultiplayerPhysics : public virtual LuaPlus::Bound
{
public:
    static constexpr std::uint32_t kMaxStepsPerCompute = 20;

    // The record whose reload "ClearAllPlayers" asks for.
    explicit MultiplayerPhysics(AlpenaLuaAccessor& designParameters);
    // Deletes the players' physics too: nothing else owns them.
    virtual ~MultiplayerPhysics();
    MultiplayerPhysics(const MultiplayerPhysics&) = delete;
    MultiplayerPhysics& operator=(const MultiplayerPhysics&) = delete;

    // Adds "PhysicsManager" to the engine's table.
    void RegisterLuaMethods(LuaPlus::LuaObject& engineTable);

    // The physics of the level's element of that name, kept and linked to
    // the element; null (logged) when the level holds no such element.
    Physics* AddPlayer(std::uint32_t playerNumber, const std::string& elementName);
    // AddPlayer, then the physics initialized with the design parameters.
    Physics* InitPlayer(std::uint32_t playerNumber, const std::string& elementName);
    // One frame of elapsed real time.
    void Compute(std::uint32_t elapsedMs);
    // "Step" from a script: one fixed step of every skier, the collision
    // triggers and one frame update, the frame's own stepping stopped;
    // returns the step's length in seconds.
    double StepFromScript();

    // Deletes every player's physics; the design parameters are read again
    // at their next use.
    void ClearAllPlayers();
    // A skier element going away takes its physics along: nothing may step
    // a deleted element.
    void RemovePlayerOf(Agent& agent);
    void StopComputing() { computing = false; }
    // Without step-by-step the accumulated time is dropped first; then one
    // Compute of 0 ms.
    void ResumeComputing();
    bool IsComputing() const { return computing; }
    void FlushAccumulatedDt() { accumulatedTime = 0.0f; }
    bool IsStepByStepEnabled() const { return stepByStep; }
    void EnableStepByStep(bool value) { stepByStep = value; }
    void SetGameSpeed(float value) { gameSpeed = targetGameSpeed = value; }
    float GetGameSpeed() const { return gameSpeed; }
    void SetTargetGameSpeed(float target, float rate);
    float GetTargetGameSpeed() const { return targetGameSpeed; }
    float GetSpeedChangeRate() const { return speedChangeRate; }
    float GetAccumulatedTime() const { return accumulatedTime; }
    // Fixed steps of the last Compute that ran.
    std::uint32_t GetLastStepCount() const { return lastStepCount; }
    const std::list<Physics*>& GetPlayers() const { return players; }

private:
    // The step's length: the record's, read first when it is not yet.
    float FixedStep();
    // n fixed steps of every player, each followed by the collision triggers.
    void RunSteps(std::uint32_t steps);

    // The remembered engine, else the running one (then remembered).
    GameEngine* TakeGameEngine();

    std::list<Physics*> players;
    // The skier element each physics is linked to.
    std::map<const Physics*, Agent*> agents;
    float accumulatedTime = 0.0f;
    float gameSpeed = 1.0f;
    float targetGameSpeed = 1.0f;
    float speedChangeRate = 0.01f;
    bool computing = false;
    bool stepByStep = false;
    GameEngine* gameEngine = nullptr;
    AlpenaLuaAccessor& designParameters;
    std::uint32_t lastStepCount = 0;
};

} // namespace Alpena
