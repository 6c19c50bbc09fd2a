#include "library/dev/src/msg/exchange/ExchangeClient.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class RecordingTrader : public Exchange::RequestHandler
{
public:
    void HandleTimeout(unsigned int c) override { Add("timeout", c); }
    void HandleExchange(unsigned int c, const Exchange::ExchangeMsg& m) override
    {
        Add("exchange", c, m.otherAvatarId);
        lastText = m.text;
    }
    void HandleAck(unsigned int c, const Exchange::AckMsg& m) override { Add("ack", c, m.otherAvatarId); }
    void HandleFailed(unsigned int c, const Exchange::FailedMsg& m) override
    {
        calls.push_back("failed " + std::to_string(c) + " " + std::to_string(m.replyCode));
    }
    void HandleMoney(const Exchange::MoneyMsg& m) override { Add("money", m.otherAvatarId, m.money); }
    void HandleAccept() override { Add("accept", 0); }
    void HandleSucceeded(unsigned int c) override { Add("succeeded", c); }
    void HandleFinished() override { Add("finished", 0); }
    void HandleAddItem(const Exchange::ItemMsg& m) override
    {
        Add("add", m.typeId, m.quantity);
        lastItem = m;
    }
    void HandleRemoveItem(const Exchange::ItemMsg& m) override { Add("remove", m.typeId, m.quantity); }
    void HandleCancel(const Exchange::CancelMsg& m) override { Add("cancel", m.avatarId); }
    void HandleSetItem(const Exchange::ItemMsg& m) override { Add("set", m.typeId, m.quantity); }

    void Add(const std::string& what, unsigned int a, unsigned int b = 0)
    {
        calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }
    std::vector<std::string> calls;
    std::string lastText;
    Exchange::ItemMsg lastItem;
};

template <class T>
std::string Encoded(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return std::string(body.GetBytes(), body.GetSize());
}

std::string U32s(std::initializer_list<std::uint32_t> values)
{
    std::string bytes;
    for (const std::uint32_t v : values)
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
}

constexpr std::uint32_t kExchangeStream = 2;

class ExchangeClientTest : public ::testing::Test
{
protected:
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator = 0,
                 std::uint32_t streamId = kExchangeStream)
    {
        NET::Message packet;
        if (correlator != 0)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(7300 + streamId)),
                                      packet));
        connection.HandleQueuedMessages();
    }

    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    RecordingTrader listener;
    std::unique_ptr<Exchange::Client> client = std::make_unique<Exchange::Client>(&listener);
    TST::LogCapture capture;
};

TEST_F(ExchangeClientTest, InitializeInstallsTheElevenHandlers)
{
    client->Initialize(&connection, kExchangeStream);
    for (const int type : {78, 76, 81, 82, 100, 108, 101, 94, 133, 55, 47}) {
        SCOPED_TRACE(type);
        EXPECT_NE(connection.GetMessageHandler(type), nullptr);
    }
}

TEST_F(ExchangeClientTest, MovesGoToTheServiceWithTheirBodiesAndCorrelators)
{
    client->Initialize(&connection, kExchangeStream);
    EXPECT_EQ(client->Start(40, "trade?"), 1u);
    EXPECT_EQ(capture.Count("Start Correlator[1] ScheduleId[1] Timeout[10000]", "DEBUG", "Quarrow.EXC"), 1);
    EXPECT_EQ(client->Accept(), 2u);
    client->Ack(7, 40);
    client->Ack(0, 41);
    client->SetMoney(500);
    client->AddItem(1, 2, 3, 4, 65535, 6);
    client->RemoveItem(1, 2, 3, 4, 5, 6);
    client->SetItem(1, 2, 3, 4, 5, 6);
    client->Cancel(40);

    Exchange::ExchangeMsg start;
    start.otherAvatarId = 40;
    start.text = "trade?";
    const std::string item = U32s({0, 0, 1, 2, 3, 4}) + std::string("\xFF\xFF\x06\x00", 4);
    const std::string itemFive = U32s({0, 0, 1, 2, 3, 4}) + std::string("\x05\x00\x06\x00", 4);
    struct Expected
    {
        std::uint8_t command;
        std::uint32_t correlator;
        std::string body;
    };
    const std::vector<Expected> expected = {
        {97, 1, Encoded(start)},        {100, 2, ""},
        {98, 7, U32s({0, 40})},         {98, 0, U32s({0, 41})},
        {99, 0, U32s({0, 0, 500})},     {101, 0, item},
        {102, 0, itemFive},             {104, 0, itemFive},
        {103, 0, U32s({0, 40})},
    };
    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].serviceCode, "EXC");
        EXPECT_EQ(sent[i].correlator, expected[i].correlator);
        EXPECT_EQ((sent[i].flags & NET::SessionLayer::kCorrelatorFlag) != 0, expected[i].correlator != 0);
        ASSERT_EQ(sent[i].messages.size(), 1u);
        EXPECT_EQ(sent[i].messages[0].first, expected[i].command);
        EXPECT_EQ(sent[i].messages[0].second, expected[i].body);
    }
    EXPECT_EQ(client->CountPendingStarts(), 1u) << "a cancel sent leaves the start pending";
}

TEST_F(ExchangeClientTest, AnUnboundStartSendsNothingAndTimesOut)
{
    EXPECT_EQ(client->Start(40, "x"), 1u);
    EXPECT_EQ(connection.CountSent(), 0u);
    clock.RunFor(9000, 1000);
    EXPECT_TRUE(listener.calls.empty());
    clock.RunFor(2000, 1000);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"timeout 1 0"});
    EXPECT_EQ(client->CountPendingStarts(), 0u);
}

TEST_F(ExchangeClientTest, CorrelatedAnswersEndTheirStartAndReachTheListener)
{
    client->Initialize(&connection, kExchangeStream);
    const unsigned int acked = client->Start(40, "a");
    const unsigned int failed = client->Start(41, "b");
    const unsigned int succeeded = client->Start(42, "c");
    Deliver(81, U32s({0, 40}), acked);
    Deliver(76, U32s({0, 0xFFFFFFFFu}), failed);
    Deliver(108, "", succeeded);
    Exchange::ExchangeMsg offer;
    offer.otherAvatarId = 50;
    offer.text = "hello";
    Deliver(78, Encoded(offer), 77);
    Deliver(81, U32s({0, 43}));
    EXPECT_EQ(client->CountPendingStarts(), 0u);
    clock.RunFor(20000, 5000);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"ack 1 40", "failed 2 -1", "succeeded 3 0", "exchange 77 50",
                                                        "ack 0 43"}));
    EXPECT_EQ(listener.lastText, "hello");
    EXPECT_EQ(capture.Count("HandleFailed Correlator[2] ReplyCode[-1]", "INFO"), 1);
}

TEST_F(ExchangeClientTest, ACancelEndsOnlyTheFirstStartToThatAvatar)
{
    client->Initialize(&connection, kExchangeStream);
    client->Start(40, "a");
    client->Start(40, "b");
    Deliver(55, U32s({0, 40}));
    EXPECT_EQ(client->CountPendingStarts(), 1u);
    clock.RunFor(11000, 1000);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"cancel 40 0", "timeout 2 0"}));
}

TEST_F(ExchangeClientTest, PlainEventsReachTheListener)
{
    client->Initialize(&connection, kExchangeStream);
    Deliver(100, "ignored body");
    Deliver(101, "");
    Deliver(82, U32s({0, 9, 500}));
    Deliver(94, U32s({0, 9, 1, 2, 3, 4}) + std::string("\xFF\xFF\x01\x00", 4));
    Deliver(133, U32s({0, 9, 1, 2, 3, 4}) + std::string(4, '\0'));
    Deliver(47, U32s({0, 9, 1, 2, 3, 4}) + std::string(4, '\0'));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"accept 0 0", "finished 0 0", "money 9 500", "add 2 4",
                                                        "remove 2 4", "set 2 4"}));
    EXPECT_EQ(listener.lastItem.posX, 65535);
    EXPECT_EQ(listener.lastItem.posY, 1);
}

TEST_F(ExchangeClientTest, BadBodiesPeerStreamsAndAGoneClientReachNoListener)
{
    client->Initialize(&connection, kExchangeStream);
    const unsigned int c = client->Start(40, "a");
    Deliver(76, U32s({0}), c);
    EXPECT_EQ(capture.Count("Exception [Read Failed: S32]", "ERROR", "Quarrow.EXC"), 1);
    EXPECT_EQ(client->CountPendingStarts(), 1u);

    Deliver(101, "", 0, 9);
    Deliver(81, U32s({0, 40}), c, 9);
    EXPECT_EQ(capture.Count("Refusing [EXC] Ack from streamId 9: not the service stream", "WARN"), 1);
    EXPECT_EQ(capture.Count("Refusing [EXC] Finished from streamId 9: not the service stream", "WARN"), 1);
    EXPECT_EQ(client->CountPendingStarts(), 1u) << "a peer cannot end a trade request";

    client.reset();
    Deliver(101, "");
    clock.RunFor(11000, 1000);
    EXPECT_TRUE(listener.calls.empty());
}

} // namespace
