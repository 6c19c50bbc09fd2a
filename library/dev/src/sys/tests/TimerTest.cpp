/*
 * Drives the game timer and the frame rate counter with a manual clock, so that each frame has a
 * known length. A frame moves the clock and then calls Update, which measures, clamps, scales and
 * logs the duration and adds it to the game time. The counter takes its time from the timer and
 * therefore has to be updated after it. It counts frames in windows of at least a second, and the
 * tests follow how a window closes, what carries over and what the history keeps.
 */
#include "library/dev/src/sys/Timer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace {

// A timer on a clock the test moves; the clock reads 0 at the start.
struct TimerFixture : testing::Test
{
    // Declared before the timer, so it is destroyed after it. The timer gets only the address of
    // this member and must not delete it.
    TST::ManualClock clock;
    SYS::Timer timer;

    TimerFixture()
    {
        // The source is set before Reset, so that the start time comes from the manual clock and
        // not from the system one.
        timer.SetTimeSource(&clock);
        timer.Reset();
    }

    void Frame(double ms)
    {
        clock.Advance(ms);
        timer.Update();
    }
};

using TimerTest = TimerFixture;

} // namespace

TEST_F(TimerTest, ClampsLongFramesAndLogsTheRawDuration)
{
    timer.SetMaxFrameDuration(100);
    struct Row
    {
        double frame;
        uint32_t duration;
        const char* line;
        const char* level;
    };
    // The log level follows the raw length, while the duration is cut to 100. The last three rows
    // sit on the bounds and show that they are exclusive: 500 is still TRACE, 5000 DEBUG and 15000
    // INFO.
    const Row rows[] = {
        {16, 16, "16ms frame", "TRACE"},         {350, 100, "350ms frame", "TRACE"},
        {600, 100, "600ms frame", "DEBUG"},      {6000, 100, "6000ms frame", "INFO"},
        {20000, 100, "20000ms frame", "WARN"},   {500, 100, "500ms frame", "TRACE"},
        {5000, 100, "5000ms frame", "DEBUG"},    {15000, 100, "15000ms frame", "INFO"},
    };
    uint32_t total = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // A new capture for each row, so that its line is counted exactly once.
        TST::LogCapture capture;
        Frame(row.frame);
        EXPECT_EQ(timer.GetFrameDuration(), row.duration);
        EXPECT_EQ(timer.GetFrameDurationFraction(), static_cast<float>(row.duration));
        EXPECT_EQ(timer.GetScaledFrameDuration(), static_cast<int32_t>(row.duration));
        // Game time adds the clamped duration, so the eight rows make 16 + 7 x 100 = 716.
        total += row.duration;
        EXPECT_EQ(timer.GetTotalGameTime(), total);
        EXPECT_EQ(capture.Count(row.line, row.level, "Quarrow.SYS.Timer"), 1) << capture.Dump();
        const TST::LogEntry* entry = capture.Find(row.line);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->source, "SYS_Timer");
    }
}

TEST_F(TimerTest, ScaledDurationRoundsTiesToEven)
{
    timer.SetCoefficient(0.5f);
    Frame(33);
    EXPECT_EQ(timer.GetFrameDuration(), 33u);
    EXPECT_FLOAT_EQ(timer.GetScaledFrameDurationFraction(), 16.5f);
    // 16.5 goes to the even 16; below, 17.5 goes to the even 18. The game time adds the rounded
    // values: 16 + 18 = 34.
    EXPECT_EQ(timer.GetScaledFrameDuration(), 16);
    EXPECT_EQ(timer.GetTotalGameTime(), 16u);
    Frame(35);
    EXPECT_EQ(timer.GetScaledFrameDuration(), 18);
    EXPECT_EQ(timer.GetTotalGameTime(), 34u);
    // The clock reading itself rounds ties to even: 2.5 -> 2 after 68 ms.
    Frame(2.5);
    // The clock stands at 70.5 and reads 70. The frame is the difference of the rounded readings,
    // 70 - 68 = 2.
    EXPECT_EQ(timer.GetCurrentTime(), 70u);
    EXPECT_EQ(timer.GetFrameDuration(), 2u);
}

TEST_F(TimerTest, StoppedRunningConditionMeasuresButAccruesNoGameTime)
{
    bool running = true;
    timer.SetRunningCondition([&] { return running; });
    Frame(20);
    EXPECT_EQ(timer.GetTotalGameTime(), 20u);
    running = false;
    TST::LogCapture capture;
    Frame(40);
    EXPECT_EQ(timer.GetFrameDuration(), 40u);
    EXPECT_EQ(timer.GetCurrentTime(), 60u);
    EXPECT_EQ(timer.GetScaledFrameDuration(), 20) << "keeps the last running frame";
    EXPECT_EQ(timer.GetTotalGameTime(), 20u);
    // A stopped frame writes no line, not even at TRACE.
    EXPECT_TRUE(capture.Entries().empty());
    running = true;
    Frame(10);
    // The 40 ms measured while stopped are not made up later: 20 + 10.
    EXPECT_EQ(timer.GetTotalGameTime(), 30u);
}

TEST_F(TimerTest, MillisecondFramesStayExactAfterHours)
{
    // Ten hours in: a float reading would only resolve steps of 4 ms here.
    Frame(36000000.0);
    for (int i = 0; i < 8; ++i) {
        Frame(1.0);
        EXPECT_EQ(timer.GetFrameDuration(), 1u) << i;
    }
    EXPECT_EQ(timer.GetCurrentTime(), 36000008u);
}

TEST_F(TimerTest, ResetStartsTheClockAgainWithoutAWrappedFrame)
{
    Frame(5000);
    timer.SetCoefficient(3.0f);
    timer.Reset();
    EXPECT_EQ(timer.GetCoefficient(), 1.0f);
    // The new start is the clock's present reading, so the next frame is 5016 - 5000 = 16 and does
    // not go below zero.
    EXPECT_EQ(timer.GetStartTime(), 5000.0);
    Frame(16);
    EXPECT_EQ(timer.GetCurrentTime(), 16u);
    EXPECT_EQ(timer.GetFrameDuration(), 16u);
    // Reset keeps the game time: 5000 + 16. The first frame counts in full because no maximum is
    // set.
    EXPECT_EQ(timer.GetTotalGameTime(), 5016u);
}

TEST_F(TimerTest, InitializeRunsUpdateBeforeEveryFrame)
{
    clock.Set(1000);
    // Takes 1000 as the start and hooks Update to the event before each frame; the test never
    // calls Update itself.
    timer.Initialize();
    EXPECT_EQ(timer.GetStartTime(), 1000.0);
    clock.Set(1025);
    SYS::FireBeforeFrame();
    EXPECT_EQ(timer.GetFrameDuration(), 25u);
    clock.Set(1040);
    SYS::FireBeforeFrame();
    EXPECT_EQ(timer.GetCurrentTime(), 40u);
}

TEST(TimerInstanceTest, DefaultsToTheSystemClock)
{
    SYS::Timer& timer = SYS::Timer::Instance();
    EXPECT_EQ(&timer, &SYS::Timer::Instance());
    EXPECT_EQ(timer.GetTimeSource(), &SYS::GetSystemTimeSource());
    EXPECT_EQ(timer.GetCoefficient(), 1.0f);
    // 0 means no limit on the frame length.
    EXPECT_EQ(timer.GetMaxFrameDuration(), 0u);
}

namespace {

struct FpsFixture : TimerFixture
{
    SYS::FpsCounter fps{timer};

    // One frame at the given time since the start.
    void FrameAt(double ms)
    {
        // The timer is updated first, so that the counter sees the time of this frame and not of
        // the previous one.
        clock.Set(ms);
        timer.Update();
        fps.Update();
    }
};

using FpsCounterTest = FpsFixture;

} // namespace

TEST_F(FpsCounterTest, CountsTheFramesOfWholeSeconds)
{
    // The last of these 59 frames falls at 58 x 16.9 = 980.2 ms, still inside the first second.
    for (int i = 0; i < 59; ++i)
        FrameAt(i * 16.9);
    EXPECT_FALSE(fps.HasNewValue());
    EXPECT_EQ(fps.GetFramesPerSecond(), 0u);
    FrameAt(1000);
    EXPECT_TRUE(fps.HasNewValue());
    // The frame at 1000 closes the window without being counted in it, and becomes the first frame
    // of the next.
    EXPECT_EQ(fps.GetFramesPerSecond(), 59u);
    EXPECT_EQ(fps.GetWindowStart(), 1000u);
    EXPECT_EQ(fps.GetFramesInWindow(), 1u);
    EXPECT_EQ(fps.GetTotalFrames(), 60u);
    FrameAt(1016);
    // The mark lasts only until the next update; the value itself stays.
    EXPECT_FALSE(fps.HasNewValue());
    EXPECT_EQ(fps.GetFramesPerSecond(), 59u);
}

TEST_F(FpsCounterTest, RoundsAndCarriesTheRemainderOfALongWindow)
{
    for (int i = 0; i < 90; ++i)
        FrameAt(i * 11);
    FrameAt(1500);
    EXPECT_EQ(fps.GetFramesPerSecond(), 60u); // (90000 + 750) / 1500
    // The window moves on by whole seconds, so the 500 ms beyond the first one belong to the next
    // window, which closes at 2000 and not at 2500.
    EXPECT_EQ(fps.GetWindowStart(), 1000u);
    FrameAt(1999);
    EXPECT_FALSE(fps.HasNewValue()) << "999 ms since the window start";
    FrameAt(2000);
    EXPECT_TRUE(fps.HasNewValue());
    EXPECT_EQ(fps.GetFramesPerSecond(), 2u); // the frames at 1500 and 1999
}

TEST_F(FpsCounterTest, HistoryKeepsFourValuesAndBoundsTheOlderThree)
{
    // One frame a window plus a few more makes distinct values.
    const std::vector<int> framesPerWindow = {10, 20, 30, 40, 50};
    double t = 0;
    for (const int frames : framesPerWindow) {
        for (int i = 0; i < frames; ++i)
            FrameAt(t + i);
        t += 1000;
    }
    // A window is closed by the first frame after it, so the fifth value needs this extra frame.
    FrameAt(t);
    // Oldest first; the fifth value has pushed out the 10.
    const std::array<uint16_t, 4> expected = {20, 30, 40, 50};
    EXPECT_EQ(fps.GetHistory(), expected);
    // Minimum and maximum cover 20, 30 and 40 and leave out the newest value, 50.
    EXPECT_EQ(fps.GetMinimum(), 20u);
    EXPECT_EQ(fps.GetMaximum(), 40u) << "the newest value is not counted";
}

TEST_F(FpsCounterTest, FirstValueLeavesMinimumAndMaximumOnTheEmptyHistory)
{
    for (int i = 0; i < 30; ++i)
        FrameAt(i);
    FrameAt(1000);
    const std::array<uint16_t, 4> expected = {0, 0, 0, 30};
    EXPECT_EQ(fps.GetHistory(), expected);
    // The three older places still hold their initial zeros, and the new 30 is left out.
    EXPECT_EQ(fps.GetMinimum(), 0u);
    EXPECT_EQ(fps.GetMaximum(), 0u);
}

TEST_F(FpsCounterTest, StoppedRunningConditionCountsNothing)
{
    bool running = false;
    fps.SetRunningCondition([&] { return running; });
    for (int i = 0; i < 10; ++i)
        FrameAt(i * 200);
    // Ten frames up to 1800 ms pass the one-second mark, yet no window closes while the condition
    // is false.
    EXPECT_EQ(fps.GetTotalFrames(), 0u);
    EXPECT_EQ(fps.GetFramesPerSecond(), 0u);
    running = true;
    FrameAt(2000);
    EXPECT_EQ(fps.GetTotalFrames(), 1u);
}
