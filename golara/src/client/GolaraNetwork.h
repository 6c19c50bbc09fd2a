#pragma once

#include "zandor/src/Network.h"

namespace Golara {

class IngameStatus;

// The soccer match's network client ("Soccer").
class Network : public Zandor::Network
{
public:
    Network();
    ~Network() override;

    // A Golara::ActionHandler, the handler of match and lag messages.
    Zandor::ActionHandler* CreateActionHandler() override;
    // The record's Lua table to the network table's "OnIngameStatus".
    virtual void OnIngameStatus(IngameStatus& status);
};

} // namespace Golara
