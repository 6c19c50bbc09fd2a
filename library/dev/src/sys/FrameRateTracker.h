#pragma once

#include <cstdint>

namespace SYS {

// The frame count of the program: 0 at start, one more every frame the game
// engine renders. Memories of recent frames (the world's visibility) count
// their age in it.
class FrameRateTracker
{
public:
    static uint32_t GetFrameNumber();
    static void NextFrame();
    // For tests that need a given frame.
    static void SetFrameNumber(uint32_t value);
};

} // namespace SYS
