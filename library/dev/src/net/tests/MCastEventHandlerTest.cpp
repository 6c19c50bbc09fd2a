#include "library/dev/src/net/MCastEventHandler.h"

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <net/if.h>
#include <netinet/in.h>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/SOCK_Dgram.h>
#include <ace/SOCK_Dgram_Mcast.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/ServerNetworkInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

class BodyRecorder : public NET::MessageHandler
{
public:
    BodyRecorder(NET::NetworkInterface* owner, std::vector<std::string>& bodies_)
        : NET::MessageHandler(owner, 0x41, 1)
        , bodies(bodies_)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        const auto* const entry = message.GetEntry();
        bodies.emplace_back(entry->second.GetBytes(), entry->second.GetSize());
    }

private:
    std::vector<std::string>& bodies;
};

class RefuseAll : public NET::AcceptHandler
{
public:
    bool Accept(const ACE_INET_Addr&) override { return false; }
};

NET::Message OneMessage(std::uint8_t type, const std::string& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return message;
}

std::string Frame(NET::Protocol& protocol, const NET::Message& message)
{
    std::string bytes(protocol.GetPacketSize(message), '\0');
    EXPECT_TRUE(protocol.WritePacket(message, &bytes[0], static_cast<unsigned int>(bytes.size())));
    return bytes;
}

std::uint16_t FreeUdpPort()
{
    ACE_SOCK_Dgram probe;
    probe.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"));
    ACE_INET_Addr bound;
    probe.get_local_addr(bound);
    probe.close();
    return bound.get_port_number();
}

// Multicast kept on the loopback interface: a group joined there, senders
// sending through it.
class MCastEventHandlerTest : public ::testing::Test, private NetworkStarted
{
protected:
    void SetUp() override
    {
        group = ACE_INET_Addr(FreeUdpPort(), "239.255.42.17");
        if (watcher.join(group, 1, "lo") == -1)
            GTEST_SKIP() << "this machine refuses to join a multicast group on the loopback interface";
        ACE_Time_Value wait(0, 200000);
        ASSERT_EQ(sender.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")), 0);
        ip_mreqn request{};
        request.imr_ifindex = static_cast<int>(if_nametoindex("lo"));
        sender.set_option(IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
        // Datagrams must come back through the loopback for any of this to show.
        char byte = 'p';
        char back;
        ACE_INET_Addr from;
        if (sender.send(&byte, 1, group) != 1 || watcher.recv(&back, 1, from, 0, &wait) != 1)
            GTEST_SKIP() << "multicast datagrams are not delivered on the loopback interface here";
        client.AddMessageHandler(new BodyRecorder(&client, bodies));
    }
    void TearDown() override
    {
        client.CloseAll();
        watcher.close();
        sender.close();
    }
    NET::MCastEventHandler* Join(std::uint32_t maxInput, NET::AcceptHandler* acceptHandler = nullptr)
    {
        NET::MCastEventHandler* const handler =
            client.CreateMulticastHandler(&protocol, acceptHandler, maxInput, 0x20000);
        handler->SetMCastAddr(group, "lo");
        EXPECT_TRUE(handler->RegisterInReactor());
        stream = client.CreateStreamId(NET::ClientIdentificationData(0, handler, group));
        return handler;
    }
    // Reactor passes until nothing more happens within 50 ms.
    void Settle()
    {
        for (int quiet = 0; quiet < 5;) {
            ACE_Time_Value wait(0, 10000);
            quiet = reactor.handle_events(&wait) == 0 ? quiet + 1 : 0;
        }
        client.HandleQueuedMessages();
    }
    std::string WatcherReceives()
    {
        std::string datagram(70000, '\0');
        ACE_INET_Addr from;
        ACE_Time_Value wait(1);
        const ssize_t size = watcher.recv(&datagram[0], datagram.size(), from, 0, &wait);
        datagram.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return datagram;
    }

    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface client{&reactor};
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    ACE_INET_Addr group;
    ACE_SOCK_Dgram_Mcast watcher;
    ACE_SOCK_Dgram sender;
    std::uint32_t stream = 0;
    std::vector<std::string> bodies;
};

TEST_F(MCastEventHandlerTest, OwnDatagramsGoOutOneByOneAndAreNotReadBack)
{
    NET::MCastEventHandler* const handler = Join(0x20000);
    const NET::Message first = OneMessage(0x41, "one"), second = OneMessage(0x41, "two");
    handler->DirectCopyToOutputBuffer(stream, first);
    handler->DirectCopyToOutputBuffer(stream, second);
    EXPECT_EQ(WatcherReceives(), Frame(protocol, first));
    EXPECT_EQ(WatcherReceives(), Frame(protocol, second));
    Settle();
    EXPECT_TRUE(bodies.empty()) << "the handler's own datagrams looped back are ignored";

    const std::string packet = Frame(protocol, OneMessage(0x41, "from another"));
    ASSERT_EQ(sender.send(packet.data(), packet.size(), group), ssize_t(packet.size()));
    Settle();
    EXPECT_EQ(bodies, std::vector<std::string>{"from another"});
}

TEST_F(MCastEventHandlerTest, ProbesAndEmptyPacketsAreNeverSentToTheGroup)
{
    NET::MCastEventHandler* const handler = Join(0x20000);
    EXPECT_FALSE(handler->CanSend(OneMessage(204, "")));
    EXPECT_FALSE(handler->CanSend(NET::Message()));
    EXPECT_TRUE(handler->CanSend(OneMessage(205, "")));
    EXPECT_FALSE(handler->SendCountsAsActivity());
    EXPECT_EQ(handler->GetRemoteAddress(stream), group);
}

TEST_F(MCastEventHandlerTest, ARefusedSenderIsLoggedAndReachesNoHandler)
{
    Join(0x20000, new RefuseAll);
    ACE_INET_Addr senderAddress;
    sender.get_local_addr(senderAddress);
    TST::LogCapture capture;
    const std::string packet = Frame(protocol, OneMessage(0x41, "refused"));
    ASSERT_EQ(sender.send(packet.data(), packet.size(), group), ssize_t(packet.size()));
    Settle();
    EXPECT_TRUE(bodies.empty());
    EXPECT_TRUE(capture.Contains("AcceptHandler refusing incomming connection from 127.0.0.1:"
                                     + std::to_string(senderAddress.get_port_number()),
                                 "WARN"));
}

TEST_F(MCastEventHandlerTest, ADatagramNoBufferHoldsIsDroppedOnceAndTheReactorGoesIdle)
{
    NET::MCastEventHandler* const handler = Join(8192);
    TST::LogCapture capture;
    const std::string huge(20000, 'z');
    ASSERT_EQ(sender.send(huge.data(), huge.size(), group), ssize_t(huge.size()));
    Settle();
    EXPECT_EQ(capture.Count("Max buffer size reached (8192)", "ERROR"), 1);
    ACE_Time_Value none(ACE_Time_Value::zero);
    EXPECT_EQ(reactor.handle_events(&none), 0) << "nothing is left to read";
    EXPECT_EQ(handler->GetHeld(), 0u);

    // The next datagram is read as usual.
    const std::string packet = Frame(protocol, OneMessage(0x41, "after"));
    ASSERT_EQ(sender.send(packet.data(), packet.size(), group), ssize_t(packet.size()));
    Settle();
    EXPECT_EQ(bodies, std::vector<std::string>{"after"});
}

TEST_F(MCastEventHandlerTest, ADroppedDatagramDropsThePacketBegunBeforeIt)
{
    NET::MCastEventHandler* const handler = Join(8192);
    TST::LogCapture capture;
    const ACE_INET_Addr peer(4000, "127.0.0.1");
    const std::string broken = Frame(protocol, OneMessage(0x41, "broken"));
    handler->ReceiveDatagram(broken.data(), 7, peer);
    const std::string huge(20000, 'z');
    handler->ReceiveDatagram(huge.data(), static_cast<std::uint32_t>(huge.size()), peer);
    EXPECT_TRUE(capture.Contains("A datagram was dropped: the 7 bytes of the packet begun before it go too", "WARN"));
    EXPECT_EQ(handler->GetHeld(), 0u);
    const std::string packet = Frame(protocol, OneMessage(0x41, "after"));
    handler->ReceiveDatagram(packet.data(), static_cast<std::uint32_t>(packet.size()), peer);
    Settle();
    EXPECT_EQ(bodies, std::vector<std::string>{"after"});
}

TEST_F(MCastEventHandlerTest, AGroupJoinedByAServerIsAStreamThatInactivityNeverCloses)
{
    NET::ServerNetworkInterface server{&reactor};
    server.AddMessageHandler(new BodyRecorder(&server, bodies));
    server.SetInactivityTimeout(10000);
    const std::uint32_t groupStream = server.JoinMultiCastGroup(group, "lo", nullptr, nullptr);
    ASSERT_NE(groupStream, 0u);
    EXPECT_EQ(server.GetUDPListeningPorts(), std::vector<std::uint16_t>{group.get_port_number()});
    EXPECT_EQ(server.GetReceiveDateOfLastPacket(groupStream), std::numeric_limits<std::uint64_t>::max());

    // Sent through the interface, a packet goes to the group; a probe does not.
    NET::Message message = OneMessage(0x41, "to all");
    server.PushMessage(groupStream, message, true);
    EXPECT_NE(WatcherReceives().find("to all"), std::string::npos);
    NET::Message probe = OneMessage(204, "");
    server.PushMessage(groupStream, probe, false);
    server.DetectTimeout(NET::GetTime() + 100000000);
    EXPECT_TRUE(WatcherReceives().empty()) << "no probe reaches the group";
    EXPECT_TRUE(server.IsKnownStream(groupStream));

    const std::string packet = Frame(protocol, OneMessage(0x41, "to the server"));
    ASSERT_EQ(sender.send(packet.data(), packet.size(), group), ssize_t(packet.size()));
    for (int i = 0; i < 5 && bodies.empty(); ++i) {
        ACE_Time_Value wait(0, 20000);
        reactor.handle_events(&wait);
        server.HandleQueuedMessages();
    }
    EXPECT_EQ(bodies, std::vector<std::string>{"to the server"});
    server.StopListeningUDP(group.get_port_number());
    EXPECT_TRUE(server.GetUDPListeningPorts().empty());
}

} // namespace
