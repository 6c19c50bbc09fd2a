#include "client/GolaraActionHandler.h"

#include "client/GolaraNetwork.h"
#include "common/GolaraLog.h"
#include "common/IngameStatus.h"

namespace Golara {

ActionHandler::ActionHandler(Network& network)
    : Zandor::ActionHandler(network), soccerNetwork(network)
{
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleIngameStatus(const NET::Data& body)
{
    DecodeIngameStatus<IngameStatus>(body, GetLogger(),
                                     [this](IngameStatus& status) { soccerNetwork.OnIngameStatus(status); });
}

} // namespace Golara
