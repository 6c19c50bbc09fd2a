// Compiling programmable effects on Direct3D 9: the pixel shader and the
// three vertex-shader variants, the compiled-shader cache, the generated
// "DPY_DX9.fxh" and the other includes, and the compiler's messages.
#include "library/dev/src/dpy/D3D9ShadingEffectHandler.h"

#include <memory>
#include <set>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/d3d9/D3DXShader.h"
#include "library/dev/src/dpy/D3D9ShadingEffect.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Which constants this source uses depends on the macros defined while it compiles, so the
// constant names of a compiled shader tell which variant it is. Common.fxh is included after the
// skinning and oneBone declarations because its Skin() reads them.
const char* const kFooSource = R"(#include "DPY_DX9.fxh"
float4 tint = {1, 1, 1, 1};
#ifdef COMPIL_WITH_SKINNING
float4 skinning;
#endif
#ifdef COMPIL_1_BONE
float4 oneBone;
#endif
#include "Common.fxh"
float4 Foo_ps_2_0() : COLOR { return tint * g_cConstColor; }
float4 Foo_vs_2_0(float4 p : POSITION) : POSITION { return mul(p, g_mWorldViewProjection) + Skin(); }
)";

// With both macros Skin() reads skinning and oneBone, with the first alone only skinning, and with
// neither it returns 0, so each vertex variant ends up with a different set of constants.
const char* const kCommonInclude = R"(float4 Skin()
{
#if defined(COMPIL_WITH_SKINNING) && defined(COMPIL_1_BONE)
    return skinning + oneBone;
#elif defined(COMPIL_WITH_SKINNING)
    return skinning;
#else
    return 0;
#endif
}
)";

// Gives each test a renderer, a shader directory holding a compilable Foo effect and a cache
// directory for its compiled shaders. Tests either ask the handler for an effect by name or hand
// it an effect object of their own through CompileFoo. Both ways share the cache directory, so a
// second compilation within one test finds the files the first one left.
class D3D9ShadingEffectHandlerTest : public TST::D3D9Fixture
{
protected:
    void SetUp() override
    {
        TST::D3D9Fixture::SetUp();
        ScriptShaderModel3();
        MakeRenderer();
        // The cast gives null if the renderer made another kind of handler. The assertion then
        // ends SetUp, and gtest skips the test body, which would otherwise use the null pointer.
        handler = dynamic_cast<DPY::D3D9ShadingEffectHandler*>(renderer->GetShadingEffectHandler());
        ASSERT_NE(handler, nullptr);
        // This path ends in a slash because file names are appended to it directly, as in shaders
        // + "Foo.fx". The cache path has none, so its users add "/" themselves.
        shaders = dir.MakeDir("Shaders") + "/";
        cache = dir.MakeDir("Cache");
        handler->SetShaderDirectory(shaders);
        handler->SetCacheDirectory(cache);
        dir.WriteFile("Shaders/Foo.sha", "[Shader]\nname = Foo\neffect = Foo\n");
        dir.WriteFile("Shaders/Foo.fx", kFooSource);
        dir.WriteFile("Shaders/Common.fxh", kCommonInclude);
    }

    // Lists the bare file names directly inside the cache directory. Directory iteration promises
    // no order; the set makes comparisons independent of it.
    std::set<std::string> CacheFiles() const
    {
        std::set<std::string> names;
        for (boost::filesystem::directory_iterator it(cache), end; it != end; ++it)
            names.insert(it->path().filename().string());
        return names;
    }
    std::string CacheFile(const std::string& name) const { return dir.ReadFile("Cache/" + name); }
    // A programmable effect named Foo compiled from Foo.fx.
    bool CompileFoo(DPY::D3D9ShadingEffectProgrammable& effect)
    {
        effect.SetName("Foo");
        // The handler is called directly rather than through GetShadingEffect, so a fresh object
        // goes through a whole compilation or cache load of its own and the boolean result reaches
        // the test.
        return handler->CompileEffect(&effect, shaders + "Foo.fx", "Foo");
    }
    // Merges a shader's own constants with the global ones it refers to, so that one set describes
    // everything the shader reads. For the pixel shader of Foo that is tint from the first loop or
    // the second, and g_cConstColor likewise.
    static std::set<std::string> NamesOf(const DPY::AbstractShader* shader)
    {
        std::set<std::string> names;
        for (const auto& entry : shader->GetConstants())
            names.insert(entry.first);
        for (const DPY::AbstractShaderConstant* constant : shader->GetGlobalConstants())
            names.insert(constant->GetName());
        return names;
    }

    TST::TempDir dir;
    std::string shaders;
    std::string cache;
    // Borrowed from the renderer; the fixture never deletes it.
    DPY::D3D9ShadingEffectHandler* handler = nullptr;
};

} // namespace

TEST_F(D3D9ShadingEffectHandlerTest, AnEffectCompilesIntoOnePixelShaderAndThreeCachedVariants)
{
    DPY::AbstractShadingEffect* const effect = handler->GetShadingEffect("Foo");
    ASSERT_NE(effect, nullptr);
    // The kind is asserted before the static_cast below, which checks nothing at run time.
    ASSERT_EQ(effect->GetKind(), DPY::AbstractShadingEffect::eKind_Programmable);
    EXPECT_TRUE(static_cast<DPY::D3D9ShadingEffectProgrammable*>(effect)->IsCompiled());
    EXPECT_EQ(CacheFiles(), (std::set<std::string>{"Foo_PS.fxo", "Foo0_VS.fxo", "Foo1_VS.fxo", "Foo2_VS.fxo"}))
        << "written beside and renamed: no temporary file stays";
    for (const std::string name : {"Foo_PS.fxo", "Foo0_VS.fxo", "Foo1_VS.fxo", "Foo2_VS.fxo"}) {
        const std::string bytes = CacheFile(name);
        // The length is passed along with the pointer because compiled code is binary and may
        // contain zero bytes.
        EXPECT_NE(D3D9::GetShaderCodeVersion(bytes.data(), bytes.size()), 0u) << name;
    }

    // Variant 1 sees both skinning macros (one bone), variant 2 only the
    // first (several bones); none stays defined afterwards.
    EXPECT_EQ(NamesOf(effect->GetPixelShader()), (std::set<std::string>{"g_cConstColor", "tint"}));
    // Only constants the entry point really uses are listed. The source declares tint for every
    // variant, yet it is absent here because only the pixel shader reads it, and Skin() adds
    // nothing when neither macro is defined.
    EXPECT_EQ(NamesOf(effect->GetVertexShader(0)), (std::set<std::string>{"g_mWorldViewProjection"}));
    EXPECT_EQ(NamesOf(effect->GetVertexShader(1)),
              (std::set<std::string>{"g_mWorldViewProjection", "oneBone", "skinning"}));
    EXPECT_EQ(NamesOf(effect->GetVertexShader(2)), (std::set<std::string>{"g_mWorldViewProjection", "skinning"}));
    EXPECT_FALSE(handler->HasMacro("COMPIL_WITH_SKINNING"));
    EXPECT_FALSE(handler->HasMacro("COMPIL_1_BONE"));
    // The macro array ends with an entry whose Name is null, as D3DX expects, so an array without
    // macros still has size 1.
    ASSERT_EQ(handler->GetMacroArray().size(), 1u);
    EXPECT_EQ(handler->GetMacroArray().back().Name, nullptr);

    // Once cached, the source is read but not compiled.
    dir.WriteFile("Shaders/Foo.fx", "this would not compile");
    DPY::D3D9ShadingEffectProgrammable again;
    // The source on disk is now garbage and this effect object is new, so success and matching
    // constant names can only come from the cached files.
    EXPECT_TRUE(CompileFoo(again));
    EXPECT_EQ(NamesOf(again.GetVertexShader(1)), NamesOf(effect->GetVertexShader(1)));

    // The fixed-function kind compiles nothing.
    DPY::D3D9ShadingEffectFixed fixed;
    // Missing.fx was never written, so a true result shows that the file is not needed for this
    // kind.
    EXPECT_TRUE(handler->CompileEffect(&fixed, shaders + "Missing.fx", "Missing"));
}

TEST_F(D3D9ShadingEffectHandlerTest, APartialVertexCacheIsCompiledAndWrittenAgainWhole)
{
    DPY::D3D9ShadingEffectProgrammable first;
    ASSERT_TRUE(CompileFoo(first));
    // Kept to compare bytes later: the file is about to be replaced, and the recompilation must
    // bring back exactly this content.
    const std::string regular = CacheFile("Foo0_VS.fxo");
    // Variant 0 replaced by other valid code, variant 2 missing.
    D3D9::Buffer* other = nullptr;
    // The planted shader has the right entry point and profile, so it is valid vertex code. Its
    // constant, marker, is what would give it away if the handler used it.
    const std::string source = "float4 marker;\nfloat4 Foo_vs_2_0() : POSITION { return marker; }";
    ASSERT_EQ(D3D9::D3DXCompileShader(source.data(), source.size(), nullptr, nullptr, "Foo_vs_2_0", "vs_2_0", 0,
                                      &other, nullptr, nullptr),
              D3D9::Result::OK);
    // The string is built from pointer and size, since building it from the pointer alone would
    // stop at the first zero byte. The buffer may be released only after this copy, because it
    // owns the memory.
    dir.WriteFile("Cache/Foo0_VS.fxo",
                  std::string(static_cast<const char*>(other->GetBufferPointer()), other->GetBufferSize()));
    other->Release();
    // The missing file is what makes the cache incomplete. The variants form one set: losing one
    // must discard the two that remain, including the planted one.
    boost::filesystem::remove(cache + "/Foo2_VS.fxo");

    TST::LogCapture log;
    DPY::D3D9ShadingEffectProgrammable second;
    ASSERT_TRUE(CompileFoo(second));
    EXPECT_EQ(log.Count("Foo VertexShader cache is not full, compiling and caching again", "WARN"), 1);
    EXPECT_EQ(CacheFile("Foo0_VS.fxo"), regular) << "overwritten";
    EXPECT_EQ(CacheFiles().count("Foo2_VS.fxo"), 1u);
    // The constants are those of Foo.fx and not marker, so the effect uses the newly compiled
    // variant 0 rather than the one planted in the cache.
    EXPECT_EQ(NamesOf(second.GetVertexShader(0)), (std::set<std::string>{"g_mWorldViewProjection"}));

    // Without clearing, the warning from the second compilation would still be counted below,
    // where the third must find a full cache and stay silent.
    log.Clear();
    DPY::D3D9ShadingEffectProgrammable third;
    ASSERT_TRUE(CompileFoo(third));
    EXPECT_EQ(log.Count("Foo VertexShader cache is not full, compiling and caching again"), 0);
}

TEST_F(D3D9ShadingEffectHandlerTest, ACachedBlobFailingItsCheckIsDeletedAndCompiledAgain)
{
    DPY::D3D9ShadingEffectProgrammable first;
    ASSERT_TRUE(CompileFoo(first));
    const std::string good = CacheFile("Foo_PS.fxo");
    struct Row
    {
        const char* name;
        std::string content;
    };
    // All contents are prepared while the cache is still good. The altered row keeps the length
    // (40 + 1 + the rest from 41), so a size check alone would miss it, and the vertex row is an
    // intact blob of the wrong kind, so an integrity check alone would accept it.
    const Row rows[] = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"altered", good.substr(0, 40) + "X" + good.substr(41)},
        {"vertex code", CacheFile("Foo0_VS.fxo")},
        {"empty", std::string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each round overwrites the good file restored by the round before, so the rows do not
        // depend on each other.
        dir.WriteFile("Cache/Foo_PS.fxo", row.content);
        TST::LogCapture log;
        DPY::D3D9ShadingEffectProgrammable effect;
        EXPECT_TRUE(CompileFoo(effect));
        EXPECT_EQ(log.Count("Compiled shader " + cache + "/Foo_PS.fxo fails its check, compiling it again", "WARN"), 1)
            << log.Dump();
        // The blob is not merely bypassed in memory: the file on disk is replaced, byte for byte,
        // by what a normal compilation writes.
        EXPECT_EQ(CacheFile("Foo_PS.fxo"), good);
        EXPECT_TRUE(static_cast<DPY::D3D9PixelShader*>(effect.GetPixelShader())->HasDeviceShader());
    }
    // A temporary file left by a stopped run goes with the cache.
    dir.WriteFile("Cache/Foo_PS.fxo.tmp", "half");
    handler->ClearShaderDiskCache();
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(D3D9ShadingEffectHandlerTest, WithoutShaderLevelsOnlyAFullCacheCompiles)
{
    renderer->GetHardwareCapabilities().SetShaderLevels(1, 0);
    DPY::D3D9ShadingEffectProgrammable pixelless;
    EXPECT_FALSE(CompileFoo(pixelless));
    EXPECT_FALSE(pixelless.IsCompiled());
    // A refused compilation leaves no vertex variants behind either, so a later run cannot mistake
    // them for part of a usable cache.
    EXPECT_TRUE(CacheFiles().empty());

    renderer->GetHardwareCapabilities().SetShaderLevels(1, 1);
    DPY::D3D9ShadingEffectProgrammable cached;
    ASSERT_TRUE(CompileFoo(cached));
    // The levels matter only for compiling. With both at 0 the four cached files are enough, but
    // once Foo1_VS.fxo is removed the vertex variants need compiling and the effect fails.
    renderer->GetHardwareCapabilities().SetShaderLevels(0, 0);
    DPY::D3D9ShadingEffectProgrammable fromCache;
    EXPECT_TRUE(CompileFoo(fromCache));
    boost::filesystem::remove(cache + "/Foo1_VS.fxo");
    DPY::D3D9ShadingEffectProgrammable partial;
    EXPECT_FALSE(CompileFoo(partial));
}

TEST_F(D3D9ShadingEffectHandlerTest, CompilerMessagesNameTheSourceFile)
{
    // The unknown word starts the second line, which is where the position (2,1) in the expected
    // message comes from.
    dir.WriteFile("Shaders/Bad.fx", "float4 a;\noops\n");
    dir.WriteFile("Shaders/Bad.sha", "[Shader]\nname = Bad\neffect = Bad\n");
    TST::LogCapture log;
    DPY::AbstractShadingEffect* const effect = handler->GetShadingEffect("Bad");
    // An effect that fails to compile is still returned, so callers cannot take a non-null pointer
    // as proof of success.
    ASSERT_NE(effect, nullptr);
    const std::string path = shaders + "Bad.fx";
    EXPECT_EQ(log.Count("Compiling " + path + ":\n\\" + path + "(2,1): error: unknown type 'oops'\n", "INFO"), 1)
        << log.Dump();
    EXPECT_EQ(log.Count("Unable to compile shader Bad", "ERROR"), 1);

    // A missing source reports its (empty) messages and fails.
    log.Clear();
    DPY::D3D9ShadingEffectProgrammable missing;
    missing.SetName("Gone");
    EXPECT_FALSE(handler->CompileEffect(&missing, shaders + "Gone.fx", "Gone"));
    EXPECT_EQ(log.Count("Compiling " + shaders + "Gone.fx:\n"), 0);
}

TEST_F(D3D9ShadingEffectHandlerTest, TheGeneratedHeaderTouchesNoFileAndOtherIncludesNest)
{
    // A file of that name in the shader directory is never read.
    dir.WriteFile("Shaders/DPY_DX9.fxh", "garbage that does not compile");
    dir.WriteFile("Shaders/Sub/A.fxh", "#include \"B.fxh\"\n");
    dir.WriteFile("Shaders/Sub/B.fxh", "float4 nested;\n");
    dir.WriteFile("Shaders/B.fxh", "the top-level one");
    DPY::D3D9Include& include = handler->GetInclude();
    const std::string& prelude = include.GetPrelude();
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // header starts with the given text.
    EXPECT_EQ(prelude.rfind("#ifndef __DPY_DX9_FXH__\n#define __DPY_DX9_FXH__\nfloat4 g_vGlobalTime;\n", 0), 0u);
    EXPECT_NE(prelude.find("float4x3 g_mWorldViewMatrixArray[64];\n"), std::string::npos);
    // 44 is the length of the expected ending: 19 characters for the g_numBones line and 25 for
    // the #endif line, newlines included.
    EXPECT_EQ(prelude.substr(prelude.size() - 44), "float3 g_numBones;\n#endif //__DPY_DX9_FXH__\n");

    const void* outer = nullptr;
    uint32_t outerBytes = 0;
    // The returned data pointer does double duty: it is the text of the file and also the key by
    // which nested includes name their parent and Close finds the entry.
    ASSERT_EQ(include.Open(D3D9::IncludeType::LOCAL, "Sub/A.fxh", nullptr, &outer, &outerBytes), D3D9::Result::OK);
    EXPECT_EQ(include.GetOpenCount(), 1u);
    const void* data = nullptr;
    uint32_t bytes = 0;
    // The generated header is opened while Sub/A.fxh is still open. The count stays at 1 because
    // the header's text is the prelude itself and takes no place on the stack of open files.
    ASSERT_EQ(include.Open(D3D9::IncludeType::LOCAL, "DPY_DX9.fxh", outer, &data, &bytes), D3D9::Result::OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), prelude);
    EXPECT_EQ(include.GetOpenCount(), 1u);
    EXPECT_EQ(include.Close(data), D3D9::Result::OK);
    EXPECT_EQ(include.GetOpenCount(), 1u) << "closing the header pops nothing";

    // Beside the including file first, not beside the top-level source.
    const void* inner = nullptr;
    uint32_t innerBytes = 0;
    // Passing outer as the parent selects Shaders/Sub/B.fxh, although Shaders/B.fxh exists too.
    ASSERT_EQ(include.Open(D3D9::IncludeType::LOCAL, "B.fxh", outer, &inner, &innerBytes), D3D9::Result::OK);
    EXPECT_EQ(std::string(static_cast<const char*>(inner), innerBytes), "float4 nested;\n");
    // Files close in reverse order of opening. The refused call leaves the stack untouched, so
    // inner and then outer still close normally, and a further close finds nothing.
    EXPECT_EQ(include.Close(outer), D3D9::Result::FAIL) << "not the top of the stack";
    EXPECT_EQ(include.Close(inner), D3D9::Result::OK);
    EXPECT_EQ(include.Close(outer), D3D9::Result::OK);
    EXPECT_EQ(include.Close(outer), D3D9::Result::FAIL);
    EXPECT_EQ(include.Open(D3D9::IncludeType::SYSTEM, "Nowhere.fxh", nullptr, &data, &bytes), D3D9::Result::FAIL);
}

TEST_F(D3D9ShadingEffectHandlerTest, AConfigurationChangeRecompilesWithItsMacros)
{
    // The two branches read different constants, so finding lit or shadowed in the pixel shader
    // shows whether the macro was defined when it was compiled.
    dir.WriteFile("Shaders/Shadow.fx", "float4 lit;\n#ifdef DEPTH_SHADOW_ENABLED\nfloat4 shadowed;\n#endif\n"
                                       "float4 Shadow_ps_2_0() : COLOR {\n#ifdef DEPTH_SHADOW_ENABLED\n"
                                       "return shadowed;\n#else\nreturn lit;\n#endif\n}\n"
                                       "float4 Shadow_vs_2_0() : POSITION { return 0; }\n");
    dir.WriteFile("Shaders/Shadow.sha", "[Shader]\nname = Shadow\neffect = Shadow\nnoSkinning = true\n");
    DPY::AbstractShadingEffect* const effect = handler->GetShadingEffect("Shadow");
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->GetPixelShader()->FindConstant("lit"), nullptr);
    EXPECT_EQ(CacheFiles().count("Shadow0_VS.fxo"), 1u);
    EXPECT_EQ(CacheFiles().count("Shadow1_VS.fxo"), 0u) << "no skinning: one variant";

    DPY::GraphicConfiguration configuration;
    configuration.SetDepthShadows(true);
    configuration.SetLightMaps(false);
    configuration.SetChanged(true);
    // Cache file names say nothing of the macros, so the pixel shader cached before the change has
    // the same name as the one wanted now. Loading it would bring lit back, which the checks below
    // would catch.
    handler->OnGraphicConfigurationChanged(configuration);
    // One macro plus the null terminator; light maps are off and add no entry.
    ASSERT_EQ(handler->GetMacroArray().size(), 2u);
    EXPECT_STREQ(handler->GetMacroArray()[0].Name, "DEPTH_SHADOW_ENABLED");
    EXPECT_STREQ(handler->GetMacroArray()[0].Definition, "1");
    EXPECT_EQ(handler->GetMacroArray()[1].Name, nullptr);
    // The effect is recompiled in place: the pointer obtained before the change stays valid, and
    // its shader is fetched again through it.
    EXPECT_EQ(effect->GetPixelShader()->FindConstant("lit"), nullptr);
    EXPECT_NE(effect->GetPixelShader()->FindConstant("shadowed"), nullptr);
}

TEST_F(D3D9ShadingEffectHandlerTest, ReleasedEffectsAreUsableOnceCompiledAgain)
{
    auto* const effect = static_cast<DPY::D3D9ShadingEffectProgrammable*>(handler->GetShadingEffect("Foo"));
    ASSERT_NE(effect, nullptr);
    // Releasing drops the device shaders and constants but keeps the effect and its shader
    // objects, so the pointers can still be queried and refilled by ReloadAll.
    handler->ReleaseAll();
    EXPECT_FALSE(effect->IsCompiled());
    EXPECT_FALSE(static_cast<DPY::D3D9PixelShader*>(effect->GetPixelShader())->HasDeviceShader());
    EXPECT_TRUE(effect->GetPixelShader()->GetGlobalConstants().empty());
    handler->ReloadAll();
    EXPECT_TRUE(effect->IsCompiled());
    EXPECT_TRUE(static_cast<DPY::D3D9VertexShader*>(effect->GetVertexShader(2))->HasDeviceShader());
    // The name still leads to the same object, so code holding an effect pointer need not look it
    // up again after a reload.
    EXPECT_EQ(handler->GetShadingEffect("Foo"), effect);
}
