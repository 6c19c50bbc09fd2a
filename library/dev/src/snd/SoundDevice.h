#pragma once

#include <string>

#include <AL/alc.h>

namespace SND {

// One OpenAL output device with its context and the capabilities it reports.
class SoundDevice
{
public:
    // "" is the system's default device.
    explicit SoundDevice(const std::string& name) : name(name), loopback(name == "loopback") {}
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the device and its context; true when the device handle exists.
    bool Open();
    void Close();
    bool IsOpen() const { return device != nullptr; }
    ALCcontext* GetOrCreateContext();
    // Reads the six attributes, opening the device for it when closed; true
    // only when all were read. Renames the device to what OpenAL calls it.
    bool ComputeCapabilities();

    const std::string& GetName() const { return name; }
    ALCdevice* GetHandle() const { return device; }
    ALCcontext* GetContext() const { return context; }

    int frequency = 0;
    int refresh = 0;
    int monoSources = 0;
    int stereoSources = 0;
    int majorVersion = 0;
    int minorVersion = 0;

private:
    bool ReadAttribute(int attribute, int& value);

    std::string name;
    // Mixed on demand by alcRenderSamplesSOFT rather than by a driver.
    bool loopback;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

} // namespace SND
