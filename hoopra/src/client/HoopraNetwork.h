#pragma once

#include "zandor/src/Network.h"

namespace Hoopra {

class IngameStatus;

// The basketball match's network client ("Basket"), with the basketball
// in-game status and statistics names.
class Network : public Zandor::Network
{
public:
    Network();
    ~Network() override;

    // A Hoopra::ActionHandler, the handler of match messages and of lag
    // events.
    Zandor::ActionHandler* CreateActionHandler() override;
    // The record's table to the scripts' "OnIngameStatus".
    virtual void OnIngameStatus(IngameStatus& status);
};

} // namespace Hoopra
