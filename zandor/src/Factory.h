#pragma once

#include "library/dev/src/lsd/Factory.h"

namespace GameTools { class AbstractAnimHsmAgentInitializer; }
namespace HSM { class AbstractHsmAgentInitializer; class HsmAgent; class HsmAgentHolderLua; }
namespace LSD { class Element; }
namespace SYS { class AbstractTimeModifier; }

namespace Zandor {

class HsmGhost;
class HsmMaster;
class HsmMasterAi;
class HsmReferee;
class Match;

// The ball game's factory: the level engine's, plus the match, the agents
// and their Lua holders. Everything made is owned by the caller.
class Factory : public LSD::Factory
{
public:
    // A Zandor::Agent: every element of an agent definition can carry a ghost.
    LSD::Agent* CreateAgent(LSD::LoaderInformationInterface& information, LSD::GameComputationsInterface* computations,
                            LSD::GameRenderInterface* render) override;
    // A Zandor::GameEngineGameState.
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override;
    GAF::Menus* CreateMenus() override;
    virtual Match* CreateMatch();

    virtual HsmReferee* CreateReferee(HSM::AbstractHsmAgentInitializer& initializer);
    // The clock is the engine's graphic loop time modifier.
    virtual HsmMaster* CreateMaster(HSM::AbstractHsmAgentInitializer& initializer,
                                    const SYS::AbstractTimeModifier* clock);
    virtual HsmMasterAi* CreateMasterAi(HSM::AbstractHsmAgentInitializer& initializer,
                                        const SYS::AbstractTimeModifier* clock);
    virtual HsmGhost* CreateGhost(GameTools::AbstractAnimHsmAgentInitializer& initializer);

    virtual HSM::HsmAgentHolderLua* CreateRefereeHolderLua(HSM::HsmAgent* agent);
    virtual HSM::HsmAgentHolderLua* CreateMasterHolderLua(HSM::HsmAgent* agent);
    virtual HSM::HsmAgentHolderLua* CreateMasterAiHolderLua(HSM::HsmAgent* agent);
    virtual HSM::HsmAgentHolderLua* CreateGhostHolderLua(HSM::HsmAgent* agent, LSD::Element* element);
};

} // namespace Zandor
