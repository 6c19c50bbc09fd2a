/*
 * Blends several playing clips into one posture, with a separate share for each bone. A channel
 * holds one weight per bone and one per animation, and their product is the share a clip gets on a
 * bone. Clips enter through AddTrack, which stores private clones, and weights are then set by
 * animation and channel name. AdvanceAnimations moves the time of the playing clips, and Compute
 * accumulates their postures bone by bone. SetSkeleton has to run before weights are set on the
 * AllChannel entry, because it replaces that channel with one that has no animations.
 */
#include "library/dev/src/mdl/ChannelMixer.h"

#include <algorithm>
#include <sstream>

#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/Skeleton.h"

namespace MDL {

// One channel

void MixerChannel::SetAnimationWeight(const SYS::Symbol& name, float weight)
{
    // Zero is stored as absence because Compute decides whether a channel uses a clip with
    // HasAnimation, which looks for the key and not at its value.
    if (weight == 0.0f)
        animationWeights.erase(name);
    else
        animationWeights[name] = weight;
}

float MixerChannel::GetAnimationWeight(const SYS::Symbol& name) const
{
    const auto found = animationWeights.find(name);
    return found == animationWeights.end() ? 0.0f : found->second;
}

// Multiplies the animation's weight by each bone weight: 0.5 over bones {1, 0, 0.5} gives {0.5, 0,
// 0.25}. The caller chooses the size of the vector; an animation the channel lacks gives zeros.
void MixerChannel::GetBoneFactors(const SYS::Symbol& name, std::vector<float>& factors) const
{
    const float weight = GetAnimationWeight(name);
    const std::size_t n = std::min(factors.size(), boneWeights.size());
    for (std::size_t i = 0; i < n; ++i)
        factors[i] = weight * boneWeights[i];
    // The vector is reused from clip to clip, so bones beyond the stored weights must be cleared
    // or they would keep the previous clip's factors.
    for (std::size_t i = n; i < factors.size(); ++i)
        factors[i] = 0.0f;
}

// Merges instead of replacing: {walk 0.5} copied onto {walk 1, wave 1} leaves {walk 0.5, wave 1}.
void MixerChannel::CopyAnimationWeightsTo(MixerChannel& other) const
{
    for (const auto& entry : animationWeights)
        other.animationWeights[entry.first] = entry.second;
}

// The mixer

ChannelMixer::~ChannelMixer()
{
    // The mixer owns the cloned clips and the channels. A track may hold null, which delete
    // accepts.
    for (auto& entry : tracks)
        delete entry.second;
    tracks.clear();
    for (auto& entry : channels)
        delete entry.second;
    channels.clear();
}

MixerChannel* ChannelMixer::FindChannel(const SYS::Symbol& name) const
{
    const auto found = channels.find(name);
    return found == channels.end() ? nullptr : found->second;
}

MixerChannel* ChannelMixer::RequireChannel(const SYS::Symbol& name) const
{
    MixerChannel* const channel = FindChannel(name);
    if (!channel)
        SYS_LOG_ERROR(logger, "ChannelMixer", "Channel %s not defined on this Mixer", name.ToCString());
    return channel;
}

const MixerChannel* ChannelMixer::GetChannel(const SYS::Symbol& name) const
{
    return FindChannel(name);
}

// False as well for an unknown name and for a track that holds no clip.
bool ChannelMixer::IsAnimationPlaying(const SYS::Symbol& name) const
{
    const AbstractClip* const clip = GetAnimation(name);
    return clip && clip->IsPlaying();
}

// Weights play no part: a playing clip counts even when no channel uses it.
bool ChannelMixer::IsPlaying() const
{
    for (const auto& entry : tracks)
        if (IsAnimationPlaying(entry.first))
            return true;
    return false;
}

float ChannelMixer::GetWeight(const SYS::Symbol& name) const
{
    return GetWeightOnChannel(name, AllChannel());
}

float ChannelMixer::GetWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel) const
{
    const MixerChannel* const found = RequireChannel(channel);
    return found ? found->GetAnimationWeight(name) : 0.0f;
}

// Named channels keep their weights; only the AllChannel entry is emptied.
void ChannelMixer::ResetWeights()
{
    ClearChannel(AllChannel());
}

// Takes ownership of the map and frees it on every path. An existing channel is kept as it is, and
// the AllChannel name is refused because SetSkeleton builds that one.
void ChannelMixer::AddChannel(const SYS::Symbol& channel, std::map<SYS::Symbol, float>* boneWeights)
{
    std::map<SYS::Symbol, float> weights;
    // Swapping the contents out lets the map be deleted at once, ahead of the early returns. A
    // null map acts as an empty one and so fails the size test unless the skeleton has no bones.
    if (boneWeights)
        weights.swap(*boneWeights);
    delete boneWeights;
    const uint32_t count = posture.GetBoneCount();
    if (weights.size() != count) {
        SYS_LOG_ERROR(logger, "ChannelMixer", "Provided bones list does not correspond to skeleton !");
        return;
    }
    if (FindChannel(channel) || channel == AllChannel())
        return;
    const Skeleton* const skeleton = posture.GetSkeleton();
    // A bone the map lacks plays nothing of this channel.
    std::vector<float> bones(count, 0.0f);
    for (uint32_t i = 0; i < count; ++i) {
        const SYS::Symbol bone = skeleton ? skeleton->GetBoneName(int32_t(i)) : SYS::Symbol();
        const auto found = weights.find(bone);
        // The size test alone does not prove that the names match: {a, b, x} passes for bones a,
        // b, c, and c is then logged here and stays at 0.
        if (found == weights.end())
            SYS_LOG_ERROR(logger, "ChannelMixer", "Missing bone in bones list : %s", bone.ToCString());
        else
            bones[i] = found->second;
    }
    auto* const created = new MixerChannel;
    created->SetBoneWeights(bones);
    channels[channel] = created;
}

void ChannelMixer::PlayAll()
{
    for (auto& entry : tracks)
        if (entry.second)
            entry.second->Play();
}

void ChannelMixer::PauseAll()
{
    for (auto& entry : tracks)
        if (entry.second)
            entry.second->Pause();
}

void ChannelMixer::StopAll()
{
    for (auto& entry : tracks)
        if (AbstractClip* const clip = entry.second) {
            // Pausing leaves the weights alone, so PlayAll can start the same mix again from 0.
            // SetTime also hands the old and new times to the clip's event player.
            clip->Pause();
            clip->SetTime(0.0f);
            clip->OnTimeChanged(0.0f);
        }
}

// Builds a weighted average one clip at a time, without knowing the final sum of weights
// beforehand. Bones that no clip weights stay at the zero key set by the reset.
void ChannelMixer::Compute()
{
    posture.ResetToZero();
    const std::size_t count = posture.GetBoneCount();
    // Kept from frame to frame: no allocation once the size is reached.
    std::vector<float>& total = totalScratch;
    std::vector<float>& factors = factorScratch;
    total.assign(count, 0.0f);
    factors.assign(count, 0.0f);
    bool anyPlaying = false;
    for (auto& track : tracks) {
        AbstractClip* const clip = track.second;
        if (!clip || !clip->IsPlaying())
            continue;
        anyPlaying = true;
        // A clip used by several channels is blended once for each of them, and those shares add
        // up in the same per-bone totals.
        for (auto& entry : channels) {
            const MixerChannel& channel = *entry.second;
            if (!channel.HasAnimation(track.first))
                continue;
            channel.GetBoneFactors(track.first, factors);
            // The posture has to be evaluated for the current time before it is read. For posture
            // clips, a repeated call in the next channel returns early once the result is marked
            // as applied.
            clip->Apply();
            const PlainPosture* const clipPosture = clip->GetPosture();
            if (!clip->IsPostureClip() || !clipPosture)
                continue;
            for (std::size_t i = 0; i < count; ++i)
                if (factors[i] != 0.0f) {
                    // Dividing by the running total turns a weight into a blend step. With weights
                    // 1 and 3 the steps are 1/1 = 1 and 3/4 = 0.75, so the first clip ends with a
                    // share of 0.25 and the second with 0.75.
                    total[i] += factors[i];
                    factors[i] /= total[i];
                }
            posture.BlendPerBone(*clipPosture, factors);
        }
    }
    if (!anyPlaying)
        SYS_LOG_ERROR(logger, "ChannelMixer", "No playing anim found!");
}

void ChannelMixer::AdvanceAnimations(float step)
{
    for (auto& entry : tracks) {
        AbstractClip* const clip = entry.second;
        if (!clip || !clip->IsPlaying())
            continue;
        const MixerChannel* const all = FindChannel(AllChannel());
        // Events depend on the AllChannel weight alone. A clip weighted only on a named channel
        // still advances, but its own events are not fired from here.
        const bool fireEvents = all && all->GetAnimationWeight(entry.first) != 0.0f;
        clip->Update(step, fireEvents);
    }
}

// The caller keeps its clip, since the mixer works on a clone. A name already in use keeps its
// first entry.
void ChannelMixer::AddTrack(const SYS::Symbol& name, const AbstractClip* clip)
{
    // The name is registered before the clip is known to be usable, so a null clip or a failed
    // clone leaves a null track. This is why the loops over the tracks test for null.
    const auto inserted = tracks.emplace(name, nullptr);
    if (!inserted.second || !clip)
        return;
    AbstractClip* const own = clip->Clone();
    if (!own)
        return;
    // A clip that never had a time would stay before its start for ever;
    // it starts at 0 without firing anything.
    own->SetEventPlayer(nullptr);
    if (own->GetTime() < 0.0f)
        own->SetTime(0.0f);
    // The player is attached only after the time is set, since SetTime would otherwise report the
    // jump to 0 to it. The clone borrows this player from the source clip.
    own->SetEventPlayer(clip->GetEventPlayer());
    own->SetModel(model);
    own->SetSkeleton(posture.GetSkeleton());
    inserted.first->second = own;
}

void ChannelMixer::SetSkeleton(const Skeleton* skeleton)
{
    AnimationMixer_ABC::SetSkeleton(skeleton);
    // Full weight on every bone makes this channel act on the whole body. Animation weights held
    // by the previous AllChannel entry are lost here, while named channels keep their bone
    // weights.
    auto* const all = new MixerChannel;
    all->SetBoneWeights(std::vector<float>(posture.GetBoneCount(), 1.0f));
    // Indexing creates a null slot on the first call, so the delete below covers both the first
    // and later skeletons.
    MixerChannel*& slot = channels[AllChannel()];
    delete slot;
    slot = all;
}

std::string ChannelMixer::ToString() const
{
    std::ostringstream text;
    for (const auto& entry : channels) {
        if (!entry.second->HasAnimations())
            continue;
        text << "channel " << entry.first.ToString() << " :\n";
        for (const auto& weight : entry.second->GetAnimationWeights())
            text << weight.first.ToString() << "    " << weight.second << "\n";
        text << "\n";
    }
    return text.str();
}

void ChannelMixer::SetWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel, float weight)
{
    MixerChannel* const found = RequireChannel(channel);
    if (!found)
        return;
    // A registered name is enough: a track that holds null can still be given a weight.
    if (!tracks.count(name)) {
        SYS_LOG_ERROR(logger, "ChannelMixer", "Animation %s not defined on this Mixer", name.ToCString());
        return;
    }
    found->SetAnimationWeight(name, weight);
}

// The caller owns the returned set and must delete it.
std::set<SYS::Symbol>* ChannelMixer::GetAnimationNames() const
{
    auto* const names = new std::set<SYS::Symbol>;
    for (const auto& entry : tracks)
        names->insert(entry.first);
    return names;
}

void ChannelMixer::SaveState(AbstractMixerState& state) const
{
    auto* const own = dynamic_cast<ChannelMixerState*>(&state);
    if (!own)
        return;
    for (const auto& entry : channels) {
        ChannelMixerState::Entry& saved = own->channels[entry.first];
        saved.weights = entry.second->GetAnimationWeights();
        // Times and speeds are gathered from all tracks, so each channel's entry repeats the same
        // values; only the weights differ between channels.
        saved.times = GetActiveAnimTimeOnChannel(entry.first);
        saved.speeds = GetActiveAnimSpeedOnChannel(entry.first);
    }
}

void ChannelMixer::RestoreState(const AbstractMixerState& state)
{
    // A plain mixer's state has no channels to restore.
    const auto* const own = dynamic_cast<const ChannelMixerState*>(&state);
    if (!own)
        return;
    for (const auto& entry : channels) {
        const auto saved = own->channels.find(entry.first);
        if (saved == own->channels.end())
            continue;
        // Weights go first because PlayChannel starts the clips it finds in them. Whether a clip
        // was paused is not saved, so every weighted clip plays after a restore.
        SetActiveAnimPreviewOnChannel(entry.first, saved->second.weights);
        PlayChannel(entry.first);
        SetActiveAnimTimeOnChannel(entry.first, saved->second.times);
        SetActiveAnimSpeedOnChannel(entry.first, saved->second.speeds);
    }
}

void ChannelMixer::SetWeight(const SYS::Symbol& name, float weight)
{
    SetWeightOnChannel(name, AllChannel(), weight);
}

AbstractClip* ChannelMixer::GetAnimation(const SYS::Symbol& name) const
{
    const auto found = tracks.find(name);
    return found == tracks.end() ? nullptr : found->second;
}

void ChannelMixer::CopyChannelAnimsToChannel(const SYS::Symbol& source, const SYS::Symbol& destination)
{
    MixerChannel* const from = FindChannel(source);
    if (!from) {
        SYS_LOG_ERROR(logger, "ChannelMixer", "Unable to locate Channel %s!", source.ToCString());
        return;
    }
    MixerChannel* const to = FindChannel(destination);
    if (!to) {
        SYS_LOG_ERROR(logger, "ChannelMixer", "Unable to locate Channel %s!", destination.ToCString());
        return;
    }
    // Both channels have been found by now, so an unknown name leaves weights and fades untouched.
    from->CopyAnimationWeightsTo(*to);
    TransferChannelFades(transitions, source, destination);
    Update(0.0f);
}

void ChannelMixer::ClearChannel(const SYS::Symbol& channel)
{
    MixerChannel* const found = FindChannel(channel);
    if (!found) {
        SYS_LOG_ERROR(logger, "ChannelMixer", "Unable to locate Channel %s!", channel.ToCString());
        return;
    }
    // Bone weights remain, so the channel can be given animations again without another
    // AddChannel.
    found->ClearAnimationWeights();
}

// The pointer refers to the channel's own map, so it follows later weight changes and must not
// outlive the channel.
const ChannelMixer::Values* ChannelMixer::GetActiveAnimPreviewOnChannel(const SYS::Symbol& channel) const
{
    const MixerChannel* const found = RequireChannel(channel);
    return found ? &found->GetAnimationWeights() : nullptr;
}

void ChannelMixer::SetActiveAnimPreviewOnChannel(const SYS::Symbol& channel, const Values& weights)
{
    if (MixerChannel* const found = RequireChannel(channel)) {
        // A zero weight is never stored.
        Values kept;
        for (const auto& entry : weights)
            if (entry.second != 0.0f)
                kept.insert(entry);
        found->SetAnimationWeights(kept);
    }
}

ChannelMixer::Values ChannelMixer::GetActiveAnimTimeOnChannel(const SYS::Symbol& channel) const
{
    Values times;
    if (!RequireChannel(channel))
        return times;
    for (const auto& entry : tracks)
        times[entry.first] = entry.second ? entry.second->GetTime() : 0.0f;
    return times;
}

ChannelMixer::Values ChannelMixer::GetActiveAnimSpeedOnChannel(const SYS::Symbol& channel) const
{
    Values speeds;
    if (!RequireChannel(channel))
        return speeds;
    for (const auto& entry : tracks)
        speeds[entry.first] = entry.second ? entry.second->GetSpeed() : 1.0f;
    return speeds;
}

void ChannelMixer::SetActiveAnimTimeOnChannel(const SYS::Symbol& channel, const Values& times)
{
    // The lookup serves only to log an unknown channel. Times belong to the clips, so a change
    // shows in every channel that uses them.
    RequireChannel(channel);
    for (const auto& entry : times)
        if (AbstractClip* const clip = GetAnimation(entry.first))
            clip->SetTime(entry.second);
}

void ChannelMixer::SetActiveAnimSpeedOnChannel(const SYS::Symbol& channel, const Values& speeds)
{
    RequireChannel(channel);
    for (const auto& entry : speeds)
        if (AbstractClip* const clip = GetAnimation(entry.first))
            clip->SetSpeed(entry.second);
}

void ChannelMixer::PlayChannel(const SYS::Symbol& channel)
{
    const MixerChannel* const found = FindChannel(channel);
    if (!found)
        return;
    for (const auto& entry : found->GetAnimationWeights())
        if (AbstractClip* const clip = GetAnimation(entry.first))
            clip->Play();
}

void ChannelMixer::StopChannel(const SYS::Symbol& channel)
{
    const MixerChannel* const found = FindChannel(channel);
    if (!found)
        return;
    // The clip itself is stopped, so it also stops contributing to other channels that weight it.
    // The channel's weights are kept for a later PlayChannel.
    for (const auto& entry : found->GetAnimationWeights())
        if (AbstractClip* const clip = GetAnimation(entry.first))
            clip->StopAndRewind();
}

} // namespace MDL
