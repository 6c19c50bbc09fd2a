/*
 * Turns raw monotonic readings into the network layer's millisecond time. GetTime() asks the
 * current source, which reads the shared counters, subtracts its own first reading and refuses to
 * go backwards. The default source steers the fine counter towards the tick count; the other uses
 * the counter alone. Locks nest in one order: the switch lock, then a source's lock, then the
 * counters' lock.
 */
#include "library/dev/src/net/ClockSource.h"

#include <atomic>
#include <ctime>

#include "library/dev/src/net/NetLog.h"

namespace NET {

namespace {

std::uint64_t ReadMonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before multiplying, so the product is computed in 64 bits: 2 s and
    // 5000000 ns give 2005000000.
    return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
}

std::uint64_t MonotonicFrequency()
{
    return 1000000000u;
}

std::uint32_t MonotonicTickCount()
{
    // The cast keeps the low 32 bits, so the count wraps about every 49.7 days; ExtendTickCount()
    // undoes that.
    return std::uint32_t(ReadMonotonicNanoseconds() / 1000000u);
}

// Whether the counters are the system's own, restored or never replaced.
bool AreSystemCounters(const RawCounters& counters)
{
    using Counter = std::uint64_t (*)();
    using Tick = std::uint32_t (*)();
    // target() gives null when the function holds another type, such as a lambda, hence each
    // pointer is tested before it is compared.
    const Counter* const counter = counters.readCounter.target<Counter>();
    const Counter* const frequency = counters.readFrequency.target<Counter>();
    const Tick* const tick = counters.readTickCount.target<Tick>();
    return counter && *counter == &ReadMonotonicNanoseconds && frequency && *frequency == &MonotonicFrequency
           && tick && *tick == &MonotonicTickCount;
}

// The counters, the cached frequency and the tick count's extension, read
// by every source and by the diagnostics from any thread.
struct CounterState
{
    std::mutex mutex;
    RawCounters counters = GetSystemRawCounters();
    // Zero means not known yet; the system's frequency gives 1000000.
    std::uint64_t countsPerMillisecond = 0;
    bool tickCountRead = false;
    std::uint32_t lastTickCount = 0;
    // Grows by 2^32 for each wrap noticed.
    std::uint64_t tickCountOffset = 0;
    // Both counters are the one monotonic clock: one reading serves both.
    bool systemCounters = AreSystemCounters(counters);
};

// Never destroyed, like the sources below: a detached thread (the clock
// synchroniser's) may still read the clock while the process exits.
CounterState& Counters()
{
    static CounterState* const state = new CounterState;
    return *state;
}

// Both under the state's lock.
std::uint64_t ReadQPCTime(CounterState& state)
{
    // A frequency below 1000 divides down to zero; the time then reads 0 instead of dividing by
    // zero. The counter functions run under the state's lock, so a replacement must not call back
    // into this clock.
    if (state.countsPerMillisecond == 0)
        state.countsPerMillisecond = state.counters.readFrequency() / 1000;
    if (state.countsPerMillisecond == 0)
        return 0;
    return state.counters.readCounter() / state.countsPerMillisecond;
}

std::uint64_t ExtendTickCount(CounterState& state, std::uint32_t value)
{
    // A smaller value than the last means a wrap: 4294967290 followed by 5 gives 4294967301, 11 ms
    // later. Readings must come in order and at least once per wrap, or a wrap is invented or
    // missed.
    if (state.tickCountRead && value < state.lastTickCount)
        state.tickCountOffset += std::uint64_t(1) << 32;
    state.tickCountRead = true;
    state.lastTickCount = value;
    return value + state.tickCountOffset;
}

std::uint64_t ReadExtendedTickCount(CounterState& state)
{
    return ExtendTickCount(state, state.counters.readTickCount());
}

// The counter, then the tick count, under one lock: every received message
// reads the clock.
void ReadBothCounters(std::uint64_t& counterTime, std::uint64_t& tick)
{
    CounterState& state = Counters();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.systemCounters) {
        counterTime = ReadQPCTime(state);
        tick = ReadExtendedTickCount(state);
        return;
    }
    // One reading of the clock gives both, as two readings would a moment apart.
    if (state.countsPerMillisecond == 0)
        state.countsPerMillisecond = MonotonicFrequency() / 1000;
    const std::uint64_t now = ReadMonotonicNanoseconds();
    counterTime = now / state.countsPerMillisecond;
    // Cut to 32 bits although more are at hand, so that this path shares its wrap bookkeeping with
    // GetExtendedTickCount().
    tick = ExtendTickCount(state, std::uint32_t(now / 1000000u));
}

// Null stands for the default source, so the clock can be read before anything has been set.
std::atomic<ClockSource*> currentSource{nullptr};
std::mutex switchMutex;

// Built at program start, on the system's counters.
[[maybe_unused]] const bool sourcesBuilt =
    (QPCClockSource::GetInstance(), CorrectedTickCountClockSource::GetInstance(), true);

} // namespace

ClockSource::~ClockSource() = default;

std::uint64_t WindowsClockSource::GetTime()
{
    // Also guards ReadRawTime(), which may move a source's anchors. With origin 5000 and no shift,
    // raw 5300 gives 300, and a later raw 5250 still gives 300.
    std::lock_guard<std::mutex> lock(mutex);
    const std::uint64_t raw = ReadRawTime();
    if (!started) {
        started = true;
        origin = raw;
    }
    const std::uint64_t elapsed = (raw > origin ? raw - origin : 0) + shift;
    if (elapsed > lastResult)
        lastResult = elapsed;
    return lastResult;
}

void WindowsClockSource::ContinueFrom(std::uint64_t time)
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::uint64_t raw = ReadRawTime();
    if (!started) {
        started = true;
        origin = raw;
    }
    const std::uint64_t elapsed = (raw > origin ? raw - origin : 0) + shift;
    // A source at 200 told to continue from 900 gets 700 added to its shift. One already at 1200
    // stays there: a switch may jump forward, not back.
    if (elapsed < time)
        shift += time - elapsed;
    if (time > lastResult)
        lastResult = time;
}

QPCClockSource& QPCClockSource::GetInstance()
{
    static QPCClockSource* const instance = new QPCClockSource;
    return *instance;
}

std::string QPCClockSource::GetName() const
{
    return "QPCClockSource";
}

std::uint64_t QPCClockSource::ReadRawTime()
{
    return GetQPCTime();
}

CorrectedTickCountClockSource::CorrectedTickCountClockSource()
{
    const std::uint64_t q = GetQPCTime();
    const std::uint64_t t = GetExtendedTickCount();
    // Maps counter time onto the tick count: counter 1000 and tick 4000 give offset 3000. Signed,
    // since either may be the larger.
    offset = std::int64_t(t) - std::int64_t(q);
    anchorCounterTime = anchorTick = anchorResult = t;
}

CorrectedTickCountClockSource& CorrectedTickCountClockSource::GetInstance()
{
    static CorrectedTickCountClockSource* const instance = new CorrectedTickCountClockSource;
    return *instance;
}

std::string CorrectedTickCountClockSource::GetName() const
{
    return "CorrectedTickCountClockSource";
}

std::uint64_t CorrectedTickCountClockSource::ReadRawTime()
{
    std::uint64_t q = 0;
    std::uint64_t t = 0;
    ReadBothCounters(q, t);
    const std::uint64_t qc = std::uint64_t(std::int64_t(q) + offset);
    // The signed difference lets a counter reading below the anchor lower the estimate instead of
    // wrapping to a huge value.
    const double exact =
        double(anchorResult) + double(std::int64_t(qc - anchorCounterTime)) * rate;
    std::uint64_t estimate = exact > 0 ? std::uint64_t(exact) : 0;
    if (t < anchorTick + interval)
        return estimate;
    // Aims to close the gap within the next interval. With anchors at 4000 and rate 1, counter
    // 5000 and tick 5010 return 5000 and set the rate to 1.01, so counter 6000 then gives 6010.
    rate = (double(interval) + double(t) - double(estimate)) / double(interval);
    // Reached when the estimate leads the tick count by a full interval or more, as 7000 against
    // 6000. It drops to the tick count, and GetTime() holds its last result until that is passed.
    if (rate <= 0) {
        rate = 1.0;
        estimate = t;
    }
    anchorResult = estimate;
    anchorCounterTime = qc;
    anchorTick = t;
    return estimate;
}

RawCounters GetSystemRawCounters()
{
    RawCounters counters;
    counters.readCounter = &ReadMonotonicNanoseconds;
    counters.readFrequency = &MonotonicFrequency;
    counters.readTickCount = &MonotonicTickCount;
    return counters;
}

void SetRawCounters(const RawCounters& counters)
{
    CounterState& state = Counters();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.counters = counters;
    // What was cached belongs to the old functions: a kept lastTickCount could make the first new
    // reading look like a wrap. All three functions must be set, as calling an empty one throws.
    state.countsPerMillisecond = 0;
    state.tickCountRead = false;
    state.lastTickCount = 0;
    state.tickCountOffset = 0;
    state.systemCounters = AreSystemCounters(counters);
}

void SetClockSource(ClockSource& source)
{
    SYS_LOG_INFO(GetLogger(), "ClockSource", "Setting clock source: %s", source.GetName().c_str());
    std::lock_guard<std::mutex> lock(switchMutex);
    ClockSource& previous = GetClockSource();
    // Each source counts from its own first reading: without this, every
    // date stored before the switch would lie in the future.
    if (&previous != &source)
        source.ContinueFrom(previous.GetTime());
    // Stored after ContinueFrom(), so other threads cannot pick up the source before it has caught
    // up. Only the address is kept: the source must outlive its use.
    currentSource.store(&source);
}

ClockSource& GetClockSource()
{
    ClockSource* const source = currentSource.load();
    return source ? *source : CorrectedTickCountClockSource::GetInstance();
}

std::uint64_t GetTime()
{
    return GetClockSource().GetTime();
}

std::uint64_t GetQPCTime()
{
    CounterState& state = Counters();
    std::lock_guard<std::mutex> lock(state.mutex);
    return ReadQPCTime(state);
}

std::uint64_t GetExtendedTickCount()
{
    CounterState& state = Counters();
    std::lock_guard<std::mutex> lock(state.mutex);
    return ReadExtendedTickCount(state);
}

void LogTimeDerivationSpeed()
{
    const std::uint64_t q = GetQPCTime();
    const std::uint64_t t = GetExtendedTickCount();
    // The counter's lead over the tick count per hour of uptime: 7200100 against 7200000 is 100 ms
    // in two hours, so 50.
    const double speed = (double(q) - double(t)) / (double(t) / 3600000.0);
    SYS_LOG_INFO(GetLogger(), "ClockSource", "QPC derivation speed is %g ms/hour (uptime %llu/%llu)", speed,
                 static_cast<unsigned long long>(q), static_cast<unsigned long long>(t));
}

void LogAllCurrentTimes()
{
    const std::uint64_t q = GetQPCTime();
    const std::uint64_t t = GetExtendedTickCount();
    SYS_LOG_INFO(GetLogger(), "ClockSource", "Current time: %llu (QPC), %llu (tick count)",
                 static_cast<unsigned long long>(q), static_cast<unsigned long long>(t));
}

} // namespace NET
