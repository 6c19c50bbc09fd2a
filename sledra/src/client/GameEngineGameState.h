#pragma once

#include "sledra/src/client/SequenceState.h"
#include "library/dev/src/lsd/GameStates.h"

namespace GUI {
class Widget;
}

namespace Sledra {

class GameEngine;

// The state the race is played in: it owns the screen "IngameInterface",
// steps the physics manager with the frame time and holds the sequence
// state. It keeps the track's locators alive while it lives.
class GameEngineGameState : public LSD::GameEngineGameState
{
public:
    GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render, LSD::Parameters& parameters);
    ~GameEngineGameState() override;

    // Every root off the GUI's stack and the interface shown, then the
    // level state's start.
    void Start() override;
    // The relocation stopped, the interface told, the physics stopped.
    void Stop() override;
    void ComputeLevel() override;
    // The physics manager's step with the frame time in seconds first.
    void ComputeCameras() override;
    // "__object", "CanShowPopup", then the sequence state's entries.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // The engine's global data and first level are loaded: the interface
    // comes from them.
    void OnGlobalDataLoaded() override { LoadInterface(); }
    // Replaces the loaded interface by the level's "IngameInterface",
    // hidden until Start.
    virtual void LoadInterface();
    void ReadCommands(IPT::CommandParser& parser) override;
    void ReleaseCommands() override;

    void SetGameEngine(GameEngine* engine) { gameEngine = engine; }
    GameEngine* GetGameEngine() const { return gameEngine; }
    SequenceState& GetSequenceState() { return sequenceState; }
    GUI::Widget* GetInterface() const { return ingameInterface; }

private:
    GUI::Widget* ingameInterface = nullptr;
    GameEngine* gameEngine = nullptr;
    SequenceState sequenceState;
};

} // namespace Sledra
