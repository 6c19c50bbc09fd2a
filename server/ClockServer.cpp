/*
 * Answers clock requests with the request's own body, stamped with the server's time.
 * HandleMessage takes one clock reading, StampClockAnswer puts it into the body, and the packet
 * goes back to the asking stream.
 */
#include "server/ClockServer.h"

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Synchronizer.h"
#include "server/ServerLog.h"

namespace BriskServer {

bool StampClockAnswer(const NET::Data& request, std::uint64_t serverTime, NET::Data& answer)
{
    NET::ClockSyncMessage body;
    if (!NET::ClockSyncMessage::Read(request.GetBytes(), request.GetSize(), body))
        return false;
    // One reading fills both times, so the answer shows no delay between receipt and sending.
    body.serverReceiveTime = serverTime;
    body.unused = 0;
    body.serverSendTime = serverTime;
    answer = NET::Data::Allocate(NET::ClockSyncMessage::kSize);
    body.Write(answer.GetWritableBytes());
    return true;
}

ClockMessageHandler::ClockMessageHandler(NET::NetworkInterface* owner, std::int64_t offset)
    : NET::MessageHandler(owner, NET::ClockSyncConstants::kMessageType, true)
    , offset(offset)
{
}

void ClockMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
    // Without an entry there is no body to stamp, so nothing is sent.
    if (!entry)
        return;
    // Added as signed numbers because the offset may be negative: a reading of 2000 with an offset
    // of -500 gives 1500.
    const std::uint64_t now = static_cast<std::uint64_t>(static_cast<std::int64_t>(NET::GetTime()) + offset);
    NET::Data answer;
    if (!StampClockAnswer(entry->second, now, answer)) {
        SYS_LOG_WARN(GetServiceLogger("Clock"), "ClockServer", "clock request of %u bytes dropped: 40 expected",
                     entry->second.GetSize());
        return;
    }
    NET::Message packet;
    packet.GetSessionLayer().SetServiceCode("CLK");
    packet.GetApplicationLayer().AddMessage(NET::ClockSyncConstants::kMessageType, answer);
    owner->PushMessageToStream(streamId, packet);
}

} // namespace BriskServer
