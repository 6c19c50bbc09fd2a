// The core's renderer choice, the graphic configuration, the capabilities
// and the 2D quads.
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"

#include <gtest/gtest.h>

#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Checks the parts of the display core that work without a Direct3D device: the renderer fallback,
// change notices, screen size requests and capability queries. The listener appends its number to
// a journal shared by the test, so the journal's contents give the order and the number of calls.
// A setter marks the configuration as changed, and OnPresent is the point at which a pending
// change or an allowed size request is applied, the listeners are told and the mark is cleared.
class Listener : public DPY::GraphicConfigurationListener
{
public:
    // The priority goes to the base class, which the configuration uses for ordering; the id only
    // identifies the listener in the journal.
    Listener(uint32_t priority, std::vector<int>& journal, int id)
        : GraphicConfigurationListener(priority), journal(journal), id(id)
    {
    }
    void OnGraphicConfigurationChanged(DPY::GraphicConfiguration&) override { journal.push_back(id); }

    // Held by reference, so the vector has to outlive the listener.
    std::vector<int>& journal;
    int id;
};

} // namespace

TEST(DisplayCoreTest, OpenGlFallsBackOnTheNullRendererWithoutScreenOffset)
{
    DPY::Core* const core = DPY::Core::GetInstance();
    TST::LogCapture log;
    // A request for OpenGL must still leave a usable renderer, so the type reported afterwards is
    // the null one and not the one asked for.
    core->SetAPI(DPY::Core::eAPI_OpenGL, false);
    EXPECT_EQ(log.Count("OPENGL API not implemented, falling back on NULL API", "WARN", "Quarrow.DPY"), 1);
    EXPECT_EQ(core->GetAPIType(), DPY::Core::eAPI_Null);
    EXPECT_NE(dynamic_cast<DPY::NullRenderer*>(core->GetRenderer()), nullptr);
    EXPECT_EQ(core->GetScreenOffset().x, 0.0f);
    // Choosing an API also brings up the texture loading thread. It is released before the core
    // below, so neither singleton is left behind for the next test.
    EXPECT_NE(DPY::TextureLoadingThread::PeekInstance(), nullptr);
    DPY::TextureLoadingThread::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

TEST(DisplayCoreTest, ListenersAreToldByPriorityAndAPresentAppliesTheRequestedSize)
{
    DPY::GraphicConfiguration configuration;
    DPY::Screen screen;
    configuration.SetScreen(&screen);
    std::vector<int> journal;
    // The listener with priority 20 is added first and the one with 0 second, so the journal {1,
    // 2} can only come from sorting: lower numbers are told first.
    Listener late(20, journal, 2);
    Listener early(0, journal, 1);
    configuration.AddListener(&late);
    configuration.AddListener(&early);
    // Clears any pending change, because a present with one pending would tell the listeners and
    // spoil the empty-journal check.
    configuration.SetChanged(false);

    configuration.OnPresent();
    EXPECT_TRUE(journal.empty());
    screen.SetRequestedWidth(800);
    screen.SetRequestedHeight(600);
    TST::LogCapture log;
    configuration.OnPresent();
    EXPECT_EQ(log.Count("Screen needs a size change !"), 1);
    EXPECT_EQ(journal, (std::vector<int>{1, 2}));
    EXPECT_EQ(screen.GetWidth(), 800u);
    EXPECT_EQ(screen.GetHeight(), 600u);

    // Setting the value it already has does not count as a change. That the mark is clear at this
    // point also shows that the last present reset it.
    configuration.SetDepthShadows(true);
    EXPECT_FALSE(configuration.IsChanged());
    configuration.SetDepthShadows(false);
    EXPECT_TRUE(configuration.IsChanged());
}

TEST(DisplayCoreTest, MultisampleTypesAndTheShaderTest)
{
    DPY::HardwareCapabilities capabilities;
    // The index in the list is the multisample type, so 0, 2 and 4 are supported here. The best
    // type is the highest supported one that does not exceed the limit: 4 for a limit of 8, and 2
    // for a limit of 3, since 3 itself is missing.
    capabilities.SetMultisampleTypes({true, false, true, false, true});
    EXPECT_EQ(capabilities.GetBestMultisampleType(8), 4u);
    EXPECT_EQ(capabilities.GetBestMultisampleType(3), 2u);
    capabilities.SetMultisampleTypes({true});
    EXPECT_EQ(capabilities.GetBestMultisampleType(8), 0u);
    // Shader level 1.0 is not enough and 1.1 is. Forbidding shaders afterwards wins over a
    // sufficient level.
    capabilities.SetShaderLevels(1, 0);
    EXPECT_FALSE(capabilities.CanUseShaders());
    capabilities.SetShaderLevels(1, 1);
    EXPECT_TRUE(capabilities.CanUseShaders());
    capabilities.SetShadersAllowed(false);
    EXPECT_FALSE(capabilities.CanUseShaders());

    TST::LogCapture log;
    // A format that was never registered counts as unsupported and is logged as an error, so
    // callers get false and not a failure.
    EXPECT_FALSE(capabilities.CanAlphaBlendRenderTarget(7));
    EXPECT_EQ(log.Count("Asking for alpha blending support on non tested texture format 7 ", "ERROR"), 1);
    capabilities.SetCanAlphaBlendRenderTarget(7, true);
    EXPECT_EQ(log.Count("Registering alpha blending support on format 7 : 1 ", "INFO"), 1);
    EXPECT_TRUE(capabilities.CanAlphaBlendRenderTarget(7));
}

TEST(DisplayCoreTest, EqualPrioritiesAreToldInAddressOrderEachOnce)
{
    DPY::GraphicConfiguration configuration;
    DPY::Screen screen;
    configuration.SetScreen(&screen);
    std::vector<int> journal;
    // Neighbours in one array: their addresses order them.
    Listener listeners[3] = {{0, journal, 0}, {0, journal, 1}, {0, journal, 2}};
    Listener engine(20, journal, 20);
    configuration.AddListener(&engine);
    // The order of adding is 2, 0, 1 and 1 again, and the engine listener with priority 20 comes
    // before them all. The expected 0, 1, 2, 20 therefore shows sorting by priority, then by
    // address, with the repeated one kept once.
    configuration.AddListener(&listeners[2]);
    configuration.AddListener(&listeners[0]);
    configuration.AddListener(&listeners[1]);
    configuration.AddListener(&listeners[1]);

    // With size change disallowed a request alone does nothing; the next
    // change applies it anyway.
    configuration.SetChanged(false);
    screen.SetSizeChangeAllowed(false);
    screen.SetRequestedWidth(800);
    screen.SetRequestedHeight(600);
    configuration.OnPresent();
    EXPECT_TRUE(journal.empty());
    configuration.SetLightMaps(false);
    TST::LogCapture log;
    configuration.OnPresent();
    EXPECT_EQ(log.Count("Screen needs a size change !", "INFO"), 1);
    EXPECT_EQ(journal, (std::vector<int>{0, 1, 2, 20}));
    EXPECT_EQ(screen.GetWidth(), 800u);
    EXPECT_FALSE(configuration.IsChanged());
}

