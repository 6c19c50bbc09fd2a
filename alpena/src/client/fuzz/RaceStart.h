/*
 * Brings up a complete ski module inside a test process. StartRace prepares the network and a
 * counting renderer, writes a configuration into a new scratch directory, and starts the module
 * through a factory whose initializer registers the components. The Lua script runs last, because
 * it changes tables that exist only once the module is up.
 */
#pragma once

// The ski module as the program starts it (null renderer, unbound server),
// with the scripts' callbacks quietened: shared by the module's fuzz targets.
#include <cstdlib>
#include <fstream>
#include <string>

#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaInitializer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"

namespace AlpenaFuzz {

// Each assignment needs as many values as names, since Lua sets the names left over to nil and a
// later call to one would fail.
inline const char* const kRaceScript =
    "local N = GameEngine.Network\n"
    "local quiet = function() end\n"
    "N.OnGameStartReceived, N.OnFallReceived, N.OnGateReceived, N.OnResultReceived = quiet, quiet, quiet, quiet\n"
    "N.OnRaceTimeout, N.OnStartLoadReceived, N.OnIngameStatus = quiet, quiet, quiet\n"
    "SetRemoteAgentState = quiet\n"
    "function Alpena.OnPlayerFall() return true end\n"
    "function GetRecoveryTime() return 1000 end\n"
    "Alpena.Sound = { OnFrontFall = quiet, OnBackFall = quiet, OnLowSpeedFall = quiet }\n";

class RaceInitializer : public Alpena::Initializer
{
public:
    explicit RaceInitializer(std::string configuration) : configuration(std::move(configuration))
    {
        SetCommandLineArguments({"brisk"});
    }
    void RegisterComponents() override
    {
        RegisterComponent(new GAFTest::ConfigComponent(configuration));
        RegisterComponent(new GAF::XmlInitializer);
        RegisterComponent(new GAF::GameEngineInitializer);
    }

private:
    std::string configuration;
};

class RaceFactory : public GAF::InitializerFactory
{
public:
    // The initializer gets its own copy of the path, so the path must be set before the module
    // starts; a later change does not reach it.
    GAF::GameInitializer* Create() override { return new RaceInitializer(configuration); }
    std::string configuration;
};

class Renderer : public DPY::CountingRenderer
{
public:
    Renderer() { SetDriver(new DPY::CountingDriver); }
};

// Starts the module under `name`; aborts when it does not start.
inline Alpena::GameEngine* StartRace(RaceFactory& factory, const char* name)
{
    NET::Initialize();
    DPY::Core::GetInstance()->SetRenderer(new Renderer);
    // A writable array, because mkdtemp replaces the X's in place.
    char scratch[] = "/tmp/alpena-fuzz-XXXXXX";
    if (!mkdtemp(scratch))
        std::abort();
    factory.configuration = std::string(scratch) + "/brisk.cfg";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // module starts.
    std::ofstream(factory.configuration) << "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n";
    auto* const engine = dynamic_cast<Alpena::GameEngine*>(GAFTest::StartModule(name, factory));
    // The cast gives null both for no engine and for an engine of another type; the script runs
    // only when there is one.
    if (!engine || LUA::GetGlobalState()->DoString(kRaceScript) != 0)
        std::abort();
    return engine;
}

} // namespace AlpenaFuzz
