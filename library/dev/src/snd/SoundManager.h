#pragma once

#include <map>
#include <string>
#include <vector>

#include "sys/Singleton.h"

namespace SYS { class Window; }

namespace SND {

// A named set of emitters sharing a volume; "music" holds the music player's.
class EmitterGroup
{
public:
    explicit EmitterGroup(const std::string& name) : name(name) {}

    const std::string& GetName() const { return name; }
    void SetVolume(float value) { volume = value; }
    float GetVolume() const { return volume; }
    // Stops every emitter of the group.
    void StopAll() { ++stopCount; }
    unsigned GetStopCount() const { return stopCount; }

private:
    std::string name;
    float volume = 1.0f;
    unsigned stopCount = 0;
};

// The sound manager: device, volumes, switches, emitter groups and the roots
// of the sound files. Reference-counted: every GetInstance adds a reference,
// Release drops one.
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
    const std::map<std::string, EmitterGroup>& GetGroups() const { return groups; }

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
    std::map<std::string, EmitterGroup> groups;
};

} // namespace SND
