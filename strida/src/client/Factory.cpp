#include "client/Factory.h"

#include "client/GameEngineGameState.h"
#include "client/Menus.h"
#include "lsd/GameEngine.h"
#include "src/LevelEngine.h"

namespace Strida {

Factory::~Factory() = default;

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new GameEngineGameState(levelEngine, render, parameters);
}

LSD::LevelEngine* Factory::CreateLevelEngine(LSD::LoaderInformationInterface& information,
                                             LSD::GameComputationsInterface* computations,
                                             LSD::GameRenderInterface* render, LuaPlus::LuaState*,
                                             LSD::DebugMessageInterface*,
                                             LSD::CommandCustomizationInterface* customization,
                                             Renderer::RenderEngine* renderEngine)
{
    LSD::LevelEngineLinks links;
    links.renderEngine = renderEngine;
    links.customization = customization;
    if (auto* const game = dynamic_cast<LSD::EngineLoaderInformation*>(&information))
        links.pickingHandler = &game->GetEngine().GetPickingHandler();
    return new Meridel::LevelEngine(information, computations, render, nullptr, links);
}

GAF::Menus* Factory::CreateMenus()
{
    return new Menus;
}

} // namespace Strida
