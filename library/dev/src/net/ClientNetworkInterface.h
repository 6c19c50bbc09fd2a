#pragma once

#include <cstdint>

#include "net/NetworkInterface.h"

namespace NET {

class ClientIdBase;

// The interface of a client: sends on its streams and closes the silent ones.
class ClientNetworkInterface : public NetworkInterface
{
public:
    // Answers the servers' keep-alive probes unless a handler for them exists.
    ClientNetworkInterface();

    // The message's correlator, a new one from the interface's counter when
    // it has none.
    std::uint32_t PushMessage(std::uint32_t streamId, Message& message);
    void PushMessageToStream(std::uint32_t streamId, Message& message) override;
    virtual void PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                   bool countAsActivity);
    void DetectTimeout(std::uint64_t now) override;

private:
    void PushMessageNoLock(std::uint32_t streamId, Message& message, const ClientIdBase& id, bool countAsActivity);

    std::uint64_t lastTimeoutCheck;
};

} // namespace NET
