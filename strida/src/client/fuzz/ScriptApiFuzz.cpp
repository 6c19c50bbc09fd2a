// What scripts can hand the cross-country module: every function of "GameEngine.Network"
// as the module's network registers it, called with arguments from the bytes
// (hostile numbers, strings, other objects' tables and userdata as self and
// as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "client/StridaNetwork.h"
#include "lua/testing/ScriptApiDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* const fixture = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return new LUATEST::NetworkTableFixture<Strida::Network>;
    }();
    fixture->driver->Run(data, size);
    return 0;
}
