/*
 * Stands in for everything around a zone client so that tests can run it without sockets or real
 * time. RecordingListener turns callbacks into text lines, the small fakes supply positions, and
 * BodyOf, BodyAtVersion and Packet turn message structs into packets. ZoneWorld joins them: its
 * Receive calls inject a packet and dispatch it at once, and the client's reactions end up in the
 * listener's calls or among the recorded sent packets. Its avatar must be attached before it
 * spawns, and the spawn acknowledged before code that needs the instance is run.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/testing/RecordingClientServerInterface.h"
#include "library/dev/src/zonemanagement/EventHandlerBase.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"

namespace ZONETEST {

// Every listener call as one line, e.g. "entry 7 reply", "move 7", "exit 7".
class RecordingListener : public ZoneManagement::EventHandlerBase
{
public:
    // The line holds just the id and the source of the entry. Name, club and equipment of the
    // latest entry are copied aside, as the references need not outlive the call.
    void HandleAgentEntry(std::uint32_t id, const SPM::V3d&, const SPM::V3d&, std::uint8_t,
                          const MESSAGE::AvatarCharacteristicsMessage& characteristics,
                          const ZoneMessages::ClubSummary& club, const ZoneManagement::EquipmentTable& equipment,
                          bool fromSpawnReply) override
    {
        calls.push_back("entry " + std::to_string(id) + (fromSpawnReply ? " reply" : " peer"));
        lastName = characteristics.name;
        lastClub = club;
        lastEquipment = equipment;
    }
    void HandleAgentMove(std::uint32_t id, const SPM::V3d& position, const SPM::V3d&, std::uint8_t) override
    {
        // The position is left out of the line, so a test that cares where the avatar went must
        // check lastPosition too.
        calls.push_back("move " + std::to_string(id));
        lastPosition = position;
    }
    void HandleAgentEmote(std::uint32_t id, std::uint32_t emote, std::uint64_t value) override
    {
        calls.push_back("emote " + std::to_string(id) + " " + std::to_string(emote) + " " + std::to_string(value));
    }
    void HandleAgentExit(std::uint32_t id) override { calls.push_back("exit " + std::to_string(id)); }
    void HandleChangeDataEvent(std::uint32_t id, std::uint32_t key, std::uint32_t value) override
    {
        calls.push_back("data " + std::to_string(id) + " " + std::to_string(key) + " " + std::to_string(value));
    }
    void HandleChangeStringDataEvent(std::uint32_t id, std::uint32_t key, const std::string& value) override
    {
        calls.push_back("string " + std::to_string(id) + " " + std::to_string(key) + " " + value);
    }
    void HandleJoinClubEvent(std::uint32_t id, const ZoneMessages::ClubSummary& club) override
    {
        calls.push_back("join " + std::to_string(id) + " " + std::to_string(club.id) + " " + club.texts.shapeColor);
    }
    void HandleLeaveClubEvent(std::uint32_t id, std::uint32_t club) override
    {
        calls.push_back("leave " + std::to_string(id) + " " + std::to_string(club));
    }
    void HandleChangeItemEvent(std::uint32_t id, const std::uint32_t& item, bool flag) override
    {
        // The flag prints as a number, so true gives a line such as "item 7 31 1".
        calls.push_back("item " + std::to_string(id) + " " + std::to_string(item) + " " + std::to_string(flag));
    }
    void HandleEnterMachineEvent(std::uint32_t id, const std::string& first, const std::string& second) override
    {
        calls.push_back("enter " + std::to_string(id) + " " + first + " " + second);
    }
    void HandleQuitMachineEvent(std::uint32_t id) override { calls.push_back("quit " + std::to_string(id)); }
    void HandleError() override { calls.push_back("error"); }
    void HandleSpawnACK(const std::string& code) override { calls.push_back("ack " + code); }
    void HandleInstanceFull() override { calls.push_back("full"); }
    void HandleSpawnForbidden() override { calls.push_back("forbidden"); }
    // The sequence comes first and the value is signed: "plane 4 -3" is the reply numbered 4 with
    // result -3.
    void HandlePlaneReply(std::uint32_t sequence, std::int32_t value) override
    {
        calls.push_back("plane " + std::to_string(sequence) + " " + std::to_string(value));
    }

    // Grows in call order until a test clears it. The last values below are overwritten by later
    // calls and are not reset along with this list.
    std::vector<std::string> calls;
    std::string lastName;
    ZoneMessages::ClubSummary lastClub;
    ZoneManagement::EquipmentTable lastEquipment;
    SPM::V3d lastPosition;
};

// A movable thing whose state a test sets directly through its public fields.
class FakeNetworkable : public ZoneManagement::Networkable
{
public:
    // Refers to the field itself, so a change made by the test is seen through a reference taken
    // earlier.
    const SPM::V3d& GetPosition() override { return position; }
    SPM::V3d& GetDirection(SPM::V3d& out) override
    {
        // Fills the caller's vector and returns that same vector, not the field.
        out = direction;
        return out;
    }
    std::uint8_t GetMoveFlags() override { return flags; }

    SPM::V3d position;
    SPM::V3d direction;
    std::uint8_t flags = 0;
};

// Answers positions from a map that the test fills.
class FakeAgentManager : public ZoneManagement::AgentManager
{
public:
    SPM::V3d GetAgentPosition(std::uint32_t id) override
    {
        const auto found = positions.find(id);
        // An unknown id gets a default vector. The lookup uses find, so asking for an id does not
        // add it to the map.
        return found == positions.end() ? SPM::V3d() : found->second;
    }

    std::map<std::uint32_t, SPM::V3d> positions;
};

inline std::string BytesOf(const NET::Data& data)
{
    // The length is passed along, so zero bytes inside a body are kept. For empty data GetBytes is
    // not called at all.
    return data.GetSize() ? std::string(data.GetBytes(), data.GetSize()) : std::string();
}

// A body as the zone writes it, at its own version.
template <class T>
std::string BodyOf(const T& message)
{
    return BytesOf(ZoneMessages::Write(message));
}

// A body of the same fields under another version word.
template <class T>
std::string BodyAtVersion(const T& message, std::uint32_t version)
{
    NET::Serializer::OArchive ar;
    // The version word goes first, as readers take it before any field. The fields then follow
    // from the message as it stands.
    NET::Serializer::WriteVersion(version, ar);
    NET::Serializer::Write(message, ar);
    return BytesOf(NET::Serializer::GetData(ar));
}

// A packet of one entry; with a correlator when one is given.
inline NET::Message Packet(std::uint8_t type, const std::string& body, const std::uint32_t* correlator = nullptr)
{
    NET::Message packet = NETTEST::PacketOf(type, body);
    // A pointer, so that no number and the number 0 remain different cases.
    if (correlator)
        packet.GetSessionLayer().SetCorrelator(*correlator);
    return packet;
}

} // namespace ZONETEST

#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/zonemanagement/Client.h"

namespace ZONETEST {

// The hub's side: a zone client bound to a recording main connection on
// stream 1, a recording listener and the local avatar 5, on a manual clock.
struct ZoneWorld
{
    // Packets on kMain count as coming from the service, those on kPeer as coming from another
    // player.
    static constexpr std::uint32_t kMain = 1;
    static constexpr std::uint32_t kPeer = 20;
    static constexpr std::uint32_t kLocal = 5;

    // Runs once all members exist, so the client is given finished objects. The avatar stays
    // detached until Attach, which lets a test look at the time before it.
    ZoneWorld() { client.Initialize(&net, kMain, &listener, nullptr); }
    // The avatar is the last member and so is destroyed first. Detaching it here keeps the client
    // from holding a pointer to a dead avatar during its own destruction.
    ~ZoneWorld() { client.SetAvatar(nullptr); }

    void Attach() { client.SetAvatar(&avatar); }

    // The packet as read on that stream, then the loop thread's dispatch.
    void Receive(std::uint32_t streamId, NET::Message packet)
    {
        // The port follows from the stream, 4001 for kMain and 4020 for kPeer, so packets of
        // different streams also differ in their sender address.
        net.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(4000 + streamId)), packet);
        net.HandleQueuedMessages();
    }
    template <class T>
    void Receive(std::uint32_t streamId, std::uint8_t type, const T& body)
    {
        Receive(streamId, Packet(type, BodyOf(body)));
    }
    template <class T>
    void ReceiveNumbered(std::uint32_t streamId, std::uint8_t type, const T& body, std::uint32_t sequence)
    {
        // The address of the parameter is enough, because Packet copies the number before it
        // returns.
        Receive(streamId, Packet(type, BodyOf(body), &sequence));
    }

    // The spawn acknowledgement of instance "ABC" in zone 3.
    void Acknowledge(std::uint32_t streamId = kMain)
    {
        // The zone matches the 3 that the tests pass to Spawn. On any stream but kMain this
        // message is a forged answer, which is how the refusal is tested.
        ZoneMessages::SpawnAckMessage ack;
        ack.instanceId = 11;
        ack.instanceCode = "ABC";
        ack.zoneId = 3;
        ack.spawnAckValue = 42;
        Receive(streamId, ZoneMessages::kSpawnAck, ack);
    }

    // Spawned in "ABC", with nothing recorded.
    void SpawnAndAcknowledge()
    {
        // The order matters: the avatar needs its client before it spawns, and the acknowledgement
        // answers that spawn. Clearing comes last, so the spawn's own packets and the "ack ABC"
        // call are not seen by the test. Log lines are kept.
        Attach();
        ZoneManagement::InstanceSelectionPreferences preferences;
        avatar.Spawn(3, SPM::V3d(1, 2, 3), SPM::V3d(0, 0, 1), preferences, 0);
        Acknowledge();
        net.ClearSent();
        listener.calls.clear();
    }

    // A player in the zone's list at that stream: broadcasts reach it there.
    void AddPeer(std::uint32_t streamId, std::uint32_t avatarId)
    {
        // Needs an acknowledged spawn, since the peer is filed under the client's current service
        // code and its diffusion list is derived from that same code.
        const std::string code = client.GetServiceCode();
        client.GetP2pClient()->AddClient(
            code, streamId,
            P2P::ClientInfo(streamId, 0, 0, 0, {ZoneManagement::Client::ZoneDiffusionListId(code)}, avatarId));
    }

    // Types of the application messages sent, in order, with their stream.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> SentTypes() const
    {
        // A packet may carry several messages: two of them sent on stream 20 give two pairs, both
        // with 20.
        std::vector<std::pair<std::uint32_t, std::uint8_t>> types;
        for (const NETTEST::SentPacket& packet : net.GetSent())
            for (const auto& message : packet.messages)
                types.emplace_back(packet.streamId, message.first);
        return types;
    }
    // The packets of one type.
    std::vector<NETTEST::SentPacket> SentOfType(std::uint8_t type) const
    {
        // Looks at the first message of a packet only, so a type sent further back in a packet is
        // not found here; SentTypes does list it. The packets are copied and outlast ClearSent.
        std::vector<NETTEST::SentPacket> found;
        for (const NETTEST::SentPacket& packet : net.GetSent())
            if (!packet.messages.empty() && packet.messages[0].first == type)
                found.push_back(packet);
        return found;
    }

    // Declared first because net is built on its reactor. The client comes after net and listener,
    // so it is destroyed before the two objects it points to.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientServerInterface net{clock.GetReactor()};
    RecordingListener listener;
    ZoneManagement::Client client;
    ZoneManagement::Avatar avatar{kLocal};
};

} // namespace ZONETEST

namespace ZONETEST {

// T cannot be deduced from the bytes, so callers name it, as in
// Decode<ZoneMessages::MoveMessage>(body). A cut body throws.
template <class T>
T Decode(const std::string& bytes)
{
    T value;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), value);
    return value;
}

} // namespace ZONETEST
