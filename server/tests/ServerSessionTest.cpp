/*
 * Drives the server's session handling over real local connections: opening, refusing, answering
 * repeats, and closing at the limit. The server runs on its own thread, while the client is pumped
 * by the test, so each step waits for a log line or a received message before the next one.
 * StartServer has to come first in a test, since Connect needs the server's port. Answers are
 * recorded by type alone, and the session numbers are read from the server's log.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "server/tests/RoadSupport.h"
#include "server/testing/ServerThread.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// What reaches the client, by message type.
class TypeRecorder : public NET::MessageHandler
{
public:
    // Keeps a reference to the caller's list, so recorders for several types can fill one list in
    // order of arrival.
    TypeRecorder(NET::NetworkInterface* owner, std::uint8_t type, std::vector<std::uint8_t>& seen)
        : NET::MessageHandler(owner, type, false)
        , seen(seen)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        seen.push_back(message.GetEntry()->first);
    }

private:
    std::vector<std::uint8_t>& seen;
};

// Answers each request with the next type, before the login too.
class CountingService : public BriskServer::Service
{
public:
    // The counter belongs to the fixture and is atomic because Handle counts on the server's side
    // while the test thread reads it.
    explicit CountingService(std::atomic<int>& calls) : calls(calls) {}
    std::string GetCode() const override { return "TST"; }
    bool ServesBeforeLogin() const override { return true; }
    BriskServer::Replies Handle(BriskServer::Session&, const BriskServer::Request& request) override
    {
        ++calls;
        BriskServer::Reply reply;
        reply.type = static_cast<std::uint8_t>(request.type + 1);
        reply.body = request.body;
        return {reply};
    }

private:
    std::atomic<int>& calls;
};

class ServerSessionTest : public ::testing::Test
{
protected:
    // Loads the shipped data, writes the session limit over the loaded one, and adds the counting
    // service before the server thread starts. The two recorded types are 7, the counting
    // service's answer to a request of type 6, and 207, the answer to a lag probe.
    void StartServer(std::uint32_t sessionLimit = 64)
    {
        BriskServer::CannedData data;
        std::string file, reason;
        ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << reason;
        data.server.sessionLimit = sessionLimit;
        server = std::make_unique<BriskServer::ServerThread>(BriskServer::ServerOptions(), data);
        server->GetServer().GetRouter().AddService(std::make_unique<CountingService>(calls));
        ASSERT_TRUE(server->Start(reason)) << reason;
        for (const std::uint8_t type : {std::uint8_t(7), std::uint8_t(207)})
            client.AddMessageHandler(new TypeRecorder(&client, type, received));
    }
    // Closes the client's streams before the server is stopped. The server pointer is null when
    // StartServer gave up on its data.
    ~ServerSessionTest() override
    {
        client.CloseAll();
        if (server)
            server->Stop();
    }
    // Waits for the connection and returns its stream id, which the tests compare with 0 to see
    // whether it stands.
    std::uint32_t Connect()
    {
        return client.ConnectTCP(ACE_INET_Addr(server->GetPort(), "127.0.0.1"), false, nullptr, 2000);
    }
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 3000)
    {
        // One turn waits up to 2 ms for network events and then hands the queued messages to the
        // recorders.
        return BriskServerTest::PumpUntil(
            [this] {
                client.HandleEvents(ACE_Time_Value(0, 2000));
                client.HandleQueuedMessages();
            },
            condition, milliseconds);
    }
    void Pump(int milliseconds)
    {
        PumpUntil([] { return false; }, milliseconds);
    }
    static NET::Message Request(std::uint8_t type, const char* code)
    {
        NET::Message message;
        message.GetApplicationLayer().AddMessage(type, NET::Data(4, "body"));
        if (code)
            message.GetSessionLayer().SetServiceCode(code);
        return message;
    }

    TST::LogCapture log;
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface client{&reactor};
    std::unique_ptr<BriskServer::ServerThread> server;
    std::vector<std::uint8_t> received;
    std::atomic<int> calls{0};
};

TEST_F(ServerSessionTest, AStreamOpensASessionThatRefusesRequestsBeforeTheLoginAndAnswersTheLagProbe)
{
    StartServer();
    const std::uint32_t stream = Connect();
    ASSERT_NE(stream, 0u);
    // The session is opened on the server's side after the client's connect has returned, so its
    // log line is awaited before a request is sent.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session 1 connected", "INFO", "Quarrow.Server"); }))
        << log.Dump();

    NET::Message mew = Request(7, "MEW");
    client.PushMessageToStream(stream, mew);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("refused from stream 1: not logged in", "WARN", "Quarrow.Server"); }))
        << log.Dump();

    // Sent on the same stream once the refusal is logged. An answer to the refused request would
    // therefore stand in the list before the 207.
    ASSERT_TRUE(client.SendLagProbe(stream));
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); })) << log.Dump();
    EXPECT_EQ(received, std::vector<std::uint8_t>{207}) << "the refused request got nothing, the probe its 207";

    client.CloseConnection(stream, false);
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("session 1 closed", "INFO", "Quarrow.Server"); })) << log.Dump();
    // Request gives every packet the text "body", so finding it in a server line would mean that a
    // request's content was logged.
    for (const auto& entry : log.Entries()) {
        if (entry.logger == "Quarrow.Server") {
            EXPECT_EQ(entry.message.find("body"), std::string::npos) << "no body is logged: " << entry.message;
        }
    }
}

TEST_F(ServerSessionTest, ARepeatedCorrelatedRequestGetsTheStoredAnswerWithoutASecondTreatment)
{
    StartServer();
    const std::uint32_t stream = Connect();
    ASSERT_NE(stream, 0u);
    // The second request repeats type, code and correlator 77. It goes out after the first answer
    // has arrived, so the server already has an answer to repeat.
    for (int i = 0; i < 2; ++i) {
        NET::Message request = Request(6, "TST");
        request.GetSessionLayer().SetCorrelator(77);
        request.GetSessionLayer().SetFlag(NET::SessionLayer::kRequestFlag, true);
        client.PushMessageToStream(stream, request);
        ASSERT_TRUE(PumpUntil([&] { return received.size() == static_cast<std::size_t>(i + 1); })) << log.Dump();
    }
    EXPECT_EQ(received, (std::vector<std::uint8_t>{7, 7}));
    // Two answers of type 7 came back, but the service ran once.
    EXPECT_EQ(calls.load(), 1) << "the repeat was answered by the duplicate filter";
}

TEST_F(ServerSessionTest, TheStreamBeyondTheSessionLimitIsClosedAtAccept)
{
    StartServer(3);
    std::vector<std::uint32_t> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(Connect());
        ASSERT_NE(streams.back(), 0u);
    }
    // The third session must be open before another stream tries, or the limit of 3 might not be
    // reached yet.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session 3 connected"); })) << log.Dump();
    // The result isn't asserted: the server closes this stream at accept, so the connect may
    // already give 0 or still give a stream that vanishes later. The check below takes either.
    const std::uint32_t extra = Connect();
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session limit reached", "WARN", "Quarrow.Server"); }))
        << log.Dump();
    EXPECT_FALSE(log.Contains("session 4 connected"));
    // The refused stream is closed by the server: the client sees it go.
    EXPECT_TRUE(PumpUntil([&] { return extra == 0 || !client.IsKnownStream(extra); })) << log.Dump();

    // A place freed by a closed session is taken again.
    client.CloseConnection(streams[0], false);
    // The place counts as free once the server has logged the close, so the new connect waits for
    // that line.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session 1 closed"); })) << log.Dump();
    ASSERT_NE(Connect(), 0u);
    // The refused stream never had an id: the next one is 4.
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("session 4 connected"); })) << log.Dump();
    EXPECT_EQ(log.Count("session limit reached"), 1);
}

// The limit of 64 here is StartServer's default argument, which replaces the value from the loaded
// data.
TEST_F(ServerSessionTest, AStreamOfSixtyFiveWithTheDefaultLimitClosesTheLast)
{
    StartServer();
    std::vector<std::uint32_t> streams;
    for (int i = 0; i < 64; ++i)
        streams.push_back(Connect());
    // Waits for the last of the 64 sessions, with a longer limit than usual, before the extra
    // stream is tried.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session 64 connected"); }, 10000)) << log.Dump();
    Connect();
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("session limit reached", "WARN"); })) << log.Dump();
    EXPECT_FALSE(log.Contains("session 65 connected"));
}

} // namespace
