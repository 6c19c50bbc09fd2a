// What scripts can hand the ski module: every function of "Alpena" (the
// engine's table, with the city client's base and the multiplayer physics)
// and "GameEngine" (network, ghosts, the city's tables), as the module
// registers them when the program starts it, called with arguments from the
// bytes (hostile numbers, strings, other objects' tables and userdata as self
// and as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "alpena/src/client/fuzz/RaceStart.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/testing/ScriptApiDriver.h"

namespace {

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        engine = AlpenaFuzz::StartRace(factory, "AlpenaScriptApiFuzz");
        driver = new LUATEST::ScriptApiDriver(LUA::GetGlobalState(), {"Alpena", "GameEngine"});
        LUATEST::ListWhenAsked(*driver);
        LUATEST::WriteSeedsWhenAsked(*driver);
    }

    AlpenaFuzz::RaceFactory factory;
    Alpena::GameEngine* engine = nullptr;
    LUATEST::ScriptApiDriver* driver = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* const fixture = new Fixture;
    return *fixture;
}

} // namespace

LUATEST_SCRIPT_API_FUZZ_ENTRIES(TheFixture)
