#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace LSD {

// The times between frames shown, for measuring a level as a player sees
// it: the wall-clock interval and the CPU the loop thread spent in it, as a
// count, a mean, a 99th percentile and a worst case since the last reset.
class FrameTimes
{
public:
    struct Figures
    {
        uint64_t frames = 0;
        double meanMs = 0.0;
        double worstMs = 0.0;
        // The interval 99 % of the frames stay within, to the histogram's
        // 0.1 ms (the last bucket holds every longer frame).
        double p99Ms = 0.0;
        double cpuMeanMs = 0.0;
        double cpuWorstMs = 0.0;
    };

    // After each present, on the loop thread, with the renderer's count of
    // frames that reached the window: a frame counts when that count moved,
    // not a probe or a repeated picture left out of the window. A renderer
    // that cannot tell (`canTell` false) has every present counted.
    void OnPresented(uint64_t shownFrames, bool canTell);
    // A frame shown now; the first call after a reset only marks the start.
    void OnFrame();
    // The same with the clocks given (milliseconds), for tests.
    void OnFrameAt(double wallMs, double cpuMs);
    void Reset();
    Figures GetFigures() const;
    // "frames N mean M p99 P worst W cpu-mean C cpu-worst X", milliseconds.
    std::string Describe() const;

private:
    bool started = false;
    bool shownKnown = false;
    uint64_t lastShown = 0;
    double lastWall = 0.0;
    double lastCpu = 0.0;
    uint64_t frames = 0;
    double wallSum = 0.0;
    double wallWorst = 0.0;
    double cpuSum = 0.0;
    double cpuWorst = 0.0;
    // Intervals in 0.1 ms buckets up to 1 s: a long run costs no more memory.
    static constexpr std::size_t kBuckets = 10000;
    std::array<uint32_t, kBuckets> intervals{};
};

} // namespace LSD
