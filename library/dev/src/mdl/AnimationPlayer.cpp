// The animation player and the transition couple blenders of its chain.
#include "library/dev/src/mdl/AnimationPlayer.h"

#include <iterator>

#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/MdlLog.h"

namespace MDL {

// Blenders

TransitionCoupleBlender::TransitionCoupleBlender(TransitionCoupleBlender* predecessor, const SYS::Symbol& name,
                                                 AbstractClip* clip, float startTime)
    : name(name), predecessor(predecessor), clip(clip), startTime(startTime), chainStart(predecessor == nullptr)
{
    // Starting from a copy of the clip's posture gives GetPosture a usable answer before the first
    // Compute.
    if (clip && clip->IsPostureClip() && clip->GetPosture())
        posture = *clip->GetPosture();
}

TransitionCoupleBlender::~TransitionCoupleBlender()
{
    delete clip;
}

// Moves the clip to the player's time and advances the fade. Syncing comes first because it needs
// previousTime and the blend factor as the last update left them.
void TransitionCoupleBlender::Update(float at)
{
    if (!clip)
        return;
    if (!clip->IsPostureClip()) {
        // Clips without a posture take no part in fading: they get local time, so one started at
        // 10 and updated at 12.5 plays at 2.5.
        clip->SetTime(at - startTime);
        return;
    }
    if (predecessor && predecessor->clip && predecessor->clip->CanSync() && clip->CanSync())
        ComputeTimeOffsetForSyncing(at);
    const float t = at + timeOffset;
    if (predecessor) {
        // While previousTime is 0 there is no earlier update to measure from, so the fade does not
        // move. Later, a 0.1 s step with a 500 ms switch time adds 0.1 / 0.5 = 0.2.
        if (previousTime != 0.0f)
            blendFactor += (at - previousTime) / (float(clip->GetTimeToSwitch()) * 0.001f);
        // Overshoot, a negative factor after time ran backwards, and NaN (which differs from
        // itself, as from 0 / 0) all finish the fade.
        if (blendFactor >= 1.0f || blendFactor < 0.0f || blendFactor != blendFactor) {
            blendFactor = 1.0f;
            blendComplete = true;
        }
        previousTime = at;
    }
    currentTime = at;
    clip->SetTime(t - startTime);
}

// A time before the previous one is read as a loop restart: with duration 2, previous 1.8 and now
// 0.1, the step is 0.2 + 0.1 = 0.3. If the previous time lies past the duration, no step can be
// derived and 0 is returned.
float TransitionCoupleBlender::ComputeDeltaTime(float at) const
{
    if (at >= previousTime)
        return at - previousTime;
    const float duration = GetDuration();
    if (duration >= previousTime)
        return duration - previousTime + at;
    SYS_LOG_INFO(logger, "TransitionCoupleBlender", "weird previous time %.2f", double(previousTime));
    return 0.0f;
}

// Advances a shared phase by the step over a duration mixed by the blend factor. With durations 2
// and 1 and factor 0.5 the mix is 1.5, so a 0.15 s step adds 0.1 to the phase.
void TransitionCoupleBlender::ComputeTimeOffsetForSyncing(float at)
{
    const float d1 = predecessor->GetDuration();
    const float d2 = GetDuration();
    const float blended = d1 + (d2 - d1) * blendFactor;
    const float phase = ComputeDeltaTime(at) / blended + syncPhase;
    // This only reports: the odd phase is still used below.
    if (phase < 0.0f || phase > 100000.0f)
        SYS_LOG_WARN(logger, "TransitionCoupleBlender", "Weird blending percent %.2f", double(phase));
    syncPhase = phase;
    const float p = phase * d1;
    // Read before the predecessor's update, which may change that offset when it syncs to its own
    // predecessor.
    timeOffset = (d2 / d1) * predecessor->timeOffset;
    predecessor->Update(p);
    // Subtracts the current time because Update adds it back when it forms the clip time.
    timeOffset = timeOffset + p - at;
}

// Recurses towards older blenders and stops at the first one whose fade is full, so anything
// behind it costs nothing.
void TransitionCoupleBlender::Compute()
{
    if (!clip)
        return;
    if (!clip->IsPostureClip()) {
        clip->Apply();
        return;
    }
    if (predecessor && blendFactor < 1.0f) {
        predecessor->Compute();
        // At zero the predecessor's pose is the whole answer, so this clip is not applied.
        if (blendFactor <= 0.0f) {
            posture = predecessor->posture;
            return;
        }
        clip->Apply();
        if (const PlainPosture* const own = clip->GetPosture()) {
            // Filled first so that whatever the blend does not write keeps this clip's value.
            posture = *own;
            BlendPostures(blendFactor, predecessor->posture, *own, posture);
        }
        return;
    }
    clip->Apply();
    if (const PlainPosture* const own = clip->GetPosture())
        posture = *own;
}

// A looping clip has ended when its wrapped time falls below that of the last Update: with
// duration 2, going from 1.9 to 2.1 compares 0.1 with 1.9. Ask before updating to the same time,
// or both sides are equal and the answer is false.
bool TransitionCoupleBlender::HasEnded(float at) const
{
    if (at - startTime < 0.0f || !clip)
        return false;
    const float duration = clip->GetDuration();
    if (clip->IsLoop())
        return WrapTime(at - startTime, duration) < WrapTime(currentTime - startTime, duration);
    return at - startTime >= duration;
}

// Call this on the front blender once its predecessor is removed, otherwise the pointer dangles.
// The full factor keeps Compute from looking further back.
void TransitionCoupleBlender::MakeChainStart()
{
    blendFactor = 1.0f;
    predecessor = nullptr;
    chainStart = true;
    blendComplete = true;
}

float TransitionCoupleBlender::GetDuration() const
{
    return clip ? clip->GetDuration() : 0.0f;
}

bool TransitionCoupleBlender::IsPostureClip() const
{
    return clip && clip->IsPostureClip();
}

// The destructor deletes the clip without calling Stop, so the player calls this before removing a
// blender.
void TransitionCoupleBlender::StopClip()
{
    if (clip)
        clip->Stop();
}

// The player

AnimationPlayer::~AnimationPlayer()
{
    Clear();
}

void AnimationPlayer::Play(const SYS::Symbol& name, AbstractClip* clip)
{
    if (!clip)
        return;
    if (blenders.empty()) {
        AddBlender(name, clip);
        return;
    }
    // No switch time means a hard cut, tested before the name so that even the current animation
    // restarts.
    if (clip->GetTimeToSwitch() == 0) {
        Clear();
        AddBlender(name, clip);
        return;
    }
    // Already the newest: it plays on undisturbed, and the unused clip is deleted because the
    // player owns it.
    if (blenders.back().GetName() == name) {
        delete clip;
        return;
    }
    auto found = blenders.begin();
    while (found != blenders.end() && found->GetName() != name)
        ++found;
    if (found == blenders.end()) {
        AddBlender(name, clip);
        return;
    }
    // Taken while the chain is still intact, so the replayed animation can return at the end with
    // the share it had, without a visible jump.
    ComputeEffectiveWeights();
    const float weight = found->GetWeight();
    auto next = std::next(found);
    if (next != blenders.end())
        next->SetPredecessor(found->GetPredecessor());
    found->StopClip();
    blenders.erase(found);
    if (!blenders.empty())
        blenders.front().MakeChainStart();
    // One blender was just removed, so this cannot reach the limit and drop another.
    AddBlender(name, clip);
    blenders.back().SetWeight(weight);
    NormalizeBlendFactors();
}

void AnimationPlayer::AddBlender(const SYS::Symbol& name, AbstractClip* clip)
{
    if (blenders.size() >= kMaxBlenders) {
        blenders.front().StopClip();
        blenders.pop_front();
        if (!blenders.empty())
            blenders.front().MakeChainStart();
    }
    // The list stores pointers to heap objects, so this address stays valid while other blenders
    // come and go.
    TransitionCoupleBlender* const predecessor = blenders.empty() ? nullptr : &blenders.back();
    blenders.push_back(new TransitionCoupleBlender(predecessor, name, clip, time));
}

void AnimationPlayer::AddTime(float step)
{
    time += step;
    Update();
}

void AnimationPlayer::SetTime(float value)
{
    time = value;
    Update();
}

void AnimationPlayer::Update()
{
    if (blenders.empty())
        return;
    // Oldest first, so a predecessor has its new time before its successor syncs to it.
    for (TransitionCoupleBlender& blender : blenders)
        blender.Update(time);
    Prune();
}

void AnimationPlayer::Compute()
{
    if (!blenders.empty())
        blenders.back().Compute();
}

const PlainPosture* AnimationPlayer::GetPosture() const
{
    return blenders.empty() ? nullptr : &blenders.back().GetPosture();
}

AbstractClip* AnimationPlayer::GetCurrentClip() const
{
    return blenders.empty() ? nullptr : blenders.back().GetClip();
}

float AnimationPlayer::GetCurrentDuration() const
{
    return blenders.empty() ? 0.0f : blenders.back().GetDuration();
}

bool AnimationPlayer::HasPosture() const
{
    return !blenders.empty() && blenders.back().IsPostureClip();
}

bool AnimationPlayer::HasCurrentClipEnded(float at) const
{
    return !blenders.empty() && blenders.back().HasEnded(at);
}

// Leaves the clock running; Reset also returns it to zero.
void AnimationPlayer::Clear()
{
    for (TransitionCoupleBlender& blender : blenders)
        blender.StopClip();
    blenders.clear();
}

void AnimationPlayer::Reset()
{
    time = 0.0f;
    Clear();
}

// Turns nested factors into final shares, newest first. Factors 1, 0.5, 0.5 from oldest to newest
// give shares 0.25, 0.25, 0.5.
void AnimationPlayer::ComputeEffectiveWeights()
{
    float remaining = 1.0f;
    for (auto it = blenders.rbegin(); it != blenders.rend(); ++it) {
        it->SetWeight(it->GetBlendFactor() * remaining);
        remaining *= 1.0f - it->GetBlendFactor();
    }
}

// The inverse, oldest first: shares 0.25, 0.5, 0.25 become factors 1, 0.667, 0.25. Leading zero
// shares leave their factors alone, avoiding a division by zero. The result tells whether there
// are blenders, not whether anything changed.
bool AnimationPlayer::NormalizeBlendFactors()
{
    float sum = 0.0f;
    for (TransitionCoupleBlender& blender : blenders) {
        sum += blender.GetWeight();
        if (sum != 0.0f)
            blender.SetBlendFactor(blender.GetWeight() / sum);
    }
    return !blenders.empty();
}

// Finds the newest completed fade and drops everything older, which it fully covers. The chain
// start is passed over because nothing lies behind it.
void AnimationPlayer::Prune()
{
    auto keep = blenders.end();
    for (auto it = blenders.end(); it != blenders.begin();) {
        --it;
        if (it->IsBlendComplete() && !it->IsChainStart()) {
            keep = it;
            break;
        }
    }
    if (keep == blenders.end() || keep == blenders.begin())
        return;
    for (auto it = blenders.begin(); it != keep; ++it)
        it->StopClip();
    blenders.erase(blenders.begin(), keep);
    // Erasing other list nodes leaves this iterator valid.
    keep->MakeChainStart();
}

} // namespace MDL
