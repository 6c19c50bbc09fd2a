// snd-play [--device NAME] [--list]: opens the sound device as the game does
// and, with --list, prints the devices OpenAL offers and the engine's state.
// Exit status 0, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "snd/SoundDevice.h"
#include "snd/SoundManager.h"
#include "sys/GarbageCollector.h"
#include "sys/Log.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: snd-play [--device NAME] [--list]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string deviceName;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0)
            list = true;
        else if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc)
            deviceName = argv[++i];
        else
            return Usage();
    }
    SYS::GarbageCollector::Initialize();
    SND::SoundManager* const manager = SND::SoundManager::GetInstance();
    manager->CreateDevice(deviceName, nullptr);
    if (list) {
        std::printf("Available devices list:\n");
        for (const auto& entry : manager->GetAvailableDevices()) {
            const SND::SoundDevice& device = *entry.second;
            std::printf("    %s (version %d.%d - sources: %d mono, %d stereo)\n", entry.first.c_str(),
                        device.majorVersion, device.minorVersion, device.monoSources, device.stereoSources);
        }
        std::printf("Current device: %s\n", manager->GetDeviceInfos().c_str());
        manager->LogState();
    }
    manager->Shutdown();
    SND::SoundManager::ReleaseInstance();
    return 0;
}
