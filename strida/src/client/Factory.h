#pragma once

#include "library/dev/src/lsd/Factory.h"

namespace Strida {

// The race's in-game state, the city world's level engine and the race's
// menus; the rest as the level engine's factory makes them.
class Factory : public LSD::Factory
{
public:
    ~Factory() override;

    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override;
    LSD::LevelEngine* CreateLevelEngine(LSD::LoaderInformationInterface& information,
                                        LSD::GameComputationsInterface* computations, LSD::GameRenderInterface* render,
                                        LuaPlus::LuaState* state, LSD::DebugMessageInterface* debugMessage,
                                        LSD::CommandCustomizationInterface* customization,
                                        Renderer::RenderEngine* renderEngine) override;
    GAF::Menus* CreateMenus() override;
};

} // namespace Strida
