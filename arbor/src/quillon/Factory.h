#pragma once

#include "arbor/src/corvo/Factory.h"

namespace Quillon {

// The city engine module's factory with the city's game state and menus.
class Factory : public Corvo::Factory
{
public:
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override;
    GAF::Menus* CreateMenus() override;
};

} // namespace Quillon
