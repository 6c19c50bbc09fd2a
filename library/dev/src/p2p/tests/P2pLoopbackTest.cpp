// The peer-to-peer client on the real main connection: a zone server, a
// broadcast server and a peer on 127.0.0.1, all on one socket interface that
// the test pumps itself.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/testing/MainConnectionPump.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/MsgBufferRepository.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "library/dev/src/p2p/ServerInfo.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

struct LayerStarted
{
    LayerStarted() { NET::Initialize(); }
};

// What one of the fakes heard.
struct Heard
{
    std::uint32_t streamId;
    std::uint8_t type;
    // Entries of the packet it came in.
    std::size_t entries;
    std::string body;
};

// A queued handler of the fakes' interface: records, then answers.
class FakeHandler : public NET::MessageHandler
{
public:
    using Answer = std::function<void(std::uint32_t, const NET::RefCountedMessage&)>;

    FakeHandler(NET::NetworkInterface* owner, std::uint8_t type, std::vector<Heard>& heard, Answer answer = nullptr)
        : NET::MessageHandler(owner, type, false)
        , heard(heard)
        , answer(std::move(answer))
    {
    }

    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
        if (!entry)
            return;
        heard.push_back(Heard{streamId, entry->first, message.GetApplicationLayer().GetMessages().size(),
                              P2PTEST::BytesOf(entry->second)});
        if (answer)
            answer(streamId, message);
    }

private:
    std::vector<Heard>& heard;
    Answer answer;
};

class MainStreamEvents : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override {}
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override {}
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    bool complete = false;
};

// The main connection, able to refuse TCP connects at once.
class MainConnection : public NET::MtClientServerNetworkInterface
{
public:
    NET::ConnectedEventHandlerTCP* CreateTCPHandler(bool automaticReconnection, NET::Protocol* protocol,
                                                    std::uint32_t maxInputSize, std::uint32_t maxOutputSize) override
    {
        if (refuseTcp)
            return nullptr;
        return NET::MtClientServerNetworkInterface::CreateTCPHandler(automaticReconnection, protocol, maxInputSize,
                                                                     maxOutputSize);
    }
    bool refuseTcp = false;
};

class P2pLoopbackTest : public ::testing::Test, private LayerStarted
{
protected:
    void SetUp() override
    {
        ACE_INET_Addr zone(static_cast<u_short>(0), "127.0.0.1");
        ASSERT_TRUE(fakes.ListenTCP(zone, 4, nullptr, nullptr));
        zoneAddress = ACE_INET_Addr(zone.get_port_number(), "127.0.0.1");
        // The broadcast server takes one port number for UDP and TCP. The
        // system picks a free UDP port, whose TCP twin may be some other
        // socket's (a client end, on a busy machine): then another pick.
        for (int attempt = 0; attempt < 20 && bsPort == 0; ++attempt) {
            ACE_INET_Addr bs(static_cast<u_short>(0), "127.0.0.1");
            ASSERT_TRUE(fakes.ListenUDP(bs, NET::ProtocolRepository::GetInstance()->GetDefaultProtocol(), 0));
            ACE_INET_Addr bsTcp(bs.get_port_number(), "127.0.0.1");
            if (fakes.ListenTCP(bsTcp, 4, nullptr, nullptr))
                bsPort = bs.get_port_number();
            else
                fakes.StopListeningUDP(bs.get_port_number());
        }
        ASSERT_NE(bsPort, 0) << "no port free for both UDP and TCP";

        mainStream = connection.ConnectNonBlocking(zoneAddress, 0x20000, 0x20000, &mainEvents, false, nullptr);
        ASSERT_NE(mainStream, 0u);
        ASSERT_TRUE(PumpUntil([&] { return mainEvents.complete; }));
    }

    void TearDown() override { fakes.CloseAll(); }

    // One frame of each side until the condition holds (20 s at most).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            NETTEST::PumpMainConnection(connection);
            fakes.HandleEvents(ACE_Time_Value(0, 1000));
            fakes.HandleQueuedMessages();
        }
        return true;
    }

    std::vector<Heard> Of(std::uint8_t type) const
    {
        std::vector<Heard> found;
        for (const Heard& one : heard) {
            if (one.type == type)
                found.push_back(one);
        }
        return found;
    }

    NET::Message State(std::uint16_t port, std::uint32_t bsId = 77) const
    {
        P2P::DiffusionListState state("ABC");
        state.AddDiffusionList(7);
        state.AddMember(7, P2P::DiffusionListState::MemberPair(40, 0));
        state.SetBroadcastServer(bsId, 0x7f000001, port);
        return factory.GenerateDiffusionListStateMsg(state);
    }

    const P2P::MsgFactory& factory = P2P::MsgFactory::GetInstance();
    ACE_Reactor fakeReactor{new ACE_Select_Reactor, true};
    NET::ClientServerNetworkInterface fakes{&fakeReactor};
    MainConnection connection;
    MainStreamEvents mainEvents;
    ACE_INET_Addr zoneAddress;
    std::uint16_t bsPort = 0;
    std::uint32_t mainStream = 0;
    std::vector<Heard> heard;
};

// A session with a zone server on this machine listens for its peers on the
// loopback address only: another address of the machine is free on its port.
TEST_F(P2pLoopbackTest, TheListeningSocketOfALoopbackSessionTakesTheLoopbackAddressOnly)
{
    P2P::P2pClient client(&connection, mainStream, 0, 20000);
    const std::uint16_t port = client.GetListeningPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(client.GetLocalAddress() >> 24, 127u);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in other{};
    other.sin_family = AF_INET;
    other.sin_addr.s_addr = htonl(0x7f000002);
    other.sin_port = htons(port);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&other), sizeof other), 0)
        << "port " << port << " is taken on every address: " << std::strerror(errno);
    close(fd);
}

TEST_F(P2pLoopbackTest, ZoneServerBroadcastServerAndPeerOverLoopback)
{
    // The zone server answers the connect with this client's id and the list
    // state naming the broadcast server; the broadcast server acknowledges.
    std::uint32_t zoneStream = 0;
    fakes.AddMessageHandler(new FakeHandler(&fakes, P2P::kP2pConnect, heard,
                                            [&](std::uint32_t stream, const NET::RefCountedMessage&) {
                                                zoneStream = stream;
                                                NET::Message ok = factory.GenerateOkConnectMsg("ABC", 12);
                                                fakes.PushMessageToStream(stream, ok);
                                                NET::Message state = State(bsPort);
                                                fakes.PushMessageToStream(stream, state);
                                            }));
    // Its acknowledgement waits for the test.
    std::uint32_t bsUdpStream = 0;
    NET::Data connectBody;
    fakes.AddMessageHandler(new FakeHandler(&fakes, P2P::kNewConnect, heard,
                                            [&](std::uint32_t stream, const NET::RefCountedMessage& message) {
                                                if (bsUdpStream != 0)
                                                    return;
                                                bsUdpStream = stream;
                                                connectBody = message.GetEntry()->second;
                                            }));
    for (std::uint8_t type : {std::uint8_t('A'), std::uint8_t('S'), std::uint8_t(P2P::kKeepAlive)})
        fakes.AddMessageHandler(new FakeHandler(&fakes, type, heard));

    P2P::P2pClient client(&connection, mainStream, 0, 20000);
    ASSERT_NE(client.GetListeningPort(), 0);
    client.BufferizeTCPMessageToBroadcastServer(P2PTEST::Received('S', "spawn"));
    client.Subscribe("ABC", 7);
    // Member 40 of the list state is yet to come: the broadcasts wait for it.
    client.GetServerByDestination("ABC")->GetMsgBufferRepository().AssignClientToDiffList(40, 7);
    ASSERT_TRUE(PumpUntil([&] { return client.GetStreamIdBS() != 0 && bsUdpStream != 0; }));
    ASSERT_EQ(Of(P2P::kP2pConnect).size(), 1u);
    EXPECT_EQ(client.GetClientIdByDestination()["ABC"], 12u);
    P2P::ServerInfo* const server = client.GetServerByDestination("ABC");
    ASSERT_NE(server, nullptr);
    const std::uint32_t bsStream = server->GetBsStreamByDiffList()[7];
    ASSERT_NE(bsStream, 0u);

    // Held until the broadcast server's acknowledgement, then one packet.
    for (const char* text : {"one", "two", "three"})
        client.Broadcast(P2PTEST::Received('A', text));
    EXPECT_TRUE(Of('A').empty());
    NET::Message ack;
    ack.Create();
    ack.GetApplicationLayer().AddMessage(P2P::kConnectAck, connectBody);
    fakes.PushMessageToStream(bsUdpStream, ack);
    ASSERT_TRUE(PumpUntil([&] { return Of('A').size() == 3 && !Of('S').empty(); }));
    const std::vector<Heard> held = Of('A');
    EXPECT_EQ(held[0].entries, 3u);
    EXPECT_EQ(held[0].body, "one");
    EXPECT_EQ(held[2].body, "three");
    EXPECT_EQ(held[0].streamId, bsUdpStream);
    EXPECT_TRUE(server->GetBsAwaitingAck().empty());
    // The spawn message waited for the TCP link and came on it.
    EXPECT_EQ(Of('S')[0].body, "spawn");
    EXPECT_NE(Of('S')[0].streamId, bsUdpStream);
    EXPECT_TRUE(client.IsConnectedToBS());

    // A peer of list 7 introduces itself and asks for a keep-alive answer.
    heard.clear();
    const std::uint32_t peer = fakes.ConnectUDP(ACE_INET_Addr(client.GetListeningPort(), "127.0.0.1"));
    ASSERT_NE(peer, 0u);
    NET::Message introduce = factory.GenerateNewConnectMsg("ABC", P2P::ClientInfo(40, 0, 5000, 0, {7}, 41));
    fakes.PushMessageToStream(peer, introduce);
    NET::Message ping = factory.GenerateKeepAliveMsg(true);
    fakes.PushMessageToStream(peer, ping);
    ASSERT_TRUE(PumpUntil([&] { return Of('A').size() == 3 && Of(P2P::kKeepAlive).size() == 2; }));
    for (const Heard& one : heard)
        EXPECT_EQ(one.streamId, peer);
    EXPECT_EQ(Of('A')[0].body, "one");
    EXPECT_NE(client.GetStreamId("ABC", 40), 0u);

    // The zone server's script: the peer leaves, then this client is unsubscribed.
    TST::LogCapture capture;
    NET::Message removeClient = factory.GenerateRemoveClientMsg("ABC", P2P::ClientInfo(40, 0, 0, 0, {7}, 41));
    fakes.PushMessageToStream(zoneStream, removeClient);
    NET::Message unsubscribe = factory.GenerateRemoveDiffusionListMsg("ABC", 12, 7);
    fakes.PushMessageToStream(zoneStream, unsubscribe);
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains("Receive Unsubscribe[7] By Server", "INFO"); }));
    EXPECT_EQ(client.GetStreamId("ABC", 40), 0u);
    EXPECT_EQ(client.GetServerByDestination("ABC"), nullptr);
}

TEST_F(P2pLoopbackTest, FailedLinksKeepTheTcpBufferForTheNextLinkThatCompletes)
{
    fakes.AddMessageHandler(new FakeHandler(&fakes, 'S', heard));
    P2P::P2pClient client(&connection, mainStream, 0, 20000);
    client.Subscribe("ABC", 7);
    client.BufferizeTCPMessageToBroadcastServer(P2PTEST::Received('S', "spawn"));

    // A port nobody listens on: the connect fails later.
    std::uint16_t closedPort = 0;
    {
        ACE_SOCK_Acceptor probe;
        ACE_INET_Addr any(static_cast<u_short>(0), "127.0.0.1");
        ASSERT_EQ(probe.open(any, 1), 0);
        ACE_INET_Addr bound;
        probe.get_local_addr(bound);
        closedPort = bound.get_port_number();
        probe.close();
    }
    TST::LogCapture capture;
    NET::MessageHandler* const states = connection.GetMessageHandler(P2P::kDiffusionListState);
    ASSERT_NE(states, nullptr);
    states->HandleMessage(mainStream, NET::RefCountedMessage(State(closedPort), 0));
    const std::uint32_t failing = client.GetStreamIdBS();
    ASSERT_NE(failing, 0u);
    ASSERT_TRUE(PumpUntil([&] {
        return capture.Contains("TCP reonnection attempt failed to streamId " + std::to_string(failing), "ERROR")
               || capture.Contains("TCP Connection failed to streamId " + std::to_string(failing), "ERROR");
    }));
    EXPECT_FALSE(client.IsConnectedToBS());
    EXPECT_EQ(client.CountTCPBuffered(), 1u);

    // The broadcast server moves to one that listens: its link gets the buffer.
    states->HandleMessage(mainStream, NET::RefCountedMessage(State(bsPort, 78), 0));
    EXPECT_NE(client.GetStreamIdBS(), failing);
    ASSERT_TRUE(PumpUntil([&] { return !Of('S').empty(); }));
    EXPECT_EQ(Of('S')[0].body, "spawn");
    EXPECT_EQ(client.CountTCPBuffered(), 0u);

}

} // namespace
