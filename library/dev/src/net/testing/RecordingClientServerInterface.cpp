/*
 * Stands in for a client-server interface in tests: outgoing packets and close requests are noted
 * in memory, while injected packets take the interface's receive path. Both push overrides feed
 * one recorder, so sends to a stream and to a peer end up in the same list.
 */
#include "net/testing/RecordingClientServerInterface.h"

namespace NETTEST {

RecordingClientServerInterface::RecordingClientServerInterface(ACE_Reactor* reactor)
    : NET::NetworkInterface(reactor)
    , NET::ClientServerNetworkInterface(reactor)
{
}

RecordingClientServerInterface::~RecordingClientServerInterface() = default;

void RecordingClientServerInterface::PushMessageToStream(std::uint32_t streamId, NET::Message& message)
{
    recorder.Record(*this, streamId, message);
}

// The client id and the flag are not recorded, so a test cannot tell this send from one made to a
// stream.
void RecordingClientServerInterface::PushMessageToPeer(std::uint32_t streamId, NET::Message& message,
                                                       const NET::ClientIdBase&, bool)
{
    recorder.Record(*this, streamId, message);
}

// Closing the same stream twice lists its id twice.
void RecordingClientServerInterface::CloseConnection(std::uint32_t streamId, bool)
{
    closed.push_back(streamId);
}

bool RecordingClientServerInterface::Inject(std::uint32_t streamId, const ACE_INET_Addr& from,
                                            NET::Message& packet)
{
    return InjectInto(*this, streamId, from, packet);
}

bool RecordingClientServerInterface::Inject(std::uint32_t streamId, const ACE_INET_Addr& from, std::uint8_t type,
                                            const std::string& body)
{
    NET::Message packet = PacketOf(type, body);
    return Inject(streamId, from, packet);
}

bool RecordingClientServerInterface::AddStream(std::uint32_t streamId, const ACE_INET_Addr& address)
{
    return AddStreamTo(*this, streamId, address);
}

} // namespace NETTEST
