// snd-play [--device NAME] [--list] [--stream] [--loop] [--seconds S] FILE...
// snd-play [--device NAME] [--seconds S] --music DIR [--shuffle]:
// opens the sound device as the game does; with --list prints the devices
// OpenAL offers and the engine's state; plays each file in turn through a
// sound definition of its own on a 2D group, for S seconds or its length.
// With --music plays the folder through the music player, the next song at
// each end, until the last one ends (or for S seconds).
// Exit status 0, 1 when a file (or the folder) gave no sound or the sound
// engine logged an error while it played, 2 on a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <atomic>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>

#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/snd/MusicPlayer.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundDevice.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"

// Counts the errors the engine logs: a stream that failed to decode or
// upload still "plays", and only its log says so.
class ErrorCounter : public log4cxx::AppenderSkeleton
{
public:
    void close() override {}
    bool requiresLayout() const override { return false; }
    unsigned Count() const { return count.load(); }

protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override
    {
        if (event->getLevel()->isGreaterOrEqual(log4cxx::Level::getError()))
            ++count;
    }

private:
    std::atomic<unsigned> count{0};
};

namespace {

const char* const kUsage = "usage: snd-play [--device NAME] [--list] [--stream] [--loop] [--seconds S] FILE...\n"
                           "       snd-play [--device NAME] [--seconds S] --music DIR [--shuffle]\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

struct PlayOptions
{
    bool stream = false;
    bool loop = false;
    double seconds = -1.0;
};

// False when the file gave no sound or an error was logged while it played.
bool PlayFile(SND::SoundManager& manager, const std::string& file, const PlayOptions& options, unsigned index,
              const ErrorCounter& errors)
{
    const unsigned errorsBefore = errors.Count();
    const boost::filesystem::path path = boost::filesystem::absolute(file);
    const std::string name = "snd-play-" + std::to_string(index);
    SND::BasicSoundProperties* const properties = manager.CreateBasicSoundProperties(
        name, path.parent_path().string(), path.filename().string());
    properties->SetStream(options.stream);
    properties->SetLoop(options.loop);
    manager.AddSoundProperties(properties);
    SND::AbstractSound* const sound = manager.Get(name);
    SND::Emitter* const emitter = sound ? manager.GetEmitter("snd-play", false) : nullptr;
    if (!emitter) {
        std::fprintf(stderr, "snd-play: no sound from %s\n", file.c_str());
        return false;
    }
    emitter->SetBuffer(sound);
    const bool empty = sound->IsEmpty();
    std::printf("%s: %s, %u channel(s), %.2f s%s\n", file.c_str(), options.stream ? "streamed" : "decoded",
                sound->GetNumChannels(), sound->GetLength(), empty ? ", empty" : "");
    emitter->Play();
    const double seconds = options.seconds >= 0 ? options.seconds : sound->GetLength();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    emitter->SetBuffer(nullptr);
    if (errors.Count() != errorsBefore) {
        std::fprintf(stderr, "snd-play: errors while playing %s\n", file.c_str());
        return false;
    }
    return !empty;
}

// False when the folder has no song.
bool PlayFolder(SND::SoundManager& manager, const std::string& folder, bool shuffle, double seconds)
{
    SND::MusicPlayer& player = manager.GetMusicPlayer();
    SND::Emitter* const emitter = manager.GetEmitter("snd-play", false);
    player.SetEmitter(emitter);
    player.SetRepeatingNone();
    player.SetShuffleMode(shuffle);
    player.SetDirectory(folder);
    if (player.IsEmpty() || !player.GetCurrentSound()) {
        std::fprintf(stderr, "snd-play: no song in %s\n", folder.c_str());
        return false;
    }
    player.Play();
    const auto start = std::chrono::steady_clock::now();
    const SND::AbstractSound* announced = nullptr;
    int idleMs = 0;
    // The stream thread flags the end within a tick: idle a while longer means the list is over.
    while (idleMs < 500) {
        const SND::AbstractSound* const song = player.GetCurrentSound();
        if (song && song != announced) {
            announced = song;
            const SND::SoundInfos infos = player.GetSongInfos();
            std::printf("song %d/%zu: %s (%.2f s)\n", player.GetOrder()[std::size_t(player.GetCurrentPosition())] + 1,
                        player.GetCount(), infos.title.c_str(), infos.length);
            std::fflush(stdout);
        }
        if (seconds >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player.Update();
        idleMs = emitter->IsPlaying() || player.IsNextPending() ? 0 : idleMs + 20;
    }
    player.Stop();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    std::string deviceName;
    bool list = false;
    PlayOptions options;
    std::vector<std::string> files;
    std::string musicFolder;
    bool shuffle = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--music") == 0 && i + 1 < argc) {
            musicFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--shuffle") == 0) {
            shuffle = true;
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
            deviceName = argv[++i];
        } else if (std::strcmp(argv[i], "--stream") == 0) {
            options.stream = true;
        } else if (std::strcmp(argv[i], "--loop") == 0) {
            options.loop = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (!end || *end || options.seconds < 0 || options.seconds > 3600)
                return Usage();
        } else if (argv[i][0] == '-') {
            return Usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (shuffle && musicFolder.empty())
        return Usage();
    // The player leaves rand unseeded, as the game does; a listener wants another order each run.
    if (shuffle)
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    SYS::GarbageCollector::Initialize();
    const std::shared_ptr<ErrorCounter> errors = std::make_shared<ErrorCounter>();
    // Configured first: a later set-up of the logs would drop the counter.
    SYS::Log::GetLogger("Quarrow.SND");
    log4cxx::Logger::getRootLogger()->addAppender(errors);
    SND::SoundManager* const manager = SND::SoundManager::GetInstance();
    manager->CreateDevice(deviceName, nullptr);
    if (list) {
        std::printf("Available devices list:\n");
        for (const auto& entry : manager->GetAvailableDevices()) {
            const SND::SoundDevice& device = *entry.second;
            std::printf("    %s (version %d.%d - sources: %d mono, %d stereo)\n", entry.first.c_str(),
                        device.majorVersion, device.minorVersion, device.monoSources, device.stereoSources);
        }
        std::printf("Current device: %s\n", manager->GetDeviceInfos().c_str());
        manager->LogState();
    }
    int status = 0;
    if (!files.empty()) {
        manager->GetOrCreateGroup("snd-play")->Set2D(true);
        unsigned index = 0;
        for (const std::string& file : files)
            if (!PlayFile(*manager, file, options, index++, *errors))
                status = 1;
    }
    if (!musicFolder.empty()) {
        manager->GetOrCreateGroup("snd-play")->Set2D(true);
        if (!PlayFolder(*manager, musicFolder, shuffle, options.seconds))
            status = 1;
    }
    manager->Shutdown();
    SND::SoundManager::ReleaseInstance();
    log4cxx::Logger::getRootLogger()->removeAppender(errors);
    return status;
}
