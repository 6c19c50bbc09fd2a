/*
 * Drops a dying connection listener's queued events and forwards identified stream closings to the
 * plain StreamClosed overload.
 */
#include "library/dev/src/net/ConnectionHandler.h"

#include "library/dev/src/net/QueuedEvents.h"

namespace NET {

ConnectionHandler::~ConnectionHandler()
{
    QueuedEvents::ForgetConnectionEvents(this, 0);
}

void CloseHandler::StreamClosed(std::uint32_t streamId, const ClientIdentificationData&)
{
    StreamClosed(streamId);
}

} // namespace NET
