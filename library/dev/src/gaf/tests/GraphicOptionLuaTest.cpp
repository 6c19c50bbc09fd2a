// The "GraphicOption" table the options screens use.
#include "library/dev/src/gaf/GraphicOption.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// Runs real scripts against the table and checks results on both sides: the script's global
// variables, and the C++ options object that the table's methods work on.
class GraphicOptionLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XML::Initialize());
        state = LUA::CreateGlobalState();
        core = DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        // Points into the renderer, so it can be taken only after SetRenderer and is valid until
        // TearDown releases the core.
        capabilities = &core->GetRenderer()->GetHardwareCapabilities();
        options.RegisterLua(state);
    }

    void TearDown() override
    {
        DPY::Core::ReleaseInstance();
        LUA::DestroyGlobalState();
    }

    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }
    // Runs the code inside pcall, so that an error becomes a message in a global and not a failed
    // DoString. An empty result means the code raised no error.
    std::string Fail(const std::string& code)
    {
        Run("ok, message = pcall(function() " + code + " end)");
        return Global("ok").GetBoolean() ? std::string() : Global("message").ToString();
    }
    // The scripts assign their variables without "local", which makes them readable here by name.
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }

    TST::TempDir dir;
    LuaPlus::LuaState* state = nullptr;
    DPY::Core* core = nullptr;
    DPY::HardwareCapabilities* capabilities = nullptr;
    GAF::GraphicOption options;
};

} // namespace

TEST_F(GraphicOptionLuaTest, VideoModesFromTenTwentyFourByHundredTwentyOnceEach)
{
    // 800x600 is too small for the list. 1024x768 comes in two color depths and is listed once,
    // with the 16 bits of its first entry. The field i counts the listed modes from 1, so 1280x720
    // gets 2 although it is the fourth mode of the hardware.
    capabilities->SetVideoModes({{800, 600, 32, 60}, {1024, 768, 16, 60}, {1024, 768, 32, 60}, {1280, 720, 32, 60}});
    TST::LogCapture log;
    Run("modes = GraphicOption:GetVideoModeList()\n"
        "count = #modes\n"
        "first = modes[1].i .. ' ' .. modes[1].w .. 'x' .. modes[1].h .. 'x' .. modes[1].bpp\n"
        "second = modes[2].i .. ' ' .. modes[2].w .. 'x' .. modes[2].h .. 'x' .. modes[2].bpp");
    EXPECT_EQ(Global("count").GetNumber(), 2);
    EXPECT_EQ(Global("first").ToString(), "1 1024x768x16");
    EXPECT_EQ(Global("second").ToString(), "2 1280x720x32");
    EXPECT_TRUE(log.Contains("adding video mode 1 1024x768x16", "INFO"));

    // The position in this list is the multisample level: entries 0, 2 and 4 are true, which gives
    // "0,2,4".
    capabilities->SetMultisampleTypes({true, false, true, false, true});
    Run("levels = table.concat(GraphicOption:GetAntialiasingList(), ',')");
    EXPECT_EQ(Global("levels").ToString(), "0,2,4");
    EXPECT_TRUE(log.Contains("adding multisample mode 4", "INFO"));
}

TEST_F(GraphicOptionLuaTest, ArgumentsAreCheckedAndNumbersTruncated)
{
    // No conversion takes place: the string '800' is refused as a number, 1 as a boolean and 3 as
    // a string. A call that went through would make Fail return an empty string, where the search
    // finds nothing and the expectation fails.
    EXPECT_NE(Fail("GraphicOption:SetWidth('800')").find("bad argument"), std::string::npos);
    EXPECT_NE(Fail("GraphicOption:SetUseBloom(1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Fail("GraphicOption:SetTexturePath(3)").find("bad argument"), std::string::npos);
    // The fraction is cut off and not rounded: 800.9 becomes 800, both in the script and in the
    // object.
    Run("GraphicOption:SetWidth(800.9) width = GraphicOption:GetWidth()");
    EXPECT_EQ(Global("width").GetNumber(), 800);
    EXPECT_EQ(options.GetWidth(), 800u);
    Run("GraphicOption:SetTextureFiltering('point') filter = GraphicOption:GetTextureFiltering()");
    EXPECT_EQ(options.GetTextureFiltering(), 0u);
    EXPECT_EQ(Global("filter").ToString(), "point");
}

TEST_F(GraphicOptionLuaTest, ManagedTexturesAndShadingQueries)
{
    // With 128 of texture memory managed textures are compulsory, so switching them off has no
    // effect. The script gets nil from the setter and has to ask for the state that resulted.
    capabilities->SetTextureMemoryAtStart(128);
    Run("result = GraphicOption:SetUseManagedTextures(false)\n"
        "managed = GraphicOption:DoesUseManagedTextures()\n"
        "can = GraphicOption:CanUseManagedTextures() must = GraphicOption:MustUseManagedTextures()\n"
        "shading = GraphicOption:DoesSupportShadingEffect()");
    EXPECT_TRUE(Global("result").IsNil());
    EXPECT_TRUE(Global("managed").GetBoolean());
    EXPECT_TRUE(Global("can").GetBoolean());
    EXPECT_TRUE(Global("must").GetBoolean());
    EXPECT_FALSE(Global("shading").GetBoolean());
    // Shading effects depend on the shader levels. The query reads the capabilities anew, so the
    // change shows without any reload.
    capabilities->SetShaderLevels(2, 2);
    Run("shading = GraphicOption:DoesSupportShadingEffect() lock = GraphicOption:ShouldLockMsAA()");
    EXPECT_TRUE(Global("shading").GetBoolean());
    EXPECT_FALSE(Global("lock").GetBoolean());
}

TEST_F(GraphicOptionLuaTest, CancelChangesReadsTheFileAgainAndSaveWritesIt)
{
    const std::string path = dir.Join("DisplayOptions.xml");
    // The file does not exist yet. The call still sets the path that SaveOptions writes and
    // CancelChanges reads.
    options.LoadFromXML(path);
    Run("GraphicOption:SetUseBloom(true) GraphicOption:SaveOptions()");
    // The saved value is true and the unsaved one false. Getting true back shows that cancelling
    // reads the file and drops what was set since the last save.
    Run("GraphicOption:SetUseBloom(false) GraphicOption:CancelChanges() bloom = GraphicOption:DoesUseBloom()\n"
        "version = GraphicOption:GetVersion()");
    EXPECT_TRUE(Global("bloom").GetBoolean());
    EXPECT_EQ(Global("version").GetNumber(), 2);
    EXPECT_NE(dir.ReadFile("DisplayOptions.xml").find("<useBloom>true</useBloom>"), std::string::npos);
}
