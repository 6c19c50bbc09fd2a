#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/GarbageCollector.h"

struct lua_State;
namespace LuaPlus { class LuaObject; }

namespace SND {

class DistanceAttenuation;
class EmitterGroup;

// One voice over one OpenAL source. Groups hand emitters out and never free
// them by hand: a retired emitter keeps no source and no group, so whoever
// still holds it finds it inactive until the collector finalises it.
class Emitter : public SYS::GcObject
{
public:
    static constexpr unsigned kNoSource = 0xFFFFFFFFu;

    explicit Emitter(EmitterGroup* group);
    ~Emitter() override;
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    EmitterGroup* GetGroup() const { return group; }
    unsigned GetSource() const { return source; }
    bool HasValidSource() const;

    // Back to the defaults, the sound detached.
    void Reset();
    // Reset, then the source deleted and the group cleared for good.
    void Retire();

    // The only way a sound is attached (null detaches); stops first.
    void SetBuffer(AbstractSound* sound);
    void SetSoundByName(const std::string& name);
    void PlaySound(const std::string& name);
    AbstractSound* GetSound() const { return sound; }
    std::string GetSoundName() const;

    // Play, stop, pause and rewind do nothing unless the emitter is active.
    bool IsActive() const;
    void Play();
    void Stop();
    void StopNow();
    void Pause();
    void Rewind();
    void PauseForFocus();
    void ResumeAfterFocus();
    bool IsPausedForFocus() const { return pausedForFocus; }
    void SetEndAction(const std::function<void()>& action);
    // Unqueues every buffer of the source, for the streamed sounds.
    void ClearQueue();

    // The fades around play and stop.
    void StartFadeIn(AbstractSound* sound);
    void StartFadeOut(AbstractSound* sound, const std::function<void()>& action);

    bool IsPlaying() const;
    bool IsPaused() const;
    bool IsStopped() const;
    bool IsFadingOut() const;
    // Kept for the framework's music: playing with a fade running.
    bool IsPlayingWithCallback() const { return IsPlaying() && (fadeIn.IsActive() || fadeOut.IsActive()); }
    bool IsIdle() const;
    bool IsAvailable() const { return reusable && IsIdle(); }
    float GetPlayTime() const;
    void SetPlayTime(float seconds);

    void SetGain(float value);
    float GetGain() const { return gain.load(); }
    float GetEffectiveGain() const;
    void ApplyGain();
    // The gain sent to the source for a given own gain.
    float ComputeSourceGain(float ownGain) const;
    void SetPitch(float value);
    float GetPitch() const;
    float GetEffectivePitch() const;
    void ApplyPitch();
    void SetPosition(const SPM::V3d& position);
    void SetVelocity(const SPM::V3d& velocity);
    float GetReferenceDistance() const;
    float GetMaxDistance() const;
    void SetAttenuation(const DistanceAttenuation* value);
    void ApplyAttenuation();
    float GetVolumeFactor() const { return volumeFactor; }

    void Reserve() { reusable = false; }
    void SetReusable(bool value) { reusable = value; }
    bool IsReusable() const { return reusable; }
    uint32_t GetPlayStamp() const { return playStamp; }

    FadeInCallback& GetFadeIn() { return fadeIn; }
    FadeOutCallback& GetFadeOut() { return fadeOut; }

    void LogState() const;
    // Fills the table with "__object" (this emitter) and its Lua methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

private:
    // The attached sound as a new table, or nil.
    int PushSoundTable(lua_State* L);
    int SourceState() const;
    void DisconnectIfActive(PlayingCallback& callback);
    float SoundFactor() const { return sound ? volumeFactor : 1.0f; }

    EmitterGroup* group;
    unsigned source = kNoSource;
    // The device generation the source was made in.
    std::uint32_t sourceGeneration = 0;
    AbstractSound* sound = nullptr;
    bool reusable = true;
    uint32_t playStamp = 0;
    // Written by the fade ticks of the stream thread too.
    std::atomic<float> gain{1.0f};
    float pitch = 1.0f;
    DistanceAttenuation* attenuation = nullptr;
    bool pausedForFocus = false;
    FadeInCallback fadeIn;
    FadeOutCallback fadeOut;
    OnSoundEndCallback endCallback;
    float volumeFactor = 1.0f;
    float pitchFactor = 1.0f;
};

} // namespace SND
