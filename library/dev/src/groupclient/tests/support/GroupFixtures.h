/*
 * Lets a test drive a group client and read back what it reported. A body is serialized behind a
 * version word, injected into a recording network interface on some stream, and the queue is then
 * handled straight away. The client's callbacks land in a handler that turns each call into one
 * line of text, so a test compares strings in order of arrival. The fixture owns the clock,
 * network, listener and client together, and their declaration order matters.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/groupclient/Client.h"
#include "library/dev/src/groupclient/RequestHandler.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace GROUPTEST {

// Every listener call as one line, e.g. "id 3 7", "timeout 3".
class RecordingHandler : public Group::RequestHandler
{
public:
    void HandleClubs(std::uint32_t correlator, std::uint32_t avatarId,
                     const std::vector<ZoneManagement::StringData>& list) override
    {
        // The line holds only the ids. The list itself goes to clubs, which each call overwrites,
        // so only the latest one can be checked.
        calls.push_back("clubs " + std::to_string(correlator) + " " + std::to_string(avatarId));
        clubs = list;
    }
    void HandleReply(std::uint32_t correlator, std::uint32_t code) override
    {
        calls.push_back("reply " + std::to_string(correlator) + " " + std::to_string(code));
    }
    void HandleId(std::uint32_t correlator, std::uint32_t id) override
    {
        calls.push_back("id " + std::to_string(correlator) + " " + std::to_string(id));
    }
    void HandleClubCreationInfo(std::uint32_t correlator, std::int32_t value1, std::int32_t value2, bool flag1,
                                bool flag2) override
    {
        // The two flags are joined without a space: correlator 3, values 10 and 20, flags true and
        // false give "creation 3 10 20 10".
        calls.push_back("creation " + std::to_string(correlator) + " " + std::to_string(value1) + " " +
                        std::to_string(value2) + " " + std::to_string(flag1) + std::to_string(flag2));
    }
    void HandleTimeout(std::uint32_t correlator) override { calls.push_back("timeout " + std::to_string(correlator)); }
    void HandleGroupDisband() override { calls.push_back("disband"); }
    void HandleBeginSearch(std::uint32_t a, std::uint32_t b, std::uint8_t c, std::uint16_t d, std::uint16_t e) override
    {
        // std::to_string promotes the 8-bit c to an integer, so it appears as a number and not as
        // a character.
        calls.push_back("search " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::to_string(d) + " " + std::to_string(e));
    }
    void HandleJoinGame(const Group::JoinGame& game) override
    {
        calls.push_back("join game " + std::to_string(game.avatarId) + " " + std::to_string(game.official) + " " +
                        std::to_string(game.stake) + " " + std::to_string(game.stakeInRealMoney));
    }
    void HandleInvitation(std::uint32_t avatarId, std::string name) override
    {
        calls.push_back("invitation " + std::to_string(avatarId) + " " + name);
    }
    void HandleGroupList(const std::vector<std::uint32_t>& members) override
    {
        calls.push_back("list " + std::to_string(members.size()));
    }
    void HandleTGGameInvitation(const Group::TGGameInvitation& message) override
    {
        calls.push_back("game invitation " + std::to_string(message.senderId) + " " + message.gameMap);
    }
    void HandleBusy(const std::uint32_t& senderId) override { calls.push_back("busy " + std::to_string(senderId)); }

    std::vector<std::string> calls;
    std::vector<ZoneManagement::StringData> clubs;
};

// A body of the given fields under that version word.
template <class T>
std::string BodyAtVersion(const T& message, std::uint32_t version)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(version, ar);
    NET::Serializer::Write(message, ar);
    const NET::Data data = NET::Serializer::GetData(ar);
    // The size is passed explicitly because the body is binary: a zero byte would otherwise end
    // the string early.
    return std::string(data.GetBytes(), data.GetSize());
}

// A group client bound to a recording main connection on stream 1.
struct BoundGroup
{
    static constexpr std::uint32_t kMain = 1;
    static constexpr std::uint32_t kPeer = 20;

    BoundGroup()
    {
        // The listener is set before Initialize, so a callback made that early would already be
        // recorded.
        client.SetListener(&listener);
        client.Initialize(&net, kMain);
    }

    void Receive(std::uint32_t streamId, std::uint8_t type, const std::string& body)
    {
        // The sender's port follows from the stream id, 3001 for kMain and 3020 for kPeer, so
        // streams have distinct addresses. The cast keeps 16 bits, so ids above 62535 wrap round.
        net.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(3000 + streamId)), type, body);
        net.HandleQueuedMessages();
    }
    template <class T>
    void Receive(std::uint8_t type, const T& body, std::uint32_t version = 0)
    {
        Receive(kMain, type, BodyAtVersion(body, version));
    }

    // The network's constructor takes the clock's reactor, so the clock must be declared first.
    // Destruction runs in reverse: the client goes while its listener and network still exist.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface net{clock.GetReactor()};
    RecordingHandler listener;
    Group::Client client;
};

} // namespace GROUPTEST
