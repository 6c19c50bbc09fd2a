#include "src/Network.h"

#include "gametools/EventMessage.h"
#include "src/ActionHandler.h"
#include "src/StartLoadGameHandler.h"

namespace Zandor {

Network::Network(const std::string& sportName)
    : Arbor::Client::SportClient(sportName)
{
    SetActionHandler(new ActionHandler(*this));
}

Network::~Network() = default;

void Network::SetEventDefinitions(HSM::EventDefManager* definitions)
{
    eventDefinitions = definitions;
    eventMessages = std::make_unique<GameTools::EventMessageInitializer>(definitions);
}

void Network::SetStartLoadGameHandler(StartLoadGameHandler* handler)
{
    startLoadHandler.reset(handler);
}

} // namespace Zandor
