#include "net/ConnectionHandler.h"

namespace NET {

void CloseHandler::StreamClosed(std::uint32_t streamId, const ClientIdentificationData&)
{
    StreamClosed(streamId);
}

} // namespace NET
