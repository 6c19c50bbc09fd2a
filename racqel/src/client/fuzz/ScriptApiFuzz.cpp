// What scripts can hand the tennis module: every function of the tables the
// module registers as the program starts it ("GameEngine" with the agents'
// CreateAgent, InitHsm and DeleteAgent and its "Network", "Match" with its
// rules and score, the trajectories, events and dispatcher), and of the
// tennis level's component once a tennis level is loaded, as the shipped
// sample finds them; called with arguments from the bytes (hostile numbers,
// tables holding them, metatables that raise or re-enter, other objects'
// tables and userdata as self and as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <log4cxx/logger.h>

#include "racqel/src/client/RacqelGameEngine.h"
#include "racqel/src/client/RacqelInitializer.h"
#include "arbor/src/client/tests/support/BareModule.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/testing/ScriptApiDriver.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Symbol.h"

namespace {

using TennisFactory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Racqel::Initializer>>;

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        auto* const engine = dynamic_cast<Racqel::GameEngine*>(ArborTest::StartBareModule("Racqel", factory));
        if (!engine)
            std::abort();
        // The level engine's post-load step makes the tennis level's component.
        LSD::LevelEngine& levels = *engine->GetLevelEngine();
        levels.ClearLevel();
        levels.GetCurrentLevel()->SetAttribute(SYS::Symbol::FromCString("LevelType"),
                                               SYS::Symbol::FromCString("Tennis").GetIndex());
        levels.PostLoadLevelGlobalInitializations();
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        driver = new LUATEST::ScriptApiDriver(state, LUATEST::RegisteredGlobalTables(state->GetCState()));
        LUATEST::ListWhenAsked(*driver);
        LUATEST::WriteSeedsWhenAsked(*driver);
    }

    TennisFactory factory;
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
