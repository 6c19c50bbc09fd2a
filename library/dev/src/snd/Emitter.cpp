/*
 * Drives one OpenAL source: attaches a sound to it, starts and stops it through that sound, and
 * works out its gain, pitch and attenuation from emitter, sound and group. SetBuffer is the
 * centre: it stops the source, disconnects the callbacks, swaps the sound and reapplies the
 * derived values. Playback calls need an enabled group and a valid source, so a retired emitter
 * ignores them. Fades and the end-of-sound watch are callbacks disconnected through the stream
 * manager, and they must be off before the sound they refer to is detached.
 */
#include "library/dev/src/snd/Emitter.h"

#include <limits>

#include <AL/al.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/StreamManager.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/sys/Timer.h"

namespace SND {

namespace {

float DrawFactor(float low, float high)
{
    const float u = static_cast<float>(SYS::GetRndGenerator().NextUInt32() * (1.0 / 4294967296.0));
    return low + u * (high - low);
}

} // namespace

// If OpenAL has no source left, the emitter still exists with kNoSource and stays inactive, so the
// creator need not handle a failure.
Emitter::Emitter(EmitterGroup* group) : group(group)
{
    alGetError();
    ALuint name = 0;
    alGenSources(1, &name);
    if (const ALenum error = alGetError()) {
        SYS_LOG_ERROR(logger, "Emitter", "Cannot create sound source for emitter %s (error %X)",
                      group ? group->GetName().c_str() : "", static_cast<unsigned>(error));
        if (SoundManager* const manager = SoundManager::PeekInstance()) {
            const unsigned count = manager->CountEmitters();
            if (count > 255)
                SYS_LOG_WARN(logger, "Emitter", "Sound sources count = %d", static_cast<int>(count));
        }
    } else {
        source = name;
        sourceGeneration = SoundManager::GetDeviceGeneration();
    }
    Reset();
}

Emitter::~Emitter()
{
    // Finalisers may run on any thread: the loop thread deletes the source.
    if (source != kNoSource)
        SoundManager::ReleaseSourceLater(source, sourceGeneration);
    delete attenuation;
}

// The generation check rejects a name from an earlier device, which alIsSource could accept if the
// number had been handed out again.
bool Emitter::HasValidSource() const
{
    return source != kNoSource && sourceGeneration == SoundManager::GetDeviceGeneration() && alIsSource(source);
}

// The 0 returned without a valid source matches no OpenAL state, so IsPlaying, IsPaused and
// IsStopped are then all false.
int Emitter::SourceState() const
{
    if (!HasValidSource())
        return 0;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

void Emitter::Reset()
{
    // The rewind comes first, while the sound is still attached, because it goes through that
    // sound.
    if (HasValidSource()) {
        Rewind();
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        pitch = 1.0f;
        ApplyPitch();
        SetGain(1.0f);
        ApplyAttenuation();
    }
    // Outside the condition, so the sound is let go even when the source is no longer valid.
    SetBuffer(nullptr);
    reusable = true;
}

// The order matters: Reset needs the group and the source, since Rewind and StopNow do nothing on
// an inactive emitter. Clearing either first would skip the stop.
void Emitter::Retire()
{
    Reset();
    // Reset reaches this callback only when the emitter is active or has a sound; this covers the
    // remaining case.
    DisconnectIfActive(endCallback);
    if (HasValidSource()) {
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    source = kNoSource;
    group = nullptr;
    pausedForFocus = false;
}

void Emitter::DisconnectIfActive(PlayingCallback& callback)
{
    if (!callback.IsActive())
        return;
    if (SoundManager* const manager = SoundManager::PeekInstance())
        manager->GetStreamManager().Disconnect(callback);
}

// Detaches the old sound in full before attaching the new one, even if both are the same. Without
// a valid source, newSound is ignored and the emitter ends up with no sound.
void Emitter::SetBuffer(AbstractSound* newSound)
{
    StopNow();
    if (sound) {
        // StopNow disconnects only the end callback, so the fades are ended here, before the sound
        // they run on is detached.
        DisconnectIfActive(fadeIn);
        DisconnectIfActive(fadeOut);
        DisconnectIfActive(endCallback);
        sound->Detach(*this);
    }
    sound = nullptr;
    if (HasValidSource()) {
        sound = newSound;
        if (sound)
            sound->Attach(*this);
        else
            alSourcei(source, AL_BUFFER, 0);
    }
    if (sound) {
        // Drawn once per attachment: PlaySound varies volume and pitch on each call, while a
        // repeated Play of the attached sound keeps the same factors.
        volumeFactor = DrawFactor(sound->GetVolumeMin(), sound->GetVolumeMax());
        pitchFactor = DrawFactor(sound->GetPitchMin(), sound->GetPitchMax());
    }
    // The sound's factors and its attenuation enter these values, so each change of sound,
    // including to none, must send them again.
    ApplyGain();
    ApplyPitch();
    ApplyAttenuation();
}

// A null result from the lookup is passed on and detaches the current sound.
void Emitter::SetSoundByName(const std::string& name)
{
    if (!HasValidSource())
        return;
    if (SoundManager* const manager = SoundManager::PeekInstance())
        SetBuffer(manager->GetSoundOrNull(name));
}

// If the lookup gives null, the old sound is still rewound and detached, and Play then only
// updates the time stamp.
void Emitter::PlaySound(const std::string& name)
{
    SoundManager* const manager = SoundManager::PeekInstance();
    if (!manager || !HasValidSource())
        return;
    AbstractSound* const named = manager->GetSoundOrNull(name);
    Rewind();
    SetBuffer(named);
    Play();
}

std::string Emitter::GetSoundName() const
{
    return sound ? sound->GetName() : std::string();
}

bool Emitter::IsActive() const
{
    return group && group->IsEnabled() && HasValidSource();
}

void Emitter::Play()
{
    if (!IsActive())
        return;
    // Stamped before the sound is checked, so an active emitter records the attempt even with
    // nothing attached.
    playStamp = SYS::Timer::Instance().GetTotalGameTime();
    if (!sound)
        return;
    SYS_LOG_DEBUG(logger, "Emitter", "Playing %s", sound->GetName().c_str());
    // Must come before the sound's Play: StartFadeIn does nothing on a source that is already
    // playing, so the other order would lose the fade.
    StartFadeIn(sound);
    sound->Play(*this);
    if (endCallback.HasAction())
        PlayingCallback::Start(sound, endCallback, *this);
}

void Emitter::Stop()
{
    if (!IsActive())
        return;
    DisconnectIfActive(endCallback);
    if (sound)
        sound->StopWithFade(*this, false);
}

// The immediate form of Stop, told apart by the true it passes to StopWithFade. SetBuffer relies
// on it, because the sound is detached right afterwards and could not finish a fade.
void Emitter::StopNow()
{
    if (!IsActive())
        return;
    DisconnectIfActive(endCallback);
    if (sound)
        sound->StopWithFade(*this, true);
}

void Emitter::Pause()
{
    if (!IsActive())
        return;
    DisconnectIfActive(endCallback);
    if (sound)
        sound->PauseWithFade(*this);
}

void Emitter::Rewind()
{
    if (!IsActive())
        return;
    DisconnectIfActive(endCallback);
    if (sound)
        sound->RewindWithFade(*this);
}

// Only a source that is really playing is marked, so a sound paused on purpose is not started
// again by ResumeAfterFocus.
void Emitter::PauseForFocus()
{
    if (SourceState() != AL_PLAYING)
        return;
    Pause();
    pausedForFocus = true;
}

void Emitter::ResumeAfterFocus()
{
    if (!pausedForFocus)
        return;
    pausedForFocus = false;
    // Goes through the full Play, which also restarts the end callback that Pause disconnected.
    Play();
}

// On a playing source the watch starts now, because otherwise only the next Play would start it.
void Emitter::SetEndAction(const std::function<void()>& action)
{
    endCallback.SetAction(action);
    if (SourceState() == AL_PLAYING && sound)
        PlayingCallback::Start(sound, endCallback, *this);
}

void Emitter::ClearQueue()
{
    if (!HasValidSource())
        return;
    // Stopping a source in the initial state has no effect, and its queued buffers would not count
    // as processed, so they could not be unqueued. Playing it first lets the stop move it to the
    // stopped state, where the whole queue counts as processed.
    if (SourceState() == AL_INITIAL)
        alSourcePlay(source);
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
    // Setting no buffer also clears the source's streaming type, so it can take a single static
    // buffer next.
    alSourcei(source, AL_BUFFER, 0);
}

// Starts from silence, or from the current level when it interrupts a fade-out. With an own gain
// of 0.8 faded down to 0.4, start is 0.4; disconnecting puts 0.8 back, and that becomes the
// target. So start must be read before the disconnect and the target after it.
void Emitter::StartFadeIn(AbstractSound* faded)
{
    float start = 0.0f;
    if (fadeOut.IsActive()) {
        start = GetGain();
        // Its OnStop puts the saved gain back and runs the deferred action.
        DisconnectIfActive(fadeOut);
    }
    if (!faded || !faded->GetProperties() || faded->GetFadeInTime() == 0.0f || IsPlaying() || fadeIn.IsActive())
        return;
    // The rate is the share of the fade done per second: a 2 second fade gives 0.5.
    fadeIn.rate = 1.0f / faded->GetFadeInTime();
    fadeIn.startGain = start;
    fadeIn.targetGain = GetGain();
    PlayingCallback::Start(faded, fadeIn, *this);
}

// The gain is read before a running fade-in is disconnected, so the fade-out starts from the level
// reached so far. If the source is not playing, action runs at once; with no fade time, or a
// fade-out already active, this returns without calling it.
void Emitter::StartFadeOut(AbstractSound* faded, const std::function<void()>& action)
{
    const float g = GetGain();
    DisconnectIfActive(fadeIn);
    if (!faded || !faded->GetProperties() || faded->GetFadeOutTime() == 0.0f || fadeOut.IsActive())
        return;
    if (!IsPlaying()) {
        if (action)
            action();
        return;
    }
    fadeOut.rate = 1.0f / faded->GetFadeOutTime();
    fadeOut.startGain = g;
    fadeOut.targetGain = 0.0f;
    PlayingCallback::Start(faded, fadeOut, *this);
    fadeOut.SetEndAction(action);
}

bool Emitter::IsPlaying() const
{
    return SourceState() == AL_PLAYING;
}

bool Emitter::IsPaused() const
{
    return SourceState() == AL_PAUSED;
}

bool Emitter::IsStopped() const
{
    return SourceState() == AL_STOPPED;
}

bool Emitter::IsFadingOut() const
{
    return IsPlaying() && fadeOut.IsActive();
}

// A paused source counts as busy, so IsAvailable does not offer it for reuse; one never played, or
// rewound, counts as idle.
bool Emitter::IsIdle() const
{
    if (!sound || sound->IsEmpty() || !HasValidSource())
        return true;
    const int state = SourceState();
    return state == AL_STOPPED || state == AL_INITIAL;
}

float Emitter::GetPlayTime() const
{
    return sound ? sound->GetPlayTime(const_cast<Emitter&>(*this)) : 0.0f;
}

void Emitter::SetPlayTime(float seconds)
{
    if (sound)
        sound->SetPlayTime(*this, seconds);
}

// Multiplies the three volumes: group 0.5, own gain 0.8 and a drawn factor of 1.1 give 0.44.
float Emitter::ComputeSourceGain(float ownGain) const
{
    return (group ? group->GetVolume() : 1.0f) * ownGain * SoundFactor();
}

void Emitter::SetGain(float value)
{
    gain = value;
    ApplyGain();
}

float Emitter::GetEffectiveGain() const
{
    return ComputeSourceGain(GetGain());
}

void Emitter::ApplyGain()
{
    if (source != kNoSource)
        alSourcef(source, AL_GAIN, GetEffectiveGain());
}

void Emitter::SetPitch(float value)
{
    pitch = value;
    ApplyPitch();
}

// Reads back what the source holds, so the drawn pitch factor is included and the result can
// differ from the value given to SetPitch. Gives 0 if the query fails, as it does without a
// source.
float Emitter::GetPitch() const
{
    ALfloat value = 0.0f;
    alGetError();
    alGetSourcef(source, AL_PITCH, &value);
    return alGetError() == AL_NO_ERROR ? value : 0.0f;
}

float Emitter::GetEffectivePitch() const
{
    return pitch * (sound ? pitchFactor : 1.0f);
}

void Emitter::ApplyPitch()
{
    if (source != kNoSource)
        alSourcef(source, AL_PITCH, GetEffectivePitch());
}

void Emitter::SetPosition(const SPM::V3d& position)
{
    alSource3f(source, AL_POSITION, position.x, position.y, position.z);
}

void Emitter::SetVelocity(const SPM::V3d& velocity)
{
    alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
}

float Emitter::GetReferenceDistance() const
{
    ALfloat value = 1.0f;
    alGetError();
    alGetSourcef(source, AL_REFERENCE_DISTANCE, &value);
    return alGetError() == AL_NO_ERROR ? value : 1.0f;
}

// If the query fails, the largest float stands for no limit, which is also OpenAL's default.
float Emitter::GetMaxDistance() const
{
    ALfloat value = 0.0f;
    alGetError();
    alGetSourcef(source, AL_MAX_DISTANCE, &value);
    return alGetError() == AL_NO_ERROR ? value : std::numeric_limits<float>::max();
}

// Keeps its own copy, so the caller's object may go away. The source changes only at the next
// ApplyAttenuation; null returns the choice to the sound or the group.
void Emitter::SetAttenuation(const DistanceAttenuation* value)
{
    delete attenuation;
    attenuation = value ? new DistanceAttenuation(*value) : nullptr;
}

// The emitter's own setting wins, then the sound's, then the group's. With none of them, the
// source keeps its current values.
void Emitter::ApplyAttenuation()
{
    const DistanceAttenuation* chosen = attenuation;
    if (!chosen && sound)
        chosen = sound->GetDistanceAttenuation();
    if (!chosen && group)
        chosen = &group->GetAttenuation();
    if (!chosen || source == kNoSource)
        return;
    alSourcef(source, AL_ROLLOFF_FACTOR, chosen->GetRolloff());
    alSourcef(source, AL_MAX_DISTANCE, chosen->GetMaxDistance());
    alSourcef(source, AL_REFERENCE_DISTANCE, chosen->GetReferenceDistance());
}

void Emitter::LogState() const
{
    if (sound)
        SYS_LOG_INFO(logger, "Emitter", "    - Emitter (sound %s)", sound->GetName().c_str());
    else
        SYS_LOG_INFO(logger, "Emitter", "    - Emitter");
    const char* status = "";
    // Tested before IsPlaying, because a source that is fading out is still playing. One in the
    // initial state gets no label.
    if (IsFadingOut())
        status = "[stopping]";
    else if (IsStopped())
        status = "[stopped]";
    else if (IsPaused())
        status = "[paused]";
    else if (IsPlaying())
        status = "[playing]";
    SYS_LOG_INFO(logger, "Emitter", "      %s[volume %.2f - pitch %.2f]", status, GetEffectiveGain(),
                 GetEffectivePitch());
    if (!IsAvailable())
        SYS_LOG_INFO(logger, "Emitter", "      [can not be reused]");
}

// Leaves exactly one value on the Lua stack, as the returned 1 tells Lua. Each call builds a new
// table.
int Emitter::PushSoundTable(lua_State* L)
{
    if (!sound) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    sound->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

void Emitter::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // Only gives the registration calls the class type; the object they act on comes from the
    // table, where BindObject stores it.
    Emitter* const self = nullptr;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("Play", self, &Emitter::Play);
    table.RegisterObjectDirect("Pause", self, &Emitter::Pause);
    table.RegisterObjectDirect("Rewind", self, &Emitter::Rewind);
    table.RegisterObjectDirect("Stop", self, &Emitter::Stop);
    table.RegisterObjectDirect("SetSound", self, &Emitter::SetSoundByName);
    table.RegisterObjectDirect("PlaySound", self, &Emitter::PlaySound);
    // Scripts read the volume after the group's and the sound's factors but set the own gain. With
    // a group volume of 0.5 and a sound factor of 1, SetVolume(0.8) makes GetVolume return 0.4 and
    // GetRawVolume 0.8.
    table.RegisterObjectDirect("GetVolume", self, &Emitter::GetEffectiveGain);
    table.RegisterObjectDirect("GetRawVolume", self, &Emitter::GetGain);
    table.RegisterObjectDirect("SetVolume", self, &Emitter::SetGain);
    table.RegisterObjectDirect("SetPitch", self, &Emitter::SetPitch);
    table.RegisterObjectDirect("SetPos", self, &Emitter::SetPosition);
    table.RegisterObjectDirect("SetVelocity", self, &Emitter::SetVelocity);
    table.RegisterObjectDirect("IsPlaying", self, &Emitter::IsPlaying);
    table.RegisterObjectDirect("IsStopped", self, &Emitter::IsStopped);
    table.RegisterObjectDirect("IsPaused", self, &Emitter::IsPaused);
    table.RegisterObjectDirect("Reserve", self, &Emitter::Reserve);
    table.RegisterObjectDirect("GetPlayTime", self, &Emitter::GetPlayTime);
    table.RegisterObjectDirect("SetPlayTime", self, &Emitter::SetPlayTime);
    table.RegisterObjectFunctor("GetSound", &Emitter::PushSoundTable);
}

} // namespace SND
