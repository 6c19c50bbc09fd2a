#include "net/MessageHandler.h"

#include <cstring>

#include <ace/INET_Addr.h>

#include "net/MessageNameTable.h"
#include "net/NetLog.h"
#include "net/NetworkInterface.h"

namespace NET {

namespace {

std::uint32_t ReadU32(const char* bytes)
{
    const auto* const b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

std::uint16_t ReadU16(const char* bytes)
{
    const auto* const b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

} // namespace

MessageHandler::MessageHandler(NetworkInterface* owner_, std::uint8_t type_, std::uint8_t immediate_,
                               std::uint8_t queueTag_)
    : owner(owner_)
    , type(type_)
    , queueTag(queueTag_)
    , immediate(immediate_)
{
}

MessageHandler::~MessageHandler() = default;

void MessageHandler::OnMessageRead(unsigned int, Message&)
{
}

void MessageHandler::OnMessageSend(std::uint32_t, Message&)
{
}

std::string MessageHandler::GetDescription() const
{
    return MessageNameTable::GetInstance()->Describe(type);
}

AckMessageHandler::AckMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 64, 1)
{
}

void AckMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry || entry->second.GetSize() < 4) {
        SYS_LOG_WARN(GetLogger(), "AckMessageHandler", "[AckMessageHandler]: acknowledgement without sequence number from streamId %u, ignored",
                     streamId);
        return;
    }
    owner->RemoveMsgFromAcknowledgeQueue(streamId, ReadU32(entry->second.GetBytes()));
    owner->RecordReceivedSequenceNumbers(streamId, message);
}

AddressForwardingHandler::AddressForwardingHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 62, 1)
{
}

void AddressForwardingHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry || entry->second.GetSize() <= 5) {
        SYS_LOG_WARN(GetLogger(), "AddressForwardingHandler", "[AddressForwardingHandler]: address too short from streamId %u, ignored",
                     streamId);
        return;
    }
    const char* const bytes = entry->second.GetBytes();
    const ACE_INET_Addr address(ReadU16(bytes + 4), static_cast<ACE_UINT32>(ReadU32(bytes)));
    owner->StoreRemoteAddressForStreamId(streamId, address);
}

LagEstimationMessageHandler::LagEstimationMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 206, 0)
{
}

void LagEstimationMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    Message answer;
    answer.GetApplicationLayer().AddMessage(207, entry ? entry->second : Data());
    owner->PushMessageToStream(streamId, answer);
}

LagResponseMessageHandler::LagResponseMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 207, 0)
{
}

void LagResponseMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage&)
{
    owner->LagResponseReceived(streamId);
}

ServerDiscNotifMessageHandler::ServerDiscNotifMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 90, 1)
{
}

void ServerDiscNotifMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    std::uint32_t peer = 0;
    message.GetSessionLayer().GetFirstEntry(peer);
    SYS_LOG_WARN(GetLogger(), "ServerDiscNotifMessageHandler", "[ServerDiscNotif]: (streamId %u) peer [%u] disconnected, message is discarded",
                 streamId, peer);
}

InactivityProbeMessageHandler::InactivityProbeMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 204, 1)
{
}

void InactivityProbeMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    RefCountedMessage answer;
    owner->BuildInactivityResponse(answer);
    std::uint32_t entry = 0;
    if (message.GetSessionLayer().PopLastEntry(entry))
        answer.GetSessionLayer().AddEntry(entry);
    owner->PushMessageToStream(streamId, answer);
}

} // namespace NET
