// What scripts can hand the city module: every function of the tables the
// module registers when the program starts it ("GameEngine" with the city's
// and the client core's methods, "Client" and the hub's tables, the GUI's and
// the script kit's own), called with arguments from the bytes (hostile
// numbers, strings, other objects' tables and userdata as self and as
// arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <log4cxx/logger.h>

#include "arbor/src/client/tests/support/BareModule.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/testing/ScriptApiDriver.h"
#include "platform/luaplus/LuaState.h"
#include "arbor/src/quillon/GameEngine.h"
#include "arbor/src/quillon/Initializer.h"

namespace {

using CityFactory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Quillon::Initializer>>;

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        if (!dynamic_cast<Quillon::GameEngine*>(ArborTest::StartBareModule("Quillon", factory)))
            std::abort();
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        driver = new LUATEST::ScriptApiDriver(state, LUATEST::RegisteredGlobalTables(state->GetCState()));
        LUATEST::ListWhenAsked(*driver);
        LUATEST::WriteSeedsWhenAsked(*driver);
    }

    CityFactory factory;
    LUATEST::ScriptApiDriver* driver = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* const fixture = new Fixture;
    return *fixture;
}

} // namespace

// The start is made here, before any input: on a loaded machine it would
// otherwise count against the first input's time limit.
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
