#pragma once

#include "lsd/PhysicElement.h"

namespace LuaPlus { class LuaState; }

namespace Zandor {

class AgentDispatcher;
class Factory;
class HsmGhost;

// A player's element: the ball game's "Avatar" elements carry the ghost
// agent that animates them.
class Agent : public LSD::Agent
{
public:
    using LSD::Agent::Agent;
    // The ghost's holder no longer reaches an element the level deleted.
    ~Agent() override;

    // Creates the ghost of this element, registered and pending its states.
    HsmGhost* CreateHsmGhost(AgentDispatcher& dispatcher, Factory& factory, LuaPlus::LuaState* state);

    // Null once the ghost is deleted.
    HsmGhost* hsmAgent = nullptr;
};

} // namespace Zandor
