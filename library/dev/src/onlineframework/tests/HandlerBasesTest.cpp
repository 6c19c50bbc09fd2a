/*
 * Checks what the chat, login and group handler bases do when a listener overrides only what it
 * must, and how an exchange client takes messages off a connection. The first half calls each
 * default through a bare listener while a log capture is open, so the captured lines are the whole
 * visible effect. The second half binds a recording client to a fake connection, queues raw bodies
 * on its stream and dispatches them. A body that parses becomes an entry in the client's event
 * list, while one that does not leaves only a log line.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/groupclient/RequestHandler.h"
#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/onlineframework/ExchangeClient.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Joins level, logger and message with spaces, so one comparison covers all three as well as the
// order and number of entries.
std::vector<std::string> LinesOf(const TST::LogCapture& log)
{
    std::vector<std::string> lines;
    for (const auto& entry : log.Entries())
        lines.push_back(entry.level + " " + entry.logger + " " + entry.message);
    return lines;
}

// Only the two pure operations: the base's defaults stay.
class PlainChatListener : public Chat::Handler
{
public:
    void HandleMessage(const Chat::Message&, bool) override {}
    void HandleError(const Chat::Message&) override {}
};

// Eight calls give five lines. HandleReply's default logs nothing, and HandleMessage and
// HandleError end in the listener's own empty overrides.
TEST(HandlerBasesTest, ChatDefaultsLogTheGameMastersEventsOnly)
{
    PlainChatListener handler;
    Chat::Handler& base = handler;
    TST::LogCapture log;
    Chat::Message message;
    message.message = "hi";
    Chat::Announce french;
    french.texts["fr"] = "bonjour";
    Chat::Announce english;
    english.texts["en"] = "hello";
    base.HandleReply(3, 4);
    base.HandleGMMessage(message);
    base.HandleOpenPrivateChat(12);
    base.HandleClosePrivateChat(13);
    // This announcement has no "en" text, so its line is logged with empty brackets instead of
    // being left out or falling back to the French text.
    base.HandleAnnounce(french);
    base.HandleAnnounce(english);
    base.HandleMessage(message, true);
    base.HandleError(message);
    EXPECT_EQ(LinesOf(log), (std::vector<std::string>{
                                "DEBUG Quarrow.CHAT Receive GM Chat Message[hi]",
                                "DEBUG Quarrow.CHAT Private GM Chat Opened[12]",
                                "DEBUG Quarrow.CHAT Private GM Chat Closed[13]",
                                "DEBUG Quarrow.CHAT GM Announce[]",
                                "DEBUG Quarrow.CHAT GM Announce[hello]",
                            }));
}

// Only the pure operations: the bases' own bodies stay.
class PlainLoginListener : public LoginService::RequestHandler
{
public:
    void RequestTimeout(unsigned int) override {}
    void HandleLoginInfos(unsigned int, const MESSAGE::LoginService::LoginInfos&) override {}
};

class PlainGroupListener : public Group::RequestHandler
{
public:
    void HandleClubs(std::uint32_t, std::uint32_t, const std::vector<ZoneManagement::StringData>&) override {}
    void HandleReply(std::uint32_t, std::uint32_t) override {}
    void HandleId(std::uint32_t, std::uint32_t) override {}
    void HandleClubCreationInfo(std::uint32_t, std::int32_t, std::int32_t, bool, bool) override {}
    void HandleTimeout(std::uint32_t) override {}
};

// The capture opens before the first call and must still be empty after the last, so a default
// that starts to log fails here.
TEST(HandlerBasesTest, LoginAndGroupDefaultsDoNothing)
{
    PlainLoginListener login;
    PlainGroupListener group;
    TST::LogCapture log;
    login.RequestError(1, 2);
    login.HandleMatrixInfo(1, "a", "b");
    login.HandlePutIntoJail(30);
    login.HandleRemovedFromJail();
    login.HandleOnHold(1, MESSAGE::LoginService::OnHoldInfo());
    group.HandleJoinGroup(5);
    group.HandleLeaveGroup(5);
    group.HandleGroupList({1, 2});
    group.HandleGroupDisband();
    group.HandleInvitation(5, "name");
    group.HandleBusy(5);
    EXPECT_TRUE(LinesOf(log).empty());
}

// The hub's exchange client, recording what reaches it.
class RecordingExchangeClient : public OnlineFramework::ExchangeClient
{
public:
    void HandleAccept() override { events.push_back("accept"); }
    void HandleMoney(const Exchange::MoneyMsg& message) override
    {
        events.push_back("money " + std::to_string(message.money));
    }
    void HandleAddItem(const Exchange::ItemMsg&) override { events.push_back("add item"); }

    std::vector<std::string> events;
};

class HubExchangeTest : public ::testing::Test
{
protected:
    static constexpr std::uint32_t kStream = 4;

    // Inject only queues the message, and HandleQueuedMessages then runs the registered handler on
    // this thread, so the events are complete on return. A failed ASSERT leaves this helper only,
    // not the calling test.
    void Deliver(std::uint8_t type, const std::string& body)
    {
        ASSERT_TRUE(connection.Inject(kStream, NETTEST::LoopbackAddress(7404), type, body));
        connection.HandleQueuedMessages();
    }

    // The order matters: the connection is built from the clock's reactor, and the exchange
    // client, bound to the connection by Initialize, is destroyed before it.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    RecordingExchangeClient exchange;
};

TEST_F(HubExchangeTest, TheBindingRegistersTheElevenTypesForItsOwnClient)
{
    exchange.Initialize(&connection, kStream);
    for (const int type : {78, 76, 81, 82, 100, 108, 101, 94, 133, 55, 47}) {
        SCOPED_TRACE(type);
        EXPECT_NE(connection.GetMessageHandler(static_cast<std::uint8_t>(type)), nullptr);
    }
}

TEST_F(HubExchangeTest, BodiesReachTheListenerOrAreDroppedWithTheirFailure)
{
    exchange.Initialize(&connection, kStream);
    TST::LogCapture log;
    // The explicit length is needed because these bodies contain zero bytes, at which a plain C
    // string would end.
    Deliver(100, std::string("\0\0\0\0\x05\0\0\0", 8));
    // The last four bytes, F4 01 00 00, are the amount in little-endian order: 0x01F4 is 500,
    // hence "money 500".
    Deliver(82, std::string("\0\0\0\0\x09\0\0\0\xF4\x01\0\0", 12));
    // Four bytes are too short for this type. Reading the next U32 fails, the client's method is
    // not called, and the failure is logged once as an error.
    Deliver(94, std::string("\0\0\0\0", 4));
    EXPECT_EQ(exchange.events, (std::vector<std::string>{"accept", "money 500"}));
    EXPECT_EQ(log.Count("Exception [Read Failed: U32]", "ERROR"), 1) << log.Dump();
}

} // namespace
