/*
 * Measures the time between shown frames and the CPU time the calling thread used in it.
 * OnPresented drops presents that showed nothing new, then OnFrame reads both clocks and OnFrameAt
 * adds the differences to sums, maxima and a histogram. GetFigures derives the results without
 * changing the state.
 */
#include "library/dev/src/lsd/FrameTimes.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace LSD {

namespace {

double Milliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

} // namespace

void FrameTimes::OnPresented(uint64_t shownFrames, bool canTell)
{
    // A dropped present leaves the last times alone, so the next counted frame's interval spans
    // it.
    if (canTell && shownKnown && shownFrames == lastShown)
        return;
    shownKnown = canTell;
    lastShown = shownFrames;
    OnFrame();
}

void FrameTimes::OnFrame()
{
    // The CPU clock is per thread, so differences only make sense when the calls come from one
    // thread.
    OnFrameAt(Milliseconds(CLOCK_MONOTONIC), Milliseconds(CLOCK_THREAD_CPUTIME_ID));
}

void FrameTimes::OnFrameAt(double wallMs, double cpuMs)
{
    if (started) {
        const double wall = std::max(0.0, wallMs - lastWall);
        const double cpu = std::max(0.0, cpuMs - lastCpu);
        ++frames;
        wallSum += wall;
        cpuSum += cpu;
        wallWorst = std::max(wallWorst, wall);
        // An interval of 16.67 ms gives 166.7, cut to bucket 166.
        ++intervals[std::min<std::size_t>(kBuckets - 1, static_cast<std::size_t>(wall * 10.0))];
        cpuWorst = std::max(cpuWorst, cpu);
    }
    started = true;
    lastWall = wallMs;
    lastCpu = cpuMs;
}

void FrameTimes::Reset()
{
    *this = FrameTimes();
}

FrameTimes::Figures FrameTimes::GetFigures() const
{
    Figures figures;
    figures.frames = frames;
    if (frames != 0) {
        figures.meanMs = wallSum / double(frames);
        figures.cpuMeanMs = cpuSum / double(frames);
    }
    figures.worstMs = wallWorst;
    // The smallest bucket's upper edge with 99 % of the frames at or below it.
    const uint64_t within = frames - frames / 100;
    // With 250 frames the target is 248. Below 100 frames the division gives 0, so the bucket of
    // the slowest frame is reported.
    uint64_t counted = 0;
    for (std::size_t i = 0; i < kBuckets && frames != 0; ++i) {
        counted += intervals[i];
        if (counted >= within) {
            // The bucket's upper edge can lie above the longest interval measured, hence the cap
            // at the worst case.
            figures.p99Ms = std::min(wallWorst, double(i + 1) / 10.0);
            break;
        }
    }
    figures.cpuWorstMs = cpuWorst;
    return figures;
}

std::string FrameTimes::Describe() const
{
    const Figures f = GetFigures();
    char text[160];
    std::snprintf(text, sizeof text, "frames %llu mean %.3f p99 %.3f worst %.3f cpu-mean %.3f cpu-worst %.3f",
                  static_cast<unsigned long long>(f.frames), f.meanMs, f.p99Ms, f.worstMs, f.cpuMeanMs, f.cpuWorstMs);
    return text;
}

} // namespace LSD
