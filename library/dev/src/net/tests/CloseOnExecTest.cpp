// A program the client starts inherits none of the network layer's sockets
// and pipes.
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/MainConnectionPump.h"
#include "library/dev/src/testsupport/Descriptors.h"

namespace {

TEST(CloseOnExecTest, EverySocketAndPipeOfARunningInterfaceIsClosedOnExec)
{
    // What the test program itself was given (its output, a build tool's
    // pipe) is not the layer's.
    const std::set<std::string> given = TST::InheritableSocketsAndPipes();
    NET::Initialize();
    NET::MtClientServerNetworkInterface connection;
    ACE_INET_Addr listening(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_TRUE(connection.ListenTCP(listening, 4, nullptr, nullptr));
    ACE_INET_Addr udp(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_TRUE(connection.ListenUDP(udp, nullptr, 0));
    // The interface connects to its own listener, so one process holds the listening, the accepted
    // and the connected socket.
    const std::uint32_t tcp = connection.ConnectNonBlocking(listening, 0x20000, 0x20000, nullptr, false, nullptr);
    ASSERT_NE(tcp, 0u);
    const std::uint32_t datagrams = connection.ConnectUDP(udp, nullptr, nullptr);
    ASSERT_NE(datagrams, 0u);
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(2, "hi"));
    connection.PushMessage(tcp, message);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The accepted stream appears some time after the connect, so the count is polled for up to
    // ten seconds.
    while (connection.CountStreams() < 3 && std::chrono::steady_clock::now() < end) {
        NETTEST::PumpMainConnection(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(connection.CountStreams(), 3u) << "the connected stream, the accepted one and the datagram one";
    // Two listeners and three streams make five sockets. Without this check an empty result below
    // could simply mean that no sockets were found.
    EXPECT_GE(TST::Sockets(TST::OwnDescriptorTargets()).size(), 5u);
    std::set<std::string> opened;
    for (const std::string& descriptor : TST::InheritableSocketsAndPipes())
        if (given.count(descriptor) == 0)
            opened.insert(descriptor);
    // Comparing whole sets makes a failure print the descriptors that would be inherited.
    EXPECT_EQ(opened, std::set<std::string>{});
}

} // namespace
