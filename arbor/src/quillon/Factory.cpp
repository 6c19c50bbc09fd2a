/*
 * Supplies the city's own game state and menus to the engine, each call returning a new heap
 * object that the caller receives as a raw pointer.
 */
#include "arbor/src/quillon/Factory.h"

#include "arbor/src/quillon/GameStates.h"
#include "arbor/src/quillon/Menus.h"

namespace Quillon {

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new GameEngineGameState(levelEngine, render, parameters);
}

GAF::Menus* Factory::CreateMenus()
{
    return new Menus;
}

} // namespace Quillon
