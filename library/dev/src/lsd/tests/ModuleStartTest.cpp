// A level-based module started as the client starts one: through the
// starter's initializer switch, on the null renderer, with "--nomenu" and
// "--firstlevel", until it switches to "Exit".
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/GameStates.h"
#include "library/dev/src/lsd/Initializer.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"

namespace {

// Supplies the stock game state unchanged, so the run exercises the library's own state class
// rather than a test double.
class PondFactory : public LSD::Factory
{
public:
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override
    {
        return new LSD::GameEngineGameState(levelEngine, render, parameters);
    }
};

// The factory is a member and GetFactory is virtual, so neither can be reached while the inherited
// constructor is still running; the factory first exists once the base part is complete.
class PondEngine : public LSD::GameEngine
{
public:
    using LSD::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }

private:
    PondFactory factory;
};

class PondInitializer : public LSD::Initializer
{
public:
    PondInitializer(const std::vector<std::string>& arguments, const std::string& executable)
    {
        // Both values are set in the constructor, so the initializer already carries them when
        // Create() hands it over.
        SetCommandLineArguments(arguments);
        SetExecutablePath(executable);
    }
    // The concrete type matters: the test casts the current engine to PondEngine and stops with
    // NoEngine if the cast fails.
    GAF::GameEngine* CreateGameEngine() override { return new PondEngine(*this, GetParameters()); }
};

class PondInitializerFactory : public GAF::InitializerFactory
{
public:
    // Keeps its own copies, so the argument list may be a temporary and each Create() builds an
    // initializer from the same values.
    PondInitializerFactory(std::vector<std::string> arguments, std::string executable)
        : arguments(std::move(arguments)), executable(std::move(executable))
    {
    }
    GAF::GameInitializer* Create() override { return new PondInitializer(arguments, executable); }

private:
    std::vector<std::string> arguments;
    std::string executable;
};

// Exit codes of the child: 0 only through the "Exit" switch.
enum Failure
{
    // No value here is 0, so a step that fails cannot be mistaken for the expected exit, and the
    // status tells which step it was.
    NoEngine = 3,
    NeverInTheGameState = 4,
    WrongLevel = 5,
    ExitReturned = 6
};

// The block inside EXPECT_EXIT runs in a child process. The starter, the current engine and the
// environment variables it changes there never reach the other tests of this binary.
TEST(ModuleStartDeathTest, NoMenuAndFirstLevelRunTheGameStateUntilTheExitSwitch)
{
    TST::TempDir dir;
    // The configuration names a first level that has no file here, so ending up in Pond shows that
    // "--firstlevel" wins over the configured value.
    dir.WriteFile("data/brisk.cfg", "[General]\nTitle=Lumen\nFirstLevel=Elsewhere\n");
    dir.WriteFile("data/Levels/Pond.lvl", "<level/>");
    const std::string executable = dir.WriteFile("install/LumenfieldPark", "");
    // The exit skips the file appenders' flush: the lines go to the error stream.
    const std::string loggerConfig = dir.WriteFile("logger.cfg", "log4j.rootLogger=INFO, E\n"
                                                                 "log4j.appender.E=org.apache.log4j.ConsoleAppender\n"
                                                                 "log4j.appender.E.Target=System.err\n"
                                                                 "log4j.appender.E.layout=org.apache.log4j.PatternLayout\n"
                                                                 "log4j.appender.E.layout.ConversionPattern=%p %c %m%n\n");
    PondInitializerFactory factory({"brisk", "--datadir=" + dir.Join("data"), "--passphrase=" LUMEN_LAUNCH_PASSPHRASE,
                                    "--nosound", "--render-api=null", "--nomenu", "--firstlevel=Pond"},
                                   executable);
    // Passing takes both exit status 0 and the three log messages on the error stream in the order
    // of the pattern.
    EXPECT_EXIT(
        {
            TST::ScopedEnv language("LANG", "C");
            TST::ScopedEnv logging("BriskLOGGERCFG", loggerConfig.c_str());
            TST::WindowPumpHost::Install();
            TST::ScopedEnv game("Brisk_START_GAME", "TestPond");
            GAF::Starter& starter = GAF::Starter::Instance();
            starter.RegisterInitializerFactory("TestPond", &factory);
            starter.PrepareFirstInitializer();
            auto* const engine = dynamic_cast<PondEngine*>(GAF::GameEngine::GetCurrent());
            if (!engine)
                _exit(NoEngine);
            int gameFrames = 0;
            for (int i = 0; i < 2000 && gameFrames < 5; ++i) {
                // The loop is bounded so that a start that never reaches the game state ends with
                // its own exit code instead of hanging. Five frames in that state are needed, not
                // necessarily in a row, within 2000 turns.
                GAF::Loop();
                // Compares addresses: a frame counts if the current state is the very object the
                // engine holds as its game state.
                if (&engine->GetCurrentState() == engine->GetGameState())
                    ++gameFrames;
            }
            if (gameFrames < 5)
                _exit(NeverInTheGameState);
            const LSD::Level* const level = engine->GetLevelEngine()->GetCurrentLevel();
            if (!level || level->GetName() != "Pond")
                _exit(WrongLevel);
            starter.SetNextInitializer("Exit");
            starter.SwitchInitializerIfNeeded();
            _exit(ExitReturned);
        },
        ::testing::ExitedWithCode(0),
        "INFO Quarrow.LSD Application initialized.*Switching initializer \\(Exit\\).*Exiting with code 0");
}

} // namespace
