#pragma once

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace GAFTest {

// The current renderer's display driver; a renderer that has none is
// initialised first (no window).
inline DPY::AbstractDriver* CurrentDriver()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return nullptr;
    static DPY::Screen screen;
    if (!renderer->GetDriver())
        renderer->Initialize(nullptr, screen);
    return renderer->GetDriver();
}

// An initialized engine of the least module, current, with the global Lua
// state; Run executes a chunk and fails the test on a Lua error.
class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        core = DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        engine = new GAFTest::TestEngine(initializer);
        GAF::GameEngine::SetCurrent(engine);
        engine->Initialize();
    }

    void TearDown() override
    {
        GAF::GameEngine::SetCurrent(nullptr);
        delete engine;
        DPY::Core::ReleaseInstance();
        LUA::DestroyGlobalState();
    }

    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }
    // The Lua error text of a chunk that must fail; empty when it succeeds.
    std::string Fail(const std::string& code)
    {
        Run("failOk, failError = pcall(function() " + code + " end)");
        return Global("failOk").GetBoolean() ? std::string() : Text("failError");
    }

    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }
    double Number(const char* name) { return Global(name).GetNumber(); }
    std::string Text(const char* name) { return Global(name).ToString(); }
    GUI::RootHandler& Roots() { return GUI::WindowHandler::PeekInstance()->GetRootHandler(); }

    GAFTest::EngineInitializer initializer;
    LuaPlus::LuaState* state = nullptr;
    DPY::Core* core = nullptr;
    GAF::GameEngine* engine = nullptr;
};

} // namespace GAFTest
