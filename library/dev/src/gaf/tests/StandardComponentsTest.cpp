// The small standard components: downloader, effects, models, input and GUI.
#include "library/dev/src/gaf/StandardComponents.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gaf/DownloadDiskCache.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

using GAFTest::TestInitializer;

namespace {

// A module with an external root beside its data.
class RootedInitializer : public TestInitializer
{
public:
    using TestInitializer::TestInitializer;

    void RegisterDirectories() override
    {
        GameInitializer::RegisterDirectories();
        if (!externalRoot.empty())
            SetDirectory("ExternalRoot", externalRoot);
    }

    std::string externalRoot;
};

class StandardComponentsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SYS::Initialize());
        SYS::MultiFileSystem::Instance().Reset();
        executable = dir.WriteFile("install/LumenfieldPark", "");
    }

    void TearDown() override
    {
        if (initializer)
            initializer->ReleaseComponents();
        initializer.reset();
        SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
        multi.Reset();
        multi.SetDefaultFileSystem(SYS::GetDiskFileSystem());
    }

    // Configuration, user path and localization, then the given components,
    // started in `data`.
    RootedInitializer& Start(const std::string& config, const std::vector<std::string>& arguments,
                             const std::function<void(TestInitializer&)>& components,
                             const std::string& externalRoot = std::string())
    {
        dir.WriteFile("data/brisk.cfg", config);
        TST::ScopedCurrentDir inside(dir.Join("data"));
        initializer = std::make_unique<RootedInitializer>(arguments);
        initializer->externalRoot = externalRoot;
        initializer->SetExecutablePath(executable);
        initializer->registerHook = [components](TestInitializer& self) {
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            self.RegisterComponent(new GAF::UserPathInitializer);
            self.RegisterComponent(&self.GetLocalizationComponent());
            components(self);
        };
        EXPECT_TRUE(initializer->Start());
        return *initializer;
    }

    TST::TempDir dir;
    std::string executable;
    std::unique_ptr<RootedInitializer> initializer;
    TST::ScopedEnv lang{"LANG", "C"};
    TST::ScopedEnv language{"LANGUAGE", nullptr};
    TST::ScopedEnv all{"LC_ALL", nullptr};
    TST::ScopedEnv messages{"LC_MESSAGES", nullptr};
};

class StubFont : public GUI::AbstractFont
{
};

std::shared_ptr<GAFTest::Outcome> Download(const std::string& url)
{
    auto outcome = std::make_shared<GAFTest::Outcome>();
    GAF::FileDownloader::Get().AddDownload(GAFTest::MakeRequest(url, outcome), 0);
    outcome->WaitDone();
    return outcome;
}

} // namespace

TEST_F(StandardComponentsTest, TheDownloaderSpeaksTheLanguageAndCachesUnderTheUserPath)
{
    GAFTest::FreshDownloader();
    GAFTest::LoopbackHttpServer server;
    server.Route("/page", GAFTest::LoopbackHttpServer::Body("page"));
    RootedInitializer& started = Start("", {"brisk", "--lang=pt_BR"},
                                       [](TestInitializer& self) { self.RegisterComponent(new GAF::FileDownloaderInitializer); });
    EXPECT_EQ(GAF::FileDownloader::Get().GetAcceptLanguage(), "pt-br");
    ASSERT_NE(GAF::DownloadDiskCache::PeekInstance(), nullptr);
    EXPECT_EQ(GAF::FileDownloader::Get().GetCache(), GAF::DownloadDiskCache::PeekInstance());
    EXPECT_EQ(GAF::DownloadDiskCache::PeekInstance()->GetDirectory(), started.GetUserPath() + "/Cache");
    EXPECT_EQ(Download(server.Url("/page"))->successes, 1);
    EXPECT_EQ(server.Requests().at(0).Header("Accept-Language"), "pt-br");
    GAF::DownloadDiskCache::PeekInstance()->WaitForSanityPass();
    GAFTest::ReleaseDownloader();
}

TEST_F(StandardComponentsTest, WithoutTheCacheDownloadsCarryNoLanguage)
{
    GAFTest::FreshDownloader();
    GAFTest::LoopbackHttpServer server;
    server.Route("/page", GAFTest::LoopbackHttpServer::Body("page"));
    Start("", {"brisk", "--lang=pt_BR", "--disable-download-cache", "--download-delay=0"},
          [](TestInitializer& self) { self.RegisterComponent(new GAF::FileDownloaderInitializer); });
    EXPECT_EQ(GAF::FileDownloader::Get().GetCache(), nullptr);
    EXPECT_EQ(GAF::FileDownloader::Get().GetAcceptLanguage(), "");
    const auto outcome = Download(server.Url("/page"));
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->content, "page");
    EXPECT_FALSE(outcome->fromCache);
    EXPECT_EQ(server.Requests().at(0).Header("Accept-Language"), "");
    GAFTest::ReleaseDownloader();
}

TEST_F(StandardComponentsTest, TheDownloadsBoundsComeFromTheOptions)
{
    GAFTest::FreshDownloader();
    GAFTest::LoopbackHttpServer server;
    server.Route("/large", GAFTest::LoopbackHttpServer::Body(std::string(3u << 20, 'l')));
    GAFTest::TrickleHttpServer trickle(50);
    Start("", {"brisk", "--disable-download-cache", "--download-deadline=1", "--download-memory-budget=2"},
          [](TestInitializer& self) { self.RegisterComponent(new GAF::FileDownloaderInitializer); });
    TST::LogCapture capture;
    EXPECT_EQ(Download(server.Url("/large"))->failures, 1);
    EXPECT_EQ(Download(trickle.Url("/slow"))->failures, 1);
    const std::string lines = capture.Dump();
    EXPECT_NE(lines.find("Download memory budget of 2097152 bytes used up"), std::string::npos) << lines;
    EXPECT_NE(lines.find("stopped at its deadline of 1 s"), std::string::npos) << lines;
    GAFTest::ReleaseDownloader();
}

TEST_F(StandardComponentsTest, EffectAndModelDirectoriesWithTheExternalRoot)
{
    dir.MakeDir("data/Effects");
    dir.MakeDir("data/Effects/Src/Texture");
    dir.MakeDir("outer/Effects");
    // Model search paths that do not exist are refused.
    dir.MakeDir("data/Models");
    dir.MakeDir("outer/Models");
    const std::string outer = dir.Join("outer");
    Start("", {"brisk", "--nomodelmultithreading", "--delay-between-model-loadings=25"},
          [](TestInitializer& self) {
              self.RegisterComponent(new GAF::VfxInitializer);
              self.RegisterComponent(new GAF::MdlInitializer);
          },
          outer);

    const VFX::EffectDefinitionHandler* const effects = VFX::EffectDefinitionHandler::PeekInstance();
    ASSERT_NE(effects, nullptr);
    // The external effects are searched after the data's own; its maps do not exist.
    ASSERT_EQ(effects->GetEffectSearchPaths().size(), 2u);
    EXPECT_EQ(effects->GetEffectSearchPaths()[0].ToString(), "Effects");
    EXPECT_EQ(effects->GetEffectSearchPaths()[1].ToString(), outer + "/Effects");
    ASSERT_EQ(effects->GetEffectMapSearchPaths().size(), 1u);
    EXPECT_EQ(effects->GetEffectMapSearchPaths()[0].ToString(), "Effects/Src/Texture");

    const MDL::ModelManager* const models = MDL::ModelManager::PeekInstance();
    ASSERT_NE(models, nullptr);
    EXPECT_TRUE(models->IsSynchronousLoading());
    EXPECT_FALSE(models->IsNoUnloading());
    EXPECT_EQ(models->GetLoadingDelay(), 25u);
    const std::vector<SYS::Uri> paths = models->GetSearchPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].ToString(), "Models");
    EXPECT_EQ(paths[1].ToString(), outer + "/Models");

    initializer->ReleaseComponents();
    initializer.reset();
    EXPECT_EQ(VFX::EffectDefinitionHandler::PeekInstance(), nullptr);
    EXPECT_EQ(MDL::ModelManager::PeekInstance(), nullptr);
}

TEST_F(StandardComponentsTest, InputLeavesTextModeAndWaitsWithItsCursor)
{
    Start("", {"brisk"}, [](TestInitializer& self) { self.RegisterComponent(new GAF::IptInitializer); });
    auto* const devices = dynamic_cast<IPT::Win32DeviceManager*>(IPT::DeviceManager::PeekInstance());
    ASSERT_NE(devices, nullptr);
    EXPECT_TRUE(devices->IsInitialized());
    EXPECT_FALSE(devices->GetKeyboard().IsInAsciiInputMode());
    IPT::MouseCursorManager* const cursors = devices->GetMouse().GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    EXPECT_EQ(cursors->GetDirectories().back(), "Interface/Cursors");
    ASSERT_NE(cursors->GetCurrentCursor(), nullptr);
    EXPECT_EQ(cursors->GetCurrentCursor(), cursors->Get("Wait"));
    initializer->ReleaseComponents();
    EXPECT_EQ(IPT::DeviceManager::PeekInstance(), nullptr);
}

TEST_F(StandardComponentsTest, TheGuiAtlasIsTheLargerSizeWithinTheDevice)
{
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
    core->GetRenderer()->GetHardwareCapabilities().SetMaxTextureSize(8192, 4096);
    struct Row
    {
        const char* option;
        uint32_t fileSize;
        uint32_t width;
        uint32_t height;
    };
    for (const Row& row : {Row{"--guiatlassize=4096", 2048, 4096, 4096}, Row{"--guiatlassize=512", 2048, 2048, 2048},
                           Row{"--guiatlassize=8192", 2048, 8192, 4096}}) {
        SCOPED_TRACE(row.option);
        const uint32_t fileSize = row.fileSize;
        Start("", {"brisk", row.option}, [fileSize](TestInitializer& self) {
            self.GetGraphicOption().SetGUIAtlasSize(fileSize);
            self.RegisterComponent(new GAF::GuiInitializer);
        });
        const GUI::TexturePacker& packer = GUI::TextureHandler::PeekInstance()->GetTexturePacker();
        EXPECT_EQ(packer.GetMaxPageWidth(), row.width);
        EXPECT_EQ(packer.GetMaxPageHeight(), row.height);
        initializer->ReleaseComponents();
        initializer.reset();
    }
    DPY::Core::ReleaseInstance();
}

TEST_F(StandardComponentsTest, RightToLeftFromTheLanguageOrTheOptions)
{
    struct Row
    {
        std::vector<std::string> arguments;
        bool rightToLeft;
    };
    const Row rows[] = {
        {{"brisk", "--lang=he"}, true},
        {{"brisk", "--lang=he", "--ltr"}, false},
        {{"brisk", "--lang=fr", "--rtl"}, true},
        {{"brisk", "--lang=fr"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        Start("[Localization]\nRTLLanguages = \"ar,,he\"\n", row.arguments,
              [](TestInitializer& self) { self.RegisterComponent(new GAF::GuiInitializer); });
        const GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
        ASSERT_NE(gui, nullptr);
        EXPECT_EQ(gui->IsRightToLeft(), row.rightToLeft);
        EXPECT_EQ(gui->GetLanguage(), initializer->GetLocalizationComponent().GetLanguage());
        EXPECT_EQ(gui->GetScreen(), &DPY::GetDefaultScreen());
        EXPECT_TRUE(GUI::WidgetRegister::PeekInstance()->IsRegistered("QLabel"));
        const auto& codes = static_cast<GAF::GuiInitializer*>(initializer->GetComponents().back())->GetRightToLeftLanguages();
        EXPECT_EQ(codes, (std::vector<std::string>{"ar", "he"}));
        StubFont font;
        GUI::AbstractFont::SetDefaultFont(&font);
        initializer->ReleaseComponents();
        initializer.reset();
        EXPECT_EQ(GUI::AbstractFont::GetDefaultFont(), nullptr);
        EXPECT_EQ(GUI::WindowHandler::PeekInstance(), nullptr);
    }
}
