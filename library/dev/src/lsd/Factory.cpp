#include "lsd/Factory.h"

#include "lsd/DefinitionXmlLoader.h"
#include "lsd/Level.h"
#include "lsd/PhysicElement.h"

namespace LSD {

Factory::~Factory() = default;

Agent* Factory::CreateAgent(LoaderInformationInterface& information, GameComputationsInterface* computations,
                            GameRenderInterface* render)
{
    return new Agent(information, computations, render);
}

DefinitionXmlLoader* Factory::CreateDefinitionXmlLoader(LoaderInformationInterface* information,
                                                        GameComputationsInterface* computations,
                                                        GameRenderInterface* render)
{
    return new DefinitionXmlLoader(information, computations, render);
}

Level* Factory::CreateLevel(LoaderInformationInterface* information, CommandCustomizationInterface* customization)
{
    return new Level(information, customization);
}

} // namespace LSD
