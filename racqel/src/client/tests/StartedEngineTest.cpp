// The tennis engine started by the starter as the program starts a module
// (over the null renderer): what its start leaves for the scripts and which
// levels get the physics loop.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "client/RacqelGameEngine.h"
#include "client/RacqelInitializer.h"
#include "client/RacqelLevelComponent.h"
#include "common/TrajectoryManager.h"
#include "dpy/Core.h"
#include "dpy/CountingRenderer.h"
#include "dpy/Driver.h"
#include "gaf/GameEngineComponent.h"
#include "gaf/InitializerFactory.h"
#include "gaf/ServerConfigComponent.h"
#include "gaf/StandardComponents.h"
#include "gaf/Starter.h"
#include "gui/TextureHandler.h"
#include "gui/WindowHandler.h"
#include "hsm/Dictionary.h"
#include "lsd/Level.h"
#include "lsd/LevelEngine.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaState.h"
#include "net/Network.h"
#include "onlineframework/OnlineClient.h"
#include "sys/Symbol.h"
#include "testsupport/TempDir.h"

namespace {

// The configuration file and its [Server] section, as the base component
// reads them in the program.
class ConfigComponent : public GAF::InitializableComponent
{
public:
    explicit ConfigComponent(std::string path) : InitializableComponent(0), path(std::move(path)) {}
    const char* GetName() const override { return "TennisTestConfig"; }
    bool Initialize(GAF::GameInitializer& initializer) override
    {
        return initializer.GetOptions().Load(path) && initializer.GetServerConfig().Initialize(initializer);
    }

private:
    std::string path;
};

// The tennis module with only what its start needs: no data, no window.
class TestInitializer : public Racqel::Initializer
{
public:
    explicit TestInitializer(std::string configuration) : configuration(std::move(configuration))
    {
        SetCommandLineArguments({"brisk"});
    }
    void RegisterComponents() override
    {
        RegisterComponent(new ConfigComponent(configuration));
        RegisterComponent(new GAF::XmlInitializer);
        RegisterComponent(new GAF::GameEngineInitializer);
    }

private:
    std::string configuration;
};

class TestFactory : public GAF::InitializerFactory
{
public:
    GAF::GameInitializer* Create() override { return new TestInitializer(configuration); }
    std::string configuration;
};

class NothingInitializer : public GAF::GameInitializer
{
public:
    NothingInitializer() { SetCommandLineArguments({"brisk"}); }
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
    void RegisterComponents() override {}
};

class NothingFactory : public GAF::InitializerFactory
{
public:
    GAF::GameInitializer* Create() override { return new NothingInitializer; }
};

class CountingRenderer : public DPY::CountingRenderer
{
public:
    CountingRenderer() { SetDriver(new DPY::CountingDriver); }
};

class StartedEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool networkStarted = [] {
            NET::Initialize();
            return true;
        }();
        (void)networkStarted;
        DPY::Core::GetInstance()->SetRenderer(new CountingRenderer);
        textures = GUI::TextureHandler::GetInstance();
    }
    void TearDown() override
    {
        GAF::Starter& starter = GAF::Starter::Instance();
        static NothingFactory nothing;
        starter.RegisterInitializerFactory("TennisTestNothing", &nothing);
        starter.SetNextInitializer("TennisTestNothing");
        starter.SwitchInitializerIfNeeded();
        LUA::DestroyGlobalState();
        if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
            gui->RegisterLuaMethods(nullptr);
        GUI::TextureHandler::ReleaseInstance();
        DPY::Core::ReleaseInstance();
        if (OnlineFramework::OnlineClient::PeekInstance())
            OnlineFramework::OnlineClient::ReleaseInstance();
    }

    Racqel::GameEngine& Start()
    {
        static TestFactory factory;
        factory.configuration = dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        GAF::Starter& starter = GAF::Starter::Instance();
        starter.RegisterInitializerFactory("TennisTest", &factory);
        starter.SetNextInitializer("TennisTest");
        starter.SwitchInitializerIfNeeded();
        auto* const engine = dynamic_cast<Racqel::GameEngine*>(GAF::GameEngine::GetCurrent());
        if (!engine)
            throw std::runtime_error("the tennis module did not start");
        return *engine;
    }
    bool IsTable(const std::string& expression)
    {
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        EXPECT_EQ(state->DoString(("result = type(" + expression + ") == 'table'").c_str()), 0) << expression;
        return state->GetGlobal("result").GetBoolean();
    }

    TST::TempDir dir;
    GUI::TextureHandler* textures = nullptr;
};

TEST_F(StartedEngineTest, TheStartLeavesTheDictionaryTablesAndTheTennisLevelsLoop)
{
    HSM::Dictionary::GetInstance()->Clear();
    HSM::Dictionary::GetInstance()->AddName("Skier");
    Racqel::GameEngine& engine = Start();
    HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
    EXPECT_EQ(dictionary->GetVersion(), 1u);
    EXPECT_EQ(dictionary->GetIndex("Referee"), 1u);
    EXPECT_EQ(dictionary->GetIndex("master_Avatar_4"), 10u);
    HSM::Dictionary::ReleaseInstance();
    HSM::Dictionary::ReleaseInstance();

    EXPECT_TRUE(IsTable("GameEngine.Network"));
    EXPECT_TRUE(IsTable("TrajectoryManager"));
    EXPECT_TRUE(IsTable("Event"));
    ASSERT_NE(engine.GetTrajectoryManager(), nullptr);
    EXPECT_EQ(engine.GetTrajectoryManager()->GetEventDefManager(), &engine.GetEventDefManager());

    // The level engine's post-load step makes the components of the level.
    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    const SYS::Symbol levelType = SYS::Symbol::FromCString("LevelType");
    levels.ClearLevel();
    levels.GetCurrentLevel()->SetAttribute(levelType, SYS::Symbol::FromCString("City").GetIndex());
    levels.PostLoadLevelGlobalInitializations();
    EXPECT_EQ(levels.GetCurrentLevel()->GetComponent(Racqel::RacqelLevelComponent::Name()), nullptr);
    levels.ClearLevel();
    levels.GetCurrentLevel()->SetAttribute(levelType, SYS::Symbol::FromCString("Tennis").GetIndex());
    levels.PostLoadLevelGlobalInitializations();
    EXPECT_NE(levels.GetCurrentLevel()->GetComponent(Racqel::RacqelLevelComponent::Name()), nullptr);
    EXPECT_TRUE(IsTable("universe.Level.Components.RacqelLevelComponent"));
}

} // namespace
