/*
 * Creates the tennis versions of the definitions loader and the in-game state for the level
 * engine.
 */
#include "racqel/src/client/Factory.h"

#include <new>

#include "racqel/src/client/DefinitionXmlLoader.h"
#include "racqel/src/client/GameEngineGameState.h"

namespace Racqel {

Factory::~Factory() = default;

LSD::DefinitionXmlLoader* Factory::CreateDefinitionXmlLoader(LSD::LoaderInformationInterface* information,
                                                             LSD::GameComputationsInterface* computations,
                                                             LSD::GameRenderInterface* render)
{
    // Here and below, a failed allocation of the object gives null instead of std::bad_alloc; an
    // exception from a constructor still reaches the caller.
    return new (std::nothrow) DefinitionXmlLoader(information, computations, render);
}

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new (std::nothrow) GameEngineGameState(levelEngine, render, parameters);
}

} // namespace Racqel
