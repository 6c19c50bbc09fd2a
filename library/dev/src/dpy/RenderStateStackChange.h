#pragma once

#include <cstdint>

#include "dpy/Blend.h"

namespace DPY {
namespace Helper {

// Set without saving. 255 means no alpha test.
void ApplyAlphaTest(uint32_t reference);
void ApplyBlending(Blend::Mode source, Blend::Mode destination);

// Each remembers the state it changes and sets it back when it ends; they
// nest like a stack and end in reverse order.
class AlphaTestStackChange
{
public:
    explicit AlphaTestStackChange(uint32_t reference);
    virtual ~AlphaTestStackChange();
    AlphaTestStackChange(const AlphaTestStackChange&) = delete;
    AlphaTestStackChange& operator=(const AlphaTestStackChange&) = delete;

private:
    uint32_t previous;
};

class BlendingStackChange
{
public:
    BlendingStackChange(Blend::Mode source, Blend::Mode destination);
    virtual ~BlendingStackChange();
    BlendingStackChange(const BlendingStackChange&) = delete;
    BlendingStackChange& operator=(const BlendingStackChange&) = delete;

private:
    Blend::Mode previousSource;
    Blend::Mode previousDestination;
};

} // namespace Helper
} // namespace DPY
