// Zones, instances, zone chat and equipment against the stand-in over
// 127.0.0.1: sessions logged in with the client's login client, the zone
// bodies of the client's zone messages, its chat and inventory clients.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/msg/ZoneCode.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/msg/inventory/InventoryClient.h"
#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "server/testing/ServerThread.h"
#include "server/tests/RoadSupport.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/zonemanagement/Client.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"

namespace {

using BriskServerTest::Completion;
using BriskServerTest::NetworkStart;

// What the server sends of one type: the bodies with their header codes.
struct Received
{
    NET::Data body;
    std::string code;
    // Stays 0 when the header carries no correlator.
    std::uint32_t correlator = 0;
};

// Keeps the body of each message of one type together with its session header, so that a test can
// check under which instance code the server sent it.
class TypeRecorder : public NET::MessageHandler
{
public:
    TypeRecorder(NET::NetworkInterface* owner, std::uint8_t type, std::vector<Received>& seen)
        : NET::MessageHandler(owner, type, false)
        , seen(seen)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        Received entry;
        entry.body = message.GetEntry()->second;
        const NET::SessionLayer& session = message.GetSessionLayer();
        // The header fields are read only when their flags are set. The code is copied with a
        // fixed length of three, without relying on a terminating zero.
        if (session.HasFlag(NET::SessionLayer::kServiceCodeFlag))
            entry.code.assign(session.GetServiceCode(), 3);
        if (session.HasFlag(NET::SessionLayer::kCorrelatorFlag))
            entry.correlator = session.GetCorrelator();
        seen.push_back(entry);
    }

private:
    // Points at one list in the resident's byType. A std::map keeps its elements in place when
    // others are added, so the reference survives later insertions.
    std::vector<Received>& seen;
};

// One client program: a logged-in session with its chat and inventory clients.
class Resident : public LoginService::RequestHandler, public Chat::Handler,
                 public Inventory::Client::RequestHandler
{
public:
    // recordZone: the zone types are recorded here, not by a zone client.
    Resident(const std::string& keyPath, bool recordZone)
        : login(this, keyPath)
        , chat(nullptr, this)
        , inventory(this)
    {
        // Lets the connection object hear when the server closes the stream.
        net.SetCloseHandler(&connection);
        // With recordZone false these types are left free for a real zone client to handle on the
        // same interface.
        if (recordZone)
            for (const std::uint8_t type : {236, 250, 225, 237, 251, 88, 172, 232, 54})
                net.AddMessageHandler(new TypeRecorder(&net, type, byType[type]));
    }
    // The close handler is taken off first, so that closing the streams no longer reports to
    // connection. That member is declared after net and is therefore destroyed before it.
    ~Resident() override
    {
        net.SetCloseHandler(nullptr);
        net.CloseAll();
    }
    // One turn of this client: up to 1 ms for socket events, then the queued messages, then the
    // interface's tick. The zone client and the other clients get their messages from here.
    void Pump()
    {
        ACE_Time_Value wait(0, 1000);
        reactor.handle_events(&wait);
        net.HandleQueuedMessages();
        net.Tick(NET::GetTime());
    }
    // Sends a raw body under a chosen code, which lets a test claim another avatar or name any
    // zone. The field has four zero bytes and at most three characters are copied in, so it stays
    // terminated for a code such as "I01".
    void Send(std::uint8_t type, const NET::Data& body, const std::string& code)
    {
        NET::Message message;
        message.GetApplicationLayer().AddMessage(type, body);
        char field[4] = {0, 0, 0, 0};
        code.copy(field, 3);
        message.GetSessionLayer().SetServiceCode(field);
        net.PushMessageToStream(stream, message);
    }

    // Login.
    void RequestError(unsigned int c, unsigned int code) override { Add("reply " + std::to_string(c) + " " + std::to_string(code)); }
    void RequestTimeout(unsigned int c) override { Add("timeout " + std::to_string(c)); }
    void HandleLoginInfos(unsigned int c, const MESSAGE::LoginService::LoginInfos&) override
    {
        Add("infos " + std::to_string(c));
    }
    // Chat.
    void HandleMessage(const Chat::Message& message, bool isLocal) override
    {
        // A line the client shows locally is skipped, which leaves lines with what came from the
        // server.
        if (!isLocal)
            lines.push_back(message);
    }
    void HandleError(const Chat::Message&) override {}
    void HandleReply(unsigned int c, unsigned int code) override
    {
        Add("chat reply " + std::to_string(c) + " " + std::to_string(code));
    }
    // Inventory.
    void ReplyGetEquippedItemsByAvatar(unsigned int c, unsigned int ownerValue,
                                       MESSAGE::InventoryService::EquippedItems& items) override
    {
        Add("equipped " + std::to_string(c) + " " + std::to_string(ownerValue));
        // Copied into the resident, so the test can look at the items after the callback has
        // returned.
        equipped = items;
    }
    void ReplyGetEquippedItemsByEquipmentId(unsigned int, unsigned int, MESSAGE::InventoryService::EquippedItems&) override {}
    void ReplyGetVehicles(unsigned int c, const std::vector<Inventory::Vehicle>& vehicles) override
    {
        Add("vehicles " + std::to_string(c) + " " + std::to_string(vehicles.size()));
    }
    void ReplyCreateVehicle(unsigned int, const Inventory::Vehicle&) override {}

    void Add(const std::string& call) { calls.push_back(call); }
    bool Saw(const std::string& call) const
    {
        return BriskServerTest::Holds(calls, call);
    }

    // Declared before net, which takes its address, and therefore destroyed after it.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    // Client and server: the zone client's peer-to-peer side needs both.
    NET::ClientServerNetworkInterface net{&reactor};
    Completion connection;
    std::uint32_t stream = 0;
    LoginService::LoginClient login;
    Chat::Client chat;
    Inventory::Client::InventoryClient inventory;
    // Answers of login, chat and inventory share this list. The prefix tells them apart, since a
    // login reply starts with "reply" and a chat reply with "chat reply".
    std::vector<std::string> calls;
    std::map<std::uint8_t, std::vector<Received>> byType;
    std::vector<Chat::Message> lines;
    MESSAGE::InventoryService::EquippedItems equipped;
};

// Takes exactly three characters by length, so the code needs no terminator. A spawn is sent under
// this zone code, while later messages use the instance code that the server's ack names.
std::string ZoneCode(std::uint16_t zoneId)
{
    return std::string(MESSAGE::ZoneCodeFromZoneId(zoneId).data(), 3);
}

// Decodes a recorded body as the given message type. The caller picks T to match the list it reads
// from: 236 holds spawn acks, 250 spawn replies, 225 arrivals, 237 moves, 251 item changes, 88
// exits and 54 connect answers.
template <class T>
T Read(const Received& received)
{
    T record;
    NET::Serializer::FromData(received.body, record);
    return record;
}

// Asks for position (1, 0, 2). The server places arrivals at its own spawn points, so these
// numbers also serve to show that the request's position is not used.
NET::Data SpawnBody()
{
    ZoneMessages::SpawnMessage spawn;
    spawn.position = SPM::V3d(1.0f, 0.0f, 2.0f);
    return ZoneMessages::Write(spawn);
}

// Builds a chat line that claims an avatar of the caller's choice and the gamemaster flag. Both
// let a test see whether the server passes on what a client says about itself.
NET::Data ChatBody(Chat::ChannelType type, const std::string& text, std::uint32_t avatarId)
{
    Chat::Message line;
    line.type = type;
    line.avatarId = avatarId;
    line.message = text;
    line.gamemaster = true;
    NET::Data body;
    NET::Serializer::ToData(line, body);
    return body;
}

// Fixture with one server and any number of residents, all driven from the test's thread. A test
// calls Start, then Selected for each session, and from there sends raw zone bodies and waits for
// what each resident records. NetworkStart is a base so that the network layer is up before the
// members are built.
class ZoneRoadTest : public ::testing::Test, private NetworkStart
{
protected:
    // The residents go first, closing their streams while the server, the log and the clock still
    // exist; then the server is stopped.
    ~ZoneRoadTest() override
    {
        residents.clear();
        if (server)
            server->Stop();
    }
    // With data given the server runs on that set, otherwise on what its options lead it to. Must
    // be called before Selected, which needs the port.
    void Start(const BriskServer::CannedData* data = nullptr)
    {
        BriskServer::ServerOptions options;
        options.clientDir = folder.Path();
        options.deterministic = true;
        if (data)
            server = std::make_unique<BriskServer::ServerThread>(options, *data);
        else
            server = std::make_unique<BriskServer::ServerThread>(options);
        std::string reason;
        ASSERT_TRUE(server->Start(reason)) << reason;
    }
    // Hands out the shipped data by value, so a test can change zones or capacities and pass the
    // result to Start.
    static BriskServer::CannedData Shipped()
    {
        BriskServer::CannedData data;
        std::string file, reason;
        EXPECT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << reason;
        return data;
    }
    // Brings one client up to a selected avatar: connect, log in, select, then start chat and
    // inventory on the same stream. Each step waits for the answer to the one before, matched by
    // its correlator. The returned reference stays valid when more residents are added, because
    // the vector holds pointers.
    Resident& Selected(const std::string& name, const char* password, std::uint32_t avatar, bool recordZone = true)
    {
        residents.push_back(std::make_unique<Resident>(folder.Join("key.pb"), recordZone));
        Resident& r = *residents.back();
        r.stream = r.net.ConnectNonBlocking(ACE_INET_Addr(server->GetPort(), "127.0.0.1"), 0x20000, 0x20000,
                                            &r.connection, false);
        // EXPECT is used since the ASSERT macros return without a value, which a function
        // returning a Resident can't do.
        EXPECT_TRUE(PumpUntil([&] { return r.connection.complete; }));
        r.login.Initialize(&r.net, r.stream);
        const unsigned int c = r.login.Login(name, password, "", 1, 0);
        EXPECT_TRUE(PumpUntil([&] { return r.Saw("infos " + std::to_string(c)); })) << log.Dump();
        const unsigned int s = r.login.SelectAvatar(avatar);
        EXPECT_TRUE(PumpUntil([&] { return r.Saw("reply " + std::to_string(s) + " 0"); })) << log.Dump();
        r.chat.Initialize(&r.net, r.stream);
        r.chat.SetAvatarId(avatar);
        r.inventory.Initialize(&r.net, r.stream);
        return r;
    }
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 5000)
    {
        // Pumps every resident, not just the one waited for, so messages to the others are taken
        // in as well.
        return BriskServerTest::PumpEachUntil(residents, condition, milliseconds);
    }
    bool ServerSaid(const std::string& text, const std::string& level = "")
    {
        return PumpUntil([&] { return log.Contains(text, level, "Quarrow.Server"); });
    }
    // A server line that starts with the text (its stream id varies).
    bool ServerStarted(const std::string& text, const std::string& level)
    {
        // Searches the log again after each turn of the pump. rfind with position 0 matches at the
        // very start of the message and nowhere else.
        return PumpUntil([&] {
            for (const TST::LogEntry& entry : log.Entries())
                if (entry.level == level && entry.logger == "Quarrow.Server" && entry.message.rfind(text, 0) == 0)
                    return true;
            return false;
        });
    }
    // Counts what is in the log now and does not pump. A caller that wants late lines counted has
    // to pump beforehand.
    int CountStarting(const std::string& text)
    {
        int n = 0;
        for (const TST::LogEntry& entry : log.Entries())
            n += entry.logger == "Quarrow.Server" && entry.message.rfind(text, 0) == 0;
        return n;
    }
    // The count runs from the start of the test, not from the last call. After two recorded
    // replies, waiting for three more means asking for 5.
    bool Got(Resident& r, std::uint8_t type, std::size_t count = 1)
    {
        return PumpUntil([&] { return r.byType[type].size() >= count; });
    }

    // First member, so it is in place before the server and the clients are made and outlives
    // them. The time limits of the pump use the steady clock and run on regardless.
    NETTEST::ManualTimerClock clock{true};
    TST::LogCapture log;
    TST::TempDir folder;
    std::unique_ptr<BriskServer::ServerThread> server;
    std::vector<std::unique_ptr<Resident>> residents;
};

TEST_F(ZoneRoadTest, ASpawnEntersTheFirstInstanceWithItsResidentAndThePeerConnectIsAnswered)
{
    Start();
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    // The spawn names zone 1 by its code. The server chooses the instance and tells it in the ack,
    // and the messages after that go under "I01".
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnAck)) << log.Dump();
    const auto ack = Read<ZoneMessages::SpawnAckMessage>(ada.byType[236][0]);
    EXPECT_EQ(ack.instanceCode, "I01");
    EXPECT_EQ(ack.instanceId, 10001u);
    EXPECT_EQ(ack.zoneId, 1u);
    EXPECT_NE(ack.spawnAckValue, 0u);
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnReply));
    // The first reply is the resident avatar 900, ahead of Ada's own record, because replies come
    // in the order of avatar ids.
    const auto echo = Read<ZoneMessages::AvatarSpawnMessage>(ada.byType[250][0]);
    EXPECT_EQ(echo.avatarId, 900u);
    EXPECT_EQ(echo.characteristics.name, "Echo");
    EXPECT_FLOAT_EQ(echo.direction.y, 90.0f);
    EXPECT_EQ(ada.byType[250][0].correlator, 0u);
    EXPECT_TRUE(ServerSaid("avatar 1001 entered instance I01", "INFO"));

    P2P::P2pConnectMessage connect;
    ada.Send(P2P::kP2pConnect, ZoneMessages::Write(connect), "I01");
    ASSERT_TRUE(Got(ada, P2P::kOkConnect)) << log.Dump();
    const auto ok = Read<P2P::OkConnectMessage>(ada.byType[54][0]);
    EXPECT_EQ(ok.destination, "I01");
    EXPECT_NE(ok.clientId, 0u);
    // These two get no answer. The spawn that follows on the same stream is answered, and by then
    // they have been dealt with, which gives the count at the end its meaning.
    for (const std::uint8_t type : {P2P::kAddDiffusionList, P2P::kRemoveDiffusionList})
        ada.Send(type, NET::Data(), "I01");

    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(999));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnForbidden));
    EXPECT_TRUE(ServerSaid("spawn of avatar 1001 refused: zone 999 not served", "WARN"));
    // Ada has left I01 even though the new spawn was refused, so she is in no instance afterwards.
    EXPECT_TRUE(ServerSaid("avatar 1001 left instance I01", "INFO")) << "a spawn elsewhere leaves first";
    EXPECT_EQ(ada.byType[54].size(), 1u) << "the diffusion list commands get no answer";
}

TEST_F(ZoneRoadTest, TwoSessionsSeeEachOtherArriveAndLeaveAndAForgedExitIsRefused)
{
    Start();
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    Resident& bea = Selected("Bea", "bea-offline-2", 1003);
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnReply));
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    // Two replies are enough here: the resident's and Ada's. Bea's own record follows as a third.
    ASSERT_TRUE(Got(bea, ZoneMessages::kSpawnReply, 2)) << log.Dump();
    EXPECT_EQ(Read<ZoneMessages::AvatarSpawnMessage>(bea.byType[250][0]).avatarId, 900u) << "avatar-id order";
    const auto adaRecord = Read<ZoneMessages::AvatarSpawnMessage>(bea.byType[250][1]);
    EXPECT_EQ(adaRecord.avatarId, 1001u);
    EXPECT_EQ(adaRecord.items, (std::set<std::uint32_t>{70011, 70012}));
    // Those already in the instance hear of an arrival as a spawn message, type 225, whereas the
    // one arriving gets the others as spawn replies, type 250.
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawn));
    EXPECT_EQ(Read<ZoneMessages::AvatarSpawnMessage>(ada.byType[225][0]).avatarId, 1003u);
    EXPECT_EQ(ada.byType[225][0].code, "I01");

    ZoneMessages::ExitMessage forged;
    // Ada's stream names Bea's avatar. The server compares the named avatar with the one the
    // stream has selected and refuses the difference.
    forged.avatarId = 1003;
    ada.Send(ZoneMessages::kExit, ZoneMessages::Write(forged), "I01");
    EXPECT_TRUE(ServerStarted("exit of avatar 1003 refused from stream ", "WARN"));
    ZoneMessages::ExitMessage own;
    own.avatarId = 1001;
    ada.Send(ZoneMessages::kExit, ZoneMessages::Write(own), "I01");
    ASSERT_TRUE(Got(bea, ZoneMessages::kExit)) << log.Dump();
    EXPECT_EQ(Read<ZoneMessages::ExitMessage>(bea.byType[88][0]).avatarId, 1001u);
    // Both exits were sent on one stream, forged first. Had the forged one been relayed, it would
    // have arrived before Ada's own.
    EXPECT_EQ(bea.byType[88].size(), 1u) << "the forged exit reached no one";
    EXPECT_TRUE(ServerSaid("avatar 1001 left instance I01", "INFO"));

    // A closed stream leaves too.
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    // This is the first arrival Bea hears of, as Ada was already there when she came. Waiting for
    // it makes sure Ada is back in the instance before her stream is closed.
    ASSERT_TRUE(Got(bea, ZoneMessages::kSpawn));
    ada.net.CloseAll();
    // The second exit in total: one was asked for by message, this one follows from the closed
    // stream.
    ASSERT_TRUE(Got(bea, ZoneMessages::kExit, 2)) << log.Dump();
    EXPECT_EQ(Read<ZoneMessages::ExitMessage>(bea.byType[88][1]).avatarId, 1001u);
}

TEST_F(ZoneRoadTest, AMoveIsRelayedToTheOthersOfTheInstanceAndKeptForLaterArrivalsAndAFloodIsCut)
{
    Start();
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    Resident& bea = Selected("Bea", "bea-offline-2", 1003);
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnReply));
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawn)) << log.Dump();

    // The client's form of a move is filled without an avatar id. The relayed message carries
    // 1001, which the server takes from the sending session.
    ZoneMessages::ServerMoveMessage move;
    move.position = SPM::V3d(40.0f, 0.0f, -25.0f);
    move.direction = SPM::V3d(0.0f, 30.0f, 0.0f);
    ada.Send(ZoneMessages::kMove, ZoneMessages::Write(move), "I01");
    ASSERT_TRUE(Got(bea, ZoneMessages::kMove)) << log.Dump();
    const auto seen = Read<ZoneMessages::MoveMessage>(bea.byType[237][0]);
    EXPECT_EQ(seen.avatarId, 1001u);
    EXPECT_FLOAT_EQ(seen.position.x, 40.0f);
    EXPECT_FLOAT_EQ(seen.position.z, -25.0f);
    EXPECT_FLOAT_EQ(seen.direction.y, 30.0f);
    EXPECT_EQ(bea.byType[237][0].code, "I01");

    // Bea comes back: Ada's record carries where she moved to (after the
    // resident's and Bea's own of the first arrival, and the resident's).
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(bea, ZoneMessages::kSpawnReply, 5)) << log.Dump();
    const auto again = Read<ZoneMessages::AvatarSpawnMessage>(bea.byType[250][4]);
    EXPECT_EQ(again.avatarId, 1001u);
    // The x of 40 comes from the relayed move, so the server keeps the last position in the
    // avatar's record. The z value would tell the two apart: -25 after the move, -100 at the spawn
    // point.
    EXPECT_FLOAT_EQ(again.position.x, 40.0f);

    // A flood: the first second's share goes through, the rest is cut with one line.
    for (int i = 0; i < 300; ++i)
        ada.Send(ZoneMessages::kMove, ZoneMessages::Write(move), "I01");
    EXPECT_TRUE(ServerStarted("move flood from stream ", "WARN")) << log.Dump();
    // The single move relayed earlier in the test is part of this count, since Got counts from the
    // start.
    EXPECT_TRUE(Got(bea, ZoneMessages::kMove, BriskServer::World::kMovesPerSecond));
    EXPECT_TRUE(ada.byType[237].empty()) << "no one is told of their own moves";
}

// Each arrival takes its own spawn point of zones.json and learns where in a
// reply of its own avatar; the others see it there; a point left is taken again.
TEST_F(ZoneRoadTest, ArrivalsTakeTheFirstFreeSpawnPointAndAreToldWhere)
{
    Start();
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    Resident& bea = Selected("Bea", "bea-offline-2", 1003);
    // Reads the record at an index of the spawn replies, which may be the session's own avatar or
    // one of the others.
    const auto own = [](Resident& r, std::size_t index) {
        return Read<ZoneMessages::AvatarSpawnMessage>(r.byType[250][index]);
    };
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    // Ada arrives alone, so the replies are the resident and then herself, at the first spawn
    // point (40, -100).
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnReply, 2)) << log.Dump();
    EXPECT_EQ(own(ada, 0).avatarId, 900u);
    EXPECT_EQ(own(ada, 1).avatarId, 1001u);
    EXPECT_FLOAT_EQ(own(ada, 1).position.x, 40.0f);
    EXPECT_FLOAT_EQ(own(ada, 1).position.z, -100.0f);

    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    // Three replies in avatar order: 900, 1001, 1003. The first point is taken by Ada, so Bea gets
    // the second one, (300, 200).
    ASSERT_TRUE(Got(bea, ZoneMessages::kSpawnReply, 3)) << log.Dump();
    EXPECT_EQ(own(bea, 1).avatarId, 1001u);
    EXPECT_FLOAT_EQ(own(bea, 1).position.z, -100.0f);
    EXPECT_EQ(own(bea, 2).avatarId, 1003u);
    EXPECT_FLOAT_EQ(own(bea, 2).position.x, 300.0f);
    EXPECT_FLOAT_EQ(own(bea, 2).position.z, 200.0f);
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawn)) << log.Dump();
    const auto arrival = Read<ZoneMessages::AvatarSpawnMessage>(ada.byType[225][0]);
    EXPECT_EQ(arrival.avatarId, 1003u);
    EXPECT_FLOAT_EQ(arrival.position.x, 300.0f) << "not where the client asked (1, 0, 2)";

    // Ada leaves and comes back: her point is free again, Bea keeps hers.
    ZoneMessages::ExitMessage exit;
    exit.avatarId = 1001;
    ada.Send(ZoneMessages::kExit, ZoneMessages::Write(exit), "I01");
    // Bea hearing of the exit shows that the server has handled it and that Ada's point is free.
    ASSERT_TRUE(Got(bea, ZoneMessages::kExit)) << log.Dump();
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    // Two replies from the first arrival and three from the second make five. Index 2 is 900,
    // index 3 is Bea with 1003, still at x 300, and index 4 is Ada, back at z -100.
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnReply, 5)) << log.Dump();
    EXPECT_EQ(own(ada, 2).avatarId, 900u);
    EXPECT_EQ(own(ada, 3).avatarId, 1003u);
    EXPECT_FLOAT_EQ(own(ada, 3).position.x, 300.0f);
    EXPECT_EQ(own(ada, 4).avatarId, 1001u);
    EXPECT_FLOAT_EQ(own(ada, 4).position.z, -100.0f);
}

// A dressed avatar: the change reaches the instance's others, later arrivals
// see it in the record, and no session changes another's look.
TEST_F(ZoneRoadTest, AnItemChangeIsRelayedKeptForLaterArrivalsAndOnlyForTheOwnAvatar)
{
    Start();
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    Resident& bea = Selected("Bea", "bea-offline-2", 1003);
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnAck));
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawn)) << log.Dump();
    // Builds an item change for any avatar, also a foreign one. The flag is false when the item is
    // put on and true when it is taken off.
    const auto change = [](std::uint32_t avatar, std::uint32_t item, bool removed) {
        ZoneMessages::ChangeItemMessage message;
        message.avatarId = avatar;
        message.item = item;
        message.flag = removed;
        return ZoneMessages::Write(message);
    };
    ada.Send(ZoneMessages::kChangeItem, change(1003, 666, false), "I01");
    EXPECT_TRUE(ServerStarted("item change of avatar 1003 refused from stream ", "WARN"));
    // Ada starts with 70011 and 70012. Putting on 70022 and taking off 70011 leaves 70012 and
    // 70022, the set expected in her record later.
    ada.Send(ZoneMessages::kChangeItem, change(1001, 70022, false), "I01");
    ada.Send(ZoneMessages::kChangeItem, change(1001, 70011, true), "I01");
    ASSERT_TRUE(Got(bea, ZoneMessages::kChangeItem, 2)) << log.Dump();
    const auto on = Read<ZoneMessages::ChangeItemMessage>(bea.byType[251][0]);
    EXPECT_EQ(on.avatarId, 1001u);
    EXPECT_EQ(on.item, 70022u);
    EXPECT_FALSE(on.flag);
    EXPECT_TRUE(Read<ZoneMessages::ChangeItemMessage>(bea.byType[251][1]).flag);
    // The forged change went out first on the same stream, so it would have been the first entry
    // here had it been relayed.
    EXPECT_EQ(bea.byType[251].size(), 2u) << "the forged change reached no one";
    EXPECT_TRUE(ada.byType[251].empty());

    // Bea spawns again to be sent a fresh record of Ada, this time with the changed items.
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    // Looks for a record of Ada that holds 70022. Her record from Bea's first arrival may also be
    // in the list and lacks that item, so waiting for the avatar id alone would not be enough.
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& reply : bea.byType[250])
            if (Read<ZoneMessages::AvatarSpawnMessage>(reply).avatarId == 1001u &&
                Read<ZoneMessages::AvatarSpawnMessage>(reply).items.count(70022))
                return true;
        return false;
    })) << log.Dump();
    const auto& replies = bea.byType[250];
    // Walks from the newest reply back and stops at the first record of Ada. The one from before
    // the change is further back and still has the old items.
    for (auto reply = replies.rbegin(); reply != replies.rend(); ++reply) {
        const auto record = Read<ZoneMessages::AvatarSpawnMessage>(*reply);
        if (record.avatarId == 1001u) {
            EXPECT_EQ(record.items, (std::set<std::uint32_t>{70012, 70022}));
            break;
        }
    }
}

TEST_F(ZoneRoadTest, FullInstancesZoneAndInstanceChanges)
{
    BriskServer::CannedData data = Shipped();
    // One place for zone 1. Ada gets it although the resident avatar is there too, so the resident
    // doesn't use up capacity, and Bea is then turned away.
    data.zones[1].instances[0].capacity = 1;
    BriskServer::Zone second;
    second.id = 2;
    second.name = "Harbour";
    BriskServer::ZoneInstance harbour;
    harbour.id = 20001;
    harbour.code = "J02";
    harbour.capacity = 4;
    second.instances.push_back(harbour);
    // push_back stored a copy, so the same object can be altered for the second instance. It keeps
    // the capacity of 4.
    harbour.id = 20002;
    harbour.code = "J03";
    second.instances.push_back(harbour);
    data.zones[2] = second;
    Start(&data);
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    Resident& bea = Selected("Bea", "bea-offline-2", 1003);
    ada.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnAck));
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(bea, ZoneMessages::kInstanceFull)) << log.Dump();
    EXPECT_TRUE(ServerSaid("spawn of avatar 1003 refused: every instance of zone 1 is full", "WARN"));

    ZoneMessages::ChangeZoneMessage change;
    // Names the instance Ada is in and the zone she wants. The server picks the instance, here
    // J02, the first of zone 2, and answers with a second ack as for a spawn.
    change.instanceId = 10001;
    change.zoneId = 2;
    ada.Send(ZoneMessages::kChangeZone, ZoneMessages::Write(change), "I01");
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnAck, 2)) << log.Dump();
    EXPECT_EQ(Read<ZoneMessages::SpawnAckMessage>(ada.byType[236][1]).instanceCode, "J02");
    EXPECT_EQ(Read<ZoneMessages::SpawnAckMessage>(ada.byType[236][1]).zoneId, 2u);

    ZoneMessages::ChangeInstanceMessage instance;
    // Within a zone the target instance is named by the client, here from 20001 to 20002.
    instance.instanceId = 20001;
    instance.targetInstanceId = 20002;
    ada.Send(ZoneMessages::kChangeInstance, ZoneMessages::Write(instance), "J02");
    ASSERT_TRUE(Got(ada, ZoneMessages::kSpawnAck, 3)) << log.Dump();
    EXPECT_EQ(Read<ZoneMessages::SpawnAckMessage>(ada.byType[236][2]).instanceCode, "J03");
    // Instance 10001 exists and has been empty since Ada changed zones, so the refusal comes from
    // its belonging to zone 1 and not from its capacity.
    instance.targetInstanceId = 10001;
    ada.Send(ZoneMessages::kChangeInstance, ZoneMessages::Write(instance), "J03");
    ASSERT_TRUE(Got(ada, ZoneMessages::kInstanceFull)) << "another zone's instance is unknown here";

    // Bea now finds room in zone 1.
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    // Ada's change of zone gave back the single place. Bea's first spawn produced no ack, so this
    // is her first.
    ASSERT_TRUE(Got(bea, ZoneMessages::kSpawnAck)) << log.Dump();
}

TEST_F(ZoneRoadTest, ZoneAndCityChatAreRelayedForTheSendersOwnAvatarAndTheResidentEchoes)
{
    Start();
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    Resident& bea = Selected("Bea", "bea-offline-2", 1003);
    for (Resident* r : {&ada, &bea}) {
        r->Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
        ASSERT_TRUE(Got(*r, ZoneMessages::kSpawnAck));
    }
    // Sent as a raw body, so that it can claim avatar 5 and the gamemaster flag. Bea must see
    // avatar 1001 and no flag.
    ada.Send(99, ChatBody(Chat::Zone, "hello", 5), "I01");
    ASSERT_TRUE(PumpUntil([&] { return !bea.lines.empty() && !ada.lines.empty(); })) << log.Dump();
    EXPECT_EQ(bea.lines[0].avatarId, 1001u) << "the body's avatar is replaced";
    EXPECT_EQ(bea.lines[0].message, "hello");
    EXPECT_EQ(bea.lines[0].type, Chat::Zone);
    EXPECT_FALSE(bea.lines[0].gamemaster);
    // The sender gets an answer from the resident avatar, whose text is "echo: " and the line
    // itself.
    EXPECT_EQ(ada.lines[0].avatarId, 900u);
    EXPECT_EQ(ada.lines[0].message, "echo: hello");
    EXPECT_TRUE(ServerSaid("chat 6 from 1001 relayed to 1", "INFO"));
    // Pumps for 100 ms, so an echo wrongly sent to Bea would be counted in the next check.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(bea.lines.size(), 1u) << "the echo goes to the sender alone";

    Chat::Message city;
    city.type = Chat::City;
    city.message = "to the city";
    // This line goes through the client's own chat client, in contrast to the raw one above.
    ada.chat.SendMessage(city, false);
    ASSERT_TRUE(PumpUntil([&] { return bea.lines.size() == 2; })) << log.Dump();
    EXPECT_EQ(bea.lines[1].type, Chat::City);
    EXPECT_EQ(bea.lines[1].avatarId, 1001u);

    const unsigned int c = ada.chat.SetActivity("Tennis");
    ASSERT_NE(c, 0u);
    // The activity request is answered with code 0 under the correlator that SetActivity returned.
    EXPECT_TRUE(PumpUntil([&] { return ada.Saw("chat reply " + std::to_string(c) + " 0"); })) << log.Dump();

    // A line of 1025 bytes is refused with a warning. It does not count toward the flood limit
    // either, as the sum at the end shows.
    ada.Send(99, ChatBody(Chat::Zone, std::string(1025, 'x'), 1001), "I01");
    EXPECT_TRUE(ServerStarted("chat line of 1025 bytes from stream ", "WARN"));
    // Two lines so far; the manual clock keeps the second from ending.
    for (int i = 0; i < 20; ++i)
        ada.Send(99, ChatBody(Chat::Zone, "line", 1001), "I01");
    EXPECT_TRUE(ServerStarted("chat flood from stream ", "WARN"));
    // Gives the relayed lines and a possible second warning time to arrive before they are
    // counted.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(CountStarting("chat flood from stream "), 1) << "one warning a second";
    // Twenty lines pass within the second. Two were used by "hello" and the city line, so 18 of
    // the 20 sent in the loop get through and the last 2 are cut.
    EXPECT_EQ(bea.lines.size(), 2u + 18u);
}

TEST_F(ZoneRoadTest, TheEquippedItemsVehiclesAndUnservedInventoryCommands)
{
    Start();
    Resident& ada = Selected("Ada", "ada-offline-1", 1001);
    const unsigned int e = ada.inventory.GetEquippedItemsByAvatar(1001, "");
    // The 5001 in the expected line is the owner value from the answer, which is not the avatar id
    // 1001 that was asked for.
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("equipped " + std::to_string(e) + " 5001"); }))
        << ::testing::PrintToString(ada.calls);
    ASSERT_EQ(ada.equipped.size(), 2u);
    EXPECT_EQ(ada.equipped[1].id, 70011);
    // The numbers in brackets are keys and not positions: there are two items, under 1 and 4. A
    // missing key would give a default item, which fails the comparison.
    EXPECT_EQ(ada.equipped[4].typeId, 412u);
    EXPECT_EQ(ada.equipped[4].durability, 80);
    const unsigned int v = ada.inventory.GetVehicles(1001);
    // An avatar without vehicles still gets an answer, with an empty list.
    EXPECT_TRUE(PumpUntil([&] { return ada.Saw("vehicles " + std::to_string(v) + " 0"); })) << log.Dump();
    ada.inventory.CreateItem("x");
    EXPECT_TRUE(ServerSaid("not served: INV command 49", "INFO"));
    // Asks for Bea's avatar on Ada's session, which the server refuses with a warning.
    ada.inventory.GetEquippedItemsByAvatar(1003, "");
    EXPECT_TRUE(ServerStarted("equipped items of avatar 1003 refused", "WARN"));
}

// Uses the client's real zone client in place of raw bodies for Ada, and a recording resident as
// the second session. The listener's lines show what the zone client made of each message.
TEST_F(ZoneRoadTest, TheClientsZoneClientSpawnsSeesTheResidentAndOtherSessionsAndExits)
{
    Start();
    // The false leaves the zone message types to the zone client.
    Resident& ada = Selected("Ada", "ada-offline-1", 1001, false);
    ZONETEST::RecordingListener listener;
    ZoneManagement::Client zone;
    ASSERT_TRUE(zone.Initialize(&ada.net, ada.stream, &listener, nullptr));
    ZoneManagement::Avatar avatar(1001);
    // Avatar and zone client are told of each other: the avatar sends its spawn and exit through
    // the client, and the client knows which avatar is its own.
    avatar.SetClient(&zone);
    zone.SetAvatar(&avatar);
    ada.chat.SetZoneClient(&zone);
    ZoneManagement::InstanceSelectionPreferences preferences;
    avatar.Spawn(1, SPM::V3d(1, 0, 2), SPM::V3d(0, 0, 1), preferences, 0);
    // The resident, then Ada herself where the zone put her.
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() >= 3; })) << log.Dump();
    EXPECT_EQ(listener.calls[0], "ack I01");
    EXPECT_EQ(listener.calls[1], "entry 900 reply");
    EXPECT_EQ(listener.calls[2], "entry 1001 reply");
    EXPECT_EQ(listener.lastName, "Ada Quill");
    EXPECT_TRUE(log.Contains("SpawnACK received by avatardId[1001]"));
    EXPECT_TRUE(ServerSaid("avatar 1001 entered instance I01", "INFO"));
    EXPECT_TRUE(PumpUntil([&] {
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.message.rfind("Subscribe server do diffListId[", 0) == 0)
                return true;
        return false;
    }));
    // The peer-to-peer client asked for its client id under the instance code.
    EXPECT_TRUE(PumpUntil([&] {
        const auto& ids = zone.GetP2pClient()->GetClientIdByDestination();
        const auto found = ids.find("I01");
        return found != ids.end() && found->second == 1u; // the first session
    })) << log.Dump();

    Resident& bea = Selected("Bea", "bea-offline-2", 1003);
    bea.Send(ZoneMessages::kSpawn, SpawnBody(), ZoneCode(1));
    ASSERT_TRUE(Got(bea, ZoneMessages::kSpawnReply, 2)) << log.Dump();
    EXPECT_EQ(Read<ZoneMessages::AvatarSpawnMessage>(bea.byType[250][1]).avatarId, 1001u);
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() >= 4; })) << log.Dump();
    // A later arrival is reported as "peer", while those sent in answer to the own spawn are
    // reported as "reply".
    EXPECT_EQ(listener.calls[3], "entry 1003 peer");

    // Zone chat through the client's chat client, under the instance code.
    Chat::Message line;
    line.type = Chat::Zone;
    line.message = "hello";
    ada.chat.SendMessage(line, false);
    ASSERT_TRUE(PumpUntil([&] { return !bea.lines.empty() && !ada.lines.empty(); })) << log.Dump();
    EXPECT_EQ(bea.lines[0].avatarId, 1001u);
    EXPECT_EQ(ada.lines[0].message, "echo: hello");

    avatar.Exit();
    // The avatar's Exit reaches Bea as the same exit message that the other tests send as a raw
    // body.
    ASSERT_TRUE(Got(bea, ZoneMessages::kExit)) << log.Dump();
    EXPECT_EQ(Read<ZoneMessages::ExitMessage>(bea.byType[88][0]).avatarId, 1001u);
    EXPECT_TRUE(ServerSaid("avatar 1001 left instance I01", "INFO"));
    // The avatar is declared after the zone client and is destroyed before it, so the client's
    // pointer to it is cleared first.
    zone.SetAvatar(nullptr);
}

} // namespace
