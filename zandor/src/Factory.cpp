/*
 * Chooses the concrete classes the ball game uses for its agents, game state, menus, match and Lua
 * holders. Each method allocates a new object with its arguments passed straight on and keeps no
 * reference to it. An agent is made first and its holder afterwards, since each holder method
 * takes the finished agent.
 */
#include "zandor/src/Factory.h"

#include "zandor/src/Agent.h"
#include "zandor/src/GameEngineGameState.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/Match.h"
#include "zandor/src/Menus.h"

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
    // GameEngine::Initialize puts the result in its match member.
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
    // The ghost needs an animation-aware initializer, where the other agents take the plain one.
    return new HsmGhost(initializer);
}

HSM::HsmAgentHolderLua* Factory::CreateRefereeHolderLua(HSM::HsmAgent* agent)
{
    // The null argument is the element: of the four holder kinds only the ghost's is given one.
    return new HsmRefereeHolderLua(agent, nullptr);
}

HSM::HsmAgentHolderLua* Factory::CreateMasterHolderLua(HSM::HsmAgent* agent)
{
    // The master and the master AI share this holder type, so a change to it affects both.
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
