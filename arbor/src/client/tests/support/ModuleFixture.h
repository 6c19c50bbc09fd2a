#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "dpy/Core.h"
#include "dpy/CountingRenderer.h"
#include "dpy/Driver.h"
#include "gaf/GameEngineComponent.h"
#include "gaf/GameInitializer.h"
#include "gaf/InitializerFactory.h"
#include "gaf/StandardComponents.h"
#include "gaf/tests/support/ModuleStart.h"
#include "gui/TextureHandler.h"
#include "gui/WindowHandler.h"
#include "lua/GlobalState.h"
#include "net/Network.h"
#include "onlineframework/OnlineClient.h"
#include "testsupport/TempDir.h"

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

// An interface file "IngameElements.ui" in the folder "Interface" of dir
// holding one empty widget "IngameInterface", and the initializer's
// "Interface" directory pointed at it: the next global data load finds the
// in-game interface there.
inline void WriteIngameInterface(const TST::TempDir& dir, GAF::GameInitializer& initializer)
{
    dir.WriteFile("Interface/IngameElements.ui",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"5.0\"><class>IngameElements</class>"
                  "<widget class=\"QWidget\" name=\"IngameInterface\"/></ui>\n");
    initializer.SetDirectory("Interface", dir.Join("Interface"));
}

// What a client module started in a test needs around it: the network layer,
// a counting renderer and the GUI's textures. The module started by the
// test ends after it, with its Lua state and the hub.
class ModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool networkStarted = [] {
            NET::Initialize();
            return true;
        }();
        (void)networkStarted;
        DPY::Core::GetInstance()->SetRenderer(new DrivenRenderer);
        textures = GUI::TextureHandler::GetInstance();
    }

    void TearDown() override
    {
        GAFTest::EndModule();
        // The empty module's state goes too: later tests make their own.
        LUA::DestroyGlobalState();
        // A GUI an earlier test left alive must not keep the engine's state.
        if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
            gui->RegisterLuaMethods(nullptr);
        GUI::TextureHandler::ReleaseInstance();
        DPY::Core::ReleaseInstance();
        if (OnlineFramework::OnlineClient::PeekInstance())
            OnlineFramework::OnlineClient::ReleaseInstance();
    }

    GUI::TextureHandler* textures = nullptr;
};

} // namespace ArborTest
