#pragma once

namespace GAF {
class MenuState;
class Menus;
} // namespace GAF
namespace GUI { class Root; }
namespace LuaPlus { class LuaState; }
namespace Renderer { class RenderEngine; }

namespace LSD {

class Agent;
class DebugMessageInterface;
class GameEngineGameState;
class LevelEngine;
struct LevelEngineLinks;
class LoadingState;
class CommandCustomizationInterface;
class DefinitionXmlLoader;
class GameComputationsInterface;
class GameRenderInterface;
class Level;
class LoaderInformationInterface;
class Parameters;

// What a game module makes of its own kind; the base makes the engine's.
class Factory
{
public:
    Factory() = default;
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;
    virtual ~Factory();

    virtual Agent* CreateAgent(LoaderInformationInterface& information, GameComputationsInterface* computations,
                               GameRenderInterface* render);
    virtual DefinitionXmlLoader* CreateDefinitionXmlLoader(LoaderInformationInterface* information,
                                                           GameComputationsInterface* computations,
                                                           GameRenderInterface* render);
    virtual Level* CreateLevel(LoaderInformationInterface* information = nullptr,
                               CommandCustomizationInterface* customization = nullptr);
    virtual LevelEngine* CreateLevelEngine(LoaderInformationInterface& information,
                                           GameComputationsInterface* computations, GameRenderInterface* render,
                                           LuaPlus::LuaState* state, DebugMessageInterface* debugMessage,
                                           CommandCustomizationInterface* customization,
                                           Renderer::RenderEngine* renderEngine);
    // Every module makes its own; none here (tools that never start an
    // engine use this factory as it is).
    virtual GameEngineGameState* CreateGameState(LevelEngine& levelEngine, GameRenderInterface& render,
                                                 Parameters& parameters);
    virtual LoadingState* CreateLoadingState(LoaderInformationInterface& information);
    virtual GAF::Menus* CreateMenus();
    virtual GAF::MenuState* CreateMenuState();

protected:
    // What a level engine of the engine is linked to: the render engine, the
    // customization and, for a game engine's information, its picking handler.
    static LevelEngineLinks MakeLevelEngineLinks(LoaderInformationInterface& information,
                                                 CommandCustomizationInterface* customization,
                                                 Renderer::RenderEngine* renderEngine);
    // The root in-level widgets go under: a game engine's own main root
    // (it outlives the level engine); null for other information.
    static GUI::Root* FindInterfaceRoot(LoaderInformationInterface& information);
};

} // namespace LSD
