#pragma once

#include <string>
#include <utility>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/gaf/Starter.h"

namespace GAFTest {

// Reads the test's configuration file and its [Server] section, as the base
// component does in the program.
class ConfigComponent : public GAF::InitializableComponent
{
public:
    explicit ConfigComponent(std::string path) : InitializableComponent(0), path(std::move(path)) {}
    const char* GetName() const override { return "TestConfig"; }
    bool Initialize(GAF::GameInitializer& initializer) override
    {
        return initializer.GetOptions().Load(path) && initializer.GetServerConfig().Initialize(initializer);
    }

private:
    std::string path;
};

// A module with nothing to start: switching to it ends the module a test ran.
class EmptyInitializer : public GAF::GameInitializer
{
public:
    EmptyInitializer() { SetCommandLineArguments({"brisk"}); }
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
    void RegisterComponents() override {}
};

class EmptyFactory : public GAF::InitializerFactory
{
public:
    GAF::GameInitializer* Create() override { return new EmptyInitializer; }
};

// The module of that factory started by the starter, as the program starts
// one; its engine (null when it made none).
inline GAF::GameEngine* StartModule(const std::string& name, GAF::InitializerFactory& factory)
{
    GAF::Starter& starter = GAF::Starter::Instance();
    starter.RegisterInitializerFactory(name, &factory);
    starter.SetNextInitializer(name);
    starter.SwitchInitializerIfNeeded();
    return GAF::GameEngine::GetCurrent();
}

// Ends the running module.
inline void EndModule()
{
    static EmptyFactory empty;
    StartModule("TestEmpty", empty);
}

} // namespace GAFTest
