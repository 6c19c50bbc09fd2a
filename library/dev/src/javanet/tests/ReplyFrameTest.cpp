// The reply side of a back-end client: the request manager's settling and
// time-outs, error replies, the reply-handler frame over the test service, the
// readers it adds to the serializer, and the loyalty-number service's replies.
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientBaseImpl.h"
#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "javanet/PlumoraService.h"
#include "library/dev/src/javanet/ReplyReaders.h"
#include "library/dev/src/javanet/RequestManager.h"
#include "javanet/TestService.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JAVANETTEST::Reply;

// One reply of a table of cases: its command, its body and what the listener got.
struct ReplyCase
{
    // Used twice, as the type that selects the handler and as the type of the reply built for it.
    std::uint8_t command;
    // Body octets in hex, with blanks only for reading. An empty string is a message with an empty
    // body, which is not the same as a packet without any message.
    std::string hex;
    // The listener's one call as text, the correlator after the name; it also names the row in a
    // failure trace.
    std::string expected;
};

// Only the transport defaults: a timed-out request is never resent.
class DefaultsOnlyTransport : public JavaNET::ClientBaseImpl
{
public:
    void Connect() override {}
};

// Resends every timed-out request on stream 4 with a fresh time-out.
class ResendingTransport : public JavaNET::ClientBaseImpl
{
public:
    explicit ResendingTransport(JavaNET::Client& client_)
        : client(client_)
    {
    }
    void Connect() override {}
    void HandleTimeout(unsigned int) override {}
    bool ResendRequest(unsigned int correlator) override
    {
        // Registers the same correlator again while its time-out is still being handled. This
        // works only because the expired record is already gone: a correlator that is still
        // present keeps its first stream and timer, and the request would not move to stream 4.
        client.GetRequestManager().RegisterRequest(correlator, 4, 45000);
        ++resent;
        return false;
    }

    int resent = 0;

private:
    // Not owned; the client has to outlive this transport.
    JavaNET::Client& client;
};

// The network base is constructed before the members, which include two clients.
class ReplyFrameTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    // The reply as the network layer hands it over, straight to the handler
    // of its type; to a correlator issued for it unless told otherwise.
    void Deliver(JavaNET::Client& client, const NET::RefCountedMessage& message, std::uint8_t type, bool issued = true)
    {
        // Looks the handler up in the client's own table and calls it directly, without the queue
        // or Update, so the listener's calls can be checked as soon as Deliver returns.
        NET::MessageHandler* const handler = client.GetNetworkInterface().GetMessageHandler(type);
        ASSERT_NE(handler, nullptr);
        const std::uint32_t correlator = message.GetSessionLayer().GetCorrelator();
        // A reply to a correlator that is not in flight is dropped, so one is issued here unless
        // the test wants to see the drop. kAnyCommand lets one correlator serve replies of
        // differing commands, and the IsIssued check leaves a number that a real request has taken
        // alone.
        if (issued && !client.GetRequestManager().IsIssued(correlator))
            client.GetRequestManager().Issue(correlator, JavaNET::RequestManager::kAnyCommand);
        handler->HandleMessage(0, message);
    }
    void DeliverLoy(std::uint32_t c, std::uint8_t type, const std::string& hex)
    {
        Deliver(loy, Reply("LOY", c, type, hex), type);
    }
    void DeliverTst(std::uint32_t c, std::uint8_t type, const std::string& hex)
    {
        Deliver(tst, Reply("TST", c, type, hex), type);
    }

    // Separate from the timer clock: this one gives the times from which a request's duration is
    // worked out, while clock makes timers fire. Moving one does not move the other.
    NETTEST::ManualClockSource now{1000};
    NETTEST::ManualTimerClock clock;
    TST::LogCapture capture;
    // Before the clients that may be switched to it.
    DefaultsOnlyTransport defaults;
    // Each listener stands before the client that refers to it, so it is destroyed after that
    // client.
    JAVANETTEST::PlumoraRecorder loyListener;
    JavaNET::PlumoraService::PlumoraService loy{loyListener, clock.GetReactor()};
    JAVANETTEST::RecordingListener tstListener;
    JavaNET::TestService::TestService tst{tstListener, clock.GetReactor()};
};

TEST_F(ReplyFrameTest, AnErrorReplySettlesTheRequestAndItsOldTimerIsThenUnknown)
{
    JavaNET::RequestManager& requests = loy.GetRequestManager();
    // Correlator 5 on stream 3 with a time-out of 45000 ms. A timer id of 0 would mean that no
    // timer was armed.
    requests.RegisterRequest(5, 3, 45000);
    const std::uint32_t timer = requests.GetTimerId(5);
    ASSERT_NE(timer, 0u);
    // Version 0, the numbers 7 and 12, then the length 1 and 0x78, an "x".
    DeliverLoy(5, 255, "00000000 07000000 0c000000 01000000 78");
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"HandleError 5 7 12 x"});
    EXPECT_EQ(requests.CountRequests(), 0u);
    EXPECT_EQ(requests.CountStreamTimers(), 0u);

    // Plays an expiry that arrives after the reply has settled the request. The id is no longer
    // known, so it is logged and the listener hears nothing more.
    requests.HandleScheduledEvent(timer);
    EXPECT_TRUE(capture.Contains("request timeout on unknown schedule id!? : " + std::to_string(timer), "ERROR",
                                 "Quarrow.JavaNET"));
    EXPECT_EQ(loyListener.calls.size(), 1u);
}

TEST_F(ReplyFrameTest, AnErrorReplyCutAfterItsVersionCallsNothingAndTheRequestTimesOut)
{
    // With this transport a time-out goes on to the listener, which the end of this test relies
    // on.
    loy.SetImplementation(&defaults);
    JavaNET::RequestManager& requests = loy.GetRequestManager();
    requests.RegisterRequest(5, 3, 45000);
    // The body stops where the first number should follow. Unlike a result reply that cannot be
    // read, this one does not settle the request: the timer stays armed, and its expiry is what
    // the listener finally gets.
    DeliverLoy(5, 255, "00000000");
    EXPECT_TRUE(capture.Contains("Read Failed: S32", "ERROR", "Quarrow.JavaNET"));
    EXPECT_TRUE(loyListener.calls.empty());
    requests.HandleScheduledEvent(requests.GetTimerId(5));
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"HandleTimeout 5"});
    // An error reply without any message keeps the defaults.
    loyListener.calls.clear();
    Deliver(loy, JAVANETTEST::ReplyWithoutMessage("LOY", 6), 255);
    // The expected text ends in a blank because the message after the two zeros is empty.
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"HandleError 6 0 0 "});
}

// A peer's invention, or a second reply: nothing waits for it.
TEST_F(ReplyFrameTest, RepliesToCorrelatorsNotInFlightAreLoggedAndDropped)
{
    // Number 9 was never issued, and the false keeps Deliver from issuing it. Results and error
    // replies are held to the same rule, as the 255 for number 10 shows.
    Deliver(loy, Reply("LOY", 9, 1, "00000000 01"), 1, false);
    Deliver(loy, Reply("LOY", 10, 255, "00000000 01000000 02000000 00000000"), 255, false);
    EXPECT_TRUE(loyListener.calls.empty());
    EXPECT_TRUE(capture.Contains("response received to unregistered correlator: 9 (command 1, dropped; 0 more not logged)",
                                 "ERROR"));

    // The first reply uses the correlator up. The second says false for the same number and is
    // dropped, so the listener keeps its true.
    DeliverLoy(11, 1, "00000000 01");
    Deliver(loy, Reply("LOY", 11, 1, "00000000 00"), 1, false);
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"ValidatePlumoraNumber 11 true"});
    EXPECT_FALSE(loy.GetRequestManager().IsIssued(11));
}

TEST_F(ReplyFrameTest, ATimeoutReachesTheListenerUnlessTheTransportResends)
{
    loy.SetImplementation(&defaults);
    JavaNET::RequestManager& requests = loy.GetRequestManager();
    requests.RegisterRequest(1, 3, 45000);
    // The expiry is called by hand with the timer's id, so the clock need not move by 45000 ms.
    requests.HandleScheduledEvent(requests.GetTimerId(1));
    EXPECT_TRUE(capture.Contains("Request timeout  [LOY] Correlator [1] Stream[3]", "WARN", "Quarrow.JavaNET"));
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"HandleTimeout 1"});
    // The fired timer leaves no trace behind.
    EXPECT_EQ(requests.CountRequests(), 0u);
    EXPECT_EQ(requests.CountTimers(), 0u);
    EXPECT_EQ(requests.CountStreamTimers(), 0u);

    ResendingTransport resending(loy);
    loy.SetImplementation(&resending);
    loyListener.calls.clear();
    requests.RegisterRequest(2, 3, 45000);
    requests.HandleScheduledEvent(requests.GetTimerId(2));
    EXPECT_EQ(resending.resent, 1);
    EXPECT_TRUE(loyListener.calls.empty());
    // The request now stands under stream 4 instead of 3, and the reply that follows settles it
    // like any other.
    std::vector<std::uint32_t> pending;
    requests.GetPendingCorrelators(4, pending);
    EXPECT_EQ(pending, std::vector<std::uint32_t>{2});
    DeliverLoy(2, 5, "00000000 00");
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"HasPlumoraNumber 2 false"});
    EXPECT_EQ(requests.CountRequests(), 0u);
    EXPECT_FALSE(capture.Contains("response received to unregistered correlator: 2"));
    // resending is a local and dies with this function, while loy lives on in the fixture.
    // Switching back keeps loy from holding a transport that is gone.
    loy.SetImplementation(&defaults);
}

TEST_F(ReplyFrameTest, TheSettlementLogsTheRequestTime)
{
    // Registered at 1000 and answered at 1250, which gives the 250 ms in the log.
    now.Set(1000);
    loy.GetRequestManager().RegisterRequest(1, 3, 45000);
    now.Set(1250);
    DeliverLoy(1, 4, "");
    EXPECT_TRUE(capture.Contains("STAT Service [LOY] Correlator [1] Request time [250 ms]", "DEBUG"));
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"BuyItem 1"});
}

TEST_F(ReplyFrameTest, TablesOfTheRequestManager)
{
    JavaNET::RequestManager& requests = loy.GetRequestManager();
    // A time-out of 0 registers the request without a timer, so the three requests after it
    // account for all three timers counted below.
    requests.RegisterRequest(7, 2, 0);
    requests.RegisterRequest(8, 2, 100);
    requests.RegisterRequest(6, 2, 100);
    requests.RegisterRequest(9, 2, 100);
    EXPECT_EQ(requests.GetTimerId(7), 0u);
    // A present correlator keeps its first record and arms nothing more.
    const std::uint32_t first = requests.GetTimerId(8);
    requests.RegisterRequest(8, 5, 100);
    EXPECT_EQ(requests.GetTimerId(8), first);
    EXPECT_EQ(requests.CountTimers(), 3u);

    std::vector<std::uint32_t> pending;
    // The list follows the order of registration, 8, 6, 9, and not the numbers. It leaves out 7,
    // which is on stream 2 but has no timer. Stream 5 has nothing, because the second registration
    // of 8 was ignored.
    requests.GetPendingCorrelators(2, pending);
    EXPECT_EQ(pending, (std::vector<std::uint32_t>{8, 6, 9}));
    pending.clear();
    requests.GetPendingCorrelators(5, pending);
    EXPECT_TRUE(pending.empty());

    // Forgets the requests that the list above showed. Number 7 survives although it was
    // registered on the same stream, and a reply can still settle it at the end.
    requests.ForgetStream(2);
    EXPECT_EQ(requests.CountRequests(), 1u);
    EXPECT_TRUE(requests.IsRegistered(7));
    EXPECT_EQ(requests.CountStreamTimers(), 0u);
    // Their timers were cancelled: nothing fires.
    clock.RunFor(200, 10);
    EXPECT_TRUE(loyListener.calls.empty());
    EXPECT_FALSE(capture.Contains("Request timeout  [LOY]"));

    DeliverLoy(7, 3, "");
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"UpdatePlumoraNumberAccount 7"});
    EXPECT_EQ(requests.CountRequests(), 0u);
}

// The frame over the test service: one reply a row, straight to its handler.
TEST_F(ReplyFrameTest, TheFrameDecodesEachResultShapeOrReportsTheFailure)
{
    // The first four octets are the version; Ping alone of these takes a body without one.
    // Failures reach the listener as HandleError with 0, 2 and the reader's text. In the full
    // Entries row the count is at 4, the long 5 at 8, padding at 12, the 9 at 16, the length 2 at
    // 24, "ab" at 28 and the boolean at 30. A count of ffffffff there is not refused at once: the
    // reader takes the 5 and fails at the next field, the S64.
    const ReplyCase cases[] = {
        {8, "00000000 01", "Check 1 true"},
        {8, "00000000", "HandleError 1 0 2 Read Failed: boolean"},
        {8, "", "HandleError 1 0 2 Read Failed: Version not found"},
        {1, "", "Ping 1"},
        {9, "00000000 02000000 6869", "Title 1 [hi]"},
        {9, "00000000 09000000 6869", "HandleError 1 0 2 Read Failed: std::string (wrong size)"},
        {9, "00000000 ffffffff", "HandleError 1 0 2 Read Failed: std::string (wrong size)"},
        // The longlong after a long at 4 starts at 8: bytes 8 to 11 are padding.
        {10, "00000000 05000000 ffffffff", "HandleError 1 0 2 Read Failed: S64"},
        {10, "00000000 05000000 07000000 00000000", "Spaced 1 5 7"},
        {12, "00000000 00000000", "Moods 1"},
        {13, "00000000 00000000", "Entries 1"},
        {12, "00000000 02000000 01000000 ffffffff", "Moods 1 1 -1"},
        {12, "00000000 03000000 01000000 02000000", "HandleError 1 0 2 Read Failed: std::vector"},
        {12, "00000000", "HandleError 1 0 2 Read Failed: std::vector"},
        // Keys 12, 7, 12: the first value of a key stays, keys ascend.
        {11, "00000000 03000000 0c000000 01000000 07000000 00000000 0c000000 00", "Flags 1 7=false 12=true"},
        {11, "00000000", "HandleError 1 0 2 Read Failed: std::map"},
        {13, "00000000 01000000 05000000 00000000 0900000000000000 02000000 6162 01", "Entries 1 {5,9,ab,true}"},
        {13, "00000000 01000000 05000000 00000000 0900000000000000 02000000 6162",
         "HandleError 1 0 2 Read Failed: boolean"},
        {13, "00000000 ffffffff 05000000", "HandleError 1 0 2 Read Failed: S64"},
    };
    for (const ReplyCase& row : cases) {
        SCOPED_TRACE(row.expected);
        tstListener.calls.clear();
        // Correlator 1 serves every row, since Deliver issues it anew once the reply before has
        // used it up.
        DeliverTst(1, row.command, row.hex);
        EXPECT_EQ(tstListener.calls, std::vector<std::string>{row.expected});
    }
}

TEST_F(ReplyFrameTest, AnUndecodableReplyIsSettledAndNeverTimesOut)
{
    tst.SetRequestTimeout(50);
    // Without the proxy transport the first number is 1, hence the 1 in the expected error.
    const unsigned int c = tst.Check(3);
    // Recorded as the transport does when it sends it.
    tst.GetRequestManager().RegisterRequest(c, 0, tst.GetRequestTimeout());
    DeliverTst(c, 8, "00000000");
    clock.RunFor(100, 10);
    // The clock has run past the time-out of 50, so a request left open would have added a
    // HandleTimeout here.
    EXPECT_EQ(tstListener.calls, std::vector<std::string>{"HandleError 1 0 2 Read Failed: boolean"});
    EXPECT_EQ(tst.GetRequestManager().CountRequests(), 0u);
}

TEST_F(ReplyFrameTest, APacketWithoutMessagePassesTheDefaultResult)
{
    // The listener gets false, an empty title, zeros and empty containers. An empty body is
    // treated differently: for command 8 it is an error, as the table of shapes shows.
    for (const std::uint8_t command : {8, 9, 10, 11, 12})
        Deliver(tst, JAVANETTEST::ReplyWithoutMessage("TST", 2), command);
    EXPECT_EQ(tstListener.calls,
              (std::vector<std::string>{"Check 2 false", "Title 2 []", "Spaced 2 0 0", "Flags 2", "Moods 2"}));
}

TEST_F(ReplyFrameTest, AThrowingListenerGetsTheErrorAfterItsOperationRan)
{
    // The listener records its call before it throws. The frame catches the exception and reports
    // it like a failed read, with 0, 2 and the exception's text, so one reply can lead to two
    // calls.
    tstListener.throwFromCheck = "boom";
    DeliverTst(4, 8, "00000000 01");
    EXPECT_EQ(tstListener.calls, (std::vector<std::string>{"Check 4 true", "HandleError 4 0 2 boom"}));
}

TEST_F(ReplyFrameTest, TheAddedReaders)
{
    using NET::Serializer::IArchive;
    // An enumeration the body ends inside keeps 0 and fails the next read.
    {
        IArchive ar(JAVANETTEST::HexBody("0000 01"));
        JavaNET::TestService::Mood mood = JavaNET::TestService::Mood::Angry;
        // Three octets are too few for the four of an enumeration, yet nothing is thrown. An
        // enumeration that ends a cut body thus comes out as 0 without an error; only a further
        // read reveals it. Starting from Angry shows that the 0 was written.
        EXPECT_NO_THROW(JavaNET::ReadEnum(mood, ar));
        EXPECT_EQ(static_cast<std::int32_t>(mood), 0);
        std::uint8_t next = 0;
        EXPECT_THROW(NET::Serializer::ReadU8(next, ar), NET::Serializer::Exception);
    }
    {
        IArchive ar(JAVANETTEST::HexBody("2a000000"));
        JavaNET::TestService::Mood mood{};
        JavaNET::ReadEnum(mood, ar);
        EXPECT_EQ(static_cast<std::int32_t>(mood), 42);
    }
    // A claimed million elements with 8 bytes left: refused from the count.
    {
        // 40420f00 is 0x000f4240, or 1000000. The 8 octets left hold two elements of 4.
        IArchive ar(JAVANETTEST::HexBody("40420f00 01000000 02000000"));
        // Starts with one element so that the outcome shows: the vector is emptied, and its
        // capacity of 1 proves that no room for a million was taken.
        std::vector<JavaNET::TestService::Mood> moods{JavaNET::TestService::Mood::Angry};
        try {
            JavaNET::ReadEnumSequence(moods, ar);
            FAIL() << "no failure";
        } catch (const NET::Serializer::Exception& error) {
            EXPECT_STREQ(error.what(), "Read Failed: std::vector");
        }
        EXPECT_TRUE(moods.empty());
        EXPECT_EQ(moods.capacity(), 1u);
    }
    // Sequences of char: signed octets, a zero octet an ordinary element.
    {
        IArchive ar(JAVANETTEST::HexBody("03000000 00ff7f"));
        std::vector<char> chars;
        NET::Serializer::Read(chars, ar);
        EXPECT_EQ(chars, (std::vector<char>{0, -1, 127}));
    }
    {
        IArchive ar(JAVANETTEST::HexBody("02000000 00"));
        std::vector<char> chars;
        try {
            NET::Serializer::Read(chars, ar);
            FAIL() << "no failure";
        } catch (const NET::Serializer::Exception& error) {
            // The count 2 is not refused beforehand as it is for enumerations; the second element
            // fails, so the text names S8 and not std::vector.
            EXPECT_STREQ(error.what(), "Read Failed: S8");
        }
    }
}

TEST_F(ReplyFrameTest, LoyaltyNumberReplies)
{
    // Any octet but zero is true, as the 02 shows, and octets behind the value are ignored.
    // Commands 3 and 4 carry no result, so their body is not read: the two octets ffee are too
    // short even for a version and still do no harm.
    const ReplyCase cases[] = {
        {1, "00000000 02", "ValidatePlumoraNumber 3 true"},
        {1, "00000000 00 ffff", "ValidatePlumoraNumber 3 false"},
        {2, "00000000 01", "IsPlumoraNumberAvailable 3 true"},
        {2, "", "HandleError 3 0 2 Read Failed: Version not found"},
        {3, "", "UpdatePlumoraNumberAccount 3"},
        {4, "ffee", "BuyItem 3"},
        {5, "00000000 01", "HasPlumoraNumber 3 true"},
        {5, "00000000", "HandleError 3 0 2 Read Failed: boolean"},
    };
    for (const ReplyCase& row : cases) {
        SCOPED_TRACE(row.expected);
        loyListener.calls.clear();
        DeliverLoy(3, row.command, row.hex);
        EXPECT_EQ(loyListener.calls, std::vector<std::string>{row.expected});
    }
}

TEST_F(ReplyFrameTest, ACutLoyaltyReplyIsSettledAndNeverTimesOut)
{
    loy.SetRequestTimeout(50);
    const unsigned int c = loy.HasPlumoraNumber(8);
    // Registered by hand with stream 0 to arm the time-out for the number that HasPlumoraNumber
    // has just issued.
    loy.GetRequestManager().RegisterRequest(c, 0, loy.GetRequestTimeout());
    // This reply takes the way through the client's queue, so the handler runs only in Update and
    // not at once as with Deliver.
    JAVANETTEST::QueueReply(loy, 5, c, JAVANETTEST::HexBody("00000000"));
    loy.Update();
    clock.RunFor(100, 10);
    EXPECT_EQ(loyListener.calls, std::vector<std::string>{"HandleError 1 0 2 Read Failed: boolean"});
}

TEST_F(ReplyFrameTest, LoyaltyHandlersSitExactlyAtOneToFiveAndTheErrorId)
{
    using namespace JavaNET::PlumoraService;
    // A plain client with no service of its own shows which types any client handles. Those are
    // skipped in the loop, so what remains was added by the loyalty service.
    JavaNET::Client bare(nullptr, "NON", clock.GetReactor());
    NET::NetworkInterface& network = loy.GetNetworkInterface();
    for (int id = 0; id < 256; ++id) {
        const std::uint8_t type = static_cast<std::uint8_t>(id);
        if (bare.GetNetworkInterface().GetMessageHandler(type))
            continue;
        EXPECT_EQ(network.GetMessageHandler(type) != nullptr, (id >= 1 && id <= 5) || id == 255) << id;
    }
    // The casts check what the loop cannot, that each handler is of the right class and that none
    // of these types was merely skipped. A missing handler gives null and fails as well.
    EXPECT_NE(dynamic_cast<ValidatePlumoraNumber1Handler*>(network.GetMessageHandler(1)), nullptr);
    EXPECT_NE(dynamic_cast<IsPlumoraNumberAvailable2Handler*>(network.GetMessageHandler(2)), nullptr);
    EXPECT_NE(dynamic_cast<UpdatePlumoraNumberAccount3Handler*>(network.GetMessageHandler(3)), nullptr);
    EXPECT_NE(dynamic_cast<BuyItem4Handler*>(network.GetMessageHandler(4)), nullptr);
    EXPECT_NE(dynamic_cast<HasPlumoraNumber5Handler*>(network.GetMessageHandler(5)), nullptr);
    EXPECT_NE(dynamic_cast<JavaNET::ErrorMessageHandler*>(network.GetMessageHandler(255)), nullptr);
    // The list holds the commands only; the error type 255 is not among them.
    EXPECT_EQ(PlumoraService::GetCommandIds(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

// One time-out in real time on a real reactor.
TEST(ReplyFrameRealTime, ARequestTimesOutAfterFiftyMilliseconds)
{
    JAVANETTEST::StartNetwork();
    // The reactor works on this implementation, so it is declared first and destroyed last.
    ACE_Select_Reactor implementation;
    ACE_Reactor reactor(&implementation);
    JAVANETTEST::PlumoraRecorder listener;
    DefaultsOnlyTransport transport;
    {
        JavaNET::PlumoraService::PlumoraService proxy(listener, &reactor);
        proxy.SetImplementation(&transport);
        proxy.SetRequestTimeout(50);
        // The 50 ms given here arm the timer; nothing is sent, so no reply can come before it.
        proxy.GetRequestManager().RegisterRequest(1, 3, 50);
        const auto start = std::chrono::steady_clock::now();
        // Stops at the first call or after five seconds, so a time-out that never comes fails the
        // test instead of hanging it.
        while (listener.calls.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            // Made anew in each round because handle_events lowers it by the time it waited. At 10
            // ms a round, the loop looks at the listener often enough.
            ACE_Time_Value wait(0, 10000);
            reactor.handle_events(wait);
            proxy.Update();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout 1"});
        // The start is read after the timer was armed, so the measured time can fall slightly
        // short of 50 ms; the bound leaves 5 ms for that and for the coarseness of the clocks.
        EXPECT_GE(elapsed, std::chrono::milliseconds(45));
    }
}

} // namespace
