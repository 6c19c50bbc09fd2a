#pragma once

#include <array>
#include <cstddef>

namespace Alpena {

// One animation input of the skier: its value and whether it changed this frame.
class AnimationPower
{
public:
    virtual ~AnimationPower() = default;

    float GetValue() const { return value; }
    bool IsChanged() const { return changed; }
    // Marks the power when the value differs; a mark already set stays.
    void Set(float newValue)
    {
        if (newValue != value)
            changed = true;
        value = newValue;
    }
    void ClearChanged() { changed = false; }

private:
    float value = 0.0f;
    bool changed = true;
};

// Turns the skier's physical state into animation weights.
class SkierAnimationsManager
{
public:
    enum Input : std::size_t {
        Resting, RestingTurn, Lean, FootSlope, Load, PreStart, Start, SuperStart, PolePush, Acceleration,
        Schuss, Deadening, SlowDown, Backward, Flying, TakeOff, Landing, FrontFall, FrontLowSpeedFall, BackFall,
        Won, Lost, GateMissed, NearMissLeft, NearMissRight,
        kInputCount
    };

    SkierAnimationsManager() = default;
    virtual ~SkierAnimationsManager() = default;
    SkierAnimationsManager(const SkierAnimationsManager&) = delete;
    SkierAnimationsManager& operator=(const SkierAnimationsManager&) = delete;

    AnimationPower& Get(Input input) { return powers[input]; }
    const AnimationPower& Get(Input input) const { return powers[input]; }
    void Set(Input input, float value) { powers[input].Set(value); }
    float GetValue(Input input) const { return powers[input].GetValue(); }

    // Advances by dt seconds; the frame's changes are consumed.
    void Update(float dt);
    // Back to fresh powers.
    void Reset();

private:
    std::array<AnimationPower, kInputCount> powers;
};

} // namespace Alpena
