#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace LSD {

// The times between rendered frames, for measuring a level as a player runs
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

    // At the start of each rendered frame, on the loop thread; the first
    // call after a reset only marks the start.
    void OnFrame();
    // The same with the clocks given (milliseconds), for tests.
    void OnFrameAt(double wallMs, double cpuMs);
    void Reset();
    Figures GetFigures() const;
    // "frames N mean M p99 P worst W cpu-mean C cpu-worst X", milliseconds.
    std::string Describe() const;

private:
    bool started = false;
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
