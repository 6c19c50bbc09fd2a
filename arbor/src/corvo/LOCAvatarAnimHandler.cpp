/*
 * Clears the player agent's movement flags when a teleport starts; without a city player agent
 * nothing happens.
 */
#include "arbor/src/corvo/LOCAvatarAnimHandler.h"

#include "arbor/src/corvo/Agent.h"

namespace Corvo {

LOCAvatarAnimHandler::~LOCAvatarAnimHandler() = default;

void LOCAvatarAnimHandler::OnTeleportStart()
{
    if (auto* const agent = dynamic_cast<Agent*>(Agent::FindPlayerAgent()))
        agent->SetMoveFlags(0);
}

} // namespace Corvo
