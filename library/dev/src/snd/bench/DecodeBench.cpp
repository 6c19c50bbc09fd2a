// Decoding a 30 s piece of music into a decoded sound, side by side with the
// plain library loop it wraps on an equal footing: an MP3 (128 kbit/s joint
// stereo) into SND::Mp3Sound against a lean mpg123_read loop over the file's
// bytes in memory, reserved from the announced length as ours is; an Ogg into
// SND::OggBuffer against an ov_read loop of the same pieces. The music is
// made here: arpeggiated chords with harmonics, a bass line, a different mix
// in each channel, noise bursts on the beat and a hiss floor, so that the
// encoders and decoders work as on a recording, not on a pure tone. The
// ratio is our time over the plain loop's (MP3 1.2 at most, Ogg 1.1).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include "library/dev/src/snd/DecodedSounds.h"
#include "library/dev/src/snd/SoundFormatHandler.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"

#include <log4cxx/logger.h>

namespace {

// Shared by the synthesis, both encoders and the format forced on mpg123, so no side has to
// resample. With kSeconds it gives 1,323,000 frames, about 5.3 MB of 16-bit stereo PCM.
const unsigned kRate = 44100;
const double kSeconds = 30.0;

// Interleaved stereo music, the same on every run.
std::vector<int16_t> Music()
{
    const std::size_t frames = static_cast<std::size_t>(kSeconds * kRate);
    std::vector<int16_t> samples(frames * 2);
    // I-V-vi-IV in G, two seconds a chord, as MIDI notes.
    const int chords[4][4] = {{55, 59, 62, 67}, {50, 54, 57, 62}, {52, 55, 59, 64}, {48, 52, 55, 60}};
    // Equal temperament around note 69 at 440 Hz: note 57 is twelve steps lower and gives 220 Hz.
    const auto frequency = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
    // The fixed seed makes the noise repeat on every run. It must not be zero, because the
    // xorshift below would then stay at zero.
    uint32_t noise = 2463534242u;
    double hissLeft = 0.0, hissRight = 0.0;
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = double(f) / kRate;
        // At t = 7 s this picks row 3, and at t = 8 s it wraps to row 0.
        const int* const chord = chords[std::size_t(t / 2.0) % 4];
        // An eighth-note arpeggio: each note plucked in turn, decaying.
        const double step = 0.25;
        // At t = 1.3 s, 1.3 / 0.25 truncates to 5, so index is 1. The note began 0.05 s ago and
        // pluck is exp(-0.45), about 0.64.
        const int index = int(t / step) % 4;
        const double since = std::fmod(t, step);
        const double pluck = std::exp(-since * 9.0);
        double lead = 0.0;
        // Six harmonics with amplitudes falling as 1/k. The highest note, 67 + 12, is about 784
        // Hz, so its sixth harmonic stays near 4.7 kHz, well below half the sample rate.
        for (int k = 1; k <= 6; ++k)
            lead += std::sin(2 * M_PI * frequency(chord[index] + 12) * k * t) / k;
        double pad = 0.0;
        for (int n = 0; n < 4; ++n)
            pad += std::sin(2 * M_PI * frequency(chord[n]) * t + n) + 0.3 * std::sin(4 * M_PI * frequency(chord[n]) * t);
        // Two octaves below the chord's first note, struck again every half second.
        const double bass = std::sin(2 * M_PI * frequency(chord[0] - 24) * t) * std::exp(-std::fmod(t, 0.5) * 3.0);
        // One xorshift step per frame. All three shifts are invertible, so a nonzero state never
        // becomes zero.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Reading the 32 bits as signed and dividing by 2^31 gives a value from -1 up to just
        // under 1.
        const double white = double(int32_t(noise)) / 2147483648.0;
        // One-pole low-pass filters. Each pair of weights adds up to 1, so the hiss stays within
        // the range of white, and the differing weights keep the two channels from being
        // identical.
        hissLeft = 0.97 * hissLeft + 0.03 * white;
        hissRight = 0.95 * hissRight + 0.05 * white;
        const double drum = white * std::exp(-std::fmod(t, 0.5) * 40.0);
        const double left = 0.30 * lead * pluck + 0.10 * pad + 0.35 * bass + 0.25 * drum + 0.05 * hissLeft;
        const double right = 0.15 * lead * pluck + 0.14 * pad + 0.35 * bass + 0.20 * drum + 0.05 * hissRight;
        // Clamping comes before scaling, so the cast cannot overflow. The peak of 26000 also
        // leaves headroom below 32767 for overshoot from lossy coding.
        samples[2 * f] = static_cast<int16_t>(std::clamp(left, -1.0, 1.0) * 26000);
        samples[2 * f + 1] = static_cast<int16_t>(std::clamp(right, -1.0, 1.0) * 26000);
    }
    return samples;
}

// Encodes the whole piece in a single call, then flushes the frames LAME still holds back, and
// returns the MP3 bytes.
std::string EncodeMp3(const std::vector<int16_t>& music)
{
    lame_global_flags* const lame = lame_init();
    lame_set_num_channels(lame, 2);
    lame_set_in_samplerate(lame, int(kRate));
    lame_set_out_samplerate(lame, int(kRate));
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    // Without the tag frame the stream starts directly with audio frames.
    lame_set_bWriteVbrTag(lame, 0);
    // Has to follow all the settings above, since it fixes them for the encoding calls.
    if (lame_init_params(lame) < 0)
        std::abort();
    const int frames = static_cast<int>(music.size() / 2);
    // LAME's worst-case size, counted in samples per channel: 1.25 * 1,323,000 + 7200 is 1,660,950
    // bytes.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * frames + 7200));
    int written = lame_encode_buffer_interleaved(lame, const_cast<short*>(music.data()), frames, buffer.data(),
                                                 int(buffer.size()));
    // A negative result is an error code. Clamped to 0 it appends nothing, where a direct cast to
    // size_t would ask for a huge length. The bytes are copied out here because the flush reuses
    // the buffer.
    std::string out(reinterpret_cast<const char*>(buffer.data()), std::size_t(std::max(0, written)));
    written = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    out.append(reinterpret_cast<const char*>(buffer.data()), std::size_t(std::max(0, written)));
    lame_close(lame);
    return out;
}

std::string EncodeOgg(const std::vector<int16_t>& music)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, long(kRate), 0.4f) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A constant serial number keeps the Ogg output from varying between runs. The file holds one
    // logical stream, so it needs no other.
    ogg_stream_init(&stream, 91);
    std::string out;
    ogg_page page;
    // Captures page by reference, so it always writes the page filled last by the flush or pageout
    // call before it.
    const auto append = [&out, &page] {
        out.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing, not pageout, forces the three header packets out even when their page is not full,
    // so the audio begins on a new page as Vorbis requires.
    while (ogg_stream_flush(&stream, &page))
        append();
    const std::size_t frames = music.size() / 2;
    // Feeds 4096 frames at a time: 322 full blocks, one of 4088, and then a pass with count 0 that
    // ends the stream.
    for (std::size_t at = 0;;) {
        const std::size_t count = std::min<std::size_t>(4096, frames - at);
        if (count == 0) {
            // Zero samples tells the encoder that the input is over. The loop breaks only after
            // the drain below, so the last blocks still reach the output.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (std::size_t f = 0; f < count; ++f)
                for (unsigned c = 0; c < 2; ++c)
                    buffer[c][f] = music[(at + f) * 2 + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, int(count));
            at += count;
        }
        // One write can complete several blocks or none, so blocks, packets and pages are each
        // drained until nothing is ready.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    append();
            }
        }
        if (count == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page))
        append();
    // The block and DSP state go before info, because the DSP state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// mp3 and ogg hold the encoded bytes, not paths. The files themselves are song.mp3 and song.ogg in
// directory.
struct Fixtures
{
    std::string directory;
    std::string mp3;
    std::string ogg;
};

// Synthesis and encoding happen once, on the first call. Later calls return the same object, which
// is never deleted and so is still valid during cleanup in main.
const Fixtures& Files()
{
    static const Fixtures* const files = [] {
        auto* made = new Fixtures;
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/snd-bench-XXXXXX";
        made->directory = mkdtemp(pattern);
        const std::vector<int16_t> music = Music();
        made->mp3 = EncodeMp3(music);
        made->ogg = EncodeOgg(music);
        // The temporary stream is destroyed at the end of the statement, so the file is closed
        // before anything reads it.
        std::ofstream(made->directory + "/song.mp3", std::ios::binary) << made->mp3;
        std::ofstream(made->directory + "/song.ogg", std::ios::binary) << made->ogg;
        return made;
    }();
    return *files;
}

SND::SoundManager& Manager()
{
    static SND::SoundManager* const manager = [] {
        // Must precede CreateDevice, as OpenAL Soft reads the variable when it starts up. The last
        // argument 0 keeps a value already set in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);
        SND::SoundManager* const made = SND::SoundManager::GetInstance();
        made->CreateDevice("", nullptr);
        return made;
    }();
    return *manager;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours, the whole path: the file read through the file systems, decoded.
double OurDecode(SND::SoundManager& manager, SND::BasicSoundProperties* properties, const char* file)
{
    const auto start = std::chrono::steady_clock::now();
    SND::AbstractSound* const sound = manager.FindFormatHandler(file)->CreateBuffer(properties);
    benchmark::DoNotOptimize(sound->GetLength());
    // The clock is read before the delete, so freeing the sound is not counted. The plain loops
    // likewise stop timing before they release their decoder.
    const double seconds = Seconds(start);
    delete sound;
    return seconds;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file read into memory, fed whole, read out 64 KB at a time into a
// buffer reserved from the announced length.
double Mpg123Decode(const std::string& path, std::size_t& bytesOut)
{
    const auto start = std::chrono::steady_clock::now();
    // Reading the file is inside the timed part, since our path reads it too.
    const std::string file = ReadFile(path);
    mpg123_handle* const handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clearing all formats and then allowing one leaves mpg123 no choice but 16-bit stereo at
    // kRate.
    mpg123_format_none(handle);
    mpg123_format(handle, long(kRate), MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    mpg123_feed(handle, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    long rate = 0;
    int channels = 0, encoding = 0;
    SYS::PointerFreeVector<unsigned char> pcm;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK) {
        const off_t frames = mpg123_length(handle);
        // Reserves 5% beyond the announced length: 1,323,000 frames would give 1,389,150 * 4 =
        // 5,556,600 bytes. An unknown length is not positive, and the vector then simply grows.
        if (frames > 0)
            pcm.reserve(std::size_t(double(frames) * 1.05) * std::size_t(channels) * 2);
    }
    const std::size_t piece = 65536;
    for (;;) {
        const std::size_t used = pcm.size();
        pcm.resize(used + piece);
        std::size_t done = 0;
        const int status = mpg123_read(handle, pcm.data() + used, piece, &done);
        // Trims to what was decoded before the status is checked, so bytes delivered with the
        // final status are kept. A new format is only a notice and reading goes on. With the whole
        // file already fed, a request for more input means the end.
        pcm.resize(used + done);
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            break;
    }
    benchmark::DoNotOptimize(pcm.data());
    const double seconds = Seconds(start);
    bytesOut = pcm.size();
    mpg123_delete(handle);
    return seconds;
}

// ov_fopen and ov_read in the pieces ours reads, growing the same way.
double OvReadDecode(const std::string& path, std::size_t& bytesOut)
{
    const auto start = std::chrono::steady_clock::now();
    OggVorbis_File file;
    ov_fopen(path.c_str(), &file);
    SYS::PointerFreeVector<char> all;
    int bitstream = 0;
    for (;;) {
        const std::size_t used = all.size();
        all.resize(used + 32768);
        // Asks for little-endian, 16-bit, signed samples. ov_read often returns far less than the
        // 32768 bytes offered, hence the trim after each call.
        const long read = ov_read(&file, all.data() + used, 32768, 0, 2, 1, &bitstream);
        // Zero is the end and a negative value an error. Both drop the unused piece and end the
        // loop.
        all.resize(used + std::size_t(read > 0 ? read : 0));
        if (read <= 0)
            break;
    }
    benchmark::DoNotOptimize(all.data());
    const double seconds = Seconds(start);
    bytesOut = all.size();
    ov_clear(&file);
    return seconds;
}

// One figure a repetition: the best of the iterations of each side, taken in
// turn.
void Compare(benchmark::State& state, const char* file, double (*plain)(const std::string&, std::size_t&),
             const char* baseline, double bound)
{
    // The manager, properties and fixtures are all set up before the loop, so neither side's time
    // includes them.
    SND::SoundManager& manager = Manager();
    SND::BasicSoundProperties* const properties = manager.CreateBasicSoundProperties(file, Files().directory, file);
    const std::string path = Files().directory + "/" + file;
    // Start values above any real time, so the first iteration always replaces them.
    double ours = 1e30, raw = 1e30;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ours = std::min(ours, OurDecode(manager, properties, file));
        raw = std::min(raw, plain(path, bytes));
    }
    state.SetLabel(baseline);
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["raw_ms"] = raw * 1e3;
    state.counters["ratio"] = ours / raw;
    // Only reported beside the ratio for comparison: 60 ms against 50 ms gives 1.2. Nothing here
    // fails when the bound is exceeded.
    state.counters["max_ratio"] = bound;
    state.counters["pcm_MB"] = double(bytes) / 1e6;
}

void Mp3SoundVersusMpg123Read(benchmark::State& state)
{
    Compare(state, "song.mp3", Mpg123Decode, "mpg123_read loop", 1.2);
}

void OggBufferVersusOvRead(benchmark::State& state)
{
    Compare(state, "song.ogg", OvReadDecode, "ov_read loop", 1.1);
}

} // namespace

// The count is fixed at five, so each best is the minimum of five runs. The library's own time
// column covers both decoders together, so the comparison is in the counters.
BENCHMARK(Mp3SoundVersusMpg123Read)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OggBufferVersusOvRead)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    SYS::GarbageCollector::Initialize();
    // Keeps messages below warning level out of the output and out of the timed decoding.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::string command = "rm -rf '" + Files().directory + "'";
    // The exit status reflects the removal of the temporary directory, not the measured ratios.
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
