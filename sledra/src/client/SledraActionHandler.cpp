#include "client/SledraActionHandler.h"

#include "client/SledraNetwork.h"

namespace Sledra {

ActionHandler::ActionHandler(Network& network) : Arbor::Client::ActionHandler(&network)
{
}

ActionHandler::~ActionHandler() = default;

} // namespace Sledra
