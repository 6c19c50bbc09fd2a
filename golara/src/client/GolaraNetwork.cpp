#include "client/GolaraNetwork.h"

#include "client/GolaraActionHandler.h"
#include "common/IngameStatus.h"

namespace Golara {

Network::Network()
    : Zandor::Network("Soccer")
{
    // The base's constructor made the base's handler.
    CreateActionHandler();
}

Network::~Network() = default;

void Network::CreateActionHandler()
{
    SetActionHandler(new ActionHandler(*this));
}

void Network::OnIngameStatus(IngameStatus& status)
{
    ExportIngameStatus(status);
}

} // namespace Golara
