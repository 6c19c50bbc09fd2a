/*
 * Opens and closes one OpenAL device together with its context, and copies the limits the device
 * reports into public fields. The methods share the two handles: a null device means closed, and
 * no context is made without a device. ComputeCapabilities only borrows the device, opening it
 * when it is closed and closing it again afterwards. Nothing here makes the context current; Close
 * merely releases it if it is.
 */
#include "library/dev/src/snd/SoundDevice.h"
#include "library/dev/src/snd/SndLog.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "library/dev/src/sys/Log.h"

namespace SND {


namespace {

// OpenAL Soft's loopback device: rendered on demand, so tests drive time.
ALCdevice* OpenLoopback()
{
    // The entry point is absent when OpenAL lacks the loopback extension; the result is then null,
    // as for a failed open.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

ALCcontext* CreateContext(ALCdevice* device, bool loopback)
{
    // Open calls this even after a failed open, so a null device simply gives a null context.
    if (!device)
        return nullptr;
    if (!loopback)
        return alcCreateContext(device, nullptr);
    // A loopback device has no hardware to take a format from, so channels, sample type and rate
    // must be stated; the zero ends the list.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 44100, 0};
    return alcCreateContext(device, attributes);
}

} // namespace

SoundDevice::~SoundDevice()
{
    Close();
}

bool SoundDevice::Open()
{
    if (device)
        return true;
    if (name.empty()) {
        SYS_LOG_INFO(logger, "SoundDevice", "Opening default device");
        device = alcOpenDevice(nullptr);
    } else {
        SYS_LOG_INFO(logger, "SoundDevice", "Opening %s device", name.c_str());
        device = loopback ? OpenLoopback() : alcOpenDevice(name.c_str());
    }
    if (!context)
        context = CreateContext(device, loopback);
    // Without a current context alGetError always reports an invalid
    // operation; the device's own error state tells about the open.
    if (const ALCenum error = device ? alcGetError(device) : ALC_INVALID_DEVICE) {
        const char* const text = alcGetString(device, error);
        SYS_LOG_ERROR(logger, "SoundDevice", "Cannot open the %s device: %s (ALC error 0x%X)",
                      name.empty() ? "default" : name.c_str(), text ? text : "no description", error);
    }
    else
        SYS_LOG_INFO(logger, "SoundDevice", "Device open");
    // The handle alone decides: a device whose context could not be made still counts as open.
    return device != nullptr;
}

void SoundDevice::Close()
{
    if (!device)
        return;
    if (context) {
        // OpenAL refuses to destroy a current context and to close a device that still has
        // contexts, hence the order: release, destroy, close.
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

ALCcontext* SoundDevice::GetOrCreateContext()
{
    if (!context)
        context = CreateContext(device, loopback);
    return context;
}

bool SoundDevice::ReadAttribute(int attribute, int& value)
{
    // Drops an older error, so that the one read after the query belongs to this query.
    alcGetError(device);
    ALCint read = 0;
    alcGetIntegerv(device, attribute, 1, &read);
    const ALCenum error = alcGetError(device);
    if (error != ALC_NO_ERROR) {
        const ALCchar* const text = alcGetString(device, error);
        SYS_LOG_WARN(logger, "SoundDevice", "OpenAL unable to read attribute 0x%x of device '%s' (0x%x:%s)", attribute,
                     name.c_str(), error, text ? text : "");
        return false;
    }
    value = read;
    return true;
}

bool SoundDevice::ComputeCapabilities()
{
    alGetError();
    const bool wasOpen = IsOpen();
    if (!wasOpen)
        Open();
    bool result = false;
    if (IsOpen()) {
        // The chain stops at the first failure, and the fields after it keep their former values.
        result = ReadAttribute(ALC_FREQUENCY, frequency) && ReadAttribute(ALC_REFRESH, refresh)
              && ReadAttribute(ALC_MAJOR_VERSION, majorVersion) && ReadAttribute(ALC_MINOR_VERSION, minorVersion)
              && ReadAttribute(ALC_MONO_SOURCES, monoSources) && ReadAttribute(ALC_STEREO_SOURCES, stereoSources);
        if (const ALCchar* const specifier = alcGetString(device, ALC_DEVICE_SPECIFIER))
            name = specifier;
    } else {
        SYS_LOG_ERROR(logger, "SoundDevice", "%s", ("unable to open device '" + name + "'").c_str());
    }
    if (!wasOpen && IsOpen())
        Close();
    alGetError();
    return result;
}

} // namespace SND
