/*
 * Describes timed weight changes for an animation mixer and the set that holds them while they
 * run. The free functions queue fades in a MixerTransitions, and UpdateTransitions adds time to
 * them and calls Apply, which writes the weight through the mixer interface. The abstract base
 * keeps the clock, while the derived classes decide which weight is written and which animation
 * and channel a fade answers to. Those answers are how fades are found again to be replaced,
 * scaled or copied to another channel.
 */
#pragma once

#include <list>
#include <map>
#include <vector>

#include "library/dev/src/sys/Symbol.h"

namespace MDL {

class AnimationMixer_ABC;

// One running change of a mixer weight.
class Transition_ABC
{
public:
    explicit Transition_ABC(float duration) : duration(duration) {}
    // Virtual because fades are deleted through pointers to this base.
    virtual ~Transition_ABC() = default;

    virtual void Apply(AnimationMixer_ABC& mixer) const = 0;
    // Matches by animation alone, whatever the channel; the end of a fade-out uses it to see
    // whether another fade still involves the clip.
    virtual bool IsOnAnimation(const SYS::Symbol& name) const = 0;
    virtual bool IsOnAnimationAndChannel(const SYS::Symbol& name, const SYS::Symbol& channel) const = 0;
    virtual bool IsOnChannel(const SYS::Symbol& channel) const = 0;
    virtual void SetScale(float value) = 0;
    virtual float GetScale() const = 0;
    virtual bool IsFadeIn() const = 0;
    virtual SYS::Symbol GetAnimationName() const = 0;

    // The sum is not capped here; GetProgress and GetRemainingTime do the limiting.
    void AddTime(float step) { elapsed += step; }
    // A duration of zero is finished from the start, but UpdateTransitions applies a fade before
    // it tests this, so the target still gets written.
    bool IsFinished() const { return duration <= elapsed; }
    float GetProgress() const;
    float GetRemainingTime() const;

private:
    float elapsed = 0.0f;
    float duration;
};

// Fades a weight of the plain mixer, or of the channel "All".
class BasicFade : public Transition_ABC
{
public:
    BasicFade(float duration, float startWeight, const SYS::Symbol& animation, bool fadeIn);

    void Apply(AnimationMixer_ABC& mixer) const override;
    bool IsOnAnimation(const SYS::Symbol& name) const override { return name == animation; }
    // A plain fade answers only to the channel "All", which lets one set of functions serve plain
    // and channel fades alike.
    bool IsOnAnimationAndChannel(const SYS::Symbol& name, const SYS::Symbol& channel) const override;
    bool IsOnChannel(const SYS::Symbol& channel) const override;
    void SetScale(float value) override { scale = value; }
    float GetScale() const override { return scale; }
    bool IsFadeIn() const override { return fadeIn; }
    SYS::Symbol GetAnimationName() const override { return animation; }

protected:
    float ComputeWeight() const;

    // The mixer weight when the fade was made; progress is measured from here, not from the weight
    // of the previous step.
    float startWeight;
    // Multiplies the faded weight, target included: a fade-in with scale 0.5 ends at 0.5.
    float scale = 1.0f;
    SYS::Symbol animation;
    bool fadeIn;
};

// Fades a weight on one channel of a channel mixer.
class BasicChannelFade : public BasicFade
{
public:
    BasicChannelFade(float duration, float startWeight, const SYS::Symbol& animation, bool fadeIn,
                     const SYS::Symbol& channel);

    void Apply(AnimationMixer_ABC& mixer) const override;
    bool IsOnAnimationAndChannel(const SYS::Symbol& name, const SYS::Symbol& channel) const override;
    bool IsOnChannel(const SYS::Symbol& value) const override { return value == channel; }
    // Unlike SetScale, this leaves the scale alone unless both the animation and the channel
    // match.
    void SetScaleOnChannel(const SYS::Symbol& name, const SYS::Symbol& onChannel, float value);

private:
    SYS::Symbol channel;
};

// The running fades of a mixer and its table of preferred transition times.
class MixerTransitions
{
public:
    using Times = std::map<SYS::Symbol, std::map<SYS::Symbol, float>>;

    explicit MixerTransitions(AnimationMixer_ABC& mixer) : mixer(mixer) {}
    ~MixerTransitions();
    // Two copies would both delete the same fades.
    MixerTransitions(const MixerTransitions&) = delete;
    MixerTransitions& operator=(const MixerTransitions&) = delete;

    AnimationMixer_ABC& GetMixer() const { return mixer; }
    // Gives direct access to owned pointers: what is pushed must come from new, and what is erased
    // must be deleted by the caller.
    std::list<Transition_ABC*>& GetList() { return transitions; }
    const std::list<Transition_ABC*>& GetList() const { return transitions; }
    bool IsEmpty() const { return transitions.empty(); }
    Times& GetTimes() { return times; }
    const Times& GetTimes() const { return times; }
    float GetDefaultTime() const { return defaultTime; }
    void SetDefaultTime(float value) { defaultTime = value; }

private:
    std::list<Transition_ABC*> transitions;
    // Held by reference and not owned, so the mixer must outlive any use of the set.
    AnimationMixer_ABC& mixer;
    // The outer key is the animation being left and the inner key the one being entered.
    Times times;
    // Used for pairs that have no entry in the table; zero makes their cross-fades complete at the
    // next update.
    float defaultTime = 0.0f;
};

// The name of the channel that covers every bone.
SYS::Symbol AllChannel();

void FadeInAnimation(MixerTransitions& set, float duration, const SYS::Symbol& animation);
void FadeOutAnimation(MixerTransitions& set, float duration, const SYS::Symbol& animation);
void FadeInAnimationOnChannel(MixerTransitions& set, float duration, const SYS::Symbol& animation,
                              const SYS::Symbol& channel);
void FadeOutAnimationOnChannel(MixerTransitions& set, float duration, const SYS::Symbol& animation,
                               const SYS::Symbol& channel);
void RemoveFades(MixerTransitions& set, const SYS::Symbol& animation, const SYS::Symbol& channel);
bool SetFadeScale(MixerTransitions& set, const SYS::Symbol& animation, const SYS::Symbol& channel, float weight);
// Replaces the destination's fades only for animations that are fading on the source; its other
// fades stay.
void TransferChannelFades(MixerTransitions& set, const SYS::Symbol& source, const SYS::Symbol& destination);
// The step must be in the same unit as the fade durations.
void UpdateTransitions(MixerTransitions& set, float step);
void SetTransitionTime(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b, float time);
void SetTransitionTimeBothWays(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b, float time);
float GetTransitionTime(const MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b);
void CrossFadeAnimations(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b);
void CrossFadeAnimationsOnChannel(MixerTransitions& set, const SYS::Symbol& a, const SYS::Symbol& b,
                                  const SYS::Symbol& channel);
// Every animation of fadeIn faded in and every one of fadeOut faded out over
// one duration: the longest transition time from a faded-out animation to a
// faded-in one.
void CrossFadeAnimationLists(MixerTransitions& set, const std::vector<SYS::Symbol>& fadeOut,
                             const std::vector<SYS::Symbol>& fadeIn);

} // namespace MDL
