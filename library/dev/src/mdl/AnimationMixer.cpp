/*
 * Named clips are played side by side and their postures blended by weight into one. Update moves
 * the playing clips forward and then the running fades; Compute, a separate call, builds the
 * posture from the weights and times as they stand. The base class holds what does not depend on
 * how tracks are stored, and reaches clips through GetAnimation. The plain mixer keeps its own
 * clone of each clip in a map by name, where a track may also have no clip, so its methods test
 * for null.
 */
#include "library/dev/src/mdl/AnimationMixer.h"

#include <cmath>
#include <sstream>

#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/MdlLog.h"

namespace MDL {

// The base

float AnimationMixer_ABC::GetWeightOnChannel(const SYS::Symbol& /*name*/, const SYS::Symbol& /*channel*/) const
{
    SYS_LOG_ERROR(logger, "AnimationMixer", "This mixer doesn't have channel management !");
    return 0.0f;
}

// The caller hands over boneWeights, so the map is deleted even though no channel is made.
void AnimationMixer_ABC::AddChannel(const SYS::Symbol& /*channel*/, std::map<SYS::Symbol, float>* boneWeights)
{
    SYS_LOG_ERROR(logger, "AnimationMixer", "This mixer doesn't have channel management !");
    delete boneWeights;
}

void AnimationMixer_ABC::SetWeightOnChannel(const SYS::Symbol& /*name*/, const SYS::Symbol& /*channel*/,
                                            float /*weight*/)
{
    SYS_LOG_ERROR(logger, "AnimationMixer", "This mixer doesn't have channel management !");
}

void AnimationMixer_ABC::Update(float step)
{
    // Clips advance before the fades, so a fade step sees clip times that already include this
    // step.
    AdvanceAnimations(step);
    if (!transitions.IsEmpty())
        UpdateTransitions(transitions, step);
}

void AnimationMixer_ABC::SetTrackWeight(const SYS::Symbol& name, float weight)
{
    // While transitions exist, a fade on this track may take the weight as its scale; the track's
    // weight is set directly only when SetFadeScale returns false.
    if (!transitions.IsEmpty() && SetFadeScale(transitions, name, AllChannel(), weight))
        return;
    SetWeight(name, weight);
}

void AnimationMixer_ABC::SetTrackWeightOnChannel(const SYS::Symbol& name, const SYS::Symbol& channel, float weight)
{
    if (!transitions.IsEmpty() && SetFadeScale(transitions, name, channel, weight))
        return;
    SetWeightOnChannel(name, channel, weight);
}

float AnimationMixer_ABC::GetAnimationDuration(const SYS::Symbol& name) const
{
    const AbstractClip* const clip = GetAnimation(name);
    return clip ? clip->GetDuration() : 0.0f;
}

bool AnimationMixer_ABC::IsAnimationLooping(const SYS::Symbol& name) const
{
    const AbstractClip* const clip = GetAnimation(name);
    return clip && clip->IsLoop();
}

uint32_t AnimationMixer_ABC::GetAnimationTimeToSwitch(const SYS::Symbol& name) const
{
    const AbstractClip* const clip = GetAnimation(name);
    return clip ? clip->GetTimeToSwitch() : 0;
}

void AnimationMixer_ABC::SetAnimationStopsAtEnd(const SYS::Symbol& name, bool value)
{
    if (AbstractClip* const clip = GetAnimation(name))
        clip->SetStopsAtEnd(value);
}

bool AnimationMixer_ABC::AnimationStopsAtEnd(const SYS::Symbol& name) const
{
    const AbstractClip* const clip = GetAnimation(name);
    // A missing clip counts as one that stops at its end, in contrast to the false and zero
    // answers of the queries above.
    return clip ? clip->StopsAtEnd() : true;
}

// The plain mixer

AnimationMixer::~AnimationMixer()
{
    // The clips are the clones made in AddTrack, so they belong to the tracks.
    for (auto& entry : tracks)
        delete entry.second.clip;
    tracks.clear();
}

bool AnimationMixer::IsAnimationPlaying(const SYS::Symbol& name) const
{
    const auto found = tracks.find(name);
    // Playing here needs a positive weight as well as the clip's own flag: a running clip faded
    // down to 0 is reported as not playing.
    return found != tracks.end() && found->second.weight > 0.0f && found->second.clip &&
           found->second.clip->IsPlaying();
}

bool AnimationMixer::IsPlaying() const
{
    for (const auto& entry : tracks)
        if (entry.second.weight > 0.0f && entry.second.clip && entry.second.clip->IsPlaying())
            return true;
    return false;
}

float AnimationMixer::GetWeight(const SYS::Symbol& name) const
{
    const auto found = tracks.find(name);
    return found == tracks.end() ? 0.0f : found->second.weight;
}

void AnimationMixer::ResetWeights()
{
    for (auto& entry : tracks)
        entry.second.weight = 0.0f;
}

void AnimationMixer::PlayAll()
{
    for (auto& entry : tracks)
        if (entry.second.clip)
            entry.second.clip->Play();
}

void AnimationMixer::PauseAll()
{
    for (auto& entry : tracks)
        if (entry.second.clip)
            entry.second.clip->Pause();
}

void AnimationMixer::StopAll()
{
    for (auto& entry : tracks)
        if (AbstractClip* const clip = entry.second.clip) {
            clip->Pause();
            clip->SetTime(0.0f);
            clip->OnTimeChanged(0.0f);
        }
}

// Blends each clip by its share of the weights summed so far, which avoids a first pass for the
// total. Weights 1, 1 and 2 give the factors 1, 1/2 and 2/4. Clips that are paused or have weight
// 0 are not applied at all; the zero test also keeps 0 / 0 out of the division.
void AnimationMixer::Compute()
{
    // The posture is reset to zero with the first clip it takes, in the same
    // pass; no clip modifies the mixer's posture meanwhile.
    float sum = 0.0f;
    bool blended = false;
    for (auto& entry : tracks) {
        AbstractClip* const clip = entry.second.clip;
        const float weight = entry.second.weight;
        if (!clip || !clip->IsPlaying() || weight == 0.0f)
            continue;
        clip->Apply();
        const PlainPosture* const clipPosture = clip->GetPosture();
        // A clip without a posture has still been applied above, but its weight stays out of the
        // sum and does not thin out the others.
        if (!clip->IsPostureClip() || !clipPosture)
            continue;
        sum += weight;
        // The first clip blends into the zero posture at 1.
        if (!blended && std::isfinite(weight)) {
            // For a finite weight, weight / sum is exactly 1 here, so no division is needed. An
            // infinite or NaN weight makes that quotient NaN and takes the general path below
            // instead.
            posture.ResetAndBlendFromZero(*clipPosture);
        } else {
            if (!blended)
                posture.ResetToZero();
            posture.Blend(*clipPosture, weight / sum);
        }
        blended = true;
    }
    // With nothing blended, the posture must be cleared here, or the one from the previous Compute
    // would remain.
    if (!blended)
        posture.ResetToZero();
}

void AnimationMixer::AdvanceAnimations(float step)
{
    // The weight is not looked at: a playing clip at weight 0 keeps moving and is updated with
    // events on, though Compute leaves it out.
    for (auto& entry : tracks)
        if (AbstractClip* const clip = entry.second.clip)
            if (clip->IsPlaying())
                clip->Update(step, true);
}

void AnimationMixer::AddTrack(const SYS::Symbol& name, const AbstractClip* clip)
{
    // A name already present keeps its track and clip unchanged. With a null clip or a null clone
    // the name still stays in the map, so it can carry a weight.
    const auto inserted = tracks.emplace(name, Track());
    if (!inserted.second || !clip)
        return;
    AbstractClip* const own = clip->Clone();
    if (!own)
        return;
    // The clone uses the source clip's event player without owning it, so that player must outlive
    // this track.
    if (clip->GetEventPlayer())
        own->SetEventPlayer(clip->GetEventPlayer());
    own->SetModel(model);
    own->SetSkeleton(posture.GetSkeleton());
    own->Pause();
    own->SetTime(0.0f);
    inserted.first->second.clip = own;
}

std::string AnimationMixer::ToString() const
{
    std::ostringstream text;
    for (const auto& entry : tracks)
        if (entry.second.clip && entry.second.clip->IsPlaying())
            text << entry.first.ToString() << "    " << entry.second.weight << "\n";
    return text.str();
}

std::set<SYS::Symbol>* AnimationMixer::GetAnimationNames() const
{
    // The caller owns the returned set and must delete it.
    auto* const names = new std::set<SYS::Symbol>;
    for (const auto& entry : tracks)
        names->insert(entry.first);
    return names;
}

void AnimationMixer::SaveState(AbstractMixerState& state) const
{
    // A state of another kind is left untouched. Entries of the same name are overwritten, and
    // others already in the state remain.
    auto* const own = dynamic_cast<AnimationMixerState*>(&state);
    if (!own)
        return;
    for (const auto& entry : tracks) {
        AnimationMixerState::Entry& saved = own->entries[entry.first];
        saved.weight = entry.second.weight;
        saved.time = entry.second.clip ? entry.second.clip->GetTime() : 0.0f;
        saved.speed = entry.second.clip ? entry.second.clip->GetSpeed() : 1.0f;
    }
}

void AnimationMixer::RestoreState(const AbstractMixerState& state)
{
    // A state of another kind of mixer has nothing this one can use.
    const auto* const own = dynamic_cast<const AnimationMixerState*>(&state);
    if (!own)
        return;
    for (auto& entry : tracks) {
        const auto saved = own->entries.find(entry.first);
        // A track the state does not know keeps its weight, time and speed.
        if (saved == own->entries.end())
            continue;
        entry.second.weight = saved->second.weight;
        if (AbstractClip* const clip = entry.second.clip) {
            clip->SetTime(saved->second.time);
            clip->SetSpeed(saved->second.speed);
        }
    }
    // SaveState records no playing flag, so each track with a clip runs after a restore, including
    // those paused when the state was saved and those it does not know.
    PlayAll();
}

void AnimationMixer::SetWeight(const SYS::Symbol& name, float weight)
{
    const auto found = tracks.find(name);
    if (found == tracks.end()) {
        SYS_LOG_WARN(logger, "AnimationMixer", "Trying to set weight to unknown track %s", name.ToCString());
        return;
    }
    found->second.weight = weight;
}

AbstractClip* AnimationMixer::GetAnimation(const SYS::Symbol& name) const
{
    const auto found = tracks.find(name);
    return found == tracks.end() ? nullptr : found->second.clip;
}

void AnimationMixer::SetSkeleton(const Skeleton* skeleton)
{
    AnimationMixer_ABC::SetSkeleton(skeleton);
}

} // namespace MDL
