// "CityZone.cfg" comes with the game's data, which players can edit; the
// base URL comes from the configuration the launcher writes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/BaseUrl.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/testing/FuzzMemoryVolume.h"

namespace {

// The in-memory volume that answers for "CityZone.cfg"; each input replaces its content.
SYSTEST::FuzzMemoryVolume* volume = nullptr;
// One instance serves all inputs, so each read starts from whatever the previous one left in it.
OnlineFramework::OnlineClient* hub = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    volume = &SYSTEST::FuzzMemoryVolume::ServeAsDefault("CityZone.cfg");
    hub = OnlineFramework::OnlineClient::GetInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Must come before the read, which would otherwise see the previous input's bytes.
    volume->SetInput(data, size);
    hub->ReadCityZoneConfig();
    // Each listed name must look up to the id listed with it.
    for (const auto& [name, id] : hub->GetZoneNames())
        if (hub->GetZoneId(name) != id)
            __builtin_trap();
    try {
        // The same bytes serve as a URL. Passing the size keeps embedded zeros, and the parser
        // must either return a non-empty host with a non-zero port or throw std::runtime_error;
        // another exception type would escape and stop the run.
        const OnlineFramework::BaseUrl url =
            OnlineFramework::ParseBaseUrl(std::string(reinterpret_cast<const char*>(data), size));
        if (url.port == 0 || url.host.empty())
            __builtin_trap();
    } catch (const std::runtime_error&) {
        // Refused: the back-end clients stay unconnected.
    }
    return 0;
}
