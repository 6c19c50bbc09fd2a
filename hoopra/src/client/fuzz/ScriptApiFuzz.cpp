// What scripts can hand the basketball module: every function of "GameEngine.Network"
// as the module's network registers it, called with arguments from the bytes
// (hostile numbers, strings, other objects' tables and userdata as self and
// as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <log4cxx/logger.h>

#include "client/HoopraNetwork.h"
#include "lua/testing/ScriptApiDriver.h"
#include "luaplus/LuaState.h"

namespace {

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        // Unbound: what the scripts send goes nowhere.
        network.CreateLuaNetworkTable(lua);
        driver = new LUATEST::ScriptApiDriver(lua, {"GameEngine"});
        if (std::getenv("SCRIPT_API_FUZZ_LIST")) {
            for (const auto& name : driver->FunctionNames())
                std::printf("%s\n", name.c_str());
            std::printf("%zu functions, %zu object tables\n", driver->FunctionCount(), driver->ObjectCount());
        }
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Hoopra::Network network;
    LUATEST::ScriptApiDriver* driver = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    fixture->driver->Run(data, size);
    return 0;
}
