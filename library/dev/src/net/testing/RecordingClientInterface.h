#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"

namespace NETTEST {

// One packet handed to the interface for sending.
struct SentPacket
{
    std::uint32_t streamId = 0;
    std::uint16_t flags = 0;
    // Empty without flag 0x10.
    std::string serviceCode;
    // 0 without flag 0x40.
    std::uint32_t correlator = 0;
    // The forwarding list, first entry first.
    std::vector<std::uint32_t> entries;
    // Type and body bytes of each application entry.
    std::vector<std::pair<std::uint8_t, std::string>> messages;
    // The packet itself, layers shared.
    NET::Message packet;
};

// What an interface without sockets was handed for sending, recorded after
// the send hooks ran.
class PacketRecorder
{
public:
    void Record(NET::NetworkInterface& owner, std::uint32_t streamId, NET::Message& message);
    std::vector<SentPacket> GetSent() const;
    std::size_t CountSent() const;
    void ClearSent();

private:
    mutable std::mutex sentMutex;
    std::vector<SentPacket> sent;
};

// Creates the stream with that id and address on the interface when it does
// not exist (the stream id range is left at its default afterwards).
bool AddStreamTo(NET::NetworkInterface& owner, std::uint32_t streamId, const ACE_INET_Addr& address);
// The packet through the interface's receive path as if read on that stream
// from that address; false when it was refused.
bool InjectInto(NET::NetworkInterface& owner, std::uint32_t streamId, const ACE_INET_Addr& from,
                NET::Message& packet);
// A packet of one entry with those body bytes.
NET::Message PacketOf(std::uint8_t type, const std::string& body);

// An interface of type Base without sockets: sends are recorded (after the
// send hooks ran), and Inject hands a packet to the normal receive path as if
// a socket handler had read it on that stream from that address.
template <class Base>
class RecordingInterfaceOf : public Base
{
public:
    explicit RecordingInterfaceOf(ACE_Reactor* reactor = nullptr)
        : NET::NetworkInterface(reactor)
        , Base(reactor)
    {
    }

    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        recorder.Record(*this, streamId, message);
    }
    void PushMessageToPeer(std::uint32_t streamId, NET::Message& message, const NET::ClientIdBase&, bool) override
    {
        recorder.Record(*this, streamId, message);
    }

    // Creates the stream with that id and address when it does not exist
    // (the stream id range is left at its default afterwards); false when
    // the packet was refused.
    bool Inject(std::uint32_t streamId, const ACE_INET_Addr& from, NET::Message& packet)
    {
        return InjectInto(*this, streamId, from, packet);
    }
    // A packet of one entry with those body bytes.
    bool Inject(std::uint32_t streamId, const ACE_INET_Addr& from, std::uint8_t type, const std::string& body)
    {
        NET::Message packet = PacketOf(type, body);
        return Inject(streamId, from, packet);
    }
    // Makes the stream known without a packet.
    bool AddStream(std::uint32_t streamId, const ACE_INET_Addr& address)
    {
        return AddStreamTo(*this, streamId, address);
    }

    std::vector<SentPacket> GetSent() const { return recorder.GetSent(); }
    std::size_t CountSent() const { return recorder.CountSent(); }
    void ClearSent() { recorder.ClearSent(); }

private:
    PacketRecorder recorder;
};

// A client interface without sockets.
class RecordingClientInterface : public RecordingInterfaceOf<NET::ClientNetworkInterface>
{
public:
    // The most derived class sets up the shared interface base.
    explicit RecordingClientInterface(ACE_Reactor* reactor = nullptr)
        : NET::NetworkInterface(reactor)
        , RecordingInterfaceOf<NET::ClientNetworkInterface>(reactor)
    {
    }
};

// "127.0.0.1:port".
ACE_INET_Addr LoopbackAddress(std::uint16_t port);

} // namespace NETTEST
