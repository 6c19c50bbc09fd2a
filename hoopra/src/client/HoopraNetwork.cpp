#include "hoopra/src/client/HoopraNetwork.h"

#include "hoopra/src/client/HoopraActionHandler.h"
#include "hoopra/src/common/IngameStatus.h"

namespace Hoopra {

Network::Network()
    : Zandor::Network("Basket")
{
    // The base made its own handler before this class existed.
    CreateActionHandler();
}

Network::~Network() = default;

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

} // namespace Hoopra
