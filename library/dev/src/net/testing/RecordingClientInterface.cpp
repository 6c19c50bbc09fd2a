/*
 * Lets tests watch what a network interface sends and feed it packets without a socket. Outgoing
 * messages pass through the send hooks and are then stored as snapshots in a list guarded by a
 * mutex. Incoming ones are built by PacketOf and go through InjectInto, which makes sure the
 * stream exists before it calls the interface's own ReadPacket.
 */
#include "library/dev/src/net/testing/RecordingClientInterface.h"

#include <ace/Guard_T.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/Data.h"

namespace NETTEST {

void PacketRecorder::Record(NET::NetworkInterface& owner, std::uint32_t streamId, NET::Message& message)
{
    // What a socket handler would do before encoding: the send hooks.
    owner.ApplyPreSendHook(streamId, message);
    SentPacket record;
    record.streamId = streamId;
    const NET::SessionLayer& session = message.GetSessionLayer();
    record.flags = session.GetFlags();
    if (session.HasFlag(NET::SessionLayer::kServiceCodeFlag))
        record.serviceCode.assign(session.GetServiceCode(), 3);
    if (session.HasFlag(NET::SessionLayer::kCorrelatorFlag))
        record.correlator = session.GetCorrelator();
    record.entries = session.GetEntries();
    for (const auto& entry : message.GetApplicationLayer().GetMessages())
        record.messages.emplace_back(entry.first, std::string(entry.second.GetBytes() ? entry.second.GetBytes() : "",
                                                              entry.second.GetSize()));
    record.packet = message;
    // The snapshot is complete by now, so the mutex covers just the append and is not held while
    // the send hooks run.
    std::lock_guard<std::mutex> lock(sentMutex);
    sent.push_back(std::move(record));
}

// Returns a copy, so a test can go through it while other threads keep recording.
std::vector<SentPacket> PacketRecorder::GetSent() const
{
    std::lock_guard<std::mutex> lock(sentMutex);
    return sent;
}

std::size_t PacketRecorder::CountSent() const
{
    std::lock_guard<std::mutex> lock(sentMutex);
    return sent.size();
}

void PacketRecorder::ClearSent()
{
    std::lock_guard<std::mutex> lock(sentMutex);
    sent.clear();
}

bool AddStreamTo(NET::NetworkInterface& owner, std::uint32_t streamId, const ACE_INET_Addr& address)
{
    if (owner.IsKnownStream(streamId))
        return true;
    // The lock is held from narrowing the id range until it is restored, because the narrowed
    // range affects the whole interface. The range is narrowed so that the next id created is the
    // wanted one, and the final comparison reports when it was not.
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(owner.GetLock());
    owner.SetStreamIdRange(streamId, streamId + 1);
    const std::uint32_t created = owner.CreateStreamId(NET::ClientIdentificationData(0, nullptr, address));
    owner.SetStreamIdRange(0, 0xFFFFFFFF);
    return created == streamId;
}

bool InjectInto(NET::NetworkInterface& owner, std::uint32_t streamId, const ACE_INET_Addr& from,
                NET::Message& packet)
{
    // A stream that already exists is used as it is, and the address passed here is then ignored.
    if (!AddStreamTo(owner, streamId, from))
        return false;
    return owner.ReadPacket(streamId, packet);
}

NET::Message PacketOf(std::uint8_t type, const std::string& body)
{
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return packet;
}

ACE_INET_Addr LoopbackAddress(std::uint16_t port)
{
    return ACE_INET_Addr(port, "127.0.0.1");
}

} // namespace NETTEST
