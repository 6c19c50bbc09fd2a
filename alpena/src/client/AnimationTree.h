#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/dev/src/sys/Symbol.h"

namespace MDL {
class AnimationMixer_ABC;
}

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
    // Back to 0, marked when that is a change.
    void Clear()
    {
        changed = changed || value != 0.0f;
        value = 0.0f;
    }

private:
    float value = 0.0f;
    bool changed = true;
};

// What the weights of one frame go to: the model's mixer and the length of
// the engine's last frame, by which the clip weights close their gaps.
struct AnimationFrame
{
    MDL::AnimationMixer_ABC& mixer;
    std::uint32_t frameMs;
};

// A node of the blend tree.
class AnimationComponent
{
public:
    virtual ~AnimationComponent() = default;
    // A node that plays the same clips (shares them).
    virtual std::unique_ptr<AnimationComponent> Clone() = 0;
    virtual float GetWeight() const = 0;
    virtual void SetWeight(const AnimationFrame& frame, float weight) = 0;
    // The next weight is applied without smoothing.
    virtual void Reset() = 0;
};

// One clip of the mixer. Its weight is the sum of what all its users give it
// in a frame; it is applied once the last of them has.
class SingleAnimation : public AnimationComponent
{
public:
    explicit SingleAnimation(const SYS::Symbol& clip) : clip(clip) {}

    // Raises the user count; the proxy plays this clip. A clip meant to be
    // shared is itself held by a proxy, so that it lives as long as its users.
    std::unique_ptr<AnimationComponent> Clone() override;
    float GetWeight() const override { return target; }
    void SetWeight(const AnimationFrame& frame, float weight) override;
    void Reset() override { firstFrame = true; }

    const SYS::Symbol& GetClip() const { return clip; }
    std::uint8_t GetUserCount() const { return users; }
    float GetAppliedWeight() const { return applied; }

private:
    friend class SingleAnimationProxy;

    void Apply(const AnimationFrame& frame);

    SYS::Symbol clip;
    float target = 0.0f;
    float accumulated = 0.0f;
    float applied = 0.0f;
    std::uint8_t users = 1;
    std::uint8_t contributions = 0;
    bool firstFrame = true;
};

// One user of a shared clip. It holds one of the clip's user counts: the
// last proxy to go deletes the clip.
class SingleAnimationProxy : public AnimationComponent
{
public:
    // Takes over one user count of the animation (its first one for a new clip).
    explicit SingleAnimationProxy(SingleAnimation* animation) : animation(animation) {}
    ~SingleAnimationProxy() override;
    SingleAnimationProxy(const SingleAnimationProxy&) = delete;
    SingleAnimationProxy& operator=(const SingleAnimationProxy&) = delete;

    std::unique_ptr<AnimationComponent> Clone() override { return animation->Clone(); }
    // Its own contribution, not the clip's sum.
    float GetWeight() const override { return lastWeight; }
    void SetWeight(const AnimationFrame& frame, float weight) override;
    void Reset() override { animation->Reset(); }

    const SingleAnimation& GetAnimation() const { return *animation; }

private:
    SingleAnimation* animation;
    float lastWeight = 0.0f;
};

// A blend steered by one power (shared, not owned).
class AnimationBaseGroup : public AnimationComponent
{
public:
    explicit AnimationBaseGroup(const AnimationPower& power) : power(power) {}

    float GetWeight() const override { return lastWeight; }
    void SetWeight(const AnimationFrame& frame, float weight) override;
    void Reset() override;
    virtual bool NeedsUpdate(float weight) const { return power.IsChanged() || weight != lastWeight; }

protected:
    using Children = std::vector<std::unique_ptr<AnimationComponent>>;
    // The children's factors for the power's value.
    virtual void Blend(float value, float* factors) const = 0;
    Children CloneChildren() const;

    const AnimationPower& power;
    Children children;

private:
    float lastWeight = 0.0f;
};

// A gets clamp(p), B clamp(1 - p).
class DualAnimationGroup : public AnimationBaseGroup
{
public:
    DualAnimationGroup(const AnimationPower& power, std::unique_ptr<AnimationComponent> a,
                       std::unique_ptr<AnimationComponent> b);

    std::unique_ptr<AnimationComponent> Clone() override;

protected:
    void Blend(float value, float* factors) const override;
};

// A gets clamp(-p), B clamp(1 - |p|), C clamp(p): -1, 0 and +1 select A, B and C.
class TripleAnimationGroup : public AnimationBaseGroup
{
public:
    TripleAnimationGroup(const AnimationPower& power, std::unique_ptr<AnimationComponent> a,
                         std::unique_ptr<AnimationComponent> b, std::unique_ptr<AnimationComponent> c);

    std::unique_ptr<AnimationComponent> Clone() override;

protected:
    void Blend(float value, float* factors) const override;
};

// Components share the weight by their powers; what they leave goes to the
// rest component.
class AnimationTree
{
public:
    AnimationTree() = default;
    virtual ~AnimationTree() = default;
    AnimationTree(const AnimationTree&) = delete;
    AnimationTree& operator=(const AnimationTree&) = delete;

    void AddComponent(const AnimationPower& power, std::unique_ptr<AnimationComponent> component);
    void SetRestComponent(std::unique_ptr<AnimationComponent> component) { rest = std::move(component); }

    virtual void Update(MDL::AnimationMixer_ABC& mixer, std::uint32_t frameMs);
    virtual void Reset();

    std::size_t GetComponentCount() const { return components.size(); }
    const AnimationComponent& GetComponent(std::size_t i) const { return *components[i]; }
    const AnimationComponent* GetRestComponent() const { return rest.get(); }

private:
    std::vector<std::unique_ptr<AnimationComponent>> components;
    std::vector<const AnimationPower*> powers;
    std::unique_ptr<AnimationComponent> rest;
};

} // namespace Alpena
