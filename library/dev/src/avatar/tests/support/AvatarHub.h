/*
 * Drives the client from the network side and reads back what it did on both of its outlets.
 * Deliver wraps a serialized body in a packet, injects it into the recording connection and drains
 * the queue within the same call, so reports the client makes while handling it are already in
 * listener.calls when Deliver returns. BodyOf builds such bodies from message values, and Decode
 * turns raw bytes back into a value. LastSent looks at the other direction, the packets that left
 * through the connection.
 */
#pragma once

// The test side of the avatar service: a listener that writes down every
// report, and a hub that binds a client to a recording interface whose
// timers follow a manual clock, delivers messages and reads what was sent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/ClientAvatarService.h"
#include "library/dev/src/avatar/RequestHandler.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace AVATARTEST {

// Flattens a report into one text line, so a test can compare order and content with plain
// strings. Where a reply carries a list, the line holds its length and not its entries.
class RecordingRequestHandler : public Avatar::RequestHandler
{
public:
    void RequestError(unsigned int c, unsigned int code) override { Add("error", c, code); }
    void RequestTimeout(unsigned int c) override { Add("timeout", c); }
    void ReplyActivity(unsigned int c, unsigned int avatarId, int activity) override
    {
        Add("activity", c, avatarId, activity);
    }
    void ReplyCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& m) override
    {
        Add("characteristics", m.correlator, m.avatarId);
    }
    void ReplyAvatarList(const MESSAGE::AvatarIdListMessage& m) override
    {
        Add("avatarList", m.correlator, static_cast<long long>(m.avatarIds.size()));
    }
    void ReplyActivityStatistics(const MESSAGE::ActivityStatisticsMessage& m) override
    {
        Add("statistics", m.correlator, m.level);
    }
    // The line reads correlator, avatar, number of activities: "activitiesStatistics 5 42 3" for
    // correlator 5, avatar 42 and three activities.
    void ReplyActivitiesStatistics(unsigned int c, const MESSAGE::ActivitiesStatisticsMessage& r) override
    {
        Add("activitiesStatistics", c, r.avatarId, static_cast<long long>(r.activities.size()));
    }
    void ReplyCreateAvatar(unsigned int c, unsigned int avatarId, unsigned int inventoryId) override
    {
        Add("created", c, avatarId, inventoryId);
    }
    void ReplyBlocked(unsigned int c, const std::vector<unsigned int>& ids) override
    {
        Add("blocked", c, static_cast<long long>(ids.size()));
    }
    void ReplyFriend(unsigned int c, const std::vector<unsigned int>& ids) override
    {
        Add("friends", c, static_cast<long long>(ids.size()));
    }
    void ReplyChangeLook(unsigned int c) override { Add("changeLook", c); }
    void ReplySetCharacteristics(unsigned int c) override { Add("setCharacteristics", c); }
    // This line has the avatar id alone and no correlator, unlike "characteristics", which is fed
    // by the same message type.
    void ReplyAvatarUpdated(const MESSAGE::AvatarCharacteristicsMessage& m) override { Add("updated", m.avatarId); }
    void BlockReply(unsigned int c, const MESSAGE::BlockReply& r) override { Add("blockReply", c, r.avatarId); }
    void UnblockReply(unsigned int c, const MESSAGE::UnblockReply& r) override { Add("unblockReply", c, r.avatarId); }

    std::vector<std::string> calls;

private:
    // The fold over the comma operator appends the numbers from left to right, a space before
    // each: Add("error", 7, 3) stores "error 7 3".
    template <class... N>
    void Add(const char* what, N... numbers)
    {
        std::string line = what;
        ((line += " " + std::to_string(numbers)), ...);
        calls.push_back(line);
    }
};

// A value's body at its type's version.
template <class T>
std::string BodyOf(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    // The size is passed along because a body may hold zero bytes, at which a plain C string would
    // stop.
    return std::string(body.GetBytes(), body.GetSize());
}

// The reverse of BodyOf. T needs a default constructor, since the value is filled in place.
template <class T>
T Decode(const std::string& bytes)
{
    T value;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), value);
    return value;
}

// The stream the hub binds the client to, and the one Deliver uses unless a test names another.
constexpr std::uint32_t kServiceStream = 4;
constexpr std::uint16_t kRequestFlag = 0x200;

// A client bound to the main connection's stand-in.
struct Hub
{
    // Binding happens in the constructor body, when the members below, client included, already
    // exist.
    Hub() { client->SetConnection(&connection, kServiceStream, {"AVA"}); }

    // With correlator 0 the session header carries no correlator flag.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator = 0,
                 std::uint32_t streamId = kServiceStream)
    {
        NET::Message packet;
        if (correlator != 0)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        // The sender address follows the stream number, so stream 4 comes from 7004 and packets of
        // different streams have different senders.
        connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(7000 + streamId)), packet);
        // Inject only queues the packet; this call hands it on.
        connection.HandleQueuedMessages();
    }

    // Returns a copy, or a default-constructed packet when nothing was sent yet, so a test that
    // must tell the two apart should look at connection.GetSent() itself.
    NETTEST::SentPacket LastSent() const
    {
        const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
        return sent.empty() ? NETTEST::SentPacket() : sent.back();
    }

    // The declaration order matters: the connection takes the clock's reactor and the client takes
    // the listener's address. Destruction runs backwards, so the client goes first, while the
    // listener and the connection it was given still exist.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    RecordingRequestHandler listener;
    std::unique_ptr<Avatar::ClientAvatarService> client = std::make_unique<Avatar::ClientAvatarService>(&listener);
};

} // namespace AVATARTEST
