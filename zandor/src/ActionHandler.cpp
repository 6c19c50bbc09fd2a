#include "src/ActionHandler.h"

#include <exception>

#include "hsm/Dispatcher.h"
#include "src/Network.h"
#include "src/StartLoadGameHandler.h"
#include "src/ZandorLog.h"

namespace Zandor {

ActionHandler::ActionHandler(Network& network_)
    : Arbor::Client::ActionHandler(&network_), network(network_)
{
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleStartLoadGame(const NET::Data& body)
{
    HSM::Dispatcher* const dispatcher = network.GetDispatcher();
    if (!dispatcher || !dispatcher->FindAgent("Referee_LUA"))
        Arbor::Client::ActionHandler::HandleStartLoadGame(body);
    StartLoadGameHandler* const handler = network.GetStartLoadGameHandler();
    if (!handler)
        return;
    try {
        handler->Handle(*this, body);
    } catch (const std::exception& exception) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Exception [%s]", exception.what());
    }
}

} // namespace Zandor
