// Frame recorders over a frame source the test fills: the recorder choice,
// animated GIFs through libgd, numbered images and videos through FFmpeg.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <algorithm>
#include <string>
#include <vector>

#include <gd.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/lsd/Recorder.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using TST::LogCapture;
using TST::TempDir;

// Takes the place of the screen. It hands out one image that the test refills, counts the keep and
// release calls, and notes the paths it was asked to save instead of writing files. The image
// stays owned by the source, and a refill changes what the recorder reads at its next frame.
class FakeFrameSource : public LSD::RecorderFrameSource
{
public:
    FakeFrameSource(uint32_t width, uint32_t height) { Fill(width, height, 0xFF336699u); }
    void Fill(uint32_t width, uint32_t height, uint32_t argb)
    {
        image.Construct(width, height, DPY::TextureFormat::A8R8G8B8);
        image.Fill(argb);
    }
    void KeepLastFrame() override { ++kept; }
    void ReleaseLastFrame() override { ++released; }
    const DPY::Image* GetLastFrameImage() override { return &image; }
    // Reports success without touching the disk, so the numbered image test can use a directory
    // that need not exist.
    bool SaveDefaultTarget(const std::string& path) override
    {
        saved.push_back(path);
        return true;
    }

    DPY::Image image;
    int kept = 0;
    int released = 0;
    std::vector<std::string> saved;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which the size check in the GIF test then catches.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(RecorderTest, ExtensionChoosesTheRecorder)
{
    // The match is exact: ".gif" is an image list while ".GIF" in capitals is not, and neither is
    // an empty extension.
    const struct
    {
        const char* extension;
        bool imageList;
    } rows[] = {{".gif", true}, {".GIF", false}, {".png", true}, {".jpeg", true}, {".bmp", true},
                {".mpg", false}, {".avi", false}, {"", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(LSD::AbstractRecorder::IsImageListExtension(row.extension), row.imageList);
    }
}

TEST(RecorderTest, GifDelayIsHundredthsAndNeverZero)
{
    // Milliseconds are divided by ten and cut, not rounded: 16 gives 1 and 40 gives 4. A result of
    // 0, as for 5 or 0 milliseconds, is raised to 1.
    const std::pair<uint32_t, int> rows[] = {{16, 1}, {40, 4}, {5, 1}, {0, 1}, {100, 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(LSD::ImageListRecorder::GetGifDelay(row.first), row.second);
    }
}

TEST(RecorderTest, OneGifFrameWritesOnlyThePalette)
{
    TempDir dir;
    FakeFrameSource source(8, 4);
    {
        // The recorder is gone before the counts and the file are checked, so nothing is left to
        // be written or released.
        LSD::ImageListRecorder recorder(8, 4, source);
        recorder.BeginRecording(dir.Path(), "anim", ".gif");
        recorder.NotifyEndOfFrame(16);
        recorder.EndRecording();
    }
    EXPECT_EQ(source.kept, 1);
    EXPECT_EQ(source.released, 1);
    const std::string bytes = ReadAll(dir.Join("anim.gif"));
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    // A GIF closes with the trailer byte ';', so finding it last shows that EndRecording finished
    // the file.
    EXPECT_EQ(bytes.back(), ';');
    // Byte 0x2C opens an image descriptor. The search starts at offset 19, because the same value
    // among the leading bytes would not mean a picture.
    EXPECT_EQ(bytes.find('\x2C', 13 + 6), std::string::npos) << "an image descriptor was written";
}

TEST(RecorderTest, LaterGifFramesArePicturesWithTheirDelay)
{
    TempDir dir;
    FakeFrameSource source(8, 4);
    LogCapture log;
    LSD::ImageListRecorder recorder(8, 4, source);
    recorder.BeginRecording(dir.Path(), "anim", ".gif");
    recorder.NotifyEndOfFrame(16);
    // The second frame is red and the first was not, so the colour of the first picture in the
    // file tells which frame it came from.
    source.Fill(8, 4, 0xFFFF0000u);
    recorder.NotifyEndOfFrame(16);
    uint32_t slow = 40;
    recorder.NotifyEndOfFrame(slow);
    // A 6x4 picture in an 8x4 recording is skipped without a delay line, hence one line for 40 ms
    // although two frames had that time. The frame counter still goes up, to 4.
    source.Fill(6, 4, 0xFF00FF00u);
    recorder.NotifyEndOfFrame(slow);
    recorder.EndRecording();
    EXPECT_EQ(recorder.GetFrameCounter(), 4u);
    EXPECT_TRUE(log.Contains("GIF recording deltaTime = 16Ms, fixed delay = 1", "DEBUG", "Quarrow.LSD_VideoRecorder"));
    EXPECT_TRUE(log.Contains("GIF recording deltaTime = 40Ms, fixed delay = 4", "DEBUG", "Quarrow.LSD_VideoRecorder"));
    EXPECT_EQ(log.Count("GIF recording deltaTime = 40Ms, fixed delay = 4"), 1) << "the mismatched frame is skipped";

    const std::string bytes = ReadAll(dir.Join("anim.gif"));
    // gd decodes the first picture of the file. Since frame one gave only the palette, that must
    // be the red frame.
    gdImagePtr first = gdImageCreateFromGifPtr(int(bytes.size()), const_cast<char*>(bytes.data()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gdImageSX(first), 8);
    // For a palette image this is an index, not a colour; the gdImageRed and gdImageGreen macros
    // look the colour up.
    const int pixel = gdImageGetPixel(first, 3, 2);
    EXPECT_EQ(gdImageRed(first, pixel), 255);
    EXPECT_EQ(gdImageGreen(first, pixel), 0);
    gdImageDestroy(first);
}

TEST(RecorderTest, UnwritableGifAbandonsTheRecording)
{
    FakeFrameSource source(4, 4);
    LogCapture log;
    LSD::ImageListRecorder recorder(4, 4, source);
    // The directory does not exist, so opening fails. The two frames and the EndRecording that
    // follow must still return normally.
    recorder.BeginRecording("/nonexistent/dir", "anim", ".gif");
    recorder.NotifyEndOfFrame(16);
    recorder.NotifyEndOfFrame(16);
    recorder.EndRecording();
    EXPECT_TRUE(log.Contains("Unable to open GIF recording file /nonexistent/dir/anim.gif", "ERROR"));
}

TEST(RecorderTest, NumberedImagesJoinTheirNameAsText)
{
    FakeFrameSource source(4, 4);
    LSD::ImageListRecorder recorder(4, 4, source);
    recorder.BeginRecording("shots", "run", ".png");
    recorder.NotifyEndOfFrame(16);
    recorder.NotifyEndOfFrame(16);
    recorder.EndRecording();
    EXPECT_EQ(source.saved, (std::vector<std::string>{"shots/run_0.png", "shots/run_1.png"}));

    // The same recorder is used a second time, and its numbering starts again at 0.
    source.saved.clear();
    // If the name were used as a printf format, %s and %n would reach for arguments that are not
    // there. It must come out letter for letter.
    recorder.BeginRecording("shots", "100%s%n", ".bmp");
    recorder.NotifyEndOfFrame(16);
    EXPECT_EQ(source.saved, std::vector<std::string>{"shots/100%s%n_0.bmp"});
}

TEST(RecorderTest, VideoRefusesUnknownContainersAndOddMpegSizes)
{
    TempDir dir;
    // The width of 33 is odd, which the MPEG case below refuses; the unknown extension fails
    // before size matters.
    FakeFrameSource source(33, 16);
    LogCapture log;
    {
        LSD::VideoRecorder recorder(33, 16, 25, false, source);
        recorder.BeginRecording(dir.Path(), "clip", ".xyzzy");
        EXPECT_FALSE(recorder.IsRecording());
        EXPECT_TRUE(log.Contains("couldn't find suitable encoder for " + dir.Join("clip.xyzzy") + ".", "WARN"));

        // From here the log holds the second attempt alone, so the exact list below can be
        // compared.
        log.Clear();
        recorder.BeginRecording(dir.Path(), "odd", ".mpg");
        EXPECT_FALSE(recorder.IsRecording());
        // After a refused start, a frame and the end of recording must pass quietly; a further
        // message would break the comparison below.
        recorder.NotifyEndOfFrame(40);
        recorder.EndRecording();
    }
    const std::vector<TST::LogEntry> entries = log.Entries();
    std::vector<std::string> messages;
    for (const auto& entry : entries) {
        // Messages tagged [Avcodec] are left out, so the list compared holds the recorder's own
        // text.
        if (entry.message.find("[Avcodec]") == std::string::npos)
            messages.push_back(entry.message);
    }
    const std::vector<std::string> expected{"MPEG does not support odd size : 33 16",
                                            "Couldn't find or open video codec 0x0"};
    EXPECT_EQ(messages, expected);
    // The refusal comes before a file is created, so no empty odd.mpg is left behind.
    EXPECT_FALSE(std::ifstream(dir.Join("odd.mpg")).good());
}

TEST(RecorderTest, ThirtyFramesReadBackAsThirty)
{
    TempDir dir;
    FakeFrameSource source(64, 48);
    {
        LSD::VideoRecorder recorder(64, 48, 25, false, source);
        // 64 * 48 * 25 = 76800, divided by 16 gives 4800.
        EXPECT_EQ(recorder.GetVideoBitRate(), 64u * 48u * 25u / 16u);
        recorder.BeginRecording(dir.Path(), "clip", ".mpg");
        ASSERT_TRUE(recorder.IsRecording());
        for (uint32_t frame = 0; frame < 30; ++frame) {
            // The red part grows by 8 a frame, so the pictures differ. The last one is 29 * 8 =
            // 232, which still fits in its 8 bits and does not spill into alpha.
            source.Fill(64, 48, 0xFF000000u | (frame * 8u << 16) | 0x4080u);
            recorder.NotifyEndOfFrame(40);
        }
        // The recording has to be ended before the file is opened for reading, or the last frames
        // could be missing.
        recorder.EndRecording();
    }

    const std::string path = dir.Join("clip.mpg");
    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(stream, 0);
    const AVCodec* const decoder = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(context, input->streams[stream]->codecpar);
    ASSERT_EQ(avcodec_open2(context, decoder, nullptr), 0);
    EXPECT_EQ(context->width, 64);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0) {
            // One packet can yield no frame or several, since the decoder may hold pictures back,
            // so it is emptied after each send.
            while (avcodec_receive_frame(context, frame) == 0)
                ++decoded;
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the stream is over. It then gives out the pictures it
    // held back; without this the count could fall short of 30.
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0)
        ++decoded;
    EXPECT_EQ(decoded, 30);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&input);
}

TEST(RecorderTest, VideoSkipsFramesItCannotRead)
{
    TempDir dir;
    FakeFrameSource source(16, 16);
    // Each frame fails for one reason. This one has the right size but one byte per pixel; the
    // next is 32-bit but 8 wide instead of 16. Both are dropped with a warning while the recording
    // goes on.
    source.image.Construct(16, 16, DPY::TextureFormat::L8);
    LogCapture log;
    LSD::VideoRecorder recorder(16, 16, 25, false, source);
    recorder.BeginRecording(dir.Path(), "grey", ".mpg");
    ASSERT_TRUE(recorder.IsRecording());
    recorder.NotifyEndOfFrame(40);
    source.Fill(8, 16, 0xFF000000u);
    recorder.NotifyEndOfFrame(40);
    recorder.EndRecording();
    EXPECT_TRUE(log.Contains("Captured frame is not 32-bit, frame skipped", "WARN"));
    EXPECT_TRUE(log.Contains("Captured frame 8x16 does not match the recording 16x16, frame skipped", "WARN"));
}

TEST(RecorderTest, AFrameTheEncoderCannotTakeIsDropped)
{
    // The thread object keeps to this lock, so it is declared outside the scope and outlives it.
    std::recursive_mutex lock;
    AVFrame* const first = av_frame_alloc();
    AVFrame* const second = av_frame_alloc();
    LogCapture log;
    {
        // Never started: the first frame stays pending.
        LSD::VideoRecorderThread thread(nullptr, nullptr, nullptr, nullptr, nullptr, lock);
        thread.UpdateVideoFrame(first);
        EXPECT_TRUE(thread.HasPendingFrame());
        // The slot is still full and nobody empties it, so this call waits out the 3000 ms limit
        // and then gives up on the second picture. The test takes that long.
        thread.UpdateVideoFrame(second);
    }
    EXPECT_TRUE(log.Contains("Video encoding timeout 3000 ms !! skipping frame...", "ERROR",
                             "Quarrow.LSD_VideoRecorder"));
    // The frames still belong to the test, even the pending one, and are freed once the thread
    // object is gone. av_frame_free clears the pointer it is given, so the const pointers go
    // through a copy.
    AVFrame* freed = first;
    av_frame_free(&freed);
    freed = second;
    av_frame_free(&freed);
}

TEST(RecorderTest, WithoutADisplayFramesAreSkippedWithAWarning)
{
    TempDir dir;
    // No display was set up here, so the source has no image to give and saving reports failure.
    LSD::DisplayFrameSource source;
    EXPECT_EQ(source.GetLastFrameImage(), nullptr);
    EXPECT_FALSE(source.SaveDefaultTarget(dir.Join("shot.png")));
    LogCapture log;
    LSD::ImageListRecorder recorder(8, 8, source);
    recorder.BeginRecording(dir.Path(), "anim", ".gif");
    recorder.NotifyEndOfFrame(16);
    recorder.NotifyEndOfFrame(16);
    recorder.EndRecording();
    // One warning per frame: the first missing image does not end the recording.
    EXPECT_EQ(log.Count("No captured frame, frame skipped", "WARN"), 2);
}

TEST(RecorderTest, YuvConversionUsesTheIntegerFormulas)
{
    // Two by two: white, red / green, blue (BGRA bytes).
    const uint8_t bgra[] = {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255};
    uint8_t y[4] = {};
    uint8_t u = 0;
    uint8_t v = 0;
    // A source row is 2 pixels * 4 bytes = 8, a luma row 2 bytes, and a chroma row 1, since the
    // 2x2 block shares a single U and V.
    LSD::ConvertBgraToYuv420(bgra, 8, 2, 2, y, 2, &u, 1, &v, 1);
    // Luma runs from 16 to 235, so white is not 255. The values fit ((66R + 129G + 25B + 128) >>
    // 8) + 16: for red, 66 * 255 + 128 = 16958, shifted down 66, plus 16 gives 82.
    EXPECT_EQ(y[0], 235);
    EXPECT_EQ(y[1], 82);
    EXPECT_EQ(y[2], 144);
    EXPECT_EQ(y[3], 41);
    // White has no colour, so both chroma values sit at the neutral 128.
    EXPECT_EQ(u, 128) << "from the top-left pixel";
    EXPECT_EQ(v, 128);
}

// An in-memory recording: MPEG-1 video and, when asked, an audio stream of
// the codec, in a Matroska container.
class EncoderRig
{
public:
    // With the default argument no audio stream is made, and audio and audioCodec stay null.
    explicit EncoderRig(AVCodecID audioId = AV_CODEC_ID_NONE)
    {
        avformat_alloc_output_context2(&format, nullptr, "matroska", nullptr);
        // The muxer writes to this growing memory buffer instead of a file. It must be in place
        // before the header is written.
        avio_open_dyn_buf(&format->pb);
        const AVCodec* const codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        video = avformat_new_stream(format, nullptr);
        videoCodec = avcodec_alloc_context3(codec);
        videoCodec->width = 32;
        videoCodec->height = 32;
        videoCodec->time_base = AVRational{1, 25};
        videoCodec->framerate = AVRational{25, 1};
        videoCodec->pix_fmt = AV_PIX_FMT_YUV420P;
        EXPECT_EQ(avcodec_open2(videoCodec, codec, nullptr), 0);
        // Copied after the codec is opened, because opening can fill in fields that the stream
        // needs.
        avcodec_parameters_from_context(video->codecpar, videoCodec);
        // A request only: writing the header may replace the stream's time base with one the
        // container prefers.
        video->time_base = videoCodec->time_base;
        if (audioId != AV_CODEC_ID_NONE) {
            const AVCodec* const sound = avcodec_find_encoder(audioId);
            audio = avformat_new_stream(format, nullptr);
            audioCodec = avcodec_alloc_context3(sound);
            audioCodec->sample_rate = 44100;
            audioCodec->bit_rate = 128000;
            av_channel_layout_default(&audioCodec->ch_layout, 2);
            // Takes the first sample format the encoder lists and falls back to 16-bit when it
            // lists none.
            audioCodec->sample_fmt = sound->sample_fmts ? sound->sample_fmts[0] : AV_SAMPLE_FMT_S16;
            audioCodec->time_base = AVRational{1, 44100};
            EXPECT_EQ(avcodec_open2(audioCodec, sound, nullptr), 0);
            avcodec_parameters_from_context(audio->codecpar, audioCodec);
        }
        EXPECT_GE(avformat_write_header(format, nullptr), 0);
        for (AVFrame*& picture : pictures) {
            picture = av_frame_alloc();
            picture->format = AV_PIX_FMT_YUV420P;
            picture->width = 32;
            picture->height = 32;
            // The format, width and height above must be set first, as the buffer sizes follow
            // from them.
            av_frame_get_buffer(picture, 0);
            // Fills every plane with 100, padding included. In 4:2:0 the luma plane has 32 rows
            // and each chroma plane 16.
            for (int plane = 0; plane < 3; ++plane)
                std::fill_n(picture->data[plane], picture->linesize[plane] * (plane ? 16 : 32), uint8_t(100));
        }
    }
    ~EncoderRig()
    {
        // The thread works with the container, the codecs, the pictures and the lock, so it has to
        // end before they are freed.
        thread.reset();
        uint8_t* bytes = nullptr;
        // Closing the buffer passes its bytes to the caller, who must free them; the recording
        // itself is thrown away.
        avio_close_dyn_buf(format->pb, &bytes);
        av_free(bytes);
        // Frees the streams too, while the codec contexts were allocated separately and need their
        // own calls. A null audioCodec is accepted there.
        avformat_free_context(format);
        avcodec_free_context(&videoCodec);
        avcodec_free_context(&audioCodec);
        for (AVFrame*& picture : pictures)
            av_frame_free(&picture);
    }
    // Only builds the thread object; it does not run until the test calls Start on the result.
    // That leaves time to set a capture source or to block the lock first.
    LSD::VideoRecorderThread& Start()
    {
        thread = std::make_unique<LSD::VideoRecorderThread>(format, video, videoCodec, audio, audioCodec, lock);
        return *thread;
    }
    // True once the encoder has taken the pending picture, which does not yet mean it is encoded.
    // Gives up after 5 seconds.
    bool WaitTaken()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (thread->HasPendingFrame())
            if (std::chrono::steady_clock::now() > end)
                return false;
        return true;
    }

    AVFormatContext* format = nullptr;
    AVStream* video = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVStream* audio = nullptr;
    AVCodecContext* audioCodec = nullptr;
    std::recursive_mutex lock;
    AVFrame* pictures[4] = {};
    std::unique_ptr<LSD::VideoRecorderThread> thread;
};

// Tests the condition before the clock, so one that already holds succeeds without a sleep, then
// polls every millisecond.
bool WaitFor(const std::function<bool()>& condition)
{
    // A generous ceiling: the encoder thread may wait for a loaded machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(VideoRecorderThreadTest, APictureWaitsForTheEncoderToTakeThePendingOne)
{
    EncoderRig rig;
    LSD::VideoRecorderThread& thread = rig.Start();
    LogCapture log;
    // The recorder converts the next frame: the encoder cannot take this one.
    // The converter holds the encoder until the test lets it go.
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread converter([&rig, &holding, &release] {
        // The encoder needs this lock to take a picture, so holding it here keeps the first one
        // pending.
        const std::lock_guard<std::recursive_mutex> busy(rig.lock);
        holding = true;
        WaitFor([&release] { return release.load(); });
    });
    // The encoder starts only when the lock is known to be held; otherwise it might take the first
    // picture before the converter got there.
    ASSERT_TRUE(WaitFor([&holding] { return holding.load(); }));
    thread.Start();
    // The slot is empty, so this returns at once. The second picture has to wait, which is why it
    // gets a thread of its own.
    thread.UpdateVideoFrame(rig.pictures[0]);
    std::atomic<bool> updated{false};
    std::thread updater([&thread, &rig, &updated] {
        thread.UpdateVideoFrame(rig.pictures[1]);
        updated = true;
    });
    // Long enough to show that the updater is waiting, yet far below the 3000 ms limit at which
    // the picture would be dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(updated) << "the second picture did not wait for the first to be taken";
    release = true;
    converter.join();
    EXPECT_TRUE(WaitFor([&updated] { return updated.load(); }));
    updater.join();
    ASSERT_TRUE(rig.WaitTaken());
    // Two pictures at 25 a second make 0.08 seconds, so reaching that shows both were encoded and
    // none was lost.
    EXPECT_TRUE(WaitFor([&thread] { return thread.GetVideoTime() >= 2.0 / 25; }));
    EXPECT_FALSE(log.Contains("Video encoding timeout 3000 ms !! skipping frame..."));
    // This rig has no audio stream, so both audio counters stay at zero.
    EXPECT_EQ(thread.GetEncodedAudioFrameCount(), 0u);
    EXPECT_EQ(thread.GetAudioTime(), 0.0);
}

TEST(VideoRecorderThreadTest, AudioCatchesUpWithTheVideoAfterEachPicture)
{
    EncoderRig rig(AV_CODEC_ID_MP2);
    LSD::VideoRecorderThread& thread = rig.Start();
    std::mutex mutex;
    std::vector<int> asked;
    // Half a frame of sound is there; the rest is silence.
    thread.SetCaptureSource([&](int16_t* samples, int frames) {
        // The encoder thread calls this, so the list is guarded against the test thread reading
        // it.
        std::lock_guard<std::mutex> guard(mutex);
        asked.push_back(frames);
        // With two channels, this many values make frames / 2 sample pairs, the count returned
        // below. For 1152 asked, 576 are delivered.
        std::fill_n(samples, frames, int16_t(1000));
        return frames / 2;
    });
    thread.Start();
    // How long one audio frame lasts. MP2 has 1152 samples in it, about 26 ms, while a picture
    // lasts 40 ms.
    const double frameTime = double(rig.audioCodec->frame_size) / 44100;
    for (int i = 0; i < 4; ++i) {
        thread.UpdateVideoFrame(rig.pictures[i]);
        // The small allowance absorbs rounding in the time, which is a floating point number.
        ASSERT_TRUE(WaitFor([&] { return thread.GetVideoTime() >= (i + 1) / 25.0 - 1e-9; }));
        ASSERT_TRUE(WaitFor([&] { return thread.GetAudioTime() >= thread.GetVideoTime(); }));
        // Sound stops as soon as it reaches the picture time, so it is less than one frame ahead.
        // After the first picture, two frames make about 52 ms against 40.
        EXPECT_LT(thread.GetAudioTime() - thread.GetVideoTime(), frameTime);
    }
    // The encoder thread is still running here, so the list is read under its mutex.
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), rig.audioCodec->frame_size);
}

TEST(VideoRecorderThreadTest, APcmCodecIsRefusedOnceAndEndsTheEncoder)
{
    // The codec opens without trouble in the rig; the refusal comes from the encoder thread once
    // it runs.
    EncoderRig rig(AV_CODEC_ID_PCM_S16LE);
    LSD::VideoRecorderThread& thread = rig.Start();
    LogCapture log;
    thread.Start();
    thread.UpdateVideoFrame(rig.pictures[0]);
    // Waiting for the end of the encoder makes the count below final: no second message can
    // follow.
    ASSERT_TRUE(WaitFor([&thread] { return thread.IsFinished(); }));
    EXPECT_EQ(log.Count("PCM Audio output is currently not supported...", "ERROR"), 1);
    EXPECT_EQ(thread.GetEncodedAudioFrameCount(), 0u);
}

} // namespace
