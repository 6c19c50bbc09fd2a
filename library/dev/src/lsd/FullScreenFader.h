#pragma once

#include <array>
#include <cstdint>

#include "platform/luaplus/LuaObject.h"

namespace LSD {

// A colour laid over the whole screen, going from a start to an end colour
// over a duration, then calling a script function once.
class FullScreenFader
{
public:
    using Colour = std::array<float, 4>; // red, green, blue, alpha in 0..1

    static constexpr float kInactive = -1.0f;

    // Progress 0: starts at the next update.
    void Start(const Colour& from, const Colour& to, uint32_t durationMs, const LuaPlus::LuaObject& onEnd);
    // A fade of duration 0 ends here whatever dt is.
    void Update(float dtMs);
    // Nothing while inactive; else one quad at the screen size.
    void Render(int32_t width, int32_t height) const;

    bool IsActive() const { return progress != kInactive; }
    float GetProgress() const { return progress; }
    // Start + (end - start) * progress, per component.
    Colour GetCurrentColour() const;
    // The colour packed as ARGB.
    uint32_t GetCurrentArgb() const;
    static Colour FromArgb(uint32_t argb);

private:
    float progress = kInactive;
    float duration = 0.0f;
    LuaPlus::LuaObject callback;
    Colour startColour{0.0f, 0.0f, 0.0f, 0.0f};
    Colour endColour{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace LSD
