/*
 * Holds the sound settings between the moment they are chosen and the moment the sound manager
 * exists. Setters and command-line reading only fill fields; Initialize passes them on, and
 * Release gives the manager back.
 */
#pragma once

#include <string>

#include "library/dev/src/gaf/InitializableComponent.h"

namespace GAF {

// Brings up the sound manager: command-line switches, the settings start-up
// scripts left, the output device on the game window and the sound roots.
class SndInitializer : public InitializableComponent
{
public:
    static const char* const kWaveOutDeviceName;

    const char* GetName() const override { return "SND"; }
    bool Initialize(GameInitializer& initializer) override;
    void Release() override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    // These setters do not reach a running manager: a value set after Initialize has no effect
    // until Initialize runs again.
    void EnableMusic(bool value) { musicEnabled = value; }
    void EnableSound(bool value) { soundEnabled = value; }
    void SetBackgroundPlayEnabled(bool value) { playInBackground = value; }
    void SetGeneralVolume(float value) { generalVolume = value; }
    void SetMusicVolume(float value) { musicVolume = value; }
    void SetSoundVolume(float value) { soundVolume = value; }
    void SetSoundDeviceName(const std::string& name) { deviceName = name; }

    // The getters report what was stored, not what is heard: IsMusicEnabled can be true while
    // HasNoMusic is true as well.
    bool IsMusicEnabled() const { return musicEnabled; }
    bool IsSoundEnabled() const { return soundEnabled; }
    bool IsBackgroundPlayEnabled() const { return playInBackground; }
    float GetGeneralVolume() const { return generalVolume; }
    float GetMusicVolume() const { return musicVolume; }
    float GetSoundVolume() const { return soundVolume; }
    const std::string& GetSoundDeviceName() const { return deviceName; }
    bool HasNoMusic() const { return noMusic; }
    bool HasNoSound() const { return noSound; }
    bool HasWaveOut() const { return waveOut; }

private:
    // True from the moment Initialize takes the manager reference until Release drops it.
    bool holdsManager = false;
    // The three switches are only ever turned on, by ReadCommandLineOptions.
    bool noMusic = false;
    bool noSound = false;
    bool waveOut = false;
    bool musicEnabled = true;
    bool soundEnabled = true;
    bool playInBackground = true;
    float generalVolume = 1.0f;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    std::string deviceName;
};

} // namespace GAF
