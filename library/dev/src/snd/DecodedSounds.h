#pragma once

// Sounds decoded whole into one OpenAL buffer that every emitter playing
// them shares; OpenAL does the playing and looping.
#include <cstdint>
#include <set>
#include <string>

#include "library/dev/src/snd/AbstractSound.h"

namespace SND {

// Seconds of sound an OpenAL buffer holds; 0 for no buffer.
float BufferSeconds(unsigned buffer);

class Mp3sFunctions;
class OggFunctions;

class RawAudioBuffer : public AbstractSound
{
public:
    explicit RawAudioBuffer(SoundBufferProperties* soundProperties);
    ~RawAudioBuffer() override;

    bool IsValid() const override;
    bool IsEmpty() const override;
    float GetLength() const override;
    float GetPlayTime(Emitter& emitter) override;
    void SetPlayTime(Emitter& emitter, float seconds) override;
    unsigned GetNumChannels() const override;
    virtual unsigned GetBufferName() const;

    void InitBuffer();
    void SetData(const void* data, int size, int format, int frequency);
    // Detaches every emitter, then deletes the buffer.
    void Destroy();
    std::size_t CountAttached() const { return emitters.size(); }

protected:
    void DoAttach(Emitter& emitter) override;
    void DoDetach(Emitter& emitter) override;

    unsigned buffer = 0;
    // The device generation the buffer was made in.
    std::uint32_t bufferGeneration = 0;
    std::set<Emitter*> emitters;
};

class SimpleBuffer_ABC : public RawAudioBuffer
{
public:
    using RawAudioBuffer::RawAudioBuffer;
    virtual void LoadFile(const std::string& path) = 0;

protected:
    // The manager's resolution of the definition's file; leaf constructors
    // call it, where LoadFile reaches the leaf's own loading.
    void LoadFromProperties();
};

class WavBuffer : public SimpleBuffer_ABC
{
public:
    explicit WavBuffer(SoundBufferProperties* soundProperties);
    void LoadFile(const std::string& path) override;
};

class OggBuffer : public SimpleBuffer_ABC
{
public:
    explicit OggBuffer(SoundBufferProperties* soundProperties);
    void LoadFile(const std::string& path) override;

private:
    const OggFunctions* functions = nullptr;
};

class Mp3Sound : public SimpleBuffer_ABC
{
public:
    explicit Mp3Sound(SoundBufferProperties* soundProperties);
    void LoadFile(const std::string& path) override;

    // The most samples reserved ahead from the announced duration.
    static const std::size_t kMaxReservedSamples;

private:
    const Mp3sFunctions* functions = nullptr;
};

} // namespace SND
