#pragma once

#include <cstdint>

namespace WLD {

// The frame number behind the memory of recent visibility: a 32-bit counter
// from 0 at start, advanced once a frame by the render loop.
class FrameCounter
{
public:
    static uint32_t GetFrameNumber();
    static void SetFrameNumber(uint32_t value);
    static void NextFrame();
};

} // namespace WLD
