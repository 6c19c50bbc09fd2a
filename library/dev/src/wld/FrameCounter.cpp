/*
 * Keeps one frame number for the whole process; relaxed atomics make each access indivisible but
 * order no other memory around it.
 */
#include "wld/FrameCounter.h"

#include <atomic>

namespace WLD {

namespace {

std::atomic<uint32_t> frameNumber{0};

} // namespace

uint32_t FrameCounter::GetFrameNumber()
{
    return frameNumber.load(std::memory_order_relaxed);
}

void FrameCounter::SetFrameNumber(uint32_t value)
{
    frameNumber.store(value, std::memory_order_relaxed);
}

void FrameCounter::NextFrame()
{
    frameNumber.fetch_add(1, std::memory_order_relaxed);
}

} // namespace WLD
