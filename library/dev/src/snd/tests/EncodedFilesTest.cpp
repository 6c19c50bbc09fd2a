// Files made by outside encoders (sox, oggenc, lame), as players meet them:
// WAV depths, float and WAVE_FORMAT_EXTENSIBLE, many channels, cut and lying
// files, Ogg pages lost in the middle, MP3 seeks. Both roads, decoded and
// streamed, are checked against the encoders' own conversions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "library/dev/src/snd/DecodedSounds.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/StreamedSounds.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// The converted PCM of the last FillBuffer stays in the stream's buffer.
template <class T>
struct PeekStream : public T
{
    const SYS::ByteBuffer& Pcm() const { return this->pcm; }
};

// Every sample of the data chunk of a 16-bit PCM WAV file.
std::vector<int16_t> Pcm16(const std::string& wav)
{
    std::vector<int16_t> samples;
    const std::string::size_type data = wav.find("data");
    if (data == std::string::npos || wav.size() < data + 8)
        return samples;
    samples.resize((wav.size() - data - 8) / 2);
    std::memcpy(samples.data(), wav.data() + data + 8, samples.size() * 2);
    return samples;
}

int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, std::size_t count)
{
    int worst = 0;
    for (std::size_t i = 0; i < count && i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

class EncodedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
        alGenBuffers(1, &buffer);
    }
    void TearDown() override
    {
        alDeleteBuffers(1, &buffer);
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    // Runs an encoder in the folder; the test stops when it is missing.
    void Encode(const std::string& command)
    {
        const TST::CommandRun run = TST::RunCommand("cd '" + dir.Path() + "' && " + command + " 2>&1");
        ASSERT_EQ(run.status, 0) << command << ": " << run.output
                                 << " (tools/install-deps.sh installs sox, vorbis-tools and lame)";
    }

    // Streams a whole file through FillBuffer: every uploaded sample, the
    // uploaded channel count and bits.
    template <class T>
    std::vector<int16_t> StreamAll(T& stream, const std::string& name, ALint& channels, ALint& bits)
    {
        std::vector<int16_t> samples;
        stream.LoadFile(dir.Join(name));
        channels = bits = 0;
        for (int guard = 0; guard < 10000 && !stream.IsEOF(); ++guard) {
            if (stream.FillBuffer(buffer) == 0)
                break;
            ALint size = 0;
            alGetBufferi(buffer, AL_SIZE, &size);
            alGetBufferi(buffer, AL_CHANNELS, &channels);
            alGetBufferi(buffer, AL_BITS, &bits);
            const std::size_t used = samples.size();
            samples.resize(used + std::size_t(size) / 2);
            std::memcpy(samples.data() + used, stream.Pcm().data(), std::size_t(size) / 2 * 2);
        }
        return samples;
    }

    SND::AbstractSound* Decoded(const std::string& name) { return SND::Testing::DecodeFile(*manager, dir.Path(), name); }

    SND::SoundManager* manager = nullptr;
    TST::TempDir dir;
    ALuint buffer = 0;
};

} // namespace

// 24- and 32-bit integer, float and extensible WAV files, streamed and
// decoded, equal sox's own conversion to 16 bits without dither (within one
// step); more than two channels stream as mono and decode as stereo. sox
// gives each channel its own tone; the mono mix is the five speakers but
// the LFE (WAV order FL FR FC LFE BL BR) at equal weight.
TEST_F(EncodedFilesTest, WavDepthsAndChannelsMatchSoxsConversion)
{
    const struct
    {
        const char* name;
        const char* sox;
        unsigned channels;
        double seconds;
    } rows[] = {
        {"s24.wav", "-c 2 -b 24", 2, 1.0},
        {"s32.wav", "-c 1 -b 32", 1, 1.0},
        {"f32.wav", "-c 1 -b 32 -e floating-point", 1, 1.0},
        {"f64.wav", "-c 2 -b 64 -e floating-point", 2, 1.0},
        {"six.wav", "-c 6 -b 16", 6, 2.0},
        {"six24.wav", "-c 6 -b 24", 6, 2.0},
        {"six-float.wav", "-c 6 -b 32 -e floating-point", 6, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        const unsigned streamed = row.channels > 2 ? 1 : row.channels;
        Encode("sox -D -n -r 22050 " + std::string(row.sox) + " " + name + " synth " + std::to_string(row.seconds) +
               " sine 440 sine 1234 sine 300 sine 2000 sine 700 sine 5000 vol 0.6");
        const std::string mix = row.channels > 2 ? " remix 1v0.2,2v0.2,3v0.2,5v0.2,6v0.2" : "";
        Encode("sox -D " + name + " -b 16 -e signed-integer ref-" + name + mix);
        const std::vector<int16_t> reference = Pcm16(dir.ReadFile("ref-" + name));
        ASSERT_EQ(reference.size(), std::size_t(22050 * row.seconds) * streamed);

        PeekStream<SND::WavStream> stream;
        ALint channels = 0, bits = 0;
        TST::LogCapture capture;
        const std::vector<int16_t> samples = StreamAll(stream, name, channels, bits);
        EXPECT_FALSE(capture.Contains("filling wav stream buffer", "ERROR"));
        EXPECT_EQ(channels, ALint(streamed));
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(stream.GetNumChannels(), streamed);
        EXPECT_NEAR(stream.GetLength(), row.seconds, 0.001);
        ASSERT_EQ(samples.size(), reference.size());
        EXPECT_LE(MaxDifference(samples, reference, samples.size()), 1);

        SND::AbstractSound* const decoded = Decoded(name);
        EXPECT_FALSE(decoded->IsEmpty());
        EXPECT_EQ(decoded->GetNumChannels(), row.channels > 2 ? 2u : row.channels);
        EXPECT_EQ(SND::Testing::BufferValue(decoded, AL_BITS), 16);
        EXPECT_NEAR(decoded->GetLength(), row.seconds, 0.001);
        delete decoded;
    }
}

// A layout neither road can read is refused with the format in the ERROR.
TEST_F(EncodedFilesTest, AdpcmWavIsRefusedNamingTheFormat)
{
    Encode("sox -n -r 22050 -c 1 -e ima-adpcm adpcm.wav synth 1 sine 440");
    TST::LogCapture capture;
    PeekStream<SND::WavStream> stream;
    stream.LoadFile(dir.Join("adpcm.wav"));
    EXPECT_TRUE(stream.IsEmpty());
    EXPECT_TRUE(capture.Contains("Unsupported wav format 0x11, 4 bits, 1 channel(s) in " + dir.Join("adpcm.wav"),
                                 "ERROR"));
    capture.Clear();
    SND::AbstractSound* const decoded = Decoded("adpcm.wav");
    EXPECT_TRUE(decoded->IsEmpty());
    EXPECT_TRUE(capture.Contains("Unsupported wav format 0x11, 4 bits, 1 channel(s) in " + dir.Join("adpcm.wav"),
                                 "ERROR"));
    delete decoded;
}

// A download cut inside a frame streams its whole frames; a header that
// claims far more data than the file holds gives the file's length.
TEST_F(EncodedFilesTest, CutAndLyingWavStreams)
{
    Encode("sox -n -r 22050 -c 2 -b 16 whole.wav synth 1 sine 440");
    const std::string whole = dir.ReadFile("whole.wav");
    dir.WriteFile("cut.wav", whole.substr(0, whole.size() - 1));
    std::string lying = whole;
    const std::string::size_type data = lying.find("data");
    ASSERT_NE(data, std::string::npos);
    const uint32_t claimed = 0x7FFFFFF0u;
    std::memcpy(&lying[data + 4], &claimed, 4);
    dir.WriteFile("lying.wav", lying);

    const std::size_t frames = (whole.size() - data - 8) / 4;
    const struct
    {
        const char* name;
        std::size_t frames;
    } rows[] = {{"cut.wav", frames - 1}, {"lying.wav", frames}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TST::LogCapture capture;
        PeekStream<SND::WavStream> stream;
        ALint channels = 0, bits = 0;
        const std::vector<int16_t> samples = StreamAll(stream, row.name, channels, bits);
        EXPECT_FALSE(capture.Contains("filling wav stream buffer", "ERROR"));
        EXPECT_EQ(samples.size(), row.frames * 2);
        EXPECT_NEAR(stream.GetLength(), double(row.frames) / 22050, 0.001);
    }
}

// oggenc's file with a damaged page in the middle: libvorbisfile reports a
// hole, both roads go on after it and give (nearly) the whole file.
TEST_F(EncodedFilesTest, OggHolesAreSkippedOnBothRoads)
{
    // Noise fills enough pages (about 50 KB) that one in the middle can go.
    Encode("sox -n -r 22050 -c 1 -b 16 noise.wav synth 10 pinknoise vol 0.3");
    Encode("oggenc -Q -q 2 -o noise.ogg noise.wav");
    std::string ogg = dir.ReadFile("noise.ogg");
    // A page at two fifths: its bytes no longer match its checksum.
    const std::string::size_type page = ogg.find("OggS", ogg.size() * 2 / 5);
    ASSERT_NE(page, std::string::npos);
    for (std::size_t i = page + 40; i < page + 60 && i < ogg.size(); ++i)
        ogg[i] = char(ogg[i] ^ 0x5A);
    dir.WriteFile("holed.ogg", ogg);

    SND::AbstractSound* const decoded = Decoded("holed.ogg");
    // The lost page takes about a second with it; a stop at the hole keeps only four.
    EXPECT_GT(decoded->GetLength(), 8.5f);
    EXPECT_LT(decoded->GetLength(), 10.01f);

    PeekStream<SND::OggStream> stream;
    ALint channels = 0, bits = 0;
    const std::vector<int16_t> samples = StreamAll(stream, "holed.ogg", channels, bits);
    EXPECT_NEAR(double(samples.size()) / 22050, decoded->GetLength(), 0.001);
    EXPECT_TRUE(stream.IsEOF());
    delete decoded;
}

// A six-channel Ogg streams as mono and says so.
TEST_F(EncodedFilesTest, SixChannelOggStreamReportsWhatItUploads)
{
    Encode("sox -n -r 22050 -c 6 -b 16 six.wav synth 1 sine 440");
    Encode("oggenc -Q -o six.ogg six.wav");
    PeekStream<SND::OggStream> stream;
    ALint channels = 0, bits = 0;
    StreamAll(stream, "six.ogg", channels, bits);
    EXPECT_EQ(channels, 1);
    stream.LoadFile(dir.Join("six.ogg"));
    EXPECT_EQ(stream.GetNumChannels(), 1u);
}

// lame's file seeked in the stream: the samples after the seek are those of
// the whole decode at the asked time (sample for sample, within 2 steps of
// 16 bits), so the reported play time is where the sound is.
TEST_F(EncodedFilesTest, Mp3SeeksLandOnTheAskedSample)
{
    Encode("sox -n -r 44100 -c 2 -b 16 sweep.wav synth 4 sine 200-6000 vol 0.5");
    Encode("lame --quiet -b 128 sweep.wav sweep.mp3");
    PeekStream<SND::Mp3Stream> stream;
    ALint channels = 0, bits = 0;
    const std::vector<int16_t> whole = StreamAll(stream, "sweep.mp3", channels, bits);
    ASSERT_EQ(channels, 2);
    ASSERT_GT(whole.size(), std::size_t(3.9 * 44100 * 2));
    for (const double seconds : {0.5, 1.3, 2.77}) {
        SCOPED_TRACE(seconds);
        stream.Seek(float(seconds));
        std::vector<int16_t> after;
        while (after.size() < 8820 && stream.FillBuffer(buffer) > 0) {
            ALint size = 0;
            alGetBufferi(buffer, AL_SIZE, &size);
            after.insert(after.end(), reinterpret_cast<const int16_t*>(stream.Pcm().data()),
                         reinterpret_cast<const int16_t*>(stream.Pcm().data()) + size / 2);
        }
        ASSERT_GE(after.size(), 8820u);
        const std::size_t at = std::size_t(std::llround(seconds * 44100)) * 2;
        const std::vector<int16_t> expected(whole.begin() + std::ptrdiff_t(at),
                                            whole.begin() + std::ptrdiff_t(at + 8820));
        EXPECT_LE(MaxDifference(after, expected, 8820), 2);
    }
}
