/*
 * Owns the skiers' physics and advances them in fixed steps. Compute scales the frame's time by
 * the game speed, collects it and runs the whole steps it holds; a script can instead run one step
 * at a time through StepFromScript, which switches Compute off. Both call FixedStep, which loads
 * the design parameters when needed, before RunSteps, which reads the trigger functions from them.
 * Agents are detached from their physics before it is deleted.
 */
#include "alpena/src/client/MultiplayerPhysics.h"

#include <cmath>

#include "alpena/src/client/AlpenaAgent.h"
#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/client/RaceCameraController.h"
#include "alpena/src/common/AlpenaLog.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"

namespace Alpena {

MultiplayerPhysics::MultiplayerPhysics(AlpenaLuaAccessor& designParameters) : designParameters(designParameters) {}

MultiplayerPhysics::~MultiplayerPhysics()
{
    ClearAllPlayers();
}

GameEngine* MultiplayerPhysics::TakeGameEngine()
{
    // Cached once found; until then each call asks again.
    if (!gameEngine)
        gameEngine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent());
    return gameEngine;
}

void MultiplayerPhysics::RegisterLuaMethods(LuaPlus::LuaObject& engineTable)
{
    if (!engineTable.IsTable())
        return;
    LuaPlus::LuaObject table = engineTable.CreateTable("PhysicsManager");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("StopComputing", this, &MultiplayerPhysics::StopComputing);
    table.RegisterObjectDirect("ResumeComputing", this, &MultiplayerPhysics::ResumeComputing);
    table.RegisterObjectDirect("IsComputing", this, &MultiplayerPhysics::IsComputing);
    table.RegisterObjectDirect("FlushAccumulatedDt", this, &MultiplayerPhysics::FlushAccumulatedDt);
    table.RegisterObjectDirect("IsStepByStepEnabled", this, &MultiplayerPhysics::IsStepByStepEnabled);
    table.RegisterObjectDirect("EnableStepByStep", this, &MultiplayerPhysics::EnableStepByStep);
    table.RegisterObjectDirect("SetGameSpeed", this, &MultiplayerPhysics::SetGameSpeed);
    table.RegisterObjectDirect("GetGameSpeed", this, &MultiplayerPhysics::GetGameSpeed);
    table.RegisterObjectDirect("SetTargetGameSpeed", this, &MultiplayerPhysics::SetTargetGameSpeed);
    table.RegisterObjectDirect("ClearAllPlayers", this, &MultiplayerPhysics::ClearAllPlayers);
    table.RegisterObjectDirect("Step", this, &MultiplayerPhysics::StepFromScript);
}

Physics* MultiplayerPhysics::AddPlayer(std::uint32_t playerNumber, const std::string& elementName)
{
    GameEngine* const engine = TakeGameEngine();
    LSD::LevelEngine* const levels = engine ? engine->GetLevelEngine() : nullptr;
    LSD::Element* const element = levels ? levels->FindElement(elementName) : nullptr;
    if (!element) {
        SYS_LOG_ERROR(GetLogger(), "MultiplayerPhysics",
                      "Could not find player %u named %s; Physics initialization consequently failed", playerNumber,
                      elementName.c_str());
        // A physics without its element could never be stepped: not kept.
        return nullptr;
    }
    auto* const physics = new Physics(elementName, playerNumber);
    // An element that is not an Agent still gets a physics that is stepped; it just has no entry
    // in agents.
    if (auto* const agent = dynamic_cast<Agent*>(element)) {
        // A second physics for one skier replaces the first.
        RemovePlayerOf(*agent);
        agent->SetPhysics(physics, this);
        agents[physics] = agent;
    }
    players.push_back(physics);
    return physics;
}

Physics* MultiplayerPhysics::InitPlayer(std::uint32_t playerNumber, const std::string& elementName)
{
    Physics* const physics = AddPlayer(playerNumber, elementName);
    // A non-null physics means that AddPlayer found the engine, so gameEngine is set here.
    if (physics)
        physics->Initialize(gameEngine->GetLuaAccessor(), LUA::GetGlobalState(), gameEngine);
    return physics;
}

void MultiplayerPhysics::ClearAllPlayers()
{
    // The agents let go of their physics before it goes.
    for (const auto& [physics, agent] : agents)
        if (agent->GetPhysics() == physics)
            agent->SetPhysics(nullptr);
    agents.clear();
    for (Physics* const player : players)
        delete player;
    players.clear();
    // Makes the next FixedStep read the design parameters again.
    designParameters.ClearLoaded();
    accumulatedTime = 0.0f;
}

void MultiplayerPhysics::RemovePlayerOf(Agent& agent)
{
    Physics* const physics = agent.GetPhysics();
    const auto found = physics ? agents.find(physics) : agents.end();
    // Only a physics of this list.
    if (found == agents.end() || found->second != &agent)
        return;
    agent.SetPhysics(nullptr);
    agents.erase(physics);
    players.remove(physics);
    delete physics;
}

void MultiplayerPhysics::ResumeComputing()
{
    computing = true;
    // Time left from before the pause is dropped, except in step-by-step mode, where it still
    // counts towards a step.
    if (!stepByStep)
        accumulatedTime = 0.0f;
    // Adds no time and leaves the game speed as it is, but updates the running players and the
    // cameras at once.
    Compute(0);
}

void MultiplayerPhysics::SetTargetGameSpeed(float target, float rate)
{
    // Only stores the goal; Compute moves the speed by rate per real second. From 1 towards 0.2 at
    // rate 2, a 100 ms frame gives 0.8. A rate of 0 keeps the speed where it is.
    targetGameSpeed = target;
    speedChangeRate = rate;
}

float MultiplayerPhysics::FixedStep()
{
    if (!designParameters.IsLoaded())
        designParameters.Load(LUA::GetGlobalState());
    // A zero, negative or NaN step falls back to the constant, as Compute divides by the result.
    return designParameters.physicsStep > 0.0f ? designParameters.physicsStep : AlpenaLuaAccessor::kPhysicsStep;
}

void MultiplayerPhysics::RunSteps(std::uint32_t steps)
{
    const LuaPlus::LuaObject& triggers = designParameters.Get(AlpenaLuaAccessor::CollisionTriggerManager);
    const LuaPlus::LuaObject& triggersCompute = designParameters.Get(AlpenaLuaAccessor::CollisionTriggerCompute);
    for (std::uint32_t i = 0; i < steps; ++i) {
        // All players finish a step before the triggers are computed, so that the script sees them
        // at the same step.
        for (Physics* const player : players)
            player->Step();
        // The missing table was reported when the record was read.
        if (triggersCompute.IsFunction()) {
            const LuaPlus::LuaFunction<void> compute(triggersCompute);
            compute(triggers);
        }
    }
    // Once per call and also with 0 steps, so that a frame too short for a step still updates the
    // running players.
    for (Physics* const player : players)
        if (player->IsRunning())
            player->UpdateFrame(steps);
}

double MultiplayerPhysics::StepFromScript()
{
    // A race that counts its own fixed steps drives the skiers itself: the
    // frame's accumulation then stays out of the way.
    computing = false;
    accumulatedTime = 0.0f;
    TakeGameEngine();
    const float step = FixedStep();
    RunSteps(1);
    lastStepCount = 1;
    return static_cast<double>(step);
}

void MultiplayerPhysics::Compute(std::uint32_t elapsedMs)
{
    if (!computing)
        return;
    // One Compute per "ResumeComputing".
    if (stepByStep)
        computing = false;
    GameEngine* const engine = TakeGameEngine();
    const float step = FixedStep();

    const float t = static_cast<float>(elapsedMs);
    const float difference = targetGameSpeed - gameSpeed;
    const float change = speedChangeRate * t / 1000.0f;
    // Closer than one change, the speed takes the target's value, so that it does not swing around
    // it.
    if (std::fabs(difference) < change)
        gameSpeed = targetGameSpeed;
    else
        gameSpeed += difference >= 0.0f ? change : -change;

    const float gameSeconds = t * gameSpeed / 1000.0f;
    accumulatedTime += gameSeconds;
    // With a step of 0.02 s, a 50 ms frame at speed 1 gives 2.5: two steps run and 0.01 s stays
    // for the next frame. The bound of 1e9 below is needed because converting a float beyond the
    // integer's range is undefined.
    const float ratio = accumulatedTime / step;
    // A negative or undefined accumulator (a negative speed) runs nothing.
    std::uint32_t steps = ratio >= 1.0f ? (ratio >= 1e9f ? 1000000000u : static_cast<std::uint32_t>(ratio)) : 0u;
    if (steps > kMaxStepsPerCompute) {
        SYS_LOG_WARN(GetLogger(), "MultiplayerPhysics", "Physics Warning : physic steps truncated");
        steps = kMaxStepsPerCompute;
    }
    // Takes off only the steps that run, so time cut by the limit above stays collected.
    accumulatedTime -= static_cast<float>(steps) * step;
    lastStepCount = steps;

    RunSteps(steps);
    // The cameras come after the steps and get the scaled time itself, so that they also move on
    // in frames without a step.
    if (RaceCameraController* const cameras = engine ? engine->GetRaceCameraController() : nullptr)
        cameras->Compute(gameSeconds);
}

} // namespace Alpena
