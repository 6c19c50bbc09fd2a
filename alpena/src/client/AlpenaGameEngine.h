#pragma once

#include <cstdint>
#include <memory>

#include "alpena/src/client/AlpenaFactory.h"
#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "arbor/src/client/GameEngine.h"

struct lua_State;

namespace GhostAndReplay { class GhostAndReplayManager; }
namespace LSD { class PhysicElement; }

namespace Alpena {

class GameEngineGameState;
class Initializer;
class MultiplayerPhysics;
class NetworkClient;
class RaceCameraController;

namespace Client { class ActionHandler; }

// The ski race engine: the client engine with the race's match client,
// design parameters, skiers' physics and race cameras. It holds a reference
// on the ghost and replay manager while it lives.
class GameEngine : public Arbor::Client::GameEngine
{
public:
    // The effects and sounds of a race, loaded ahead of the race.
    static const char* const kPreloadedEffects[46];
    static const char* const kPreloadedSounds[24];

    explicit GameEngine(Initializer& initializer);
    // Calls the scripts' "UnloadLevel" first when there is one.
    ~GameEngine() override;

    void Initialize() override;
    // The engine's frame, the hub's pump, the scripts' hook, the ghost
    // replay, then the match messages.
    void ComputeFrame() override;
    // The client engine's methods, the global "Alpena", "PhysicsManager",
    // the race's methods, then GameEngine.GhostAndReplayManager.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    LSD::Factory& GetFactory() override { return factory; }

    // Read from the scripts at the first use after construction or after
    // "ClearAllPlayers".
    const AlpenaLuaAccessor& GetLuaAccessor();
    AlpenaLuaAccessor& GetLuaAccessorRecord() { return luaAccessor; }

    // Sent only while connected and not a spectator; the move and the fall
    // also need the level's local player agent.
    void SendMove(std::uint8_t flags);
    void SendFall(std::uint8_t fallKind);
    void SendFinish(double timeInSecs, std::uint32_t nbGatesPassed, std::uint32_t finishExtra);

    NetworkClient& GetNetworkClient() const { return *networkClient; }
    Client::ActionHandler* GetActionHandler() const { return actionHandler; }
    GameEngineGameState* GetAlpenaGameState() const { return alpenaGameState; }
    MultiplayerPhysics& GetMultiplayerPhysics() const { return *multiplayerPhysics; }
    RaceCameraController* GetRaceCameraController() const { return raceCameraController.get(); }

    void ActivateGame();

private:
    void CallUnloadLevel();
    bool CanSend() const;
    // The local player agent, null without one.
    LSD::PhysicElement* GetLocalSkier() const;

    int CreateCameraManagerLua(lua_State* L);
    int GetNextWaypointLua(lua_State* L);
    int GetLastWaypointPassedLua(lua_State* L);
    int GetWaypointCountLua(lua_State* L);
    int ManageWaypointLua(lua_State* L);
    int ResumeSendingPositionUpdatesLua(lua_State* L);
    int StopSendingPositionUpdatesLua(lua_State* L);
    int GetStartTriggerIdLua(lua_State* L);
    int GetFinishTriggerIdLua(lua_State* L);
    int InitNetworkClientLua(lua_State* L);
    int SendMoveLua(lua_State* L);
    int SendFinishLua(lua_State* L);
    int ActivateGameLua(lua_State* L);
    int ExitLua(lua_State* L);
    int ExitWithConfirmationLua(lua_State* L);

    Factory factory;
    std::unique_ptr<NetworkClient> networkClient;
    // Owned by the match client, which deletes it.
    Client::ActionHandler* actionHandler = nullptr;
    GameEngineGameState* alpenaGameState = nullptr;
    AlpenaLuaAccessor luaAccessor;
    std::unique_ptr<MultiplayerPhysics> multiplayerPhysics;
    std::unique_ptr<RaceCameraController> raceCameraController;
    GhostAndReplay::GhostAndReplayManager* ghostManager = nullptr;
};

} // namespace Alpena
