/*
 * Loads the Ogg Vorbis and MP3 decoder libraries at run time, decodes MP3 data to 16-bit PCM,
 * bounds and converts WAV images, and mixes many channels down to one or two. The format handlers
 * own the loaded libraries and their function tables, which FindOggFunctions and FindMp3Functions
 * fetch through the SoundManager. BoundWavImage yields the kind of image NormalizeWavImage walks;
 * the latter resolves the format tag, converts the frames and writes a new header around them. An
 * Mp3Decoder needs a successful InitDecoder before it decodes, and keeps its handle until Free.
 */
#include "library/dev/src/snd/SoundFormats.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <system_error>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/snd/DecodedSounds.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/StreamedSounds.h"
#include "library/dev/src/sys/File.h"
#include "library/dev/src/sys/Unicode.h"

#ifndef LUMEN_MP3_LIBRARY
#define LUMEN_MP3_LIBRARY ""
#endif

namespace SND {

namespace {

const std::size_t kId3v1Size = 128;
const std::size_t kId3v2HeaderSize = 10;
// Counted in float samples over all channels, not in bytes. It equals the size of Mp3Decoder's
// output buffer, so the two must change together.
const int kMp3OutputCapacity = 8192;
// Per channel: a stereo frame gives 2304 samples, or 4608 bytes of PCM.
const int kMp3FrameSamples = 1152;

// The answer of Read is passed on without dividing by size; vorbisfile asks with an item size of
// 1, where bytes and items are the same.
std::size_t OggRead(void* buffer, std::size_t size, std::size_t count, void* source)
{
    SYS_File* const file = static_cast<SYS_File*>(source);
    const std::size_t wanted = size * count;
    if (!file || wanted == 0)
        return 0;
    return file->Read(buffer, static_cast<unsigned>(std::min<std::size_t>(wanted, 0x7FFFFFFF)));
}

// Works out the absolute target first, because success is judged by comparing it with what Seek
// returns. In a file of 1000 bytes, origin 2 with offset -100 gives 900; origin 1 at position 950
// with offset 100 gives 1050 and fails.
int OggSeek(void* source, ogg_int64_t offset, int origin)
{
    SYS_File* const file = static_cast<SYS_File*>(source);
    if (!file)
        return -1;
    const int32_t low = static_cast<int32_t>(offset);
    long long target = low;
    if (origin == 1)
        target += file->Tell();
    else if (origin == 2)
        target += file->GetSize();
    else if (origin != 0)
        return -1;
    // The decoder relies on the answer: a seek the file cannot do must fail.
    if (target < 0 || target > static_cast<long long>(file->GetSize()))
        return -1;
    return static_cast<long long>(file->Seek(low, origin)) == target ? 0 : -1;
}

// ov_clear calls this, which ends the file's life; after a successful open nobody else may delete
// the file.
int OggClose(void* source)
{
    delete static_cast<SYS_File*>(source);
    return 0;
}

long OggTell(void* source)
{
    SYS_File* const file = static_cast<SYS_File*>(source);
    return file ? static_cast<long>(file->Tell()) : -1;
}

// Tag fields have a fixed width and need no terminator, so the length comes from width and not
// from a search for a NUL.
std::string FixedField(const unsigned char* field, std::size_t width)
{
    return std::string(reinterpret_cast<const char*>(field), width);
}

// A failed conversion leaves value as it was.
void ConvertField(const unsigned char* field, std::size_t width, std::string& value)
{
    std::string converted;
    if (SYS::Unicode::AnsiToUtf8(FixedField(field, width), converted))
        value = converted;
}

} // namespace

// Clears complete on a miss but never sets it, so one flag gathers the result of a whole run of
// lookups, and a miss does not stop the later ones.
template <typename T>
static bool ResolveInto(const DynLib::DynamicLibrary& library, const char* name, T& function, bool& complete)
{
    if (!library.Resolve(name, function))
        complete = false;
    return complete;
}

// On false, the entries that were found stay filled. The handler then closes the library they
// point into, so a table whose Load failed must not be called.
bool OggFunctions::Load(const DynLib::DynamicLibrary& library)
{
    bool complete = true;
    ResolveInto(library, "ov_clear", ov_clear, complete);
    ResolveInto(library, "ov_open", ov_open, complete);
    ResolveInto(library, "ov_open_callbacks", ov_open_callbacks, complete);
    ResolveInto(library, "ov_pcm_total", ov_pcm_total, complete);
    ResolveInto(library, "ov_time_total", ov_time_total, complete);
    ResolveInto(library, "ov_pcm_seek", ov_pcm_seek, complete);
    ResolveInto(library, "ov_time_seek", ov_time_seek, complete);
    ResolveInto(library, "ov_pcm_tell", ov_pcm_tell, complete);
    ResolveInto(library, "ov_info", ov_info, complete);
    ResolveInto(library, "ov_comment", ov_comment, complete);
    ResolveInto(library, "ov_read", ov_read, complete);
    ResolveInto(library, "ov_fopen", ov_fopen, complete);
    return complete;
}

bool Mp3sFunctions::Load(const DynLib::DynamicLibrary& library)
{
    bool complete = true;
    ResolveInto(library, "IIS_Mp3sDec_Init", Init, complete);
    ResolveInto(library, "IIS_Mp3sDec_Free", Free, complete);
    ResolveInto(library, "IIS_Mp3sDec_Reset", Reset, complete);
    ResolveInto(library, "IIS_Mp3sDec_DecodeFrame", DecodeFrame, complete);
    ResolveInto(library, "IIS_Mp3sDec_InitInfo", InitInfo, complete);
    ResolveInto(library, "IIS_Mp3sDec_GetSeekPointByPercent", GetSeekPointByPercent, complete);
    ResolveInto(library, "IIS_Mp3sDec_GetInfo", GetInfo, complete);
    ResolveInto(library, "IIS_Mp3sDec_SetEof", SetEof, complete);
    ResolveInto(library, "IIS_Mp3sDec_IsEof", IsEof, complete);
    ResolveInto(library, "IIS_Mp3sDec_IsSX", IsSX, complete);
    ResolveInto(library, "IIS_Mp3sDec_GetLibraryInfo", GetLibraryInfo, complete);
    ResolveInto(library, "IIS_Mp3sDec_OflOn", OflOn, complete);
    return complete;
}

Mp3Audio FindMp3Audio(const unsigned char* data, std::size_t size)
{
    Mp3Audio audio;
    if (!data)
        return audio;
    std::size_t end = size;
    // The ID3v1 tag, when there is one, is the last 128 bytes of the file.
    if (size >= kId3v1Size && std::memcmp(data + size - kId3v1Size, "TAG", 3) == 0)
        end = size - kId3v1Size;
    std::size_t start = 0;
    if (size >= kId3v2HeaderSize && std::memcmp(data, "ID3", 3) == 0) {
        // The ID3v2 size holds seven bits in each byte, highest first, and leaves out the ten
        // header bytes. Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the audio starts at 267.
        const std::size_t tagSize = ((std::size_t(data[6] & 0x7F) * 128 + (data[7] & 0x7F)) * 128 + (data[8] & 0x7F)) *
                                        128 +
                                    (data[9] & 0x7F);
        start = kId3v2HeaderSize + tagSize;
    }
    // A tag that claims more than the file holds leaves no audio.
    if (start >= end)
        return audio;
    audio.start = start;
    audio.length = end - start;
    return audio;
}

bool ReadID3v1(const unsigned char* data, std::size_t size, ID3Tag& tag)
{
    if (!data || size < kId3v1Size)
        return false;
    // Behind the three-byte mark lie title, artist and album with 30 bytes each and then four
    // bytes of year, hence the offsets 3, 33, 63 and 93.
    const unsigned char* const block = data + size - kId3v1Size;
    if (std::memcmp(block, "TAG", 3) != 0)
        return false;
    ConvertField(block + 3, 30, tag.title);
    ConvertField(block + 33, 30, tag.artist);
    ConvertField(block + 63, 30, tag.album);
    ConvertField(block + 93, 4, tag.year);
    return true;
}

// May be called again on a decoder in use, since the old handle is freed first. The library is
// handed at most the first 8192 bytes to examine, along with the whole length; for 5000 bytes of
// audio both numbers are 5000.
bool Mp3Decoder::InitDecoder(const unsigned char* audio, std::size_t length)
{
    Free();
    const int status = functions.Init(&handle, 0);
    if (status != 0 || !handle) {
        SYS_LOG_ERROR(logger, "Mp3Decoder", "Could not initialize mp3 decoder (error %X)", status);
        handle = nullptr;
        return false;
    }
    const int bytes = static_cast<int>(std::min<std::size_t>(length, 0x7FFFFFFF));
    if (functions.InitInfo(handle, audio, std::min(bytes, 8192), bytes, 0) != 0) {
        SYS_LOG_ERROR(logger, "Mp3Decoder", "Could not init mp3 decoder params");
        Free();
        return false;
    }
    // Copied, so that GetInfo does not depend on a live handle. Without a block, info is reset
    // rather than left from an earlier file.
    const Mp3sInfo* const block = functions.GetInfo(handle);
    info = block ? *block : Mp3sInfo{};
    return true;
}

// The handle is cleared here whatever the library does to it, so a second call, such as the
// destructor's, does nothing.
void Mp3Decoder::Free()
{
    if (handle)
        functions.Free(&handle);
    handle = nullptr;
}

void Mp3Decoder::Reset()
{
    if (handle)
        functions.Reset(handle);
}

void Mp3Decoder::SetEof()
{
    if (handle)
        functions.SetEof(handle);
}

// Having no decoder counts as the end of the data.
bool Mp3Decoder::IsEof() const
{
    return !handle || functions.IsEof(handle) != 0;
}

int Mp3Decoder::GetSeekPoint(float percent) const
{
    return handle ? functions.GetSeekPointByPercent(handle, percent) : 0;
}

// The shared call into the library for both chunk methods, which check the handle beforehand. The
// samples land in output, so capacity, counted in floats, must not exceed that buffer's 8192.
int Mp3Decoder::Decode(const unsigned char* input, std::size_t bytes, int capacity, int& consumed, int& produced)
{
    int ignored1 = 0;
    int ignored2 = 0;
    consumed = 0;
    produced = 0;
    const int status =
        functions.DecodeFrame(handle, input, static_cast<int>(std::min<std::size_t>(bytes, 0x7FFFFFFF)), &consumed,
                              output.data(), capacity, &produced, &ignored1, 0, 0, workArea.data(), &ignored2);
    // The library's counts are clamped to what was offered, because the callers report input and
    // copy samples by them.
    consumed = std::max(0, std::min(consumed, static_cast<int>(std::min<std::size_t>(bytes, 0x7FFFFFFF))));
    produced = std::max(0, std::min(produced, capacity));
    // Wanting more input and meeting a new format are normal answers, so they go back to the
    // caller without a log entry.
    if (status != 0 && status != MP3S_NEED_INPUT && status != MP3S_NEW_FORMAT)
        SYS_LOG_ERROR(logger, "Mp3Decoder", "Mp3 decoding error: %X", status);
    return status;
}

int Mp3Decoder::DecodeChunk(const unsigned char* input, std::size_t bytes, SYS::PointerFreeVector<int16_t>& samples)
{
    if (!handle)
        return -1;
    int consumed = 0;
    int produced = 0;
    const int status = Decode(input, bytes, kMp3OutputCapacity, consumed, produced);
    if (status == MP3S_NEW_FORMAT)
        return 0;
    // Input may have been used up although no samples came, so the caller has to step over it.
    // This count can be 0 as well, so 0 does not by itself mean a new format.
    if (status == MP3S_NEED_INPUT)
        return consumed;
    if (status != 0)
        return -1;
    const std::size_t used = samples.size();
    samples.resize(used + static_cast<std::size_t>(produced));
    // The resize may move the samples, so the address to write to is taken only after it.
    Mp3SamplesToPcm(output.data(), static_cast<std::size_t>(produced), samples.data() + used);
    return consumed;
}

int Mp3Decoder::DecodeNextChunk(const unsigned char* input, std::size_t bytes, char* destination, unsigned capacity,
                                std::size_t& consumed)
{
    consumed = 0;
    if (!handle)
        return -1;
    // Capacity is in bytes while the decoder counts samples: 10000 bytes make room for 5000. Room
    // for less than one whole frame is refused before any input is used; with two channels that is
    // anything under 2304 samples, or 4608 bytes.
    const int samplesRoom = static_cast<int>(std::min<unsigned>(capacity / 2, kMp3OutputCapacity));
    if (samplesRoom < std::max(1, info.channels) * kMp3FrameSamples)
        return -1;
    int used = 0;
    int produced = 0;
    const int status = Decode(input, bytes, samplesRoom, used, produced);
    // Set before the status is judged, so the caller learns of the used input on an error too.
    consumed = static_cast<std::size_t>(used);
    if (status == MP3S_NEW_FORMAT || status == MP3S_NEED_INPUT)
        return 0;
    if (status != 0)
        return -1;
    Mp3SamplesToPcm(output.data(), static_cast<std::size_t>(produced), reinterpret_cast<int16_t*>(destination));
    return produced * 2;
}

// The wide and the single form must give equal values, because the samples left over from the
// steps of eight take the single one: of 1155 samples, the last three.
void Mp3SamplesToPcm(const float* samples, std::size_t count, int16_t* pcm)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const auto four = [&](const float* at) {
        __m128 v = _mm_mul_ps(_mm_loadu_ps(at), scale);
        // A NaN is unordered with itself, so its mask is zero and the sample becomes 0. This has
        // to come before the clamp, which would turn a NaN into the lower limit.
        v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
        v = _mm_min_ps(_mm_max_ps(v, low), high);
        // Half away from zero, then truncated as the single form does.
        v = _mm_add_ps(v, _mm_or_ps(half, _mm_and_ps(v, sign)));
        return _mm_cvttps_epi32(v);
    };
    // After the clamp all values fit 16 bits, so the saturating pack only narrows them.
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + i), _mm_packs_epi32(four(samples + i), four(samples + i + 4)));
#endif
    for (; i < count; ++i)
        pcm[i] = Mp3SampleToPcm(samples[i]);
}

bool BoundWavImage(const char* data, std::size_t size, SYS::ByteBuffer& image)
{
    image.clear();
    // The two marks and the size between them take 12 bytes, and RIFF sizes are 32 bits wide,
    // which sets the upper limit.
    if (!data || size < 12 || size > 0xFFFFFFFFu || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    image.assign(data, data + size);
    const auto putSize = [&image](std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i)
            image[at + std::size_t(i)] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    };
    putSize(4, size - 8);
    std::size_t at = 12;
    std::size_t blockAlign = 0;
    while (at + 8 <= size) {
        const std::size_t claimed = std::size_t(image[at + 4]) | std::size_t(image[at + 5]) << 8 |
                                    std::size_t(image[at + 6]) << 16 | std::size_t(image[at + 7]) << 24;
        std::size_t room = size - at - 8;
        const bool isFormat = std::memcmp(&image[at], "fmt ", 4) == 0;
        // The frame size lies 12 bytes into the format block, hence the 14 bytes needed. It serves
        // a data chunk that comes later in the walk.
        if (isFormat && claimed >= 14 && room >= 14)
            blockAlign = std::size_t(image[at + 20]) | std::size_t(image[at + 21]) << 8;
        // Take a data chunk that claims 4000 bytes with 1003 left and frames of 4 bytes: 1000 are
        // kept and become its size. Nothing can follow such a chunk, so the walk ends here.
        if (claimed > room) {
            // Samples cut inside a frame keep their whole frames.
            if (std::memcmp(&image[at], "data", 4) == 0 && blockAlign > 1)
                room -= room % blockAlign;
            putSize(at + 4, room);
            // Bytes of a cut frame after it would read as one more chunk.
            image.resize(at + 8 + room);
            at = image.size();
            break;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + claimed + (claimed & 1);
    }
    // A chunk header cut short at the end is dropped.
    if (at < image.size() && at + 8 > image.size())
        image.resize(at);
    // Written after all cuts, because they may have shortened the image.
    putSize(4, image.size() - 8);
    return true;
}

// The frame size has to agree with depth and channels: 24-bit stereo passes only with 6. A format
// that passes therefore has a blockAlign other than zero, and NormalizeWavImage relies on that
// when it divides by it.
bool WavFormat::IsSupported() const
{
    const bool depth = tag == kPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                   : tag == kFloat && (bits == 32 || bits == 64);
    return depth && channels > 0 && blockAlign == uint32_t(channels) * (bits / 8u);
}

std::string WavFormat::Describe() const
{
    char text[96];
    std::snprintf(text, sizeof text, "format 0x%X, %u bits, %u channel(s)", unsigned(tag), unsigned(bits),
                  unsigned(channels));
    return text;
}

// Here extra starts behind the two-byte size field, so the GUID begins at byte 6 and its first two
// bytes are the tag, low byte first. The 22 bytes are 2 + 4 + 16. With fewer, the extensible tag
// itself comes back, which IsSupported refuses.
uint16_t WavEffectiveTag(uint16_t tag, const unsigned char* extra, std::size_t extraSize)
{
    if (tag != WavFormat::kExtensible)
        return tag;
    // valid bits (2), channel mask (4), then the sub-format GUID.
    return extra && extraSize >= 22 ? uint16_t(extra[6] | extra[7] << 8) : tag;
}

namespace {

// Where each WAV speaker lands in the Vorbis order MixDown weighs
// (WAV: FL FR FC LFE BL BR SL SR; Vorbis: FL FC FR SL SR BL BR LFE).
const int kWavToVorbis[9][8] = {
    {}, {0}, {0, 1}, {0, 2, 1}, {0, 1, 2, 3}, {0, 2, 1, 3, 4}, {0, 2, 1, 5, 3, 4}, {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4},
};

// Scales integer samples to the range from -1 to just under 1. Float samples keep their value,
// even beyond that range, and a NaN or infinity becomes silence. The format must have passed
// IsSupported, since the last case reads any remaining depth as 32 bits.
double WavSample(const uint8_t* at, const WavFormat& format)
{
    if (format.tag == WavFormat::kFloat) {
        if (format.bits == 32) {
            float value;
            std::memcpy(&value, at, 4);
            return std::isfinite(value) ? value : 0.0;
        }
        double value;
        std::memcpy(&value, at, 8);
        return std::isfinite(value) ? value : 0.0;
    }
    switch (format.bits) {
    case 8:
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127 / 128.
        return (int(at[0]) - 128) / 128.0;
    case 16:
        return int16_t(at[0] | at[1] << 8) / 32768.0;
    case 24:
        // The three bytes fill the top of a 32-bit word, so the sign lands in bit 31 and the
        // 32-bit divisor applies.
        return int32_t(uint32_t(at[0]) << 8 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 24) / 2147483648.0;
    default:
        return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24) /
               2147483648.0;
    }
}

// The 24-bit sample 0x123456 scales to 0x1234 and a fraction, which floor drops; negative values
// go down too, as with an arithmetic shift. The clamp is for float samples that lie outside the
// 16-bit range, such as 1.0, which gives 32767.
int16_t ToPcm16(double value)
{
    // Integer sources keep their top 16 bits exactly, as a plain 16-bit
    // conversion without dither does.
    const double scaled = std::floor(value * 32768.0);
    return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, scaled)));
}

} // namespace

std::size_t ConvertWavFrames(uint8_t* data, std::size_t frames, const WavFormat& format, unsigned target)
{
    if (!format.IsSupported())
        return 0;
    const std::size_t inFrame = format.blockAlign;
    // These samples already have the form OpenAL takes, so the data stays and only its size is
    // returned.
    if (format.OutputBits() == format.bits && format.tag == WavFormat::kPcm && format.channels <= 2)
        return frames * inFrame;
    const unsigned channels = format.channels;
    const unsigned outChannels = format.OutputChannels(target);
    const std::size_t sampleBytes = format.bits / 8u;
    // One frame at a time: the output of a frame never reaches past its input.
    SYS::PointerFreeVector<int16_t> frame(channels);
    int16_t mixed[2];
    for (std::size_t f = 0; f < frames; ++f) {
        const uint8_t* const in = data + f * inFrame;
        for (unsigned c = 0; c < channels; ++c) {
            // With six channels the third WAV sample, the front centre, goes to slot 1 and the
            // fourth, the LFE, to slot 5, where MixDown's weights expect them. Above eight
            // channels the table has no row and the order stays.
            const unsigned to = channels <= 8 ? unsigned(kWavToVorbis[channels][c]) : c;
            frame[to] = ToPcm16(WavSample(in + c * sampleBytes, format));
        }
        const int16_t* out = frame.data();
        if (channels > 2) {
            MixDown(frame.data(), 1, int(channels), int(outChannels), mixed);
            out = mixed;
        }
        uint8_t* const at = data + f * outChannels * 2;
        for (unsigned c = 0; c < outChannels; ++c) {
            // Split by hand with the low byte first, so the result is little-endian like the WAV
            // data it replaces, whatever the host.
            const uint16_t value = static_cast<uint16_t>(out[c]);
            at[2 * c] = uint8_t(value & 0xFF);
            at[2 * c + 1] = uint8_t(value >> 8);
        }
    }
    return frames * outChannels * 2;
}

// Takes the first usable format chunk and the first data chunk, in either order, and decides only
// after the walk. The walk starts at byte 12 without looking at the RIFF marks, so the image must
// already be known to have them.
bool NormalizeWavImage(SYS::ByteBuffer& image, const std::string& name)
{
    const auto le16 = [&image](std::size_t at) { return uint16_t(image[at] | image[at + 1] << 8); };
    const auto le32 = [&image](std::size_t at) {
        return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
               uint32_t(image[at + 3]) << 24;
    };
    WavFormat format;
    uint32_t rate = 0;
    bool haveFormat = false;
    std::size_t dataAt = 0, dataSize = 0;
    bool haveData = false;
    for (std::size_t at = 12; at + 8 <= image.size();) {
        // Capped at the end of the image, so the field reads below, which need 16 bytes, are
        // judged by what is really there.
        const std::size_t size = std::min<std::size_t>(le32(at + 4), image.size() - at - 8);
        if (!haveFormat && std::memcmp(&image[at], "fmt ", 4) == 0 && size >= 16) {
            // Offsets count from the chunk's own header of 8 bytes: the tag is at 8, the channels
            // at 10, the rate at 12, the frame size at 20 and the bits at 22.
            format.channels = le16(at + 10);
            rate = le32(at + 12);
            format.blockAlign = le16(at + 20);
            format.bits = le16(at + 22);
            // Only a block of 18 bytes or more states a size for extra bytes, and that size is
            // capped by what the block holds. An extensible block of 40 bytes has room for 22.
            const std::size_t extra = size >= 18 ? std::min<std::size_t>(le16(at + 24), size - 18) : 0;
            format.tag = WavEffectiveTag(le16(at + 8), extra ? &image[at + 26] : nullptr, extra);
            haveFormat = true;
        } else if (!haveData && std::memcmp(&image[at], "data", 4) == 0) {
            dataAt = at + 8;
            dataSize = size;
            haveData = true;
        }
        at += 8 + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return true;
    if (!format.IsSupported()) {
        SYS_LOG_ERROR(logger, "WavFormat", "Unsupported wav %s in %s", format.Describe().c_str(), name.c_str());
        return false;
    }
    if (format.tag == WavFormat::kPcm && format.bits <= 16 && format.channels <= 2)
        return true;
    // A last frame that is cut short is dropped: 1000 bytes in frames of 6 make 166 frames, or 996
    // bytes.
    const std::size_t frames = dataSize / format.blockAlign;
    SYS::ByteBuffer samples(image.begin() + std::ptrdiff_t(dataAt),
                            image.begin() + std::ptrdiff_t(dataAt + frames * format.blockAlign));
    samples.resize(ConvertWavFrames(samples.data(), frames, format, 2));
    const unsigned channels = format.OutputChannels(2);
    std::string header = "RIFF";
    const auto put = [&header](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // A RIFF size leaves out the first 8 bytes of the file, so the 44 bytes of header count as 36.
    put(uint32_t(36 + samples.size()), 4);
    header += "WAVEfmt ";
    put(16, 4);
    put(WavFormat::kPcm, 2);
    put(channels, 2);
    put(rate, 4);
    // Bytes per second, followed by bytes per frame: 44100 Hz in stereo gives 176400 and 4.
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    header += "data";
    put(uint32_t(samples.size()), 4);
    image.assign(header.begin(), header.end());
    image.insert(image.end(), samples.begin(), samples.end());
    return true;
}

void ReadOggComments(const vorbis_comment* comments, SoundInfos& infos)
{
    if (!comments || !comments->user_comments)
        return;
    const std::locale locale;
    for (int i = 0; i < comments->comments; ++i) {
        const char* const text = comments->user_comments[i];
        if (!text)
            continue;
        // Vorbis comments are counted strings, so the stated length goes before a search for the
        // terminator.
        const int length = comments->comment_lengths ? comments->comment_lengths[i] : int(std::strlen(text));
        std::string lower(text, static_cast<std::size_t>(std::max(0, length)));
        for (char& c : lower)
            c = std::tolower(c, locale);
        // The value is taken from the lower-cased copy. When a key occurs twice, the later comment
        // wins.
        if (lower.compare(0, 6, "title=") == 0)
            infos.title = lower.substr(6);
        else if (lower.compare(0, 7, "artist=") == 0)
            infos.artist = lower.substr(7);
    }
}

ov_callbacks VirtualFileCallbacks()
{
    ov_callbacks callbacks;
    callbacks.read_func = &OggRead;
    callbacks.seek_func = &OggSeek;
    callbacks.close_func = &OggClose;
    callbacks.tell_func = &OggTell;
    return callbacks;
}

void MixDown(const int16_t* source, std::size_t frames, int channels, int target, int16_t* destination)
{
    // Left and right weights of each channel in Vorbis order (the LFE is left out).
    static const float kLeft[9][8] = {
        {}, {1}, {1, 0}, {1, 0.5f, 0}, {1, 0, 1, 0}, {1, 0.5f, 0, 1, 0}, {1, 0.5f, 0, 1, 0, 0},
        {1, 0.5f, 0, 1, 0, 0.5f, 0}, {1, 0.5f, 0, 1, 0, 1, 0, 0},
    };
    static const float kRight[9][8] = {
        {}, {1}, {0, 1}, {0, 0.5f, 1}, {0, 1, 0, 1}, {0, 0.5f, 1, 0, 1}, {0, 0.5f, 1, 0, 1, 0},
        {0, 0.5f, 1, 0, 1, 0.5f, 0}, {0, 0.5f, 1, 0, 1, 0, 1, 0},
    };
    // Row 0 only marks a channel count beyond the tables; its weights are not read.
    const int table = channels <= 8 ? channels : 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const int16_t* const frame = source + f * static_cast<std::size_t>(channels);
        float left = 0, right = 0, leftWeight = 0, rightWeight = 0;
        for (int c = 0; c < channels; ++c) {
            // Past the table: even channels to the left, odd ones to the right.
            const float wl = table ? kLeft[table][c] : float((c + 1) % 2);
            const float wr = table ? kRight[table][c] : float(c % 2);
            left += wl * frame[c];
            right += wr * frame[c];
            leftWeight += wl;
            rightWeight += wr;
        }
        // Dividing by the sum of the weights gives a weighted mean, which cannot leave the 16-bit
        // range. With five channels, a front left of 1000, a centre of 500 and a third
        // left-weighted sample of 200 give (1000 + 250 + 200) / 2.5 = 580.
        left = leftWeight > 0 ? left / leftWeight : 0;
        right = rightWeight > 0 ? right / rightWeight : 0;
        if (target == 1) {
            destination[f] = static_cast<int16_t>(std::lrint((left + right) / 2));
        } else {
            destination[2 * f] = static_cast<int16_t>(std::lrint(left));
            destination[2 * f + 1] = static_cast<int16_t>(std::lrint(right));
        }
    }
}

AbstractSound* WavFormatHandler::CreateStream(SoundBufferProperties* properties)
{
    return new StreamBuffer<WavStream>(properties);
}

AbstractSound* WavFormatHandler::CreateBuffer(SoundBufferProperties* properties)
{
    return new WavBuffer(properties);
}

// Returns a reference to the stored name, so a change counts for handlers constructed after it.
std::string& OggFormatHandler::LibraryName()
{
    static std::string name = "libvorbisfile.so.3";
    return name;
}

OggFormatHandler::OggFormatHandler()
{
    if (!library.Open(LibraryName())) {
        SYS_LOG_INFO(logger, "OggFormatHandler", "Could not load ogg dll");
        return;
    }
    // Closing the library is what makes IsAvailable false after an incomplete load.
    if (!functions.Load(library)) {
        SYS_LOG_ERROR(logger, "OggFormatHandler", "Could not load ogg functions from dll");
        library.Close();
    }
}

AbstractSound* OggFormatHandler::CreateStream(SoundBufferProperties* properties)
{
    return new StreamBuffer<OggStream>(properties);
}

AbstractSound* OggFormatHandler::CreateBuffer(SoundBufferProperties* properties)
{
    return new OggBuffer(properties);
}

std::string& Mp3FormatHandler::LibraryPath()
{
    // The program's own library directory ("lib" beside its "bin"), else
    // where the build put the library.
    static std::string path = [] {
        // Runs once, on the first call. For a program at /opt/app/bin/game it looks for
        // /opt/app/lib/libmp3dec.so. The error code keeps the file system calls from throwing, so
        // a failure falls through to the path given by the build.
        std::error_code error;
        const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
        if (!error) {
            const std::filesystem::path beside = program.parent_path().parent_path() / "lib" / "libmp3dec.so";
            if (std::filesystem::is_regular_file(beside, error))
                return beside.string();
        }
        return std::string(LUMEN_MP3_LIBRARY);
    }();
    return path;
}

Mp3FormatHandler::Mp3FormatHandler()
{
    if (!library.Open(LibraryPath())) {
        SYS_LOG_INFO(logger, "Mp3FormatHandler", "Could not load mp3 dll");
        return;
    }
    // As with Ogg, a table with gaps closes the library, so the handler reports itself
    // unavailable.
    if (!functions.Load(library)) {
        SYS_LOG_ERROR(logger, "Mp3FormatHandler", "Could not load mp3 functions from dll");
        library.Close();
    }
}

AbstractSound* Mp3FormatHandler::CreateStream(SoundBufferProperties* properties)
{
    return new StreamBuffer<Mp3Stream>(properties);
}

AbstractSound* Mp3FormatHandler::CreateBuffer(SoundBufferProperties* properties)
{
    return new Mp3Sound(properties);
}

// Null without a manager, without a handler under that name, or when the handler has another type.
// The table is a member of the handler, so the pointer must not be used after the handler is gone.
const OggFunctions* FindOggFunctions()
{
    SoundManager* const manager = SoundManager::PeekInstance();
    const auto* const handler =
        manager ? dynamic_cast<const OggFormatHandler*>(manager->GetFormatHandler("Ogg")) : nullptr;
    return handler ? &handler->GetFunctions() : nullptr;
}

const Mp3sFunctions* FindMp3Functions()
{
    SoundManager* const manager = SoundManager::PeekInstance();
    const auto* const handler =
        manager ? dynamic_cast<const Mp3FormatHandler*>(manager->GetFormatHandler("Mp3")) : nullptr;
    return handler ? &handler->GetFunctions() : nullptr;
}

} // namespace SND
