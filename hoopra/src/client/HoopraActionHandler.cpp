/*
 * Decodes a basketball status body and passes the record to the network's virtual OnIngameStatus,
 * so a derived network can take it over.
 */
#include "hoopra/src/client/HoopraActionHandler.h"

#include "hoopra/src/client/HoopraNetwork.h"
#include "hoopra/src/common/HoopraLog.h"
#include "hoopra/src/common/IngameStatus.h"

namespace Hoopra {

// The network goes to the base and is also kept under its basketball type, which has
// OnIngameStatus.
ActionHandler::ActionHandler(Network& network)
    : Zandor::ActionHandler(network), basketNetwork(network)
{
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleIngameStatus(const NET::Data& body)
{
    DecodeIngameStatus<IngameStatus>(body, GetLogger(),
                                     [this](IngameStatus& status) { basketNetwork.OnIngameStatus(status); });
}

} // namespace Hoopra
