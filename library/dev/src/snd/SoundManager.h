#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "spm/V3d.h"
#include "sys/Singleton.h"

struct lua_State;
namespace LuaPlus { class LuaObject; }
namespace SYS { class Window; }

namespace SND {

class EmitterGroup;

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

// A named set of emitters sharing a volume; "music" holds the music player's.
class EmitterGroup
{
public:
    explicit EmitterGroup(const std::string& name) : name(name) {}
    EmitterGroup(const EmitterGroup&) = delete;
    EmitterGroup& operator=(const EmitterGroup&) = delete;

    const std::string& GetName() const { return name; }
    void SetVolume(float value) { volume = value; }
    float GetVolume() const { return volume; }
    // 0: no limit.
    void SetMaxSounds(unsigned value);
    unsigned GetMaxSounds() const { return maxSounds; }

    // An available emitter, a new one while under the limit, else (steal) the
    // least recently played one; null when full and not stealing.
    Emitter* GetFreeEmitter(bool steal);
    std::size_t GetEmitterCount() const { return emitters.size(); }
    const std::vector<std::unique_ptr<Emitter>>& GetEmitters() const { return emitters; }

    // Stops every emitter of the group.
    void StopAll();
    // Stops the emitters whose sound has exactly that name.
    void StopSound(const std::string& soundName);
    unsigned GetStopCount() const { return stopCount; }

private:
    std::string name;
    float volume = 1.0f;
    unsigned maxSounds = 1;
    unsigned stopCount = 0;
    std::vector<std::unique_ptr<Emitter>> emitters;
};

// The sound manager: device, volumes, switches, emitter groups, the sound
// definitions and the roots of the sound files. Reference-counted: every
// GetInstance adds a reference, Release drops one.
class SoundManager : public SYS::Singleton<SoundManager>
{
public:
    static const char* const kMusicGroupName;

    // Opens the output device of that name on the window ("" the default
    // device, "MMSYSTEM" the wave-output device).
    bool CreateDevice(const std::string& deviceName, SYS::Window* window);
    const std::string& GetDeviceName() const { return deviceName; }
    bool HasDevice() const { return deviceOpen; }
    // "%s (version %d.%d - sources: %d mono, %d stereo - vendor: %s)", or "none".
    std::string GetDeviceDescription() const;

    // Every emitter of the music group (and of the other groups).
    void StopMusic();
    // Every emitter outside the music group.
    void StopSounds();

    void SetSoundDisabled(bool value) { soundDisabled = value; }
    bool IsSoundDisabled() const { return soundDisabled; }
    void SetMusicDisabled(bool value) { musicDisabled = value; }
    bool IsMusicDisabled() const { return musicDisabled; }
    void SetMusicEnabled(bool value) { musicEnabled = value; }
    bool IsMusicEnabled() const { return musicEnabled; }
    void SetSoundEnabled(bool value) { soundEnabled = value; }
    bool IsSoundEnabled() const { return soundEnabled; }

    // When true, the play state is applied again to every group.
    void SetPlayInBackground(bool value);
    bool GetPlayInBackground() const { return playInBackground; }

    void SetGeneralVolume(float value) { generalVolume = value; }
    float GetGeneralVolume() const { return generalVolume; }
    // Stored in the music group.
    void SetMusicVolume(float value);
    float GetMusicVolume() const { return musicVolume; }
    // Stored in every group but the music group.
    void SetSoundVolume(float value);
    float GetSoundVolume() const { return soundVolume; }
    float GetGainFactor() const { return gainFactor; }
    void SetListenerGain(float value) { listenerGain = value; }
    float GetListenerGain() const { return listenerGain; }

    void AddRootDirectory(const std::string& directory) { rootDirectories.push_back(directory); }
    const std::vector<std::string>& GetRootDirectories() const { return rootDirectories; }

    // Found, or created with the volume its kind has now.
    EmitterGroup& GetGroup(const std::string& name);
    EmitterGroup* FindGroup(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<EmitterGroup>>& GetGroups() const { return groups; }

    // A free emitter of the group (created when missing), or null.
    Emitter* GetEmitter(const std::string& group, bool steal);
    // The named sound (the null sound when unknown) on a free emitter of the
    // group, stealing the oldest voice when all are busy.
    void PlayOnGroup(const std::string& group, const std::string& soundName);
    // Every emitter released and every group deleted.
    void DestroyEmitters();

    // The sound of a registered definition; null for an unknown name.
    AbstractSound* Get(const std::string& name);
    AbstractSound* GetSoundOrNull(const std::string& name);
    AbstractSound* GetNullSound() { return &nullSound; }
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

    // Stops the players, frees the groups and drops one reference.
    static void Release();

private:
    friend class SYS::Singleton<SoundManager>;
    SoundManager();

    void Shutdown();

    std::string deviceName;
    bool deviceOpen = false;
    bool soundDisabled = false;
    bool musicDisabled = false;
    bool musicEnabled = true;
    bool soundEnabled = true;
    bool playInBackground = true;
    float generalVolume = 1.0f;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    float gainFactor = 1.0f;
    float listenerGain = 1.0f;
    std::vector<std::string> rootDirectories;
    std::map<std::string, std::unique_ptr<EmitterGroup>> groups;
    std::set<std::string> soundNames;
    // Made on first use; kept until shutdown so emitters never point to a freed sound.
    std::map<std::string, std::unique_ptr<AbstractSound>> sounds;
    NullBuffer nullSound;
    std::vector<std::string> loadedDefinitionFiles;
};

} // namespace SND
