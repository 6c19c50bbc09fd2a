/*
 * Turns animation powers into clip weights on the mixer, once per frame. Update gives each
 * component its power's share of the sum; groups multiply the weight they receive by the factors
 * of their own power and pass the products down to the clips. A clip used in several places is
 * shared through proxies and adds up what its users give, so every node has to hand on a weight
 * each frame, even an unchanged or zero one.
 */
#include "alpena/src/client/AnimationTree.h"

#include <cmath>

#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"

namespace Alpena {

namespace {

// [0, 1]; an undefined value counts as 0 so that no NaN reaches the mixer.
float UnitClamp(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

} // namespace

std::unique_ptr<AnimationComponent> SingleAnimation::Clone()
{
    // The new user is counted first, as the proxy takes over a count instead of adding one.
    ++users;
    return std::make_unique<SingleAnimationProxy>(this);
}

void SingleAnimation::SetWeight(const AnimationFrame& frame, float weight)
{
    accumulated += weight;
    ++contributions;
    // With two users giving 0.3 and 0.2, the first call stops here and the second makes target
    // 0.5. A user that skipped its call would hold the clip back.
    if (contributions < users)
        return;
    target = accumulated;
    accumulated = 0.0f;
    contributions = 0;
    Apply(frame);
}

void SingleAnimation::Apply(const AnimationFrame& frame)
{
    const float previous = applied;
    MDL::AbstractClip* const found = frame.mixer.FindAnimation(clip);
    if (firstFrame) {
        applied = target;
        firstFrame = false;
    } else {
        const float gap = target - previous;
        // The clip reports seconds, the engine's frame milliseconds.
        const float lengthMs = found ? found->GetDuration() * 1000.0f : 0.0f;
        // The step is the gap times the frame's part of the clip length: from 0 to 1 with a 2 s
        // clip and 100 ms frames, applied becomes 0.05, then 0.0975. Without a clip or a length it
        // is the whole gap, which also avoids dividing by zero.
        const float step = lengthMs > 0.0f ? gap * static_cast<float>(frame.frameMs) / lengthMs : gap;
        applied = std::fabs(step) >= std::fabs(gap) ? target : previous + step;
    }
    applied = UnitClamp(applied);
    // A clip the model does not have is never weighted nor rewound.
    if (!found)
        return;
    frame.mixer.SetTrackWeight(clip, applied);
    if (applied > 0.0f && !frame.mixer.IsAnimationPlaying(clip)) {
        found->Play();
    } else if (applied == 0.0f && previous > 0.0f) {
        // Testing previous limits the pause and rewind to the frame in which the weight reaches 0;
        // a later Play starts from the beginning.
        found->Pause();
        found->SetTime(0.0f);
    }
}

SingleAnimationProxy::~SingleAnimationProxy()
{
    if (--animation->users == 0)
        delete animation;
}

void SingleAnimationProxy::SetWeight(const AnimationFrame& frame, float weight)
{
    lastWeight = weight;
    animation->SetWeight(frame, weight);
}

void AnimationBaseGroup::SetWeight(const AnimationFrame& frame, float weight)
{
    if (NeedsUpdate(weight)) {
        float factors[3] = {0.0f, 0.0f, 0.0f};
        // A weight of 0.5 with factors 0.25 and 0.75 gives the children 0.125 and 0.375.
        Blend(power.GetValue(), factors);
        for (std::size_t i = 0; i < children.size(); ++i)
            children[i]->SetWeight(frame, weight * factors[i]);
    } else {
        // The same weights again: shared clips still get every contribution.
        for (const auto& child : children)
            child->SetWeight(frame, child->GetWeight());
    }
    lastWeight = weight;
}

void AnimationBaseGroup::Reset()
{
    for (const auto& child : children)
        child->Reset();
}

AnimationBaseGroup::Children AnimationBaseGroup::CloneChildren() const
{
    Children clones;
    for (const auto& child : children)
        clones.push_back(child->Clone());
    return clones;
}

DualAnimationGroup::DualAnimationGroup(const AnimationPower& power, std::unique_ptr<AnimationComponent> a,
                                       std::unique_ptr<AnimationComponent> b)
    : AnimationBaseGroup(power)
{
    children.push_back(std::move(a));
    children.push_back(std::move(b));
}

std::unique_ptr<AnimationComponent> DualAnimationGroup::Clone()
{
    Children clones = CloneChildren();
    return std::make_unique<DualAnimationGroup>(power, std::move(clones[0]), std::move(clones[1]));
}

void DualAnimationGroup::Blend(float value, float* factors) const
{
    factors[0] = UnitClamp(value);
    factors[1] = UnitClamp(1.0f - value);
}

TripleAnimationGroup::TripleAnimationGroup(const AnimationPower& power, std::unique_ptr<AnimationComponent> a,
                                           std::unique_ptr<AnimationComponent> b,
                                           std::unique_ptr<AnimationComponent> c)
    : AnimationBaseGroup(power)
{
    children.push_back(std::move(a));
    children.push_back(std::move(b));
    children.push_back(std::move(c));
}

std::unique_ptr<AnimationComponent> TripleAnimationGroup::Clone()
{
    Children clones = CloneChildren();
    return std::make_unique<TripleAnimationGroup>(power, std::move(clones[0]), std::move(clones[1]),
                                                  std::move(clones[2]));
}

void TripleAnimationGroup::Blend(float value, float* factors) const
{
    // -0.25 gives 0.25, 0.75 and 0. The factors sum to 1 within [-1, 1]; beyond it one outer child
    // gets everything.
    factors[0] = UnitClamp(-value);
    factors[1] = UnitClamp(1.0f - std::fabs(value));
    factors[2] = UnitClamp(value);
}

void AnimationTree::AddComponent(const AnimationPower& power, std::unique_ptr<AnimationComponent> component)
{
    // The address is kept, so the power has to outlive the tree's updates; powers[i] belongs to
    // components[i].
    powers.push_back(&power);
    components.push_back(std::move(component));
}

void AnimationTree::Update(MDL::AnimationMixer_ABC& mixer, std::uint32_t frameMs)
{
    const AnimationFrame frame{mixer, frameMs};
    float total = 0.0f;
    for (const AnimationPower* power : powers)
        total += power->GetValue();
    // Powers 1 and 3 give weights 0.25 and 0.75. With a sum of 0 the components are still called,
    // so that shared clips get all their contributions.
    for (std::size_t i = 0; i < components.size(); ++i)
        components[i]->SetWeight(frame, total != 0.0f ? powers[i]->GetValue() / total : 0.0f);
    if (rest) {
        const float left = 1.0f - total;
        rest->SetWeight(frame, left < 0.0f ? 0.0f : left > 1.0f ? 1.0f : left);
    }
}

void AnimationTree::Reset()
{
    for (const auto& component : components)
        component->Reset();
    if (rest)
        rest->Reset();
}

} // namespace Alpena
