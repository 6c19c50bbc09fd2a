#pragma once

#include "client/ActionHandler.h"

namespace Sledra {

class Network;

// The race's action handler: the client's handling; the bobsleigh events
// and the relocate timer come with the race's network code.
class ActionHandler : public Arbor::Client::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    // The periodic position updates stop; nothing runs yet.
    void CancelRelocateTimer() { relocating = false; }
    bool IsRelocating() const { return relocating; }

private:
    bool relocating = false;
};

} // namespace Sledra
