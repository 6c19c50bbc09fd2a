/*
 * Supplies the race's own game state, level engine and menus through the creation hooks of the
 * base factory; each hook returns a newly allocated object as a raw pointer, and the factory keeps
 * none of them.
 */
#include "strida/src/client/Factory.h"

#include "strida/src/client/GameEngineGameState.h"
#include "strida/src/client/Menus.h"
#include "meridel/src/LevelEngine.h"

namespace Strida {

Factory::~Factory() = default;

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new GameEngineGameState(levelEngine, render, parameters);
}

// The script state and the debug interface stay unnamed because nothing here uses them; the
// interface root is looked up from the loader information, which also goes into the links.
LSD::LevelEngine* Factory::CreateLevelEngine(LSD::LoaderInformationInterface& information,
                                             LSD::GameComputationsInterface* computations,
                                             LSD::GameRenderInterface* render, LuaPlus::LuaState*,
                                             LSD::DebugMessageInterface*,
                                             LSD::CommandCustomizationInterface* customization,
                                             Renderer::RenderEngine* renderEngine)
{
    return new Meridel::LevelEngine(information, computations, render, FindInterfaceRoot(information),
                  MakeLevelEngineLinks(information, customization, renderEngine));
}

GAF::Menus* Factory::CreateMenus()
{
    return new Menus;
}

} // namespace Strida
