#pragma once

#include "lsd/Factory.h"

namespace Zandor {

class Match;

// The ball game's factory: the level engine's, plus the match.
class Factory : public LSD::Factory
{
public:
    // A Zandor::GameEngineGameState.
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override;
    GAF::Menus* CreateMenus() override;
    // A new match, owned by the caller.
    virtual Match* CreateMatch();
};

} // namespace Zandor
