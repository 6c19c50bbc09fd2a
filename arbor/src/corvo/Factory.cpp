/*
 * Supplies the city's own agent and level engine wherever the base code asks its factory for one.
 * Both methods allocate with new and return the raw pointer, and the factory keeps no copy of it.
 */
#include "arbor/src/corvo/Factory.h"

#include "arbor/src/corvo/Agent.h"
#include "arbor/src/corvo/LevelEngine.h"
#include "library/dev/src/lsd/GameEngine.h"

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
    // The Lua state and the debug interface are left unnamed because the city's level engine is
    // built without them.
    return new LevelEngine(information, computations, render, FindInterfaceRoot(information),
                  MakeLevelEngineLinks(information, customization, renderEngine));
}

} // namespace Corvo
