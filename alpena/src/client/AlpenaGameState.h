#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/dev/src/lsd/GameStates.h"

namespace GUI { class Widget; }
namespace LSD { class Element; }

namespace Alpena {

class GameEngine;

// The race's in-game state: shows the race interface, steps the skiers'
// physics every frame and keeps the level's waypoints (the triggers in
// course order, the finish last) with the local skier's place along them.
// It keeps the track's locators alive while it lives.
class GameEngineGameState : public LSD::GameEngineGameState
{
public:
    GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render, LSD::Parameters& parameters);
    ~GameEngineGameState() override;

    // Every root off the GUI's stack and the interface shown, then the
    // level state's start.
    void Start() override;
    // The relocation stopped and the interface hidden, then the level state's stop.
    void Stop() override;
    // The skiers' physics with the frame time, then the level's cameras.
    void ComputeCameras() override;
    // "__object", "CanShowPopup" and "ResetWaypointCount".
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // The level's "IngameInterface", hidden until Start; loaded once.
    virtual void LoadInterface();
    // The engine loaded its global data and first level.
    void OnGlobalDataLoaded() override { LoadInterface(); }

    void SetGameEngine(GameEngine* engine) { gameEngine = engine; }
    GameEngine* GetGameEngine() const { return gameEngine; }
    GUI::Widget* GetInterface() const { return ingameInterface; }

    // The level's triggers again, except the start and the special ones.
    void BuildWaypoints();
    // Null: none (or the element is gone).
    LSD::Element* GetNextWaypoint() const;
    LSD::Element* GetLastWaypointPassed() const;
    // The waypoints before the finish.
    std::uint32_t GetWaypointCount() const;
    // The skier reached the element: the place moves on to it, and a
    // waypoint before the finish is reported to the scripts.
    void ManageWaypoint(LSD::Element& element, bool passed);
    void ResetWaypointCount();
    bool IsStarted() const { return started; }
    const std::vector<LSD::Element*>& GetWaypoints() const { return waypoints; }

private:
    // Null for a position at the end or an element no longer alive.
    LSD::Element* At(std::size_t position) const;

    GUI::Widget* ingameInterface = nullptr;
    GameEngine* gameEngine = nullptr;
    bool started = false;
    // In waypoint order; no two with the same place in it.
    std::vector<LSD::Element*> waypoints;
    // waypoints.size() stands for the end.
    std::size_t current = 0;
};

} // namespace Alpena
