/*
 * Starts the ski module from a temporary configuration file and drives it with Lua text, so a test
 * can act as the scripts do and then inspect the engine. Start has to come first, since the Lua
 * helpers work on the global state. They hand their answer back through the Lua global result,
 * which each call overwrites. CurrentLevel and Add put elements into the engine's level.
 */
#pragma once

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace AlpenaTest {

using EngineFactory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Alpena::Initializer>>;

// The ski module started over the null renderer, with Lua helpers and a
// level to put elements in.
class EngineFixture : public ArborTest::ModuleFixture
{
protected:
    Alpena::GameEngine& Start()
    {
        // Static, so the factory outlives this call and serves a second Start in the same test.
        // The configuration path is set anew each time, because each fixture has its own dir.
        static EngineFactory factory;
        factory.configuration = dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        auto* const engine = dynamic_cast<Alpena::GameEngine*>(GAFTest::StartModule("AlpenaTest", factory));
        // The cast gives null for a null result as well as for a module of another type.
        if (!engine)
            throw std::runtime_error("the ski module did not start");
        return *engine;
    }
    std::string Eval(const std::string& expression)
    {
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        // A Lua error fails the test here but does not stop it: the next line still runs and reads
        // what result then holds.
        EXPECT_EQ(state->DoString(("result = tostring(" + expression + ")").c_str()), 0) << expression;
        return state->GetGlobal("result").GetString();
    }
    // The error text of a chunk that must fail.
    std::string Error(const std::string& code)
    {
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        // The newline before end keeps a trailing Lua comment in code from swallowing it. If the
        // chunk raises nothing, e is nil and the returned text is "nil".
        const std::string wrapped = "local ok, e = pcall(function() " + code + "\n end) result = tostring(e)";
        EXPECT_EQ(state->DoString(wrapped.c_str()), 0) << code;
        return state->GetGlobal("result").GetString();
    }
    // Uses the same pcall wrapper as Error, but expects no error: result must be 'nil', so a chunk
    // that returns a value fails too. A failed ASSERT_EQ leaves only this helper, and the calling
    // test goes on.
    void Run(const std::string& code)
    {
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        const std::string wrapped = "local ok, e = pcall(function() " + code + "\n end) result = tostring(e)";
        ASSERT_EQ(state->DoString(wrapped.c_str()), 0) << code;
        EXPECT_EQ(state->DoString("assert(result == 'nil')"), 0) << code << ": " << state->GetGlobal("result").GetString();
    }

    LSD::Level& CurrentLevel(Alpena::GameEngine& engine)
    {
        LSD::LevelEngine& levels = *engine.GetLevelEngine();
        // The dereference below relies on ClearLevel leaving a current level behind.
        if (!levels.GetCurrentLevel())
            levels.ClearLevel();
        return *levels.GetCurrentLevel();
    }
    // An element of the level (which owns it) under that name, also the
    // Lua global of the same name when it is a valid one.
    template <class Element>
    Element& Add(Alpena::GameEngine& engine, Element* element, const std::string& name, const std::string& global = "")
    {
        LSD::Level& level = CurrentLevel(engine);
        element->SetElementName(name);
        element->SetLevel(&level);
        // Chosen at compile time from the static type of the pointer, so an agent passed as a
        // plain element pointer would go in as an object.
        if constexpr (std::is_base_of_v<LSD::Agent, Element>)
            level.AddAgent(element);
        else
            level.AddObject(element);
        // Only the global argument sets a Lua global; with name alone the scripts get none.
        if (!global.empty())
            LUA::GetGlobalState()->GetGlobals().SetObject(global.c_str(), element->GetLuaObject(LUA::GetGlobalState()));
        return *element;
    }

    TST::TempDir dir;
    TST::LogCapture log;
};

} // namespace AlpenaTest
