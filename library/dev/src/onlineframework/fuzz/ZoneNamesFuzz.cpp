// Any text through the zone name operations: no crash, and a zone is never
// in another city than itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <log4cxx/logger.h>

#include "library/dev/src/msg/location/LocationClient.h"
#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// Created before the handler, which is built on it. Both stay for the life of the process.
LocationService::EndClient::Client* client = nullptr;
OnlineFramework::LocationClientHandler* handler = nullptr;

void WriteText(const char* name, const char* text)
{
    if (FILE* const file = std::fopen(name, "w")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    // Rewritten in place by mkdtemp, hence an array and not a string literal. The configuration
    // files are then found by plain name in the private folder.
    char folder[] = "/tmp/zonenamesfuzz.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        __builtin_trap();
    // Besides ordinary entries the files hold odd ones: a short name of two letters and a
    // restricted zone whose key is not a number.
    WriteText("CityShortNameMap.cfg", "[World]\nABCD=CityA\nEFGH=CityB\nAB=Short\n");
    WriteText("CityZone.cfg", "[RestrictedZones]\n9=Jail\nabc=Zero\n");
    client = new LocationService::EndClient::Client();
    handler = new OnlineFramework::LocationClientHandler(*client);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first line break splits the input: "a\nb" gives "a" and "b". Without one, both names are
    // the whole text.
    const std::size_t half = text.find('\n');
    const std::string first = text.substr(0, half);
    const std::string second = half == std::string::npos ? text : text.substr(half + 1);
    handler->GetLuaCityNameFromZoneName(first);
    handler->GetLuaLevelNameFromZoneName(second);
    handler->LevelNameContainsOut(first);
    handler->GetCityNameFromShortName(second);
    // The input's length serves as the zone number, so an input of nine bytes asks for the
    // configured zone 9.
    handler->GetRestrictedAreaName(static_cast<std::uint16_t>(size));
    if (handler->IsInOtherCity(first, first) || handler->IsInOtherCity(second, second))
        __builtin_trap();
    // Two different names have no known answer, so the call is only made to see that it returns.
    handler->IsInOtherCity(first, second);
    return 0;
}
