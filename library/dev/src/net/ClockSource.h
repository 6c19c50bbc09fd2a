#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace NET {

// A process-wide millisecond clock: every "now" of the network layer.
class ClockSource
{
public:
    virtual ~ClockSource();
    virtual std::uint64_t GetTime() = 0;
    virtual std::string GetName() const = 0;
    // From now on the source reads no less than `time`, the last reading of
    // the source it replaces, and goes on from there.
    virtual void ContinueFrom(std::uint64_t time) = 0;
};

// Counts milliseconds of a raw system reading from its own first reading,
// never going backwards.
class WindowsClockSource : public ClockSource
{
public:
    std::uint64_t GetTime() override;
    void ContinueFrom(std::uint64_t time) override;

    virtual std::uint64_t ReadRawTime() = 0;

private:
    std::mutex mutex;
    bool started = false;
    std::uint64_t origin = 0;
    std::uint64_t lastResult = 0;
    // Added to the elapsed time so that a switch to this source never goes back.
    std::uint64_t shift = 0;
};

// The performance counter.
class QPCClockSource : public WindowsClockSource
{
public:
    static QPCClockSource& GetInstance();

    std::string GetName() const override;
    std::uint64_t ReadRawTime() override;
};

// The tick count, given the performance counter's resolution: between two
// anchorings a second apart the estimate follows the counter at a rate that
// absorbs the remaining difference to the tick count.
class CorrectedTickCountClockSource : public WindowsClockSource
{
public:
    // Reads both counters once and anchors on the tick count.
    CorrectedTickCountClockSource();

    static CorrectedTickCountClockSource& GetInstance();

    std::string GetName() const override;
    std::uint64_t ReadRawTime() override;

    double GetRate() const { return rate; }

private:
    const std::uint64_t interval = 1000;
    std::int64_t offset = 0;
    std::uint64_t anchorCounterTime = 0;
    std::uint64_t anchorTick = 0;
    std::uint64_t anchorResult = 0;
    double rate = 1.0;
};

// The raw system counters behind the sources (CLOCK_MONOTONIC by default);
// tests replace them to drive wraps and drift.
struct RawCounters
{
    // The performance counter, in counts.
    std::function<std::uint64_t()> readCounter;
    // Its counts per second.
    std::function<std::uint64_t()> readFrequency;
    // Milliseconds since system start, wrapping at 32 bits.
    std::function<std::uint32_t()> readTickCount;
};

RawCounters GetSystemRawCounters();
// Also forgets the cached frequency and the tick count's extension.
void SetRawCounters(const RawCounters& counters);

// Logs "Setting clock source: <name>" and makes `source` current; the new
// source continues from the last reading of the old one.
void SetClockSource(ClockSource& source);
ClockSource& GetClockSource();
// The current source's time.
std::uint64_t GetTime();
// The performance counter in milliseconds.
std::uint64_t GetQPCTime();
// The 32-bit tick count extended to 64 bits across its wraps.
std::uint64_t GetExtendedTickCount();

// Diagnostics comparing the two counters.
void LogTimeDerivationSpeed();
void LogAllCurrentTimes();

} // namespace NET
