// Streamed WAV, Ogg and MP3 sounds: per-emitter streams, the stream thread's
// refills, seeks, stops and the end of the data.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <AL/al.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundDevice.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/StreamedSounds.h"
#include "library/dev/src/snd/tests/SoundFiles.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/VirtualFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

// Each test builds a small sound file, makes a stream of it through its format's handler and
// attaches it to an emitter with SetBuffer, which is when the file is read and the first data
// queued. It then plays, seeks, stops or deletes the sound while the manager's stream thread does
// the refills. Two tests halt that thread with SetRunning(false) and call RunPass themselves, so
// that they know exactly when a pass happens. Most tests end by detaching the emitter and then
// deleting the sound, which they own.
class StreamedSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        // The null output is chosen only when ALSOFT_DRIVERS is not set already; a value from the
        // environment wins.
        SND::Testing::OpenNullDevice(*manager);
    }
    void TearDown() override
    {
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    // The name's extension picks the format handler, so it must be one that a handler takes. The
    // caller owns the returned sound and deletes it.
    SND::AbstractSound* Stream(const std::string& name, const std::string& content, bool loop = false,
                               float fadeOut = 0.0f)
    {
        dir.WriteFile(name, content);
        SND::BasicSoundProperties* const properties = manager->CreateBasicSoundProperties(name, dir.Path(), name);
        properties->SetStream(true);
        properties->SetFadeOutTime(fadeOut);
        SND::AbstractSound* const sound = manager->FindFormatHandler(name)->CreateStream(properties);
        sound->SetLooping(loop);
        return sound;
    }
    SND::Emitter* Emitter(const char* group = "Music") { return manager->GetEmitter(group, false); }
    static void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    // Eight bits at 8000 Hz keep a long sound small: 40 s of mono is 320,000 bytes of samples.
    static std::string LongWav(double seconds)
    {
        SND::Testing::WavShape shape;
        shape.bits = 8;
        shape.rate = 8000;
        shape.seconds = seconds;
        return SND::Testing::WavFile(shape);
    }

    SND::SoundManager* manager = nullptr;
    // Destroyed with the fixture, after TearDown has shut the manager down, so the files outlast
    // any stream reading them.
    TST::TempDir dir;
};

// Watches what the decoder library is fed for a marker.
struct FeedWatch
{
    // The decoder's own function, kept so that Decode can pass each call on. It must be set before
    // Decode is installed, as it starts null. Static, like the other fields, because the decoder
    // table holds a plain function pointer that can carry no object.
    static Mp3sDecDecodeFrameFn real;
    static bool sawMarker;
    static const char* marker;
    static int Decode(MP3S_DEC handle, const unsigned char* input, int bytes, int* consumed, float* output,
                      int capacity, int* produced, int* a, int b, int c, void* work, int* d)
    {
        // memmem and not strstr: compressed data may hold zero bytes and has no terminator.
        if (input && bytes > 0 && memmem(input, std::size_t(bytes), marker, std::strlen(marker)))
            sawMarker = true;
        return real(handle, input, bytes, consumed, output, capacity, produced, a, b, c, work, d);
    }
};
Mp3sDecDecodeFrameFn FeedWatch::real = nullptr;
bool FeedWatch::sawMarker = false;
const char* FeedWatch::marker = "MarkerTitleQz";

} // namespace

TEST_F(StreamedSoundsTest, AStreamKnowsItsFileOnceAttached)
{
    const struct
    {
        const char* name;
        std::string content;
        unsigned channels;
        float length;
        // An MP3 is made of whole frames, 576 samples or about 26 ms each at 22050 Hz, so its
        // length may be off by a few of them; 0.12 s allows for four.
        float tolerance;
    } rows[] = {
        {"tone.wav", SND::Testing::WavFile({}), 1, 1.0f, 0.001f},
        {"tone.ogg", SND::Testing::OggFile(2, 22050, 1.0, {"TITLE=Blue Sky"}), 2, 1.0f, 0.001f},
        {"tone.mp3", SND::Testing::Mp3File(2, 22050, 1.0) + SND::Testing::Id3v1("Tagged", "Artist"), 2, 1.0f,
         0.12f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SND::AbstractSound* const sound = Stream(row.name, row.content);
        EXPECT_TRUE(sound->IsValid());
        // Until it is attached, a valid stream counts as empty and reports one channel and no
        // length, whatever the file holds.
        EXPECT_TRUE(sound->IsEmpty());
        EXPECT_EQ(sound->GetNumChannels(), 1u);
        EXPECT_FLOAT_EQ(sound->GetLength(), 0.0f);
        SND::Emitter* const emitter = Emitter();
        emitter->SetBuffer(sound);
        EXPECT_FALSE(sound->IsEmpty());
        EXPECT_EQ(sound->GetNumChannels(), row.channels);
        EXPECT_NEAR(sound->GetLength(), row.length, row.tolerance);
        ALint queued = 0;
        // Nothing has been played yet: a queued buffer here proves that attaching alone primes the
        // source.
        alGetSourcei(emitter->GetSource(), AL_BUFFERS_QUEUED, &queued);
        EXPECT_GE(queued, 1);
        emitter->SetBuffer(nullptr);
        delete sound;
    }
}

TEST_F(StreamedSoundsTest, BrokenFilesGiveEmptyStreams)
{
    SND::Testing::WavShape nonPcm;
    nonPcm.formatTag = 3;
    // The canonical WAV header has 12 bytes of RIFF, 8 of chunk header and 16 of format, 36 in
    // all. A cut at 30 falls inside the format and a cut at 36 leaves no data chunk.
    const std::string wav = SND::Testing::WavFile({});
    const struct
    {
        const char* name;
        std::string content;
        bool empty;
    } rows[] = {
        {"empty.wav", "", true},
        {"riff.wav", "RIFF\x04\0\0\0WAVE", true},
        {"short.wav", wav.substr(0, 30), true},
        {"nodata.wav", wav.substr(0, 36), true},
        {"nonpcm.wav", SND::Testing::WavFile(nonPcm), true},
        {"noise.ogg", std::string(3000, 'z'), true},
        {"noise.mp3", std::string(3000, 'z'), true},
        {"tag.mp3", "TAG" + std::string(125, ' '), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SND::AbstractSound* const sound = Stream(row.name, row.content);
        SND::Emitter* const emitter = Emitter();
        emitter->SetBuffer(sound);
        EXPECT_EQ(sound->IsEmpty(), row.empty);
        // Playing an empty stream has no expected result of its own; the play and the short wait
        // let the stream thread meet it.
        emitter->Play();
        Wait(20);
        emitter->SetBuffer(nullptr);
        delete sound;
    }
}

TEST_F(StreamedSoundsTest, PlayThenStopWithinOnePassNeverBecomesActive)
{
    SND::StreamManager& streams = manager->GetStreamManager();
    // With the thread halted, Play and Stop both fall between two passes, which timing alone could
    // not guarantee.
    streams.SetRunning(false);
    SND::AbstractSound* const sound = Stream("tone.wav", SND::Testing::WavFile({}));
    SND::Emitter* const emitter = Emitter();
    emitter->SetBuffer(sound);
    sound->Play(*emitter);
    // A pair counts as streamed from the moment of Play, before any pass has taken it up.
    EXPECT_TRUE(streams.IsStreamed(sound, emitter));
    sound->Stop(*emitter);
    EXPECT_FALSE(streams.IsStreamed(sound, emitter));
    // The pass must not bring back the pair that was stopped while still waiting.
    streams.RunPass();
    EXPECT_FALSE(streams.IsStreamed(sound, emitter));
    // The earlier stop must not block a later play of the same pair.
    sound->Play(*emitter);
    streams.RunPass();
    EXPECT_TRUE(streams.IsStreamed(sound, emitter));
    streams.SetRunning(true);
    emitter->SetBuffer(nullptr);
    delete sound;
}

TEST_F(StreamedSoundsTest, SeeksStopsAndPauses)
{
    // The second round gives the sound a 2 s fade-out; stops, seeks and pauses must give the same
    // results with it.
    for (const float fadeOut : {0.0f, 2.0f}) {
        SCOPED_TRACE(fadeOut);
        SND::AbstractSound* const sound = Stream("long.wav", LongWav(40.0), false, fadeOut);
        SND::Emitter* const emitter = Emitter();
        emitter->SetBuffer(sound);
        emitter->Play();
        ASSERT_TRUE(emitter->IsPlaying());

        sound->SetPlayTime(*emitter, 30.0f);
        Wait(50);
        EXPECT_TRUE(emitter->IsPlaying());
        // After the 50 ms wait the time should be near 30.05; old data still queued from the start
        // would show a time near 0.
        EXPECT_NEAR(sound->GetPlayTime(*emitter), 30.0f, 0.3f);

        // A stop re-primes from the start: the next play begins at 0.
        sound->Stop(*emitter);
        emitter->Play();
        EXPECT_NEAR(sound->GetPlayTime(*emitter), 0.0f, 0.2f);

        // Paused, a seek stays paused; the next play goes on from there.
        emitter->Pause();
        sound->SetPlayTime(*emitter, 30.0f);
        Wait(50);
        EXPECT_FALSE(emitter->IsPlaying());
        emitter->Play();
        EXPECT_TRUE(emitter->IsPlaying());
        EXPECT_NEAR(sound->GetPlayTime(*emitter), 30.0f, 0.3f);

        // Beyond the end the data ends; nothing waits for more.
        sound->SetPlayTime(*emitter, 100.0f);
        emitter->SetBuffer(nullptr);
        delete sound;
    }
}

TEST_F(StreamedSoundsTest, ALoopingOggRefillsAcrossItsEnd)
{
    TST::LogCapture capture;
    SND::AbstractSound* const sound = Stream("short.ogg", SND::Testing::OggFile(1, 22050, 0.25), true);
    SND::Emitter* const emitter = Emitter();
    emitter->SetBuffer(sound);
    emitter->Play();
    // 1.6 s is more than six rounds of the 0.25 s file, so refills must cross its end repeatedly.
    Wait(1600);
    EXPECT_TRUE(emitter->IsPlaying());
    EXPECT_FALSE(capture.Contains("Streaming hole"));
    emitter->SetBuffer(nullptr);
    delete sound;
}

TEST_F(StreamedSoundsTest, AWavDataChunkClaimingTooMuchEnds)
{
    SND::Testing::WavShape shape;
    shape.seconds = 0.3;
    // The header promises 50,000,000 bytes of samples while the file holds only 0.3 s of them.
    shape.claimedDataSize = 50000000;
    TST::LogCapture capture;
    SND::AbstractSound* const sound = Stream("oversized.wav", SND::Testing::WavFile(shape));
    SND::Emitter* const emitter = Emitter();
    emitter->SetBuffer(sound);
    emitter->Play();
    // A 0.3 s sound: the stream ends at its real data, however loaded the machine.
    EXPECT_TRUE(TST::WaitUntil([&] { return !emitter->IsPlaying(); }, 60000));
    EXPECT_FALSE(capture.Contains("Streaming hole"));
    emitter->SetBuffer(nullptr);
    delete sound;
}

TEST_F(StreamedSoundsTest, AnMp3StreamNeverFeedsItsId3v1Tag)
{
    // The table is shared by all MP3 decoding in the process, so the hook has to be taken out
    // again before the test ends.
    auto& functions = const_cast<SND::Mp3sFunctions&>(*SND::FindMp3Functions());
    FeedWatch::real = functions.DecodeFrame;
    FeedWatch::sawMarker = false;
    functions.DecodeFrame = &FeedWatch::Decode;
    SND::AbstractSound* const sound =
        Stream("tagged.mp3", SND::Testing::Mp3File(1, 22050, 0.5) + SND::Testing::Id3v1(FeedWatch::marker, "x"));
    SND::Emitter* const emitter = Emitter();
    emitter->SetBuffer(sound);
    emitter->Play();
    // Every frame fed once the half second has played.
    EXPECT_TRUE(TST::WaitUntil([&] { return !emitter->IsPlaying(); }, 60000));
    // Shows that the tag was found and read, so the marker's absence from the decoder's input
    // means something. Only the start is compared, as an ID3v1 title is a fixed 30-byte field that
    // may come padded.
    EXPECT_EQ(sound->GetInfos().title.substr(0, std::strlen(FeedWatch::marker)), FeedWatch::marker);
    emitter->SetBuffer(nullptr);
    delete sound;
    // Put back only once the sound is gone, so the hook watches the stream for its whole life.
    functions.DecodeFrame = FeedWatch::real;
    EXPECT_FALSE(FeedWatch::sawMarker);
}

TEST_F(StreamedSoundsTest, DestroyingAPlayingStreamDetachesIt)
{
    SND::AbstractSound* const sound = Stream("tone.ogg", SND::Testing::OggFile(2, 22050, 1.0));
    SND::Emitter* const first = Emitter("Music");
    first->SetBuffer(sound);
    first->Play();
    SND::Emitter* const second = Emitter("Voices");
    second->SetBuffer(sound);
    second->Play();
    // Deleted while both emitters still hold it: the sound itself must clear them.
    delete sound;
    EXPECT_EQ(first->GetSound(), nullptr);
    EXPECT_EQ(second->GetSound(), nullptr);
    EXPECT_FALSE(manager->GetStreamManager().IsStreamed(sound, first));
    // The stream thread drops the pairs on its next pass.
    Wait(250);
}

TEST_F(StreamedSoundsTest, StreamsReadArchivesThroughMemoryAndCallbacks)
{
    SYSTEST::VfsVolumeWriter volume;
    volume.AddFile("music/tone.wav", SND::Testing::WavFile({}));
    volume.AddFile("music/tone.ogg", SND::Testing::OggFile(2, 22050, 1.0, {"TITLE=Packed"}));
    volume.AddFile("music/tone.mp3", SND::Testing::Mp3File(1, 22050, 1.0));
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(volume.WriteTo(dir.Join("data.vfs")).c_str(), nullptr));
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    // The default file system is shared by the process and vfs is local to this test, so the
    // previous one must be back before vfs goes away.
    SYS_FileSystem* const previous = files.GetDefaultFileSystem();
    files.SetDefaultFileSystem(&vfs);
    for (const char* name : {"tone.wav", "tone.ogg", "tone.mp3"}) {
        SCOPED_TRACE(name);
        // The folder is a path inside the archive, and no such file is written to disk.
        SND::BasicSoundProperties* const properties = manager->CreateBasicSoundProperties(name, "music", name);
        properties->SetStream(true);
        SND::AbstractSound* const sound = manager->FindFormatHandler(name)->CreateStream(properties);
        SND::Emitter* const emitter = Emitter();
        emitter->SetBuffer(sound);
        EXPECT_FALSE(sound->IsEmpty());
        EXPECT_NEAR(sound->GetLength(), 1.0f, 0.12f);
        emitter->Play();
        EXPECT_TRUE(emitter->IsPlaying());
        sound->SetPlayTime(*emitter, 0.5f);
        EXPECT_NEAR(sound->GetPlayTime(*emitter), 0.5f, 0.1f);
        if (std::string(name) == "tone.ogg") {
            // The title was written as "Packed"; the stream gives it in lower case.
            EXPECT_EQ(sound->GetInfos().title, "packed");
        }
        emitter->SetBuffer(nullptr);
        delete sound;
    }
    files.SetDefaultFileSystem(previous);
}

TEST_F(StreamedSoundsTest, ALoopingOggHasNoGapOnTheLoopbackDevice)
{
    // A manager of its own: the device is opened once.
    TearDown();
    // The fixture's TearDown runs once more after the test and closes this second manager.
    manager = SND::SoundManager::GetInstance();
    manager->CreateDevice("loopback", nullptr);
    ASSERT_TRUE(manager->HasContext());
    // A loopback device plays nothing by itself: its output advances only when this function asks
    // for samples.
    const auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ASSERT_NE(render, nullptr);
    SND::StreamManager& streams = manager->GetStreamManager();
    // The passes are driven here, each followed by its 100 ms of output.
    streams.SetRunning(false);
    SND::AbstractSound* const sound = Stream("loop.ogg", SND::Testing::OggFile(1, 22050, 0.25), true);
    SND::Emitter* const emitter = Emitter();
    emitter->SetBuffer(sound);
    emitter->Play();
    const int framesPerPass = 4410;
    // Two 16-bit samples a frame, for stereo output; the buffer must hold all that one render call
    // writes.
    std::vector<int16_t> output(std::size_t(framesPerPass) * 2);
    int silentRun = 0;
    int longestSilence = 0;
    for (int pass = 0; pass < 40; ++pass) {
        // The pass comes before the render, so that finished buffers are refilled before more
        // output is taken.
        streams.RunPass();
        render(manager->GetDevice()->GetHandle(), output.data(), framesPerPass);
        for (int f = 0; f < framesPerPass; ++f) {
            // Only the first channel is looked at. A wave crossing zero gives short quiet runs
            // that the next loud sample resets. The run is kept between passes, so a gap across
            // two renders is measured whole.
            silentRun = std::abs(output[std::size_t(f) * 2]) < 30 ? silentRun + 1 : 0;
            longestSilence = std::max(longestSilence, silentRun);
        }
    }
    EXPECT_TRUE(emitter->IsPlaying());
    // Four seconds of a quarter-second file: it went round many times.
    EXPECT_GT(sound->GetPlayTime(*emitter), 0.0f);
    // Silence as long as a whole pass, 4410 frames or 100 ms, would mean that a refill came too
    // late. The 40 passes cover 16 rounds of the file.
    EXPECT_LT(longestSilence, framesPerPass) << "a gap of " << longestSilence << " frames";
    emitter->SetBuffer(nullptr);
    delete sound;
    streams.SetRunning(true);
}
