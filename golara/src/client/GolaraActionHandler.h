#pragma once

#include "zandor/src/ActionHandler.h"

namespace Golara {

class Network;

// The ball game's handling of the match host, plus the soccer status.
class ActionHandler : public Zandor::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    // Decoded from a copy of its own, then handed to the network's
    // OnIngameStatus; a body that fails is logged and dropped, no Lua runs.
    void HandleIngameStatus(const NET::Data& body) override;

private:
    Network& soccerNetwork;
};

} // namespace Golara
