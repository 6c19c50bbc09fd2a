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

void Network::CreateActionHandler()
{
    SetActionHandler(new ActionHandler(*this));
}

void Network::OnIngameStatus(IngameStatus& status)
{
    ExportIngameStatus(status);
}

} // namespace Hoopra
