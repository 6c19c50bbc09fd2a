#pragma once

#include "client/ActionHandler.h"

namespace Zandor {

class Network;

// The ball game's handling of the match host's messages.
class ActionHandler : public Arbor::Client::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    // The client's own start-load handling only while no referee agent is
    // registered; then the sport's start-load handler, whose failures end in
    // an "Exception [" line.
    void HandleStartLoadGame(const NET::Data& body) override;

    Network& GetNetwork() const { return network; }

private:
    Network& network;
};

} // namespace Zandor
