/*
 * Makes the ski race's own skiers, game state and menus behind the base interfaces, so the code
 * that asks for them needs no knowledge of the race types.
 */
#include "alpena/src/client/AlpenaFactory.h"

#include "alpena/src/client/AlpenaAgent.h"
#include "alpena/src/client/AlpenaGameState.h"
#include "alpena/src/client/AlpenaMenus.h"

namespace Alpena {

Factory::~Factory() = default;

LSD::Agent* Factory::CreateAgent(LSD::LoaderInformationInterface& information,
                                 LSD::GameComputationsInterface* computations, LSD::GameRenderInterface* render)
{
    // The factory keeps no pointer to what it makes; the caller receives the sole one.
    return new Agent(information, computations, render);
}

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new GameEngineGameState(levelEngine, render, parameters);
}

GAF::Menus* Factory::CreateMenus()
{
    return new Menus;
}

} // namespace Alpena
