#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "alpena/src/client/AnimationTree.h"

namespace LSD {
class PhysicElement;
}

namespace Alpena {

// Turns the skier's 25 animation inputs into one weight a clip of the
// skier model's mixer, through a fixed blend tree.
class SkierAnimationsManager
{
public:
    enum Input : std::size_t {
        Resting, RestingTurn, Lean, FootSlope, Load, PreStart, Start, SuperStart, PolePush, Acceleration,
        Schuss, Deadening, SlowDown, Backward, Flying, TakeOff, Landing, FrontFall, FrontLowSpeedFall, BackFall,
        Won, Lost, GateMissed, NearMissLeft, NearMissRight,
        kInputCount
    };

    // The mixer is the skier model's, looked up each frame (the model may load later).
    explicit SkierAnimationsManager(LSD::PhysicElement* skier = nullptr);
    virtual ~SkierAnimationsManager() = default;
    SkierAnimationsManager(const SkierAnimationsManager&) = delete;
    SkierAnimationsManager& operator=(const SkierAnimationsManager&) = delete;

    AnimationPower& Get(Input input) { return powers[input]; }
    const AnimationPower& Get(Input input) const { return powers[input]; }
    void Set(Input input, float value) { powers[input].Set(value); }
    float GetValue(Input input) const { return powers[input].GetValue(); }

    // The tree's weights, then the mixer advances by dt seconds and blends
    // the pose; the frame's changes are consumed.
    void Update(float dt);
    // Every power to 0; every clip's next weight is applied at once.
    void Reset();

    const AnimationTree& GetTree() const { return *tree; }
    MDL::AnimationMixer_ABC* GetMixer() const;
    // In place of the skier model's (tools and tests).
    void SetMixer(MDL::AnimationMixer_ABC* value) { mixer = value; }
    // The engine's last frame in milliseconds by default.
    void SetFrameTimeSource(std::function<std::uint32_t()> source) { frameTime = std::move(source); }

protected:
    virtual void BuildTree();

private:
    LSD::PhysicElement* skier;
    MDL::AnimationMixer_ABC* mixer = nullptr;
    std::function<std::uint32_t()> frameTime;
    std::unique_ptr<AnimationTree> tree;
    std::array<AnimationPower, kInputCount> powers;
};

} // namespace Alpena
