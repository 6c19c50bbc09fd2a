/*
 * Starts the configuration and Lua components and reads the globals that the scripts leave behind.
 * Start() writes brisk.cfg, enters the data directory and runs the initializer, which executes
 * brisk.lua and any script named on the command line. Scripts come from plain files or from a
 * volume. The Lua state is global and outlives the initializer, so the tests can inspect it after
 * the start, and TearDown() destroys it together with the file system settings.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

using GAFTest::TestInitializer;

namespace {

// An unset or non-text global yields a marker such as "<RunResult not set>", so a failed
// comparison names the missing global.
std::string GlobalText(const char* name)
{
    const LuaPlus::LuaObject value = LUA::GetGlobalState()->GetGlobal(name);
    return value.IsString() ? value.GetString() : "<" + std::string(name) + " not set>";
}

class LuaComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SYS::Initialize());
        SYS::MultiFileSystem::Instance().Reset();
        dir.MakeDir("data");
    }

    void TearDown() override
    {
        // Runs after the test body, when its local initializer is already gone.
        LUA::DestroyGlobalState();
        SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
        multi.Reset();
        multi.SetDefaultFileSystem(SYS::GetDiskFileSystem());
    }

    std::unique_ptr<TestInitializer> Start(const std::string& config, const std::vector<std::string>& arguments)
    {
        dir.WriteFile("data/brisk.cfg", config);
        // The scripts run within Start(), so relative names in dofile, in require and on the
        // command line need this directory only until it returns.
        TST::ScopedCurrentDir inside(dir.Join("data"));
        auto initializer = std::make_unique<TestInitializer>(arguments);
        // The order matters: the configuration names the volume that brisk.lua may be in, so it
        // has to be read before Lua starts.
        initializer->registerHook = [](TestInitializer& self) {
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            self.RegisterComponent(new GAF::LuaInitializer);
            self.RegisterComponent(new GAF::PostInitLuaInitializer);
        };
        EXPECT_TRUE(initializer->Start());
        return initializer;
    }

    TST::TempDir dir;
};

} // namespace

TEST_F(LuaComponentTest, StartScriptFromTheVolume)
{
    SYSTEST::VfsVolumeWriter volume;
    // dofile has to find the second script in the volume as well. Setting becomes PACKED through
    // string.upper, which also shows that the standard string library is loaded.
    volume.AddFile("brisk.lua", "dofile('Scripts/settings.lua')\nStartedBy = 'brisk.lua ' .. Setting\n");
    volume.AddFile("Scripts/settings.lua", "Setting = string.upper('packed')\n");
    volume.WriteTo(dir.Join("data/data.vfs"));
    TST::LogCapture capture;
    auto initializer = Start("[General]\nVFS=data.vfs\n", {"brisk"});
    EXPECT_EQ(GlobalText("StartedBy"), "brisk.lua PACKED") << capture.Dump();
    // The Lua layer's own globals are there for the script.
    EXPECT_TRUE(LUA::GetGlobalState()->GetGlobal("ReloadLoggerConfiguration").IsFunction());
}

TEST_F(LuaComponentTest, FailingStartScriptIsReportedAndTheStartGoesOn)
{
    dir.WriteFile("data/brisk.lua", "error('broken start script')\n");
    TST::LogCapture capture;
    auto initializer = Start("[General]\n", {"brisk"});
    EXPECT_TRUE(capture.Contains("Exception stack trace:", "ERROR")) << capture.Dump();
    // The script error is logged, but the component still counts as initialized and Start()
    // returns true.
    EXPECT_TRUE(capture.Contains("Component LUA initialized"));
}

TEST_F(LuaComponentTest, EachStartHasAFreshState)
{
    dir.WriteFile("data/brisk.lua", "Starts = (Starts or 0) + 1\n");
    // The returned initializer is a temporary that is destroyed at the end of the statement, so
    // the two runs do not overlap. A state kept between them would make Starts 2.
    Start("[General]\n", {"brisk"});
    Start("[General]\n", {"brisk"});
    EXPECT_EQ(LUA::GetGlobalState()->GetGlobal("Starts").GetNumber(), 1.0);
}

TEST_F(LuaComponentTest, ScriptAtStartFindsItsModulesBesideIt)
{
    dir.WriteFile("data/Scripts/Test/run.lua", "local helper = require('helper')\nRunResult = helper.value\n");
    dir.WriteFile("data/Scripts/Test/helper.lua", "return { value = 'helped' }\n");
    // The argument uses backslashes, while package.path must end in ;Scripts/Test/?.lua with
    // forward slashes. That entry is what lets require('helper') find the file next to run.lua.
    auto initializer = Start("[General]\n", {"brisk", "--run-script-at-start=Scripts\\Test\\run.lua"});
    const std::string path = LUA::GetGlobalState()->GetGlobal("package").GetByName("path").GetString();
    EXPECT_EQ(path.substr(path.size() - std::string(";Scripts/Test/?.lua").size()), ";Scripts/Test/?.lua");
    EXPECT_EQ(GlobalText("RunResult"), "helped");
}

TEST_F(LuaComponentTest, BareScriptNameAddsTheDataDirectory)
{
    dir.WriteFile("data/run.lua", "RunResult = 'bare'\n");
    auto initializer = Start("[General]\n", {"brisk", "--run-script-at-start=run.lua"});
    const std::string path = LUA::GetGlobalState()->GetGlobal("package").GetByName("path").GetString();
    // The last 8 characters are exactly ;./?.lua: a script name without a directory adds the
    // current one.
    EXPECT_EQ(path.substr(path.size() - 8), ";./?.lua");
    EXPECT_EQ(GlobalText("RunResult"), "bare");
}
