#pragma once

#include <cstdint>

#include "lsd/GameStates.h"

namespace LSD { class Element; }

namespace Alpena {

class GameEngine;

// The race's in-game state: the level engine's, with the race's waypoints.
class GameEngineGameState : public LSD::GameEngineGameState
{
public:
    GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render, LSD::Parameters& parameters);
    ~GameEngineGameState() override;

    void SetGameEngine(GameEngine* engine) { gameEngine = engine; }
    GameEngine* GetGameEngine() const { return gameEngine; }

    // The waypoints of the level, gathered again.
    void RebuildWaypoints() {}
    // Null: no waypoint.
    LSD::Element* GetNextWaypoint() const { return nullptr; }
    LSD::Element* GetLastWaypointPassed() const { return nullptr; }
    std::uint32_t GetWaypointCount() const { return 0; }
    void ManageWaypoint(LSD::Element&, bool) {}

private:
    GameEngine* gameEngine = nullptr;
};

} // namespace Alpena
