#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/mdl/ArchiveItem.h"

namespace MDL {

class AnimEventPlayer;
class Model;
class PlainPosture;
class Skeleton;

// An animation a model can play: loaded once with the definition, cloned for
// each instance that plays it; keeps its own time, speed and playing flag and
// fires its events as time moves forward.
class AbstractClip : public ArchiveItem
{
public:
    static const uint32_t kTypeCode = 7;

    AbstractClip();
    explicit AbstractClip(uint32_t typeCode);
    // The model and the event player are not owned.
    ~AbstractClip() override;
    const char* GetTypeName() const override { return "animation"; }

    virtual AbstractClip* Clone() const = 0;
    // Frees what the clip built from its definition; run before deletion.
    virtual void Unload() {}
    virtual void SetModel(Model* value) { model = value; }
    virtual void Apply() = 0;
    virtual bool IsPostureClip() const { return false; }
    virtual const PlainPosture* GetPosture() const { return nullptr; }
    virtual void SetSkeleton(const Skeleton* /*skeleton*/) {}
    virtual float GetDuration() const { return 0.0f; }
    virtual bool CanSync() const { return false; }
    virtual bool IsLoop() const { return false; }
    virtual bool StopsAtEnd() const { return !IsLoop(); }
    virtual void SetStopsAtEnd(bool /*value*/) {}
    // Blend-in time in milliseconds; 0 switches at once.
    virtual uint32_t GetTimeToSwitch() const { return 0; }
    virtual void OnTimeChanged(float /*time*/) {}
    virtual void OnStop() {}

    // Fires the events between the old and the new time, then moves there.
    void SetTime(float value);
    void Update(float step, bool fireEvents);
    void UpdateIfPlaying(float step);
    AbstractClip* CloneWithEvents() const;
    float GetCustomEventTime(const std::string& name) const;

    void Play() { playing = true; }
    void Pause() { playing = false; }
    void StopAndRewind();
    bool IsPlaying() const { return playing; }
    float GetTime() const { return time; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    // Forgets when it was last applied, so that the next Apply recomputes.
    void Stop();
    bool IsApplied() const { return appliedTime == time; }
    void MarkApplied() { appliedTime = time; }
    // The lowest float until the first Apply and after Stop.
    float GetAppliedTime() const { return appliedTime; }
    float GetPlayingTime() const { return playing ? time : 0.0f; }
    void SetTimeIfPlaying(float value);
    void SetNormalizedTime(float fraction);
    float GetNormalizedTime() const;

    Model* GetModel() const { return model; }
    AnimEventPlayer* GetEventPlayer() const { return eventPlayer; }
    void SetEventPlayer(AnimEventPlayer* value);
    // The player read with the clip from an archive: the clip deletes it.
    void SetOwnedEventPlayer(AnimEventPlayer* value);

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

protected:
    // The base fields of a fresh clip, for clones.
    void CopyPlaybackFrom(const AbstractClip& other);

private:
    float time;
    float appliedTime;
    float speed = 1.0f;
    bool playing = false;
    Model* model = nullptr;
    AnimEventPlayer* eventPlayer = nullptr;
    bool ownsEventPlayer = false;
};

} // namespace MDL
