#pragma once

// The MP3 decoder library's entry points, loaded at run time: an opaque
// decoder state behind a handle, float output with interleaved channels.
#include <cstdint>

extern "C" {

typedef struct Mp3sDecoder* MP3S_DEC;

// Status codes the callers rely on; every other non-zero value is an error.
enum
{
    MP3S_OK = 0,
    MP3S_NEED_INPUT = 12,
    MP3S_NEW_FORMAT = 15,
};

// The information block: 40 bytes, channels at byte 8, the rate at 12 and the
// duration in milliseconds at 16.
struct Mp3sInfo
{
    int32_t version;
    int32_t layer;
    int32_t channels;
    int32_t sampleRate;
    int32_t durationMs;
    int32_t bitRate;
    int32_t audioBytes;
    // Samples a channel, gapless (0 when not known): what a seek's percent is of.
    int32_t samples;
    int32_t reserved[2];
};
static_assert(sizeof(Mp3sInfo) == 40, "the callers copy 40 bytes");

typedef int (*Mp3sDecInitFn)(MP3S_DEC* handle, int flags);
typedef void (*Mp3sDecFreeFn)(MP3S_DEC* handle);
typedef void (*Mp3sDecResetFn)(MP3S_DEC handle);
typedef int (*Mp3sDecDecodeFrameFn)(MP3S_DEC handle, const unsigned char* input, int inputBytes, int* consumed,
                                    float* output, int outputCapacity, int* produced, int* unused1, int zero1,
                                    int zero2, void* workArea, int* unused2);
typedef int (*Mp3sDecInitInfoFn)(MP3S_DEC handle, const unsigned char* audio, int probeBytes, int audioBytes,
                                 int zero);
// Prepares the decoder for a seek to that share of the samples and answers
// where the input goes on: the decoder reads the start of the audio given
// to InitInfo again, which stays readable while the decoder lives.
typedef int (*Mp3sDecGetSeekPointByPercentFn)(MP3S_DEC handle, float percent);
typedef const Mp3sInfo* (*Mp3sDecGetInfoFn)(MP3S_DEC handle);
typedef void (*Mp3sDecSetEofFn)(MP3S_DEC handle);
typedef int (*Mp3sDecIsEofFn)(MP3S_DEC handle);
typedef int (*Mp3sDecIsSXFn)(MP3S_DEC handle);
typedef const char* (*Mp3sDecGetLibraryInfoFn)();
typedef int (*Mp3sDecOflOnFn)(MP3S_DEC handle);

} // extern "C"
