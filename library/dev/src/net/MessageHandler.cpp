/*
 * Holds the base of the message handlers and six small ones that serve the connection itself.
 * HandleMessage takes the entry from the message handle and gives up when there is none. It then
 * acts through the owning interface or, for disconnect notices, only writes a log line. The read,
 * send and resend hooks are empty here, so a derived handler overrides just those it needs.
 * Numbers in the bodies are read low byte first.
 */
#include "library/dev/src/net/MessageHandler.h"

#include <algorithm>
#include <cstring>

#include <ace/INET_Addr.h>

#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace NET {

namespace {

// The caller must have checked that four bytes are there. Going through unsigned char keeps a byte
// of 0x80 or more from being sign-extended into the higher ones. The bytes 01 02 00 00 give 1 + 2
// * 256 = 513.
std::uint32_t ReadU32(const char* bytes)
{
    const auto* const b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// Needs two readable bytes, low one first: 50 1F gives 0x1F50, which is 8016.
std::uint16_t ReadU16(const char* bytes)
{
    const auto* const b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

} // namespace

MessageHandler::MessageHandler(NetworkInterface* owner_, std::uint8_t filter_, std::uint8_t queueFlag_,
                               bool handleAtOnce_)
    : owner(owner_)
    , filter(filter_)
    , queueFlag(queueFlag_)
    , handleAtOnce(handleAtOnce_)
{
}

MessageHandler::MessageHandler(NetworkInterface* owner_, std::uint8_t filter_, bool handleAtOnce_)
    : MessageHandler(owner_, filter_, 0, handleAtOnce_)
{
}

MessageHandler::~MessageHandler() = default;

bool MessageHandler::MayLogFailure() const
{
    // A handler without an owner has nobody to ask, so its failures are logged without a bound.
    return !owner || owner->AdmitFailureLine();
}

void MessageHandler::OnMessageRead(unsigned int, Message&)
{
}

void MessageHandler::OnMessageSend(std::uint32_t, Message&)
{
}

void MessageHandler::OnMessageResent(unsigned int, Message&)
{
}

std::string MessageHandler::GetDescription() const
{
    return MessageDescriptions::GetInstance().Describe(filter);
}

AckMessageHandler::AckMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 64, true)
{
}

void AckMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    // The size test keeps ReadU32 inside the body; bytes after the fourth are ignored.
    if (!entry || entry->second.GetSize() < 4) {
        SYS_LOG_WARN(GetLogger(), "AckMessageHandler",
                     "[AckMessageHandler]: acknowledgement without sequence number from streamId %u, ignored", streamId);
        return;
    }
    owner->RemoveMsgFromAcknowledgeQueue(streamId, ReadU32(entry->second.GetBytes()));
    owner->RecordReceivedSequenceNumbers(streamId, message);
}

AddressForwardingHandler::AddressForwardingHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 62, true)
{
}

void AddressForwardingHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry || entry->second.GetSize() < 6) {
        SYS_LOG_WARN(GetLogger(), "AddressForwardingHandler",
                     "[AddressForwardingHandler]: address too short from streamId %u, ignored", streamId);
        return;
    }
    const char* const bytes = entry->second.GetBytes();
    // Bytes 0 to 3 are the IPv4 address and bytes 4 and 5 the port. ACE takes both in host order
    // and converts them itself, so 01 00 00 7F reads as 0x7F000001 and becomes 127.0.0.1.
    const ACE_INET_Addr address(ReadU16(bytes + 4), static_cast<ACE_UINT32>(ReadU32(bytes)));
    owner->StoreRemoteAddressForStreamId(streamId, address);
}

LagEstimationMessageHandler::LagEstimationMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 206, false)
{
}

void LagEstimationMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    // Only a handle without an entry is dropped; a probe with an empty body still gets its answer.
    if (!entry)
        return;
    Message answer;
    answer.GetApplicationLayer().AddMessage(207, entry->second);
    owner->PushMessageToStream(streamId, answer);
}

LagResponseMessageHandler::LagResponseMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 207, false)
{
}

void LagResponseMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    if (!message.GetEntry())
        return;
    owner->LagResponseReceived(streamId);
}

ServerDiscNotifMessageHandler::ServerDiscNotifMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 90, true)
{
}

void ServerDiscNotifMessageHandler::HandleMessage(unsigned int, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry || entry->second.GetSize() == 0)
        return;
    // One byte past what a dump shows, so that it still ends in "...".
    const std::string server(entry->second.GetBytes(), std::min<std::size_t>(entry->second.GetSize(), 257));
    SYS_LOG_ERROR(GetLogger(), "ServerDiscNotifMessageHandler", "Server [%s] disconnected, message is discarded",
                  DumpBytes(server).c_str());
}

InactivityProbeMessageHandler::InactivityProbeMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 204, true)
{
}

void InactivityProbeMessageHandler::HandleMessage(unsigned int streamId, const RefCountedMessage& message)
{
    if (!message.GetEntry())
        return;
    RefCountedMessage answer;
    owner->BuildInactivityResponse(answer);
    std::uint32_t entry = 0;
    // The answer gets a session entry only if the probe had one to give. The pop takes it out of
    // the probe's own session layer, although the handle is const.
    if (message.GetSessionLayer().PopLastEntry(entry))
        answer.GetSessionLayer().AddEntry(entry);
    owner->PushMessageToStream(streamId, answer);
}

} // namespace NET
