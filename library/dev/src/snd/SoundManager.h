#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <AL/alc.h>
#include <boost/signals2/connection.hpp>

#include "spm/Mtx4x3.h"
#include "spm/V3d.h"
#include "sys/Singleton.h"
#include "sys/Unicode.h"

struct lua_State;
namespace LuaPlus { class LuaObject; class LuaState; }
namespace SYS { class Window; }

namespace SND {

class EmitterGroup;
class SoundDevice;

// Something an emitter can play. Until the decoders exist a sound is its
// name: playing it is recorded by the emitter, nothing is heard.
class AbstractSound
{
public:
    explicit AbstractSound(const std::string& name) : name(name) {}
    virtual ~AbstractSound() = default;

    const std::string& GetName() const { return name; }
    // An empty sound (the null sound) leaves its emitter idle.
    virtual bool IsEmpty() const { return false; }
    // A new table: "__object" and GetName.
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

private:
    std::string name;
};

// The silent sound handed out in place of a missing one.
class NullBuffer : public AbstractSound
{
public:
    NullBuffer() : AbstractSound(std::string()) {}
    bool IsEmpty() const override { return true; }
};

// One voice of a group. Without an audio back end its source state is kept
// here and every request is counted, so callers can be checked.
class Emitter
{
public:
    enum SourceState
    {
        eInitial,
        ePlaying,
        ePaused,
        eStopped,
    };

    explicit Emitter(EmitterGroup* group) : group(group) {}
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    EmitterGroup* GetGroup() const { return group; }

    // Stops the emitter, then attaches the sound (null detaches).
    void SetBuffer(AbstractSound* sound);
    // The manager's sound of that name, or its null sound.
    void SetSoundByName(const std::string& name);
    void PlaySound(const std::string& name);
    AbstractSound* GetSound() const { return sound; }
    // Empty without a sound.
    std::string GetSoundName() const;

    void Play();
    void Stop();
    void Pause();
    void Rewind();
    // Pauses a playing emitter and marks it, so that the focus coming back
    // plays it again.
    void PauseForFocus();
    // Stops and detaches the emitter from its sound and group for good: what
    // still holds it (the engine, a script) finds it inactive.
    void Reset();
    // Takes an emitter its group gives up: reset and kept, never freed while
    // the process runs, since holders are not told.
    static void Retire(std::unique_ptr<Emitter> emitter);
    void ResumeAfterFocus();
    bool IsPausedForFocus() const { return pausedForFocus; }

    bool IsPlaying() const { return state == ePlaying; }
    bool IsPaused() const { return state == ePaused; }
    bool IsStopped() const { return state == eStopped; }
    bool IsIdle() const;
    bool IsAvailable() const { return reusable && IsIdle(); }
    // Playing while a playing callback (a fade) is attached and active.
    bool IsPlayingWithCallback() const { return IsPlaying() && playingCallbackActive; }
    // Stands for the stream thread attaching or ending a fade.
    void SetPlayingCallbackActive(bool value) { playingCallbackActive = value; }

    void SetGain(float value) { gain = value; }
    float GetGain() const { return gain; }
    // Group volume times own gain.
    float GetEffectiveGain() const;
    void SetPitch(float value) { pitch = value; }
    float GetPitch() const { return pitch; }
    void SetPosition(const SPM::V3d& value) { position = value; }
    const SPM::V3d& GetPosition() const { return position; }
    void SetVelocity(const SPM::V3d& value) { velocity = value; }
    const SPM::V3d& GetVelocity() const { return velocity; }
    float GetPlayTime() const { return sound ? playTime : 0.0f; }
    void SetPlayTime(float seconds);

    void Reserve() { reusable = false; }
    void SetReusable(bool value) { reusable = value; }
    bool IsReusable() const { return reusable; }
    uint32_t GetPlayStamp() const { return playStamp; }

    // Fills the table with "__object" (this emitter) and its Lua methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    unsigned GetPlayCount() const { return playCount; }
    unsigned GetStopCount() const { return stopCount; }
    unsigned GetPauseCount() const { return pauseCount; }

private:
    // The attached sound as a new table, or nil.
    int PushSoundTable(lua_State* L);

    EmitterGroup* group;
    AbstractSound* sound = nullptr;
    SourceState state = eInitial;
    bool reusable = true;
    bool playingCallbackActive = false;
    bool pausedForFocus = false;
    uint32_t playStamp = 0;
    float gain = 1.0f;
    float pitch = 1.0f;
    float playTime = 0.0f;
    SPM::V3d position;
    SPM::V3d velocity;
    unsigned playCount = 0;
    unsigned stopCount = 0;
    unsigned pauseCount = 0;
};

// A named set of emitters sharing a volume; the category "music" ties it
// to the music volume and switch, any other to the sound ones.
class EmitterGroup
{
public:
    static const char* const kMusicCategory;

    explicit EmitterGroup(const std::string& name) : name(name) {}
    ~EmitterGroup();
    EmitterGroup(const EmitterGroup&) = delete;
    EmitterGroup& operator=(const EmitterGroup&) = delete;

    const std::string& GetName() const { return name; }
    void SetVolume(float value) { volume = value; }
    float GetVolume() const { return volume; }
    // 0: no limit.
    void SetMaxSounds(unsigned value);
    unsigned GetMaxSounds() const { return maxSounds; }
    void SetCategory(const std::string& value) { category = value; }
    const std::string& GetCategory() const { return category; }
    bool IsMusic() const { return category == kMusicCategory; }
    // The manager's music or sound switch, as the category says; an emitter
    // of a disabled group ignores play, stop, pause and rewind.
    bool IsEnabled() const;
    // Two-dimensional groups follow the listener.
    void Set2D(bool value) { is2D = value; }
    bool Is2D() const { return is2D; }

    // An available emitter, a new one while under the limit, else (steal) the
    // least recently played one; null when full and not stealing.
    Emitter* GetFreeEmitter(bool steal);
    std::size_t GetEmitterCount() const { return emitters.size(); }
    const std::vector<std::unique_ptr<Emitter>>& GetEmitters() const { return emitters; }

    // Hands every emitter to Emitter::Retire and empties the group.
    void RetireEmitters();
    // Stops every emitter of the group.
    void StopAll();
    // Stops the emitters whose sound has exactly that name.
    void StopSound(const std::string& soundName);
    unsigned GetStopCount() const { return stopCount; }

private:
    std::string name;
    float volume = 1.0f;
    unsigned maxSounds = 1;
    std::string category = "undefined";
    bool is2D = false;
    unsigned stopCount = 0;
    std::vector<std::unique_ptr<Emitter>> emitters;
};

// The sound manager: device, volumes, switches, emitter groups, the sound
// definitions and the roots of the sound files. Reference-counted: every
// GetInstance adds a reference, ReleaseInstance drops one.
class SoundManager : public SYS::Singleton<SoundManager>
{
public:
    ~SoundManager() override;

    // Opens the output device for that name on the window (may be null):
    // "Default" the system's default device, "MMSYSTEM", "Wave File Writer"
    // and "loopback" themselves, anything else "Generic Software". A second
    // call only renews the null sound.
    void CreateDevice(const std::string& name, SYS::Window* window);
    // The OpenAL device name a configured name opens ("" the default device).
    static std::string ChooseDeviceName(const std::string& name);
    void ListAvailableDevices();
    void PrintAvailableDevices() const;
    const std::map<std::string, SoundDevice*>& GetAvailableDevices() const { return availableDevices; }
    // "" without a device.
    std::string GetDeviceName() const;
    // "%s (version %d.%d - sources: %d mono, %d stereo - vendor: %s)", or "none".
    std::string GetDeviceInfos() const;
    bool HasContext() const;
    SoundDevice* GetDevice() const { return device; }
    void StartRecording();
    void StopRecording();
    void CaptureSamples(void* buffer, int sampleCount);
    void SetDoppler(float factor, float velocity);

    // Ignored unless the position (the velocity) is finite.
    void SetListenerTransform(const SPM::Mtx4x3& transform);
    void SetListenerVelocity(const SPM::V3d& velocity);
    const SPM::Mtx4x3& GetListenerTransform() const { return listenerTransform; }
    const SPM::V3d& GetListenerVelocity() const { return listenerVelocity; }

    // Master volume; the listener gain is it times the focus gain.
    void SetVolume(float value);
    float GetVolume() const { return masterVolume; }
    // Stored in the music groups.
    void SetMusicVolume(float value);
    float GetMusicVolume() const { return musicVolume; }
    // Stored in every other group.
    void SetSoundVolume(float value);
    float GetSoundVolume() const { return soundVolume; }
    float GetFocusGain() const { return focusGain; }

    void EnableMusic(bool value);
    void EnableSound(bool value);
    // Only ResetSettings clears the forced state.
    void ForceMusicOff();
    void ForceSoundOff();
    bool IsMusicEnable() const { return musicEnabled && !musicForcedOff; }
    bool IsSoundEnable() const { return soundEnabled && !soundForcedOff; }
    bool IsMusicForcedOff() const { return musicForcedOff; }
    bool IsSoundForcedOff() const { return soundForcedOff; }
    void EnableSoundLoading(bool value) { soundLoadingEnabled = value; }
    bool IsSoundLoadingEnabled() const { return soundLoadingEnabled; }
    void SetBackgroundPlayEnabled(bool value);
    bool IsBackgroundPlayEnabled() const { return backgroundPlayEnabled; }
    void ResetSettings();
    // On: every sound registered is loaded at once and loaded sounds are
    // referenced; off empties the references.
    void ForceSoundReferences(bool value);
    bool ShouldReferenceSounds() const { return referenceSounds; }
    bool IsReferenced(const std::string& name) const { return references.count(name) != 0; }
    // Loads the sound ahead of its use.
    void LoadSound(const std::string& name);

    // Searched front to back; "" is ignored.
    void AddSearchRoot(const std::string& path);
    void RemoveSearchRoot(const std::string& path);
    const std::vector<std::string>& GetSearchRoots() const { return searchRoots; }

    // Connected to the window's focus signal by CreateDevice.
    void OnWindowFocusChanged(SYS::Window& window);
    // The focus rule on the two values read from the window: whether it keeps
    // running, and whether it has the focus.
    void ApplyWindowFocus(bool active, bool focused);

    // Found, or created with the volume its kind has now.
    EmitterGroup* GetOrCreateGroup(const std::string& name);
    EmitterGroup* FindGroup(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<EmitterGroup>>& GetGroups() const { return groups; }

    // Like GetEmitter with stealing, but null when no group has that name.
    Emitter* FindFreeEmitter(const std::string& group);
    bool AreAllEmittersIdle() const;
    unsigned CountEmitters() const;
    // A free emitter of the group (created when missing), or null.
    Emitter* GetEmitter(const std::string& group, bool steal);
    // The named sound (the null sound when unknown) on a free emitter of the
    // group, stealing the oldest voice when all are busy.
    void PlayOnGroup(const std::string& group, const std::string& soundName);
    void StopGroup(const std::string& group);
    void StopSoundOnGroup(const std::string& group, const std::string& soundName);
    void StopAll();
    // Every group but the music groups.
    void StopAllSounds();
    // The music groups, then every group.
    void StopAllMusics();
    void StopAllNow();
    // Every emitter released and every group deleted.
    void DestroyEmitters();

    // The sound of a registered definition; null for an unknown name or with
    // loading disabled. A loaded sound is found whatever the case of the
    // name; a new one loads only under its exact name.
    AbstractSound* Get(const std::string& name);
    AbstractSound* GetSoundOrNull(const std::string& name);
    AbstractSound* GetNullSound() { return nullSound.get(); }
    bool HasSoundProperties(const std::string& name) const { return soundNames.count(name) != 0; }
    // Registers a definition by name; false when the name is taken.
    bool AddSoundProperties(const std::string& name);
    void DeleteAllSoundProperties();
    // The names of the registered definitions, in order.
    std::vector<std::string> GetSoundNameList() const;

    // Adds the "sound" definitions and "source" groups of each "qresource"
    // of the file; a missing or broken file is logged and skipped.
    bool LoadSoundDefinitions(const std::string& path);
    // The files read by LoadSoundDefinitions since the last reset, in order.
    const std::vector<std::string>& GetLoadedDefinitionFiles() const { return loadedDefinitionFiles; }

    void LogState() const;

    // The global table "SND": "__object" and the manager's script functions.
    void RegisterLuaMethods(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject* GetLuaTable() const { return luaTable.get(); }

    // Stops and drops every emitter, sound and setting; the device stays.
    void Shutdown();

private:
    friend class SYS::Singleton<SoundManager>;
    SoundManager();

    // Lua functions reading their own arguments.
    int LuaGetEmitter(lua_State* L);
    int LuaCreateSoundBuffer(lua_State* L);
    int LuaGetSoundNameList(lua_State* L);
    void ApplyListenerGain();

    SoundDevice* device = nullptr;
    // The name chosen for the device; kept when it could not be opened.
    std::string deviceChoice;
    ALCcontext* context = nullptr;
    SPM::Mtx4x3 listenerTransform;
    SPM::V3d listenerVelocity;
    float masterVolume = 1.0f;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    float focusGain = 1.0f;
    bool musicEnabled = true;
    bool soundEnabled = true;
    bool soundForcedOff = false;
    bool musicForcedOff = false;
    bool soundLoadingEnabled = true;
    bool backgroundPlayEnabled = true;
    bool referenceSounds = false;
    std::set<std::string> references;
    std::vector<std::string> searchRoots;
    std::map<std::string, std::unique_ptr<EmitterGroup>> groups;
    std::set<std::string> soundNames;
    // Made on first use; kept until shutdown so emitters never point to a freed sound.
    std::map<std::string, std::unique_ptr<AbstractSound>, SYS::CaseInsensitiveLess> sounds;
    std::unique_ptr<NullBuffer> nullSound;
    std::map<std::string, SoundDevice*> availableDevices;
    boost::signals2::scoped_connection focusConnection;
    std::vector<std::string> loadedDefinitionFiles;
    std::unique_ptr<LuaPlus::LuaObject> luaTable;
};

} // namespace SND
