#include "client/GolaraStartLoadGameHandler.h"

#include "common/GolaraStartLoadingMessage.h"

namespace Golara {

void StartLoadGameHandler::Handle(Zandor::ActionHandler& handler, const NET::Data& body)
{
    StartLoadingMessage record;
    Zandor::StartLoadingOnline(handler, body, record);
}

} // namespace Golara
