#pragma once

// Sounds for tests, over OpenAL Soft's null output: a buffer of silence that
// really plays on the emitter's source, and a definition that makes one
// without a file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <AL/al.h>

#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/snd/DecodedSounds.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundFormatHandler.h"
#include "library/dev/src/snd/SoundManager.h"

namespace SND::Testing {

// Half a second of 16-bit silence; the source loops it unless told otherwise,
// so that a played emitter keeps playing while the test looks at it.
class SilentBuffer : public AbstractSound
{
public:
    explicit SilentBuffer(unsigned channels = 1, bool loopSource = true, float seconds = 0.5f)
        : channels(channels), loopSource(loopSource), seconds(seconds)
    {
        const std::vector<int16_t> samples(static_cast<std::size_t>(44100 * seconds) * channels, 0);
        alGenBuffers(1, &buffer);
        generation = SoundManager::GetDeviceGeneration();
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(int16_t)), 44100);
    }
    // Collected at any time, maybe once its device is gone.
    ~SilentBuffer() override
    {
        if (generation == SoundManager::GetDeviceGeneration() && alIsBuffer(buffer))
            alDeleteBuffers(1, &buffer);
    }

    bool IsValid() const override { return true; }
    bool IsEmpty() const override { return false; }
    float GetLength() const override { return seconds; }
    unsigned GetNumChannels() const override { return channels; }

protected:
    void DoAttach(Emitter& emitter) override
    {
        alSourcei(emitter.GetSource(), AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(emitter.GetSource(), AL_LOOPING, loopSource ? AL_TRUE : AL_FALSE);
    }

private:
    unsigned channels;
    bool loopSource;
    float seconds;
    ALuint buffer = 0;
    std::uint32_t generation = 0;
};

// A definition whose file always exists and whose sound is silence.
class SilentProperties : public SoundBufferProperties
{
public:
    explicit SilentProperties(const std::string& soundName, unsigned channels = 1) : channels(channels)
    {
        SetName(soundName);
        SetFile(soundName + ".wav");
    }
    AbstractSound* CreateSound() override
    {
        ++created;
        SilentBuffer* const sound = new SilentBuffer(channels, loopSource, seconds);
        sound->SetProperties(this);
        ApplyTo(*sound);
        return sound;
    }
    bool FileExists() const override { return true; }
    // Stands for the definition file's attributes.
    void SetRanges(float volumeLow, float volumeHigh)
    {
        volumeMin = volumeLow;
        volumeMax = volumeHigh;
    }

    unsigned created = 0;
    // A short sound that ends by itself, for what happens at its end.
    bool loopSource = true;
    float seconds = 0.5f;

private:
    unsigned channels;
};

// Handles ".wav" by making silence of it.
class SilentFormatHandler : public AbstractSoundFormatHandler
{
public:
    bool IsAvailable() const override { return true; }
    bool Handles(const std::string& extension) const override { return extension == ".wav"; }
    AbstractSound* CreateBuffer(SoundBufferProperties*) override { return new SilentBuffer; }
    AbstractSound* CreateStream(SoundBufferProperties*) override { return new SilentBuffer; }
};

inline SilentProperties* AddSilentSound(SoundManager& manager, const std::string& name, unsigned channels = 1)
{
    SilentProperties* const properties = new SilentProperties(name, channels);
    manager.AddSoundProperties(properties);
    return properties;
}

// The decoded sound of a file of the folder through its format's handler;
// null when no handler takes its extension.
inline AbstractSound* DecodeFile(SoundManager& manager, const std::string& directory, const std::string& name)
{
    BasicSoundProperties* const properties = manager.CreateBasicSoundProperties(name, directory, name);
    AbstractSoundFormatHandler* const handler = manager.FindFormatHandler(name);
    return handler ? handler->CreateBuffer(properties) : nullptr;
}

// A value of a decoded sound's OpenAL buffer (AL_BITS, AL_CHANNELS...).
inline ALint BufferValue(AbstractSound* sound, ALenum what)
{
    ALint value = -1;
    alGetBufferi(dynamic_cast<RawAudioBuffer&>(*sound).GetBufferName(), what, &value);
    return value;
}

// The null output of OpenAL Soft: no sound card needed.
inline void OpenNullDevice(SoundManager& manager)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    manager.CreateDevice("", nullptr);
}

} // namespace SND::Testing
