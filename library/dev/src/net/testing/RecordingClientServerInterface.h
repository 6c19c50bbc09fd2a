#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace NETTEST {

// The main connection's interface type without sockets, recording what it
// sends and closes.
class RecordingClientServerInterface : public RecordingInterfaceOf<NET::ClientServerNetworkInterface>
{
public:
    // The most derived class sets up the shared interface base.
    explicit RecordingClientServerInterface(ACE_Reactor* reactor = nullptr)
        : NET::NetworkInterface(reactor)
        , RecordingInterfaceOf<NET::ClientServerNetworkInterface>(reactor)
    {
    }

    using NET::ClientServerNetworkInterface::CloseConnection;
    // Recorded, nothing is closed.
    void CloseConnection(std::uint32_t streamId, bool) override { closed.push_back(streamId); }
    const std::vector<std::uint32_t>& GetClosed() const { return closed; }

private:
    std::vector<std::uint32_t> closed;
};

} // namespace NETTEST
