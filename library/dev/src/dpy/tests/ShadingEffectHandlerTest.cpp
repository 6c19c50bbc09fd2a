/*
 * Runs the shading-effect handler on real files in a temporary directory, with compilation
 * replaced by a recorder that notes the source path and one macro and returns a chosen result.
 * Effects are described by .sha files under Shaders, and compiled code and its version marker lie
 * under Cache. Pointing the handler at the cache directory already checks the marker, so the
 * shader directory has to be set first. Results are read from the returned effects, the log, the
 * files left in the cache and the textures on the counting driver.
 */
#include "library/dev/src/dpy/ShadingEffectHandler.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Compiles by counting, with the macros seen at each compilation.
class RecordingHandler : public DPY::ShadingEffectHandler
{
public:
    bool CompileEffect(DPY::AbstractShadingEffect*, const std::string& source, const std::string&) override
    {
        sources.push_back(source);
        // The macro is sampled during the call, which lets a test tell macros set before a
        // recompilation from macros set after it.
        macrosAtCompile.push_back(HasMacro("DEPTH_SHADOW_ENABLED"));
        return compiles;
    }
    void UpdateMacros() override { ++macroUpdates; }

    bool compiles = true;
    std::vector<std::string> sources;
    std::vector<bool> macrosAtCompile;
    int macroUpdates = 0;
};

class ShadingEffectHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DPY::Core* const core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        // The shader levels decide which kind of effect is made, and the adapter name is compared
        // with the cache marker, so both are set before a test loads anything.
        Capabilities().SetShaderLevels(1, 1);
        Capabilities().SetAdapterDescription("Adapter A");
        shaders = dir.MakeDir("Shaders") + "/";
        // This only builds the path. The directory does not exist until a test or the handler
        // makes it.
        cache = dir.Join("Cache");
        handler.SetShaderDirectory(shaders);
    }
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    DPY::HardwareCapabilities& Capabilities() { return renderer->GetHardwareCapabilities(); }
    void WriteShader(const std::string& name, const std::string& content)
    {
        dir.WriteFile("Shaders/" + name + ".sha", content);
    }
    // Lists one level only, subdirectories included, in sorted order whatever order the disk
    // gives. The iterator throws if the cache directory is missing.
    std::set<std::string> CacheFiles() const
    {
        std::set<std::string> names;
        for (boost::filesystem::directory_iterator it(cache), end; it != end; ++it)
            names.insert(it->path().filename().string());
        return names;
    }

    TST::TempDir dir;
    DPY::CountingRenderer* renderer = nullptr;
    std::string shaders;
    std::string cache;
    // Being a member, it is built before SetUp creates the core and destroyed after TearDown
    // releases it, so its constructor and destructor cannot count on the fixture's renderer.
    RecordingHandler handler;
};

TEST_F(ShadingEffectHandlerTest, AMissingDescriptionIsReportedOnceAndRememberedAsNull)
{
    TST::LogCapture log;
    EXPECT_EQ(handler.GetShadingEffect("Outline"), nullptr);
    const std::string expected = "No valid .sha found when reading shader " + shaders + "Outline.sha, with current path "
                                 + boost::filesystem::current_path().string();
    EXPECT_EQ(log.Count(expected, "ERROR", "Quarrow.DPY"), 1) << log.Dump();
    // The log is emptied between the two calls, so the second check proves that the failed lookup
    // is remembered and not tried again.
    log.Clear();
    EXPECT_EQ(handler.GetShadingEffect("Outline"), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();

    // Binary content and a file without [Shader] are refused the same way.
    dir.WriteFile("Shaders/Binary.sha", std::string("\0\x01\xff\xfe[Sh", 8));
    WriteShader("NoSection", "[Texture0]\nname=x\n");
    EXPECT_EQ(handler.GetShadingEffect("Binary"), nullptr);
    EXPECT_EQ(handler.GetShadingEffect("NoSection"), nullptr);
    EXPECT_TRUE(log.Contains("No valid .sha found when reading shader " + shaders + "NoSection.sha, with current path "
                             + boost::filesystem::current_path().string()));
}

TEST_F(ShadingEffectHandlerTest, TheKindFollowsTheEffectKeyAndTheShaderTest)
{
    WriteShader("Plain", "[Shader]\nname=plain\neffect=\n");
    WriteShader("Missing", "[Shader]\nname=missing\n");
    WriteShader("Water", "[Shader]\nname=water\neffect=Water\n");
    struct Row
    {
        const char* name;
        uint32_t pixelShaders;
        uint32_t kind;
    };
    // An empty effect key and a missing one both give kind 2. Water names an effect and gets kind
    // 1 at pixel shader level 1, but falls back to kind 2 at level 0.
    const Row rows[] = {
        {"Plain", 1, 2}, {"Missing", 1, 2}, {"Water", 1, 1}, {"Water", 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.pixelShaders));
        Capabilities().SetShaderLevels(1, row.pixelShaders);
        // Load makes a new effect that the caller owns, which lets Water be read twice under
        // different levels. Effects from GetShadingEffect are not deleted by the tests.
        std::unique_ptr<DPY::AbstractShadingEffect> effect(handler.Load(row.name));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(renderer->GetLastEffectKind(), row.kind);
        EXPECT_EQ(effect->GetKind(), row.kind);
    }
    EXPECT_EQ(handler.sources.back(), shaders + "Water.fx");
}

TEST_F(ShadingEffectHandlerTest, AFailedCompilationKeepsTheEffectAndSaysSo)
{
    // The texture count fits an unsigned 32-bit number but not a signed one, and only one texture
    // section exists.
    WriteShader("Water", "[Shader]\neffect=Water\nnNbrTextures=4000000000\n[Texture0]\nname=sand\n");
    handler.compiles = false;
    TST::LogCapture log;
    DPY::AbstractShadingEffect* const effect = handler.GetShadingEffect("Water");
    EXPECT_NE(effect, nullptr);
    EXPECT_EQ(log.Count("Unable to compile shader Water", "ERROR"), 1);
    // Compiled, an absurd texture count reads the sections there can be.
    handler.compiles = true;
    // Load reads the description again instead of returning the effect already held from the
    // failed compilation.
    std::unique_ptr<DPY::AbstractShadingEffect> again(handler.Load("Water"));
    EXPECT_NE(again, nullptr);
}

TEST_F(ShadingEffectHandlerTest, TheCacheMarkerDecidesWhetherTheCacheIsKept)
{
    // This marker, beside the shaders, is the reference. The one in the cache directory is
    // compared with it and with the adapter.
    dir.WriteFile("Shaders/CurrentVersion.sfx", "[Version]\ncurrent=1.6f\n");
    struct Row
    {
        const char* marker;
        const char* message;
    };
    // Each of the first three rows differs in one respect: version 1.5 against 1.6, then the
    // device name, then the first byte of the identifier. The last row agrees in all of them, and
    // its null message means that the cache is kept.
    const Row rows[] = {
        {"[Version]\ncurrent=1.5f\ndeviceName=Adapter A\n", "Shader cache version mismatch, cleaning ShaderDiskCache"},
        {"[Version]\ncurrent=1.6f\ndeviceName=Adapter B\n", "DeviceName mismatch, cleaning ShaderDiskCache"},
        {"[Version]\ncurrent=1.6f\ndeviceName=Adapter A\ndeviceIdentifier=01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n",
         "DeviceIdentifier mismatch, cleaning ShaderDiskCache"},
        {"[Version]\ncurrent=1.6f\ndeviceName=Adapter A\n"
         "deviceIdentifier=00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n",
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.marker);
        // A new handler for each row starts without a version or cache directory from the row
        // before. The cache files are written again too, since a mismatch empties the directory.
        RecordingHandler fresh;
        fresh.SetShaderDirectory(shaders);
        dir.MakeDir("Cache");
        dir.WriteFile("Cache/CurrentVersion.sfx", row.marker);
        dir.WriteFile("Cache/Water_PS.fxo", "code");
        // Capturing starts before the next call because SetCacheDirectory does the check itself.
        TST::LogCapture log;
        fresh.SetCacheDirectory(cache);
        EXPECT_FLOAT_EQ(fresh.GetReferenceVersion(), 1.6f);
        if (row.message) {
            EXPECT_EQ(log.Count(row.message, "INFO", "Quarrow.DPY"), 1) << log.Dump();
            EXPECT_EQ(log.Count("Cleaning ShaderDiskCache", "INFO"), 1);
            // Cleared, and the marker waits for the next check.
            EXPECT_TRUE(CacheFiles().empty());
        } else {
            EXPECT_EQ(CacheFiles(), (std::set<std::string>{"CurrentVersion.sfx", "Water_PS.fxo"}));
            EXPECT_FALSE(log.Contains("Cleaning ShaderDiskCache")) << log.Dump();
        }
    }

    // No marker: the cache is cleared and a marker for this adapter written.
    RecordingHandler fresh;
    fresh.SetShaderDirectory(shaders);
    // The last row left its files in place. Removing just the marker leaves compiled code of
    // unknown version, which has to go. Unlike after a mismatch, the new marker is written in the
    // same call.
    boost::filesystem::remove(dir.Join("Cache/CurrentVersion.sfx"));
    dir.WriteFile("Cache/Water0_VS.fxo", "code");
    fresh.SetCacheDirectory(cache);
    EXPECT_EQ(CacheFiles(), std::set<std::string>{"CurrentVersion.sfx"});
    const std::string written = dir.ReadFile("Cache/CurrentVersion.sfx");
    EXPECT_NE(written.find("1.6f"), std::string::npos) << written;
    EXPECT_NE(written.find("Adapter A"), std::string::npos) << written;
    TST::LogCapture log;
    // The second check meets the marker just written, which agrees with the reference and the
    // adapter, so nothing is cleaned.
    fresh.CheckCacheVersion();
    EXPECT_FALSE(log.Contains("Cleaning ShaderDiskCache")) << log.Dump();
}

TEST_F(ShadingEffectHandlerTest, WithoutAReferenceMarkerTheCacheIsLeftAlone)
{
    dir.MakeDir("Cache");
    dir.WriteFile("Cache/Water_PS.fxo", "code");
    TST::LogCapture log;
    // Shaders holds no CurrentVersion.sfx here, so there is nothing to compare with. The handler
    // then neither clears the cache nor writes a marker into it.
    handler.SetCacheDirectory(cache);
    EXPECT_EQ(CacheFiles(), std::set<std::string>{"Water_PS.fxo"});
    EXPECT_FALSE(log.Contains("Cleaning ShaderDiskCache"));
}

TEST_F(ShadingEffectHandlerTest, ClearingTouchesOnlyTheCachesOwnFiles)
{
    dir.MakeDir("Cache/Sub");
    for (const char* name : {"Cache/A_PS.fxo", "Cache/A1_VS.fxo", "Cache/CurrentVersion.sfx", "Cache/notes.txt",
                             "Cache/A_PS.fxo.bak", "Cache/Sub/B_PS.fxo"})
        dir.WriteFile(name, "x");
    // Without a reference marker this call leaves the files alone, so whatever disappears was
    // removed by the explicit clearing after it. The .bak file shows that the name must end in
    // .fxo, and Sub that clearing does not go down into directories.
    handler.SetCacheDirectory(cache);
    handler.ClearShaderDiskCache();
    EXPECT_EQ(CacheFiles(), (std::set<std::string>{"A_PS.fxo.bak", "Sub", "notes.txt"}));
    EXPECT_TRUE(boost::filesystem::exists(dir.Join("Cache/Sub/B_PS.fxo")));

    // A directory that cannot be made is reported.
    dir.WriteFile("File", "x");
    TST::LogCapture log;
    handler.SetCacheDirectory(dir.Join("File/Cache"));
    handler.ClearShaderDiskCache();
    EXPECT_TRUE(log.Contains("Unable to create Shader cache directory : " + dir.Join("File/Cache"), "ERROR"));
}

TEST_F(ShadingEffectHandlerTest, AConfigurationChangeSetsTheMacrosAndRecompilesEverything)
{
    dir.WriteFile("Shaders/CurrentVersion.sfx", "[Version]\ncurrent=1.6f\n");
    WriteShader("Water", "[Shader]\neffect=Water\n");
    WriteShader("Sky", "[Shader]\neffect=Sky\n");
    handler.SetCacheDirectory(cache);
    ASSERT_NE(handler.GetShadingEffect("Water"), nullptr);
    ASSERT_NE(handler.GetShadingEffect("Sky"), nullptr);
    // Loading has already compiled both effects, so the records are emptied to leave only the
    // recompilations. The cached file is likewise written after the cache check, so its removal
    // below is due to the configuration change.
    handler.sources.clear();
    handler.macrosAtCompile.clear();
    dir.WriteFile("Cache/Water_PS.fxo", "code");

    DPY::GraphicConfiguration configuration;
    configuration.SetDepthShadows(true);
    configuration.SetLightMaps(false);
    configuration.SetChanged(true);
    handler.OnGraphicConfigurationChanged(configuration);
    EXPECT_TRUE(handler.HasMacro("DEPTH_SHADOW_ENABLED"));
    EXPECT_FALSE(handler.HasMacro("LIGHTMAP_ENABLED"));
    // Sky comes first although Water was loaded first, so effects are recompiled in name order.
    EXPECT_EQ(handler.sources, (std::vector<std::string>{shaders + "Sky.fx", shaders + "Water.fx"}));
    // Both entries are true, so the macros have to be set before the first effect is compiled.
    EXPECT_EQ(handler.macrosAtCompile, (std::vector<bool>{true, true}));
    EXPECT_EQ(CacheFiles(), std::set<std::string>{"CurrentVersion.sfx"});

    // Unchanged configuration: nothing happens.
    configuration.SetChanged(false);
    // The changed flag alone decides. The count stays at 2, where another round would make it 4.
    handler.OnGraphicConfigurationChanged(configuration);
    EXPECT_EQ(handler.sources.size(), 2u);
}

TEST_F(ShadingEffectHandlerTest, TheDebugTextureLeavesTheShadowStageAndGoesAwayCleanly)
{
    auto& driver = static_cast<DPY::CountingDriver&>(*renderer->GetDriver());
    handler.SetDebugNoTexture(true);
    DPY::AbstractTexture* const white = handler.GetStageTexture(0);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetName(), "(dpy::checker::ForDebugNoTexture)");
    // Handler and driver must agree on all eight stages, with stage 5 left empty and the same
    // texture on the other seven.
    for (uint32_t stage = 0; stage < 8; ++stage) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(handler.GetStageTexture(stage), stage == 5 ? nullptr : white);
        EXPECT_EQ(driver.GetStageTexture(stage), stage == 5 ? nullptr : white);
    }
    handler.SetDebugNoTexture(false);
    EXPECT_EQ(handler.GetStageTexture(0), nullptr);
    EXPECT_EQ(driver.GetStageTexture(0), nullptr);
    // The debug texture is gone by now, so a draw that still bound it would use a stale pointer.
    handler.BindStageTextures();
}

// Each draw binds the stage textures set; with none set it has nothing to do,
// which the handler must not take a replaced or emptied stage for.
TEST_F(ShadingEffectHandlerTest, EveryDrawBindsTheStageTexturesHeldAfterAnyChange)
{
    auto& driver = static_cast<DPY::CountingDriver&>(*renderer->GetDriver());
    DPY::NullTexture first("first"), second("second");
    struct Row
    {
        const char* what;
        std::function<void()> change;
    };
    // The rows run in order on one handler and build on each other: stage 1 goes from empty to
    // first, to second and back to empty. Stage 99 lies outside the table and must change nothing.
    const Row rows[] = {
        {"one set", [&] { handler.SetStageTexture(1, &first); }},
        {"an empty stage emptied", [&] { handler.SetStageTexture(2, nullptr); }},
        {"it replaced", [&] { handler.SetStageTexture(1, &second); }},
        {"a stage past the table", [&] { handler.SetStageTexture(99, nullptr); }},
        {"it emptied", [&] { handler.SetStageTexture(1, nullptr); }},
        {"the debug texture on", [&] { handler.SetDebugNoTexture(true); }},
        {"the debug texture off", [&] { handler.SetDebugNoTexture(false); }},
        {"one set after it", [&] { handler.SetStageTexture(3, &first); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        // The driver is emptied behind the handler's back. A bind that skipped its work because
        // nothing had changed since the last one would leave these stages empty and fail.
        for (uint32_t stage = 0; stage < 8; ++stage)
            driver.SetTexture(stage, nullptr);
        handler.BindStageTextures();
        for (uint32_t stage = 0; stage < 8; ++stage)
            EXPECT_EQ(driver.GetStageTexture(stage), handler.GetStageTexture(stage)) << stage;
    }
    // The loop only compares two sides, which could both be null. This shows that a texture set
    // after the debug mode really arrives.
    EXPECT_EQ(driver.GetStageTexture(3), &first);
}

TEST_F(ShadingEffectHandlerTest, TheOverrideEffectCarriesItsOwnConstants)
{
    DPY::ShaderConstants* constants = nullptr;
    EXPECT_EQ(handler.GetOverrideEffect(constants), nullptr);

    // The effect lives on the stack, so the handler may only borrow it and must not delete it,
    // even in ReleaseAll.
    DPY::NullShadingEffect forced;
    handler.SetOverrideEffect(&forced);
    DPY::ShaderConstants callers;
    DPY::ShaderValue value{};
    callers.SetConstant(253, value);
    constants = &callers;
    // The pointer is passed by reference and redirected to the handler's own set. That set lacks
    // constant 253, so the caller's values are not carried over by default.
    EXPECT_EQ(handler.GetOverrideEffect(constants), &forced);
    EXPECT_EQ(constants, &handler.GetOverrideConstants());
    EXPECT_EQ(constants->GetConstant(253), nullptr);

    handler.GetOverrideConstants().SetCopyingConstants(true);
    // The earlier call redirected the pointer, so it is set back to the caller's set first. With
    // copying on, 253 must then appear in the set that comes back.
    constants = &callers;
    handler.GetOverrideEffect(constants);
    EXPECT_NE(constants->GetConstant(253), nullptr);

    handler.ReleaseAll();
    EXPECT_EQ(handler.GetOverrideEffect(constants), nullptr);
}

} // namespace
