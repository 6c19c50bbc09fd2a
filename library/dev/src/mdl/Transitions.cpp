/*
 * Starts, steps and ends the timed weight changes that blend animations in a mixer. The fade
 * functions read an animation's current weight, drop the fades already running on the same
 * animation and channel, and queue a new one from that weight. UpdateTransitions must then be
 * called with the time step: it advances the queued fades, lets them write their weights into the
 * mixer and deletes the finished ones. A fade-out that ends may also stop its clip. The list in
 * MixerTransitions is the shared state and owns its fades, so code that erases one also deletes
 * it.
 */
#include "library/dev/src/mdl/Transitions.h"

#include <algorithm>

#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"

namespace MDL {

SYS::Symbol AllChannel()
{
    // Built on the first call and kept, so later calls only copy the symbol.
    static const SYS::Symbol all = SYS::Symbol::FromCString("All");
    return all;
}

float Transition_ABC::GetProgress() const
{
    // A zero duration counts as complete, which avoids a division by zero; such a fade writes its
    // target at the first update.
    if (duration == 0.0f)
        return 1.0f;
    // Elapsed time can run past the duration, so the cap keeps the weight from overshooting its
    // target.
    return std::min(elapsed / duration, 1.0f);
}

float Transition_ABC::GetRemainingTime() const
{
    return std::max(duration - elapsed, 0.0f);
}

BasicFade::BasicFade(float duration, float startWeight, const SYS::Symbol& animation, bool fadeIn)
    : Transition_ABC(duration), startWeight(startWeight), animation(animation), fadeIn(fadeIn)
{
}

float BasicFade::ComputeWeight() const
{
    const float progress = GetProgress();
    const float target = fadeIn ? 1.0f : 0.0f;
    // Moves linearly from the start weight to the target, then applies the scale. A fade-out from
    // 0.8, halfway through with scale 0.5, gives 0.5 * (0.8 + 0.5 * (0 - 0.8)) = 0.2.
    return scale * (startWeight + progress * (target - startWeight));
}

void BasicFade::Apply(AnimationMixer_ABC& mixer) const
{
    mixer.SetWeight(animation, ComputeWeight());
}

bool BasicFade::IsOnAnimationAndChannel(const SYS::Symbol& name, const SYS::Symbol& channel) const
{
    return channel == AllChannel() && IsOnAnimation(name);
}

bool BasicFade::IsOnChannel(const SYS::Symbol& channel) const
{
    return channel == AllChannel();
}

BasicChannelFade::BasicChannelFade(float duration, float startWeight, const SYS::Symbol& animation, bool fadeIn,
                                   const SYS::Symbol& channel)
    : BasicFade(duration, startWeight, animation, fadeIn), channel(channel)
{
}

void BasicChannelFade::Apply(AnimationMixer_ABC& mixer) const
{
    mixer.SetWeightOnChannel(animation, channel, ComputeWeight());
}

bool BasicChannelFade::IsOnAnimationAndChannel(const SYS::Symbol& name, const SYS::Symbol& onChannel) const
{
    return name == animation && onChannel == channel;
}

void BasicChannelFade::SetScaleOnChannel(const SYS::Symbol& name, const SYS::Symbol& onChannel, float value)
{
    if (IsOnAnimationAndChannel(name, onChannel))
        scale = value;
}

MixerTransitions::~MixerTransitions()
{
    // The list holds owning raw pointers, so clearing it alone would free no fade.
    for (Transition_ABC* transition : transitions)
        delete transition;
    transitions.clear();
    times.clear();
}

namespace {

void StartClipForFadeIn(AnimationMixer_ABC& mixer, const SYS::Symbol& animation)
{
    AbstractClip* const clip = mixer.FindAnimation(animation);
    // A clip that stops at its end goes back to its start before Play; other clips go straight to
    // Play.
    if (mixer.AnimationStopsAtEnd(animation) && clip)
        clip->StopAndRewind();
    if (clip)
        clip->Play();
}

// Stops the clip behind a completed fade-out once nothing else needs it. The finished fade is
// still in the list at this point, hence the comparison that skips it.
void FinishTransition(MixerTransitions& set, const Transition_ABC& finished)
{
    if (finished.IsFadeIn())
        return;
    const SYS::Symbol animation = finished.GetAnimationName();
    // IsOnAnimation ignores channels, so a fade of the same animation on another channel also
    // keeps the clip from being stopped.
    for (const Transition_ABC* other : set.GetList())
        if (other != &finished && other->IsOnAnimation(animation))
            return;
    AnimationMixer_ABC& mixer = set.GetMixer();
    if (mixer.IsAnimationPlaying(animation))
        return;
    if (AbstractClip* const clip = mixer.FindAnimation(animation))
        clip->StopAndRewind();
}

} // namespace

void FadeInAnimation(MixerTransitions& set, float duration, const SYS::Symbol& animation)
{
    AnimationMixer_ABC& mixer = set.GetMixer();
    StartClipForFadeIn(mixer, animation);
    // Starting from the weight as it stands avoids a jump when an earlier fade is cut short.
    const float weight = mixer.GetWeight(animation);
    RemoveFades(set, animation, AllChannel());
    // At full weight there is nothing to add, but the earlier fades are already gone, so none of
    // them pulls the weight down again.
    if (weight < 1.0f)
        set.GetList().push_back(new BasicFade(duration, weight, animation, true));
}

void FadeOutAnimation(MixerTransitions& set, float duration, const SYS::Symbol& animation)
{
    const float weight = set.GetMixer().GetWeight(animation);
    RemoveFades(set, animation, AllChannel());
    if (weight > 0.0f)
        set.GetList().push_back(new BasicFade(duration, weight, animation, false));
}

void FadeInAnimationOnChannel(MixerTransitions& set, float duration, const SYS::Symbol& animation,
                              const SYS::Symbol& channel)
{
    AnimationMixer_ABC& mixer = set.GetMixer();
    StartClipForFadeIn(mixer, animation);
    const float weight = mixer.GetWeightOnChannel(animation, channel);
    RemoveFades(set, animation, channel);
    if (weight < 1.0f)
        set.GetList().push_back(new BasicChannelFade(duration, weight, animation, true, channel));
}

void FadeOutAnimationOnChannel(MixerTransitions& set, float duration, const SYS::Symbol& animation,
                               const SYS::Symbol& channel)
{
    const float weight = set.GetMixer().GetWeightOnChannel(animation, channel);
    RemoveFades(set, animation, channel);
    if (weight > 0.0f)
        set.GetList().push_back(new BasicChannelFade(duration, weight, animation, false, channel));
}

void RemoveFades(MixerTransitions& set, const SYS::Symbol& animation, const SYS::Symbol& channel)
{
    auto& list = set.GetList();
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->IsOnAnimationAndChannel(animation, channel)) {
            delete *it;
            // erase returns the following position; incrementing the erased iterator would be
            // undefined.
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

bool SetFadeScale(MixerTransitions& set, const SYS::Symbol& animation, const SYS::Symbol& channel, float weight)
{
    // Only the first matching fade takes the scale. False means that no fade runs there, so the
    // value was not stored.
    for (Transition_ABC* transition : set.GetList())
        if (transition->IsOnAnimationAndChannel(animation, channel)) {
            transition->SetScale(weight);
            return true;
        }
    return false;
}

void TransferChannelFades(MixerTransitions& set, const SYS::Symbol& source, const SYS::Symbol& destination)
{
    // Copying a channel onto itself would delete the fade being walked.
    if (source == destination)
        return;
    AnimationMixer_ABC& mixer = set.GetMixer();
    // The source's fades are taken first: removals below only touch the
    // destination, and fades appended there are not transferred again.
    std::vector<Transition_ABC*> walked;
    for (Transition_ABC* transition : set.GetList())
        if (transition->IsOnChannel(source))
            walked.push_back(transition);
    for (Transition_ABC* fade : walked) {
        const SYS::Symbol animation = fade->GetAnimationName();
        const float weight = mixer.GetWeightOnChannel(animation, destination);
        RemoveFades(set, animation, destination);
        // A copy is needed only while the destination still has some way to go towards the fade's
        // target.
        if ((fade->IsFadeIn() && weight < 1.0f) || (!fade->IsFadeIn() && weight > 0.0f)) {
            // The copy covers the time left, so both fades end together: 1.5 into a duration of 2,
            // it lasts 0.5. It starts from the destination's own weight.
            auto* const copy =
                new BasicChannelFade(fade->GetRemainingTime(), weight, animation, fade->IsFadeIn(), destination);
            copy->SetScale(fade->GetScale());
            set.GetList().push_back(copy);
        }
    }
}

void UpdateTransitions(MixerTransitions& set, float step)
{
    auto& list = set.GetList();
    // All the fades write their weights before any is finished, so FinishTransition questions a
    // mixer that already holds the final values.
    for (Transition_ABC* transition : list) {
        transition->AddTime(step);
        transition->Apply(set.GetMixer());
    }
    for (auto it = list.begin(); it != list.end();) {
        if (!(*it)->IsFinished()) {
            ++it;
            continue;
        }
        // This reads the fade, so it has to come before the delete.
        FinishTransition(set, **it);
        delete *it;
        it = list.erase(it);
    }
}

void SetTransitionTime(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b, float time)
{
    set.GetTimes()[a][b] = time;
}

void SetTransitionTimeBothWays(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b, float time)
{
    set.GetTimes()[a][b] = time;
    set.GetTimes()[b][a] = time;
}

float GetTransitionTime(const MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b)
{
    // The table is directional: a time stored only from b to a is not found here. Using find also
    // leaves the table unchanged for unknown pairs.
    const auto first = set.GetTimes().find(a);
    if (first != set.GetTimes().end()) {
        const auto second = first->second.find(b);
        if (second != first->second.end())
            return second->second;
    }
    return set.GetDefaultTime();
}

void CrossFadeAnimations(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b)
{
    const float duration = GetTransitionTime(set, a, b);
    // The order matters when a and b are the same animation: the fade-in then removes the fade-out
    // just queued, and the weight rises.
    FadeOutAnimation(set, duration, a);
    FadeInAnimation(set, duration, b);
}

void CrossFadeAnimationsOnChannel(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b,
                                  const SYS::Symbol& channel)
{
    const float duration = GetTransitionTime(set, a, b);
    FadeOutAnimationOnChannel(set, duration, a, channel);
    FadeInAnimationOnChannel(set, duration, b, channel);
}

void CrossFadeAnimationLists(MixerTransitions& set, const std::vector<SYS::Symbol>& fadeOut,
                             const std::vector<SYS::Symbol>& fadeIn)
{
    // The default is also the lower bound. With a default of 0.2 and pair times of 0.5 and 0.3,
    // everything fades over 0.5.
    float duration = set.GetDefaultTime();
    for (const SYS::Symbol& from : fadeOut)
        for (const SYS::Symbol& to : fadeIn)
            duration = std::max(duration, GetTransitionTime(set, from, to));
    for (const SYS::Symbol& name : fadeOut)
        FadeOutAnimation(set, duration, name);
    for (const SYS::Symbol& name : fadeIn)
        FadeInAnimation(set, duration, name);
}

} // namespace MDL
