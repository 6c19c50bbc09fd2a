#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <boost/signals2/connection.hpp>

namespace SYS {

class TimeSource;

// Answers whether game time may run this frame (the game window: active, or
// allowed to run in the background). No condition means always.
using RunningCondition = std::function<bool()>;

// Measures every frame on the loop thread and accumulates scaled game time.
class Timer
{
public:
    static Timer& Instance();

    Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts the clock and connects Update to the before-frame signal.
    void Initialize();
    // Starts the clock again, without connecting.
    void Reset();
    void Update();

    void SetRunningCondition(const RunningCondition& condition) { runningCondition = condition; }
    // Not owned; null restores the system clock.
    void SetTimeSource(TimeSource* source);
    TimeSource* GetTimeSource() const { return timeSource; }

    void SetCoefficient(float c) { coefficient = c; }
    float GetCoefficient() const { return coefficient; }
    // 0 = no limit.
    void SetMaxFrameDuration(uint32_t ms) { maxFrameDuration = ms; }
    uint32_t GetMaxFrameDuration() const { return maxFrameDuration; }

    int32_t GetScaledFrameDuration() const { return scaledFrameDuration; }
    float GetScaledFrameDurationFraction() const { return scaledFrameDurationFraction; }
    uint32_t GetTotalGameTime() const { return totalGameTime; }
    double GetStartTime() const { return startTime; }
    uint32_t GetCurrentTime() const { return currentTime; }
    uint32_t GetFrameDuration() const { return frameDuration; }
    float GetFrameDurationFraction() const { return frameDurationFraction; }
    uint32_t GetPreviousTime() const { return previousTime; }

private:
    void Restart();

    RunningCondition runningCondition;
    TimeSource* timeSource;
    boost::signals2::scoped_connection frameConnection;
    float coefficient = 1.0f;
    uint32_t maxFrameDuration = 0;
    int32_t scaledFrameDuration = 0;
    float scaledFrameDurationFraction = 0.0f;
    uint32_t totalGameTime = 0;
    double startTime = 0.0;
    uint32_t currentTime = 0;
    uint32_t frameDuration = 0;
    float frameDurationFraction = 0.0f;
    uint32_t previousTime = 0;
};

// Frames per second over whole-second windows of the frame timer's time.
class FpsCounter
{
public:
    static FpsCounter& Instance();

    explicit FpsCounter(const Timer& timer = Timer::Instance());
    FpsCounter(const FpsCounter&) = delete;
    FpsCounter& operator=(const FpsCounter&) = delete;

    // Connects Update to the before-frame signal.
    void Initialize();
    void Update();

    void SetRunningCondition(const RunningCondition& condition) { runningCondition = condition; }

    uint32_t GetTotalFrames() const { return totalFrames; }
    uint32_t GetFramesPerSecond() const { return framesPerSecond; }
    // True only in the frame that produced a new value.
    bool HasNewValue() const { return newValue; }
    uint32_t GetWindowStart() const { return windowStart; }
    uint32_t GetFramesInWindow() const { return framesInWindow; }
    // Oldest first.
    const std::array<uint16_t, 4>& GetHistory() const { return history; }
    // Over the three older values of the history.
    uint16_t GetMinimum() const { return minimum; }
    uint16_t GetMaximum() const { return maximum; }

private:
    const Timer& timer;
    RunningCondition runningCondition;
    boost::signals2::scoped_connection frameConnection;
    uint32_t totalFrames = 0;
    uint32_t framesPerSecond = 0;
    bool newValue = false;
    uint32_t windowStart = 0;
    uint32_t framesInWindow = 0;
    std::array<uint16_t, 4> history{};
    uint16_t minimum = 0;
    uint16_t maximum = 0;
};

} // namespace SYS
