/*
 * Gives the shared online start-load routine a fresh basketball record to decode the body into.
 */
#include "hoopra/src/client/HoopraStartLoadGameHandler.h"

#include "hoopra/src/common/HoopraStartLoadingMessage.h"

namespace Hoopra {

void StartLoadGameHandler::Handle(Zandor::ActionHandler& handler, const NET::Data& body)
{
    StartLoadingMessage record;
    Zandor::StartLoadingOnline(handler, body, record);
}

} // namespace Hoopra
