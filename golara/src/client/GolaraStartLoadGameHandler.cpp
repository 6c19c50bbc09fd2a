/*
 * Gives the shared online start-load routine a fresh soccer record for each message.
 */
#include "golara/src/client/GolaraStartLoadGameHandler.h"

#include "golara/src/common/GolaraStartLoadingMessage.h"

namespace Golara {

void StartLoadGameHandler::Handle(Zandor::ActionHandler& handler, const NET::Data& body)
{
    StartLoadingMessage record;
    Zandor::StartLoadingOnline(handler, body, record);
}

} // namespace Golara
