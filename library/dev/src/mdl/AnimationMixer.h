/*
 * Keeps named clips with weights for one model and defines how they mix into a single posture. The
 * abstract base holds what mixers share: the model pointer, the mixed posture and the running
 * transitions, while the concrete mixer adds the map from name to track. Weights come in directly
 * or through the track setters, which consult the transitions first. A state object carries
 * weights, times and speeds out of a mixer and back, so it has to be created, saved and restored
 * through the same kind of mixer.
 */
#pragma once

#include <map>
#include <set>
#include <string>

#include "library/dev/src/mdl/PlainPosture.h"
#include "library/dev/src/mdl/Transitions.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {

class AbstractClip;
class Model;
class Skeleton;

// A saved set of a mixer's weights, times and speeds.
class AbstractMixerState
{
public:
    // Virtual because states are handled through this base, and deleting one must also free the
    // map held by the derived state.
    virtual ~AbstractMixerState() = default;
};

class AnimationMixerState : public AbstractMixerState
{
public:
    // The defaults describe an animation with no influence, at its beginning, at normal speed.
    struct Entry
    {
        float weight = 0.0f;
        float time = 0.0f;
        float speed = 1.0f;
    };
    std::map<SYS::Symbol, Entry> entries;
};

// The named animations that may play on a model, each with a weight, and the
// posture they mix into once a frame.
class AnimationMixer_ABC
{
public:
    // The transitions receive a mixer still under construction, so their constructor must not call
    // its virtual methods: the derived part does not exist yet.
    AnimationMixer_ABC() : transitions(*this) {}
    virtual ~AnimationMixer_ABC() = default;
    // A copied transitions member would be tied to the mixer it was built for, so copying is
    // disabled.
    AnimationMixer_ABC(const AnimationMixer_ABC&) = delete;
    AnimationMixer_ABC& operator=(const AnimationMixer_ABC&) = delete;

    virtual bool IsAnimationPlaying(const SYS::Symbol& name) const = 0;
    virtual bool IsPlaying() const = 0;
    virtual float GetWeight(const SYS::Symbol& name) const = 0;
    // Has a base body, unlike GetWeight, so a mixer without channels such as AnimationMixer need
    // not override it.
    virtual float GetWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel) const;
    virtual void ResetWeights() = 0;
    // Takes the bone weights (released here when the mixer has no channels).
    virtual void AddChannel(const SYS::Symbol& channel, std::map<SYS::Symbol, float>* boneWeights);
    virtual void PlayAll() = 0;
    virtual void PauseAll() = 0;
    virtual void StopAll() = 0;
    virtual void Update(float step);
    virtual void Compute() = 0;
    virtual void AdvanceAnimations(float step) = 0;
    // The clip is the definition's: the mixer plays its own clone.
    virtual void AddTrack(const SYS::Symbol& name, const AbstractClip* clip) = 0;
    // Overridden by AnimationMixer, so call it through the object and not as a plain posture
    // setter.
    virtual void SetSkeleton(const Skeleton* skeleton) { posture.SetSkeleton(skeleton); }
    virtual std::string ToString() const = 0;
    virtual void SetWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel, float weight);
    virtual std::set<SYS::Symbol>* GetAnimationNames() const = 0;
    // The caller gets a new object to delete.
    virtual AbstractMixerState* CreateState() const = 0;
    // Pass a state from this mixer's CreateState, since the base type has no fields to write into.
    virtual void SaveState(AbstractMixerState& state) const = 0;
    virtual void RestoreState(const AbstractMixerState& state) = 0;
    virtual void SetWeight(const SYS::Symbol& name, float weight) = 0;
    virtual AbstractClip* GetAnimation(const SYS::Symbol& name) const = 0;
    virtual AbstractClip* FindAnimation(const SYS::Symbol& name) const = 0;

    void SetModel(Model* value) { model = value; }
    Model* GetModel() const { return model; }
    const PlainPosture& GetPosture() const { return posture; }
    // Every bone of the mixed pose back to the identity transform.
    void ResetPosture() { posture.ResetToIdentity(); }
    bool HasAnimation(const SYS::Symbol& name) const { return GetAnimation(name) != nullptr; }
    MixerTransitions& GetTransitions() { return transitions; }
    const MixerTransitions& GetTransitions() const { return transitions; }
    // Changes the scale of a running fade of the animation, else the weight.
    void SetTrackWeight(const SYS::Symbol& name, float weight);
    void SetTrackWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel, float weight);
    float GetAnimationDuration(const SYS::Symbol& name) const;
    bool IsAnimationLooping(const SYS::Symbol& name) const;
    uint32_t GetAnimationTimeToSwitch(const SYS::Symbol& name) const;
    void SetAnimationStopsAtEnd(const SYS::Symbol& name, bool value);
    bool AnimationStopsAtEnd(const SYS::Symbol& name) const;

protected:
    // Not owned: the destructor leaves it alone.
    Model* model = nullptr;
    PlainPosture posture;
    // Declared last, so it is built after the posture and destroyed before it.
    MixerTransitions transitions;
};

// One weight an animation.
class AnimationMixer : public AnimationMixer_ABC
{
public:
    // A default track has zero weight and no clip.
    struct Track
    {
        float weight = 0.0f;
        AbstractClip* clip = nullptr;
    };
    using Tracks = std::map<SYS::Symbol, Track>;

    AnimationMixer() = default;
    ~AnimationMixer() override;

    bool IsAnimationPlaying(const SYS::Symbol& name) const override;
    bool IsPlaying() const override;
    float GetWeight(const SYS::Symbol& name) const override;
    void ResetWeights() override;
    void PlayAll() override;
    void PauseAll() override;
    void StopAll() override;
    void Compute() override;
    void AdvanceAnimations(float step) override;
    void AddTrack(const SYS::Symbol& name, const AbstractClip* clip) override;
    std::string ToString() const override;
    std::set<SYS::Symbol>* GetAnimationNames() const override;
    AbstractMixerState* CreateState() const override { return new AnimationMixerState; }
    void SaveState(AbstractMixerState& state) const override;
    void RestoreState(const AbstractMixerState& state) override;
    void SetWeight(const SYS::Symbol& name, float weight) override;
    AbstractClip* GetAnimation(const SYS::Symbol& name) const override;
    // No separate search here: both lookups give the same clip, or null for both.
    AbstractClip* FindAnimation(const SYS::Symbol& name) const override { return GetAnimation(name); }
    void SetSkeleton(const Skeleton* skeleton) override;

    const Tracks& GetTracks() const { return tracks; }

private:
    // Keyed by name, so a name has at most one track.
    Tracks tracks;
};

} // namespace MDL
