// What scripts can hand the soccer module: every function of "GameEngine.Network"
// as the module's network registers it, called with arguments from the bytes
// (hostile numbers, strings, other objects' tables and userdata as self and
// as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "client/GolaraNetwork.h"
#include "lua/testing/ScriptApiDriver.h"

namespace {

LUATEST::NetworkTableFixture<Golara::Network>& TheFixture()
{
    static auto* const fixture = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return new LUATEST::NetworkTableFixture<Golara::Network>;
    }();
    return *fixture;
}

} // namespace

// Made before any input: writing the seeds ends the program there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TheFixture().driver->Run(data, size);
    return 0;
}
