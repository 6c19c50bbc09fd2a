#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "sledra/src/client/Factory.h"
#include "arbor/src/client/GameEngine.h"
#include "sledra/src/client/PhysicsManager.h"
#include "sledra/src/client/SledraNetwork.h"

struct lua_State;

namespace LSD {
class Element;
}

namespace Meridel {
class CameraManager;
class LevelEngineCameraLevel;
} // namespace Meridel

namespace Sledra {

class ActionHandler;
class GameEngineGameState;
class Initializer;

// The engine of a bobsleigh race: the client engine with the race's match
// client, physics manager and pilots. A frame runs the client engine's
// frame, the ghost replay step, then the match client's poll.
class GameEngine : public Arbor::Client::GameEngine
{
public:
    static const char* const kPreloadedEffects[20];
    static const char* const kPreloadedSounds[17];

    // Holds the ghost and replay manager and the script interface.
    explicit GameEngine(Initializer& initializer);
    ~GameEngine() override;

    void Initialize() override;
    void ComputeFrame() override;
    // The client engine's, then the global "Sledra" and its methods, the
    // physics manager's table and GameEngine.GhostAndReplayManager.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    LSD::Factory& GetFactory() override { return factory; }

    void RegisterPilotLUA(std::uint32_t avatarId);
    void UnregisterPilotLUA(std::uint32_t avatarId);
    bool IsPilot(std::uint32_t avatarId) const { return pilots.count(avatarId) != 0; }
    const std::set<std::uint32_t>& GetPilots() const { return pilots; }

    // The local sled's position update, action type 2.
    void SendMove(std::uint8_t inputs);
    void SendStartPowerUpdate(float value);
    void SendControlAbilityUpdate(float value);
    void SendFinish(double endTime, std::uint32_t pilotId);
    // Nothing without a player element; else the finish point, the track's
    // locators, the tuning, and the physics resumed.
    void ActivateGame();
    // The first level element whose "IsFinishPoint" is nonzero, else none.
    void FindFinishPoint();

    Network& GetNetwork() { return *network; }
    PhysicsManager& GetPhysicsManager() { return physicsManager; }
    LSD::Element* GetFinishPoint() const { return finishPoint; }
    GameEngineGameState* GetIngameState() const { return ingameState; }
    // None until the scripts' "CreateStaticCameraManager".
    Meridel::CameraManager* GetStaticCameraManager() const { return staticCameraManager.get(); }

private:
    int RegisterPilotLua(lua_State* L);
    int UnregisterPilotLua(lua_State* L);
    int SendMoveLua(lua_State* L);
    int SendStartPowerUpdateLua(lua_State* L);
    int SendControlAbilityUpdateLua(lua_State* L);
    int SendFinishLua(lua_State* L);
    int GetTrainingStateLua(lua_State* L);
    int CreateStaticCameraManagerLua(lua_State* L);
    void ClearPilots() { pilots.clear(); }
    void StopSendingPositionUpdates();
    void DoNothing() {}

    template <class Action>
    void Send(std::uint8_t type, const Action& action);

    Network* network;
    GameEngineGameState* ingameState = nullptr;
    Factory factory;
    PhysicsManager physicsManager;
    LSD::Element* finishPoint = nullptr;
    std::set<std::uint32_t> pilots;
    // The manager's view of the level goes after the manager.
    std::unique_ptr<Meridel::LevelEngineCameraLevel> staticCameraLevel;
    std::unique_ptr<Meridel::CameraManager> staticCameraManager;
};

} // namespace Sledra
