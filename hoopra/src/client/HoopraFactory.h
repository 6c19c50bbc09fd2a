#pragma once

#include "zandor/src/Factory.h"

namespace Hoopra {

// The basketball engine's factory: the ball game's, with basketballs in the
// level definitions.
class Factory : public Zandor::Factory
{
public:
    // A Hoopra::DefinitionXmlLoader.
    LSD::DefinitionXmlLoader* CreateDefinitionXmlLoader(LSD::LoaderInformationInterface* information,
                                                        LSD::GameComputationsInterface* computations,
                                                        LSD::GameRenderInterface* render) override;
};

} // namespace Hoopra
