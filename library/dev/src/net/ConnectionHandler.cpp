#include "net/ConnectionHandler.h"

#include "net/MultiThreadEngine.h"

namespace NET {

ConnectionHandler::~ConnectionHandler()
{
    MultiThreadEngine::ForgetConnectionEvents(this, 0);
}

void CloseHandler::StreamClosed(std::uint32_t streamId, const ClientIdentificationData&)
{
    StreamClosed(streamId);
}

} // namespace NET
