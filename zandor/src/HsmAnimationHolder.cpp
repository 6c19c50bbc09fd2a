/*
 * Animation calls by name become calls by symbol on one element, and many are passed on to the
 * elements attached to it. Update advances the clips and FinishUpdate then computes the poses, so
 * they belong in that order. Fades and weights reach the attached elements, while direct changes
 * of speed, time and progression go to the main element alone. Without an element, setters do
 * nothing and the getters of animation state return false, 0 or -1.
 */
#include "zandor/src/HsmAnimationHolder.h"

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/ChannelMixer.h"
#include "library/dev/src/mdl/Model.h"

namespace Zandor {

namespace {

SYS::Symbol ToSymbol(const std::string& name)
{
    return SYS::Symbol::FromString(name);
}

// Attached elements that play an animation of that name.
template <class Visit>
void ForAttachedHaving(LSD::Element* element, SYS::Symbol clip, Visit visit)
{
    if (!element)
        return;
    // Null entries and elements that lack the clip are passed over, so visit can use its argument
    // without testing either.
    for (LSD::Element* attached : element->GetAttachedElements())
        if (attached && attached->IsValidBlendAnimName(clip))
            visit(*attached);
}

} // namespace

void HsmAnimationHolder::Update(float elapsedSeconds)
{
    if (!element)
        return;
    element->AnimateAllBlendAnims(elapsedSeconds);
    // Attached elements get the same elapsed time as the main one; null entries in the list are
    // skipped.
    for (LSD::Element* attached : element->GetAttachedElements())
        if (attached)
            attached->AnimateAllBlendAnims(elapsedSeconds);
}

void HsmAnimationHolder::FinishUpdate()
{
    if (!element)
        return;
    element->ComputeBlendAnim();
    for (LSD::Element* attached : element->GetAttachedElements())
        if (attached)
            attached->ComputeBlendAnim();
}

void HsmAnimationHolder::SetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim, float time)
{
    if (!element)
        return;
    const SYS::Symbol from = ToSymbol(fromAnim);
    const SYS::Symbol to = ToSymbol(toAnim);
    element->SetAnimTransitionTime(from, to, time);
    // The helper tests the first clip and the visitor the second, so a transition is set only
    // where both exist. An attached element that knows "run" but not "jump" is left alone.
    ForAttachedHaving(element, from, [&](LSD::Element& attached) {
        if (attached.IsValidBlendAnimName(to))
            attached.SetAnimTransitionTime(from, to, time);
    });
}

bool HsmAnimationHolder::IsValidBlendAnimName(const std::string& anim)
{
    // Only the main element is asked: a clip that just an attached element has gives false.
    return element && element->IsValidBlendAnimName(ToSymbol(anim));
}

float HsmAnimationHolder::GetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim)
{
    // A missing element gives 0 here, not the -1 of the speed, time and duration getters.
    return element ? element->GetAnimTransitionTime(ToSymbol(fromAnim), ToSymbol(toAnim)) : 0.0f;
}

void HsmAnimationHolder::SetAnimWeight(const std::string& anim, float weight)
{
    if (!element)
        return;
    const SYS::Symbol clip = ToSymbol(anim);
    element->SetBlendAnimWeight(clip, weight);
    ForAttachedHaving(element, clip, [&](LSD::Element& attached) { attached.SetBlendAnimWeight(clip, weight); });
}

void HsmAnimationHolder::SetAnimWeightOnChannel(const std::string& anim, const std::string& channel, float weight)
{
    if (!element)
        return;
    const SYS::Symbol clip = ToSymbol(anim);
    element->SetBlendAnimWeightOnChannel(clip, ToSymbol(channel), weight);
    ForAttachedHaving(element, clip, [&](LSD::Element& attached) { attached.SetBlendAnimWeight(clip, weight); });
}

void HsmAnimationHolder::SetAnimBlendParameter(const std::string& anim, float value)
{
    if (!element)
        return;
    const SYS::Symbol clip = ToSymbol(anim);
    // The value goes straight to the mixer, past the element's SetBlendAnimWeight. GetAnimWeight
    // asks this same mixer for the clip's weight.
    if (MDL::AnimationMixer_ABC* const mixer = element->GetMixer())
        mixer->SetWeight(clip, value);
    // There is no test of the clip's name here, unlike in ForAttachedHaving: each attached mixer
    // is handed the value.
    for (LSD::Element* attached : element->GetAttachedElements())
        if (MDL::AnimationMixer_ABC* const mixer = attached ? attached->GetMixer() : nullptr)
            mixer->SetWeight(clip, value);
}

void HsmAnimationHolder::SetAnimSpeed(const std::string& anim, float speed)
{
    // Attached elements are not told, so a clip they share with the main element keeps its own
    // speed there.
    if (element)
        element->SetAnimSpeed(ToSymbol(anim), speed);
}

float HsmAnimationHolder::GetAnimSpeed(const std::string& anim)
{
    return element ? element->GetAnimSpeed(ToSymbol(anim)) : -1.0f;
}

float HsmAnimationHolder::GetAnimProgression(const std::string& anim)
{
    return element ? element->GetBlendAnimProgression(ToSymbol(anim)) : -1.0f;
}

void HsmAnimationHolder::SetAnimProgression(const std::string& anim, float progression)
{
    if (element)
        element->SetBlendAnimProgression(ToSymbol(anim), progression);
}

void HsmAnimationHolder::SetAnimTime(const std::string& anim, float time)
{
    if (element)
        element->SetBlendAnimTime(ToSymbol(anim), time);
}

float HsmAnimationHolder::GetAnimDuration(const std::string& anim)
{
    return element ? element->GetBlendAnimDuration(ToSymbol(anim)) : -1.0f;
}

float HsmAnimationHolder::GetAnimTime(const std::string& anim)
{
    return element ? element->GetBlendAnimTime(ToSymbol(anim)) : -1.0f;
}

void HsmAnimationHolder::ResetAnim(const std::string& anim)
{
    if (element)
        element->StopBlendAnim(ToSymbol(anim));
}

void HsmAnimationHolder::FadeOutAnimOnChannel(const std::string& anim, float duration, const std::string& channel)
{
    if (!element)
        return;
    const SYS::Symbol clip = ToSymbol(anim);
    element->AddAnimFadeOut(clip, ToSymbol(channel), duration);
    // The same duration is used as on the main element, so both fades are asked to last equally
    // long.
    ForAttachedHaving(element, clip, [&](LSD::Element& attached) { attached.AddAnimFadeOut(clip, duration); });
}

void HsmAnimationHolder::FadeOutAnim(const std::string& anim, float duration)
{
    if (!element)
        return;
    const SYS::Symbol clip = ToSymbol(anim);
    element->AddAnimFadeOut(clip, duration);
    ForAttachedHaving(element, clip, [&](LSD::Element& attached) { attached.AddAnimFadeOut(clip, duration); });
}

void HsmAnimationHolder::FadeInAttached(SYS::Symbol clip, float duration)
{
    // Both callers return early without an element, so it is used here without a test. A new
    // caller must do the same.
    const MDL::AnimationMixer_ABC* const mixer = element->GetMixer();
    // This follows GetAnimWeight: a clip the mixer does not hold counts as 0, and -1 stands for no
    // mixer.
    const float weight = mixer ? (mixer->GetAnimation(clip) ? mixer->GetWeight(clip) : 0.0f) : -1.0f;
    const float time = element->GetBlendAnimTime(clip);
    ForAttachedHaving(element, clip, [&](LSD::Element& attached) {
        // The fade is added before the mixer is asked whether the clip plays, so that answer
        // already takes the new fade into account.
        attached.AddAnimFadeIn(clip, duration);
        if (MDL::AnimationMixer_ABC* const own = attached.GetMixer()) {
            own->SetWeight(clip, weight);
            // The time is set only on a clip that is playing. If the player's clip stands at 0.4,
            // the attached one is moved to 0.4 too.
            if (own->IsAnimationPlaying(clip))
                attached.SetBlendAnimTime(clip, time);
        }
    });
}

void HsmAnimationHolder::FadeInAnimOnChannel(const std::string& anim, float duration, const std::string& channel)
{
    if (!element)
        return;
    const SYS::Symbol clip = ToSymbol(anim);
    // The main element must start its fade first, since FadeInAttached then reads the clip's
    // weight and time from it.
    element->AddAnimFadeIn(clip, ToSymbol(channel), duration);
    FadeInAttached(clip, duration);
}

void HsmAnimationHolder::FadeInAnim(const std::string& anim, float duration)
{
    if (!element)
        return;
    const SYS::Symbol clip = ToSymbol(anim);
    element->AddAnimFadeIn(clip, duration);
    FadeInAttached(clip, duration);
}

float HsmAnimationHolder::GetAnimWeight(const std::string& anim)
{
    const MDL::AnimationMixer_ABC* const mixer = element ? element->GetMixer() : nullptr;
    if (!mixer)
        return -1.0f;
    const SYS::Symbol clip = ToSymbol(anim);
    // An answer of 0 can mean a clip the mixer does not hold or one that it holds with no weight.
    return mixer->GetAnimation(clip) ? mixer->GetWeight(clip) : 0.0f;
}

SYS::Symbol HsmAnimationHolder::GetAnimSymbol(const std::string& name)
{
    return ToSymbol(name);
}

void HsmAnimationHolder::ClearChannel(const std::string& channel)
{
    // The cast gives null both for a missing mixer and for one of another kind, so a single test
    // covers them. Attached elements are not touched.
    if (auto* const mixer = element ? dynamic_cast<MDL::ChannelMixer*>(element->GetMixer()) : nullptr)
        mixer->ClearChannel(ToSymbol(channel));
}

void HsmAnimationHolder::CopyChannelAnims(const std::string& fromChannel, const std::string& toChannel)
{
    if (auto* const mixer = element ? dynamic_cast<MDL::ChannelMixer*>(element->GetMixer()) : nullptr)
        mixer->CopyChannelAnimsToChannel(ToSymbol(fromChannel), ToSymbol(toChannel));
}

} // namespace Zandor
