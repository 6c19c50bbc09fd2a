/*
 * Covers the precise clock, the time sources, the stop watch, the countdown and the date. Tests on
 * the real clock check only bounds with generous margins, because sleeps can overrun; those on a
 * manual clock compare exact values. The stop watch and the countdown read the clock whose address
 * they are given, so a test moves time by setting that clock between calls. The date tests check
 * single fields and the printed text.
 */
#include "library/dev/src/sys/Time.h"

#include <chrono>
#include <thread>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/Date.h"
#include "library/dev/src/sys/Regex.h"
#include "library/dev/src/testsupport/ManualClock.h"

TEST(TimeTest, PreciseClockCountsMillisecondsFromItsStart)
{
    EXPECT_TRUE(SYS::InitPreciseTime());
    const double first = SYS::GetPreciseTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double second = SYS::GetPreciseTime();
    // One millisecond below the sleep, as slack for two clocks that need not agree exactly.
    EXPECT_GE(second - first, 19.0);
    // Milliseconds, not microseconds: those would read 20000 at least.
    EXPECT_LT(second - first, 15000.0);
    // A second initialisation does not move the start.
    EXPECT_TRUE(SYS::InitPreciseTime());
    EXPECT_GE(SYS::GetPreciseTime(), second);
    // Sub-millisecond resolution.
    bool fraction = false;
    // One reading may happen to fall on a whole millisecond, so up to five are tried.
    for (int i = 0; i < 5 && !fraction; ++i) {
        const double t = SYS::GetPreciseTime();
        fraction = t != static_cast<double>(static_cast<long long>(t));
    }
    EXPECT_TRUE(fraction);
}

TEST(TimeTest, SystemTimeSourceReadsThePreciseClock)
{
    SYS::SystemTimeSource& source = SYS::GetSystemTimeSource();
    source.Reset();
    // The source's reading must lie between two direct ones, which also shows that Reset does not
    // move its origin.
    const double before = SYS::GetPreciseTime();
    const double reading = source.GetTime();
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, SYS::GetPreciseTime());
}

TEST(TimeTest, ConstantTimeSourceAdvancesOneStepAReading)
{
    SYS::ConstantTimeSource source(40);
    // The step is added before the value is returned, so the first reading is 40 and not 0. The
    // sleep below shows that real time has no influence.
    EXPECT_EQ(source.GetTime(), 40.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(source.GetTime(), 80.0);
    EXPECT_EQ(source.GetTime(), 120.0);
    source.Reset();
    EXPECT_EQ(source.GetTime(), 40.0);

    // The default step is 0, so the reading never moves.
    SYS::ConstantTimeSource still;
    EXPECT_EQ(still.GetTime(), 0.0);
    EXPECT_EQ(still.GetTime(), 0.0);
}

TEST(TimeTest, ConstantTimeSourceKeepsSmallStepsAfterHours)
{
    // 40 hours of 1 ms readings; a float sum would stop at 2^24 ms.
    SYS::ConstantTimeSource source(1);
    double last = 0.0;
    // Goes beyond 16777216, from where adding 1 to a float no longer changes it; a double stays
    // exact here.
    for (int i = 0; i < 20000000; ++i)
        last = source.GetTime();
    EXPECT_EQ(last, 20000000.0);
    EXPECT_EQ(source.GetTime(), 20000001.0);
}

TEST(TimeTest, StopWatchLeavesPausedSpansOut)
{
    TST::ManualClock clock;
    SYS::RealTimeStopWatch watch(&clock);
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    watch.Start();
    clock.Set(100);
    watch.Pause();
    clock.Set(250);
    EXPECT_EQ(watch.GetElapsed(), 100.0) << "frozen while paused";
    clock.Set(300);
    watch.Resume();
    clock.Set(400);
    // 400 - 0 less the pause from 100 to 300 leaves 200.
    EXPECT_EQ(watch.GetElapsed(), 200.0);
    watch.Stop();
    clock.Set(1000);
    EXPECT_EQ(watch.GetElapsed(), 200.0) << "frozen once stopped";
    EXPECT_FALSE(watch.IsStarted());
}

TEST(TimeTest, StopWatchIgnoresCallsOutOfOrder)
{
    TST::ManualClock clock(50);
    SYS::RealTimeStopWatch watch(&clock);
    watch.Pause();  // not started
    watch.Resume(); // not paused
    watch.Stop();   // not started
    EXPECT_FALSE(watch.IsStarted());
    EXPECT_FALSE(watch.IsPaused());

    watch.Start();
    clock.Set(80);
    watch.Start(); // already started: keeps the first start
    clock.Set(100);
    watch.Pause();
    clock.Set(150);
    watch.Pause(); // already paused: keeps the first stop time
    watch.Stop();  // stopped while paused: the pause time is the stop time
    clock.Set(500);
    // From the first start at 50 to the first pause at 100; the calls at 80 and 150 and the late
    // reading at 500 change nothing.
    EXPECT_EQ(watch.GetElapsed(), 50.0);

    // A new start forgets the old pauses.
    watch.Start();
    clock.Set(530);
    // Counted from the new start at 500.
    EXPECT_EQ(watch.GetElapsed(), 30.0);
}

TEST(TimeTest, CountdownRunsOutAtItsEnd)
{
    TST::ManualClock clock(1000);
    SYS::RealTimeTimer countdown(&clock);
    countdown.Start(500);
    EXPECT_EQ(countdown.GetStartTime(), 1000.0);
    EXPECT_EQ(countdown.GetEndTime(), 1500.0);

    struct Row
    {
        double now;
        bool elapsed;
        double remaining;
        double sinceStart;
    };
    // The end itself counts as elapsed. The remaining time stops at 0, while the time since the
    // start runs on past the 500 ms. The halves are exact in binary, so plain equality works.
    const Row rows[] = {
        {1000, false, 500, 0}, {1300, false, 200, 300}, {1499.5, false, 0.5, 499.5},
        {1500, true, 0, 500},  {1600, true, 0, 600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.now);
        clock.Set(row.now);
        EXPECT_EQ(countdown.IsElapsed(), row.elapsed);
        EXPECT_EQ(countdown.GetRemaining(), row.remaining);
        EXPECT_EQ(countdown.GetElapsed(), row.sinceStart);
    }
}

TEST(TimeTest, InfiniteCountdownEndsTwoToTheThirtyTwoMillisecondsLater)
{
    TST::ManualClock clock(250);
    SYS::RealTimeTimer countdown(&clock);
    countdown.StartInfinite();
    EXPECT_EQ(countdown.GetStartTime(), 250.0);
    // The end is finite: 2^32 - 1 ms after the start, a little under 50 days.
    EXPECT_EQ(countdown.GetEndTime(), 250.0 + 4294967295.0);
    clock.Set(1e9);
    EXPECT_FALSE(countdown.IsElapsed());
}

TEST(TimeTest, CountdownOnThePreciseClock)
{
    SYS::InitPreciseTime();
    SYS::RealTimeTimer countdown;
    // A minute: no pause of a loaded machine ends it before the check.
    countdown.Start(60000);
    EXPECT_FALSE(countdown.IsElapsed());
    EXPECT_GT(countdown.GetRemaining(), 0.0);
    // Starting again replaces the running minute with a new end.
    countdown.Start(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_TRUE(countdown.IsElapsed());
    EXPECT_EQ(countdown.GetRemaining(), 0.0);
}

TEST(TimeTest, DateGivesItsFieldsAndTheSimpleText)
{
    using namespace boost::posix_time;
    const SYS::Date date(ptime(boost::gregorian::date(2009, 1, 13), hours(14) + minutes(22) + seconds(1)));
    EXPECT_EQ(date.GetYear(), 2009);
    EXPECT_EQ(date.GetMonth(), 1);
    EXPECT_EQ(date.GetDay(), 13);
    EXPECT_EQ(date.GetHours(), 14);
    EXPECT_EQ(date.GetMinutes(), 22);
    EXPECT_EQ(date.GetSeconds(), 1);
    EXPECT_EQ(date.ToString(), "2009-Jan-13 14:22:01");

    // Braces are needed: with parentheses this line would declare a function. A date without a
    // value gives 0 for its fields instead of failing.
    const SYS::Date none{ptime(not_a_date_time)};
    EXPECT_EQ(none.GetYear(), 0);
    EXPECT_EQ(none.GetSeconds(), 0);
    EXPECT_EQ(none.ToString(), "not-a-date-time");
}

TEST(TimeTest, DefaultDateIsTheBuildTime)
{
    const SYS::Date build;
    const SYS::Date now(boost::posix_time::second_clock::universal_time());
    // Only a lower bound, since the value changes with each build; the upper one is the current
    // time.
    EXPECT_GE(build.GetYear(), 2024);
    // Give a day's slack for the build machine's time zone.
    EXPECT_LE(build.GetValue(), now.GetValue() + boost::posix_time::hours(24));
    // Checks the form alone: a four-digit year, an English month abbreviation, then two digits for
    // each remaining part.
    EXPECT_TRUE(SYS::Regex(R"(\d{4}-[A-Z][a-z]{2}-\d{2} \d{2}:\d{2}:\d{2})").Matches(build.ToString()))
        << build.ToString();
}
