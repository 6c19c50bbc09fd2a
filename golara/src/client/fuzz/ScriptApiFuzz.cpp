// What scripts can hand the soccer module: every function of "GameEngine.Network"
// as the module's network registers it, called with arguments from the bytes
// (hostile numbers, strings, other objects' tables and userdata as self and
// as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "golara/src/client/GolaraNetwork.h"
#include "library/dev/src/lua/testing/ScriptApiDriver.h"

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

LUATEST_SCRIPT_API_FUZZ_ENTRIES(TheFixture)
