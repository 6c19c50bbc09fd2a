// The standard components started together on a data directory, as the
// client starts them.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gaf/DpyInitializer.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "library/dev/src/xml/Parser.h"

using GAFTest::TestInitializer;

namespace {

// The system component configures the logging from scratch: the lines are
// caught through a logger configuration of the test's own.
class StandardStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TST::WindowPumpHost::Install();
        logFile = dir.Join("client.log");
        loggerConfig = std::make_unique<TST::ScopedEnv>(
            "BriskLOGGERCFG", dir.WriteFile("logger.cfg", "log4j.rootLogger=DEBUG, F\n"
                                                          "log4j.appender.F=org.apache.log4j.FileAppender\n"
                                                          "log4j.appender.F.File=" + logFile + "\n"
                                                          "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                                          "log4j.appender.F.layout.ConversionPattern=%p %c %m%n\n")
                                   .c_str());
        executable = dir.WriteFile("install/LumenfieldPark", "");
    }

    void TearDown() override
    {
        delete SYS::Window::GetGameWindow();
        GAF::DpyInitializer::SetDisplayInitialized(false);
        // The start runs the texture loading thread: the next tests find a
        // thread of their own.
        while (DPY::TextureLoadingThread::PeekInstance())
            DPY::TextureLoadingThread::ReleaseInstance();
        LUA::DestroyGlobalState();
        loggerConfig.reset();
        SYS::Log::InitializeLogger();
        SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
        multi.Reset();
        multi.SetDefaultFileSystem(SYS::GetDiskFileSystem());
    }

    std::string Log() const
    {
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TST::TempDir dir;
    std::string logFile;
    std::string executable;
    std::unique_ptr<TST::ScopedEnv> loggerConfig;
    TST::ScopedEnv lang{"LANG", "C"};
    TST::ScopedEnv language{"LANGUAGE", nullptr};
};

} // namespace

TEST_F(StandardStartTest, EveryStandardComponentStartsFromAPackedDataDirectory)
{
    SYSTEST::VfsVolumeWriter volume;
    volume.AddFile("brisk.lua", "StartScriptRan = true\n");
    dir.MakeDir("data");
    volume.WriteTo(dir.Join("data/data.vfs"));
    dir.WriteFile("data/brisk.cfg", "[General]\nTitle=Lumen\nVFS=data.vfs\n[Server]\nDomain=example.test\n");
    dir.MakeDir("elsewhere");
    TST::ScopedCurrentDir inside(dir.Join("elsewhere"));

    TestInitializer initializer({"brisk", "--datadir=../data", "--passphrase=" LUMEN_LAUNCH_PASSPHRASE, "--lang=fr",
                                 "--nosound"});
    initializer.SetExecutablePath(executable);
    initializer.SetMaxFrameDuration(250);
    initializer.registerHook = [](TestInitializer& self) { self.GameInitializer::RegisterComponents(); };
    ASSERT_TRUE(initializer.Start()) << Log();

    const std::string log = Log();
    EXPECT_NE(log.find("INFO Quarrow.GAF Current path is " + boost::filesystem::canonical(dir.Join("data")).string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("INFO Quarrow.GAF Build ("), std::string::npos);
    EXPECT_NE(log.find("INFO Quarrow.GAF Using VFS 'data.vfs'"), std::string::npos);
    EXPECT_NE(log.find("INFO Quarrow.GAF Locale is set to fr"), std::string::npos);
    for (const char* name : {"SYS", "Config file", "Base", "User path", "XML", "Geolocation", "LUA", "Localization",
                             "FileDownloader", "QAL", "ServerConfig", "DPY", "VFX", "MDL", "IPT", "SND", "DTL", "GUI",
                             "Window icon", "GameEngine", "Post init Lua"})
        EXPECT_NE(log.find(std::string("DEBUG Quarrow.GAF Component ") + name + " initialized"), std::string::npos)
            << name;
    EXPECT_EQ(log.find("Could not initialize"), std::string::npos);
    // The display component opened the game window.
    const std::string::size_type display = log.find("Initializing DPY component");
    const std::string::size_type window = log.find("Created window with 1024x768 client rect");
    ASSERT_NE(window, std::string::npos) << log;
    EXPECT_LT(display, window);
    EXPECT_LT(window, log.find("Component DPY initialized"));
    ASSERT_NE(SYS::Window::GetGameWindow(), nullptr);
    EXPECT_TRUE(GAF::DpyInitializer::IsDisplayInitialized());

    EXPECT_EQ(SYS::Timer::Instance().GetMaxFrameDuration(), 250u);
    EXPECT_EQ(initializer.GetTitleBar(), "Lumen");
    EXPECT_EQ(initializer.GetUserPath(), dir.Join("install/AppData"));
    EXPECT_TRUE(XML::IsDownloadedFile(dir.Join("install/AppData/Cache/files/page.xml")));
    EXPECT_FALSE(XML::IsDownloadedFile(dir.Join("data/page.xml")));
    XML::SetDownloadCacheDirectory("");
    EXPECT_TRUE(initializer.GetSoundComponent().HasNoSound());
    EXPECT_EQ(initializer.GetServerConfig().GetDomain(), "example.test");
    EXPECT_TRUE(LUA::GetGlobalState()->GetGlobal("StartScriptRan").GetBoolean());
    EXPECT_TRUE(LUA::GetGlobalState()->GetGlobal("GraphicOption").IsTable());
    EXPECT_EQ(initializer.GetGraphicOption().GetVersion(), 2);
    initializer.ReleaseComponents();
}

// The start-up script runs before the localization and sound components,
// which then start with what it set.
TEST_F(StandardStartTest, StartScriptSettingsReachTheComponentsThatStartLater)
{
    dir.WriteFile("data/brisk.cfg", "[General]\nTitle=Lumen\n");
    dir.WriteFile("data/brisk.lua", "Settings:SetLanguage('de')\nSettings:SetMusicVolume(0.5)\n");
    TST::ScopedCurrentDir inside(dir.Join("data"));

    TestInitializer initializer({"brisk", "--passphrase=" LUMEN_LAUNCH_PASSPHRASE});
    initializer.SetExecutablePath(executable);
    initializer.registerHook = [](TestInitializer& self) { self.GameInitializer::RegisterComponents(); };
    ASSERT_TRUE(initializer.Start()) << Log();

    const std::string log = Log();
    EXPECT_NE(log.find("INFO Quarrow.GAF Locale is set to de"), std::string::npos) << log;
    EXPECT_EQ(initializer.GetLocalizationComponent().GetLanguage(), "de");
    ASSERT_NE(SND::SoundManager::PeekInstance(), nullptr);
    EXPECT_FLOAT_EQ(SND::SoundManager::PeekInstance()->GetMusicVolume(), 0.5f);
    initializer.ReleaseComponents();
}

TEST_F(StandardStartTest, DataDirectoryNotFoundStopsAtTheSystemComponent)
{
    SYS::DisableMessageBoxes();
    TST::ScopedCurrentDir inside(dir.MakeDir("empty"));
    TestInitializer initializer({"brisk", "--briskcfg=absent.cfg", "--passphrase=" LUMEN_LAUNCH_PASSPHRASE});
    initializer.registerHook = [](TestInitializer& self) { self.GameInitializer::RegisterComponents(); };
    EXPECT_FALSE(initializer.Start());
    initializer.ReleaseComponents();
}
