// The format handlers and their run-time loaded decoders, and the container
// parsing shared by the decoded and streamed sounds.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/SoundFiles.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Each test gets a fresh manager on the null device. Start and Finish are separate from SetUp and
// TearDown so that a test can restart the manager in its own body, to capture the log of the start
// or to change a library setting first.
class SoundFormatsTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Finish(); }
    void Start()
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
    }
    void Finish()
    {
        // A test that ends between its own Finish and Start has already released the manager, so
        // the Finish from TearDown has to return here instead of using a null pointer.
        if (!manager)
            return;
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
        manager = nullptr;
    }

    SND::SoundManager* manager = nullptr;
};

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

TEST_F(SoundFormatsTest, TheManagerRegistersTheThreeFormats)
{
    // SetUp has already started a manager before any capture existed. Only a second start puts the
    // registration messages into the log that is examined here.
    Finish();
    TST::LogCapture capture;
    Start();
    EXPECT_TRUE(capture.Contains("Registering Wav sound format", "INFO"));
    EXPECT_TRUE(capture.Contains("Registering Ogg sound format", "INFO"));
    EXPECT_TRUE(capture.Contains("Registering Mp3 sound format", "INFO"));
    // The cast also checks which concrete handler the extension leads to. A null result from the
    // lookup stays null through the cast, so both mistakes fail here.
    EXPECT_NE(dynamic_cast<SND::WavFormatHandler*>(manager->FindFormatHandler("a/click.wav")), nullptr);
    EXPECT_NE(dynamic_cast<SND::OggFormatHandler*>(manager->FindFormatHandler("a/song.ogg")), nullptr);
    EXPECT_NE(dynamic_cast<SND::Mp3FormatHandler*>(manager->FindFormatHandler("a/song.mp3")), nullptr);
    // Extensions are compared byte for byte.
    for (const char* path : {"music.Ogg", "click.WAV", "song.MP3", "song.ogg.txt", "ogg"}) {
        // In "song.ogg.txt" the known extension is not the last one, and "ogg" has the letters but
        // no dot, so neither may find a handler.
        SCOPED_TRACE(path);
        EXPECT_EQ(manager->FindFormatHandler(path), nullptr);
    }
    EXPECT_NE(SND::FindOggFunctions(), nullptr);
    EXPECT_NE(SND::FindMp3Functions(), nullptr);
}

TEST_F(SoundFormatsTest, AMissingOggLibraryDisablesTheFormat)
{
    Finish();
    // LibraryName gives access to a setting shared by all tests. It is put back right after Start,
    // before the first check, so a failing check cannot pass the wrong name on to the next test.
    const std::string saved = SND::OggFormatHandler::LibraryName();
    SND::OggFormatHandler::LibraryName() = "libvorbisfile-nowhere.so.3";
    TST::LogCapture capture;
    Start();
    SND::OggFormatHandler::LibraryName() = saved;
    EXPECT_TRUE(capture.Contains("Could not load ogg dll", "INFO"));
    EXPECT_TRUE(capture.Contains("Sound format Ogg is not handled", "INFO"));
    EXPECT_FALSE(capture.Contains("Registering Ogg sound format"));
    EXPECT_EQ(manager->GetFormatHandler("Ogg"), nullptr);
    EXPECT_EQ(manager->FindFormatHandler("song.ogg"), nullptr);
    // The right name is already back at this point. The functions stay null because the lookup
    // reports the outcome of the start and does not try the library again.
    EXPECT_EQ(SND::FindOggFunctions(), nullptr);
}

TEST_F(SoundFormatsTest, AnIncompleteMp3LibraryIsUnloaded)
{
    const std::string saved = SND::Mp3FormatHandler::LibraryPath();
    SND::Mp3FormatHandler::LibraryPath() = SND_MP3_INCOMPLETE_PATH;
    TST::LogCapture capture;
    // The handler is built directly, beside the one the fixture's manager owns. It reads the path
    // while it is constructed, so the path can be restored on the next line.
    SND::Mp3FormatHandler handler;
    SND::Mp3FormatHandler::LibraryPath() = saved;
    EXPECT_TRUE(capture.Contains("Could not load mp3 functions from dll", "ERROR"));
    EXPECT_FALSE(handler.IsAvailable());
    // With RTLD_NOLOAD, dlopen loads nothing and returns a handle only for a library that is
    // already resident. Null therefore shows that the handler closed the library after a function
    // was not found in it.
    EXPECT_EQ(dlopen(SND_MP3_INCOMPLETE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);

    // A relative path is never looked up: it could reach the working directory.
    SND::Mp3FormatHandler::LibraryPath() = "lib/libmp3dec.so";
    SND::Mp3FormatHandler relative;
    SND::Mp3FormatHandler::LibraryPath() = saved;
    EXPECT_FALSE(relative.IsAvailable());
    // The same capture still holds the earlier message, but that one reads "functions from dll",
    // so it cannot satisfy this search.
    EXPECT_TRUE(capture.Contains("Could not load mp3 dll", "INFO"));
}

TEST(Mp3AudioTest, BoundsBetweenTheTags)
{
    // ID3v2 stores its size with seven bits to a byte: 2 * 128 + 1 = 257. Adding the ten header
    // bytes, which the size leaves out, puts the first frame at 267.
    const unsigned char size257[4] = {0x00, 0x00, 0x02, 0x01};
    // Seven set bits in each byte give the largest size the field can hold, 2^28 - 1, far beyond
    // the end of the file.
    const unsigned char huge[4] = {0x7F, 0x7F, 0x7F, 0x7F};
    const std::string frames(1000, '\xFF');
    // An ID3v1 tag is exactly 128 bytes at the end, so 127 bytes are all audio and 128 bytes
    // starting with TAG leave none. In the overlapping row the file has 110 + 128 = 238 bytes, but
    // the front tag claims 267. Four bytes are too few for an ID3v2 header and count as audio.
    struct Row
    {
        const char* name;
        std::string file;
        std::size_t start;
        std::size_t length;
    } rows[] = {
        {"no tags", frames, 0, 1000},
        {"ID3v2 of 257 bytes", SND::Testing::Id3v2(size257, 257) + frames, 267, 1000},
        {"ID3v1", frames + SND::Testing::Id3v1("t", "a"), 0, 1000},
        {"both", SND::Testing::Id3v2(size257, 257) + frames + SND::Testing::Id3v1("t", "a"), 267, 1000},
        {"127 bytes ending TAG-like", std::string(124, '\xFF') + "TAG", 0, 127},
        {"128 bytes beginning TAG", "TAG" + std::string(125, ' '), 0, 0},
        {"ID3v2 past the end", SND::Testing::Id3v2(huge, 20) + frames, 0, 0},
        {"ID3v2 and ID3v1 overlapping", SND::Testing::Id3v2(size257, 100) + SND::Testing::Id3v1("t", "a"), 0, 0},
        {"short ID3 header", "ID3\x03", 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SND::Mp3Audio audio = SND::FindMp3Audio(Bytes(row.file), row.file.size());
        EXPECT_EQ(audio.length, row.length);
        // Without audio only the length is settled; the start may be anything and callers must not
        // use it.
        if (row.length) {
            EXPECT_EQ(audio.start, row.start);
        }
    }
}

TEST(Mp3AudioTest, Id3v1Fields)
{
    SND::ID3Tag tag;
    // One byte less than the tag needs, so the reader has to refuse before it looks for the TAG
    // mark.
    const std::string short127(127, 'x');
    EXPECT_FALSE(SND::ReadID3v1(Bytes(short127), short127.size(), tag));
    const std::string file = std::string(300, '\xFF') + SND::Testing::Id3v1("Blue Sky", "The Band");
    ASSERT_TRUE(SND::ReadID3v1(Bytes(file), file.size(), tag));
    // Fields keep their full fixed width.
    EXPECT_EQ(tag.title.size(), 30u);
    EXPECT_EQ(tag.title.substr(0, 8), "Blue Sky");
    EXPECT_EQ(tag.artist.substr(0, 8), "The Band");
    EXPECT_EQ(tag.album.substr(0, 5), "album");
    EXPECT_EQ(tag.year, "2026");
}

TEST(Mp3AudioTest, SamplesRoundHalfAwayFromZero)
{
    // Samples are scaled by 32768, rounded, then clamped. For example 0.00002 becomes 0.655 and
    // rounds to 1, while 1.0 becomes 32768, one more than int16_t can hold, and is clamped to
    // 32767. NaN has no nearest value and gives 0.
    const struct
    {
        float in;
        int16_t out;
    } rows[] = {{1.0f, 32767}, {-1.0f, -32768}, {0.00002f, 1}, {-0.00002f, -1}, {0.0f, 0},
                {2.0f, 32767},  {-3.0f, -32768}, {0.5f, 16384},   {-0.5f, -16384},
                {1.5f / 32768, 2}, {-1.5f / 32768, -2}, {std::numeric_limits<float>::infinity(), 32767},
                {-std::numeric_limits<float>::infinity(), -32768}, {std::nanf(""), 0}};
    // The special values come first in the buffer, so the whole-buffer form meets them too.
    std::vector<float> in;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(SND::Mp3SampleToPcm(row.in), row.out);
        in.push_back(row.in);
    }
    // The whole-buffer form gives the same, at every place of its steps and
    // in the tail after them.
    uint32_t noise = 12345;
    // Each pass adds two samples. The 14 rows and 493 passes make exactly 1000, which is what the
    // largest start and count, 7 + 993, read up to.
    while (in.size() < 1000) {
        noise = noise * 1664525u + 1013904223u;
        // The unsigned sequence wraps by definition and has a fixed seed, so each run tests the
        // same samples. The factor 1.2 pushes some of them beyond full scale to reach the clamp.
        in.push_back(float(int32_t(noise)) / 2147483648.0f * 1.2f);
        // Halves, where rounding ways differ.
        in.push_back(float(int32_t(noise >> 16) - 32768) / 32768.0f + 0.5f / 32768.0f);
    }
    // Different starts shift the data against any alignment, and the counts cover an empty run, a
    // short one, exactly eight and runs with a remainder.
    for (std::size_t start : {0u, 1u, 3u, 7u}) {
        for (std::size_t count : {0u, 5u, 8u, 13u, 993u}) {
            // The extra last element keeps its 77 unless the conversion writes past the requested
            // count.
            std::vector<int16_t> out(count + 1, 77);
            SND::Mp3SamplesToPcm(in.data() + start, count, out.data());
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], SND::Mp3SampleToPcm(in[start + i])) << "sample " << start + i << " = " << in[start + i];
            EXPECT_EQ(out[count], 77) << "written past " << count;
        }
    }
}

TEST(OggCommentsTest, TitleAndArtistLowerCased)
{
    std::vector<std::string> texts = {"TITLE=Blue Sky", "Artist=Some One", "ALBUM=Other", "title=Second Title"};
    std::vector<char*> pointers;
    std::vector<int> lengths;
    // The comment block will point into these strings, so texts must neither change nor go away
    // until the last read.
    for (std::string& text : texts) {
        pointers.push_back(&text[0]);
        lengths.push_back(static_cast<int>(text.size()));
    }
    vorbis_comment comments{};
    comments.user_comments = pointers.data();
    comments.comment_lengths = lengths.data();
    // The count hides the second title from the first read. Once it is raised to 4, the later
    // field replaces the earlier title.
    comments.comments = 3;
    SND::SoundInfos infos;
    SND::ReadOggComments(&comments, infos);
    EXPECT_EQ(infos.title, "blue sky");
    EXPECT_EQ(infos.artist, "some one");
    comments.comments = 4;
    SND::ReadOggComments(&comments, infos);
    EXPECT_EQ(infos.title, "second title");
    SND::ReadOggComments(nullptr, infos);
}

TEST_F(SoundFormatsTest, OggOverTheVirtualFileCallbacks)
{
    const SND::OggFunctions* const ogg = SND::FindOggFunctions();
    ASSERT_NE(ogg, nullptr);
    const std::string file = SND::Testing::OggFile(2, 22050, 0.5, {"TITLE=Blue Sky"});
    TST::TempDir dir;
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    OggVorbis_File state;
    SYS_File* const opened = files.Open(dir.WriteFile("song.ogg", file), SYS_File::eRead);
    ASSERT_NE(opened, nullptr);
    // No bytes were read ahead, hence the null buffer and zero length. After a successful open the
    // decoder state owns the file and closes it through the callbacks.
    ASSERT_EQ(ogg->ov_open_callbacks(opened, &state, nullptr, 0, SND::VirtualFileCallbacks()), 0);
    EXPECT_EQ(ogg->ov_info(&state, -1)->channels, 2);
    EXPECT_EQ(ogg->ov_pcm_total(&state, -1), 11025);
    // Seeking relies on the seek callback.
    EXPECT_EQ(ogg->ov_time_seek(&state, 0.25), 0);
    // A quarter of a second at 22050 Hz is 5512.5 frames, so the tolerance takes in rounding
    // either way.
    EXPECT_NEAR(double(ogg->ov_pcm_tell(&state)), 5512.0, 2.0);
    SND::SoundInfos infos;
    SND::ReadOggComments(ogg->ov_comment(&state, -1), infos);
    EXPECT_EQ(infos.title, "blue sky");
    ogg->ov_clear(&state); // closes, and so deletes, the file

    // A seek the file cannot do fails instead of reporting success.
    const ov_callbacks callbacks = SND::VirtualFileCallbacks();
    SYS_File* const other = files.Open(dir.Join("song.ogg"), SYS_File::eRead);
    ASSERT_NE(other, nullptr);
    // From position 10, going back 20 would land before the start, one past the end is outside the
    // file, and 7 is no known origin. Each of these must return -1, as the decoder relies on that
    // to notice a failed seek.
    EXPECT_EQ(callbacks.seek_func(other, 10, SEEK_SET), 0);
    EXPECT_EQ(callbacks.tell_func(other), 10);
    EXPECT_EQ(callbacks.seek_func(other, -20, SEEK_CUR), -1);
    EXPECT_EQ(callbacks.seek_func(other, 1, SEEK_END), -1);
    EXPECT_EQ(callbacks.seek_func(other, 0, 7), -1);
    EXPECT_EQ(callbacks.seek_func(other, -1, SEEK_END), 0);
    EXPECT_EQ(callbacks.tell_func(other), long(file.size() - 1));
    EXPECT_EQ(callbacks.close_func(other), 0);
}

TEST(MixDownTest, SixChannelsToStereoAndMono)
{
    // Vorbis order: front left, centre, front right, rear left, rear right, LFE.
    const int16_t frame[6] = {1000, 2000, 3000, 4000, 5000, 30000};
    int16_t stereo[2] = {};
    // The centre goes to both sides at half weight, and the sum is divided by the weights 1 + 0.5
    // + 1. The LFE value is large on purpose: if it leaked in, the results would be far off.
    SND::MixDown(frame, 1, 6, 2, stereo);
    EXPECT_EQ(stereo[0], 2400); // (1000 + 0.5 * 2000 + 4000) / 2.5
    EXPECT_EQ(stereo[1], 3600); // (3000 + 0.5 * 2000 + 5000) / 2.5
    int16_t mono = 0;
    SND::MixDown(frame, 1, 6, 1, &mono);
    EXPECT_EQ(mono, 3000);
}

TEST(WavImageTest, ChunkSizesAreBoundedByTheFile)
{
    SND::Testing::WavShape shape;
    shape.seconds = 0.01;
    const std::string good = SND::Testing::WavFile(shape);
    // Both images hold the same samples; only the size written in the data chunk's header differs.
    shape.claimedDataSize = 0x7FFFFFF0;
    const std::string oversized = SND::Testing::WavFile(shape);
    // RIFF sizes are little-endian. In these images the RIFF size is at offset 4, the format
    // chunk's size at 16 and the data chunk's size at 40, with samples from 44 on.
    const auto sizeAt = [](const SYS::ByteBuffer& image, std::size_t at) {
        return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
               uint32_t(image[at + 3]) << 24;
    };
    SYS::ByteBuffer image;
    ASSERT_TRUE(SND::BoundWavImage(good.data(), good.size(), image));
    EXPECT_EQ(std::string(image.begin(), image.end()), good);

    ASSERT_TRUE(SND::BoundWavImage(oversized.data(), oversized.size(), image));
    EXPECT_EQ(image.size(), oversized.size());
    EXPECT_EQ(sizeAt(image, 40), uint32_t(good.size() - 44)); // the data chunk's size

    // Cut inside a frame of four bytes: the data keeps whole frames, nothing follows it.
    SND::Testing::WavShape stereo;
    stereo.channels = 2;
    stereo.seconds = 0.01;
    // 43 bytes of samples are ten whole frames and three bytes over. The data size becomes 40, the
    // image 44 + 40 = 84 bytes, and the RIFF size, which leaves out its own first eight bytes, 76.
    const std::string frames = SND::Testing::WavFile(stereo).substr(0, 44 + 4 * 10 + 3);
    ASSERT_TRUE(SND::BoundWavImage(frames.data(), frames.size(), image));
    EXPECT_EQ(sizeAt(image, 40), 40u);
    EXPECT_EQ(image.size(), 84u);
    EXPECT_EQ(sizeAt(image, 4), 76u);

    // The format chunk's content begins at 20, so ten bytes of it are left, and the RIFF size
    // becomes 30 - 8 = 22.
    const std::string cut = good.substr(0, 30); // inside the format chunk
    ASSERT_TRUE(SND::BoundWavImage(cut.data(), cut.size(), image));
    EXPECT_EQ(sizeAt(image, 16), 10u);
    EXPECT_EQ(sizeAt(image, 4), 22u);

    // A chunk header takes eight bytes, and only four follow offset 36. The incomplete header is
    // dropped, which leaves 36 bytes and a RIFF size of 28.
    const std::string header = good.substr(0, 40); // a data header cut short
    ASSERT_TRUE(SND::BoundWavImage(header.data(), header.size(), image));
    EXPECT_EQ(image.size(), 36u);
    EXPECT_EQ(sizeAt(image, 4), 28u);

    for (const std::string& other : {std::string(), std::string("RIFF"), std::string("RIFF\0\0\0\0AVI "),
                                     std::string(".snd\0\0\0\x18\0\0\0\0")}) {
        EXPECT_FALSE(SND::BoundWavImage(other.data(), other.size(), image));
        // The buffer still held the previous image when the first refusal came, so a refusal has
        // to empty it rather than leave old data behind.
        EXPECT_TRUE(image.empty());
    }
}
