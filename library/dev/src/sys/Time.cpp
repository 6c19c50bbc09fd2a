/*
 * Turns the system's monotonic clock into double milliseconds, counted from the instant
 * InitPreciseTime stored. The stopwatch and the countdown read that clock, or a given source in
 * its place, and keep only instants, so nothing has to tick between calls. The current time in
 * milliseconds is a separate atomic that merely holds what was last set.
 */
#include "library/dev/src/sys/Time.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>

namespace SYS {

namespace {

constexpr double kMillisecondsPerNanosecond = 1e-6;

std::atomic<bool> preciseTimeAvailable{false};
int64_t preciseStart = 0;
double preciseFactor = 0.0;
std::atomic<uint32_t> currentTimeMs{0};

bool ReadClock(clockid_t clock, int64_t& nanoseconds)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0)
        return false;
    // Widened before the multiplication, so that the product is computed in 64 bits.
    nanoseconds = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
}

// Whole milliseconds since some fixed point, like the system tick it replaces.
double MillisecondTick()
{
    int64_t ns = 0;
    if (!ReadClock(CLOCK_MONOTONIC, ns))
        ReadClock(CLOCK_REALTIME, ns);
    return static_cast<double>(ns / 1000000);
}

} // namespace

uint32_t CurrentTimeMs()
{
    return currentTimeMs.load(std::memory_order_relaxed);
}

void SetCurrentTimeMs(uint32_t milliseconds)
{
    currentTimeMs.store(milliseconds, std::memory_order_relaxed);
}

bool InitPreciseTime()
{
    if (preciseTimeAvailable.load(std::memory_order_acquire))
        return true;
    // The loop thread and the system initialisation may both get here first.
    static std::mutex initMutex;
    std::lock_guard<std::mutex> lock(initMutex);
    if (preciseTimeAvailable.load(std::memory_order_relaxed))
        return true;
    timespec resolution{};
    int64_t now = 0;
    if (clock_getres(CLOCK_MONOTONIC, &resolution) == 0 && ReadClock(CLOCK_MONOTONIC, now)) {
        preciseFactor = kMillisecondsPerNanosecond;
        preciseStart = now;
        // Set last: the release store publishes the plain factor and start, which GetPreciseTime
        // reads without the mutex once its acquire load sees true.
        preciseTimeAvailable.store(true, std::memory_order_release);
    }
    return true;
}

double GetPreciseTime()
{
    if (!preciseTimeAvailable.load(std::memory_order_acquire))
        return MillisecondTick();
    int64_t now = 0;
    ReadClock(CLOCK_MONOTONIC, now);
    // Subtracted as integers first, so no digits are lost to a large clock value: 2500000 ns after
    // the start gives 2.5.
    return static_cast<double>(now - preciseStart) * preciseFactor;
}

void SystemTimeSource::Reset()
{
    InitPreciseTime();
}

double SystemTimeSource::GetTime()
{
    return GetPreciseTime();
}

SystemTimeSource& GetSystemTimeSource()
{
    static SystemTimeSource source;
    return source;
}

double ConstantTimeSource::GetTime()
{
    // Advances before returning: with a step of 16 the readings after a reset are 16, 32, 48.
    // Every query of a stopwatch or timer on this source moves it too.
    current += step;
    return current;
}

double RealTimeStopWatch::Now() const
{
    return clock ? clock->GetTime() : GetPreciseTime();
}

void RealTimeStopWatch::Start()
{
    if (started)
        return;
    started = true;
    startTime = Now();
    pausedTime = 0.0;
}

void RealTimeStopWatch::Pause()
{
    if (!started || paused)
        return;
    paused = true;
    stopTime = Now();
}

void RealTimeStopWatch::Resume()
{
    if (!paused)
        return;
    paused = false;
    // Started at 0, paused at 100 and resumed at 130, this adds 30, so at 150 the elapsed time is
    // 120.
    pausedTime += Now() - stopTime;
}

void RealTimeStopWatch::Stop()
{
    if (!started)
        return;
    // Stopped during a pause, the end stays at the pause's beginning, which leaves the open pause
    // out of the result.
    if (!paused)
        stopTime = Now();
    started = false;
    paused = false;
}

double RealTimeStopWatch::GetElapsed() const
{
    const double end = (started && !paused) ? Now() : stopTime;
    return end - startTime - pausedTime;
}

double RealTimeTimer::Now() const
{
    return clock ? clock->GetTime() : GetPreciseTime();
}

void RealTimeTimer::Start(uint32_t durationMs)
{
    startTime = Now();
    endTime = startTime + durationMs;
}

void RealTimeTimer::StartInfinite()
{
    startTime = Now();
    endTime = startTime + 4294967295.0;
}

bool RealTimeTimer::IsElapsed() const
{
    return Now() >= endTime;
}

double RealTimeTimer::GetElapsed() const
{
    return Now() - startTime;
}

double RealTimeTimer::GetRemaining() const
{
    const double now = Now();
    return now > endTime ? 0.0 : endTime - now;
}

} // namespace SYS
