/*
 * Opens the FFmpeg libraries one after another and fills a single process-wide table of function
 * pointers from the list in the header. The first call to FFmpeg() runs Load; threads that arrive
 * meanwhile wait for that attempt, and when Load returns false the later calls give null without
 * trying again.
 */
#include "platform/dshow/FFmpegLibrary.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/dynlib/DynamicLibrary.h"

namespace DShow {

namespace {

// These values index both kNames and libraries, and the function list uses them as tags, so their
// order must match kNames.
enum Library { avutil, swscale, avcodec, avformat, kLibraries };

// The sonames of the versions the program was built with.
const char* const kNames[kLibraries] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};

// Never closed: the functions stay valid for every thread until the end.
DynLib::DynamicLibrary* libraries = nullptr;

bool Load(FFmpegLibrary& functions)
{
    libraries = new DynLib::DynamicLibrary[kLibraries];
    for (int i = 0; i < kLibraries; ++i)
        if (!libraries[i].Open(kNames[i])) {
            std::fprintf(stderr, "FFmpeg library %s cannot be opened\n", kNames[i]);
            return false;
        }
#define LUMEN_FFMPEG_RESOLVE(library, name)                                                                      \
    if (!libraries[library].Resolve(#name, functions.name)) {                                                    \
        std::fprintf(stderr, "FFmpeg function %s is missing from %s\n", #name, kNames[library]);                 \
        return false;                                                                                            \
    }
    LUMEN_FFMPEG_FUNCTIONS(LUMEN_FFMPEG_RESOLVE)
#undef LUMEN_FFMPEG_RESOLVE
    return true;
}

} // namespace

const FFmpegLibrary* FFmpeg()
{
    static FFmpegLibrary functions;
    static bool loaded = false;
    static std::once_flag once;
    // call_once orders Load's writes before every return from it, so the plain bool and the table
    // are read without a lock.
    std::call_once(once, [] { loaded = Load(functions); });
    return loaded ? &functions : nullptr;
}

} // namespace DShow
