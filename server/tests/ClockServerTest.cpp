#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Synchronizer.h"
#include "server/ClockServer.h"
#include "server/testing/ServerThread.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

TEST(ClockServerTest, TheAnswerKeepsTheClientTimesAndStampsBothServerTimes)
{
    NET::ClockSyncMessage request;
    request.clientSendTime = 111;
    request.unused = 99;
    request.clientReceiveTime = 7;
    NET::Data body = NET::Data::Allocate(44);
    request.Write(body.GetWritableBytes());

    NET::Data answer;
    ASSERT_TRUE(BriskServer::StampClockAnswer(body, 5000, answer));
    ASSERT_EQ(answer.GetSize(), 40u) << "the 40 bytes come back, not what followed them";
    NET::ClockSyncMessage stamped;
    ASSERT_TRUE(NET::ClockSyncMessage::Read(answer.GetBytes(), answer.GetSize(), stamped));
    EXPECT_EQ(stamped.clientSendTime, 111u);
    EXPECT_EQ(stamped.serverReceiveTime, 5000u);
    EXPECT_EQ(stamped.unused, 0u);
    EXPECT_EQ(stamped.serverSendTime, 5000u);
    EXPECT_EQ(stamped.clientReceiveTime, 7u);

    for (const unsigned size : {0u, 12u, 39u}) {
        SCOPED_TRACE(size);
        NET::Data shortBody = NET::Data::Allocate(size);
        EXPECT_FALSE(BriskServer::StampClockAnswer(shortBody, 5000, answer));
    }
}

TEST(ClockServerTest, TheSynchronizerFindsTheDeterministicOffset)
{
    TST::LogCapture log;
    BriskServer::ServerOptions options;
    options.deterministic = true;
    BriskServer::ServerThread server(options);
    std::string reason;
    ASSERT_TRUE(server.Start(reason)) << reason;

    auto synchronizer = std::make_unique<NET::Synchronizer>();
    synchronizer->Initialize("127.0.0.1", server.GetPort());
    synchronizer->StartSynchronization();
    const std::shared_ptr<NET::SynchronizerEngine> engine = synchronizer->GetEngine();
    ASSERT_NE(engine, nullptr);
    synchronizer->CheckSynchronization();
    EXPECT_TRUE(synchronizer->IsSynchronized()) << log.Dump();
    EXPECT_TRUE(log.Contains("Sync done", "INFO", "Quarrow.NET.Sync"));
    EXPECT_NEAR(static_cast<double>(engine->GetDelta()), 5000.0, 2.0);
    // The engine's thread ends at its next pass once asked.
    synchronizer.reset();
    for (int i = 0; i < 3000 && !engine->HasThreadEnded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(engine->HasThreadEnded());
}

// Answers of type 38 as they reach the client.
class ClockAnswers : public NET::MessageHandler
{
public:
    ClockAnswers(NET::NetworkInterface* owner, int& count)
        : NET::MessageHandler(owner, 38, false)
        , count(count)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage&) override { ++count; }

private:
    int& count;
};

TEST(ClockServerTest, AShortRequestGetsNoAnswerAndAWholeOneDoes)
{
    TST::LogCapture log;
    BriskServer::ServerOptions options;
    options.clockOffsetGiven = true;
    options.clockOffset = -20;
    BriskServer::ServerThread server(options);
    std::string reason;
    ASSERT_TRUE(server.Start(reason)) << reason;

    ACE_Reactor reactor(new ACE_Select_Reactor, true);
    NET::ClientNetworkInterface client(&reactor);
    int answers = 0;
    client.AddMessageHandler(new ClockAnswers(&client, answers));
    const std::uint32_t stream = client.ConnectUDP(ACE_INET_Addr(server.GetPort(), "127.0.0.1"));
    ASSERT_NE(stream, 0u);
    const auto send = [&](unsigned size) {
        NET::Message request;
        request.GetSessionLayer().SetServiceCode("CLK");
        NET::Data body = NET::Data::Allocate(size);
        std::fill(body.GetWritableBytes(), body.GetWritableBytes() + size, 0);
        request.GetApplicationLayer().AddMessage(38, body);
        client.PushMessageToStream(stream, request);
    };
    const auto pump = [&](int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end && answers == 0) {
            client.HandleEvents(ACE_Time_Value(0, 2000));
            client.HandleQueuedMessages();
        }
    };

    send(12);
    pump(300);
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(log.Contains("clock request of 12 bytes dropped: 40 expected", "WARN", "Quarrow.Server.Clock"))
        << log.Dump();
    send(40);
    pump(2000);
    EXPECT_EQ(answers, 1) << log.Dump();
    client.CloseAll();
}

} // namespace
