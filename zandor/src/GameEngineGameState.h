#pragma once

#include <boost/signals2/connection.hpp>

#include "library/dev/src/lsd/GameStates.h"

namespace GUI { class Widget; }

namespace Zandor {

class GameEngine;

// The ball game's in-game state: the window's focus changes reach the sport
// table's "OnWindowFocusActivated"/"OnWindowFocusDeactivated", and the
// in-game interface "IngameInterface" is (re)loaded hidden.
class GameEngineGameState : public LSD::GameEngineGameState
{
public:
    using LSD::GameEngineGameState::GameEngineGameState;
    ~GameEngineGameState() override;

    void Start() override;
    void Stop() override;
    // The reloading of the in-game interface.
    void OnGlobalDataLoaded() override;

    void SetEngine(GameEngine* value) { engine = value; }
    GUI::Widget* GetIngameInterface() const { return ingameInterface; }
    // A callback's Lua error is reported here: the signal that calls this
    // runs outside the frame's error reporting.
    void OnFocusChanged();

private:
    GameEngine* engine = nullptr;
    GUI::Widget* ingameInterface = nullptr;
    boost::signals2::connection focusConnection;
};

} // namespace Zandor
