// What scripts can hand the tennis module: every function of
// "GameEngine.Network" and "Match" (its rules and score), as the module
// registers them, called with arguments from the bytes (hostile numbers,
// strings, other objects' tables and userdata as self and as arguments,
// released objects, re-entry).
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "client/Match.h"
#include "client/Network.h"
#include "hsm/Dictionary.h"
#include "hsm/EventDefManager.h"
#include "lua/testing/ScriptApiDriver.h"
#include "luaplus/LuaState.h"

namespace {

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        HSM::Dictionary::GetInstance()->Clear();
        HSM::Dictionary::GetInstance()->SetVersion(1);
        // Unbound: what the scripts send goes nowhere.
        network.CreateLuaNetworkTable(lua);
        network.SetMatchSource([this] { return &match; });
        match.RegisterLua(lua);
        driver = new LUATEST::ScriptApiDriver(lua, {"GameEngine", "Match"});
        LUATEST::ListWhenAsked(*driver);
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    HSM::EventDefManager manager{nullptr};
    Racqel::Network network{&manager};
    Racqel::Match match;
    LUATEST::ScriptApiDriver* driver = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    fixture->driver->Run(data, size);
    return 0;
}
