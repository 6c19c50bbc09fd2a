#include "corvo/Factory.h"

#include "corvo/Agent.h"
#include "corvo/LevelEngine.h"
#include "lsd/GameEngine.h"

namespace Corvo {

Factory::~Factory() = default;

LSD::Agent* Factory::CreateAgent(LSD::LoaderInformationInterface& information,
                                 LSD::GameComputationsInterface* computations, LSD::GameRenderInterface* render)
{
    return new Agent(information, computations, render);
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
    return new LevelEngine(information, computations, render, nullptr, links);
}

} // namespace Corvo
