/*
 * Keeps one process-wide counter; relaxed atomics make each access whole but order no other data
 * between threads.
 */
#include "library/dev/src/sys/FrameRateTracker.h"

#include <atomic>

namespace SYS {

namespace {

std::atomic<uint32_t> frameNumber{0};

} // namespace

uint32_t GetFrameNumber()
{
    return frameNumber.load(std::memory_order_relaxed);
}

void AdvanceFrameNumber()
{
    // Wraps from 4294967295 to 0.
    frameNumber.fetch_add(1, std::memory_order_relaxed);
}

void SetFrameNumber(uint32_t value)
{
    frameNumber.store(value, std::memory_order_relaxed);
}

} // namespace SYS
