/*
 * Measures frames from a time source and derives the frame rate from the result. Timer::Update
 * turns the source's reading into whole milliseconds since the start, then into a capped and a
 * scaled frame duration. FpsCounter reads only the timer's current time, so its windows follow
 * whatever source the timer uses. Both are driven by the before-frame signal once initialized.
 */
#include "library/dev/src/sys/Timer.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Time.h"

namespace SYS {

namespace {

const LoggerPtr timerLogger = Log::GetLogger("Quarrow.SYS.Timer");

void LogFrame(uint32_t raw)
{
    const int ms = static_cast<int>(raw);
    // The limits are exclusive and tested from the highest down: 500 ms is still a trace, 501 a
    // debug line.
    if (raw > 15000)
        SYS_LOG_WARN(timerLogger, "SYS_Timer", "%dms frame", ms);
    else if (raw > 5000)
        SYS_LOG_INFO(timerLogger, "SYS_Timer", "%dms frame", ms);
    else if (raw > 500)
        SYS_LOG_DEBUG(timerLogger, "SYS_Timer", "%dms frame", ms);
    else
        SYS_LOG_TRACE(timerLogger, "SYS_Timer", "%dms frame", ms);
}

} // namespace

Timer& Timer::Instance()
{
    static Timer timer;
    return timer;
}

Timer::Timer()
    : timeSource(&GetSystemTimeSource())
{
}

void Timer::Initialize()
{
    InitPreciseTime();
    Restart();
    frameConnection = ConnectBeforeFrame([this] { Update(); });
}

void Timer::Reset()
{
    Restart();
}

// Puts the speed back to 1 as well, but leaves the total game time and the frame limit as they
// are.
void Timer::Restart()
{
    coefficient = 1.0f;
    startTime = timeSource->GetTime();
    // The next frame is measured from the new start, not from a time of the
    // old one (which would make a wrapped, huge duration).
    currentTime = 0;
    previousTime = 0;
}

void Timer::SetTimeSource(TimeSource* source)
{
    timeSource = source ? source : &GetSystemTimeSource();
}

void Timer::Update()
{
    // Kept in double: a float reading stops resolving single milliseconds
    // after a few hours of play.
    const double elapsed = timeSource->GetTime() - startTime;
    const uint32_t t = static_cast<uint32_t>(std::llrint(elapsed));
    // Unsigned, so it survives the 32-bit wrap: from 4294967290 to 4 is 10 ms.
    const uint32_t raw = t - previousTime;
    currentTime = t;
    frameDuration = (maxFrameDuration != 0 && raw > maxFrameDuration) ? maxFrameDuration : raw;
    previousTime = t;
    frameDurationFraction = static_cast<float>(frameDuration);

    // Asked only after previousTime has moved on, so a halted span is not charged to game time as
    // one long frame afterwards.
    if (runningCondition && !runningCondition())
        return;
    scaledFrameDurationFraction = coefficient * frameDurationFraction;
    scaledFrameDuration = static_cast<int32_t>(std::lrint(scaledFrameDurationFraction));
    LogFrame(raw);
    totalGameTime += static_cast<uint32_t>(scaledFrameDuration);
}

FpsCounter& FpsCounter::Instance()
{
    static FpsCounter counter;
    return counter;
}

FpsCounter::FpsCounter(const Timer& t)
    : timer(t)
{
}

void FpsCounter::Initialize()
{
    frameConnection = ConnectBeforeFrame([this] { Update(); });
}

void FpsCounter::Update()
{
    if (runningCondition && !runningCondition())
        return;
    const uint32_t elapsed = timer.GetCurrentTime() - windowStart;
    if (elapsed < 1000) {
        newValue = false;
    } else {
        // Half the divisor is added to round to the nearest: 60 frames in 1008 ms give 60504 /
        // 1008 = 60, where plain division would give 59.
        framesPerSecond = (framesInWindow * 1000 + elapsed / 2) / elapsed;
        framesInWindow = 0;
        newValue = true;
        // Moves by whole seconds only: after 1016 ms the remaining 16 ms count towards the next
        // window.
        windowStart += (elapsed / 1000) * 1000;
        for (std::size_t i = 0; i + 1 < history.size(); ++i)
            history[i] = history[i + 1];
        history.back() = static_cast<uint16_t>(framesPerSecond);
        minimum = 65535;
        maximum = 0;
        // Leaves out the newest value. As the history begins with zeros, the minimum stays 0 until
        // the fourth value has arrived.
        for (std::size_t i = 0; i + 1 < history.size(); ++i) {
            minimum = std::min(minimum, history[i]);
            maximum = std::max(maximum, history[i]);
        }
    }
    // Counted after the window check, so the frame that closes a window is the first of the next.
    ++framesInWindow;
    ++totalFrames;
}

} // namespace SYS
