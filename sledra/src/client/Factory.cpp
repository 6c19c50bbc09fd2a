/*
 * Plugs the race's own types into the level engine: each creation hook makes a new object on the
 * heap and hands it back as a raw base pointer, so nothing here keeps or frees what it made.
 */
#include "sledra/src/client/Factory.h"

#include "sledra/src/client/Agent.h"
#include "sledra/src/client/GameEngineGameState.h"
#include "sledra/src/client/Menus.h"

namespace Sledra {

Factory::~Factory() = default;

LSD::Agent* Factory::CreateAgent(LSD::LoaderInformationInterface& information,
                                 LSD::GameComputationsInterface* computations, LSD::GameRenderInterface* render)
{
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

} // namespace Sledra
