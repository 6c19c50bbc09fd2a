/*
 * Describes the table through which FFmpeg is called without being linked. One list macro pairs
 * each function with its library and is expanded with different F arguments: here to declare the
 * pointers, in Load to resolve them, in the test to check them. The FFmpeg headers give the types
 * and signatures, but calls go through the pointer from FFmpeg(), since calling a library function
 * directly would need its symbol at link time. Callers test that pointer for null and may then use
 * each member, because Load fails at the first name it cannot find.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace DShow {

// Every FFmpeg function the video source and the recorder call.
#define LUMEN_FFMPEG_FUNCTIONS(F)                                                                                \
    F(avutil, av_channel_layout_copy)                                                                            \
    F(avutil, av_channel_layout_default)                                                                         \
    F(avutil, av_frame_alloc)                                                                                    \
    F(avutil, av_frame_free)                                                                                     \
    F(avutil, av_frame_get_buffer)                                                                               \
    F(avutil, av_frame_make_writable)                                                                            \
    F(avutil, av_log_set_callback)                                                                               \
    F(avutil, av_opt_set)                                                                                        \
    F(avutil, av_opt_set_int)                                                                                    \
    F(avutil, av_samples_set_silence)                                                                            \
    F(avutil, av_strdup)                                                                                         \
    F(avcodec, av_packet_alloc)                                                                                  \
    F(avcodec, av_packet_free)                                                                                   \
    F(avcodec, av_packet_rescale_ts)                                                                             \
    F(avcodec, av_packet_unref)                                                                                  \
    F(avcodec, avcodec_alloc_context3)                                                                           \
    F(avcodec, avcodec_find_encoder)                                                                             \
    F(avcodec, avcodec_flush_buffers)                                                                            \
    F(avcodec, avcodec_free_context)                                                                             \
    F(avcodec, avcodec_open2)                                                                                    \
    F(avcodec, avcodec_parameters_from_context)                                                                  \
    F(avcodec, avcodec_parameters_to_context)                                                                    \
    F(avcodec, avcodec_receive_frame)                                                                            \
    F(avcodec, avcodec_receive_packet)                                                                           \
    F(avcodec, avcodec_send_frame)                                                                               \
    F(avcodec, avcodec_send_packet)                                                                              \
    F(avformat, av_dump_format)                                                                                  \
    F(avformat, av_find_best_stream)                                                                             \
    F(avformat, av_guess_format)                                                                                 \
    F(avformat, av_interleaved_write_frame)                                                                      \
    F(avformat, av_read_frame)                                                                                   \
    F(avformat, av_seek_frame)                                                                                   \
    F(avformat, av_write_trailer)                                                                                \
    F(avformat, avformat_alloc_context)                                                                          \
    F(avformat, avformat_close_input)                                                                            \
    F(avformat, avformat_find_stream_info)                                                                       \
    F(avformat, avformat_free_context)                                                                           \
    F(avformat, avformat_new_stream)                                                                             \
    F(avformat, avformat_open_input)                                                                             \
    F(avformat, avformat_write_header)                                                                           \
    F(avformat, avio_closep)                                                                                     \
    F(avformat, avio_open)                                                                                       \
    F(swscale, sws_freeContext)                                                                                  \
    F(swscale, sws_getCachedContext)                                                                             \
    F(swscale, sws_scale)

// FFmpeg's libraries, opened on first use: they and the hundred libraries they
// need are not loaded with the program, whose start is that much shorter.
struct FFmpegLibrary
{
// The pointer type comes from FFmpeg's own declaration, so a signature that differs between FFmpeg
// versions is followed at the next build, and a name the headers do not declare fails to compile.
// decltype does not evaluate its operand, hence no reference to the symbol reaches the linker. The
// leading :: names the global function; a bare name would change its meaning inside the class once
// the member is declared. For example, F(avutil, av_frame_alloc) becomes
// decltype(&::av_frame_alloc) av_frame_alloc = nullptr; and the library tag is dropped.
#define LUMEN_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    // Each member bears its function's name, so a call reads av->av_frame_alloc(). Load resolves
    // in list order and stops at the first failure, leaving the later members null; FFmpeg() then
    // returns null, so a half-filled table is not handed out. The tag of an entry must be an
    // enumerator of Library in FFmpegLibrary.cpp, where it selects the handle to search. A tag
    // whose library neither exports the function nor depends on one that does makes the whole load
    // fail, not just that entry.
    LUMEN_FFMPEG_FUNCTIONS(LUMEN_FFMPEG_POINTER)
#undef LUMEN_FFMPEG_POINTER
};

// The functions, or null when a library or a function is missing (logged once
// on stderr); thread-safe, the libraries are opened once.
const FFmpegLibrary* FFmpeg();

} // namespace DShow
