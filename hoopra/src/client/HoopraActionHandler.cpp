#include "client/HoopraActionHandler.h"

#include "client/HoopraNetwork.h"
#include "common/HoopraLog.h"
#include "common/IngameStatus.h"

namespace Hoopra {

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
