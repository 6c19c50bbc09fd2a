// FFmpeg opened on first use: this program does not link it, as the client
// does not.
#include "platform/dshow/FFmpegLibrary.h"

#include <dlfcn.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

bool Loaded(const char* soname)
{
    // RTLD_NOLOAD yields a handle only for a library already in the process, so asking does not
    // load it. A handle obtained this way still counts as a reference, which dlclose gives back.
    void* const handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

const char* const kSonames[] = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                                "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
                                "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                                "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};

// Taken before main, so that a repeated or shuffled run still judges what the
// program loaded by itself.
const std::vector<bool> kLoadedWithTheProgram = [] {
    std::vector<bool> loaded;
    for (const char* soname : kSonames)
        loaded.push_back(Loaded(soname));
    return loaded;
}();

} // namespace

TEST(FFmpegLibraryTest, TheLibrariesOpenOnFirstUseOnceForEveryThread)
{
    const auto& sonames = kSonames;
    for (size_t i = 0; i < kLoadedWithTheProgram.size(); ++i)
        EXPECT_FALSE(kLoadedWithTheProgram[i]) << sonames[i] << " is loaded with the program";

    std::vector<const DShow::FFmpegLibrary*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, and the elements are read
    // after the joins, so no lock is needed.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = DShow::FFmpeg(); });
    for (std::thread& thread : threads)
        thread.join();
    const DShow::FFmpegLibrary* const av = seen[0];
    // ASSERT ends the test here on null, as the checks below dereference the table.
    ASSERT_NE(av, nullptr);
    for (const DShow::FFmpegLibrary* other : seen)
        EXPECT_EQ(other, av);
    EXPECT_EQ(DShow::FFmpeg(), av);
    for (const char* soname : sonames)
        EXPECT_TRUE(Loaded(soname)) << soname;

#define LUMEN_FFMPEG_CHECK(library, name) EXPECT_NE(av->name, nullptr) << #name;
    LUMEN_FFMPEG_FUNCTIONS(LUMEN_FFMPEG_CHECK)
#undef LUMEN_FFMPEG_CHECK

    // Calls through the table reach the library.
    EXPECT_NE(av->avcodec_find_encoder(AV_CODEC_ID_FFV1), nullptr);
    AVFrame* frame = av->av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    // av_frame_get_buffer reads the format and size from the frame, so they are set first. A 4 by
    // 2 RGB24 picture needs at least 4 * 3 = 12 bytes a row; alignment 0 lets FFmpeg choose the
    // padding.
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = 4;
    frame->height = 2;
    EXPECT_EQ(av->av_frame_get_buffer(frame, 0), 0);
    EXPECT_NE(frame->data[0], nullptr);
    // Takes the address of the pointer and sets it to null, which the next check relies on.
    av->av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
}
