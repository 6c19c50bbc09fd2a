/*
 * Tests the chat client and its six handlers against a connection that records what is sent
 * instead of a live server. Outgoing tests call the client and inspect the recorded packets for
 * stream, command, service code and correlator. Incoming tests serialize a body, wrap it in a
 * packet and pass it straight to the registered handler, then look at what the recording listener
 * was told. The fixture binds the client to stream 3, and stream 20 plays a peer, so the same body
 * can be delivered from either side.
 */
#include "library/dev/src/msg/chat/Client.h"

#include <memory>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/Client.h"

namespace {

// Chat bodies written at older versions.
struct MessageV0 : Chat::Message
{
};
// Inherits the fields and serialize from Chat::Message; a type of its own is needed because the
// version is registered by type.
struct MessageV2 : Chat::Message
{
};

} // namespace

// At version 0 serialize leaves out the town, value64 and gamemaster; at version 2 it leaves out
// only the town.
NET_SERIALIZER_VERSION(MessageV0, 0)
NET_SERIALIZER_VERSION(MessageV2, 2)

namespace {

// Keeps chat lines whole in messages, with the matching isLocal at the same index in locals. Other
// events become short strings in calls, so one comparison checks both their content and their
// order.
class RecordingChatListener : public Chat::Handler
{
public:
    void HandleMessage(const Chat::Message& message, bool isLocal) override
    {
        messages.push_back(message);
        locals.push_back(isLocal);
    }
    void HandleError(const Chat::Message& message) override { calls.push_back("error " + message.message); }
    void HandleReply(unsigned int correlator, unsigned int code) override
    {
        calls.push_back("reply " + std::to_string(correlator) + " " + std::to_string(code));
    }
    void HandleGMMessage(const Chat::Message& message) override { calls.push_back("gm " + message.message); }
    void HandleOpenPrivateChat(unsigned int value) override { calls.push_back("open " + std::to_string(value)); }
    void HandleClosePrivateChat(unsigned int value) override { calls.push_back("close " + std::to_string(value)); }
    void HandleAnnounce(const Chat::Announce& announce) override { calls.push_back("announce " + announce.GetText("en")); }

    std::vector<Chat::Message> messages;
    std::vector<bool> locals;
    std::vector<std::string> calls;
};

// The size is passed along because a body holds zero bytes, which would end a plain C string
// early. T also selects the version that is written, so the older message types must arrive here
// as themselves.
template <class T>
std::string BodyOf(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return std::string(body.GetBytes(), body.GetSize());
}

// The avatar id stays 0 here, so an id of 42 in a sent line can only come from the client.
Chat::Message Line(Chat::ChannelType type, const std::string& text = "hello")
{
    Chat::Message message;
    message.type = type;
    message.message = text;
    return message;
}

// Runs NET::Initialize from a constructor, so that as a fixture's first member it comes before the
// other members are built.
struct NetworkUp
{
    NetworkUp() { NET::Initialize(); }
};

// The main stream must not be 0, since the client counts as connected only with a non-zero stream
// id.
constexpr std::uint32_t kMain = 3;
constexpr std::uint32_t kPeer = 20;

// Member order matters: the connection takes the reactor's address and the client the listener's.
// The client is declared last and so destroyed first, while the zone, listener and connection it
// points to still exist.
class ChatClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.SetAvatarId(42);
        client.Initialize(&connection, kMain);
    }

    // Calls the handler directly, past any queue, so its effects can be checked as soon as this
    // returns. A correlator of 0 builds a packet without one.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator = 0,
                 std::uint32_t streamId = kMain)
    {
        NET::Message packet;
        packet.Create();
        if (correlator != 0)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        NET::MessageHandler* const handler = connection.GetMessageHandler(type);
        // This ASSERT leaves only Deliver, not the calling test, but it keeps a null handler from
        // being called.
        ASSERT_NE(handler, nullptr);
        handler->HandleMessage(streamId, NET::RefCountedMessage(packet, 0));
    }

    // The three characters are taken by length, because a short code is padded with nulls. An
    // empty result means that the packet has no service code.
    std::string ServiceOf(std::size_t index) const
    {
        const NET::SessionLayer& session = connection.sent.at(index).second.GetSessionLayer();
        return session.HasFlag(NET::SessionLayer::kServiceCodeFlag) ? std::string(session.GetServiceCode(), 3) : "";
    }

    // Decodes through the same Read that the handlers use, so it sees what a receiver would see.
    Chat::Message SentLine(std::size_t index) const
    {
        Chat::Message message;
        NET::RefCountedMessage(connection.sent.at(index).second, 0).Read(message);
        return message;
    }

    NetworkUp up;
    // The true hands the select reactor over to ACE_Reactor, which deletes it.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    P2PTEST::RecordingServerInterface connection{&reactor};
    RecordingChatListener listener;
    ZoneManagement::Client zone;
    Chat::Client client{nullptr, &listener};
};

// No zone client is set here, so the Zone row expects the fallback "MEW" and no peer copies.
TEST_F(ChatClientTest, EachChannelTypeGoesToItsService)
{
    const struct
    {
        Chat::ChannelType type;
        const char* service;
    } routes[] = {{Chat::Whisper, "NOT"}, {Chat::City, "MEW"}, {Chat::Group, "GRP"},
                  {Chat::Club, "GRP"},    {Chat::Zone, "MEW"}, {Chat::Command, "MEW"}};
    for (const auto& route : routes) {
        connection.sent.clear();
        Chat::Message message = Line(route.type);
        message.name = "bob";
        // A wrong id on purpose: SendMessage must replace it with the client's 42.
        message.avatarId = 7;
        client.SendMessage(message, false);
        ASSERT_EQ(connection.sent.size(), 1u) << route.service;
        EXPECT_EQ(connection.sent[0].first, kMain);
        EXPECT_EQ(ServiceOf(0), route.service);
        EXPECT_EQ(connection.TypesSentOn(kMain), std::vector<std::uint8_t>{99});
        EXPECT_FALSE(connection.sent[0].second.GetSessionLayer().HasFlag(NET::SessionLayer::kCorrelatorFlag));
        const Chat::Message sent = SentLine(0);
        EXPECT_EQ(sent.avatarId, 42u);
        // The addressee travels with whispers only.
        EXPECT_EQ(sent.name, route.type == Chat::Whisper ? "bob" : "");
    }
    // One echo for each of the six routes, since every one of them was sent.
    EXPECT_EQ(listener.messages.size(), 6u);
    EXPECT_EQ(listener.locals, std::vector<bool>(6, true));
}

// Without a code these types are refused before the echo, so the connection and the listener both
// stay empty. The two log texts differ, which shows that Game is reported apart from Arenex.
TEST_F(ChatClientTest, DestinationChannelsNeedADestinationCode)
{
    TST::LogCapture capture;
    Chat::Message arenex = Line(Chat::Arenex);
    client.SendMessage(arenex, false);
    Chat::Message game = Line(Chat::Game);
    client.SendMessage(game, false);
    EXPECT_TRUE(capture.Contains("Chat::SendMessage no destination for arenex or waiting room", "ERROR"));
    EXPECT_TRUE(capture.Contains("Chat::SendMessage no destination for game", "ERROR"));
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_TRUE(listener.messages.empty());

    // Longer than a service code on purpose: three characters are expected in the header.
    client.SetDestinationCode("ABCDEF");
    for (Chat::ChannelType type : {Chat::Arenex, Chat::WaitingRoom, Chat::Game}) {
        Chat::Message message = Line(type);
        client.SendMessage(message, false);
    }
    ASSERT_EQ(connection.sent.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ServiceOf(i), "ABC");
}

// Covers zone chat with a zone client, first without and then with a peer-to-peer client. The
// service gets the line in both cases; peers get numbered copies only in the second.
TEST_F(ChatClientTest, ZoneChatGoesToTheZoneAndItsPeers)
{
    zone.SetServiceCode("Z12");
    client.SetZoneClient(&zone);
    Chat::Message message = Line(Chat::Zone);
    client.SendMessage(message, false);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(ServiceOf(0), "Z12");

    // With a peer-to-peer client, a copy to each member first.
    P2P::P2pClient* const p2p = new P2P::P2pClient(&connection, kMain, 0, 20000);
    zone.SetP2pClient(p2p);
    p2p->Subscribe("Z12", 7);
    p2p->AddClient("Z12", kPeer, P2P::ClientInfo(40, 0x7f000001, 4000, 0, {7}, 41));
    // Forgets the first line and whatever joining the peer sent, so that only the next two sends
    // are looked at.
    connection.sent.clear();
    // The same object is sent twice to show that the number comes from the zone's counter and not
    // from the message.
    client.SendMessage(message, false);
    client.SendMessage(message, false);
    const std::vector<std::uint8_t> copies = connection.TypesSentOn(kPeer);
    ASSERT_EQ(copies, (std::vector<std::uint8_t>{99, 99}));
    std::vector<std::uint32_t> sequences;
    for (const auto& sent : connection.sent) {
        if (sent.first != kPeer)
            continue;
        // A peer's copy has a correlator but no service code. The flag is required even for the
        // first number, 0, so that 0 is really written and not merely the default.
        EXPECT_FALSE(sent.second.GetSessionLayer().HasFlag(NET::SessionLayer::kServiceCodeFlag));
        ASSERT_TRUE(sent.second.GetSessionLayer().HasFlag(NET::SessionLayer::kCorrelatorFlag));
        sequences.push_back(sent.second.GetSessionLayer().GetCorrelator());
    }
    // The numbers start at 0 because the earlier send, made without a peer-to-peer client, used
    // none.
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(connection.TypesSentOn(kMain), (std::vector<std::uint8_t>{99, 99}));
    EXPECT_EQ(zone.GetSendCounter(), 2u);
}

// When connected, these types end in the switch, neither sent nor echoed. Of the three, GameMaster
// is dropped without a log line.
TEST_F(ChatClientTest, GameMasterPublicAndUnknownTypesAreNotSentWhenBound)
{
    TST::LogCapture capture;
    for (int type : {9, 10, 11}) {
        // 11 names no channel type, but the cast is well defined because the enum has a fixed
        // underlying type.
        Chat::Message message = Line(static_cast<Chat::ChannelType>(type));
        client.SendMessage(message, false);
    }
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_TRUE(capture.Contains("SendMessage: Not managed Public message, use SendPublicMessage instead", "ERROR"));
    EXPECT_TRUE(capture.Contains("Chat::SendMessage unknown channel type[11], not sent", "ERROR"));
}

// Neither path reaches the switch, so types that would be refused when sending, 9 to 11 among
// them, are echoed here as well.
TEST_F(ChatClientTest, LocalOnlyAndUnboundSendsAreOnlyEchoed)
{
    Chat::Client unbound(nullptr, &listener);
    unbound.SetAvatarId(8);
    for (int type = 0; type <= 11; ++type) {
        Chat::Message local = Line(static_cast<Chat::ChannelType>(type));
        client.SendMessage(local, true);
        Chat::Message offline = Line(static_cast<Chat::ChannelType>(type));
        unbound.SendMessage(offline, false);
    }
    EXPECT_TRUE(connection.sent.empty());
    // Twelve types, each sent once by either client, make 24 echoes. The two take turns, so index
    // 0 belongs to the bound client with id 42 and index 1 to the unbound one with id 8.
    ASSERT_EQ(listener.messages.size(), 24u);
    EXPECT_EQ(listener.locals, std::vector<bool>(24, true));
    EXPECT_EQ(listener.messages[0].avatarId, 42u);
    EXPECT_EQ(listener.messages[1].avatarId, 8u);
}

// All four commands take their correlator from one counter, so the expected values run from 1 to 5
// across different methods.
TEST_F(ChatClientTest, ActivitiesAndChannelCommandsShareTheCounter)
{
    TST::LogCapture capture;
    // Names are compared with their case, so "tennis" does not find "Tennis". Neither failure uses
    // up a correlator: the first accepted call below still gets 1.
    EXPECT_EQ(client.SetActivity("tennis"), 0u);
    EXPECT_EQ(client.SetActivity(""), 0u);
    EXPECT_TRUE(capture.Contains("SetActivity Activity[tennis] not found", "ERROR"));
    EXPECT_TRUE(capture.Contains("SetActivity Activity[] not found", "ERROR"));
    EXPECT_TRUE(connection.sent.empty());

    EXPECT_EQ(client.SetActivity("Tennis"), 1u);
    EXPECT_EQ(client.SetActivity("Ski"), 2u);
    // Given out of order; the channel list read back below holds 2 and 9.
    EXPECT_EQ(client.DefineChannel(4, {9, 2}), 3u);
    EXPECT_EQ(client.ChannelSpeak(5, "all", 4), 4u);
    EXPECT_EQ(client.LoudSpeaker(6, "loud"), 5u);
    EXPECT_TRUE(capture.Contains("Chat::ChannelSpeak channelId[5] text[all] townId[ 4]", "DEBUG"));
    ASSERT_EQ(connection.TypesSentOn(kMain), (std::vector<std::uint8_t>{97, 97, 96, 78, 114}));
    for (std::size_t i = 0; i < connection.sent.size(); ++i) {
        EXPECT_EQ(ServiceOf(i), "MEW");
        // The counter started at 0 and each packet took the next value, so the packet at index i
        // carries i + 1.
        EXPECT_EQ(connection.sent[i].second.GetSessionLayer().GetCorrelator(), i + 1);
    }
    Chat::Activity activity;
    NET::RefCountedMessage(connection.sent[0].second, 0).Read(activity);
    EXPECT_EQ(activity.kind, 2);
    EXPECT_EQ(activity.id, 6);
    // Version, town, two bytes of alignment, count, two ids.
    EXPECT_EQ(connection.sent[2].second.GetApplicationLayer().GetMessages()[0].second.GetSize(), 16u);
    Chat::ChannelList channels;
    NET::RefCountedMessage(connection.sent[2].second, 0).Read(channels);
    EXPECT_EQ(channels.channelIds, (std::set<std::uint16_t>{2, 9}));
    EXPECT_EQ(SentLine(3).type, Chat::Public);
    EXPECT_EQ(SentLine(3).townId, 4u);
    EXPECT_EQ(SentLine(4).type, Chat::City);
    // Public and loudspeaker lines are echoed; activities are not.
    EXPECT_EQ(listener.messages.size(), 2u);

    // Its construction refills the shared table, so "Tennis" is found and the 0 comes from the
    // missing connection.
    Chat::Client unbound(nullptr, &listener);
    EXPECT_EQ(unbound.SetActivity("Tennis"), 0u);
    EXPECT_EQ(unbound.DefineChannel(1, {1}), 0u);
    EXPECT_EQ(unbound.ChannelSpeak(1, "x", 1), 0u);
    // Only ChannelSpeak adds an echo, taking the count from 2 to 3, although it returns 0.
    EXPECT_EQ(listener.messages.size(), 3u);
}

// Checks the rules for command 99: a numbered zone line is taken once, and peers may deliver zone
// lines and nothing else.
TEST_F(ChatClientTest, ZoneLinesAreDeduplicatedAndPeersOnlyCarryZoneLines)
{
    client.SetZoneClient(&zone);
    Chat::Message line = Line(Chat::Zone, "z");
    line.avatarId = 50;
    line.gamemaster = true;
    // Of these four deliveries three get through: the first 5, the line without a number, and 6,
    // which is above 5. The repeated 5 is dropped although it is otherwise identical.
    Deliver(99, BodyOf(line), 5, kPeer);
    Deliver(99, BodyOf(line), 5, kPeer);
    Deliver(99, BodyOf(line), 0, kPeer);
    Deliver(99, BodyOf(line), 6, kMain);
    ASSERT_EQ(listener.messages.size(), 3u);
    // The sender set the flag, but this copy came from the peer stream, where the handler clears
    // it.
    EXPECT_FALSE(listener.messages[0].gamemaster);
    EXPECT_FALSE(listener.locals[0]);
    // Over the main connection the flag stays.
    EXPECT_TRUE(listener.messages[2].gamemaster);

    TST::LogCapture capture;
    Chat::Message gm = Line(Chat::GameMaster, "gm");
    Deliver(99, BodyOf(gm), 0, kPeer);
    Chat::Message city = Line(Chat::City, "city");
    Deliver(99, BodyOf(city), 0, kPeer);
    EXPECT_EQ(listener.messages.size(), 3u);
    EXPECT_TRUE(listener.calls.empty());
    // One refusal for the game master line and one for the city line. The capture starts after the
    // zone deliveries, so they cannot add to the count.
    EXPECT_EQ(capture.Count("Refusing [MEW] Chat Command from streamId 20: not the service stream", "WARN"), 2u);
    // The same two bodies are accepted on the main stream, which shows that the stream and not the
    // content caused the refusal. The game master line goes to HandleGMMessage and so lands in
    // calls, not in messages.
    Deliver(99, BodyOf(gm));
    Deliver(99, BodyOf(city));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"gm gm"});
    EXPECT_EQ(listener.messages.back().message, "city");
}

// Fields that a version does not carry are set before sending, so finding their defaults
// afterwards proves that they never travelled.
TEST_F(ChatClientTest, OlderBodiesLackTheirLaterFields)
{
    MessageV2 v2;
    v2.message = "two";
    v2.townId = 9;
    v2.value64 = 77;
    v2.gamemaster = true;
    Deliver(99, BodyOf(v2));
    MessageV0 v0;
    v0.message = "zero";
    v0.value64 = 77;
    v0.gamemaster = true;
    Deliver(99, BodyOf(v0));
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[0].townId, 0u);
    EXPECT_EQ(listener.messages[0].value64, 77u);
    EXPECT_TRUE(listener.messages[0].gamemaster);
    EXPECT_EQ(listener.messages[1].message, "zero");
    EXPECT_EQ(listener.messages[1].value64, 0u);
    EXPECT_FALSE(listener.messages[1].gamemaster);
}

// Delivers the same five commands from the main stream and then from a peer: the listener hears
// all of the first round and none of the second.
TEST_F(ChatClientTest, ServiceEventsComeFromTheMainStreamOnly)
{
    Deliver(110, BodyOf(Line(Chat::City, "lost")));
    // A bare 32-bit value serves as the body, since the handlers' ValueBody is local to their
    // source file and holds just that one field.
    Deliver(85, BodyOf(std::uint32_t(3)));
    Deliver(8, BodyOf(std::uint32_t(4)));
    Deliver(103, BodyOf(std::uint32_t(2)), 17);
    // Has no correlator, so the listener is told 0.
    Deliver(103, BodyOf(std::uint32_t(1)));
    // A map could not hold "en" twice, so a vector of pairs writes the body. The first text is the
    // one kept when it is read back.
    Deliver(234, BodyOf(std::vector<std::pair<std::string, std::string>>{{"en", "first"}, {"en", "second"}}));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"error lost", "open 3", "close 4", "reply 17 2", "reply 0 1",
                                                        "announce first"}));

    listener.calls.clear();
    TST::LogCapture capture;
    Deliver(110, BodyOf(Line(Chat::City, "lost")), 0, kPeer);
    Deliver(85, BodyOf(std::uint32_t(3)), 0, kPeer);
    Deliver(8, BodyOf(std::uint32_t(4)), 0, kPeer);
    Deliver(103, BodyOf(std::uint32_t(2)), 17, kPeer);
    // An empty announcement still decodes, so the error logged below is about the stream and not
    // about the body.
    Deliver(234, BodyOf(Chat::Announce()), 0, kPeer);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(capture.Contains("Refusing [MEW] ReplyCommand from streamId 20: not the service stream", "WARN"));
    EXPECT_TRUE(capture.Contains("GM Announce not Received from Server", "ERROR"));
    EXPECT_EQ(connection.GetMessageHandler(234)->GetDescription(), "[Chat] GM Announce");
}

TEST_F(ChatClientTest, BodiesThatDoNotDecodeAreLoggedAndDropped)
{
    TST::LogCapture capture;
    // Four bytes of version and then two more, too few for the next field of any of the six
    // bodies. The length is given because the literal contains zero bytes.
    const std::string shortBody("\x03\x00\x00\x00\x01\x00", 6);
    const struct
    {
        std::uint8_t type;
        const char* text;
    } cases[] = {{99, "Chat::ClientMsgHandler Exception[Read Failed: S32]"},
                 {110, "ErrorMsgHandler Exception[Read Failed: S32]"},
                 {85, "OpenPrivateChatMsgHandler Exception[Read Failed: U32]"},
                 {8, "ClosePrivateChatMsgHandler Exception[Read Failed: U32]"},
                 {103, "Exception[Read Failed: U32]"},
                 {234, "Chat::ClientMsgHandler Exception[Read Failed: std::map]"}};
    // Sent on the main stream, so the handlers get as far as decoding. The exception must not
    // leave the handler; it becomes an ERROR line and the listener hears nothing.
    for (const auto& one : cases) {
        Deliver(one.type, shortBody);
        EXPECT_TRUE(capture.Contains(one.text, "ERROR")) << int(one.type);
    }
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(listener.messages.empty());
}

// The handlers stay registered with the connection after their client is destroyed, so they must
// notice its absence by themselves.
TEST_F(ChatClientTest, AGoneClientsHandlersDropTheirMessages)
{
    auto gone = std::make_unique<Chat::Client>(nullptr, &listener);
    // A connection of its own leaves the fixture's client and handlers out of this test.
    P2PTEST::RecordingServerInterface other{&reactor};
    gone->Initialize(&other, kMain);
    gone.reset();
    TST::LogCapture capture;
    // A city line on the main stream would be accepted from a living client, so only the client's
    // absence can explain the drop.
    other.GetMessageHandler(99)->HandleMessage(kMain, P2PTEST::Received(99, BodyOf(Line(Chat::City))));
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_TRUE(capture.Contains("Dropping [MEW] Chat Command: its client is gone", "DEBUG"));
}

// Needs no fixture, since nothing here touches a connection.
TEST(ChatRecordsTest, AnnouncesAndTheActivityTable)
{
    Chat::Announce announce;
    announce.texts["fr"] = "salut";
    EXPECT_EQ(announce.GetText("fr"), "salut");
    EXPECT_EQ(announce.GetText("en"), "");
    Chat::Client one(nullptr, nullptr);
    // The second construction refills the table that the first one filled, so the count below
    // stays at 15.
    Chat::Client two(nullptr, nullptr);
    EXPECT_EQ(Chat::Activity::GetTable().size(), 15u);
    EXPECT_EQ(Chat::Activity::GetTable().at("Plane").id, 5);
    // A new line is a city line.
    EXPECT_EQ(Chat::Message().type, Chat::City);
}

} // namespace
