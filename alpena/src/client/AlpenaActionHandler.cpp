#include "client/AlpenaActionHandler.h"

#include "client/AlpenaNetworkClient.h"

namespace Alpena {
namespace Client {

ActionHandler::ActionHandler(NetworkClient& client) : Arbor::Client::ActionHandler(&client), networkClient(client) {}

ActionHandler::~ActionHandler() = default;

void ActionHandler::ScheduleRelocation(std::int64_t)
{
    relocationScheduled = true;
}

void ActionHandler::CancelRelocation()
{
    relocationScheduled = false;
}

} // namespace Client
} // namespace Alpena
