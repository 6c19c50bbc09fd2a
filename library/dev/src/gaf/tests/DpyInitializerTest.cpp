// The display component: renderer choice, window and device, splash frame,
// texture download rules, window messages and the loop rate's focus rule.
#include "library/dev/src/gaf/DpyInitializer.h"

#include "platform/d3d9/D3D9Device.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gaf/GraphicOption.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/TextureFromHttpLoader.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/window/NativeWindow.h"
#include "library/dev/src/xml/Parser.h"

namespace po = boost::program_options;

namespace {

const char* const kConfig = "[General]\nTitle = Test\nTitleBar = Display test\nProduct = Test\n"
                            "[Server]\nDomain = example.test\nBaseUrl = \"http://example.test/services/\"\n"
                            "DownloadUrlFormat = \"http://%1%/dl/%2%/\"\nExternalRootGameName = Outer\n";

// A module with a game name, its own external root and the components the
// display needs before it.
class DisplayInitializer : public GAFTest::TestInitializer
{
public:
    DisplayInitializer(const std::vector<std::string>& arguments, const std::string& externalRoot)
        : TestInitializer(arguments), externalRoot(externalRoot)
    {
        // The registration order matters, the display comes last. The first two components are
        // made with new for this purpose, while the other two belong to the initializer and are
        // passed by address.
        registerHook = [](TestInitializer& self) {
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            self.RegisterComponent(new GAF::UserPathInitializer);
            self.RegisterComponent(&self.GetServerConfig());
            self.RegisterComponent(&self.GetDisplayComponent());
        };
    }
    ~DisplayInitializer() override
    {
        // The two components passed by address are taken out by hand, while the initializer that
        // holds them is still whole.
        UnRegisterComponent(&GetServerConfig());
        UnRegisterComponent(&GetDisplayComponent());
    }

    std::string GetGameName() const override { return "Quillon"; }
    void RegisterDirectories() override
    {
        // The base registers its directories first, so the test's external root is the value that
        // stands.
        GameInitializer::RegisterDirectories();
        SetDirectory("ExternalRoot", externalRoot);
    }

private:
    std::string externalRoot;
};

// Gives each test a display that has not been started yet. Window, core, quad renderer, loading
// thread, screen and Lua state are shared by the whole process, so both SetUp and TearDown have to
// put them back; anything left over would change what the next Start does.
class DpyInitializerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A first start of the display: a core an earlier test kept would keep
        // its configuration, and the start would find nothing changed.
        DropDisplay();
        TST::WindowPumpHost::Install();
        ASSERT_TRUE(XML::Initialize());
        dir.WriteFile("brisk.cfg", kConfig);
        // The display's screen is the process's: an earlier start leaves its
        // antialiasing there. Each test starts from the defaults and puts the
        // screen back.
        DPY::Screen& screen = DPY::GetDefaultScreen();
        // The values must follow the field order of ScreenSettings: the list is matched by
        // position, and swapping two numbers would still compile.
        savedScreen = {screen.GetWidth(),          screen.GetHeight(),           screen.GetBitsPerPixel(),
                       screen.GetRequestedWidth(), screen.GetRequestedHeight(),  screen.GetMultisampleType(),
                       screen.IsWindowed(),        screen.IsSizeChangeAllowed()};
        screen.SetBitsPerPixel(32);
        screen.SetMultisampleType(0);
        screen.SetWidth(1024);
        screen.SetHeight(768);
        screen.SetRequestedWidth(1024);
        screen.SetRequestedHeight(768);
        screen.SetWindowed(true);
        screen.SetSizeChangeAllowed(true);
    }

    void TearDown() override
    {
        // The modules go before the window, because their display components are connected to it.
        // Deleting the window is harmless when a test never opened one, since the pointer is then
        // null.
        initializers.clear();
        delete SYS::Window::GetGameWindow();
        // This flag is static and would otherwise outlive the window and the core it speaks of.
        GAF::DpyInitializer::SetDisplayInitialized(false);
        DropDisplay();
        LUA::DestroyGlobalState();
        DPY::Screen& screen = DPY::GetDefaultScreen();
        screen.SetWidth(savedScreen.width);
        screen.SetHeight(savedScreen.height);
        screen.SetBitsPerPixel(savedScreen.bitsPerPixel);
        screen.SetRequestedWidth(savedScreen.requestedWidth);
        screen.SetRequestedHeight(savedScreen.requestedHeight);
        screen.SetMultisampleType(savedScreen.multisample);
        screen.SetWindowed(savedScreen.windowed);
        screen.SetSizeChangeAllowed(savedScreen.sizeChangeAllowed);
    }

    // Starts a module with the given options, adding the program name that the parser expects in
    // front. The returned reference stays valid after further calls: the vector holds pointers, so
    // growing it does not move the modules. All modules live until TearDown, even those whose
    // components were released.
    DisplayInitializer& Start(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "brisk");
        initializers.emplace_back(new DisplayInitializer(arguments, dir.Join("External")));
        DisplayInitializer& initializer = *initializers.back();
        initializer.SetExecutablePath(dir.WriteFile("bin/LumenfieldPark", ""));
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(initializer.Start());
        return initializer;
    }

    // The cast is unchecked, so this is for tests that installed a CountingRenderer themselves.
    // After Start the component has chosen the back end, and AnyRenderer() is the one to use.
    static DPY::CountingRenderer& Renderer()
    {
        return *static_cast<DPY::CountingRenderer*>(DPY::Core::PeekInstance()->GetRenderer());
    }
    // Whichever back end the display component chose.
    static DPY::AbstractRenderer& AnyRenderer() { return *DPY::Core::PeekInstance()->GetRenderer(); }

    // The options and the start set the loading thread and run it: the next
    // tests find a thread of their own, as they find a core of their own.
    static void DropDisplay()
    {
        // One release gives back one reference and several may be held, so each loop runs until
        // the instance is gone. PeekInstance is asked because GetInstance would create a new one
        // and the loop would never end.
        while (DPY::Immediate2dQuadRenderer::PeekInstance())
            DPY::Immediate2dQuadRenderer::ReleaseInstance();
        while (DPY::Core::PeekInstance())
            DPY::Core::ReleaseInstance();
        while (DPY::TextureLoadingThread::PeekInstance())
            DPY::TextureLoadingThread::ReleaseInstance();
    }

    struct ScreenSettings
    {
        uint32_t width, height, bitsPerPixel, requestedWidth, requestedHeight, multisample;
        bool windowed, sizeChangeAllowed;
    } savedScreen{};
    // The order of these members matters. The directory must exist before the next two use its
    // path, and since destruction runs backwards, the process leaves the directory and gets its
    // environment back before the directory object is destroyed. Being inside it is what lets
    // relative paths such as "Models/LowTextures" point at the test's files.
    TST::TempDir dir;
    TST::ScopedCurrentDir inside{dir.Path()};
    TST::ScopedEnv dataHome{"XDG_DATA_HOME", dir.Join("home").c_str()};
    std::vector<std::unique_ptr<DisplayInitializer>> initializers;
};

// Runs one window message through the handler; (returned, result).
std::pair<int, int> Send(GAF::DpyInitializer& display, unsigned message, unsigned wParam, unsigned lParam)
{
    // Starts at -1 so that a message for which the handler writes no result can be told from one
    // answered with 0.
    int result = -1;
    const int returned = display.WindowMsgHandler(message, wParam, lParam, &result);
    return {returned, result};
}

} // namespace

TEST_F(DpyInitializerTest, FirstStartOpensTheWindowAndTheLoopRateFollowsTheFocus)
{
    // An adapter without shader model 2: the detected options differ from
    // the defaults, so applying them reloads the effects into the cache.
    D3D9::ResetAdapterScript();
    // The adapter is scripted before Start, since the options are detected during it.
    D3D9::GetAdapterScript().caps.VertexShaderVersion = 0xFFFE0101u;
    D3D9::GetAdapterScript().caps.PixelShaderVersion = 0xFFFF0101u;
    TST::LogCapture log;
    // An unknown renderer name is logged but does not stop the start; GetRenderApi answers it with
    // the same value as for "d3d9".
    DisplayInitializer& initializer = Start({"--render-api=vulkan", "--maxfps=30", "--unfocused-maxfps=5"});
    EXPECT_EQ(log.Count("Unknown value for render-api : vulkan ", "ERROR", "Quarrow.GAF"), 1);
    EXPECT_EQ(log.Count("Setting MaxLoopRate to 30"), 1);
    SYS::Window* const window = SYS::Window::GetGameWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Display test");
    EXPECT_TRUE(window->GetRunInBackground());
    EXPECT_TRUE(GAF::DpyInitializer::IsDisplayInitialized());
    EXPECT_EQ(initializer.GetGraphicOption().GetVersion(), 2) << "no file: detected";

    // The focus reaches the loop rate through OnFrame, so each SetActive below is followed by a
    // frame before counting. The counts add up over the test: 30 is set at the start, on the first
    // frame and on regaining focus, which makes 3, and 5 is set once in between.
    window->OnFrame();
    EXPECT_EQ(log.Count("Setting MaxLoopRate to 30"), 2) << "the first frame reports the focus";
    window->SetActive(false);
    window->OnFrame();
    EXPECT_EQ(log.Count("Setting MaxLoopRate to 5"), 1);
    window->SetActive(true);
    window->OnFrame();
    EXPECT_EQ(log.Count("Setting MaxLoopRate to 30"), 3);

    // The path ends in a slash, and the start also creates the directory.
    const std::string cache = initializer.GetUserPath() + "/ShaderCache/";
    EXPECT_EQ(AnyRenderer().GetShadingEffectHandler()->GetCacheDirectory(), cache);
    EXPECT_TRUE(boost::filesystem::is_directory(cache));

    const GAF::TextureFromHttpLoader* const loader = initializer.GetDisplayComponent().GetTextureLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(AnyRenderer().GetTextureHandler().GetTextureLoader(), loader);
    // Textures are looked up by name in two roots, the module's own and then the external one. The
    // folders differ on purpose: what is published under Models/Textures/ is stored locally in
    // Models/LowTextures.
    ASSERT_EQ(loader->GetNameRoots().size(), 2u);
    EXPECT_EQ(loader->GetNameRoots()[0].localDirectory, "Models/LowTextures");
    EXPECT_EQ(loader->GetNameRoots()[0].baseUrl, "http://example.test/dl/Quillon/Models/Textures/");
    EXPECT_EQ(loader->GetNameRoots()[0].priority, -1);
    EXPECT_EQ(loader->GetNameRoots()[1].localDirectory, dir.Join("External/Models/LowTextures"));
    EXPECT_EQ(loader->GetNameRoots()[1].baseUrl, "http://example.test/dl/Outer/Models/Textures/");
    ASSERT_EQ(loader->GetPathRoots().size(), 1u);
    EXPECT_EQ(loader->GetPathRoots()[0].localDirectory, dir.Join("External/Interface/HTML/Images/Items"));
    EXPECT_EQ(loader->GetPathRoots()[0].baseUrl, "http://example.test/services/resource/gif/item/");
    EXPECT_EQ(loader->GetPathRoots()[0].priority, 0);
}

// Without a size option the window takes the size detected on the adapter,
// and a requested size above the largest mode is clamped, both before the
// window is first shown: it opens once, at that size.
TEST_F(DpyInitializerTest, TheWindowIsShownOnceAtTheSizeChosenOnTheAdapter)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int width, height;
    };
    // The desktop and the largest mode are both 1280x720. Without options that size is taken,
    // 1600x900 is brought down to it, and 800x600 is a listed mode and stays as asked.
    const Case cases[] = {
        {{}, 1280, 720},
        {{"--window", "--width=1600", "--height=900"}, 1280, 720},
        {{"--window", "--width=800", "--height=600"}, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no size option" : c.arguments[1]);
        D3D9::ResetAdapterScript();
        D3D9::AdapterScript& script = D3D9::GetAdapterScript();
        const uint32_t format = D3D9::Format::X8R8G8B8;
        script.desktop = D3D9::DisplayMode{1280, 720, 60, format};
        // Set after the reset, which would wipe it, and before Start, which reads it.
        script.modes[format] = {D3D9::DisplayMode{800, 600, 60, format}, D3D9::DisplayMode{1280, 720, 60, format}};
        TST::LogCapture log;
        Start(c.arguments);
        const std::string shown = "Window shown at " + std::to_string(c.width) + "x" + std::to_string(c.height);
        // The log is checked as well as the final size: a window opened at another size and
        // resized afterwards would have the right client size too.
        EXPECT_EQ(log.Count(shown, "INFO"), 1) << log.Dump();
        int width = 0, height = 0;
        SYS::Window::GetGameWindow()->GetClientSize(width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(DPY::GetDefaultScreen().GetWidth(), uint32_t(c.width));
        EXPECT_EQ(DPY::GetDefaultScreen().GetHeight(), uint32_t(c.height));
        // Each case has to be a first start, so the fixture is taken down and set up by hand. The
        // SetUp after the last case leaves a valid state for the TearDown that the framework runs
        // itself.
        TearDown();
        SetUp();
    }
}

TEST_F(DpyInitializerTest, ASecondModuleFindsTheWindowAndOnlyAttachesAgain)
{
    DisplayInitializer& first = Start({"--maxfps=30", "--unfocused-maxfps=5"});
    SYS::Window* const window = SYS::Window::GetGameWindow();
    window->OnFrame();
    // Releasing the components disconnects the module but leaves the window open for the next one.
    first.ReleaseComponents();
    // Begins after the first start, so a "Created window" entry found later could only come from
    // the second.
    TST::LogCapture log;
    window->SetActive(false);
    window->OnFrame();
    EXPECT_EQ(log.Count("Setting MaxLoopRate to 5"), 0) << "released: no longer connected";

    Start({"--maxfps=60", "--unfocused-maxfps=10", "--no-texture-download"});
    EXPECT_EQ(SYS::Window::GetGameWindow(), window);
    EXPECT_FALSE(log.Contains("Created window with 1024x768 client rect"));
    // The start sets the focused rate by itself, although the test left the window inactive. The
    // second entry comes from the frame after it is activated.
    EXPECT_EQ(log.Count("Setting MaxLoopRate to 60"), 1);
    // The option leaves the texture handler without a loader; the first module's loader must not
    // linger there.
    EXPECT_EQ(AnyRenderer().GetTextureHandler().GetTextureLoader(), nullptr);
    window->SetActive(true);
    window->OnFrame();
    EXPECT_EQ(log.Count("Setting MaxLoopRate to 60"), 2);
}

// The player moved and sized the window: the next module keeps both, unless
// it is configured with another size than the module before was.
TEST_F(DpyInitializerTest, AModuleSwitchKeepsThePlayersWindowUnlessTheModuleAsksAnotherSize)
{
    D3D9::ResetAdapterScript();
    D3D9::AdapterScript& script = D3D9::GetAdapterScript();
    const uint32_t format = D3D9::Format::X8R8G8B8;
    script.desktop = D3D9::DisplayMode{1280, 720, 60, format};
    script.modes[format] = {D3D9::DisplayMode{800, 600, 60, format}, D3D9::DisplayMode{1024, 768, 60, format},
                            D3D9::DisplayMode{1280, 720, 60, format}};
    // Puts position and client size into one text such as "30,40 700x500", so one comparison
    // covers all four numbers and a failure shows them together.
    const auto placeOf = [] {
        SYS::Window* const window = SYS::Window::GetGameWindow();
        int x = 0, y = 0, width = 0, height = 0;
        WND::GetPosition(window->GetHandle(), x, y);
        window->GetClientSize(width, height);
        return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
               std::to_string(height);
    };
    const std::vector<std::string> city = {"--window", "--width=800", "--height=600"};
    Start(city).ReleaseComponents();
    SYS::Window* const window = SYS::Window::GetGameWindow();
    window->SetPosition(30, 40);
    // Stands for the player's own resizing. The size differs from the configured one and is not a
    // listed mode, so a start that applied either would be noticed.
    window->SetClientSize(700, 500);
    ASSERT_EQ(placeOf(), "30,40 700x500");

    TST::LogCapture log;
    // What counts is the size configured for the module before, not the present size of the
    // window. Here 800x600 follows 800x600, so the 700x500 window is kept; compared with the
    // window itself, it would have been resized.
    Start(city).ReleaseComponents();
    EXPECT_EQ(placeOf(), "30,40 700x500") << "configured alike: the player's window stays";
    EXPECT_EQ(DPY::GetDefaultScreen().GetWidth(), 700u) << "drawn at the window's size";
    EXPECT_EQ(log.Count("Window kept at 700x500 (configured 800x600)", "INFO"), 1) << log.Dump();

    Start({"--window", "--width=960", "--height=640"}).ReleaseComponents();
    EXPECT_EQ(placeOf(), "30,40 960x640") << "another size asked: it is given, in the same place";
    // The module before asked for 960x640, so 800x600 counts as a change although the very first
    // module had asked for the same. The comparison reaches back one module, not to the first
    // start.
    Start(city);
    EXPECT_EQ(placeOf(), "30,40 800x600");
}

TEST_F(DpyInitializerTest, CommandLineOverridesWinWhereBothAreGiven)
{
    GAFTest::TestInitializer initializer;
    struct Row
    {
        std::vector<const char*> arguments;
        bool fullscreen;
        bool background;
        uint32_t width;
    };
    // Where two options contradict each other, fullscreen beats window, stop-when-unfocused beats
    // runinbackground, and reset-safe-options discards the width of 800 so that the default 1024
    // remains.
    const Row rows[] = {
        {{"brisk"}, false, true, 1024},
        {{"brisk", "--window", "--fullscreen", "--width=800"}, true, true, 800},
        {{"brisk", "--runinbackground", "--stop-when-unfocused"}, false, false, 1024},
        {{"brisk", "--width=800", "--reset-safe-options"}, false, true, 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.size() > 1 ? row.arguments[1] : "none");
        // A new component for each row, so that no option read for one row is still set in the
        // next.
        GAF::DpyInitializer display;
        po::options_description description;
        display.DeclareCommandLineOptions(description);
        po::variables_map variables;
        po::store(po::parse_command_line(static_cast<int>(row.arguments.size()), row.arguments.data(), description),
                  variables);
        display.ReadCommandLineOptions(variables);
        // The initializer is shared by all rows, so its options go back to the defaults first.
        // Without this, the width of 800 from the second row would still be there in the third,
        // which expects 1024.
        initializer.GetGraphicOption() = GAF::GraphicOption(&initializer);
        display.ApplyGraphicOptionOverrides(initializer);
        EXPECT_EQ(initializer.GetGraphicOption().IsFullscreen(), row.fullscreen);
        EXPECT_EQ(display.GetRunInBackground(), row.background);
        EXPECT_EQ(initializer.GetGraphicOption().GetWidth(), row.width);
        // No row gives a frame rate, so these are the defaults, 100 focused and 20 unfocused.
        EXPECT_EQ(display.GetMaxFps(), 100u);
        EXPECT_EQ(display.GetUnfocusedMaxFps(), 20u);
    }

    GAF::DpyInitializer display;
    po::options_description description;
    display.DeclareCommandLineOptions(description);
    const char* const arguments[] = {"brisk", "--deferred-texture-loading", "--no-deferred-texture-loading",
                                     "--load-textures-as-soon-as-possible", "--delay-between-texture-loadings=7",
                                     "--texture-death-age=3", "--msaa=3", "--noshaders"};
    po::variables_map variables;
    // The 8 is the number of entries in the array, the program name and seven options. It has to
    // grow with the array or the last options are not parsed.
    po::store(po::parse_command_line(8, arguments, description), variables);
    display.ReadCommandLineOptions(variables);
    // Reading the options is enough to create the loading thread; Peek would return null
    // otherwise.
    const DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::PeekInstance();
    ASSERT_NE(thread, nullptr);
    // Both forms of the deferred option were given and the negative one wins. The harvest period
    // was not given, so 60 is its default.
    EXPECT_FALSE(thread->IsBackgroundLoading());
    EXPECT_FALSE(thread->IsLoadingOnFirstAccess());
    EXPECT_EQ(thread->GetDelayBetweenLoads(), 7u);
    EXPECT_EQ(thread->GetDeathAge(), 3u);
    EXPECT_EQ(thread->GetHarvestPeriod(), 60u);
    initializer.GetGraphicOption() = GAF::GraphicOption(&initializer);
    display.ApplyGraphicOptionOverrides(initializer);
    EXPECT_EQ(initializer.GetGraphicOption().GetAntialiasing(), 3u) << "nothing loaded: as given";
    EXPECT_TRUE(initializer.GetGraphicOption().DoesForceNoShader());
    EXPECT_TRUE(initializer.GetGraphicOption().DoesNeedRestart());
}

TEST_F(DpyInitializerTest, RenderApiNames)
{
    TST::LogCapture log;
    // Names are matched with their exact case. An unknown one yields 0, the same value as "d3d9",
    // so the error in the log is the one sign that the name was not understood.
    EXPECT_EQ(GAF::DpyInitializer::GetRenderApi("d3d9"), 0);
    EXPECT_EQ(GAF::DpyInitializer::GetRenderApi("opengl"), 1);
    EXPECT_EQ(GAF::DpyInitializer::GetRenderApi("null"), 2);
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(GAF::DpyInitializer::GetRenderApi("Null"), 0);
    EXPECT_EQ(log.Count("Unknown value for render-api : Null ", "ERROR"), 1);
}

TEST_F(DpyInitializerTest, WindowMessages)
{
    DPY::Core::GetInstance();
    DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
    GAF::DpyInitializer display;
    DPY::Screen& screen = DPY::GetDefaultScreen();
    TST::LogCapture log;

    // A size of 0x0 is raised to 1x1, so the requested size never becomes zero here.
    EXPECT_EQ(Send(display, 5, 0, 0), std::make_pair(0, 0));
    EXPECT_EQ(log.Count("Received Window size event : 1024x768 -> 1x1 ", "INFO"), 1);
    EXPECT_EQ(screen.GetRequestedWidth(), 1u);
    EXPECT_EQ(screen.GetRequestedHeight(), 1u);

    // Puts back a known size, so that the three size messages that follow can be seen to change
    // nothing: minimized, device not usable and fullscreen. One check after them covers all three.
    screen.SetRequestedWidth(1024);
    screen.SetRequestedHeight(768);
    EXPECT_EQ(Send(display, 5, 1, (600u << 16) | 800u), std::make_pair(0, 0)) << "minimized";
    Renderer().SetCanRender(false);
    EXPECT_EQ(Send(display, 5, 0, (600u << 16) | 800u), std::make_pair(0, 0)) << "device not usable";
    Renderer().SetCanRender(true);
    screen.SetWindowed(false);
    EXPECT_EQ(Send(display, 5, 0, (600u << 16) | 800u), std::make_pair(0, 0)) << "fullscreen";
    EXPECT_EQ(screen.GetRequestedWidth(), 1024u);
    EXPECT_EQ(Send(display, 123, 0, 0).first, 1) << "fullscreen context menu";
    screen.SetWindowed(true);
    // The new size is packed into one number, height in the upper 16 bits and width in the lower:
    // (600 << 16) | 800 gives 800x600. Windowed, usable and not minimized, this is the first of
    // these messages to be taken over.
    EXPECT_EQ(Send(display, 5, 0, (600u << 16) | 800u), std::make_pair(0, 0));
    EXPECT_EQ(screen.GetRequestedWidth(), 800u);
    EXPECT_EQ(screen.GetRequestedHeight(), 600u);
    // The context menu message returns 0 in a window, where it returned 1 in fullscreen.
    EXPECT_EQ(Send(display, 123, 0, 0), std::make_pair(0, 0));

    const uint32_t presents = Renderer().GetPresentCount();
    // An expose presents one frame at once and answers 1 as its result.
    EXPECT_EQ(Send(display, 20, 0, 0), std::make_pair(0, 1));
    EXPECT_EQ(Renderer().GetPresentCount(), presents + 1);

    // Size changes are held back from the start of a drag until its end, so the two messages have
    // to come as a pair.
    EXPECT_EQ(Send(display, 561, 0, 0), std::make_pair(0, 0));
    EXPECT_FALSE(screen.IsSizeChangeAllowed());
    EXPECT_EQ(Send(display, 562, 0, 0), std::make_pair(0, 0));
    EXPECT_TRUE(screen.IsSizeChangeAllowed());
    EXPECT_TRUE(log.Contains("Received Window enter size move", "INFO"));
    EXPECT_TRUE(log.Contains("Received Window exit size move", "INFO"));
    // Returns 1 and leaves the result untouched, still the -1 that Send put there.
    EXPECT_EQ(Send(display, 0x200, 0, 0), std::make_pair(1, -1));
}

TEST_F(DpyInitializerTest, TheSplashPictureIsLetterBoxed)
{
    DPY::Core::GetInstance();
    DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
    Renderer().GetTextureHandler().AddSearchPath(dir.MakeDir("Splash"));
    // These three bytes are no picture. The test checks where the quad lies and never its pixels.
    dir.WriteFile("Splash/splash.png", "png");
    GAF::DpyInitializer display;
    struct Row
    {
        uint32_t width;
        uint32_t height;
        const char* aspect;
        float x0, y0, x1, y1;
    };
    // With 4:3 on 1920x1080, the full height gives 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440)
    // / 2 = 240 on each side. On 1024x1024 the full width gives 768 high, leaving 128 above and
    // below. 800x600 already fits. With only one half of the ratio given, the picture fills the
    // screen.
    const Row rows[] = {
        {1920, 1080, "TextureAspectRatioWidth = 4\nTextureAspectRatioHeight = 3\n", 240, 0, 1680, 1080},
        {1024, 1024, "TextureAspectRatioWidth = 4\nTextureAspectRatioHeight = 3\n", 0, 128, 1024, 896},
        {800, 600, "TextureAspectRatioWidth = 4\nTextureAspectRatioHeight = 3\n", 0, 0, 800, 600},
        {1920, 1080, "TextureAspectRatioWidth = 4\n", 0, 0, 1920, 1080},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " " + row.aspect);
        // A new initializer for each row: with a shared one, the ratio height of an earlier row
        // could still be set in the last row, which has to do without it.
        GAFTest::TestInitializer initializer;
        const std::string file = dir.WriteFile(
            "loading.cfg", std::string("[Loading]\nTexture = splash\n") + row.aspect + "TextureUV1 = \"1.0 0.5\"\n");
        ASSERT_TRUE(initializer.GetOptions().Load(file));
        DPY::GetDefaultScreen().SetWidth(row.width);
        DPY::GetDefaultScreen().SetHeight(row.height);
        // The flush count runs on from row to row, so it is compared with its value before the
        // call, while the renderer's counts are set to zero.
        const uint32_t flushes = quads->GetFlushCount();
        Renderer().ResetCounts();
        display.ShowLoadingScreen(initializer);
        ASSERT_EQ(quads->GetFlushCount(), flushes + 1);
        ASSERT_EQ(Renderer().GetLastDraw().primitiveCount, 2u);
        DPY::AbstractVertexBuffer* const vertices = quads->GetMesh().GetVertexBuffer();
        // Reads the corners back from the vertex buffer. Vertices 0 and 3 are opposite corners,
        // and TextureUV1 belongs to the latter, giving u = 1 and v = 0.5.
        const auto* const quad = static_cast<const DPY::QuadVertex*>(vertices->LockAll(DPY::LockFlags::kReadOnly));
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad[0].position.x, row.x0);
        EXPECT_EQ(quad[0].position.y, row.y0);
        EXPECT_EQ(quad[3].position.x, row.x1);
        EXPECT_EQ(quad[3].position.y, row.y1);
        EXPECT_EQ(quad[3].u, 1.0f);
        EXPECT_EQ(quad[3].v, 0.5f);
        // The pointer must not be used after this, and the buffer has to be unlocked before the
        // next row draws into it.
        vertices->Unlock();
        EXPECT_EQ(quads->GetCurrentTexture()->GetFilter(), 17u);
        EXPECT_EQ(quads->GetCurrentTexture()->GetAddressMode(), 3u);
        EXPECT_EQ(Renderer().GetClearCount(), 1u);
        EXPECT_EQ(Renderer().GetPresentCount(), 1u);
    }

    // No picture to show: the cleared frame only.
    GAFTest::TestInitializer without;
    // An initializer with no loading options draws no quad but still presents, so the screen does
    // not keep an older frame.
    const uint32_t flushes = quads->GetFlushCount();
    Renderer().ResetCounts();
    display.ShowLoadingScreen(without);
    EXPECT_EQ(quads->GetFlushCount(), flushes);
    EXPECT_EQ(Renderer().GetPresentCount(), 1u);
}

// While the start-up holds the loop, the splash is lent to the window thread,
// which presents it on an expose or a resize; the next start-up step also
// draws it again on the loop thread (at the new size) and lends it anew. Once
// the loading frames draw it, nothing is flagged, lent or presented here.
TEST_F(DpyInitializerTest, AnExposedWindowGetsTheSplashAgainAtTheNextStartUpStep)
{
    DPY::Core::GetInstance();
    DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
    GAF::DpyInitializer display;
    GAFTest::TestInitializer initializer;
    // Earlier tests' splashes were never taken off the screen.
    GAF::DpyInitializer::SplashLeftTheScreen();
    EXPECT_FALSE(GAF::DpyInitializer::PresentSplashAgainIfExposed()) << "no splash shown yet";
    // An expose that arrives before the splash is not remembered, so the next step has nothing to
    // repeat.
    Send(display, 20, 0, 0);
    EXPECT_FALSE(GAF::DpyInitializer::PresentSplashAgainIfExposed()) << "exposed before the splash";

    Renderer().ResetCounts();
    // These options name no picture, yet the cleared frame counts as the splash and is lent like
    // one.
    display.ShowLoadingScreen(initializer);
    EXPECT_EQ(Renderer().GetLendCount(), 1u) << "lent once shown";
    Renderer().ResetCounts();
    // The return value tells whether the splash was drawn again. Even when it was not, the call
    // lends it anew, which is why the lend count is 1 after the reset.
    EXPECT_FALSE(GAF::DpyInitializer::PresentSplashAgainIfExposed()) << "nothing exposed since";
    EXPECT_EQ(Renderer().GetPresentCount(), 0u);
    EXPECT_EQ(Renderer().GetLendCount(), 1u) << "lent again for the next step";
    struct Row
    {
        const char* what;
        unsigned message, wParam, lParam;
        bool presents;
    };
    const Row rows[] = {
        {"expose", 20, 0, 0, true},
        {"resize", 5, 0, (600u << 16) | 800u, true},
        {"minimized", 5, 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Renderer().ResetCounts();
        Send(display, row.message, row.wParam, row.lParam);
        // The first present comes straight from the message and the second from the start-up step,
        // so an expose or a resize ends at 2. A minimized window causes neither, but the splash is
        // still lent once.
        EXPECT_EQ(Renderer().GetPresentCount(), row.presents ? 1u : 0u) << "by the window thread, at once";
        EXPECT_EQ(GAF::DpyInitializer::PresentSplashAgainIfExposed(), row.presents);
        EXPECT_EQ(Renderer().GetPresentCount(), row.presents ? 2u : 0u);
        EXPECT_EQ(Renderer().GetLendCount(), 1u);
        // The step above used up the flag, so one expose leads to one redraw on the loop thread
        // however many steps follow.
        EXPECT_FALSE(GAF::DpyInitializer::PresentSplashAgainIfExposed()) << "once a flag";
    }

    // Must be called once the loading frames take over; from here on, steps neither redraw nor
    // lend.
    GAF::DpyInitializer::SplashLeftTheScreen();
    Renderer().ResetCounts();
    Send(display, 20, 0, 0);
    Send(display, 5, 0, (600u << 16) | 800u);
    EXPECT_FALSE(GAF::DpyInitializer::PresentSplashAgainIfExposed()) << "the loading frames draw it";
    EXPECT_EQ(Renderer().GetLendCount(), 0u);
    EXPECT_EQ(Renderer().GetPresentCount(), 1u) << "only the expose's present, as in the game";
}

// The splash is named like any texture, and the handler's search paths come
// with the graphic options; the memory adapter offers multisampling, so the
// detected options reset the device, which drops any frame drawn before.
TEST_F(DpyInitializerTest, TheSplashIsDrawnFromTheTextureDirectoriesAfterTheOptionsAreApplied)
{
    // Replaces the file written by SetUp, which is why it has to happen before Start.
    dir.WriteFile("brisk.cfg", std::string(kConfig) +
                                   "[Loading]\nTexture = splash\nTextureAspectRatioWidth = 4\n"
                                   "TextureAspectRatioHeight = 3\n");
    dir.WriteFile("Models/Textures/splash.png", "png");
    // The picture is put in both directories because the detected options decide which of them is
    // used. The check below asks the options for the path instead of assuming one.
    dir.WriteFile("Models/LowTextures/splash.png", "png");
    D3D9::ResetAdapterScript();
    TST::LogCapture log;
    DisplayInitializer& initializer = Start({"--window", "--width=1024", "--height=768"});

    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance();
    ASSERT_NE(quads, nullptr);
    // Exactly one flush: the splash was not drawn a first time before the device reset and then
    // again.
    EXPECT_EQ(quads->GetFlushCount(), 1u);
    ASSERT_NE(quads->GetCurrentTexture(), nullptr);
    EXPECT_EQ(quads->GetCurrentTexture()->GetName(), "splash");
    const std::string texturePath = initializer.GetGraphicOption().GetTexturePath();
    EXPECT_EQ(quads->GetCurrentTexture()->GetSourceUri(), texturePath + "/splash.png")
        << "from the texture directory, not the download placeholder";

    const std::vector<TST::LogEntry> entries = log.Entries();
    // Finds the last entry starting with the prefix, or entries.size() if there is none, which is
    // what the two ASSERT_LT below rule out. Taking the last one matters: a second reset after the
    // splash was loaded would then fail the order check.
    const auto at = [&entries](const std::string& prefix) {
        std::size_t last = entries.size();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].message.compare(0, prefix.size(), prefix) == 0)
                last = i;
        return last;
    };
    const std::size_t reset = at("ResetDevice needed : WxH = 1024x768 MsAA = 4");
    const std::size_t splash = at("loading texture 'splash'");
    ASSERT_LT(reset, entries.size()) << log.Dump();
    ASSERT_LT(splash, entries.size());
    EXPECT_LT(reset, splash);
}

TEST_F(DpyInitializerTest, TheWindowTableDrivesTheGameWindow)
{
    Start({});
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    LuaPlus::LuaObject table = state->GetGlobals().CreateTable("window");
    GAF::DpyInitializer::RegisterWindowLua(table);
    // DoString returns 0 on success. The faulty SetPosition call runs inside pcall, so its error
    // ends up in "ok" and "message" instead of stopping the script. The width of 800.7 is cut to
    // 800, not rounded to 801.
    ASSERT_EQ(state->DoString("focused = window:IsFocused()\n"
                              "window:SetClientDimension(800.7, 600)\n"
                              "window:ShowBorders(false)\n"
                              "ok, message = pcall(function() window:SetPosition('a', 2) end)"),
              0);
    EXPECT_TRUE(state->GetGlobal("focused").IsBoolean());
    SYS::Window* const window = SYS::Window::GetGameWindow();
    int width = 0;
    int height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_FALSE(window->IsDecorated());
    EXPECT_FALSE(state->GetGlobal("ok").GetBoolean());
    // Text where a number belongs is refused with an error that the script can catch.
    EXPECT_NE(state->GetGlobal("message").ToString().find("bad argument"), std::string::npos);
}

TEST(DpyInitializerDeathTest, ADeviceThatCannotBeMadeEndsWithTheFatalBox)
{
    // The block runs in a child process, so the core and renderer made there do not reach the
    // other tests and need no fixture to remove them. The pattern is matched against the child's
    // error output, and message boxes are turned off so that none waits for a click.
    EXPECT_EXIT(
        {
            SYS::DisableMessageBoxes();
            DPY::Core* const core = DPY::Core::GetInstance();
            DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
            static_cast<DPY::CountingRenderer*>(core->GetRenderer())->SetDeviceError(2);
            GAF::DpyInitializer::ShowDeviceError();
        },
        testing::ExitedWithCode(69), "DisplayOptions are not supported on current Hardware");
}
