#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimKey.h"
#include "library/dev/src/mdl/PlainPosture.h"
#include "library/dev/src/spm/Track.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {

// The time inside one run of a clip: wrapped when it loops (0 for a clip
// without length), else clamped to [0, duration].
float ClipLocalTime(float time, float duration, bool loop);

// One key track a bone, shared by every clip playing it.
class PostureClipDef : public ArchiveItem
{
public:
    static const uint32_t kTypeCode = 6;
    using Track = SPM::TrackLinear<AnimKey>;
    using Tracks = std::vector<std::pair<SYS::Symbol, Track>>;

    PostureClipDef() : ArchiveItem(kTypeCode) {}
    ~PostureClipDef() override;
    const char* GetTypeName() const override { return "skeletalanimation"; }

    void AddTrack(const SYS::Symbol& bone, const Track& track)
    {
        tracks.emplace_back(bone, track);
        tracksRevision = NextTracksRevision();
    }
    void UpdateDuration();
    const Tracks& GetTracks() const { return tracks; }
    // Changes whenever the tracks may have; equal only between definitions
    // holding the same tracks (a copy): what caches of track bones compare.
    uint64_t GetTracksRevision() const { return tracksRevision; }

    uint32_t GetTimeToSwitch() const { return timeToSwitch; }
    void SetTimeToSwitch(uint32_t value) { timeToSwitch = value; }
    float GetDuration() const { return duration; }
    void SetDuration(float value) { duration = value; }
    bool IsLoop() const { return isLoop; }
    void SetIsLoop(bool value) { isLoop = value; }
    bool StopsAtEnd() const { return stopsAtEnd; }
    void SetStopsAtEnd(bool value) { stopsAtEnd = value; }
    bool CanSync() const { return canSync; }
    void SetCanSync(bool value) { canSync = value; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    static uint64_t NextTracksRevision();

    Tracks tracks;
    uint64_t tracksRevision = NextTracksRevision();
    uint32_t timeToSwitch = 0;
    float duration = 0.0f;
    bool isLoop = false;
    bool stopsAtEnd = true;
    bool canSync = false;
};

// A clip that produces a posture; owns it.
class AbstractPostureClip : public AbstractClip
{
public:
    AbstractPostureClip() = default;
    ~AbstractPostureClip() override = default;

    void Apply() override;
    bool IsPostureClip() const override { return true; }
    const PlainPosture* GetPosture() const override { return &posture; }
    void SetSkeleton(const Skeleton* skeleton) override { posture.SetSkeleton(skeleton); }
    virtual void ComputePosture() = 0;

    PlainPosture& GetMutablePosture() { return posture; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

protected:
    PlainPosture posture;
};

// Evaluates a definition's tracks into the posture at the clip's time.
class PostureClip : public AbstractPostureClip
{
public:
    PostureClip() = default;
    ~PostureClip() override;

    AbstractClip* Clone() const override;
    void Unload() override;
    void DropReferences() override { definition = nullptr; }
    float GetDuration() const override;
    bool CanSync() const override;
    bool IsLoop() const override;
    bool StopsAtEnd() const override;
    void SetStopsAtEnd(bool value) override;
    uint32_t GetTimeToSwitch() const override;
    void ComputePosture() override;

    PostureClipDef* GetDefinition() const { return definition; }
    void SetDefinition(PostureClipDef* value) { definition = value; }

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    // The skeleton's bone index of each track, kept while the skeleton and
    // the definition's tracks stay the same.
    const std::vector<int32_t>& BoneIndices(const Skeleton& skeleton, const PostureClipDef& tracks);

    PostureClipDef* definition = nullptr;
    int32_t keyHint = -1;
    const Skeleton* mappedSkeleton = nullptr;
    uint64_t mappedRevision = 0;
    uint64_t mappedTracksRevision = 0;
    std::vector<int32_t> boneIndices;
};

// Several clips played as one; the posture child, when there is one, stands
// for the whole.
class CompositeClip : public AbstractClip
{
public:
    static const uint32_t kTypeCode = 8;

    CompositeClip() : AbstractClip(kTypeCode) {}
    ~CompositeClip() override;

    AbstractClip* Clone() const override;
    void Unload() override;
    void DropReferences() override { children.clear(); }
    void SetModel(Model* value) override;
    void Apply() override;
    bool IsPostureClip() const override { return PostureChild() != nullptr; }
    const PlainPosture* GetPosture() const override;
    void SetSkeleton(const Skeleton* skeleton) override;
    float GetDuration() const override;
    bool CanSync() const override;
    bool IsLoop() const override;
    bool StopsAtEnd() const override;
    void SetStopsAtEnd(bool value) override;
    uint32_t GetTimeToSwitch() const override;
    void OnTimeChanged(float time) override;
    void OnStop() override;

    void AddChild(AbstractClip* clip) { children.push_back(clip); }
    void AddPostureChild(AbstractClip* clip);
    const std::vector<AbstractClip*>& GetChildren() const { return children; }
    // Another owner frees that child: its slot is left empty.
    void ForgetChild(const AbstractClip* clip);

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    // Null when the index names no (filled) child.
    AbstractClip* PostureChild() const;

    std::vector<AbstractClip*> children;
    int32_t postureChildIndex = -1;
};

} // namespace MDL
