#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "library/dev/src/sys/GarbageCollector.h"

namespace LuaPlus { class LuaObject; }

namespace SND {

class DistanceAttenuation;
class Emitter;
class SoundBufferProperties;

// What a decoder tells of a sound's content.
class SoundInfos
{
public:
    virtual ~SoundInfos() = default;

    std::string title;
    std::string artist;
    int channels = 1;
    float length = 0.0f;
};

// Everything an emitter can play. A sound does not play by itself: every
// playback operation takes the emitter whose source plays it, under the
// sound's own lock, since the stream thread services sounds too.
class AbstractSound : public SYS::GcObject
{
public:
    AbstractSound() = default;
    ~AbstractSound() override = default;
    AbstractSound(const AbstractSound&) = delete;
    AbstractSound& operator=(const AbstractSound&) = delete;

    // Whether real audio is behind the sound.
    virtual bool IsValid() const = 0;
    // Nothing to play: its emitter counts as idle.
    virtual bool IsEmpty() const = 0;
    // The properties' name; empty without properties.
    virtual const std::string& GetName() const;
    virtual float GetLength() const { return 0.0f; }
    virtual float GetPlayTime(Emitter&) { return 0.0f; }
    virtual void SetPlayTime(Emitter&, float) {}
    virtual unsigned GetNumChannels() const { return 1; }
    // The sounds a compound sound is made of.
    virtual const std::vector<std::string>& GetSubSoundNames() const;

    void Play(Emitter& emitter);
    void Stop(Emitter& emitter);
    void Rewind(Emitter& emitter);
    void Pause(Emitter& emitter);
    void Attach(Emitter& emitter);
    void Detach(Emitter& emitter);
    void Update(Emitter& emitter);

    // With a fade-out time (and not immediate) the emitter fades out first
    // and runs the operation at the end of the fade.
    void StopWithFade(Emitter& emitter, bool immediate);
    void PauseWithFade(Emitter& emitter);
    void RewindWithFade(Emitter& emitter);
    void PlayWithFade(Emitter& emitter, bool immediate);

    // Uniform draws over the ranges.
    float GetRandomVolume() const;
    float GetRandomPitch() const;
    void SetVolumeRange(float a, float b);
    void SetPitchRange(float a, float b);
    float GetVolumeMin() const { return volumeMin; }
    float GetVolumeMax() const { return volumeMax; }
    float GetPitchMin() const { return pitchMin; }
    float GetPitchMax() const { return pitchMax; }
    void SetLooping(bool value) { looping = value; }
    bool IsLooping() const { return looping; }
    std::string GetFileName() const;
    void SetDistanceAttenuation(DistanceAttenuation* value) { attenuation = value; }
    DistanceAttenuation* GetDistanceAttenuation() const { return attenuation; }
    void SetProperties(SoundBufferProperties* value) { properties = value; }
    SoundBufferProperties* GetProperties() const { return properties; }
    float GetFadeInTime() const;
    float GetFadeOutTime() const;
    const SoundInfos& GetInfos() const { return infos; }

    void LogState() const;
    // A new table: "__object" and the sound's Lua functions.
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

protected:
    virtual void DoPlay(Emitter& emitter);
    virtual void DoStop(Emitter& emitter);
    virtual void DoRewind(Emitter& emitter);
    virtual void DoPause(Emitter& emitter);
    virtual void DoAttach(Emitter&) {}
    virtual void DoDetach(Emitter&) {}
    virtual void DoUpdate(Emitter&) {}

    SoundBufferProperties* properties = nullptr;
    float volumeMin = 1.0f;
    float volumeMax = 1.0f;
    float pitchMin = 1.0f;
    float pitchMax = 1.0f;
    bool looping = false;
    SoundInfos infos;
    std::recursive_mutex lock;
    DistanceAttenuation* attenuation = nullptr;
};

// The base of the sounds the stream thread services while they play.
class ManagedBuffer : public AbstractSound
{
protected:
    void DoUpdate(Emitter& emitter) override = 0;
};

// The silent sound handed out in place of a missing one.
class NullBuffer : public AbstractSound
{
public:
    bool IsValid() const override { return false; }
    bool IsEmpty() const override { return true; }
};

// Ticked every 100 ms by the stream thread while connected to it.
class PlayingCallback
{
public:
    PlayingCallback() = default;
    virtual ~PlayingCallback() = default;
    PlayingCallback(const PlayingCallback&) = delete;
    PlayingCallback& operator=(const PlayingCallback&) = delete;

    virtual void OnStart() {}
    virtual void OnStop() {}
    virtual void Update(float elapsedMs) = 0;

    bool IsActive() const { return connected; }
    Emitter* GetEmitter() const { return emitter; }
    AbstractSound* GetSound() const { return sound; }

    // Stores emitter and sound, restarts the callback on the stream thread's
    // tick (stopping it first when active), then OnStart.
    static void Start(AbstractSound* sound, PlayingCallback& callback, Emitter& emitter);

protected:
    Emitter* emitter = nullptr;
    AbstractSound* sound = nullptr;

private:
    friend class StreamManager;
    // Written under the stream manager's signal lock.
    std::atomic<bool> connected{false};
};

// Runs its action once the source no longer plays.
class OnSoundEndCallback : public PlayingCallback
{
public:
    void Update(float elapsedMs) override;
    void SetAction(const std::function<void()>& value) { action = value; }
    bool HasAction() const { return static_cast<bool>(action); }

private:
    std::function<void()> action;
};

// Moves the emitter's gain linearly from start to target at `rate` gain
// units a second; back to the saved gain when it ends.
class FadeCallback : public PlayingCallback
{
public:
    void Update(float elapsedMs) override;
    void OnStart() override;
    void OnStop() override;
    virtual float GetDirection() const = 0;
    virtual bool IsDone(float gain) const = 0;

    float rate = 1.0f;
    float savedGain = 1.0f;
    float targetGain = 1.0f;
    float startGain = 1.0f;

private:
    void SetEmitterGain(float gain);
};

class FadeInCallback : public FadeCallback
{
public:
    FadeInCallback() { startGain = 0.0f; }
    float GetDirection() const override { return 1.0f; }
    bool IsDone(float gain) const override { return targetGain <= gain; }
};

class FadeOutCallback : public FadeCallback
{
public:
    FadeOutCallback() { targetGain = 0.0f; }
    float GetDirection() const override { return -1.0f; }
    bool IsDone(float gain) const override { return targetGain >= gain; }
    // The base's OnStop, then the deferred stop, pause or rewind.
    void OnStop() override;
    void SetEndAction(const std::function<void()>& value) { endAction = value; }

private:
    std::function<void()> endAction;
};

} // namespace SND
