// Blend modes, the shader-constant dictionary and global storage, per-object
// constant sets and what a shading effect reads from its ".sha" file.
#include "library/dev/src/dpy/ShaderConstants.h"

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/Shader.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Records the user notifications it receives.
class CountingUser : public DPY::GraphicallyChangeable
{
public:
    // The slot captures this, so the count belongs to the object at this address.
    CountingUser() { GetChangeSignal().connect([this] { ++changes; }); }
    int changes = 0;
};

// A constant that keeps the last value it was given.
class StoredConstant : public DPY::AbstractShaderConstant
{
public:
    using AbstractShaderConstant::AbstractShaderConstant;
    bool Apply(const void*) override { return true; }
    bool SetValue(const void* value) override
    {
        // Only the address is kept. Tests can therefore compare pointers to see which constant was
        // reached, but the value must stay alive as long as stored is read.
        stored = value;
        return !refuses;
    }
    bool ApplyStoredValue() override { return true; }
    void ResetValue() override { stored = nullptr; }

    const void* stored = nullptr;
    bool refuses = false;
};

class StubShader : public DPY::AbstractShader
{
public:
    bool Apply() override { return true; }
    bool Construct(const void*, std::size_t) override { return true; }
    StoredConstant* Add(const std::string& name, int32_t type, uint32_t reg)
    {
        auto* const constant = new StoredConstant(name, type, -1, reg, 1, 1, 4);
        AddConstant(constant);
        return constant;
    }
};

class StubEffect : public DPY::AbstractShadingEffect
{
public:
    bool Begin(uint32_t) override { return true; }
    void End() override {}
    DPY::AbstractShader* GetPixelShader() const override { return pixel; }
    // Variants past 2 and slots a test leaves unset both give null, so the effect code has to skip
    // missing vertex shaders.
    DPY::AbstractShader* GetVertexShader(uint32_t variant) const override
    {
        return variant < 3 ? vertex[variant] : nullptr;
    }

    StubShader* pixel = nullptr;
    StubShader* vertex[3] = {};
};

class ShaderConstantsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        // The renderer is handed over before it is initialized, and the fixture never deletes it.
        // The dictionary and storage are fetched last, when the core is complete.
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        dictionary = DPY::DPY_ShaderConstantDictionary::GetInstance();
        storage = DPY::DPY_ShaderGlobalConstantStorage::GetInstance();
    }
    void TearDown() override
    {
        DPY::DPY_ShaderGlobalConstantStorage::ReleaseInstance();
        DPY::DPY_ShaderConstantDictionary::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // The ".sha" text opened as the shading-effect handler opens it.
    void ReadSha(SYS_Option& file, const std::string& text)
    {
        ASSERT_TRUE(file.Load(dir.WriteFile("effect.sha", text)));
    }

    TST::TempDir dir;
    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    DPY::DPY_ShaderConstantDictionary* dictionary = nullptr;
    DPY::DPY_ShaderGlobalConstantStorage* storage = nullptr;
};

} // namespace

TEST(BlendTest, NamesAreExactAndEveryModeRoundTripsThroughItsFactor)
{
    // Modes 0 to 9 go to their D3D factor and back, then to their name and back. Two modes sharing
    // a factor or a name would fail here, since only one of them could come back.
    for (uint32_t mode = 0; mode < 10; ++mode) {
        SCOPED_TRACE(mode);
        const DPY::Blend::Mode blend = static_cast<DPY::Blend::Mode>(mode);
        EXPECT_EQ(DPY::GetBlendModeFromD3D(DPY::GetD3DFromBlendMode(blend)), blend);
        EXPECT_EQ(DPY::BlendingFromString(DPY::BlendingToString(mode)), blend);
    }
    EXPECT_EQ(DPY::BlendingFromString("BLEND_ONE"), DPY::Blend::BLEND_ONE);
    EXPECT_EQ(DPY::GetD3DFromBlendMode(DPY::Blend::BLEND_SRC_ALPHA), 5u);
    // Unknown input has two different fallbacks. The factor mappings give BLEND_ONE without an
    // error being checked: 42 becomes that mode, and mode 12 becomes 2, D3D's number for one. The
    // string mappings below give BLEND_ZERO and log an error.
    EXPECT_EQ(DPY::GetBlendModeFromD3D(42), DPY::Blend::BLEND_ONE);
    EXPECT_EQ(DPY::GetD3DFromBlendMode(static_cast<DPY::Blend::Mode>(12)), 2u);
    TST::LogCapture log;
    // Names are matched with case, so the lower-case spelling counts as unknown.
    EXPECT_EQ(DPY::BlendingFromString("blend_one"), DPY::Blend::BLEND_ZERO);
    EXPECT_EQ(log.Count("Unknown blending blend_one ", "ERROR"), 1);
    EXPECT_EQ(DPY::BlendingToString(12), "BLEND_ZERO");
    EXPECT_EQ(log.Count("Unknown blending 12 ", "ERROR"), 1);
}

TEST_F(ShaderConstantsTest, TheDictionaryAndTheGlobalLayout)
{
    EXPECT_EQ(dictionary->GetId("g_vGlobalTime"), 0);
    EXPECT_EQ(dictionary->GetId("g_mView"), 7);
    EXPECT_EQ(dictionary->GetId("g_numBones"), 22);
    EXPECT_EQ(dictionary->GetId("vTextureOffset"), 254);
    EXPECT_EQ(dictionary->GetId("unknown"), -1);
    EXPECT_EQ(dictionary->GetName(253), "vRepeatUV");
    EXPECT_EQ(dictionary->GetName(100), "");

    // The index is counted in floats and the count in registers: constant 9 starts at register
    // 218, which is float 872. That is why the check on constant 23 divides the index by four
    // before adding the count, to show that it ends exactly at the last register.
    EXPECT_EQ(storage->GetRegisterIndex(9), 218u * 4);
    EXPECT_EQ(storage->GetRegisterCount(8), 192u);
    EXPECT_EQ(dictionary->GetId("g_vOutline"), 23);
    EXPECT_EQ(storage->GetRegisterIndex(23) / 4 + storage->GetRegisterCount(23),
              DPY::DPY_ShaderGlobalConstantStorage::kRegisters);

    // Each cell holds row times ten plus column, so a value tells where it came from: 31 is row 3,
    // column 1. A matrix stored without transposing would show at once.
    SPM::Mtx4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = static_cast<float>(r * 10 + c);
    storage->SetMatrix(2, m);
    const float* const projection = storage->GetData(2);
    // Register 2 holds the first column; the translation row ends registers 2..4.
    EXPECT_EQ(projection[0], 0.0f);
    EXPECT_EQ(projection[1], 10.0f);
    EXPECT_EQ(projection[2], 20.0f);
    EXPECT_EQ(projection[3], 30.0f);
    EXPECT_EQ(projection[4 + 3], 31.0f);
    EXPECT_EQ(projection[8 + 3], 32.0f);
    // Constant 2 starts eight floats, or two registers, after constant 0, so the matrix was
    // written into the shared block itself.
    EXPECT_EQ(storage->GetData(0) + 8, projection);

    // A palette entry takes three registers, so entry 1 starts 12 floats in. Float 5 is then row
    // 1, column 1 and float 11 is row 3, column 2. At that size the 192 registers above have room
    // for 64 entries.
    storage->SetPaletteEntry(1, m);
    const float* const entry = storage->GetData(8) + 12;
    EXPECT_EQ(entry[0], 0.0f);
    EXPECT_EQ(entry[4 + 1], 11.0f);
    EXPECT_EQ(entry[8 + 3], 32.0f);
}

TEST_F(ShaderConstantsTest, SamplersNotifyOnceAndCarryTextureChangesToTheirUsers)
{
    DPY::ShaderConstants set;
    CountingUser model;
    set.RegisterUser(model);
    DPY::AbstractTexture* const texture = core->CreateEmptyTexture("t", 0);
    {
        TST::LogCapture log;
        // The valid indexes run from 0 to 16, so 17 is the first one refused. Reading it back
        // gives null instead of reaching past the table.
        set.SetSampler(17, texture);
        EXPECT_EQ(log.Count("Trying to set a Sampler to 17 index (index must be 0..16)", "ERROR"), 1);
        EXPECT_EQ(set.GetSampler(17), nullptr);
    }
    // Setting the same texture again is no change, so the count stays at 1. A notice from the
    // texture itself then passes through the set to the model and makes it 2.
    set.SetSampler(0, texture);
    set.SetSampler(0, texture);
    EXPECT_EQ(model.changes, 1);
    texture->NotifyChange();
    EXPECT_EQ(model.changes, 2);

    // The copy takes the sampler but not the registered model. Emptying the original raises the
    // count to 3 and ends its link to the texture, so the next notice reaches the copy alone and
    // the count stays at 3.
    DPY::ShaderConstants copy(set);
    EXPECT_EQ(copy.GetSampler(0), texture);
    set.SetSampler(0, nullptr);
    EXPECT_EQ(model.changes, 3);
    // Only the copy still uses the texture.
    texture->NotifyChange();
    EXPECT_EQ(model.changes, 3);

    // Constants are kept sorted by id with one entry each. Setting 253, 7 and 253 again leaves two
    // entries, 7 first, and the later value of 253 replaces the earlier one.
    set.SetConstant(253, {1, 2, 3, 4});
    set.SetConstant(7, {5, 6, 7, 8});
    set.SetConstant(253, {9, 9, 9, 9});
    ASSERT_EQ(set.GetConstants().size(), 2u);
    EXPECT_EQ(set.GetConstants()[0].first, 7u);
    EXPECT_EQ((*set.GetConstant(253))[0], 9.0f);
    EXPECT_EQ(set.GetConstant(5), nullptr);
    // The copy still refers to the texture and is destroyed only at the end of the scope, so its
    // samplers are emptied before the delete.
    copy.ClearSamplers();
    delete texture;
}

TEST_F(ShaderConstantsTest, ShaderParametersFromTheShaSection)
{
    struct Row
    {
        const char* text;
        uint32_t preset;
        uint32_t cull;
        uint32_t variants;
        uint32_t passes;
    };
    // Keys left out give preset 0, cull mode 1, three variants and one pass. Values are matched
    // with case: "Front" stays at 1, while "front" gives 2. Setting noSkinning cuts the vertex
    // variants from three to one.
    const Row rows[] = {
        {"[Shader]\nname=water\neffect=Water\npreset=texgouraud\n", 2, 1, 3, 1},
        {"[Shader]\nculling=Front\npreset=Raster\nnoSkinning=true\nnNbrPasses=2\n", 0, 1, 1, 2},
        {"[Shader]\nculling=front\npreset=backBufferAsTexture\n", 3, 2, 3, 1},
        {"[Shader]\nculling=none\n", 0, 0, 3, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        SYS_Option file;
        ReadSha(file, row.text);
        // A new effect for each row keeps values of the row before from standing in for defaults.
        StubEffect effect;
        effect.ReadShaderParameters(file);
        EXPECT_EQ(effect.GetPreset(), row.preset);
        EXPECT_EQ(effect.GetCullMode(), row.cull);
        EXPECT_EQ(effect.GetVertexShaderVariants(), row.variants);
        EXPECT_EQ(effect.GetPassCount(), row.passes);
    }
    SYS_Option file;
    ReadSha(file, "[Shader]\nname=water\neffect=Water\n");
    StubEffect effect;
    EXPECT_EQ(effect.GetName(), "Not Loaded");
    effect.ReadShaderParameters(file);
    EXPECT_EQ(effect.GetName(), "water");
    EXPECT_EQ(effect.GetEffect(), "Water");
}

TEST_F(ShaderConstantsTest, TextureSectionsBindTheDiffuseSampler)
{
    StubShader pixel;
    StoredConstant* const diffuse = pixel.Add("t0Diffuse", DPY::AbstractShaderConstant::eSampler2D, 0);
    StubEffect effect;
    effect.pixel = &pixel;
    // The search path has to be known before the sections are read, because sand is looked up by
    // name then. The file holds a single letter, so the lookup cannot depend on real image data.
    renderer->GetTextureHandler().AddSearchPath(dir.MakeDir("T"));
    dir.WriteFile("T/sand.png", "s");

    SYS_Option file;
    ReadSha(file, "[Texture0]\nname=sand\n[Texture1]\ntype=BackBuffer\n[Texture2]\nname=x\ntype=Flat\n");
    TST::LogCapture log;
    // Section 0 binds sand, section 1 replaces it with the back buffer, and section 2 has an
    // unknown type and is only logged. It must not clear the sampler. Four sections are asked for,
    // so the absent fourth has to be passed over as well.
    effect.ReadTexturesParameters(file, 4);
    EXPECT_EQ(log.Count("Wrong TextureType 'Flat' from .sha ", "ERROR"), 1);
    EXPECT_EQ(log.Count("Wrong Texture 'x' from .sha ", "DEBUG"), 1);
    // The back buffer came last and needed no name.
    EXPECT_EQ(diffuse->stored, renderer->GetDriver()->GetLastFrameTexture());
    EXPECT_NE(renderer->GetTextureHandler().FindTexture("sand"), nullptr);
}

TEST_F(ShaderConstantsTest, ConstantsGoToThePixelShaderFirstThenToEveryVariant)
{
    StubShader pixel;
    StubShader vertex0;
    StubShader vertex1;
    StubEffect effect;
    effect.pixel = &pixel;
    effect.vertex[0] = &vertex0;
    effect.vertex[1] = &vertex1;
    StoredConstant* const pixelColour = pixel.Add("cColour", DPY::AbstractShaderConstant::eFloat, 3);
    StoredConstant* const offset0 = vertex0.Add("vTextureOffset", DPY::AbstractShaderConstant::eFloat, 9);
    StoredConstant* const offset1 = vertex1.Add("vTextureOffset", DPY::AbstractShaderConstant::eFloat, 9);
    vertex1.Add("tCube", DPY::AbstractShaderConstant::eSamplerCube, 1);

    const float value[4] = {1, 2, 3, 4};
    // The pixel shader has cColour and both vertex shaders have vTextureOffset, so the second call
    // must reach two constants and not stop at the first match. A name found nowhere gives false.
    EXPECT_TRUE(effect.SetConstant("cColour", value));
    EXPECT_EQ(pixelColour->stored, value);
    EXPECT_TRUE(effect.SetConstant("vTextureOffset", value));
    EXPECT_EQ(offset0->stored, value);
    EXPECT_EQ(offset1->stored, value);
    EXPECT_FALSE(effect.SetConstant("missing", value));
    EXPECT_EQ(effect.GetConstantRegister("cColour"), 3);
    EXPECT_EQ(effect.GetConstantRegister("vTextureOffset"), 9);
    // Only the second vertex shader has tCube. The register lookup answers -1 for it, yet the
    // sampler lookups below do find it, so the two kinds of lookup are not interchangeable.
    EXPECT_EQ(effect.GetConstantRegister("tCube"), -1);
    EXPECT_TRUE(effect.IsSamplerConstant("tCube"));
    EXPECT_FALSE(effect.IsSamplerConstant("cColour"));
    EXPECT_EQ(effect.GetSamplerTextureKind("tCube"), 1u);
    EXPECT_EQ(effect.GetSamplerTextureKind("cColour"), 0u);

    // The current set's constants by dictionary name, its samplers on the driver.
    DPY::ShaderConstants set;
    // Id 254 is vTextureOffset in the dictionary, which is how a value set by number finds the
    // constants added by name above. The sampler takes another way, straight to driver stage 3.
    set.SetConstant(254, {5, 6, 7, 8});
    DPY::AbstractTexture* const texture = core->CreateEmptyTexture("t", 0);
    set.SetSampler(3, texture);
    effect.SetCurrentConstants(&set);
    effect.ApplyConstants();
    EXPECT_EQ(static_cast<const float*>(offset0->stored)[0], 5.0f);
    EXPECT_EQ(static_cast<DPY::CountingDriver*>(renderer->GetDriver())->GetStageTexture(3), texture);
    effect.ResetConstants();
    EXPECT_EQ(effect.GetCurrentConstants(), nullptr);
    // The set outlives the texture in this scope, so it has to let go of it before the delete.
    set.ClearSamplers();
    delete texture;
}

TEST(GraphicallyChangeableTest, ARepeatedRegistrationIsOneConnectionAndUnregisteringStopsTheNotices)
{
    DPY::GraphicallyChangeable texture;
    CountingUser user;
    // Both calls return the same connection, so one notice counts once and not twice. A single
    // unregistration then ends it, and a second one does nothing.
    const auto first = texture.RegisterUser(user);
    const auto second = texture.RegisterUser(user);
    EXPECT_EQ(first, second);
    texture.NotifyChange();
    EXPECT_EQ(user.changes, 1);
    texture.UnregisterUser(user);
    texture.UnregisterUser(user);
    texture.NotifyChange();
    EXPECT_EQ(user.changes, 1);
}
