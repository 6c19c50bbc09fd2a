// The player's display settings: DisplayOptions.xml, detection from the
// hardware, validation and what applying them changes.
#include "library/dev/src/gaf/GraphicOption.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/mdl/MeshBlending.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// The resolution and the atlas size differ from the defaults of 1024x768 and 2048, so a value that
// was not read would show. The spaces around the version check that numbers are trimmed, and the
// post-process check is requested without the bloom it depends on.
const char* const kCurrentFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<display>
  <version> 2 </version>
  <needPostProcessCheck>true</needPostProcessCheck>
  <screen>
    <useFullscreen>false</useFullscreen>
    <resolution><width>1280</width><height>720</height></resolution>
    <antialiasing>8</antialiasing>
  </screen>
  <shading>
    <forceNoShader>false</forceNoShader><useShadowMap>false</useShadowMap><useBloom>false</useBloom>
    <useMotionBlur>true</useMotionBlur><useWeather>false</useWeather><useLightMap>true</useLightMap>
  </shading>
  <textures><path>Models/LowTextures</path><filtering>trilinear</filtering>
    <guiAtlasSize>4096</guiAtlasSize><useManaged>false</useManaged></textures>
  <models><useMeshBlending>false</useMeshBlending></models>
</display>
)";

// Puts a counting renderer behind the core, so that a test can pretend any hardware by setting
// capabilities and desktop size before it calls the options.
class GraphicOptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XML::Initialize());
        core = DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        // The cast holds because the line above has just installed a renderer of this type.
        renderer = static_cast<DPY::CountingRenderer*>(core->GetRenderer());
        // Only the name is formed here. Until a test writes or saves the file, loading from this
        // path means loading a missing file.
        path = dir.Join("DisplayOptions.xml");
    }

    void TearDown() override
    {
        // Mesh blending is a global switch that applying the options can turn off. It has to be on
        // again for the tests that follow.
        MDL::SetMeshBlendingEnabled(true);
        DPY::Core::ReleaseInstance();
    }

    DPY::HardwareCapabilities& Capabilities() { return renderer->GetHardwareCapabilities(); }

    // Sets the three figures that hardware detection works from. One number serves for both shader
    // levels, and one for both dimensions of the largest texture.
    void Machine(uint32_t memory, uint32_t shaders, uint32_t maxTexture)
    {
        Capabilities().SetTextureMemoryAtStart(memory);
        Capabilities().SetShaderLevels(shaders, shaders);
        Capabilities().SetMaxTextureSize(maxTexture, maxTexture);
    }

    TST::TempDir dir;
    std::string path;
    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    GAF::GraphicOption options;
};

} // namespace

TEST_F(GraphicOptionTest, ACurrentFileIsReadAndItsAntialiasingLowered)
{
    // Levels 0, 2 and 4 exist. The file asks for 8, so loading settles on 4, the highest one
    // available.
    Capabilities().SetMultisampleTypes({true, false, true, false, true});
    dir.WriteFile("DisplayOptions.xml", kCurrentFile);
    TST::LogCapture log;
    options.LoadFromXML(path);
    // The message ends in a space after the path, which the search text has to include.
    EXPECT_TRUE(log.Contains("Loading GraphicOption file " + path + " ", "INFO"));
    EXPECT_TRUE(log.Contains("GraphicOption file loaded", "INFO"));
    EXPECT_EQ(options.GetVersion(), 2);
    EXPECT_EQ(options.GetWidth(), 1280u);
    EXPECT_EQ(options.GetHeight(), 720u);
    EXPECT_EQ(options.GetAntialiasing(), 4u);
    EXPECT_FALSE(options.DoesUseBloom());
    EXPECT_FALSE(options.NeedPostProcessCheck()) << "needs bloom";
    EXPECT_TRUE(options.DoesUseMotionBlur());
    EXPECT_EQ(options.GetTexturePath(), "Models/LowTextures");
    EXPECT_EQ(options.GetTextureFilteringName(), "trilinear");
    EXPECT_EQ(options.GetGUIAtlasSize(), 4096u);
    EXPECT_FALSE(options.DoesUseManagedTextures());
    EXPECT_FALSE(options.GetMeshBlendingEnabled());
}

TEST_F(GraphicOptionTest, AnotherVersionOrABrokenFileReadsNothing)
{
    dir.WriteFile("DisplayOptions.xml", "<display><version>1</version><screen><resolution><width>640</width>"
                                        "</resolution></screen></display>");
    TST::LogCapture log;
    options.LoadFromXML(path);
    EXPECT_TRUE(log.Contains("GraphicOption version has changed, calling AutoDetect", "INFO"));
    // AutoDetect sets the version to 2, so -1 shows that loading detected nothing by itself, and a
    // caller can tell from it that no usable file was read. The width of 640 is not taken over
    // from the old version either.
    EXPECT_EQ(options.GetVersion(), -1);
    EXPECT_EQ(options.GetWidth(), 1024u);

    // An unclosed document, an empty file, bytes that are no XML, and a version that is no number:
    // each has to end like a foreign version, with the defaults untouched.
    for (const char* broken : {"<display><version>2</version><screen>", "", "\x01\x02garbage",
                               "<display><version>two</version></display>"}) {
        SCOPED_TRACE(broken);
        // A new object for each text, so that no round can profit from the state of the one
        // before.
        GAF::GraphicOption fresh;
        dir.WriteFile("DisplayOptions.xml", broken);
        fresh.LoadFromXML(path);
        EXPECT_EQ(fresh.GetVersion(), -1);
        EXPECT_EQ(fresh.GetWidth(), 1024u);
    }

    GAF::GraphicOption missing;
    // Drops the messages of the rounds above, so that the search sees only what the missing file
    // causes.
    log.Clear();
    missing.LoadFromXML(dir.Join("absent.xml"));
    EXPECT_TRUE(log.Contains("GraphicOption file " + dir.Join("absent.xml") +
                                 " not found (calling AutoDetect() instead)",
                             "INFO"));
    EXPECT_EQ(missing.GetVersion(), -1);
}

TEST_F(GraphicOptionTest, AMissingElementKeepsItsValue)
{
    // Only the width and the filter are usable here. The missing height stays at 768, and the
    // atlas size of -5 is refused, which leaves 2048.
    dir.WriteFile("DisplayOptions.xml",
                  "<display><version>2</version><screen><resolution><width>1920</width></resolution></screen>"
                  "<textures><filtering>point</filtering><guiAtlasSize>-5</guiAtlasSize></textures></display>");
    TST::LogCapture log;
    options.LoadFromXML(path);
    EXPECT_EQ(options.GetWidth(), 1920u);
    EXPECT_EQ(options.GetHeight(), 768u);
    EXPECT_EQ(options.GetGUIAtlasSize(), 2048u);
    // "point" is a filter of its own, not an unknown name.
    EXPECT_EQ(options.GetTextureFiltering(), 0u);
    EXPECT_FALSE(log.Contains("Unknown texture filtering type : point"));
}

TEST_F(GraphicOptionTest, UnknownFilteringNamesAreRefused)
{
    // Names are matched with their case, so "Point" is as unknown as "linear" or an empty name.
    // The filter in force stays as it was.
    for (const char* name : {"", "Point", "linear"}) {
        SCOPED_TRACE(name);
        // Created anew in each round, so that the count of 1 refers to this name alone.
        TST::LogCapture log;
        options.SetTextureFiltering(name);
        EXPECT_EQ(log.Count(std::string("Unknown texture filtering type : ") + name, "WARN"), 1);
        EXPECT_EQ(options.GetTextureFiltering(), 0x212u);
    }
    options.SetTextureFiltering("point");
    EXPECT_EQ(options.GetTextureFiltering(), 0u);
    EXPECT_EQ(options.GetTextureFilteringName(), "point");
}

TEST_F(GraphicOptionTest, AntialiasingIsTakenAsGivenUntilSomethingValidIsLoaded)
{
    Capabilities().SetMultisampleTypes({true, false, true, false, true});
    // A new object has version -1 and takes 3 although the hardware lacks that level. Once the
    // version is 2, a value is lowered to the next level available: 3 becomes 2 and 8 becomes 4.
    options.SetAntialiasing(3);
    EXPECT_EQ(options.GetAntialiasing(), 3u);
    options.SetVersion(2);
    options.SetAntialiasing(3);
    EXPECT_EQ(options.GetAntialiasing(), 2u);
    options.SetAntialiasing(8);
    EXPECT_EQ(options.GetAntialiasing(), 4u);
    // Without any level in the list the search ends at 0, which means no antialiasing.
    Capabilities().SetMultisampleTypes({});
    options.SetAntialiasing(8);
    EXPECT_EQ(options.GetAntialiasing(), 0u);
}

TEST_F(GraphicOptionTest, SaveWritesTheVersionTwoTreeThatLoadsBack)
{
    // Finds no file and keeps the defaults, but sets the path that SaveToXML writes to.
    options.LoadFromXML(path);
    options.SetFullscreen(true);
    options.SetWidth(1600);
    options.SetHeight(900);
    options.SetUseBloom(false);
    options.SetTextureFiltering("bilinear");
    options.SetForceNoShader(true);
    options.SaveToXML();

    const std::string text = dir.ReadFile("DisplayOptions.xml");
    std::string::size_type at = 0;
    // Each search starts where the last tag was found, so the tags must occur in this order and
    // not merely somewhere in the text. The elements that were not set above show the defaults.
    for (const char* tag : {"<display>", "<version>2</version>", "<needPostProcessCheck>true</needPostProcessCheck>",
                            "<screen>", "<useFullscreen>true</useFullscreen>", "<resolution>", "<width>1600</width>",
                            "<height>900</height>", "</resolution>", "<antialiasing>0</antialiasing>", "</screen>",
                            "<shading>", "<forceNoShader>true</forceNoShader>", "<useShadowMap>true</useShadowMap>",
                            "<useBloom>false</useBloom>", "<useMotionBlur>true</useMotionBlur>",
                            "<useWeather>true</useWeather>", "<useLightMap>true</useLightMap>", "</shading>",
                            "<textures>", "<path>Models/Textures</path>", "<filtering>bilinear</filtering>",
                            "<guiAtlasSize>2048</guiAtlasSize>", "<useManaged>true</useManaged>", "</textures>",
                            "<models>", "<useMeshBlending>true</useMeshBlending>", "</models>", "</display>"}) {
        const std::string::size_type found = text.find(tag, at);
        ASSERT_NE(found, std::string::npos) << tag << "\n" << text;
        at = found;
    }

    // A second object starts from the defaults, so the values it reports can only come from the
    // saved file.
    GAF::GraphicOption again;
    again.LoadFromXML(path);
    EXPECT_EQ(again.GetVersion(), 2);
    EXPECT_TRUE(again.IsFullscreen());
    EXPECT_EQ(again.GetWidth(), 1600u);
    EXPECT_FALSE(again.DoesUseBloom());
    EXPECT_TRUE(again.DoesForceNoShader());
    EXPECT_FALSE(again.DoesNeedRestart()) << "not stored";
    EXPECT_EQ(again.GetTextureFiltering(), 0x011u);
}

TEST_F(GraphicOptionTest, AutoDetectFollowsTheHardware)
{
    // The fractions are cut off, which makes 1920x1080 the expected resolution.
    renderer->SetDesktopSize(SPM::V2d(1920.7f, 1080.2f));
    Capabilities().SetMultisampleTypes({true, false, true, false, true, false});
    // A capable machine: the effects checked below come on, and antialiasing takes the highest
    // level available, 4. The atlas stays at 2048 although textures of 4096 are possible.
    Machine(256, 2, 4096);
    options.AutoDetect(2400);
    EXPECT_EQ(options.GetVersion(), 2);
    EXPECT_TRUE(options.DoesUseBloom() && options.DoesUseMotionBlur() && options.DoesUseWeather());
    EXPECT_TRUE(options.DoesUseShadowMap() && options.DoesUseLightMap() && options.GetMeshBlendingEnabled());
    EXPECT_EQ(options.GetGUIAtlasSize(), 2048u);
    EXPECT_EQ(options.GetAntialiasing(), 4u);
    EXPECT_EQ(options.GetWidth(), 1920u);
    EXPECT_EQ(options.GetHeight(), 1080u);
    EXPECT_TRUE(options.NeedPostProcessCheck());
    EXPECT_FALSE(options.DoesNeedRestart());

    // On the same hardware the smaller argument keeps bloom but costs shadow maps, light maps,
    // weather and mesh blending.
    options.AutoDetect(1800);
    EXPECT_TRUE(options.DoesUseBloom());
    EXPECT_FALSE(options.DoesUseShadowMap() || options.DoesUseLightMap() || options.DoesUseWeather() ||
                 options.GetMeshBlendingEnabled());

    // A weak machine: shaders are switched off, which also asks for a restart, bloom goes, the low
    // textures are chosen, and the atlas shrinks to the 1024 that the hardware allows.
    Machine(64, 0, 1024);
    options.AutoDetect(2400);
    EXPECT_TRUE(options.DoesForceNoShader());
    EXPECT_TRUE(options.DoesNeedRestart());
    EXPECT_FALSE(options.DoesUseBloom());
    EXPECT_EQ(options.GetTexturePath(), "Models/LowTextures");
    EXPECT_EQ(options.GetGUIAtlasSize(), 1024u);

    // A renderer that cannot tell its desktop leaves the size alone.
    renderer->SetDesktopSize(SPM::V2d());
    options.SetWidth(800);
    options.AutoDetect(2400);
    EXPECT_EQ(options.GetWidth(), 800u);
}

TEST_F(GraphicOptionTest, FullscreenWithoutThatModeTakesTheDesktop)
{
    renderer->SetDesktopSize(SPM::V2d(1680, 1050));
    // The request below is 1000x700. One mode has that width but a height of 600, so it does not
    // count: both numbers have to match.
    Capabilities().SetVideoModes({{1024, 768, 32, 60}, {1000, 600, 32, 60}});
    options.SetFullscreen(true);
    options.SetWidth(1000);
    options.SetHeight(700);
    options.Validate();
    // Width and height are replaced together by those of the desktop, not just the one that did
    // not fit.
    EXPECT_EQ(options.GetWidth(), 1680u);
    EXPECT_EQ(options.GetHeight(), 1050u);
    options.SetWidth(1024);
    options.SetHeight(768);
    // 1024x768 is in the list, so validation leaves it alone.
    options.Validate();
    EXPECT_EQ(options.GetWidth(), 1024u);
}

TEST_F(GraphicOptionTest, ManagedTexturesStayOnWithLittleVideoMemory)
{
    Capabilities().SetTextureMemoryAtStart(128);
    // The result is the setting now in force, not a sign of success: true means that managed
    // textures stayed on against the request.
    EXPECT_TRUE(options.SetUseManagedTextures(false));
    Capabilities().SetTextureMemoryAtStart(512);
    // With 512 of memory the request is honored, and the result is false.
    EXPECT_FALSE(options.SetUseManagedTextures(false));
    EXPECT_TRUE(options.ResetToDefault());
    EXPECT_TRUE(options.DoesUseManagedTextures());
    // A reset is not the same as a new object, which has mesh blending on.
    EXPECT_FALSE(options.GetMeshBlendingEnabled());
}

TEST_F(GraphicOptionTest, ApplyingReachesTheScreenTheConfigurationAndTheTextures)
{
    // Installed before the window is created, as the window relies on this host in place of a real
    // desktop.
    TST::WindowPumpHost::Install();
    GAFTest::TestInitializer owner;
    // Gives the texture handler a second place to search, next to the path relative to the
    // program.
    owner.SetDirectory("ExternalRoot", "/srv/external");
    options.SetOwner(&owner);
    SYS::Window window("Options", 640, 480);
    // Applying the options reaches the window through this global pointer, so it has to be set
    // before ApplyOptions.
    SYS::Window::SetGameWindow(&window);
    renderer->SetDesktopSize(SPM::V2d(1920, 1080));
    Capabilities().SetMultisampleTypes({true, false, true});
    // Enough memory for managed textures to be switched off below. With 128 the request would be
    // overruled.
    Capabilities().SetTextureMemoryAtStart(512);

    options.SetWidth(1920);
    options.SetHeight(1080);
    options.SetUseShadowMap(false);
    options.SetUseManagedTextures(false);
    options.SetMeshBlendingEnabled(false);
    options.SetTextureFiltering("point");
    options.SetTexturePath("Models\\LowTextures");
    options.SetAntialiasing(2);
    // The setters above only change the options object. This call hands the values on to the
    // screen, the window, the graphic configuration, mesh blending, the owner's directories and
    // the texture handler.
    options.ApplyOptions();

    const DPY::Screen& screen = DPY::GetDefaultScreen();
    EXPECT_EQ(screen.GetWidth(), 1920u);
    EXPECT_EQ(screen.GetRequestedHeight(), 1080u);
    EXPECT_TRUE(screen.IsWindowed());
    EXPECT_EQ(screen.GetMultisampleType(), 2u);
    // The size equals the desktop, so the window loses its frame although the screen is still
    // windowed.
    EXPECT_FALSE(window.IsDecorated()) << "the whole desktop";
    EXPECT_FALSE(core->GetGraphicConfiguration().UsesDepthShadows());
    EXPECT_FALSE(core->GetGraphicConfiguration().UsesManagedTextures());
    EXPECT_FALSE(MDL::IsMeshBlendingEnabled());
    EXPECT_EQ(owner.GetDirectory("ModelsTextures"), "Models/LowTextures");
    const DPY::TextureHandler& textures = renderer->GetTextureHandler();
    ASSERT_EQ(textures.GetSearchPathCount(), 2u);
    // The order is the search order: the path as given comes first, then the same path below the
    // external root. The backslash of the setting has become a forward slash.
    EXPECT_EQ(textures.GetSearchPaths()[0].ToString(), "Models/LowTextures");
    EXPECT_EQ(textures.GetSearchPaths()[1].ToString(), "/srv/external/Models/LowTextures");
    EXPECT_EQ(textures.GetDefaultFilter(), 0u);

    // Wider than the desktop but less high. The width is cut to 1920, also in the options
    // themselves, while the height of 720 is kept. As the window no longer fills the desktop, it
    // gets its frame back.
    options.SetWidth(2560);
    options.SetHeight(720);
    options.ApplyOptions();
    EXPECT_TRUE(window.IsDecorated());
    EXPECT_EQ(options.GetWidth(), 1920u) << "no wider than the desktop";
    EXPECT_EQ(screen.GetWidth(), 1920u);
    EXPECT_EQ(screen.GetHeight(), 720u);
    // The window is a local variable, so the global pointer has to be cleared before it goes out
    // of scope, or later code would use a dead window.
    SYS::Window::SetGameWindow(nullptr);
}
