/*
 * Makes the basketball definitions loader, through which a definition of type "ball" becomes a
 * BallDef and its elements become Hoopra::Ball.
 */
#include "hoopra/src/client/HoopraFactory.h"

#include "hoopra/src/client/HoopraBall.h"

namespace Hoopra {

LSD::DefinitionXmlLoader* Factory::CreateDefinitionXmlLoader(LSD::LoaderInformationInterface* information,
                                                             LSD::GameComputationsInterface* computations,
                                                             LSD::GameRenderInterface* render)
{
    return new DefinitionXmlLoader(information, computations, render);
}

} // namespace Hoopra
