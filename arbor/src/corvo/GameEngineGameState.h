#pragma once

#include <boost/signals2/connection.hpp>

#include "library/dev/src/lsd/GameStates.h"

namespace Corvo {

// The city's in-game state: the level engine's, and while it runs a focus
// loss of the game window stops the avatar in the city.
class GameEngineGameState : public LSD::GameEngineGameState
{
public:
    using LSD::GameEngineGameState::GameEngineGameState;
    ~GameEngineGameState() override;

    void Start() override;
    void Stop() override;

    void OnFocusChanged();

private:
    boost::signals2::connection focusConnection;
};

} // namespace Corvo
