#include "src/Factory.h"

#include "src/GameEngineGameState.h"
#include "src/Match.h"
#include "src/Menus.h"

namespace Zandor {

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new GameEngineGameState(levelEngine, render, parameters);
}

GAF::Menus* Factory::CreateMenus()
{
    return new Menus;
}

Match* Factory::CreateMatch()
{
    return new Match;
}

} // namespace Zandor
