#include "onlineframework/ConnectionHandler.h"

#include "onlineframework/OnlineClient.h"

namespace OnlineFramework {

void ConnectionHandler::ConnectionError(std::uint32_t)
{
    hub.SetConnectionUp(false);
}

void ConnectionHandler::ConnectionAttemptFailed(std::uint32_t)
{
    hub.SetConnectionUp(false);
}

void ConnectionHandler::ConnectionDrop(std::uint32_t)
{
    hub.SetConnectionUp(false);
}

void ConnectionHandler::ConnectionComplete(std::uint32_t)
{
    hub.SetConnectionUp(true);
}

} // namespace OnlineFramework
