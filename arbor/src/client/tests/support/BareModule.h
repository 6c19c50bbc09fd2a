#pragma once

// A client module as the program starts it, with only what its start needs
// (its configuration, the XML layer and the engine) over a counting renderer:
// shared by the module tests' fixture and the fuzz targets, which have no
// GoogleTest.
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/net/Network.h"

namespace ArborTest {


class DrivenRenderer : public DPY::CountingRenderer
{
public:
    DrivenRenderer() { SetDriver(new DPY::CountingDriver); }
};

// A module's initializer with only what its start needs: the test's
// configuration, the XML layer and the engine; no data, no window.
template <class Base>
class BareModuleInitializer : public Base
{
public:
    explicit BareModuleInitializer(std::string configuration) : configuration(std::move(configuration))
    {
        this->SetCommandLineArguments({"brisk"});
    }
    void RegisterComponents() override
    {
        this->RegisterComponent(new GAFTest::ConfigComponent(configuration));
        this->RegisterComponent(new GAF::XmlInitializer);
        this->RegisterComponent(new GAF::GameEngineInitializer);
    }

private:
    std::string configuration;
};

// The same module with the engine class a test makes in place of the module's
// own (one that records or stubs what the test looks at).
template <class Base, class Engine>
class BareEngineModuleInitializer : public BareModuleInitializer<Base>
{
public:
    using BareModuleInitializer<Base>::BareModuleInitializer;
    GAF::GameEngine* CreateGameEngine() override { return new Engine(*this); }
};

// Makes the initializer with the configuration file it holds.
template <class Initializer>
class BareModuleFactory : public GAF::InitializerFactory
{
public:
    GAF::GameInitializer* Create() override { return new Initializer(configuration); }
    std::string configuration;
};

// What a module's start needs around it: the network layer (once a
// process), a counting renderer and the GUI's textures.
inline GUI::TextureHandler* PrepareModuleStart()
{
    static const bool networkStarted = [] {
        NET::Initialize();
        return true;
    }();
    (void)networkStarted;
    DPY::Core::GetInstance()->SetRenderer(new DrivenRenderer);
    return GUI::TextureHandler::GetInstance();
}

// Starts the factory's module under `name` with a configuration naming an
// unreachable server, written to a new scratch folder; its engine, or null.
template <class Factory>
GAF::GameEngine* StartBareModule(const char* name, Factory& factory)
{
    PrepareModuleStart();
    char scratch[] = "/tmp/lumen-module-XXXXXX";
    if (!mkdtemp(scratch))
        return nullptr;
    factory.configuration = std::string(scratch) + "/brisk.cfg";
    std::ofstream(factory.configuration) << "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n";
    return GAFTest::StartModule(name, factory);
}

} // namespace ArborTest
