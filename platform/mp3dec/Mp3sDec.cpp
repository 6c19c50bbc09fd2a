// The decoder library over libmpg123 in feed mode with float output.
#include "platform/mp3dec/Mp3sDec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <mpg123.h>

// Unmangled names with default visibility let a run-time lookup find the functions by name.
#define MP3S_EXPORT extern "C" __attribute__((visibility("default")))

struct Mp3sDecoder
{
    // Owned: made by NewFeedHandle, deleted in IIS_Mp3sDec_Free.
    mpg123_handle* handle = nullptr;
    Mp3sInfo info{};
    // The audio InitInfo was given: the seeks read its start again.
    const unsigned char* audio = nullptr;
    // Set by SetEof when the caller has no more input; ended follows only once DecodeFrame has
    // nothing left to give.
    bool inputEnded = false;
    bool ended = false;
};

namespace {

// Error codes of the library are kept apart from the status codes.
const int kErrorBase = 0x1000;

// Makes a handle that takes its bytes from mpg123_feed and puts out only 32-bit floats, mono or
// stereo, at the rates the library lists. Both the decoder and the short-lived probe of InitInfo
// come from here, so they report and decode alike.
mpg123_handle* NewFeedHandle()
{
    int error = MPG123_OK;
    mpg123_handle* const handle = mpg123_new(nullptr, &error);
    if (!handle)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // A new handle accepts many encodings; clearing them first leaves float as the only choice.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(handle) != MPG123_OK) {
        mpg123_delete(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

MP3S_EXPORT int IIS_Mp3sDec_Init(MP3S_DEC* result, int)
{
    if (!result)
        return kErrorBase;
    MP3S_DEC decoder = new Mp3sDecoder;
    decoder->handle = NewFeedHandle();
    if (!decoder->handle) {
        delete decoder;
        *result = nullptr;
        return kErrorBase + 1;
    }
    *result = decoder;
    return MP3S_OK;
}

MP3S_EXPORT void IIS_Mp3sDec_Free(MP3S_DEC* decoder)
{
    if (!decoder || !*decoder)
        return;
    mpg123_delete((*decoder)->handle);
    delete *decoder;
    *decoder = nullptr;
}

MP3S_EXPORT void IIS_Mp3sDec_Reset(MP3S_DEC decoder)
{
    if (!decoder)
        return;
    // Reopening the feed drops every buffered byte and the decoder state.
    mpg123_close(decoder->handle);
    mpg123_open_feed(decoder->handle);
    // The info and the audio pointer survive a reset, so seeking by percent still works; the end
    // flags must go, or IsEof would keep answering 1.
    decoder->inputEnded = false;
    decoder->ended = false;
}

// Reads the stream's properties with a separate probe handle, so bytes already fed to the decoder
// are not disturbed. The decoder's info and audio change only on success.
MP3S_EXPORT int IIS_Mp3sDec_InitInfo(MP3S_DEC decoder, const unsigned char* audio, int probeBytes, int audioBytes,
                                     int)
{
    if (!decoder || !audio || probeBytes <= 0 || audioBytes <= 0)
        return kErrorBase + 2;
    mpg123_handle* const probe = NewFeedHandle();
    if (!probe)
        return kErrorBase + 1;
    // The probe sees only the first bytes; the full size lets the library estimate the length of
    // the whole audio.
    mpg123_set_filesize(probe, audioBytes);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int status = mpg123_feed(probe, audio, static_cast<size_t>(probeBytes));
    off_t frameOffset = 0;
    unsigned char* frame = nullptr;
    size_t frameBytes = 0;
    // Normally ends at MPG123_NEW_FORMAT, when the first header is understood. Any other end, such
    // as running out of probe bytes, leaves the rate at 0 and the call fails.
    while (status == MPG123_OK)
        status = mpg123_decode_frame(probe, &frameOffset, &frame, &frameBytes);
    if (status == MPG123_NEW_FORMAT)
        mpg123_getformat(probe, &rate, &channels, &encoding);
    int result = kErrorBase + 3;
    if (rate > 0 && channels > 0) {
        const off_t samples = mpg123_length(probe);
        mpg123_frameinfo frameInfo{};
        mpg123_info(probe, &frameInfo);
        decoder->info = Mp3sInfo{};
        decoder->info.version = frameInfo.version;
        decoder->info.layer = frameInfo.layer;
        decoder->info.channels = channels;
        decoder->info.sampleRate = static_cast<int32_t>(rate);
        // Samples are counted for one channel: 441000 at 44100 Hz give 441000 * 1000 / 44100 =
        // 10000 ms.
        decoder->info.durationMs =
            samples > 0 ? static_cast<int32_t>(static_cast<long long>(samples) * 1000 / rate) : 0;
        decoder->info.bitRate = frameInfo.bitrate;
        decoder->info.audioBytes = audioBytes;
        // A count too large for the field is stored as 0, which makes the percent seek fall back
        // to a share of the bytes.
        decoder->info.samples = samples > 0 && samples <= 0x7FFFFFFF ? static_cast<int32_t>(samples) : 0;
        decoder->audio = audio;
        result = MP3S_OK;
    }
    mpg123_delete(probe);
    return result;
}

MP3S_EXPORT const Mp3sInfo* IIS_Mp3sDec_GetInfo(MP3S_DEC decoder)
{
    return decoder ? &decoder->info : nullptr;
}

MP3S_EXPORT int IIS_Mp3sDec_GetSeekPointByPercent(MP3S_DEC decoder, float percent)
{
    if (!decoder)
        return 0;
    const float clamped = std::min(100.0f, std::max(0.0f, percent));
    if (decoder->audio && decoder->info.samples > 0) {
        // The library's own feed seek: it finds the frame, the frames before
        // it that refill the bit reservoir (the preroll) and drops the samples
        // up to the asked one, so the output starts exactly there.
        IIS_Mp3sDec_Reset(decoder);
        // 50 percent of 441000 samples is sample 220500.
        const off_t target = static_cast<off_t>(std::llround(double(clamped) / 100.0 * decoder->info.samples));
        const int bytes = decoder->info.audioBytes;
        int fed = 0;
        off_t input = 0;
        off_t landed = mpg123_feedseek(decoder->handle, target, SEEK_SET, &input);
        // MPG123_NEED_MORE means the library has not seen enough of the stream to place the
        // target, so the audio is fed from its start in pieces until it can. Other negative
        // results end the loop as failures.
        while (landed == MPG123_NEED_MORE && fed < bytes) {
            const int piece = std::min(16384, bytes - fed);
            mpg123_feed(decoder->handle, decoder->audio + fed, static_cast<size_t>(piece));
            fed += piece;
            landed = mpg123_feedseek(decoder->handle, target, SEEK_SET, &input);
        }
        // input is the byte offset from which the caller must feed next; the decoder is already
        // set up to continue there.
        if (landed >= 0 && input >= 0 && input <= bytes)
            return static_cast<int>(input);
        // The pieces fed for the failed seek must not be decoded before the bytes at the estimated
        // offset.
        IIS_Mp3sDec_Reset(decoder);
    }
    // A plain share of the bytes: 50 percent of 1000000 gives 500000, which need not be a frame
    // start.
    return static_cast<int>(static_cast<double>(clamped) * decoder->info.audioBytes / 100.0);
}

MP3S_EXPORT int IIS_Mp3sDec_DecodeFrame(MP3S_DEC decoder, const unsigned char* input, int inputBytes, int* consumed,
                                        float* output, int outputCapacity, int* produced, int*, int, int, void*, int*)
{
    if (consumed)
        *consumed = 0;
    if (produced)
        *produced = 0;
    if (!decoder || !output || outputCapacity <= 0)
        return kErrorBase + 2;
    // A few frames of input at a time keep the buffered input small.
    const int feed = input ? std::min(inputBytes, 16384) : 0;
    unsigned char* const bytes = reinterpret_cast<unsigned char*>(output);
    // The capacity counts floats, while mpg123 counts bytes.
    const size_t room = static_cast<size_t>(outputCapacity) * sizeof(float);
    size_t done = 0;
    // A call without input passes null and size 0, which drains what earlier calls left buffered.
    int status = mpg123_decode(decoder->handle, feed > 0 ? input : nullptr, feed > 0 ? feed : 0, bytes, room, &done);
    if (status == MPG123_NEW_FORMAT && feed > 0) {
        // The input is taken: callers do not advance on a new format, so
        // the samples that follow it are fetched now.
        size_t more = 0;
        status = mpg123_decode(decoder->handle, nullptr, 0, bytes + done, room - done, &more);
        done += more;
        if (status == MPG123_NEW_FORMAT)
            status = MPG123_NEED_MORE;
    }
    // The whole piece counts as consumed even when the output filled up: mpg123 keeps the rest,
    // and later calls return it.
    if (consumed && feed > 0)
        *consumed = feed;
    // Floats over all channels: a stereo frame of 1152 samples a channel counts as 2304.
    if (produced)
        *produced = static_cast<int>(done / sizeof(float));
    // Reached only by a call without input, since the branch above replaces this status when there
    // was some.
    if (status == MPG123_NEW_FORMAT)
        return MP3S_NEW_FORMAT;
    if (done > 0)
        return MP3S_OK;
    if (status == MPG123_NEED_MORE || status == MPG123_DONE || status == MPG123_OK) {
        // Both conditions matter: samples may still be buffered after SetEof, and the end is
        // reported only when a call without input yields none.
        if (decoder->inputEnded && feed <= 0)
            decoder->ended = true;
        return MP3S_NEED_INPUT;
    }
    // mpg123's errors here are negative, so subtracting moves them above the base: MPG123_ERR, -1,
    // becomes 0x1001, clear of the status codes.
    return kErrorBase - status;
}

MP3S_EXPORT void IIS_Mp3sDec_SetEof(MP3S_DEC decoder)
{
    if (decoder)
        decoder->inputEnded = true;
}

MP3S_EXPORT int IIS_Mp3sDec_IsEof(MP3S_DEC decoder)
{
    return decoder && decoder->ended ? 1 : 0;
}

MP3S_EXPORT int IIS_Mp3sDec_IsSX(MP3S_DEC)
{
    return 0;
}

// The text is a literal, so the caller must not free it.
MP3S_EXPORT const char* IIS_Mp3sDec_GetLibraryInfo()
{
    return "mpg123 feed decoder";
}

#ifndef MP3S_WITHOUT_OFL
// With MP3S_WITHOUT_OFL defined the symbol is absent, and a lookup by name finds nothing.
MP3S_EXPORT int IIS_Mp3sDec_OflOn(MP3S_DEC)
{
    return 0;
}
#endif
