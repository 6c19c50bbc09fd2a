// The [Server] section comes from the launcher's file, written from the
// server list it downloads.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

class FuzzInitializer : public GAF::GameInitializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

std::string configPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    for (const char* name : {"Quarrow.SYS", "Quarrow.GAF"})
        SYS::Log::GetLogger(name)->setLevel(log4cxx::Level::getOff());
    configPath = "/tmp/lumen-serverconfig-fuzz-" + std::to_string(::getpid()) + ".cfg";
    std::atexit([] { std::remove(configPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* const file = std::fopen(configPath.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    FuzzInitializer initializer;
    if (!initializer.GetOptions().Load(configPath))
        return 0;
    GAF::ServerConfigComponent& config = initializer.GetServerConfig();
    try {
        config.Initialize(initializer);
        config.GetDownloadUrl("Golara");
    } catch (const std::exception&) {
        // A download format that cannot be applied ends the start with a
        // fatal box: an error the player sees, not a crash.
    }
    return 0;
}
