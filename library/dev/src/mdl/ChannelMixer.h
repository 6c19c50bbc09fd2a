/*
 * Declares a mixer that combines clips per bone, the channels that hold its weights and a snapshot
 * type for saving them. Tracks and channels are separate maps joined only by animation name: a
 * track holds the clip with its time and speed, and a channel says how much of it each bone takes.
 * One clip can therefore serve several channels but has a single time in all of them. The mixer
 * owns the objects behind both maps.
 */
#pragma once

#include <map>
#include <vector>

#include "library/dev/src/mdl/AnimationMixer.h"

namespace MDL {

// A named mask over the skeleton: one weight a bone and one an animation.
class MixerChannel
{
public:
    using Weights = std::map<SYS::Symbol, float>;

    // A weight of 0 erases the animation.
    void SetAnimationWeight(const SYS::Symbol& name, float weight);
    float GetAnimationWeight(const SYS::Symbol& name) const;
    // Tests for the key alone, which matches a non-zero weight as long as zeros are kept out of
    // the map.
    bool HasAnimation(const SYS::Symbol& name) const { return animationWeights.count(name) != 0; }
    bool HasAnimations() const { return !animationWeights.empty(); }
    void GetBoneFactors(const SYS::Symbol& name, std::vector<float>& factors) const;
    void CopyAnimationWeightsTo(MixerChannel& other) const;
    void SetBoneWeights(const std::vector<float>& value) { boneWeights = value; }
    const std::vector<float>& GetBoneWeights() const { return boneWeights; }
    const Weights& GetAnimationWeights() const { return animationWeights; }
    // Stores the map unfiltered, so the caller has to remove zero weights first, as
    // SetActiveAnimPreviewOnChannel does.
    void SetAnimationWeights(const Weights& value) { animationWeights = value; }
    void ClearAnimationWeights() { animationWeights.clear(); }

private:
    // Indexed by the skeleton's bone order, not by name, so the values fit only the skeleton they
    // were built for.
    std::vector<float> boneWeights;
    Weights animationWeights;
};

// SaveState and RestoreState reach this type by dynamic_cast and do nothing for a state of another
// type.
class ChannelMixerState : public AbstractMixerState
{
public:
    struct Entry
    {
        std::map<SYS::Symbol, float> weights;
        std::map<SYS::Symbol, float> times;
        std::map<SYS::Symbol, float> speeds;
    };
    std::map<SYS::Symbol, Entry> channels;
};

// A mixer whose body parts play different animations: each channel weights
// the animations over its own bones.
class ChannelMixer : public AnimationMixer_ABC
{
public:
    using Tracks = std::map<SYS::Symbol, AbstractClip*>;
    using Channels = std::map<SYS::Symbol, MixerChannel*>;
    using Values = std::map<SYS::Symbol, float>;

    ChannelMixer() = default;
    ~ChannelMixer() override;

    bool IsAnimationPlaying(const SYS::Symbol& name) const override;
    bool IsPlaying() const override;
    float GetWeight(const SYS::Symbol& name) const override;
    float GetWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel) const override;
    void ResetWeights() override;
    // Takes ownership of boneWeights, which must come from new.
    void AddChannel(const SYS::Symbol& channel, std::map<SYS::Symbol, float>* boneWeights) override;
    void PlayAll() override;
    void PauseAll() override;
    void StopAll() override;
    void Compute() override;
    void AdvanceAnimations(float step) override;
    void AddTrack(const SYS::Symbol& name, const AbstractClip* clip) override;
    void SetSkeleton(const Skeleton* skeleton) override;
    std::string ToString() const override;
    void SetWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel, float weight) override;
    std::set<SYS::Symbol>* GetAnimationNames() const override;
    // The caller owns the new state, which stays empty until SaveState fills it.
    AbstractMixerState* CreateState() const override { return new ChannelMixerState; }
    void SaveState(AbstractMixerState& state) const override;
    void RestoreState(const AbstractMixerState& state) override;
    void SetWeight(const SYS::Symbol& name, float weight) override;
    AbstractClip* GetAnimation(const SYS::Symbol& name) const override;
    AbstractClip* FindAnimation(const SYS::Symbol& name) const override { return GetAnimation(name); }

    void CopyChannelAnimsToChannel(const SYS::Symbol& source, const SYS::Symbol& destination);
    void ClearChannel(const SYS::Symbol& channel);
    // Null for an unknown channel.
    const Values* GetActiveAnimPreviewOnChannel(const SYS::Symbol& channel) const;
    void SetActiveAnimPreviewOnChannel(const SYS::Symbol& channel, const Values& weights);
    Values GetActiveAnimTimeOnChannel(const SYS::Symbol& channel) const;
    Values GetActiveAnimSpeedOnChannel(const SYS::Symbol& channel) const;
    void SetActiveAnimTimeOnChannel(const SYS::Symbol& channel, const Values& times);
    void SetActiveAnimSpeedOnChannel(const SYS::Symbol& channel, const Values& speeds);
    void PlayChannel(const SYS::Symbol& channel);
    void StopChannel(const SYS::Symbol& channel);

    const Channels& GetChannels() const { return channels; }
    const MixerChannel* GetChannel(const SYS::Symbol& name) const;

private:
    MixerChannel* FindChannel(const SYS::Symbol& name) const;
    // Logs the missing channel.
    MixerChannel* RequireChannel(const SYS::Symbol& name) const;

    // Owned clones. An entry is null when its name was added without a usable clip.
    Tracks tracks;
    Channels channels;
    // Compute's per-bone sums and factors.
    std::vector<float> totalScratch;
    // Holds one clip's factors at a time and is overwritten for each channel that uses it.
    std::vector<float> factorScratch;
};

} // namespace MDL
