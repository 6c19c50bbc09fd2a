// Sounds decoded whole into one OpenAL buffer: WAV through ALUT, Ogg through
// the run-time loaded libvorbisfile, MP3 through the decoder library.
#include <string>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "library/dev/src/snd/DecodedSounds.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/SoundFiles.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/VirtualFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

namespace {

// Generates WAV, Ogg and MP3 content, has the manager decode it into sounds and compares length,
// tags and the values of the OpenAL buffer with what was generated. Decode writes the content to
// the temporary folder and goes on to Load; tests call Load directly when the file is missing or
// lies in an archive. The tests own the sounds they get and delete them before TearDown shuts the
// manager down. Unreadable input is expected to give an empty sound, not a null pointer.
class DecodedSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
    }
    void TearDown() override
    {
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    // The decoded sound of a file written into the folder.
    SND::AbstractSound* Decode(const std::string& name, const std::string& content)
    {
        dir.WriteFile(name, content);
        return Load(dir.Path(), name);
    }
    SND::AbstractSound* Load(const std::string& directory, const std::string& name)
    {
        return SND::Testing::DecodeFile(*manager, directory, name);
    }
    static ALint BufferValue(SND::AbstractSound* sound, ALenum what) { return SND::Testing::BufferValue(sound, what); }

    SND::SoundManager* manager = nullptr;
    TST::TempDir dir;
};

// Swaps the decoder library's frame decoding for one that fails after a few calls.
struct FailingDecoder
{
    // The function table takes a plain function pointer with no object behind it, so the real
    // function and the call count have to be static.
    static Mp3sDecDecodeFrameFn real;
    static int calls;
    static int Decode(MP3S_DEC handle, const unsigned char* input, int bytes, int* consumed, float* output,
                      int capacity, int* produced, int* a, int b, int c, void* work, int* d)
    {
        // Calls 1 to 5 go through to the real decoder; from the sixth on the error code comes back
        // and the outputs are left untouched.
        if (++calls > 5)
            return 0x77;
        return real(handle, input, bytes, consumed, output, capacity, produced, a, b, c, work, d);
    }
};
Mp3sDecDecodeFrameFn FailingDecoder::real = nullptr;
int FailingDecoder::calls = 0;

} // namespace

// Covers mono and stereo in both depths. Samples of 8 bits must reach OpenAL as 8 bits and not be
// widened on the way.
TEST_F(DecodedSoundsTest, WavShapes)
{
    const struct
    {
        unsigned channels;
        unsigned bits;
    } rows[] = {{1, 16}, {2, 16}, {1, 8}, {2, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.channels) + " channels " + std::to_string(row.bits) + " bits");
        SND::Testing::WavShape shape;
        shape.channels = row.channels;
        shape.bits = row.bits;
        shape.seconds = 0.5;
        SND::AbstractSound* const sound =
            Decode("tone" + std::to_string(row.channels) + std::to_string(row.bits) + ".wav",
                   SND::Testing::WavFile(shape));
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->IsValid());
        EXPECT_FALSE(sound->IsEmpty());
        EXPECT_EQ(sound->GetNumChannels(), row.channels);
        EXPECT_EQ(BufferValue(sound, AL_BITS), ALint(row.bits));
        EXPECT_NEAR(sound->GetLength(), 0.5f, 0.001f);
        delete sound;
    }
}

// The claimed size is close to 2 GiB while the file holds half a second. The length must follow
// the bytes that are there and not the chunk header.
TEST_F(DecodedSoundsTest, AWavDataChunkClaimingTooMuchGivesWhatIsThere)
{
    SND::Testing::WavShape shape;
    shape.seconds = 0.5;
    shape.claimedDataSize = 0x7FFFFFF0;
    SND::AbstractSound* const sound = Decode("oversized.wav", SND::Testing::WavFile(shape));
    EXPECT_NEAR(sound->GetLength(), 0.5f, 0.001f);
    delete sound;
    // Cut inside the samples, in the middle of a frame: the whole frames play.
    shape.claimedDataSize = 0;
    const std::string whole = SND::Testing::WavFile(shape);
    // Keeps 44 bytes of header and 11025 of samples. The expected 0.25 s amounts to 44100 bytes a
    // second; the odd last byte completes no frame, and the tolerance absorbs its loss.
    SND::AbstractSound* const cut = Decode("cut.wav", whole.substr(0, 44 + 11025));
    EXPECT_FALSE(cut->IsEmpty());
    EXPECT_NEAR(cut->GetLength(), 0.25f, 0.001f);
    delete cut;
}

// Covers content that is absent, cut inside the header or of another kind. Each case must log the
// full path and still return an object that callers can query, with length 0.
TEST_F(DecodedSoundsTest, UnreadableWavFilesStayValidButEmpty)
{
    SND::Testing::WavShape shape;
    const std::string good = SND::Testing::WavFile(shape);
    const struct
    {
        const char* name;
        std::string content;
    } rows[] = {
        {"empty.wav", ""},
        {"riff.wav", "RIFF"},
        {"header.wav", good.substr(0, 30)},
        {"notwave.wav", "RIFF\x10\0\0\0AVI LIST\0\0\0\0\0\0\0\0"},
        {"text.wav", "just some text that is no sound at all"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TST::LogCapture capture;
        SND::AbstractSound* const sound = Decode(row.name, row.content);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(capture.Contains(std::string("Error loading file ") + dir.Join(row.name) + ".", "ERROR"));
        EXPECT_TRUE(sound->IsEmpty());
        EXPECT_FLOAT_EQ(sound->GetLength(), 0.0f);
        delete sound;
    }
    TST::LogCapture capture;
    // Goes through Load because Decode would create the file first.
    SND::AbstractSound* const missing = Load(dir.Path(), "missing.wav");
    EXPECT_TRUE(capture.Contains("Error loading file " + dir.Join("missing.wav") + ".", "ERROR"));
    EXPECT_TRUE(missing->IsValid());
    EXPECT_TRUE(missing->IsEmpty());
    delete missing;
}

TEST_F(DecodedSoundsTest, AWavInsideAnArchivePlays)
{
    SND::Testing::WavShape shape;
    SYSTEST::VfsVolumeWriter volume;
    volume.AddFile("sounds/click.wav", SND::Testing::WavFile(shape));
    SYS::VirtualFileSystem vfs;
    // The archive is opened and asserted before the default file system is changed, so a failure
    // here leaves the global state alone.
    ASSERT_TRUE(vfs.Open(volume.WriteTo(dir.Join("data.vfs")).c_str(), nullptr));
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    SYS_FileSystem* const previous = files.GetDefaultFileSystem();
    files.SetDefaultFileSystem(&vfs);
    SND::AbstractSound* const sound = Load("sounds", "click.wav");
    // Restored before the next assertion. A failing ASSERT returns from the test at once, and the
    // global file system would then still point to the local archive object after its destruction.
    files.SetDefaultFileSystem(previous);
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->IsEmpty());
    EXPECT_NEAR(sound->GetLength(), 1.0f, 0.001f);
    SND::Emitter* const emitter = manager->GetEmitter("Effects", false);
    ASSERT_NE(emitter, nullptr);
    emitter->SetBuffer(sound);
    emitter->Play();
    EXPECT_TRUE(emitter->IsPlaying());
    emitter->SetBuffer(nullptr);
    delete sound;
}

TEST_F(DecodedSoundsTest, PlayTimeOutOfBound)
{
    SND::Testing::WavShape shape;
    SND::AbstractSound* const sound = Decode("second.wav", SND::Testing::WavFile(shape));
    SND::Emitter* const emitter = manager->GetEmitter("Effects", false);
    emitter->SetBuffer(sound);
    emitter->Play();
    // Paused, the position stands still between the calls however busy the machine is.
    emitter->Pause();
    sound->SetPlayTime(*emitter, 0.5f);
    EXPECT_NEAR(sound->GetPlayTime(*emitter), 0.5f, 0.01f);
    TST::LogCapture capture;
    // The sound is about one second long, so 5 s is refused with a warning. The position stays at
    // 0.5 s and is not moved to the end or the start.
    sound->SetPlayTime(*emitter, 5.0f);
    EXPECT_TRUE(capture.Contains("Requested play time out of bound", "WARN"));
    EXPECT_NEAR(sound->GetPlayTime(*emitter), 0.5f, 0.01f);
    emitter->SetBuffer(nullptr);
    delete sound;
}

// OpenAL refuses to delete a buffer that is still attached to a source. The sound therefore has to
// take itself off both emitters before its buffer can go, and the last check shows that the buffer
// is really gone.
TEST_F(DecodedSoundsTest, DestroyingDetachesEveryEmitterFirst)
{
    SND::Testing::WavShape shape;
    SND::AbstractSound* const sound = Decode("shared.wav", SND::Testing::WavFile(shape));
    SND::Emitter* const first = manager->GetEmitter("Effects", false);
    first->SetBuffer(sound);
    first->Play();
    SND::Emitter* const second = manager->GetEmitter("Voices", false);
    ASSERT_NE(second, nullptr);
    // The two groups must give different emitters, or the count of two attachments below would
    // prove nothing.
    ASSERT_NE(first, second);
    second->SetBuffer(sound);
    second->Play();
    // Read while the sound still exists, because the name is needed for the check after the
    // delete.
    const unsigned buffer = dynamic_cast<SND::RawAudioBuffer&>(*sound).GetBufferName();
    EXPECT_EQ(dynamic_cast<SND::RawAudioBuffer&>(*sound).CountAttached(), 2u);
    delete sound;
    for (SND::Emitter* const emitter : {first, second}) {
        EXPECT_EQ(emitter->GetSound(), nullptr);
        // Starts at -1 so that a failed query is not taken for 0, the value for no buffer.
        ALint attached = -1;
        alGetSourcei(emitter->GetSource(), AL_BUFFER, &attached);
        EXPECT_EQ(attached, 0);
    }
    EXPECT_FALSE(alIsBuffer(buffer));
}

// Six channels are mixed or cut down to two for the upload, while one and two stay as they are.
// Title and artist from the Ogg comments come out in lower case.
TEST_F(DecodedSoundsTest, OggChannelsAndComments)
{
    const struct
    {
        unsigned channels;
        ALint uploaded;
    } rows[] = {{1, 1}, {2, 2}, {6, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.channels);
        const std::string name = "song" + std::to_string(row.channels) + ".ogg";
        SND::AbstractSound* const sound =
            Decode(name, SND::Testing::OggFile(row.channels, 22050, 1.0, {"TITLE=Blue Sky", "ARTIST=Some One"}));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(BufferValue(sound, AL_CHANNELS), row.uploaded);
        EXPECT_EQ(BufferValue(sound, AL_BITS), 16);
        EXPECT_NEAR(sound->GetLength(), 1.0f, 0.001f);
        EXPECT_EQ(sound->GetInfos().title, "blue sky");
        EXPECT_EQ(sound->GetInfos().artist, "some one");
        delete sound;
    }
    for (const char* broken : {"", "OggS", "OggS\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"}) {
        SND::AbstractSound* const sound = Decode("broken.ogg", broken);
        EXPECT_TRUE(sound->IsValid());
        EXPECT_TRUE(sound->IsEmpty());
        delete sound;
    }
    const std::string good = SND::Testing::OggFile(1, 22050, 1.0);
    SND::AbstractSound* const truncated = Decode("truncated.ogg", good.substr(0, good.size() / 2));
    // Half the file still decodes without being rejected, but must not report the full second; the
    // bound of 0.9 leaves room for where the cut falls between pages.
    EXPECT_LT(truncated->GetLength(), 0.9f);
    delete truncated;
}

TEST_F(DecodedSoundsTest, Mp3DecodesBetweenTheTags)
{
    // ID3v2 sizes carry seven bits a byte, so 02 01 means 2 * 128 + 1 = 257, the length of the tag
    // body made below. Read with eight bits a byte it would be 513, and decoding would start 256
    // bytes too late.
    const unsigned char size[4] = {0x00, 0x00, 0x02, 0x01};
    const std::string file = SND::Testing::Id3v2(size, 257) + SND::Testing::Mp3File(2, 22050, 1.0) +
                             SND::Testing::Id3v1("Blue Sky", "Some One");
    SND::AbstractSound* const sound = Decode("tagged.mp3", file);
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->IsEmpty());
    EXPECT_EQ(BufferValue(sound, AL_CHANNELS), 2);
    // The encoder adds up to two frames of delay and padding.
    EXPECT_NEAR(sound->GetLength(), 1.0f, 0.12f);
    EXPECT_NEAR(sound->GetInfos().length, 1.0f, 0.12f);
    EXPECT_EQ(sound->GetInfos().channels, 2);
    // An ID3v1 field has a fixed width and may be padded, so only the eight characters of the text
    // are compared. Unlike the Ogg comments, these keep their capitals.
    EXPECT_EQ(sound->GetInfos().title.substr(0, 8), "Blue Sky");
    EXPECT_EQ(sound->GetInfos().artist.substr(0, 8), "Some One");
    delete sound;

    SND::AbstractSound* const mono = Decode("mono.mp3", SND::Testing::Mp3File(1, 44100, 0.5));
    EXPECT_EQ(BufferValue(mono, AL_CHANNELS), 1);
    EXPECT_EQ(BufferValue(mono, AL_FREQUENCY), 44100);
    // Two frames of 1152 samples at 44100 Hz last about 0.052 s, which the tolerance just covers.
    EXPECT_NEAR(mono->GetLength(), 0.5f, 0.06f);
    delete mono;
}

TEST_F(DecodedSoundsTest, BrokenMp3FilesGiveEmptySounds)
{
    // The largest size an ID3v2 header can express, 268435455 bytes. It points far beyond the
    // file, so the good MP3 data placed after the tag must not be played.
    const unsigned char huge[4] = {0x7F, 0x7F, 0x7F, 0x7F};
    const std::string good = SND::Testing::Mp3File(1, 22050, 1.0);
    const struct
    {
        const char* name;
        std::string content;
    } rows[] = {
        {"empty.mp3", ""},
        {"tag.mp3", "TAG" + std::string(125, ' ')},
        {"id3past.mp3", SND::Testing::Id3v2(huge, 10) + good},
        {"noise.mp3", std::string(5000, 'x')},
        {"header.mp3", "ID3\x03"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SND::AbstractSound* const sound = Decode(row.name, row.content);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->IsEmpty());
        delete sound;
    }
    TST::LogCapture capture;
    SND::AbstractSound* const missing = Load(dir.Path(), "missing.mp3");
    EXPECT_TRUE(capture.Contains("Could not read file " + dir.Join("missing.mp3"), "ERROR"));
    EXPECT_TRUE(missing->IsEmpty());
    delete missing;
}

// Frames decoded before an error must not be kept as a shortened sound: the sound stays valid, but
// empty.
TEST_F(DecodedSoundsTest, AnMp3FailingHalfWayStaysEmpty)
{
    // The table is shared by the whole process, so the replacement is in force only around this
    // one decode and is taken back before the checks.
    auto& functions = const_cast<SND::Mp3sFunctions&>(*SND::FindMp3Functions());
    FailingDecoder::real = functions.DecodeFrame;
    FailingDecoder::calls = 0;
    functions.DecodeFrame = &FailingDecoder::Decode;
    TST::LogCapture capture;
    SND::AbstractSound* const sound = Decode("failing.mp3", SND::Testing::Mp3File(1, 22050, 2.0));
    functions.DecodeFrame = FailingDecoder::real;
    // Shows that the failing sixth call was really reached, after five that went to the real
    // decoder.
    EXPECT_GT(FailingDecoder::calls, 5);
    // The code 0x77 is logged in hexadecimal without a prefix.
    EXPECT_TRUE(capture.Contains("Mp3 decoding error: 77", "ERROR"));
    EXPECT_TRUE(sound->IsValid());
    EXPECT_TRUE(sound->IsEmpty());
    delete sound;
}
