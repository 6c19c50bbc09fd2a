#pragma once

#include <cstdint>

namespace SYS {

// The loop frame count of the program: 0 at start, one more at the start of
// every loop frame. Input commands compare their update stamp with it and
// memories of recent frames (the world's visibility) count their age in it.
uint32_t GetFrameNumber();
// The loop calls it once a frame; tests step frames with it.
void AdvanceFrameNumber();
// For tests that need a given frame.
void SetFrameNumber(uint32_t value);

// The frame-rate tracker reads the same count.
class FrameRateTracker
{
public:
    static uint32_t GetFrameNumber() { return SYS::GetFrameNumber(); }
};

} // namespace SYS
