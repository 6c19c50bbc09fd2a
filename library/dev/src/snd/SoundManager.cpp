#include "snd/SoundManager.h"

namespace SND {

const char* const SoundManager::kMusicGroupName = "music";

SoundManager::SoundManager() = default;

bool SoundManager::CreateDevice(const std::string& name, SYS::Window*)
{
    // No audio back end yet: the choice is kept so that the device can be
    // opened the same way once there is one.
    deviceName = name;
    deviceOpen = false;
    return true;
}

std::string SoundManager::GetDeviceDescription() const
{
    return "none";
}

void SoundManager::StopMusic()
{
    for (auto& entry : groups)
        entry.second.StopAll();
}

void SoundManager::StopSounds()
{
    for (auto& entry : groups)
        if (entry.first != kMusicGroupName)
            entry.second.StopAll();
}

void SoundManager::SetPlayInBackground(bool value)
{
    playInBackground = value;
}

void SoundManager::SetMusicVolume(float value)
{
    musicVolume = value;
    GetGroup(kMusicGroupName).SetVolume(value);
}

void SoundManager::SetSoundVolume(float value)
{
    soundVolume = value;
    for (auto& entry : groups)
        if (entry.first != kMusicGroupName)
            entry.second.SetVolume(value);
}

EmitterGroup& SoundManager::GetGroup(const std::string& name)
{
    auto found = groups.find(name);
    if (found == groups.end()) {
        found = groups.emplace(name, EmitterGroup(name)).first;
        found->second.SetVolume(name == kMusicGroupName ? musicVolume : soundVolume);
    }
    return found->second;
}

void SoundManager::Shutdown()
{
    StopMusic();
    groups.clear();
}

void SoundManager::Release()
{
    if (SoundManager* const manager = PeekInstance())
        manager->Shutdown();
    ReleaseInstance();
}

} // namespace SND
