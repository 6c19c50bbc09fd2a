#include "src/Agent.h"

#include "src/AgentDispatcher.h"
#include "src/HsmAgentHolderLua.h"
#include "src/HsmAgents.h"

namespace Zandor {

Agent::~Agent()
{
    if (!hsmAgent)
        return;
    if (auto* const holder = dynamic_cast<HsmAgentHolderLua*>(hsmAgent->GetHsmHolder()))
        holder->ForgetElement();
    hsmAgent->SetPlayerElement(nullptr);
}

HsmGhost* Agent::CreateHsmGhost(AgentDispatcher& dispatcher, Factory& factory, LuaPlus::LuaState* state)
{
    HSM::HsmAgentHolderLua* const holder =
        dispatcher.CreateAgent(AgentDispatcher::Kind::kGhost, GetName(), this, factory, state);
    return holder ? dynamic_cast<HsmGhost*>(holder->GetAgent()) : nullptr;
}

} // namespace Zandor
