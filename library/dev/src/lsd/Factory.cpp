/*
 * Builds the engine's default objects behind virtual methods, so that a game module can replace
 * single products and keep the rest. The Create methods return plain pointers that nothing here
 * stores or deletes; the one for the game state returns null. The level engine takes the most
 * assembly: it also receives an interface root and a set of links, both depending on whether the
 * information object is a game engine's.
 */
#include "library/dev/src/lsd/Factory.h"

#include "library/dev/src/gaf/Menus.h"
#include "library/dev/src/gaf/State.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/PhysicElement.h"

namespace LSD {

Factory::~Factory() = default;

Agent* Factory::CreateAgent(LoaderInformationInterface& information, GameComputationsInterface* computations,
                            GameRenderInterface* render)
{
    return new Agent(information, computations, render);
}

// EltDefManager calls this from its constructor and puts the result in an owning pointer, so an
// override must return a new object or null.
DefinitionXmlLoader* Factory::CreateDefinitionXmlLoader(LoaderInformationInterface* information,
                                                        GameComputationsInterface* computations,
                                                        GameRenderInterface* render)
{
    return new DefinitionXmlLoader(information, computations, render);
}

// Both arguments may be left out, and null is then passed on to Level. Default arguments follow
// the static type of the call, so other defaults in an override do not affect calls through
// Factory.
Level* Factory::CreateLevel(LoaderInformationInterface* information, CommandCustomizationInterface* customization)
{
    return new Level(information, customization);
}

LevelEngine* Factory::CreateLevelEngine(LoaderInformationInterface& information, GameComputationsInterface* computations,
                                        GameRenderInterface* render, LuaPlus::LuaState*, DebugMessageInterface*,
                                        CommandCustomizationInterface* customization,
                                        Renderer::RenderEngine* renderEngine)
{
    return new LevelEngine(information, computations, render, FindInterfaceRoot(information),
                           MakeLevelEngineLinks(information, customization, renderEngine));
}

LevelEngineLinks Factory::MakeLevelEngineLinks(LoaderInformationInterface& information,
                                               CommandCustomizationInterface* customization,
                                               Renderer::RenderEngine* renderEngine)
{
    // Links that no branch below fills keep the defaults of LevelEngineLinks.
    LevelEngineLinks links;
    links.renderEngine = renderEngine;
    links.customization = customization;
    // The engine's own handler when it is a game engine's information
    // (tools and tests hand in their own): the player observes it.
    if (auto* const game = dynamic_cast<EngineLoaderInformation*>(&information))
        links.pickingHandler = &game->GetEngine().GetPickingHandler();
    // The GUI's document cache, for the in-game interface description.
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        links.documents = &gui->GetXMLManager();
    return links;
}

GUI::Root* Factory::FindInterfaceRoot(LoaderInformationInterface& information)
{
    // The pointer form of the cast gives null for other kinds of information instead of throwing.
    auto* const game = dynamic_cast<EngineLoaderInformation*>(&information);
    return game ? game->GetEngine().GetMainRoot() : nullptr;
}

GameEngineGameState* Factory::CreateGameState(LevelEngine&, GameRenderInterface&, Parameters&)
{
    return nullptr;
}

LoadingState* Factory::CreateLoadingState(LoaderInformationInterface& information)
{
    return new LoadingState(information);
}

// Gives an object rather than null, so callers have a Menus to call even when the module defines
// none.
GAF::Menus* Factory::CreateMenus()
{
    return new GAF::NullMenus;
}

GAF::MenuState* Factory::CreateMenuState()
{
    return new GAF::MenuState;
}

} // namespace LSD
