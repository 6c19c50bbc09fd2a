#pragma once

#include <cstdint>

namespace SYS {

// The process's precise clock, in milliseconds. Idempotent; always true.
bool InitPreciseTime();
// Milliseconds since InitPreciseTime; before it, the plain millisecond tick
// of the system (not relative to any start).
double GetPreciseTime();

// The process-wide current time in milliseconds, advanced by the frame start
// (0 until it first runs); effect trails keep their clocks from it.
uint32_t CurrentTimeMs();
void SetCurrentTimeMs(uint32_t milliseconds);

class TimeSource
{
public:
    virtual ~TimeSource() = default;
    virtual void Reset() = 0;
    virtual double GetTime() = 0;
};

class SystemTimeSource : public TimeSource
{
public:
    void Reset() override;
    double GetTime() override;
};

// The process's one system clock: the frame timer's default source.
SystemTimeSource& GetSystemTimeSource();

// Each reading advances by one step, whatever the real time.
class ConstantTimeSource : public TimeSource
{
public:
    explicit ConstantTimeSource(uint32_t stepMs = 0)
        : step(stepMs)
    {
    }

    void Reset() override { current = 0.0; }
    double GetTime() override;

    void SetStep(uint32_t stepMs) { step = stepMs; }
    uint32_t GetStep() const { return step; }

private:
    uint32_t step;
    // Double, not float: a float sum stops advancing by small steps after hours.
    double current = 0.0;
};

// Both below read the precise clock, or the given source (tests, replays).

class RealTimeStopWatch
{
public:
    explicit RealTimeStopWatch(TimeSource* clock = nullptr)
        : clock(clock)
    {
    }

    void Start();
    void Pause();
    void Resume();
    void Stop();
    // Running time without the paused spans.
    double GetElapsed() const;

    bool IsStarted() const { return started; }
    bool IsPaused() const { return paused; }

private:
    double Now() const;

    TimeSource* clock;
    double startTime = 0.0;
    double stopTime = 0.0;
    double pausedTime = 0.0;
    bool started = false;
    bool paused = false;
};

// A countdown: start and end time in milliseconds.
class RealTimeTimer
{
public:
    explicit RealTimeTimer(TimeSource* clock = nullptr)
        : clock(clock)
    {
    }

    void Start(uint32_t durationMs);
    // Never elapses in practice: the end is 2^32 - 1 ms away.
    void StartInfinite();
    bool IsElapsed() const;
    double GetElapsed() const;
    double GetRemaining() const;

    double GetStartTime() const { return startTime; }
    double GetEndTime() const { return endTime; }
    void SetStartTime(double t) { startTime = t; }
    void SetEndTime(double t) { endTime = t; }

private:
    double Now() const;

    TimeSource* clock;
    double startTime = 0.0;
    double endTime = 0.0;
};

} // namespace SYS
