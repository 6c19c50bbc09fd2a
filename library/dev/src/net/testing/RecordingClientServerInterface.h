#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>

#include "net/ClientServerNetworkInterface.h"
#include "net/Message.h"
#include "net/testing/RecordingClientInterface.h"

namespace NETTEST {

// The main connection's interface type without sockets: sends are recorded
// (after the send hooks ran) and Inject hands a packet to the normal receive
// path, as RecordingClientInterface does for a client interface.
class RecordingClientServerInterface : public NET::ClientServerNetworkInterface
{
public:
    explicit RecordingClientServerInterface(ACE_Reactor* reactor = nullptr);
    ~RecordingClientServerInterface() override;

    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override;
    void PushMessageToPeer(std::uint32_t streamId, NET::Message& message, const NET::ClientIdBase& id,
                           bool countAsActivity) override;
    using NET::ClientServerNetworkInterface::CloseConnection;
    // Recorded, nothing is closed.
    void CloseConnection(std::uint32_t streamId, bool notify) override;

    bool Inject(std::uint32_t streamId, const ACE_INET_Addr& from, NET::Message& packet);
    bool Inject(std::uint32_t streamId, const ACE_INET_Addr& from, std::uint8_t type, const std::string& body);
    bool AddStream(std::uint32_t streamId, const ACE_INET_Addr& address);

    std::vector<SentPacket> GetSent() const { return recorder.GetSent(); }
    std::size_t CountSent() const { return recorder.CountSent(); }
    void ClearSent() { recorder.ClearSent(); }
    const std::vector<std::uint32_t>& GetClosed() const { return closed; }

private:
    PacketRecorder recorder;
    std::vector<std::uint32_t> closed;
};

} // namespace NETTEST
