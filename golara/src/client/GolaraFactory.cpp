#include "golara/src/client/GolaraFactory.h"

#include "golara/src/client/GolaraDefinitionXmlLoader.h"
#include "golara/src/client/GolaraMatch.h"

namespace Golara {

Factory::~Factory() = default;

LSD::DefinitionXmlLoader* Factory::CreateDefinitionXmlLoader(LSD::LoaderInformationInterface* information,
                                                             LSD::GameComputationsInterface* computations,
                                                             LSD::GameRenderInterface* render)
{
    return new DefinitionXmlLoader(information, computations, render);
}

Zandor::Match* Factory::CreateMatch()
{
    return new Match;
}

Zandor::HsmGhost* Factory::CreateGhost(GameTools::AbstractAnimHsmAgentInitializer& initializer)
{
    return new HsmGhost(initializer);
}

Zandor::HsmReferee* Factory::CreateReferee(HSM::AbstractHsmAgentInitializer& initializer)
{
    return new HsmReferee(initializer);
}

HSM::HsmAgentHolderLua* Factory::CreateRefereeHolderLua(HSM::HsmAgent* agent)
{
    return new HsmRefereeHolderLua(agent, nullptr);
}

} // namespace Golara
