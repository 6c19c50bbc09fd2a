// Ghost files may come from other players: whatever their bytes, loading one
// through the file system answers true or false, the header reader throws or
// reads, and a loaded ghost replays and dumps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include <unistd.h>

#include <log4cxx/logger.h>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/sys/testing/FuzzMemoryVolume.h"

namespace {

SYSTEST::FuzzMemoryVolume* input = nullptr;
GhostAndReplay::GhostAndReplayManager* manager = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    // The manager makes its (empty) folders under the documents folder: one
    // home a user for every run, as libFuzzer ends without exit handlers.
    const std::string home = "/tmp/ghostfuzz-" + std::to_string(getuid());
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    input = &SYSTEST::FuzzMemoryVolume::Mount("ghost.replay");
    manager = GhostAndReplay::GhostAndReplayManager::GetInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input->SetInput(data, size);
    if (manager->LoadGhostFromFile(input->Path())) {
        manager->SetNewStartDate(1000);
        manager->GetMessagesToReplay(UINT64_MAX);
        manager->DumpGhostContent();
        manager->GetStartLoadMessage();
    }
    manager->Clear(false);
    input->SetInput(nullptr, 0);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    GhostAndReplay::GhostHeader header;
    try {
        GhostAndReplay::ReadGhostHeader(in, size, header);
    } catch (const std::exception&) {
    }
    return 0;
}
