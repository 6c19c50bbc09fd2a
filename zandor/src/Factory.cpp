#include "src/Factory.h"

#include "src/Agent.h"
#include "src/GameEngineGameState.h"
#include "src/HsmAgentHolderLua.h"
#include "src/HsmAgents.h"
#include "src/Match.h"
#include "src/Menus.h"

namespace Zandor {

LSD::Agent* Factory::CreateAgent(LSD::LoaderInformationInterface& information,
                                 LSD::GameComputationsInterface* computations, LSD::GameRenderInterface* render)
{
    return new Agent(information, computations, render);
}

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new GameEngineGameState(levelEngine, render, parameters);
}

GAF::Menus* Factory::CreateMenus()
{
    return new Menus;
}

Match* Factory::CreateMatch()
{
    return new Match;
}

HsmReferee* Factory::CreateReferee(HSM::AbstractHsmAgentInitializer& initializer)
{
    return new HsmReferee(initializer);
}

HsmMaster* Factory::CreateMaster(HSM::AbstractHsmAgentInitializer& initializer, const SYS::AbstractTimeModifier* clock)
{
    return new HsmMaster(initializer, clock);
}

HsmMasterAi* Factory::CreateMasterAi(HSM::AbstractHsmAgentInitializer& initializer,
                                     const SYS::AbstractTimeModifier* clock)
{
    return new HsmMasterAi(initializer, clock);
}

HsmGhost* Factory::CreateGhost(GameTools::AbstractAnimHsmAgentInitializer& initializer)
{
    return new HsmGhost(initializer);
}

HSM::HsmAgentHolderLua* Factory::CreateRefereeHolderLua(HSM::HsmAgent* agent)
{
    return new HsmRefereeHolderLua(agent, nullptr);
}

HSM::HsmAgentHolderLua* Factory::CreateMasterHolderLua(HSM::HsmAgent* agent)
{
    return new HsmPeriodicTickHolderLua(agent, nullptr);
}

HSM::HsmAgentHolderLua* Factory::CreateMasterAiHolderLua(HSM::HsmAgent* agent)
{
    return new HsmPeriodicTickHolderLua(agent, nullptr);
}

HSM::HsmAgentHolderLua* Factory::CreateGhostHolderLua(HSM::HsmAgent* agent, LSD::Element* element)
{
    return new HsmGhostHolderLua(agent, element);
}

} // namespace Zandor
