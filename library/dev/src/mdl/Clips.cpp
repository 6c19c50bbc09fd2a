// Clips at run time: the clip base, posture clips and composites, postures.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/PlainPosture.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/Skeleton.h"

namespace MDL {

// The clip base

AbstractClip::AbstractClip() : ArchiveItem(kTypeCode), time(-FLT_MAX), appliedTime(-FLT_MAX) {}

// A time of -FLT_MAX marks a clip that has not been given one. It lies before any start, and
// ClipLocalTime clamps it to 0 for a clip that does not loop.
AbstractClip::AbstractClip(uint32_t typeCode) : ArchiveItem(typeCode), time(-FLT_MAX), appliedTime(-FLT_MAX) {}

AbstractClip::~AbstractClip()
{
    LogDeletion();
    model = nullptr;
    // Deletes the player if the clip owns it and merely forgets a borrowed one.
    SetEventPlayer(nullptr);
}

// The new player is borrowed. Passing the current one does not delete it but ends the clip's
// ownership, which SetOwnedEventPlayer relies on when it is given the same player again.
void AbstractClip::SetEventPlayer(AnimEventPlayer* value)
{
    if (ownsEventPlayer && value != eventPlayer)
        delete eventPlayer;
    ownsEventPlayer = false;
    eventPlayer = value;
}

void AbstractClip::SetOwnedEventPlayer(AnimEventPlayer* value)
{
    SetEventPlayer(value);
    ownsEventPlayer = value != nullptr;
}

// The copy borrows the event player even if the source owns it, so the player has to outlive the
// copy's use of it.
void AbstractClip::CopyPlaybackFrom(const AbstractClip& other)
{
    SetKey(other.GetKey());
    time = other.time;
    appliedTime = other.appliedTime;
    speed = other.speed;
    playing = other.playing;
    model = other.model;
    SetEventPlayer(other.eventPlayer);
}

// Works on paused clips too. Events are fired before the time is overwritten because the player
// needs both ends of the jump.
void AbstractClip::SetTime(float value)
{
    if (eventPlayer)
        eventPlayer->FireEvents(value, time, model, GetDuration());
    time = value;
    OnTimeChanged(time);
}

// The step is scaled by speed: 0.1 at speed 2 moves time from 1.0 to 1.2. Time is not wrapped or
// clamped here, so it can run past the duration; ClipLocalTime maps it back when a posture is
// computed.
void AbstractClip::Update(float step, bool fireEvents)
{
    step *= speed;
    if (fireEvents && eventPlayer)
        eventPlayer->FireEvents(time + step, time, model, GetDuration());
    time += step;
    OnTimeChanged(time);
}

void AbstractClip::UpdateIfPlaying(float step)
{
    if (playing)
        Update(step, true);
}

// PostureClip::Clone already shares the player, but CompositeClip::Clone does not, so it is set
// here for both kinds.
AbstractClip* AbstractClip::CloneWithEvents() const
{
    AbstractClip* const copy = Clone();
    if (copy && eventPlayer)
        copy->SetEventPlayer(eventPlayer);
    return copy;
}

float AbstractClip::GetCustomEventTime(const std::string& name) const
{
    return eventPlayer ? eventPlayer->GetCustomEventTime(name) : -1.0f;
}

void AbstractClip::StopAndRewind()
{
    playing = false;
    SetTime(0.0f);
}

// Unlike StopAndRewind, this leaves the time and the playing flag as they are and only resets the
// applied time before the subclass hook.
void AbstractClip::Stop()
{
    appliedTime = -FLT_MAX;
    OnStop();
}

void AbstractClip::SetTimeIfPlaying(float value)
{
    if (playing)
        SetTime(value);
}

void AbstractClip::SetNormalizedTime(float fraction)
{
    if (playing)
        SetTime(GetDuration() * fraction);
}

// A paused clip reads as 0 wherever its time stands. The result is not limited to 1: time 5 with
// duration 2 gives 2.5.
float AbstractClip::GetNormalizedTime() const
{
    if (!playing)
        return 0.0f;
    const float duration = GetDuration();
    return duration != 0.0f ? time / duration : 0.0f;
}

// Maps a clip's unbounded time into its duration. Without looping, a duration of 2 turns 2.5 into
// 2 and -1 into 0; a looping clip of zero duration is answered before WrapTime is reached.
float ClipLocalTime(float time, float duration, bool loop)
{
    if (loop)
        return duration == 0.0f ? 0.0f : WrapTime(time, duration);
    return std::min(std::max(time, 0.0f), duration);
}

// Posture clips

void AbstractPostureClip::Apply()
{
    // Saves evaluating the tracks again when several users apply the same clip at one time.
    if (IsApplied())
        return;
    ComputePosture();
    MarkApplied();
}

uint64_t PostureClipDef::NextTracksRevision()
{
    // The counter is shared by the whole process and starts at 1, so two definitions do not
    // receive the same number. Relaxed order is enough because only uniqueness matters, not the
    // order of other memory accesses.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

PostureClipDef::~PostureClipDef()
{
    LogDeletion();
    tracks.clear();
}

void PostureClipDef::UpdateDuration()
{
    // Starting at 0 gives a definition without tracks a duration of 0.
    float longest = 0.0f;
    for (const auto& track : tracks)
        longest = std::max(longest, track.second.GetDuration());
    duration = longest;
}

PostureClip::~PostureClip() = default;

// The posture is copied by value along with the applied time, so the two still agree in the clone.
// The definition is shared by pointer.
AbstractClip* PostureClip::Clone() const
{
    PostureClip* const copy = new PostureClip;
    copy->CopyPlaybackFrom(*this);
    copy->posture = posture;
    copy->definition = definition;
    copy->keyHint = keyHint;
    return copy;
}

// Clones hold the same definition pointer, so this may be called only when no other clip will use
// the definition again.
void PostureClip::Unload()
{
    delete definition;
    definition = nullptr;
}

// Without a definition a clip answers as an empty, non-looping one.
float PostureClip::GetDuration() const
{
    return definition ? definition->GetDuration() : 0.0f;
}

bool PostureClip::CanSync() const
{
    return definition && definition->CanSync();
}

bool PostureClip::IsLoop() const
{
    return definition && definition->IsLoop();
}

bool PostureClip::StopsAtEnd() const
{
    return definition ? definition->StopsAtEnd() : true;
}

// Writes into the definition, so the change reaches every clip that shares it.
void PostureClip::SetStopsAtEnd(bool value)
{
    if (definition)
        definition->SetStopsAtEnd(value);
}

uint32_t PostureClip::GetTimeToSwitch() const
{
    return definition ? definition->GetTimeToSwitch() : 0;
}

// Resolving names for every track on every evaluation would be wasteful, so the indices are
// cached. The skeleton's address alone is not a sufficient key: both revisions are compared as
// well, to notice changed bones or tracks.
const std::vector<int32_t>& PostureClip::BoneIndices(const Skeleton& skeleton, const PostureClipDef& tracks)
{
    if (mappedSkeleton == &skeleton && mappedRevision == skeleton.GetRevision() &&
        mappedTracksRevision == tracks.GetTracksRevision())
        return boneIndices;
    mappedSkeleton = &skeleton;
    mappedRevision = skeleton.GetRevision();
    mappedTracksRevision = tracks.GetTracksRevision();
    const PostureClipDef::Tracks& named = tracks.GetTracks();
    boneIndices.resize(named.size());
    for (std::size_t i = 0; i < named.size(); ++i)
        boneIndices[i] = skeleton.GetBoneIndex(named[i].first);
    return boneIndices;
}

void PostureClip::ComputePosture()
{
    if (!definition)
        return;
    // Track values are relative to the parent bone, so a flag left by an earlier conversion to
    // object space must be cleared.
    posture.SetObjectSpace(false);
    const PostureClipDef::Tracks& tracks = definition->GetTracks();
    const uint32_t bones = posture.GetBoneCount();
    const std::size_t n = std::min<std::size_t>(bones, tracks.size());
    const float local = ClipLocalTime(GetTime(), GetDuration(), IsLoop());
    const Skeleton* const skeleton = posture.GetSkeleton();
    if (!skeleton)
        return;
    const int32_t* const indices = BoneIndices(*skeleton, *definition).data();
    AnimKey* const values = posture.GetValues().data();
    // Each track's search starts from the position the previous one returned, and the last is kept
    // for the next call.
    int32_t hint = keyHint;
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t index = indices[i];
        const PostureClipDef::Track& track = tracks[i].second;
        const std::vector<SPM::Key<AnimKey>>& keys = track.GetKeys();
        // A track whose bone is absent from the skeleton, or which has no keys, is skipped, and
        // the bone concerned keeps its earlier value.
        if (index < 0 || uint32_t(index) >= bones || keys.empty())
            continue;
        // The tracks are stored by value: their own evaluation, inlined.
        hint = track.PostureClipDef::Track::Evaluate(values[index], local, hint);
    }
    keyHint = hint;
}

// Composites

CompositeClip::~CompositeClip()
{
    // Children are owned. Slots emptied by ForgetChild hold null.
    for (AbstractClip* const child : children)
        delete child;
    children.clear();
}

// Null both for an index out of range and for an emptied slot; callers then fall back to the other
// children or to a default.
AbstractClip* CompositeClip::PostureChild() const
{
    if (postureChildIndex < 0 || std::size_t(postureChildIndex) >= children.size())
        return nullptr;
    return children[std::size_t(postureChildIndex)];
}

AbstractClip* CompositeClip::Clone() const
{
    CompositeClip* const copy = new CompositeClip;
    // Null children are copied as null so that positions, and with them postureChildIndex, stay
    // valid in the copy.
    for (const AbstractClip* const child : children)
        copy->children.push_back(child ? child->CloneWithEvents() : nullptr);
    copy->postureChildIndex = postureChildIndex;
    return copy;
}

void CompositeClip::Unload()
{
    for (AbstractClip* const child : children)
        if (child)
            child->Unload();
}

void CompositeClip::SetModel(Model* value)
{
    AbstractClip::SetModel(value);
    for (AbstractClip* const child : children)
        if (child)
            child->SetModel(value);
}

void CompositeClip::Apply()
{
    for (AbstractClip* const child : children)
        if (child)
            child->Apply();
}

const PlainPosture* CompositeClip::GetPosture() const
{
    const AbstractClip* const child = PostureChild();
    return child ? child->GetPosture() : nullptr;
}

void CompositeClip::SetSkeleton(const Skeleton* skeleton)
{
    for (AbstractClip* const child : children)
        if (child)
            child->SetSkeleton(skeleton);
}

// The longest child decides, so children of 2 and 3 give 3. With equal durations the first is
// kept.
float CompositeClip::GetDuration() const
{
    const AbstractClip* best = nullptr;
    for (const AbstractClip* const child : children)
        if (child && (!best || child->GetDuration() > best->GetDuration()))
            best = child;
    return best ? best->GetDuration() : 0.0f;
}

// The posture child's answer is final when there is one. Otherwise a single child that can sync is
// enough, and IsLoop and StopsAtEnd follow the same pattern.
bool CompositeClip::CanSync() const
{
    if (const AbstractClip* const child = PostureChild())
        return child->CanSync();
    return std::any_of(children.begin(), children.end(), [](const AbstractClip* c) { return c && c->CanSync(); });
}

bool CompositeClip::IsLoop() const
{
    if (const AbstractClip* const child = PostureChild())
        return child->IsLoop();
    return std::any_of(children.begin(), children.end(), [](const AbstractClip* c) { return c && c->IsLoop(); });
}

bool CompositeClip::StopsAtEnd() const
{
    if (const AbstractClip* const child = PostureChild())
        return child->StopsAtEnd();
    return std::any_of(children.begin(), children.end(), [](const AbstractClip* c) { return c && c->StopsAtEnd(); });
}

void CompositeClip::SetStopsAtEnd(bool value)
{
    if (AbstractClip* const child = PostureChild()) {
        child->SetStopsAtEnd(value);
        return;
    }
    for (AbstractClip* const child : children)
        if (child)
            child->SetStopsAtEnd(value);
}

uint32_t CompositeClip::GetTimeToSwitch() const
{
    const AbstractClip* const child = PostureChild();
    return child ? child->GetTimeToSwitch() : 0;
}

// The time is limited by the composite's own duration first. With non-looping children of 2 and 3,
// time 5 reaches both as 3, and a posture child of duration 2 then clamps it to 2 itself. Children
// receive it through SetTime, so their own event players are informed too.
void CompositeClip::OnTimeChanged(float time)
{
    const float local = ClipLocalTime(time, GetDuration(), IsLoop());
    for (AbstractClip* const child : children)
        if (child)
            child->SetTime(local);
}

void CompositeClip::OnStop()
{
    for (AbstractClip* const child : children)
        if (child)
            child->Stop();
}

// Gives the child up without deleting it, so the caller becomes responsible for it. The slot is
// set to null instead of being erased because erasing would shift the posture child's index.
void CompositeClip::ForgetChild(const AbstractClip* clip)
{
    for (AbstractClip*& child : children)
        if (child == clip) {
            child = nullptr;
            return;
        }
}

// Takes ownership. The last clip added this way supplies the posture, and earlier ones remain as
// ordinary children.
void CompositeClip::AddPostureChild(AbstractClip* clip)
{
    postureChildIndex = int32_t(children.size());
    children.push_back(clip);
}

// Postures

PlainPosture::PlainPosture(const PlainPosture& other, float factor)
    : values(other.values), skeleton(other.skeleton), objectSpace(other.objectSpace)
{
    // Scaling all four components leaves a rotation that is no longer of unit length; it is a term
    // for Add and needs NormalizeRotations after summing.
    for (AnimKey& value : values) {
        value.position = value.position * factor;
        value.rotation = value.rotation * factor;
    }
}

// Null drops the link but keeps the values. A larger skeleton adds default keys at the end without
// touching the existing ones.
void PlainPosture::SetSkeleton(const Skeleton* value)
{
    if (value)
        values.resize(value->GetBoneCount(), AnimKey());
    skeleton = value;
}

int32_t PlainPosture::GetBoneIndex(const SYS::Symbol& name) const
{
    return skeleton ? skeleton->GetBoneIndex(name) : -1;
}

void PlainPosture::ResetToIdentity()
{
    std::fill(values.begin(), values.end(), AnimKey());
    objectSpace = false;
}

// The zero quaternion is not a rotation but an empty start for summing or blending, so bones that
// receive nothing afterwards remain without a valid rotation.
void PlainPosture::ResetToZero()
{
    std::fill(values.begin(), values.end(), AnimKey{SPM::V3d(), SPM::Quat::Zero()});
    objectSpace = false;
}

// Sums component by component over the bones both postures have. Adding x = 4 to x = 2 and then
// calling Divide(2) gives the average, 3.
void PlainPosture::Add(const PlainPosture& other)
{
    const std::size_t n = std::min(values.size(), other.values.size());
    for (std::size_t i = 0; i < n; ++i) {
        values[i].position = values[i].position + other.values[i].position;
        values[i].rotation = values[i].rotation + other.values[i].rotation;
    }
}

// The factor must not be zero. Rotations need NormalizeRotations afterwards, since an average of
// unit quaternions is generally shorter than 1.
void PlainPosture::Divide(float factor)
{
    const float reciprocal = 1.0f / factor;
    for (AnimKey& value : values) {
        value.position = SPM::V3d(value.position.x / factor, value.position.y / factor, value.position.z / factor);
        value.rotation = value.rotation * reciprocal;
    }
}

void PlainPosture::NormalizeRotations()
{
    for (AnimKey& value : values)
        value.rotation.Normalize();
}

void PlainPosture::AddPositionsTo(std::vector<SPM::V3d>& positions) const
{
    const std::size_t n = std::min(values.size(), positions.size());
    for (std::size_t i = 0; i < n; ++i)
        positions[i] = positions[i] + values[i].position;
}

void PlainPosture::ScalePositions(std::vector<SPM::V3d>& positions, float factor)
{
    for (SPM::V3d& position : positions)
        position = position * factor;
}

void PlainPosture::Blend(const PlainPosture& other, float t)
{
    const std::size_t n = std::min(values.size(), other.values.size());
    // The same key is both input and output, so BlendKeys has to read what it needs from it before
    // writing.
    for (std::size_t i = 0; i < n; ++i)
        BlendKeys(t, values[i], other.values[i], values[i]);
}

namespace {

// Slerp from the zero quaternion meets every rotation at a right angle: at
// t = 1 it scales the target by one factor, its own.
float ZeroBlendFactor()
{
    // The target has w = 1, so the w of the result is the factor itself. Taking it from Slerp
    // keeps the shortcut in step with whatever Slerp returns, and the static computes it only
    // once.
    static const float factor = SPM::Quat::Slerp(SPM::Quat::Zero(), SPM::Quat(0.0f, 0.0f, 0.0f, 1.0f), 1.0f).w;
    return factor;
}

// What BlendKeys(1, from, to, out) gives when from is the zero key.
inline void BlendKeyFromZero(const AnimKey& from, const AnimKey& to, AnimKey& out, float factor)
{
    const SPM::Quat& r = to.rotation;
    // The constant factor holds only for finite rotations, so anything else takes the full path to
    // give the same result as BlendKeys.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w)) {
        BlendKeys(1.0f, from, to, out);
        return;
    }
    out.position = SPM::V3d::Lerp(from.position, to.position, 1.0f);
    out.rotation = SPM::Quat(r.x * factor, r.y * factor, r.z * factor, r.w * factor);
}

} // namespace

// Requires the values to be zero keys already, as after ResetToZero. This is not checked: the old
// rotation is ignored when the new one is finite.
void PlainPosture::BlendFromZero(const PlainPosture& other)
{
    const float factor = ZeroBlendFactor();
    const std::size_t n = std::min(values.size(), other.values.size());
    for (std::size_t i = 0; i < n; ++i)
        BlendKeyFromZero(values[i], other.values[i], values[i], factor);
}

// Gives the result of ResetToZero followed by BlendFromZero in one pass over the keys. With 5
// values here and 3 in the other posture, the first 3 are blended and the last 2 become zero.
void PlainPosture::ResetAndBlendFromZero(const PlainPosture& other)
{
    const AnimKey zero{SPM::V3d(), SPM::Quat::Zero()};
    const float factor = ZeroBlendFactor();
    const std::size_t n = std::min(values.size(), other.values.size());
    for (std::size_t i = 0; i < n; ++i)
        BlendKeyFromZero(zero, other.values[i], values[i], factor);
    std::fill(values.begin() + std::ptrdiff_t(n), values.end(), zero);
    objectSpace = false;
}

void PlainPosture::BlendPerBone(const PlainPosture& other, const std::vector<float>& factors)
{
    BlendPerBoneScaled(other, factors, 1.0f);
}

// The scale multiplies every bone's factor, so 0.75 with scale 0.5 blends by 0.375. Bones beyond
// the shortest of the three arrays are left alone.
void PlainPosture::BlendPerBoneScaled(const PlainPosture& other, const std::vector<float>& factors, float scale)
{
    const std::size_t n = std::min({values.size(), other.values.size(), factors.size()});
    for (std::size_t i = 0; i < n; ++i)
        BlendKeys(factors[i] * scale, values[i], other.values[i], values[i]);
}

// Works in place in index order, so a parent must come before its children for its key to be
// converted already. With no rotations, a chain with local x of 1, 2 and 3 becomes 1, 3 and 6. The
// flag prevents a second call from applying the parents twice.
void PlainPosture::ConvertToObjectSpace()
{
    if (objectSpace || !skeleton)
        return;
    const std::size_t n = std::min<std::size_t>(values.size(), skeleton->GetBoneCount());
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t parent = skeleton->GetBone(uint32_t(i)).GetParentIndex();
        if (parent < 0 || std::size_t(parent) >= values.size())
            continue;
        const AnimKey& p = values[std::size_t(parent)];
        // The position must be computed from the parent's key before moving on, and it uses the
        // parent's rotation, not the bone's own. Root bones skip this step because their local key
        // is already in object space.
        values[i].position = p.position + p.rotation.Rotate(values[i].position);
        values[i].rotation = p.rotation * values[i].rotation;
    }
    objectSpace = true;
}

// The output is not resized, so it needs its skeleton or values beforehand. Bones beyond the
// smallest count, and the output's object space flag, are left as they were.
void BlendPostures(float weight, const PlainPosture& from, const PlainPosture& to, PlainPosture& out)
{
    const std::size_t n = std::min({std::size_t(out.GetBoneCount()), std::size_t(from.GetBoneCount()),
                                    std::size_t(to.GetBoneCount())});
    for (std::size_t i = 0; i < n; ++i)
        BlendKeys(weight, from[i], to[i], out[i]);
}

} // namespace MDL
