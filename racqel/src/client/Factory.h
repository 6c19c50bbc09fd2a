#pragma once

#include "library/dev/src/lsd/Factory.h"

namespace Racqel {

// The tennis definitions loader and in-game state; the rest is the level
// engine's.
class Factory : public LSD::Factory
{
public:
    ~Factory() override;

    LSD::DefinitionXmlLoader* CreateDefinitionXmlLoader(LSD::LoaderInformationInterface* information,
                                                        LSD::GameComputationsInterface* computations,
                                                        LSD::GameRenderInterface* render) override;
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override;
};

} // namespace Racqel
