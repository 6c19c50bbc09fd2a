#pragma once

#include "zandor/src/Factory.h"

namespace Golara {

// The soccer engine's factory: the soccer loader, match, ghost, referee and
// referee holder; the rest is the ball game's.
class Factory : public Zandor::Factory
{
public:
    ~Factory() override;

    LSD::DefinitionXmlLoader* CreateDefinitionXmlLoader(LSD::LoaderInformationInterface* information,
                                                        LSD::GameComputationsInterface* computations,
                                                        LSD::GameRenderInterface* render) override;
    Zandor::Match* CreateMatch() override;
    Zandor::HsmGhost* CreateGhost(GameTools::AbstractAnimHsmAgentInitializer& initializer) override;
    Zandor::HsmReferee* CreateReferee(HSM::AbstractHsmAgentInitializer& initializer) override;
    HSM::HsmAgentHolderLua* CreateRefereeHolderLua(HSM::HsmAgent* agent) override;
};

} // namespace Golara
