#include "client/AlpenaGameState.h"

namespace Alpena {

GameEngineGameState::GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                         LSD::Parameters& parameters)
    : LSD::GameEngineGameState(levelEngine, render, parameters)
{
}

GameEngineGameState::~GameEngineGameState() = default;

} // namespace Alpena
