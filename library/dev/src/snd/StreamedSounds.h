#pragma once

// Streamed sounds: every emitter playing one gets its own decoder state and
// four OpenAL buffers, refilled on the stream thread while the source plays.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/mmio/Mmio.h"
#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/sys/GarbageCollector.h"

class SYS_File;
class SYS_MemFile;
struct OggVorbis_File;
struct vorbis_info;

namespace SND {

class Mp3Decoder;
class Mp3sFunctions;
class OggFunctions;
struct WavFormat;

// The stream state of one sound on one emitter.
class StreamParameters
{
public:
    static constexpr int kBufferCount = 4;
    static constexpr unsigned kBufferBytes = 131072;
    static constexpr unsigned kNoBuffer = 0xFFFFFFFFu;

    StreamParameters() = default;
    virtual ~StreamParameters() = default;
    StreamParameters(const StreamParameters&) = delete;
    StreamParameters& operator=(const StreamParameters&) = delete;

    virtual bool IsEOF() = 0;
    virtual bool IsEmpty() = 0;
    virtual unsigned GetNumChannels() = 0;
    virtual float GetLength() = 0;
    virtual void LoadFile(const std::string& path) = 0;
    virtual void ReadBuffer(char* destination, unsigned capacity, unsigned* bytesRead) = 0;
    virtual void Seek(float seconds) { playedTime = seconds; }
    virtual void ReadInfos(SoundInfos& infos);
    virtual unsigned FillBuffer(unsigned buffer) = 0;
    virtual void Release(Emitter* emitter);

    bool HasBuffers() const;
    // Creates the four buffers unless all four are valid.
    void CreateBuffers();

    unsigned buffers[kBufferCount] = {kNoBuffer, kNoBuffer, kNoBuffer, kNoBuffer};
    // The device generation the buffers were made in.
    std::uint32_t buffersGeneration = 0;
    float playedTime = 0.0f;

protected:
    // Reads up to one buffer of PCM and uploads it; the bytes read.
    unsigned Upload(unsigned buffer, int format, int rate, const char* logLine);
    // Room for one buffer of PCM, pointer-free.
    SYS::ByteBuffer pcm;
};

class WavStream : public StreamParameters
{
public:
    ~WavStream() override;
    bool IsEOF() override;
    bool IsEmpty() override;
    unsigned GetNumChannels() override;
    float GetLength() override;
    void LoadFile(const std::string& path) override;
    void ReadBuffer(char* destination, unsigned capacity, unsigned* bytesRead) override;
    void Seek(float seconds) override;
    unsigned FillBuffer(unsigned buffer) override;
    void Release(Emitter* emitter) override;

    // The header walk over an open handle; false when the file is no WAV.
    bool ReadHeader();
    // The sample layout the header gave.
    WavFormat GetFormat() const;

    uint16_t formatTag = 0;
    uint16_t channels = 1;
    uint32_t sampleRate = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    MMCKINFO dataChunk{};
    MMCKINFO riffChunk{};
    HMMIO handle = nullptr;
    SYS_MemFile* memory = nullptr;
    uint32_t dataSize = 0;
    // The sub-format of WAVE_FORMAT_EXTENSIBLE, else the format tag.
    uint16_t sampleTag = 0;
    // The bytes the file holds, for a data chunk that claims more.
    uint32_t fileSize = 0;

private:
    void Close();
    std::recursive_mutex streamLock;
};

class OggStream : public StreamParameters
{
public:
    OggStream();
    ~OggStream() override;
    bool IsEOF() override;
    bool IsEmpty() override;
    unsigned GetNumChannels() override;
    float GetLength() override;
    void LoadFile(const std::string& path) override;
    void ReadBuffer(char* destination, unsigned capacity, unsigned* bytesRead) override;
    void Seek(float seconds) override;
    void ReadInfos(SoundInfos& infos) override;
    unsigned FillBuffer(unsigned buffer) override;
    void Release(Emitter* emitter) override;

private:
    void Close();
    // Whether reading goes on after ov_read returned `read`.
    bool GoesOn(long read);

    bool open = false;
    bool ended = false;
    vorbis_info* info = nullptr;
    OggVorbis_File* state = nullptr;
    int bitstream = -1;
    int64_t position = -1;
    int64_t total = -1;
    const OggFunctions* functions = nullptr;
    // Every channel of the PCM before a mix-down.
    SYS::ByteBuffer wide;
    std::recursive_mutex streamLock;
};

class Mp3Stream : public StreamParameters
{
public:
    Mp3Stream();
    ~Mp3Stream() override;
    bool IsEOF() override;
    bool IsEmpty() override;
    unsigned GetNumChannels() override;
    float GetLength() override;
    void LoadFile(const std::string& path) override;
    void ReadBuffer(char* destination, unsigned capacity, unsigned* bytesRead) override;
    void Seek(float seconds) override;
    void ReadInfos(SoundInfos& infos) override;
    unsigned FillBuffer(unsigned buffer) override;
    void Release(Emitter* emitter) override;

private:
    void Close();

    SYS_MemFile* file = nullptr;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t durationMs = 0;
    std::unique_ptr<Mp3Decoder> decoder;
    const unsigned char* audioStart = nullptr;
    std::size_t audioLength = 0;
    const unsigned char* readPointer = nullptr;
    const Mp3sFunctions* functions = nullptr;
    std::recursive_mutex streamLock;
};

// The streamed sound over one of the three stream kinds.
template <class T>
class StreamBuffer : public ManagedBuffer
{
public:
    explicit StreamBuffer(SoundBufferProperties* soundProperties);
    ~StreamBuffer() override;

    bool IsValid() const override { return true; }
    bool IsEmpty() const override { return empty; }
    float GetLength() const override { return length; }
    unsigned GetNumChannels() const override { return static_cast<unsigned>(channelCount); }
    float GetPlayTime(Emitter& emitter) override;
    void SetPlayTime(Emitter& emitter, float seconds) override;
    // The emitter's stream state, null before it attached the sound.
    T* FindStream(Emitter& emitter) const;

protected:
    void DoPlay(Emitter& emitter) override;
    void DoStop(Emitter& emitter) override;
    void DoRewind(Emitter& emitter) override;
    void DoPause(Emitter& emitter) override;
    void DoAttach(Emitter& emitter) override;
    void DoDetach(Emitter& emitter) override;
    void DoUpdate(Emitter& emitter) override;

private:
    void Load(T& stream);
    void FillFirstBuffers(T& stream, Emitter& emitter, bool loop, float start);
    void UpdateBuffers(Emitter& emitter);
    void StopAndRefill(Emitter& emitter);

    bool empty = true;
    int32_t channelCount = 1;
    float length = 0.0f;
    std::map<Emitter*, T*> streams;
};

extern template class StreamBuffer<WavStream>;
extern template class StreamBuffer<OggStream>;
extern template class StreamBuffer<Mp3Stream>;

} // namespace SND
