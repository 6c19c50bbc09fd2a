#include "client/HoopraNetwork.h"

#include "client/HoopraActionHandler.h"
#include "common/IngameStatus.h"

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
