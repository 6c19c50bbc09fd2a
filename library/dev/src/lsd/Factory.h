#pragma once

namespace LSD {

class Agent;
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
};

} // namespace LSD
