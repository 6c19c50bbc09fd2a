#pragma once

#include "library/dev/src/lsd/Factory.h"

namespace Sledra {

// The race's agents, in-game state and menus; the rest as the level
// engine's factory makes them.
class Factory : public LSD::Factory
{
public:
    ~Factory() override;

    LSD::Agent* CreateAgent(LSD::LoaderInformationInterface& information, LSD::GameComputationsInterface* computations,
                            LSD::GameRenderInterface* render) override;
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override;
    GAF::Menus* CreateMenus() override;
};

} // namespace Sledra
