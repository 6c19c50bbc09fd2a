/*
 * Carries out playback on an emitter's OpenAL source and runs the timed callbacks that fade or end
 * it. The public operations take the sound's lock and then call a virtual Do method, which
 * subclasses replace. The WithFade variants either act at once or hand the operation to the
 * emitter as an action for the end of a fade. Callbacks are connected to the stream manager, which
 * ticks Update until they disconnect.
 */
#include "library/dev/src/snd/AbstractSound.h"

#include <algorithm>

#include <AL/al.h>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/StreamManager.h"
#include "library/dev/src/sys/Random.h"

namespace SND {

namespace {

// Scales a 32-bit draw to 0..1 and then to the range: for 0.8 to 1.2, a draw of 0x80000000 gives u
// = 0.5 and a result of 1.0. Rounding to float can bring u up to 1, so `high` itself can come out.
// Equal bounds give that bound.
float DrawInRange(float low, float high)
{
    const float u = static_cast<float>(SYS::GetRndGenerator().NextUInt32() * (1.0 / 4294967296.0));
    return low + u * (high - low);
}

// Without a manager nothing ticks: the callback is only marked.
StreamManager* TickSource()
{
    SoundManager* const manager = SoundManager::PeekInstance();
    return manager ? &manager->GetStreamManager() : nullptr;
}

void DisconnectCallback(PlayingCallback& callback)
{
    if (StreamManager* const streams = TickSource())
        streams->Disconnect(callback);
}

} // namespace

const std::string& AbstractSound::GetName() const
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string noName;
    return properties ? properties->GetName() : noName;
}

const std::vector<std::string>& AbstractSound::GetSubSoundNames() const
{
    static const std::vector<std::string> none;
    return none;
}

// Locks, then dispatches, as do the six operations below. The mutex is recursive, so a Do override
// may call a public operation of the same sound on the same thread without deadlock.
void AbstractSound::Play(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DoPlay(emitter);
}

void AbstractSound::Stop(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DoStop(emitter);
}

void AbstractSound::Rewind(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DoRewind(emitter);
}

void AbstractSound::Pause(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DoPause(emitter);
}

void AbstractSound::Attach(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DoAttach(emitter);
}

void AbstractSound::Detach(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DoDetach(emitter);
}

void AbstractSound::Update(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DoUpdate(emitter);
}

void AbstractSound::DoPlay(Emitter& emitter)
{
    alSourcePlay(emitter.GetSource());
}

void AbstractSound::DoStop(Emitter& emitter)
{
    alSourceStop(emitter.GetSource());
}

void AbstractSound::DoRewind(Emitter& emitter)
{
    alSourceRewind(emitter.GetSource());
}

void AbstractSound::DoPause(Emitter& emitter)
{
    alSourcePause(emitter.GetSource());
}

// Fades only when not immediate and the fade-out time is not zero. The lambda holds the sound and
// the emitter by address, so both must live until the fade ends. It calls the public Stop, which
// takes the lock at that moment; no lock is held during the fade.
void AbstractSound::StopWithFade(Emitter& emitter, bool immediate)
{
    if (!immediate && GetFadeOutTime() != 0.0f)
        emitter.StartFadeOut(this, [this, &emitter] { Stop(emitter); });
    else
        Stop(emitter);
}

void AbstractSound::PauseWithFade(Emitter& emitter)
{
    if (GetFadeOutTime() != 0.0f)
        emitter.StartFadeOut(this, [this, &emitter] { Pause(emitter); });
    else
        Pause(emitter);
}

void AbstractSound::RewindWithFade(Emitter& emitter)
{
    if (GetFadeOutTime() != 0.0f)
        emitter.StartFadeOut(this, [this, &emitter] { Rewind(emitter); });
    else
        Rewind(emitter);
}

void AbstractSound::PlayWithFade(Emitter& emitter, bool immediate)
{
    // Requested before the source starts. Unlike the fade-outs, the fade time is not tested here.
    if (!immediate)
        emitter.StartFadeIn(this);
    Play(emitter);
}

float AbstractSound::GetRandomVolume() const
{
    return DrawInRange(volumeMin, volumeMax);
}

float AbstractSound::GetRandomPitch() const
{
    return DrawInRange(pitchMin, pitchMax);
}

// Accepts the bounds in either order: (1.0, 0.4) is stored as 0.4 to 1.0, which keeps min <= max
// for the draws.
void AbstractSound::SetVolumeRange(float a, float b)
{
    volumeMin = std::min(a, b);
    volumeMax = std::max(a, b);
}

void AbstractSound::SetPitchRange(float a, float b)
{
    pitchMin = std::min(a, b);
    pitchMax = std::max(a, b);
}

std::string AbstractSound::GetFileName() const
{
    if (!properties || !properties->GetInput())
        return std::string();
    return properties->GetInput()->GetFileName();
}

float AbstractSound::GetFadeInTime() const
{
    return properties ? properties->GetFadeInTime() : 0.0f;
}

float AbstractSound::GetFadeOutTime() const
{
    return properties ? properties->GetFadeOutTime() : 0.0f;
}

void AbstractSound::LogState() const
{
    const std::string kind = std::string(GetNumChannels() == 1 ? "mono" : "stereo") + (looping ? " - looping" : "");
    SYS_LOG_INFO(logger, "AbstractSound", "  - Sound %s (%s)", GetName().c_str(), kind.c_str());
    SYS_LOG_INFO(logger, "AbstractSound", "    [length %.2fs]", GetLength());
}

void AbstractSound::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // Never dereferenced: it only tells the registration which class the methods belong to. The
    // actual object is attached by BindObject.
    AbstractSound* const self = nullptr;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("GetName", self, &AbstractSound::GetName);
    table.RegisterObjectDirect("GetLength", self, &AbstractSound::GetLength);
    table.RegisterObjectDirect("GetNumChannels", self, &AbstractSound::GetNumChannels);
    table.RegisterObjectDirect("GetFadeInTime", self, &AbstractSound::GetFadeInTime);
    table.RegisterObjectDirect("GetFadeOutTime", self, &AbstractSound::GetFadeOutTime);
    table.RegisterObjectDirect("IsLooping", self, &AbstractSound::IsLooping);
}

void PlayingCallback::Start(AbstractSound* sound, PlayingCallback& callback, Emitter& emitter)
{
    callback.emitter = &emitter;
    callback.sound = sound;
    StreamManager* const streams = TickSource();
    if (callback.IsActive())
        DisconnectCallback(callback);
    if (streams)
        streams->Connect(callback);
    // Runs with or without a manager, so a fade applies its start gain even where nothing ticks.
    callback.OnStart();
}

void OnSoundEndCallback::Update(float)
{
    // A missing emitter or an invalid source counts as ended. The end is polled, so the action
    // comes at the first tick after playback stops, not at the exact moment.
    if (emitter && emitter->HasValidSource() && emitter->IsPlaying())
        return;
    if (action)
        action();
    DisconnectCallback(*this);
}

void FadeCallback::SetEmitterGain(float value)
{
    if (emitter)
        emitter->SetGain(value);
}

void FadeCallback::OnStart()
{
    if (!emitter)
        return;
    // Must be read before the start gain is applied, or OnStop would restore the start gain
    // instead of the emitter's own.
    savedGain = emitter->GetGain();
    SetEmitterGain(startGain);
}

void FadeCallback::OnStop()
{
    SetEmitterGain(savedGain);
}

void FadeCallback::Update(float elapsedMs)
{
    // While the source is not playing the fade stands still but stays connected, and it goes on
    // from the same gain when playback resumes.
    if (!emitter || !emitter->HasValidSource() || !emitter->IsPlaying())
        return;
    // The step is added to the gain read back from the emitter. Fading out at rate 2 with a 100 ms
    // tick, the step is -0.2, so 0.5 becomes 0.3.
    float g = GetDirection() * (elapsedMs * 0.001f * rate) + emitter->GetGain();
    // Clamps between start and target whichever is larger. A fade-out at 0.1 with a step of -0.2
    // lands on 0 instead of -0.1, and IsDone then ends it.
    g = std::min(std::max(g, std::min(startGain, targetGain)), std::max(startGain, targetGain));
    emitter->SetGain(g);
    if (IsDone(g))
        DisconnectCallback(*this);
}

void FadeOutCallback::OnStop()
{
    // The saved gain comes back first, so the stopped or paused emitter is not left at the faded
    // level.
    FadeCallback::OnStop();
    if (endAction) {
        // Copied and cleared before the call: the action runs once even if it leads back here, it
        // may set a new end action without losing it, and the function being executed is not
        // destroyed under itself.
        const std::function<void()> action = endAction;
        endAction = nullptr;
        action();
    }
}

} // namespace SND
