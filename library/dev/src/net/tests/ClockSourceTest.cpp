/*
 * Checks how the network clock turns raw counters into a time that never runs backwards, also when
 * one source replaces another. InjectedCounters swaps the raw counters for values the test moves
 * by hand, and ScriptedSource plays back fixed raw readings, so the expected results are exact.
 * Tests on the real counters allow some tolerance. The raw counters and the current clock source
 * are shared by the whole process, so a test that replaces them has to put them back.
 */
#include "library/dev/src/net/ClockSource.h"

#include <chrono>
#include <deque>
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Counters the test moves by hand.
class InjectedCounters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NET::RawCounters counters;
        // One count is a nanosecond at the frequency of 1000000000 given below: 123456 ms read as
        // 123456000000 and come back as 123456 from GetQPCTime.
        counters.readCounter = [this] { return counterMilliseconds * 1000000u; };
        counters.readFrequency = [] { return std::uint64_t(1000000000u); };
        counters.readTickCount = [this] { return tickCount; };
        NET::SetRawCounters(counters);
    }
    // The injected functions capture the fixture, so they must be replaced before it is destroyed.
    void TearDown() override { NET::SetRawCounters(NET::GetSystemRawCounters()); }

    void Advance(std::uint64_t counterMs, std::uint32_t tickMs)
    {
        counterMilliseconds += counterMs;
        tickCount += tickMs;
    }

    std::uint64_t counterMilliseconds = 123456;
    std::uint32_t tickCount = 50000;
};

// Reads the raw values it was given, in turn.
class ScriptedSource : public NET::WindowsClockSource
{
public:
    explicit ScriptedSource(std::deque<std::uint64_t> values_)
        : values(std::move(values_))
    {
    }
    std::string GetName() const override { return "ScriptedSource"; }
    std::uint64_t ReadRawTime() override
    {
        // The last value is never removed, so a source can be read more often than the script is
        // long. The script must hold at least one value, as front() on an empty deque is
        // undefined.
        const std::uint64_t value = values.front();
        if (values.size() > 1)
            values.pop_front();
        return value;
    }

private:
    std::deque<std::uint64_t> values;
};

} // namespace

TEST(ClockSourceTest, ASourceCountsFromItsFirstReadingAndNeverGoesBack)
{
    // The first reading, 500, becomes time 0 and 600 becomes 100. 550 and 400 lie behind that, so
    // the time stays at 100 until 800 gives 300.
    ScriptedSource source({500, 600, 550, 400, 800});
    EXPECT_EQ(source.GetTime(), 0u);
    EXPECT_EQ(source.GetTime(), 100u);
    EXPECT_EQ(source.GetTime(), 100u);
    EXPECT_EQ(source.GetTime(), 100u);
    EXPECT_EQ(source.GetTime(), 300u);
}

TEST_F(InjectedCounters, TheTickCountIsExtendedAcrossItsWrap)
{
    tickCount = 0xFFFFFFFFu - 5;
    const std::uint64_t before = NET::GetExtendedTickCount();
    EXPECT_EQ(before, 0xFFFFFFFFu - 5);
    tickCount = 5;
    // From five below the top, five steps reach 0xFFFFFFFF, one more wraps to 0 and five lead to
    // 5: 11 in total.
    EXPECT_EQ(NET::GetExtendedTickCount() - before, 11u);
    tickCount = 7;
    EXPECT_EQ(NET::GetExtendedTickCount(), (std::uint64_t(1) << 32) + 7);
}

TEST_F(InjectedCounters, TheCounterIsReadInMilliseconds)
{
    EXPECT_EQ(NET::GetQPCTime(), 123456u);
    Advance(7, 0);
    EXPECT_EQ(NET::GetQPCTime(), 123463u);
    NET::QPCClockSource source;
    EXPECT_EQ(source.GetTime(), 0u);
    Advance(25, 0);
    EXPECT_EQ(source.GetTime(), 25u);
}

TEST_F(InjectedCounters, TheCorrectedEstimateCatchesUpWithATickCountAhead)
{
    // Anchored at its construction, with the tick count at 50000 and the counter at 123456.
    NET::CorrectedTickCountClockSource source;
    // Between anchorings the counter paces the estimate.
    Advance(400, 400);
    EXPECT_EQ(source.ReadRawTime(), 50400u);
    EXPECT_EQ(source.GetRate(), 1.0);
    // A second later the estimate is 300 ms behind the tick count.
    Advance(600, 900);
    EXPECT_EQ(source.ReadRawTime(), 51000u);
    // The counter moved 1000 ms, so the estimate is 51000, while the tick count stands at 51300.
    // The gap of 300 spread over the next 1000 ms gives 1 + 300 / 1000.
    EXPECT_DOUBLE_EQ(source.GetRate(), 1.3);
    // Over the next second it runs 1.3 times the counter's speed.
    Advance(500, 500);
    EXPECT_EQ(source.ReadRawTime(), 51650u);
    Advance(500, 500);
    // 51000 + 1000 * 1.3 is 52300, which is also the tick count by now: the gap is closed.
    EXPECT_EQ(source.ReadRawTime(), 52300u);
}

TEST_F(InjectedCounters, AnEstimateMoreThanAnIntervalAheadSnapsToTheTickCount)
{
    NET::CorrectedTickCountClockSource source;
    // By the counter the estimate would be 52500, but the tick count says 51000. A lead of 1500 ms
    // can't be worked off within one interval of 1000 ms.
    Advance(2500, 1000);
    EXPECT_EQ(source.ReadRawTime(), 51000u);
    EXPECT_EQ(source.GetRate(), 1.0);
    Advance(100, 100);
    EXPECT_EQ(source.ReadRawTime(), 51100u);
}

TEST_F(InjectedCounters, DiagnosticsCompareTheTwoCounters)
{
    // The counter is 36 ms ahead after 3600000 ms, which is one hour, hence 36 ms/hour.
    counterMilliseconds = 3600036;
    tickCount = 3600000;
    TST::LogCapture capture;
    NET::LogTimeDerivationSpeed();
    NET::LogAllCurrentTimes();
    EXPECT_TRUE(capture.Contains("QPC derivation speed is 36 ms/hour (uptime 3600036/3600000)", "INFO", "Quarrow.NET"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Current time: 3600036 (QPC), 3600000 (tick count)", "INFO", "Quarrow.NET"));
}

TEST(ClockSourceTest, ANewSourceContinuesFromTheLastReadingOfTheOldOne)
{
    // Kept for the last line: the scripted sources are locals and must not stay installed once
    // they are gone.
    NET::ClockSource& original = NET::GetClockSource();
    ScriptedSource first({1000, 6000});
    // The switch itself takes the first 10 as the base, the next 10 adds nothing to the time
    // reached, and 30 adds 20.
    ScriptedSource second({10, 10, 30});
    NET::SetClockSource(first);
    const std::uint64_t reached = NET::GetTime();
    EXPECT_GE(reached, 5000u);
    NET::SetClockSource(second);
    EXPECT_EQ(NET::GetTime(), reached);
    EXPECT_EQ(NET::GetTime(), reached + 20);
    NET::SetClockSource(original);
}

TEST(ClockSourceTest, TheSwitchToTheCounterNeverSendsTheNetworkTimeBack)
{
    EXPECT_EQ(&NET::GetClockSource(), &NET::CorrectedTickCountClockSource::GetInstance());
    NET::GetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint64_t before = NET::GetTime();
    // The bounds stay below the sleeps, 20 for 30 ms here and 15 for 20 ms further down, to leave
    // room for coarse counters.
    EXPECT_GE(before, 20u);

    TST::LogCapture capture;
    NET::SetClockSource(NET::QPCClockSource::GetInstance());
    EXPECT_TRUE(capture.Contains("Setting clock source: QPCClockSource", "INFO", "Quarrow.NET"));
    EXPECT_EQ(&NET::GetClockSource(), &NET::QPCClockSource::GetInstance());
    const std::uint64_t after = NET::GetTime();
    EXPECT_GE(after, before);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(NET::GetTime(), after + 15);

    NET::SetClockSource(NET::CorrectedTickCountClockSource::GetInstance());
    EXPECT_GE(NET::GetTime(), after);
}

TEST(ClockSourceTest, TheSystemCountersAgree)
{
    // Read back to back, the two may differ by 1 ms either way. The check adds 1 to an unsigned
    // difference, so -1, 0 and 1 become 0, 1 and 2, while anything lower wraps to a huge number.
    const std::uint64_t q = NET::GetQPCTime();
    const std::uint64_t t = NET::GetExtendedTickCount();
    // The tick count is the counter's low 32 bits of milliseconds.
    EXPECT_LE((q & 0xFFFFFFFFu) - (t & 0xFFFFFFFFu) + 1, 2u);
    // Threads reading at once all see time move forward.
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([] {
            std::uint64_t last = 0;
            for (int n = 0; n < 20000; ++n) {
                const std::uint64_t now = NET::GetTime();
                EXPECT_GE(now, last);
                last = now;
                // Called for its side effect: the tracking of the wrap is used by four threads at
                // once too.
                NET::GetExtendedTickCount();
            }
        });
    for (std::thread& reader : readers)
        reader.join();
}

TEST_F(InjectedCounters, TheCorrectedSourceFollowsTheSystemCountersOnceTheyAreBack)
{
    // SetUp has injected the test's counters, so the system's are restored before the source is
    // constructed and anchors itself on them.
    NET::SetRawCounters(NET::GetSystemRawCounters());
    NET::CorrectedTickCountClockSource source;
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t before = NET::GetExtendedTickCount();
        const std::uint64_t estimate = source.ReadRawTime();
        const std::uint64_t after = NET::GetExtendedTickCount();
        // The estimate must lie between two tick counts read around it, give or take 1 ms of
        // rounding.
        EXPECT_GE(estimate + 1, before);
        EXPECT_LE(estimate, after + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
