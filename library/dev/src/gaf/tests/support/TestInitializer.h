#pragma once

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/gaf/BaseInitializer.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/InitializableComponent.h"

namespace GAFTest {

// An initializer whose components the test chooses; the command line is
// given, never the test program's own.
class TestInitializer : public GAF::GameInitializer
{
public:
    explicit TestInitializer(const std::vector<std::string>& arguments = {"brisk"})
    {
        SetCommandLineArguments(arguments);
    }
    // A test that never releases the components still gives back the
    // sound manager it took, which would outlive it otherwise.
    // The localization component sets the process's locale: the next tests
    // find the one a program starts with.
    ~TestInitializer() override
    {
        GetSoundComponent().Release();
        std::setlocale(LC_ALL, "C");
    }

    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
    void RegisterComponents() override
    {
        if (registerHook)
            registerHook(*this);
    }

    // Registers it as the base component, as the standard list does.
    void RegisterBase(GAF::BaseInitializer* base)
    {
        baseComponent = base;
        RegisterComponent(base);
    }

    std::function<void(TestInitializer&)> registerHook;
};

// The framework's engine in its null state, for tests of the framework and
// of the libraries over it.
class TestEngine : public GAF::GameEngine
{
public:
    using GAF::GameEngine::GameEngine;
    GAF::State& GetMenuState() override { return menuState; }

private:
    GAF::MenuState menuState;
};

// A test initializer whose module runs the null engine.
class EngineInitializer : public TestInitializer
{
public:
    using TestInitializer::TestInitializer;
    GAF::GameEngine* CreateGameEngine() override { return new TestEngine(*this); }
};

// Writes what happens to it into a shared journal: "read A", "init A", "release A".
class RecordingComponent : public GAF::InitializableComponent
{
public:
    RecordingComponent(const std::string& name, uint32_t priority, std::vector<std::string>& journal,
                       bool succeeds = true)
        : InitializableComponent(priority), name(name), journal(journal), succeeds(succeeds)
    {
    }

    const char* GetName() const override { return name.c_str(); }
    bool Initialize(GAF::GameInitializer&) override
    {
        journal.push_back("init " + name);
        return succeeds;
    }
    void Release() override { journal.push_back("release " + name); }
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override
    {
        description.add_options()((name + "-option").c_str(), boost::program_options::value<std::string>(), "");
    }
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override
    {
        const std::string option = name + "-option";
        journal.push_back("read " + name +
                          (variables.count(option) ? " " + variables[option].as<std::string>() : std::string()));
    }

private:
    std::string name;
    std::vector<std::string>& journal;
    bool succeeds;
};

} // namespace GAFTest
