// Decoding a 30 s file into a decoded sound, side by side with the plain
// library loop it wraps: an MP3 into SND::Mp3Sound against libmpg123 straight
// to 16-bit PCM, an Ogg into SND::OggBuffer against an ov_read loop.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include "snd/DecodedSounds.h"
#include "snd/SoundFormatHandler.h"
#include "snd/SoundBufferProperties.h"
#include "snd/SoundManager.h"
#include "snd/tests/SoundFiles.h"
#include "sys/GarbageCollector.h"
#include "sys/Log.h"

#include <log4cxx/logger.h>

namespace {

struct Fixtures
{
    std::string directory;
    std::string mp3;
    std::string ogg;
};

const Fixtures& Files()
{
    static const Fixtures* const files = [] {
        auto* made = new Fixtures;
        char pattern[] = "/tmp/snd-bench-XXXXXX";
        made->directory = mkdtemp(pattern);
        made->mp3 = SND::Testing::Mp3File(2, 44100, 30.0);
        made->ogg = SND::Testing::OggFile(2, 44100, 30.0);
        std::ofstream(made->directory + "/song.mp3", std::ios::binary) << made->mp3;
        std::ofstream(made->directory + "/song.ogg", std::ios::binary) << made->ogg;
        return made;
    }();
    return *files;
}

SND::SoundManager& Manager()
{
    static SND::SoundManager* const manager = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        SND::SoundManager* const made = SND::SoundManager::GetInstance();
        made->CreateDevice("", nullptr);
        return made;
    }();
    return *manager;
}

void DecodeSound(benchmark::State& state, const char* file)
{
    SND::SoundManager& manager = Manager();
    SND::BasicSoundProperties* const properties = manager.CreateBasicSoundProperties(file, Files().directory, file);
    for (auto _ : state) {
        SND::AbstractSound* const sound = manager.FindFormatHandler(file)->CreateBuffer(properties);
        benchmark::DoNotOptimize(sound->GetLength());
        delete sound;
    }
}

void Mp3Sound(benchmark::State& state)
{
    DecodeSound(state, "song.mp3");
}

void Mpg123ToPcm16(benchmark::State& state)
{
    const std::string& file = Files().mp3;
    std::vector<unsigned char> pcm(65536);
    for (auto _ : state) {
        mpg123_handle* const handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        mpg123_format_none(handle);
        mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(handle);
        SYS::PointerFreeVector<unsigned char> all;
        size_t done = 0;
        int status = mpg123_decode(handle, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                   pcm.data(), pcm.size(), &done);
        all.insert(all.end(), pcm.begin(), pcm.begin() + long(done));
        while (status != MPG123_ERR && status != MPG123_NEED_MORE) {
            status = mpg123_decode(handle, nullptr, 0, pcm.data(), pcm.size(), &done);
            all.insert(all.end(), pcm.begin(), pcm.begin() + long(done));
        }
        benchmark::DoNotOptimize(all.data());
        mpg123_delete(handle);
    }
}

void OggBuffer(benchmark::State& state)
{
    DecodeSound(state, "song.ogg");
}

void OvReadLoop(benchmark::State& state)
{
    const std::string path = Files().directory + "/song.ogg";
    for (auto _ : state) {
        OggVorbis_File file;
        ov_fopen(path.c_str(), &file);
        SYS::PointerFreeVector<char> all;
        int bitstream = 0;
        for (;;) {
            const std::size_t used = all.size();
            all.resize(used + 32768);
            const long read = ov_read(&file, all.data() + used, 32768, 0, 2, 1, &bitstream);
            all.resize(used + std::size_t(read > 0 ? read : 0));
            if (read <= 0)
                break;
        }
        benchmark::DoNotOptimize(all.data());
        ov_clear(&file);
    }
}

} // namespace

BENCHMARK(Mp3Sound)->Unit(benchmark::kMillisecond);
BENCHMARK(Mpg123ToPcm16)->Unit(benchmark::kMillisecond);
BENCHMARK(OggBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(OvReadLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    SYS::GarbageCollector::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::string command = "rm -rf '" + Files().directory + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
