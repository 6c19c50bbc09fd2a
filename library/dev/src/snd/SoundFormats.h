#pragma once

// The WAV, Ogg Vorbis and MP3 format handlers, the decoder function tables
// they load at run time and the container parsing the sounds share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/mp3dec/Mp3sDec.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "library/dev/src/snd/SoundFormatHandler.h"
#include "library/dev/src/sys/GarbageCollector.h"

class SYS_File;

namespace SND {

class SoundInfos;

// libvorbisfile's entry points, in the order they are looked up.
class OggFunctions
{
public:
    virtual ~OggFunctions() = default;

    int (*ov_clear)(OggVorbis_File*) = nullptr;
    int (*ov_open)(FILE*, OggVorbis_File*, const char*, long) = nullptr;
    int (*ov_open_callbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;
    ogg_int64_t (*ov_pcm_total)(OggVorbis_File*, int) = nullptr;
    double (*ov_time_total)(OggVorbis_File*, int) = nullptr;
    int (*ov_pcm_seek)(OggVorbis_File*, ogg_int64_t) = nullptr;
    int (*ov_time_seek)(OggVorbis_File*, double) = nullptr;
    ogg_int64_t (*ov_pcm_tell)(OggVorbis_File*) = nullptr;
    vorbis_info* (*ov_info)(OggVorbis_File*, int) = nullptr;
    vorbis_comment* (*ov_comment)(OggVorbis_File*, int) = nullptr;
    long (*ov_read)(OggVorbis_File*, char*, int, int, int, int, int*) = nullptr;
    int (*ov_fopen)(const char*, OggVorbis_File*) = nullptr;

    // All twelve or nothing.
    bool Load(const DynLib::DynamicLibrary& library);
};

// The MP3 decoder library's entry points, in the order they are looked up.
class Mp3sFunctions
{
public:
    virtual ~Mp3sFunctions() = default;

    Mp3sDecInitFn Init = nullptr;
    Mp3sDecFreeFn Free = nullptr;
    Mp3sDecResetFn Reset = nullptr;
    Mp3sDecDecodeFrameFn DecodeFrame = nullptr;
    Mp3sDecInitInfoFn InitInfo = nullptr;
    Mp3sDecGetSeekPointByPercentFn GetSeekPointByPercent = nullptr;
    Mp3sDecGetInfoFn GetInfo = nullptr;
    Mp3sDecSetEofFn SetEof = nullptr;
    Mp3sDecIsEofFn IsEof = nullptr;
    Mp3sDecIsSXFn IsSX = nullptr;
    Mp3sDecGetLibraryInfoFn GetLibraryInfo = nullptr;
    Mp3sDecOflOnFn OflOn = nullptr;

    // All twelve or nothing.
    bool Load(const DynLib::DynamicLibrary& library);
};

class ID3Tag
{
public:
    virtual ~ID3Tag() = default;

    std::string artist;
    std::string title;
    std::string album;
    std::string year;
};

// Where the MP3 audio lies in a file held whole in memory: between the
// ID3v2 tag at the front and the ID3v1 tag at the back.
struct Mp3Audio
{
    std::size_t start = 0;
    std::size_t length = 0;
};

Mp3Audio FindMp3Audio(const unsigned char* data, std::size_t size);
// True when the file ends with an ID3v1 tag, read into tag.
bool ReadID3v1(const unsigned char* data, std::size_t size, ID3Tag& tag);

// Float sample to signed 16 bits, rounded half away from zero, clamped; a
// NaN gives silence.
inline int16_t Mp3SampleToPcm(float sample)
{
    float v = sample * 32768.0f;
    if (v != v)
        return 0;
    v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
    // The conversion truncates toward zero.
    return static_cast<int16_t>(v >= 0.0f ? v + 0.5f : v - 0.5f);
}
// The decoder's whole output converted as Mp3SampleToPcm does, eight samples
// a step: one at a time the conversion took a fifth of the decoding's time.
void Mp3SamplesToPcm(const float* samples, std::size_t count, int16_t* pcm);

// One decoder over the audio of one MP3 file.
class Mp3Decoder
{
public:
    explicit Mp3Decoder(const Mp3sFunctions& functions) : functions(functions), output(8192), workArea(8192) {}
    ~Mp3Decoder() { Free(); }
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Init, InitInfo and GetInfo; false (logged) when the decoder refuses.
    bool InitDecoder(const unsigned char* audio, std::size_t length);
    void Free();
    bool IsOpen() const { return handle != nullptr; }
    const Mp3sInfo& GetInfo() const { return info; }
    void Reset();
    void SetEof();
    bool IsEof() const;
    int GetSeekPoint(float percent) const;

    // Appends the chunk's samples; the input bytes consumed, 0 on a new
    // format, -1 on an error.
    int DecodeChunk(const unsigned char* input, std::size_t bytes, SYS::PointerFreeVector<int16_t>& samples);
    // Writes at most capacity bytes of PCM; the bytes written, 0 when the
    // decoder produced none, -1 on an error. consumed gets the input used.
    int DecodeNextChunk(const unsigned char* input, std::size_t bytes, char* destination, unsigned capacity,
                        std::size_t& consumed);

private:
    int Decode(const unsigned char* input, std::size_t bytes, int capacity, int& consumed, int& produced);

    const Mp3sFunctions& functions;
    MP3S_DEC handle = nullptr;
    Mp3sInfo info{};
    SYS::PointerFreeVector<float> output;
    SYS::ByteBuffer workArea;
};

// A RIFF/WAVE file image whose chunk sizes all lie within it, for a loader
// that trusts them: sizes reaching past the end are cut to what is there.
// False (and no image) when the bytes are no RIFF/WAVE file.
bool BoundWavImage(const char* data, std::size_t size, SYS::ByteBuffer& image);

// The sample layout of a WAV file, the sub-format of WAVE_FORMAT_EXTENSIBLE
// resolved: integer PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64
// bits are read; OpenAL takes only 8- and 16-bit mono or stereo, so the rest
// is converted first.
struct WavFormat
{
    static const uint16_t kPcm = 1;
    static const uint16_t kFloat = 3;
    static const uint16_t kExtensible = 0xFFFE;

    uint16_t tag = 0;
    uint16_t channels = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;

    bool IsSupported() const;
    // "format 0x3, 16 bits, 1 channel(s)", for the error that refuses it.
    std::string Describe() const;
    // 8-bit mono and stereo go as they are, everything else as 16 bits.
    unsigned OutputBits() const { return tag == kPcm && bits == 8 && channels <= 2 ? 8 : 16; }
    // More than two channels are mixed down to `target` (1 or 2).
    unsigned OutputChannels(unsigned target) const { return channels > 2 ? target : channels; }
};

// The format tag a WAV format block stands for: the sub-format's for
// WAVE_FORMAT_EXTENSIBLE (its GUID begins with the tag, 8 bytes into the
// extra bytes), else the tag itself.
uint16_t WavEffectiveTag(uint16_t tag, const unsigned char* extra, std::size_t extraSize);

// Converts whole frames in place to the PCM OpenAL takes (OutputBits,
// OutputChannels (target)); more than two channels are taken in the WAV
// speaker order. The bytes of PCM now at the front of data.
std::size_t ConvertWavFrames(uint8_t* data, std::size_t frames, const WavFormat& format, unsigned target);

// A WAV file image in a form the ALUT loader reads: an image whose samples
// it takes is left as it is, other supported layouts are rewritten as 16-bit
// PCM (more than two channels mixed to stereo). False, with an ERROR naming
// the format and the file, when the layout is not supported; true and the
// image untouched when it has no readable format block, for the loader to
// judge.
bool NormalizeWavImage(SYS::ByteBuffer& image, const std::string& name);

// Vorbis comments: "title=" and "artist=" (compared and stored lower-cased).
void ReadOggComments(const vorbis_comment* comments, SoundInfos& infos);

// Callbacks that read an Ogg stream from a file of the virtual file system;
// the close callback deletes the file.
ov_callbacks VirtualFileCallbacks();

// Mixes interleaved 16-bit frames of more than two channels down to `target`
// (1 or 2) channels, Vorbis channel order; fewer channels pass unchanged.
void MixDown(const int16_t* source, std::size_t frames, int channels, int target, int16_t* destination);

class WavFormatHandler : public AbstractSoundFormatHandler
{
public:
    bool Handles(const std::string& extension) const override { return extension == ".wav"; }
    AbstractSound* CreateStream(SoundBufferProperties* properties) override;
    AbstractSound* CreateBuffer(SoundBufferProperties* properties) override;
};

class OggFormatHandler : public AbstractSoundFormatHandler
{
public:
    OggFormatHandler();
    bool Handles(const std::string& extension) const override { return extension == ".ogg"; }
    AbstractSound* CreateStream(SoundBufferProperties* properties) override;
    AbstractSound* CreateBuffer(SoundBufferProperties* properties) override;
    bool IsAvailable() const override { return library.IsOpen(); }
    const OggFunctions& GetFunctions() const { return functions; }

    // The system library's soname; tests point it elsewhere.
    static std::string& LibraryName();

private:
    DynLib::DynamicLibrary library;
    OggFunctions functions;
};

class Mp3FormatHandler : public AbstractSoundFormatHandler
{
public:
    Mp3FormatHandler();
    bool Handles(const std::string& extension) const override { return extension == ".mp3"; }
    AbstractSound* CreateStream(SoundBufferProperties* properties) override;
    AbstractSound* CreateBuffer(SoundBufferProperties* properties) override;
    bool IsAvailable() const override { return library.IsOpen(); }
    const Mp3sFunctions& GetFunctions() const { return functions; }

    // The absolute path of the decoder library; tests point it elsewhere.
    static std::string& LibraryPath();

private:
    DynLib::DynamicLibrary library;
    Mp3sFunctions functions;
};

// The function tables of the registered handlers, null without one.
const OggFunctions* FindOggFunctions();
const Mp3sFunctions* FindMp3Functions();

} // namespace SND
