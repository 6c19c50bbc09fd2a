/*
 * Checks that a SYS::LoadingTimeProfiler logs a start line when constructed and an end line with
 * the duration when destroyed. One test drives it with scripted clock readings for an exact
 * result, the other uses the default clock and checks only the form of the message.
 */
#include "library/dev/src/sys/Profiler.h"

#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/Time.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Gives the listed readings in turn.
class ScriptedTimeSource : public SYS::TimeSource
{
public:
    explicit ScriptedTimeSource(std::vector<double> readings_) : readings(std::move(readings_)) {}
    void Reset() override { next = 0; }
    // After the last reading it keeps returning that one. The list must not be empty, since size()
    // - 1 would wrap around.
    double GetTime() override { return readings[next < readings.size() - 1 ? next++ : next]; }

private:
    std::vector<double> readings;
    std::size_t next = 0;
};

} // namespace

TEST(ProfilerTest, LogsStartAndTruncatedDuration)
{
    TST::LogCapture capture;
    // The difference is 1.9, which must be logged as 1 and not rounded to 2.
    ScriptedTimeSource clock({1000.0, 1001.9});
    {
        SYS::LoadingTimeProfiler profiler("Switching initializer Quillon", &clock);
        EXPECT_TRUE(capture.Contains("Starting 'Switching initializer Quillon'", "DEBUG", "Quarrow.SYS.LoadingTime"));
    }
    EXPECT_TRUE(capture.Contains("Ending 'Switching initializer Quillon', duration: 1 ms", "DEBUG", "Quarrow.SYS.LoadingTime"))
        << capture.Dump();
}

TEST(ProfilerTest, RealClockMeasuresTheScope)
{
    TST::LogCapture capture;
    {
        SYS::LoadingTimeProfiler profiler("step");
    }
    int ends = 0;
    // The prefix has 25 characters and " ms" has 3, so a length above 28 means that something
    // stands between them. The value itself depends on the real clock and is not checked.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.rfind("Ending 'step', duration: ", 0) == 0 && entry.message.size() > 28
            && entry.message.compare(entry.message.size() - 3, 3, " ms") == 0)
            ++ends;
    EXPECT_EQ(ends, 1) << capture.Dump();
}
