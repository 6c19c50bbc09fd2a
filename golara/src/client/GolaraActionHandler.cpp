#include "golara/src/client/GolaraActionHandler.h"

#include "golara/src/client/GolaraNetwork.h"
#include "golara/src/common/GolaraLog.h"
#include "golara/src/common/IngameStatus.h"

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
