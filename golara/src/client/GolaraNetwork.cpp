/*
 * Names the network client "Soccer", puts the soccer action handler in the base's place and passes
 * decoded status records on to the scripts.
 */
#include "golara/src/client/GolaraNetwork.h"

#include "golara/src/client/GolaraActionHandler.h"
#include "golara/src/common/IngameStatus.h"

namespace Golara {

Network::Network()
    : Zandor::Network("Soccer")
{
    // The base's constructor made the base's handler.
    CreateActionHandler();
}

Network::~Network() = default;

// Installs the handler as well as returning it, which lets the constructor ignore the result.
Zandor::ActionHandler* Network::CreateActionHandler()
{
    auto* const handler = new ActionHandler(*this);
    SetActionHandler(handler);
    return handler;
}

void Network::OnIngameStatus(IngameStatus& status)
{
    ExportIngameStatus(status);
}

} // namespace Golara
