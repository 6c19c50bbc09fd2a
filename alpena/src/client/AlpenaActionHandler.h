#pragma once

#include <cstdint>

#include "client/ActionHandler.h"

namespace Alpena {

class NetworkClient;

namespace Client {

// The ski race's match events, and the relocation timer that sends the
// local skier's state again while the race runs.
class ActionHandler : public Arbor::Client::ActionHandler
{
public:
    explicit ActionHandler(NetworkClient& client);
    ~ActionHandler() override;

    // First firing after delay + the period.
    void ScheduleRelocation(std::int64_t delayMs);
    void CancelRelocation();
    bool IsRelocationScheduled() const { return relocationScheduled; }

    NetworkClient& GetNetworkClient() const { return networkClient; }

private:
    NetworkClient& networkClient;
    bool relocationScheduled = false;
};

} // namespace Client
} // namespace Alpena
