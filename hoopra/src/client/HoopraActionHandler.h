#pragma once

#include "zandor/src/ActionHandler.h"

namespace Hoopra {

class Network;

// The ball game's handler with the basketball in-game status.
class ActionHandler : public Zandor::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    // Decoded and handed to the network's OnIngameStatus; a short or
    // damaged body logs "Exception [...]" on "Quarrow.Hoopra" and reaches no
    // script.
    void HandleIngameStatus(const NET::Data& body) override;

private:
    Network& basketNetwork;
};

} // namespace Hoopra
