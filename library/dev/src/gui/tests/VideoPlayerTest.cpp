// Video files played into the texture "videoTexture" through the filter
// graph over the memory device: formats offered and refused, failures that
// leave the player closed, the first frame upright, the end and rewinding.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "platform/dshow/DShow.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/TextureRenderer.h"
#include "library/dev/src/gui/Video.h"
#include "library/dev/src/gui/VideoPlayer.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// Lossless frames, the top half red and the bottom half blue, 25 a second.
bool WriteClip(const std::string& path, int width, int height, int frames)
{
    AVFormatContext* out = nullptr;
    // With no format given, FFmpeg picks the container from the file extension, so the name a test
    // chooses decides it.
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0)
        return false;
    const AVCodec* const codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    AVStream* const stream = avformat_new_stream(out, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so a frame's index can serve as its timestamp. Five frames last 0.2
    // seconds.
    encoder->time_base = AVRational{1, 25};
    stream->time_base = encoder->time_base;
    // Some containers keep the codec headers in the file header instead of the packets. The
    // encoder has to know this before it is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The order matters: the stream parameters are copied from an opened encoder, and the header
    // needs both them and an open file. The first failure skips the rest.
    bool ok = avcodec_open2(encoder, codec, nullptr) == 0 &&
              avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
              avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* const frame = av_frame_alloc();
    AVPacket* const packet = av_packet_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // The buffer sizes follow from the format, width and height, which therefore have to be set
    // first.
    ok = ok && av_frame_get_buffer(frame, 0) == 0;
    // One frame sent may yield no packet or several, so this takes packets until the encoder has
    // none to give.
    const auto drain = [&]() {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            // Writing the header may change the stream's time base. With Matroska's milliseconds,
            // timestamp 1 in 1/25 seconds becomes 40.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, which is why one
            // packet serves for the whole clip.
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int index = 0; ok && index < frames; ++index) {
        // The encoder may still hold the buffer of the previous frame; in that case this gives the
        // frame a new one, so a picture already sent does not change.
        av_frame_make_writable(frame);
        // A row in memory may be longer than the picture is wide, so rows are stepped by linesize
        // and not by width.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = y < height / 2 ? 81 : 41;
        // The colour planes have half the size in both directions, so their boundary is at a
        // quarter of the height. For 240 rows, luma changes at row 120 and colour at row 60, which
        // is the same place in the picture.
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                const bool top = y < height / 4;
                frame->data[1][y * frame->linesize[1] + x] = top ? 90 : 240;
                frame->data[2][y * frame->linesize[2] + x] = top ? 240 : 110;
            }
        frame->pts = index;
        ok = avcodec_send_frame(encoder, frame) == 0;
        drain();
    }
    // A null frame tells the encoder that no more will come, and the second drain collects what it
    // was holding back.
    avcodec_send_frame(encoder, nullptr);
    drain();
    // The trailer may be written only after a header was, and ok is true only in that case.
    if (ok)
        av_write_trailer(out);
    // The free functions set the pointer they are given to null, which the const pointers do not
    // allow, so copies are handed over.
    AVPacket* ownedPacket = packet;
    av_packet_free(&ownedPacket);
    AVFrame* ownedFrame = frame;
    av_frame_free(&ownedFrame);
    avcodec_free_context(&encoder);
    // The file is closed first because its handle is a member of the context freed next.
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// A generous ceiling: the decoding thread may wait for a loaded machine.
template <class Condition>
bool WaitFor(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition may do work, as UploadPendingFrame does. It is repeated until it first
    // succeeds and is not called again after that.
    while (!condition()) {
        // One last check after the deadline counts a condition that came true during the final
        // sleep.
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Adds the filter graph's COM set-up and a temporary folder for clips to the device fixture.
// Players are locals of the test bodies, so they are gone before TearDown.
class VideoPlayerTest : public TST::D3D9Fixture
{
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        screen.SetWidth(640);
        screen.SetHeight(480);
        MakeRenderer();
        ASSERT_TRUE(renderer->IsDeviceCreated());
        DShow::CoInitialize();
    }
    void TearDown() override
    {
        // A switch outside the fixture that a test may have turned on; it is reset here so that
        // the next test gets the usual formats even after a failure.
        DShow::SetOfferYuvOnly(false);
        DShow::CoUninitialize();
        D3D9Fixture::TearDown();
    }
    std::string Clip(const std::string& name, int width, int height, int frames = 5)
    {
        const std::string path = temp.Join(name);
        EXPECT_TRUE(WriteClip(path, width, height, frames));
        return path;
    }
    // A closed player counts as stopped and answers zero or null to the rest. The same state is
    // expected of one that was never opened, one whose Open failed and one that was closed.
    static void ExpectClosed(const GUI::VideoPlayer& player)
    {
        EXPECT_FALSE(player.IsOpened());
        EXPECT_TRUE(player.IsStopped());
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_FALSE(player.IsPaused());
        EXPECT_FALSE(player.IsAtEnd());
        EXPECT_EQ(player.GetDuration(), 0.0f);
        EXPECT_EQ(player.GetPosition(), 0.0f);
        EXPECT_EQ(player.GetTexture(), nullptr);
    }

    TST::TempDir temp;
};

TEST_F(VideoPlayerTest, FailuresLeaveThePlayerClosed)
{
    GUI::VideoPlayer player;
    ExpectClosed(player);

    TST::LogCapture capture;
    const std::string missing = temp.Join("missing.avi");
    // The same player goes through each failure in turn, so a failed Open must also leave it fit
    // for the next.
    player.Open(missing);
    EXPECT_EQ(capture.Count("Could not add source filter to graph!  (hr==VFW_E_NOT_FOUND)", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Could not load video from " + missing, "ERROR"), 1);
    ExpectClosed(player);

    // The extension is a valid one, so the refusal comes from the content.
    const std::string garbage = temp.WriteFile("garbage.mkv", std::string(4000, 'x'));
    player.Open(garbage);
    EXPECT_EQ(capture.Count("Could not add source filter to graph!  hr=0x8004022f", "ERROR"), 1);
    ExpectClosed(player);

    // A clip cut short is refused or plays what it has; neither crashes.
    const std::string whole = Clip("whole.mkv", 64, 48, 3);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whether Open succeeds is left unchecked on purpose. Play and Close have to cope with both
    // outcomes, and Close has to end in the closed state.
    player.Open(temp.WriteFile("cut.mkv", bytes.substr(0, bytes.size() / 2)));
    player.Play();
    player.Close();
    ExpectClosed(player);
}

TEST_F(VideoPlayerTest, YuvFramesWithoutAConverterAreRejected)
{
    const std::string clip = Clip("yuv.mkv", 64, 48);
    // Set before Open, because the formats are offered and refused while the graph is being built.
    DShow::SetOfferYuvOnly(true);
    TST::LogCapture capture;
    GUI::VideoPlayer player;
    player.Open(clip);
    // An ordinary Open logs this rejection too and then finds a type it supports; here nothing
    // else is offered, so the error follows.
    EXPECT_EQ(capture.Count("Rejecting unsupported subtype GUID: {56555949-0000-0010-8000-00AA00389B71}", "INFO"),
              1);
    EXPECT_EQ(capture.Count("No supported media type found", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Could not load video from " + clip, "ERROR"), 1);
    ExpectClosed(player);
}

TEST_F(VideoPlayerTest, SourceRowsArePaddedToFourBytes)
{
    struct Row
    {
        int width;
        int32_t pitch;
    };
    // Three bytes a pixel: 320 gives 960, already a multiple of four, while 322 gives 966 and is
    // padded to 968.
    for (const Row row : {Row{320, 960}, Row{322, 968}}) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(GUI::TextureRenderer::PitchOf(row.width), row.pitch);
        GUI::VideoPlayer player;
        player.Open(Clip("w" + std::to_string(row.width) + ".mkv", row.width, 240, 2));
        ASSERT_TRUE(player.IsOpened());
        // The calculation alone is checked above; this one checks the pitch of a renderer
        // connected to a real clip.
        EXPECT_EQ(player.GetRenderer()->GetPitch(), row.pitch);
    }

    // A path is passed whole, however long.
    std::string folder;
    // Each round adds 26 characters, so the folder ends at 312, beyond the 260 of the classic
    // Windows path limit.
    while (folder.size() < 300)
        folder += "a-rather-long-folder-name/";
    temp.MakeDir(folder);
    GUI::VideoPlayer player;
    player.Open(Clip(folder + "deep.mkv", 64, 48, 1));
    EXPECT_TRUE(player.IsOpened());
}

// Clips made by ffmpeg (H.264 where the width is even, FFV1 where it is
// odd) at widths that are no multiple of 16: every pixel of the first frame
// equals ffmpeg's own decode of it, converted to BGR24 with the same
// nearest-sample scaler (no tolerance).
TEST_F(VideoPlayerTest, EveryColumnEqualsFfmpegsDecode)
{
    // The row sizes in bytes, 963, 966, 990 and 2562, all need padding to a multiple of four, so a
    // reader that ignored it would slant the picture.
    for (const int width : {321, 322, 330, 854}) {
        SCOPED_TRACE(width);
        const int height = width == 854 ? 480 : 120;
        // ffmpeg's pattern source takes even widths only: an odd one is scaled from the next.
        const std::string source =
            width % 2 ? "testsrc2=size=" + std::to_string(width + 1) + "x" + std::to_string(height) +
                            ":rate=25,scale=" + std::to_string(width) + ":" + std::to_string(height)
                      : "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=25";
        const std::string clip = temp.Join("w" + std::to_string(width) + (width % 2 ? ".mkv" : ".mp4"));
        const std::string codec = width % 2 ? "-c:v ffv1" : "-c:v libx264 -preset ultrafast";
        const std::string reference = temp.Join("w" + std::to_string(width) + ".bgr");
        // The second command decodes the clip the first one wrote, and && keeps it from running
        // when the first failed.
        const TST::CommandRun made = TST::RunCommand(
            "ffmpeg -v error -y -f lavfi -i '" + source + "' -frames:v 3 -pix_fmt yuv420p " +
            codec + " '" + clip + "' && ffmpeg -v error -y -i '" + clip +
            "' -frames:v 1 -sws_flags neighbor -pix_fmt bgr24 -f rawvideo '" + reference + "' 2>&1");
        ASSERT_EQ(made.status, 0) << made.output << " (tools/install-deps.sh installs ffmpeg)";
        // ReadFile wants a name relative to the temporary folder, so the folder and the separator
        // after it are cut off.
        const std::string expected = temp.ReadFile(reference.substr(temp.Path().size() + 1));
        // The raw file has no row padding. A wrong size stops the test before the loop could read
        // past the end.
        ASSERT_EQ(expected.size(), std::size_t(width) * height * 3);

        GUI::VideoPlayer player;
        player.Open(clip);
        ASSERT_TRUE(player.IsOpened());
        // Pausing delivers the first frame and holds it, so the clip does not move on while the
        // pixels are read.
        player.Pause();
        GUI::TextureRenderer* const frames = player.GetRenderer();
        ASSERT_TRUE(WaitFor([&]() { return frames->UploadPendingFrame(); }));
        DPY::Image image;
        image.Construct(uint32_t(width), uint32_t(height), 1);
        ASSERT_TRUE(player.GetTexture()->GetDpyTexture()->ReadRegion(image, 0, 0, width, height));
        // Mistakes are counted and reported once instead of through an EXPECT per pixel. The
        // leftmost wrong column hints at the cause, such as an error that begins at a row's end.
        int wrong = 0, firstWrongColumn = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Memory rows are bottom-up.
                const uint32_t pixel = image.GetPixel(uint32_t(x), uint32_t(height - 1 - y));
                const char* const bgr = expected.data() + (std::size_t(y) * width + x) * 3;
                // Plain char may be signed, so each byte passes through uint8_t first; a negative
                // value would otherwise set the higher bits as well.
                const uint32_t want = uint32_t(uint8_t(bgr[2])) << 16 | uint32_t(uint8_t(bgr[1])) << 8 | uint8_t(bgr[0]);
                // The reference has no alpha, so the top byte is left out of the comparison.
                if ((pixel & 0xFFFFFFu) != want) {
                    ++wrong;
                    if (firstWrongColumn < 0 || x < firstWrongColumn)
                        firstWrongColumn = x;
                }
            }
        EXPECT_EQ(wrong, 0) << "first wrong column " << firstWrongColumn;
        player.Close();
    }
}

TEST_F(VideoPlayerTest, AClipShowsItsFirstFrameUprightPlaysToItsEndAndRewinds)
{
    const std::string clip = Clip("clip.mkv", 320, 240, 5);
    TST::LogCapture capture;
    GUI::VideoPlayer player;
    player.Open(clip);
    ASSERT_TRUE(player.IsOpened()) << capture.Dump();
    EXPECT_EQ(capture.Count("Trying to load video from " + clip, "INFO"), 1);
    EXPECT_EQ(capture.Count("Rejecting unsupported subtype GUID: {56555949-0000-0010-8000-00AA00389B71}", "INFO"),
              1);
    EXPECT_EQ(capture.Count("Found supported subtype GUID: {E436EB7D-524F-11CE-9F53-0020AF0BA770}", "INFO"), 1);
    EXPECT_EQ(capture.Count("Video size: 320x240", "INFO"), 1);
    EXPECT_EQ(capture.Count("Loaded video from " + clip, "INFO"), 1);
    EXPECT_TRUE(player.IsStopped());
    // Five frames at 25 a second are 0.2 seconds; the tolerance is a little more than one frame.
    EXPECT_NEAR(player.GetDuration(), 0.2f, 0.05f);

    GUI::TextureRenderer* const frames = player.GetRenderer();
    ASSERT_NE(frames, nullptr);
    const GUI::Texture* const texture = player.GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDpyTexture()->GetName(), "videoTexture");
    // Top and bottom swapped: the bottom-up rows are drawn upright.
    EXPECT_EQ(texture->GetProperties()->GetTop(), 240.0f);
    EXPECT_EQ(texture->GetProperties()->GetBottom(), 0.0f);

    // Pausing cues the first frame; it reaches the texture at the next draw.
    player.Pause();
    EXPECT_TRUE(player.IsPaused());
    ASSERT_TRUE(WaitFor([&]() { return frames->UploadPendingFrame(); }));
    DPY::Image image;
    image.Construct(320, 240, 1);
    ASSERT_TRUE(texture->GetDpyTexture()->ReadRegion(image, 0, 0, 320, 240));
    // Rows 0 and 239 are far from the colour change in the middle, so blending there cannot affect
    // them.
    const uint32_t firstRow = image.GetPixel(10, 0);
    const uint32_t lastRow = image.GetPixel(10, 239);
    // Memory row 0 is the picture's bottom (blue); the last is its top (red).
    EXPECT_GT(firstRow & 0xFF, 200u) << std::hex << firstRow;
    EXPECT_LT((firstRow >> 16) & 0xFF, 60u) << std::hex << firstRow;
    EXPECT_GT((lastRow >> 16) & 0xFF, 200u) << std::hex << lastRow;
    EXPECT_LT(lastRow & 0xFF, 60u) << std::hex << lastRow;
    // The source has three bytes a pixel, so the opaque alpha has to be supplied on the way to the
    // texture.
    EXPECT_EQ(lastRow >> 24, 0xFFu);

    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_TRUE(WaitFor([&]() { return player.IsAtEnd(); }));
    // At the end the position stays near the end; only Stop takes it back to 0.
    EXPECT_GT(player.GetPosition(), 0.1f);

    player.Stop();
    EXPECT_TRUE(player.IsStopped());
    EXPECT_EQ(player.GetPosition(), 0.0f);
    EXPECT_FALSE(player.IsAtEnd());
    player.Play();
    // Reaching the end a second time shows that Stop rewound the stream as well as the reported
    // position.
    ASSERT_TRUE(WaitFor([&]() { return player.IsAtEnd(); }));

    // A second Open closes the first graph and builds a new renderer.
    capture.Clear();
    player.Open(clip);
    EXPECT_TRUE(player.IsOpened());
    EXPECT_FALSE(player.IsAtEnd());
    EXPECT_TRUE(player.IsStopped());
    EXPECT_EQ(capture.Count("Video size: 320x240", "INFO"), 1);
    player.Close();
    ExpectClosed(player);
}

} // namespace

namespace {

// The video widget over the real player: playback follows the widget's
// presence on screen, the end of the stream rewinds and stops.
class VideoWidgetTest : public VideoPlayerTest
{
};

TEST_F(VideoWidgetTest, ANeverOpenedVideoAnswersStoppedAndDrawsNothing)
{
    GUI::Video video;
    EXPECT_TRUE(video.IsStopped());
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_FALSE(video.IsPaused());
    EXPECT_EQ(video.GetDuration(), 0.0f);
    // Without an opened file these calls have nothing to act on and must simply return.
    video.SetPosition(5.0f);
    video.Pause();
    video.Draw();
    EXPECT_FALSE(video.IsOpened());
}

TEST_F(VideoWidgetTest, OffScreenFramesPauseAndTheNextDrawResumes)
{
    // Fifty frames last two seconds, so the clip does not run out during the checks and the later
    // seek to 1.0 lies inside it.
    const std::string clip = Clip("widget.mkv", 64, 48, 50);
    GUI::Video video;
    video.OpenAndPlay(clip);
    ASSERT_TRUE(video.IsOpened());
    EXPECT_TRUE(video.IsStopped()) << "playing waits for the first draw";
    EXPECT_TRUE(video.IsPlayRequested());
    // The first draw turns the play request into playback and clears the request.
    video.Draw();
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_FALSE(video.IsPlayRequested());

    SYS::FireBeforeFrame();
    video.Draw();
    SYS::FireAfterFrame();
    EXPECT_TRUE(video.IsPlaying()) << "drawn this frame";
    // A frame in which the widget is neither drawn nor animated: at its end the video pauses and
    // sets the request again, so that the next draw or tick resumes it.
    SYS::FireBeforeFrame();
    SYS::FireAfterFrame();
    EXPECT_TRUE(video.IsPaused()) << "neither drawn nor animated";
    EXPECT_TRUE(video.IsPlayRequested());
    // A second idle frame must leave the pause and the pending request as they are.
    SYS::FireBeforeFrame();
    SYS::FireAfterFrame();
    EXPECT_TRUE(video.IsPaused()) << "disconnected meanwhile";
    video.Animate(0.01f);
    EXPECT_TRUE(video.IsPlaying()) << "an animation tick resumes too";

    // Open while playing rewinds the old one and starts nothing.
    video.Open(clip);
    EXPECT_TRUE(video.IsStopped());
    video.SetPosition(1.0f);
    EXPECT_TRUE(video.IsStopped()) << "seeking does not play";
    // The position follows the seek although nothing plays; the tolerance is just over one frame
    // of 0.04 seconds.
    EXPECT_NEAR(video.GetPosition(), 1.0f, 0.05f);
}

TEST_F(VideoWidgetTest, TheEndOfTheStreamEmitsEndedOnceRewindsAndStops)
{
    const std::string clip = Clip("short.mkv", 64, 48, 3);
    GUI::Video video;
    int ended = 0;
    video.Connect("ended()", [&ended] { ++ended; });
    video.Open(clip);
    // Play only leaves a request; the tick after it starts playback.
    video.Play();
    video.Animate(0.01f);
    // This waits on the player underneath, because the widget reacts to the end only in its next
    // tick, below.
    ASSERT_TRUE(WaitFor([&]() { return video.GetPlayer().IsAtEnd(); }));
    video.Animate(0.01f);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(video.IsStopped());
    EXPECT_EQ(video.GetPosition(), 0.0f);
    // The video is stopped and rewound by now, so a further tick must not report the end again.
    video.Animate(0.01f);
    EXPECT_EQ(ended, 1);
    EXPECT_NE(video.GetPlayer().GetTexture(), nullptr) << "the last picture stays";
    video.Close();
    EXPECT_FALSE(video.IsOpened());
}

} // namespace
