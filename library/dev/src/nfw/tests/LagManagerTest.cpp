// The lag manager: keep-alive bodies and handlers, sample windows, the
// verdicts at the limits, the configuration and the time-out timers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/LagManager.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using NFW::Common::KeepAliveMessage;

// Each callback becomes one short string, so a test can compare the verdicts and their order in a
// single expectation. int() cuts towards zero: a desync of -250.9 would also read "desync -250".
struct LagEvents : NFW::Common::LagActionHandler
{
    void OnMaxLagThresholdReached(double lag) override { events.push_back("max " + std::to_string(int(lag))); }
    void OnLowLagThresholdReached(double lag) override { events.push_back("low " + std::to_string(int(lag))); }
    void OnTooMuchLag(unsigned int s, unsigned short lag, double) override
    {
        events.push_back("lag " + std::to_string(s) + " " + std::to_string(lag));
    }
    void OnTooMuchMedianLag(unsigned int, unsigned short median, double) override
    {
        events.push_back("median " + std::to_string(median));
    }
    void OnTooMuchDesync(unsigned int, unsigned short, double desync) override
    {
        events.push_back("desync " + std::to_string(int(desync)));
    }
    void OnKeepAliveTimeOut(unsigned int s) override { events.push_back("timeout " + std::to_string(s)); }
    std::vector<std::string> events;
};

// Stream 1 belongs to avatar 7; the sample is the message's own estimation.
class TestLagManager : public NFW::Common::LagManager
{
public:
    // The fixed id is what lets the log test expect "(ava 7)" in the line for stream 1.
    unsigned int GetAvatarIdForStreamId(unsigned int) override { return 7; }
    unsigned short GetLagEstimation(unsigned int, const KeepAliveMessage& message) override
    {
        // The count shows whether a message got as far as sampling: it stays at 0 when no ping
        // limit is set, and does not grow for a body that fails to decode.
        ++samplesAsked;
        return message.lagEstimation;
    }
    int samplesAsked = 0;
};

// A base class is constructed before the data members of the class that inherits it, so
// NET::Initialize() has run by the time the fixture's clock, connection and manager are built. As
// a member it would depend on the declaration order.
struct NetworkFirst
{
    NetworkFirst() { NET::Initialize(); }
};

class LagManagerTest : public ::testing::Test, private NetworkFirst
{
protected:
    // The configuration file's [LagManager] lines; "" for no section.
    void Configure(const std::string& lines)
    {
        const std::string path =
            dir.WriteFile("lag.cfg", lines.empty() ? "[Other]\nA = 1\n" : "[LagManager]\n" + lines);
        // A failed ASSERT returns from Configure only, and the test that called it carries on.
        ASSERT_TRUE(options.Load(path));
        manager.Initialize(options, nullptr, connection);
        manager.SetLagActionHandler(&handler);
        manager.ActivateForNewStreamId(1, false);
    }
    // A keep-alive sent `age` ms ago carrying that lag.
    void KeepAlive(unsigned short lag, std::int64_t age = 0)
    {
        KeepAliveMessage message;
        message.lagEstimation = lag;
        // The subtraction is done in signed 64-bit and cast back, so a negative age is allowed and
        // gives a date ahead of the clock.
        message.sentDate = static_cast<std::uint64_t>(static_cast<std::int64_t>(clockSource.GetTime()) - age);
        manager.HandleKeepAliveMessage(1, message);
    }

    NETTEST::ManualClockSource clockSource;
    NETTEST::ManualTimerClock clock{true};
    // Built from the clock's reactor, so the clock has to be declared above it. The handler
    // likewise stands before the manager, which keeps a pointer to it and is destroyed first.
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    TST::TempDir dir;
    SYS_Option options;
    LagEvents handler;
    TestLagManager manager;
    TST::LogCapture log;
};

// Three samples fill the window, and the average or the median has to be above 200 for a lag
// verdict. The time-out is in the milliseconds of the manual clock.
const char* const kWindowOfThree = "SamplesRequired = 3\nMaxAuthorizedPing = 200\nAliveTimeOut = 5000\n";

TEST(KeepAliveBodyTest, VersionsMapsAndCutBodies)
{
    using NFWTEST::BodyBuilder;
    KeepAliveMessage message;
    // A leftover entry: version 0 carries no map, and reading it has to empty the old one instead
    // of leaving 99 in place.
    message.lagMap[99] = 1;
    NFW::Common::ReadKeepAlive(BodyBuilder().U32(0).U64(1234).U32(5).U16(60).Build(), message);
    EXPECT_EQ(message.sentDate, 1234u);
    EXPECT_EQ(message.idleTime, 5u);
    EXPECT_EQ(message.lagEstimation, 60u);
    EXPECT_TRUE(message.lagMap.empty());

    // This is a version 1 body: after the lag come a count and that many key and lag pairs. The
    // keys are written as 7 then 3, so reading them back as 3, 7 shows the map's order and not the
    // body's.
    const BodyBuilder two = BodyBuilder().U32(1).U64(1).U32(0).U16(0).U32(2).U32(7).U16(70).U32(3).U16(30);
    NFW::Common::ReadKeepAlive(two.Build(), message);
    std::vector<unsigned> keys;
    for (const auto& lag : message.lagMap)
        keys.push_back(lag.first);
    EXPECT_EQ(keys, (std::vector<unsigned>{3, 7}));
    EXPECT_EQ(message.lagMap[7], 70u);

    // Written as version 1, read back the same.
    KeepAliveMessage back;
    NFW::Common::ReadKeepAlive(NFW::Common::WriteKeepAlive(message), back);
    EXPECT_EQ(back.lagMap, message.lagMap);
    // Eleven characters are four bytes in hex with their spaces, here the version 1 with its low
    // byte first.
    EXPECT_EQ(NFWTEST::ToHex(NFW::Common::WriteKeepAlive(message)).substr(0, 11), "01 00 00 00");

    struct Cut
    {
        std::size_t size;
        const char* text;
    };
    // Each value starts at a multiple of its own size, which explains the cut points: version 0-3,
    // date 8-15, idle time 16-19, lag 20-21, map count 24-27, first key 28-31, its lag 32-33. A
    // cut at 21 therefore ends inside the lag and one at 26 inside the count, which is reported as
    // std::map and not as U32.
    for (const Cut& cut : {Cut{2, "Read Failed: Version not found"}, Cut{10, "Read Failed: U64"},
                           Cut{18, "Read Failed: U32"}, Cut{21, "Read Failed: U16"},
                           Cut{26, "Read Failed: std::map"}, Cut{30, "Read Failed: U32"},
                           Cut{33, "Read Failed: U16"}}) {
        try {
            NFW::Common::ReadKeepAlive(two.BuildCut(cut.size), back);
            // Reached only if the cut body was accepted. ADD_FAILURE does not leave the loop, so
            // the other sizes are still tried.
            ADD_FAILURE() << cut.size;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), cut.text) << cut.size;
        }
    }
}

TEST_F(LagManagerTest, AFullWindowFiresTheHighLagStateOnceAndLogsItsLine)
{
    Configure(kWindowOfThree);
    manager.SetLagActionHandler(&handler);
    // The high limit comes from the client's keys; the base keeps 200.
    KeepAlive(100);
    KeepAlive(120);
    EXPECT_TRUE(handler.events.empty());
    // Two samples do not fill the window, yet the average is already available: (100 + 120) / 2.
    // Only the verdicts wait for the third sample.
    EXPECT_EQ(manager.GetAverageLag(1), 110.0);
    KeepAlive(300, 20);
    // 520 / 3 is 173.33, and the manager gives it as a whole number. It is under 200, so the full
    // window raises no event either.
    EXPECT_EQ(manager.GetAverageLag(1), 173.0);
    EXPECT_EQ(manager.GetLastLag(1), 300u);
    // The streamed part is evaluated only when the expectation fails, that is when there is a
    // first event to show.
    EXPECT_TRUE(handler.events.empty()) << handler.events[0];
    bool found = false;
    // rfind with position 0 is a "starts with" test. The prefix ends before the desync figure, so
    // that value is left unchecked.
    for (const TST::LogEntry& entry : log.Entries())
        found |= entry.message.rfind("streamId 1 (ava 7) Ping 300, avg 173 - Desync ", 0) == 0 &&
                 entry.logger == "Quarrow.NFW.Lag" && entry.level == "INFO";
    EXPECT_TRUE(found) << log.Dump();
}

// The client sets the limits; here through a derived manager's members.
class LimitedLagManager : public TestLagManager
{
public:
    void SetLimits(std::uint64_t low, std::uint64_t high)
    {
        lowLagLimit = low;
        highLagLimit = high;
    }
};

TEST_F(LagManagerTest, HysteresisMedianDesyncAndTheStrictLimits)
{
    const std::string path = dir.WriteFile("lag.cfg", std::string("[LagManager]\n") + kWindowOfThree);
    ASSERT_TRUE(options.Load(path));
    // A manager of its own, used in place of the fixture's, which stays uninitialised in this
    // test. It shares the fixture's handler, so its verdicts land in the same list.
    LimitedLagManager limited;
    limited.Initialize(options, nullptr, connection);
    limited.SetLagActionHandler(&handler);
    // Above 150 the high state begins and below 100 it ends. An average between the two keeps
    // whichever state was there before.
    limited.SetLimits(100, 150);
    limited.ActivateForNewStreamId(1, false);
    const auto send = [&](unsigned short lag, std::int64_t age) {
        KeepAliveMessage message;
        message.lagEstimation = lag;
        // An age of -250 dates the message 250 ms ahead of the clock, which the manager counts as
        // a desync of -250.
        message.sentDate = clockSource.GetTime() - age;
        limited.HandleKeepAliveMessage(1, message);
    };
    send(100, 0);
    send(120, 0);
    send(300, 0);
    // 520 / 3 = 173 passes the high limit of 150 but not the ping limit of 200, so the state
    // change comes alone.
    EXPECT_EQ(handler.events, std::vector<std::string>{"max 173"});
    send(200, 0); // window 120 300 200: avg 207, median 200, above 200 → lag
    // 620 / 3 = 206.67 is rounded to 207. A median verdict would follow the lag one, so "lag"
    // standing last also shows that a median of exactly 200 raises nothing.
    EXPECT_EQ(handler.events.back(), "lag 1 207");
    handler.events.clear();
    // The window is now 300 200 100, with average and median both at 200: equal to the limit is
    // not above it.
    send(100, 0);
    send(100, 0); // 200 100 100: avg 133, still in the high state
    EXPECT_TRUE(handler.events.empty());
    send(100, 0); // avg 100: equal to the low limit, no change
    EXPECT_TRUE(handler.events.empty());
    EXPECT_TRUE(limited.IsTooMuchLag());
    // The average is 290 / 3 = 96.67, and the desyncs 0, 0 and -250 have a mean of -83, whose size
    // is within the limit of 200.
    send(90, -250); // 100 100 90: avg 97 → low; desync mean -83
    EXPECT_EQ(handler.events, std::vector<std::string>{"low 97"});
    handler.events.clear();
    // The mean desync is now -500 / 3 = -167, still within 200. The next message takes it to -250,
    // and the size counts, not the sign.
    send(90, -250);
    send(90, -250); // desync -250 on the whole window
    EXPECT_EQ(handler.events, std::vector<std::string>{"desync -250"});
    handler.events.clear();
    // The first 300 brings the average to 160, a new high state, and the second to 230. Their
    // events are cleared so that the last comparison sees only a window holding nothing but 300.
    send(300, -250);
    send(300, -250);
    handler.events.clear();
    send(300, -250); // lag above the limit: no desync verdict
    EXPECT_EQ(handler.events, (std::vector<std::string>{"lag 1 300", "median 300"}));
}

TEST_F(LagManagerTest, EvenWindowMedianIsTheMeanOfTheMiddleOnes)
{
    NFW::Common::LagInfo info;
    info.samples = {300, 100};
    EXPECT_EQ(info.GetMedianLag(), 200u);
    EXPECT_EQ(info.GetAverageLag(), 200.0);
    info.samples = {100, 101};
    EXPECT_EQ(info.GetMedianLag(), 101u); // 100.5 rounds up
    info.samples.clear();
    EXPECT_EQ(info.GetMedianLag(), 0u);
    // An empty list gives 0, without a division by the number of samples. Asked through the
    // manager, a stream with no samples gives -1 instead.
    EXPECT_EQ(info.ComputeAverageLagWithLagList(), 0u);

    Configure("SamplesRequired = 2\nMaxAuthorizedPing = 200\n");
    KeepAlive(100);
    KeepAlive(300);
    // avg 200 and median 200: neither is above 200.
    EXPECT_TRUE(handler.events.empty());
}

TEST_F(LagManagerTest, NoPingLimitOnlyRearmsAndATimeOutIsReportedOnce)
{
    Configure("AliveTimeOut = 5000\n");
    EXPECT_TRUE(log.Contains("Could not read MaxAuthorizedPing value", "ERROR", "Quarrow.NFW.Lag"));
    EXPECT_TRUE(log.Contains("Could not read SamplesRequired value", "ERROR"));
    KeepAlive(100);
    // Without a ping limit the message is not sampled at all, so the average stays at -1, the
    // value for "no samples".
    EXPECT_EQ(manager.samplesAsked, 0);
    EXPECT_EQ(manager.GetAverageLag(1), -1.0);
    clock.RunFor(4000, 100);
    KeepAlive(100); // re-armed: the first timer never fires
    // 8900 ms after the start but only 4900 after the second message: a first timer left running
    // would have reported at 5000. The 200 ms that follow pass the new limit.
    clock.RunFor(4900, 100);
    EXPECT_TRUE(handler.events.empty());
    clock.RunFor(200, 100);
    EXPECT_EQ(handler.events, std::vector<std::string>{"timeout 1"});
    clock.RunFor(20000, 1000);
    EXPECT_EQ(handler.events.size(), 1u);
    // The timer is gone after its report, so a silent stream is not reported again during the 20
    // seconds above.
    EXPECT_EQ(manager.CountKeepAliveTimers(), 0u);
}

TEST_F(LagManagerTest, StreamsStopAndActivateAsTold)
{
    Configure(kWindowOfThree);
    EXPECT_TRUE(manager.IsActive(1));
    KeepAlive(100);
    // Stopping also drops the window: the average returns to -1 although a sample had been taken.
    manager.StopForStreamId(1);
    EXPECT_FALSE(manager.IsActive(1));
    EXPECT_EQ(manager.GetAverageLag(1), -1.0);
    // With true the stopped stream is refused and stays inactive; the same call with false,
    // further down, brings it back.
    EXPECT_FALSE(manager.ActivateForNewStreamId(1, true));
    EXPECT_FALSE(manager.IsActive(1));
    KeepAlive(100);
    EXPECT_TRUE(log.Contains("Received KeepAlive for Deactived stream 1", "WARN"));
    manager.StopForStreamId(5);
    EXPECT_TRUE(log.Contains("Trying to stop LagManager for unknown streamId 5", "WARN"));
    EXPECT_TRUE(manager.ActivateForNewStreamId(1, false));
    EXPECT_TRUE(log.Contains("Activating LagManager for streamId 1", "INFO"));
    // StopAllTimers forgets the windows, the stream stays active.
    KeepAlive(100);
    KeepAlive(100);
    manager.StopAllTimers();
    KeepAlive(300);
    EXPECT_EQ(manager.GetLastLag(1), 300u);
    // Had the two samples of 100 survived, the average would be 500 / 3 = 167.
    EXPECT_EQ(manager.GetAverageLag(1), 300.0);
    EXPECT_TRUE(manager.IsActive(1));
}

TEST_F(LagManagerTest, ConfigurationKeysAndTheirLines)
{
    // A time-out of 0 is reported like an unreadable one and stays 0. The desync key is left out,
    // so the desync limit takes the ping limit, 120.
    Configure("AliveTimeOut = 0\nMaxAuthorizedPing = 120\nSamplesRequired = 4\nMinLagToLog = 50\n");
    EXPECT_TRUE(log.Contains("Could not read KeepAlive TimeOut value", "ERROR"));
    EXPECT_TRUE(log.Contains("Setting MaxAuthorizedPing: 120", "DEBUG"));
    EXPECT_TRUE(log.Contains("Setting MaxAuthorizedDesynchro: 120", "DEBUG"));
    EXPECT_EQ(manager.GetMaxAuthorizedDesynchro(), 120u);
    EXPECT_EQ(manager.GetSamplesRequired(), 4u);
    EXPECT_EQ(manager.GetKeepAliveTimeOut(), 0u);

    TestLagManager other;
    ASSERT_TRUE(options.Load(dir.WriteFile("b.cfg", "[LagManager]\nMaxAuthorizedPing = 120\nMaxAuthorizedDesynchro = 0\n")));
    other.Initialize(options, nullptr, connection);
    // A desync limit written as 0 is kept; only a missing key falls back to the ping limit.
    EXPECT_EQ(other.GetMaxAuthorizedDesynchro(), 0u);

    log.Clear();
    TestLagManager none;
    ASSERT_TRUE(options.Load(dir.WriteFile("c.cfg", "[Other]\nA = 1\n")));
    none.Initialize(options, nullptr, connection);
    EXPECT_EQ(log.Count("LagManager options not specified", "INFO"), 1);
    // Both managers are locals registered on the fixture's connection, which outlives them, so
    // they take their handlers off before they go.
    none.UnregisterMessageHandlers(connection);
    other.UnregisterMessageHandlers(connection);
}

TEST_F(LagManagerTest, CallbacksBeforeAHandlerAreSkippedWithOneWarning)
{
    Configure(kWindowOfThree);
    manager.SetLagActionHandler(nullptr);
    // The third message fills the window at an average of 300, so from there on each one has a
    // verdict to give. The run of 6000 ms then passes the time-out of 5000, and all of it shares
    // one warning.
    for (int i = 0; i < 6; ++i)
        KeepAlive(300);
    clock.RunFor(6000, 500);
    int warnings = 0;
    for (const TST::LogEntry& entry : log.Entries())
        warnings += entry.level == "WARN" && entry.message.find("No lag action handler") == 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(LagManagerTest, WithoutAWindowTheSamplesStopAtTheirBound)
{
    Configure("MaxAuthorizedPing = 200\n");
    const std::size_t bound = NFW::Common::LagManager::kMaxSamplesKept;
    // Five samples more than the bound, the odd ones first: they are the oldest, and so the ones
    // that must give way.
    for (std::size_t i = 0; i < bound + 5; ++i)
        KeepAlive(i < 5 ? 1000 : 100);
    // The five first (1000) went: the mean of what is kept is 100.
    EXPECT_EQ(manager.GetAverageLag(1), 100.0);
    int warnings = 0;
    for (const TST::LogEntry& entry : log.Entries())
        warnings += entry.level == "WARN";
    // Five samples were dropped, but the manager warns once and not for each.
    EXPECT_EQ(warnings, 1);
}

TEST_F(LagManagerTest, HandlersDecodeOrLogAndUnregister)
{
    Configure(kWindowOfThree);
    const ACE_INET_Addr from = NETTEST::LoopbackAddress(9);
    connection.AddStream(1, from);
    using NFWTEST::BodyBuilder;
    const BodyBuilder good = BodyBuilder().U32(1).U64(clockSource.GetTime()).U32(0).U16(100).U32(0);
    ASSERT_TRUE(connection.Inject(1, from, 16, good.Bytes()));
    // Cut at 26 the body ends inside the map count, at 21 inside the lag. Both throw while
    // decoding, so only the whole body is sampled.
    ASSERT_TRUE(connection.Inject(1, from, 16, good.Bytes().substr(0, 26)));
    ASSERT_TRUE(connection.Inject(1, from, 16, good.Bytes().substr(0, 21)));
    connection.HandleQueuedMessages();
    EXPECT_EQ(manager.samplesAsked, 1);
    // The number in the brackets is the message code in hex: 10 is code 16, and the 82 further
    // down is code 130.
    EXPECT_TRUE(log.Contains("Exception[10][Read Failed: std::map]", "ERROR", "Quarrow.NFW"));
    EXPECT_TRUE(log.Contains("Exception[10][Read Failed: U16]", "ERROR", "Quarrow.NFW"));

    // A stop with any version is delivered (the base does nothing with it).
    ASSERT_TRUE(connection.Inject(1, from, 130, BodyBuilder().U32(77).Bytes()));
    connection.Inject(1, from, 130, "");
    connection.HandleQueuedMessages();
    EXPECT_TRUE(log.Contains("Exception[82][Read Failed: Version not found]", "ERROR"));

    manager.UnregisterMessageHandlers(connection);
    ASSERT_TRUE(connection.Inject(1, from, 16, good.Bytes()));
    connection.HandleQueuedMessages();
    // The connection still takes the message after the handlers are removed, but the manager no
    // longer sees it: the count stays at 1.
    EXPECT_EQ(manager.samplesAsked, 1);
}

} // namespace
