#include "net/testing/RecordingClientInterface.h"

#include <ace/Guard_T.h>

#include "net/ClientIdentification.h"
#include "net/Data.h"

namespace NETTEST {

RecordingClientInterface::RecordingClientInterface(ACE_Reactor* reactor)
    : NET::NetworkInterface(reactor)
    , NET::ClientNetworkInterface(reactor)
{
}

RecordingClientInterface::~RecordingClientInterface() = default;

void RecordingClientInterface::PushMessageToStream(std::uint32_t streamId, NET::Message& message)
{
    Record(streamId, message);
}

void RecordingClientInterface::PushMessageToPeer(std::uint32_t streamId, NET::Message& message,
                                                 const NET::ClientIdBase&, bool)
{
    Record(streamId, message);
}

void RecordingClientInterface::Record(std::uint32_t streamId, NET::Message& message)
{
    // What a socket handler would do before encoding: the send hooks.
    ApplyPreSendHook(streamId, message);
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
    std::lock_guard<std::mutex> lock(sentMutex);
    sent.push_back(std::move(record));
}

bool RecordingClientInterface::AddStream(std::uint32_t streamId, const ACE_INET_Addr& address)
{
    if (IsKnownStream(streamId))
        return true;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(GetLock());
    SetStreamIdRange(streamId, streamId + 1);
    const std::uint32_t created = CreateStreamId(NET::ClientIdentificationData(0, nullptr, address));
    SetStreamIdRange(0, 0xFFFFFFFF);
    return created == streamId;
}

bool RecordingClientInterface::Inject(std::uint32_t streamId, const ACE_INET_Addr& from, NET::Message& packet)
{
    if (!AddStream(streamId, from))
        return false;
    return ReadPacket(streamId, packet);
}

bool RecordingClientInterface::Inject(std::uint32_t streamId, const ACE_INET_Addr& from, std::uint8_t type,
                                      const std::string& body)
{
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return Inject(streamId, from, packet);
}

std::vector<SentPacket> RecordingClientInterface::GetSent() const
{
    std::lock_guard<std::mutex> lock(sentMutex);
    return sent;
}

std::size_t RecordingClientInterface::CountSent() const
{
    std::lock_guard<std::mutex> lock(sentMutex);
    return sent.size();
}

void RecordingClientInterface::ClearSent()
{
    std::lock_guard<std::mutex> lock(sentMutex);
    sent.clear();
}

ACE_INET_Addr LoopbackAddress(std::uint16_t port)
{
    return ACE_INET_Addr(port, "127.0.0.1");
}

} // namespace NETTEST
