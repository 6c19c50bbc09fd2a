#pragma once

#include <stdexcept>
#include <string>

#include "sledra/src/client/SledraGameEngine.h"
#include "sledra/src/client/SledraInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace SledraTest {

// The bobsleigh module started as the program starts one, over the null
// renderer, with a way to run script code in its global state.
class ModuleFixture : public ArborTest::ModuleFixture
{
protected:
    using Factory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Sledra::Initializer>>;

    Sledra::GameEngine& StartModule(const char* name)
    {
        static Factory factory;
        factory.configuration = dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        auto* const engine = dynamic_cast<Sledra::GameEngine*>(GAFTest::StartModule(name, factory));
        if (!engine)
            throw std::runtime_error("the bobsleigh module did not start");
        return *engine;
    }
    // The error of the code, empty when it ran.
    std::string Run(const std::string& code)
    {
        lua_State* const L = LUA::GetGlobalState()->GetCState();
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }

    TST::TempDir dir;
    TST::LogCapture log;
};

} // namespace SledraTest
