// Choosing the start game, switching initializers between frames and the
// exit codes that end the program.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/gaf/tests/support/ScopedStarter.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

class FailingComponent : public GAF::InitializableComponent
{
public:
    const char* GetName() const override { return "Failing"; }
    bool Initialize(GAF::GameInitializer&) override { return false; }
};

// The XML layer and the engine only, so a start needs no data directory.
class ModuleInitializer : public GAFTest::EngineInitializer
{
public:
    explicit ModuleInitializer(bool fail) : fail(fail) { SetCommandLineArguments({"brisk"}); }
    void RegisterComponents() override
    {
        if (fail)
            RegisterComponent(new FailingComponent);
        RegisterComponent(new GAF::XmlInitializer);
        RegisterComponent(new GAF::GameEngineInitializer);
    }

private:
    bool fail;
};

class ModuleFactory : public GAF::InitializerFactory
{
public:
    explicit ModuleFactory(bool fail = false) : fail(fail) {}
    GAF::GameInitializer* Create() override { return new ModuleInitializer(fail); }

private:
    bool fail;
};

GAF::Starter& RegisteredStarter()
{
    GAF::Starter& starter = GAF::Starter::Instance();
    static ModuleFactory good;
    static ModuleFactory failing(true);
    starter.RegisterInitializerFactory("TestQuillon", &good);
    starter.RegisterInitializerFactory("TestGolara", &good);
    starter.RegisterInitializerFactory("TestBroken", &failing);
    return starter;
}

void SwitchTo(const std::string& name)
{
    GAF::Starter& starter = RegisteredStarter();
    starter.SetNextInitializer(name);
    starter.SwitchInitializerIfNeeded();
}

TEST(StarterTest, UnknownNamesAreIgnoredAndTheLaterRequestWins)
{
    GAFTest::ScopedStarter scoped;
    TST::LogCapture capture;
    GAF::Starter& starter = RegisteredStarter();
    starter.SetNextInitializer("TestGolara");
    starter.SetNextInitializer("Nope");
    EXPECT_TRUE(capture.Contains("Requesting unknown game initializer (Nope), ignoring", "ERROR", "Quarrow.GAF"));
    EXPECT_EQ(starter.GetNextInitializer(), "TestGolara");
    starter.SetNextInitializer("TestQuillon");
    EXPECT_EQ(starter.GetNextInitializer(), "TestQuillon");
}

TEST(StarterTest, StartGameComesFromTheEnvironment)
{
    const struct
    {
        const char* value;
        const char* expected;
        bool logged;
    } rows[] = {
        {nullptr, "TestQuillon", false},
        {"TestGolara", "TestGolara", false},
        {"Nope", "TestQuillon", true},
        {"", "TestQuillon", true},
    };
    GAFTest::ScopedStarter scoped;
    TST::TempDir dir;
    TST::ScopedCurrentDir inside(dir.Path());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        TST::ScopedEnv env("Brisk_START_GAME", row.value);
        TST::LogCapture capture;
        GAF::Starter& starter = RegisteredStarter();
        starter.SetNextInitializer("TestQuillon");
        starter.SelectStartGame();
        EXPECT_EQ(starter.GetNextInitializer(), row.expected);
        const std::string line =
            std::string("Requesting unknown game initializer (") + (row.value ? row.value : "") + "), ignoring";
        EXPECT_EQ(capture.Contains(line, "ERROR"), row.logged);
    }
}

// At a module switch the engine's cameras go with it; the next
// initializer's splash draws before any load state could set a camera.
TEST(StarterTest, ShuttingTheEngineDownLeavesTheDriverOnItsOwnCamera)
{
    LUA::CreateGlobalState();
    DPY::Core::GetInstance()->SetRenderer(new DPY::CountingRenderer);
    DPY::AbstractDriver* const driver = GAFTest::CurrentDriver();
    ASSERT_NE(nullptr, driver);
    GAFTest::EngineInitializer initializer;
    GAF::GameEngine* const engine = new GAFTest::TestEngine(initializer);
    GAF::GameEngine::SetCurrent(engine);
    engine->Initialize();
    SPM::CameraNode scene; // stands for a camera of the engine's level
    driver->SetCamera(&scene);
    GAF::ShutDownGameEngine(false);
    EXPECT_EQ(nullptr, GAF::GameEngine::GetCurrent());
    EXPECT_EQ(&driver->GetDefaultCamera(), driver->GetCamera());
    DPY::Core::ReleaseInstance();
    LUA::DestroyGlobalState();
}

TEST(StarterDeathTest, SecondSwitchCleansTheOldGameAndExitEndsWithZero)
{
    EXPECT_EXIT(
        {
            TST::ScopedEnv env("Brisk_START_GAME", "TestQuillon");
            RegisteredStarter().PrepareFirstInitializer();
            if (!GAF::GameEngine::GetCurrent())
                _exit(3);
            SwitchTo("TestGolara");
            if (!GAF::GameEngine::GetCurrent())
                _exit(4);
            SwitchTo("Exit");
        },
        ::testing::ExitedWithCode(0),
        "Switching initializer \\(TestQuillon\\).*Switching initializer \\(TestGolara\\).*Game cleaned. Number of disappearing links: [0-9]+.*"
        "Switching initializer \\(Exit\\).*Exiting with code 0");
}

TEST(StarterDeathTest, LaterSwitchThatLeavesNoEngineEndsWithOne)
{
    EXPECT_EXIT(
        {
            SwitchTo("TestQuillon");
            RegisteredStarter().SetNextInitializer("TestBroken");
            GAF::Loop();
            _exit(5);
        },
        ::testing::ExitedWithCode(1), "Could not initialize component Failing.*Exiting with code 1");
}

// DataDir is relative to the directory where starter.cfg was found.
TEST(StarterDeathTest, DataDirectoryOfTheModuleSection)
{
    TST::TempDir dir;
    dir.WriteFile("start/starter.cfg", "[General]\n\n[TestGolara]\nDataDir = ../sibling\n");
    dir.MakeDir("sibling");
    const std::string expected = dir.Join("sibling");
    EXPECT_EXIT(
        {
            TST::ScopedCurrentDir inside(dir.Join("start"));
            TST::ScopedEnv env("Brisk_START_GAME", "TestGolara");
            GAF::Starter& starter = RegisteredStarter();
            starter.SelectStartGame();
            starter.SwitchInitializerIfNeeded();
            char buffer[4096];
            const std::string now = getcwd(buffer, sizeof(buffer)) ? buffer : "";
            _exit(now.size() >= 8 && now.compare(now.size() - 8, 8, "/sibling") == 0 ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(StarterDeathTest, MissingDataDirectoryIsNamed)
{
    TST::TempDir dir;
    dir.WriteFile("start/starter.cfg", "[General]\n\n[TestGolara]\nDataDir = ../nowhere\n");
    EXPECT_EXIT(
        {
            TST::ScopedCurrentDir inside(dir.Join("start"));
            TST::ScopedEnv env("Brisk_START_GAME", "TestGolara");
            GAF::Starter& starter = RegisteredStarter();
            starter.SelectStartGame();
            starter.SwitchInitializerIfNeeded();
            _exit(GAF::GameEngine::GetCurrent() ? 7 : 8);
        },
        ::testing::ExitedWithCode(7),
        "\\[ERROR GAF\\] - DataDir '\\.\\./nowhere' of \\[TestGolara\\] in starter\\.cfg names no folder \\(.*/\\.\\./nowhere\\)");
}

} // namespace
