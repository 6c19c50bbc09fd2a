// One engine frame with the null renderer and no level: the fixed cost every
// frame of every module pays, with and without Lua components.
#include <string>

#include <benchmark/benchmark.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"

namespace {

// The setup nests in a fixed order: the Lua state first, then the core with its renderer, then the
// engine in an inner block. The block ends before the two releases at the bottom, so the engine is
// destroyed while the core and the Lua state still exist.
void EngineFrame(benchmark::State& benchState)
{
    const int luaComponents = static_cast<int>(benchState.range(0));
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    DPY::Core::GetInstance();
    DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
    SYS::LoopHandler::Instance().SetLoopPeriod(0);
    {
        GAFTest::EngineInitializer initializer;
        GAFTest::TestEngine engine(initializer);
        GAF::GameEngine::SetCurrent(&engine);
        engine.Initialize();
        // With an argument of 20 the script registers 20 components whose compute functions all
        // raise one global counter. With 0 the Lua loop runs from 1 to 0, which is no pass at all,
        // and leaves the bare engine to measure.
        const std::string code = "counter = 0\nfor i = 1, " + std::to_string(luaComponents) +
                                 " do\n"
                                 "  local c = GameEngine.Components:Create()\n"
                                 "  c:SetCompute(function() counter = counter + 1 end)\n"
                                 "  c:SetHandleEvents(function() end)\n"
                                 "  c:Register()\n"
                                 "end";
        if (state->DoString(code.c_str()) != 0)
            benchState.SkipWithError("component script failed");
        // Time is taken inside this loop alone, so creating the components is not counted. After
        // SkipWithError the loop makes no pass.
        for (auto _ : benchState)
            engine.Update();
        benchState.counters["components"] = luaComponents;
        // Cleared while the engine is still alive, so that the current engine does not point at a
        // destroyed local.
        GAF::GameEngine::SetCurrent(nullptr);
    }
    DPY::Core::ReleaseInstance();
    LUA::DestroyGlobalState();
}
BENCHMARK(EngineFrame)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    SYS::GarbageCollector::Initialize();
    if (!SYS::Log::IsInitialized())
        SYS::Log::InitializeLogger();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
