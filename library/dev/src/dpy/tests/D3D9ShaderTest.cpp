// Direct3D 9 shaders built from compiled code, the constants read from its
// table, and the programmable effect that picks its vertex-shader variant.
#include "library/dev/src/dpy/D3D9Shader.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/D3DXShader.h"
#include "library/dev/src/dpy/D3D9ShadingEffect.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Compiles shader source at run time and follows the result to the device: Construct makes the
// device shader and reads its constant table, values are stored in the constants or sent directly,
// and Apply or an effect's Begin puts them into registers. The tests then compare the registers,
// textures and shaders the device recorded. This helper returns the compiled bytes, or an empty
// vector if the compiler gave no code, and shows the compiler's messages when the compile fails.
// The renderer made in SetUp comes first, since textures and shaders are created on its device.
std::vector<uint8_t> CompileCode(const std::string& source, const char* function, const char* profile)
{
    D3D9::Buffer* code = nullptr;
    D3D9::Buffer* messages = nullptr;
    const int32_t result = D3D9::D3DXCompileShader(source.data(), source.size(), nullptr, nullptr, function,
                                                   profile, 0, &code, &messages, nullptr);
    EXPECT_EQ(result, D3D9::Result::OK) << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
    std::vector<uint8_t> bytes;
    if (code) {
        const uint8_t* const data = static_cast<const uint8_t*>(code->GetBufferPointer());
        bytes.assign(data, data + code->GetBufferSize());
        code->Release();
    }
    if (messages)
        messages->Release();
    return bytes;
}

// Holds one constant for each case the tests need: two with the g_ prefix, two with defaults, one
// without, and a sampler. The return expression uses them all, because the compiler leaves unused
// constants out of the table.
const char* const kPixelSource = R"(
    float4 g_cConstColor;
    float4x4 g_mView;
    float4 vRepeatUV = {2, 3, 0, 0};
    float4 tint = float4(0.5, 0.25, 1, 1);
    float3 shade;
    sampler2D t0Diffuse;
    float4 Main_ps_2_0(float2 uv : TEXCOORD0) : COLOR
    {
        return tex2D(t0Diffuse, uv * vRepeatUV.xy) * tint * g_cConstColor + mul(g_mView, shade.xyzz);
    }
)";

// The 4x4 matrix takes four registers and the 4x3 one three, which the register counts and the
// matrix upload rely on.
const char* const kVertexSource = R"(
    float4x4 projection;
    float4x3 palette;
    float4 Main_vs_2_0(float4 p : POSITION) : POSITION { return mul(float4(mul(p, palette), 1), projection); }
)";

// A texture with a device object of its own.
class DeviceTexture : public DPY::NullTexture
{
public:
    explicit DeviceTexture(const std::string& name) : DPY::NullTexture(name)
    {
        DPY::D3D9DeviceHandler::GetDevice()->CreateTexture(4, 4, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED,
                                                           &texture, nullptr);
    }
    // Gives back the reference from CreateTexture, so an object of this class must go before the
    // device does.
    ~DeviceTexture() override { texture->Release(); }
    // Through this override a sampler constant finds the object to bind, which the tests then
    // compare with the public pointer.
    void* GetDeviceTexture() const override { return texture; }

    D3D9::BaseTexture* texture = nullptr;
};

class D3D9ShaderTest : public TST::D3D9Fixture
{
protected:
    void SetUp() override
    {
        TST::D3D9Fixture::SetUp();
        MakeRenderer();
    }
    std::array<float, 4> PixelRegister(uint32_t index) const
    {
        // A copy held in a local, so the iterator found in it stays good until the value is
        // returned.
        const auto records = Device()->GetRecords();
        // A register that was never written is not in the map. It is reported as -1 in all four
        // columns, a value the tests never send.
        const auto found = records.pixelShaderConstants.floats.find(index);
        return found == records.pixelShaderConstants.floats.end() ? std::array<float, 4>{-1, -1, -1, -1}
                                                                  : found->second;
    }
    // The same lookup in the vertex-shader registers, which are recorded apart from the
    // pixel-shader ones; equal indices do not collide.
    std::array<float, 4> VertexRegister(uint32_t index) const
    {
        const auto records = Device()->GetRecords();
        const auto found = records.vertexShaderConstants.floats.find(index);
        return found == records.vertexShaderConstants.floats.end() ? std::array<float, 4>{-1, -1, -1, -1}
                                                                   : found->second;
    }
};

// Null when the name is not among the shader's named constants. That includes the globals, which
// have to be reached by position through GetGlobalConstants.
DPY::D3D9ShaderConstant* Named(const DPY::AbstractShader& shader, const std::string& name)
{
    return dynamic_cast<DPY::D3D9ShaderConstant*>(shader.FindConstant(name));
}

} // namespace

TEST_F(D3D9ShaderTest, ConstantsOfTheTableAreGlobalOrNamedWithTheirDefaults)
{
    const std::vector<uint8_t> code = CompileCode(kPixelSource, "Main_ps_2_0", "ps_2_0");
    DPY::D3D9PixelShader shader;
    TST::LogCapture log;
    ASSERT_TRUE(shader.Construct(code.data(), code.size()));
    EXPECT_TRUE(log.Contains("Begin reading constant table", "DEBUG"));
    EXPECT_TRUE(shader.HasDeviceShader());

    std::vector<std::string> globals;
    for (const DPY::AbstractShaderConstant* constant : shader.GetGlobalConstants())
        globals.push_back(constant->GetName());
    // The order matters as well as the names: other tests take g_cConstColor at [0] and g_mView at
    // [1].
    EXPECT_EQ(globals, (std::vector<std::string>{"g_cConstColor", "g_mView"}));
    EXPECT_EQ(shader.GetGlobalConstants()[1]->GetType(), DPY::AbstractShaderConstant::eMatrix4x4);
    EXPECT_EQ(shader.GetGlobalConstants()[1]->GetGlobalIndex(), 7);

    // "vRepeatUV" is in the dictionary (253) but past the 23 globals: named,
    // with the default of its declaration.
    const DPY::D3D9ShaderConstant* const repeat = Named(shader, "vRepeatUV");
    ASSERT_NE(repeat, nullptr);
    EXPECT_FALSE(repeat->IsGlobal());
    EXPECT_EQ(repeat->GetType(), DPY::AbstractShaderConstant::eFloat);
    ASSERT_NE(repeat->GetStoredValue(), nullptr);
    float stored[4];
    std::memcpy(stored, repeat->GetStoredValue(), sizeof stored);
    EXPECT_EQ(stored[0], 2.0f);
    EXPECT_EQ(stored[1], 3.0f);
    EXPECT_EQ(Named(shader, "shade")->GetStoredValue(), nullptr) << "no initializer";
    EXPECT_EQ(Named(shader, "t0Diffuse")->GetType(), DPY::AbstractShaderConstant::eSampler2D);
    // A global is kept out of the lookup by name.
    EXPECT_EQ(shader.FindConstant("g_cConstColor"), nullptr);

    // Built again, the constants are read again, not added.
    ASSERT_TRUE(shader.Construct(code.data(), code.size()));
    EXPECT_EQ(shader.GetGlobalConstants().size(), 2u);
    // The four are vRepeatUV, tint, shade and t0Diffuse.
    EXPECT_EQ(shader.GetConstants().size(), 4u);
}

TEST_F(D3D9ShaderTest, ApplyBindsTheShaderThenStoredValuesThenGlobals)
{
    const std::vector<uint8_t> code = CompileCode(kPixelSource, "Main_ps_2_0", "ps_2_0");
    DPY::D3D9PixelShader shader;
    ASSERT_TRUE(shader.Construct(code.data(), code.size()));
    // Points into storage shared by all shaders. Writing through it is enough for the next Apply
    // to send the new colour.
    float* const colour =
        DPY::DPY_ShaderGlobalConstantStorage::GetInstance()->GetData(DPY::DPY_ShaderGlobalConstantStorage::eConstColor);
    // The storage outlives the test: the next tests find their colour again.
    struct Restore
    {
        float* target;
        std::array<float, 4> saved;
        // Done in a destructor because a failed ASSERT returns from the test at once and would
        // skip a restore written at the end.
        ~Restore() { std::memcpy(target, saved.data(), sizeof(float) * 4); }
    } restore{colour, {colour[0], colour[1], colour[2], colour[3]}};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(colour, red, sizeof red);
    DeviceTexture texture("diffuse");
    DPY::D3D9ShaderConstant* const sampler = Named(shader, "t0Diffuse");
    sampler->SetValue(&texture);

    ASSERT_TRUE(shader.Apply());
    // A copy of the state after the first Apply; the second Apply below does not change it.
    const auto records = Device()->GetRecords();
    EXPECT_EQ(records.pixelShader, shader.GetDeviceShader());
    // The compiler chooses the registers, so the index is asked for and not written as a number.
    const uint32_t colourRegister = shader.GetGlobalConstants()[0]->GetRegisterIndex();
    EXPECT_EQ(PixelRegister(colourRegister), (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
    // No value was set for tint, so the default from its declaration is what arrives.
    EXPECT_EQ(PixelRegister(Named(shader, "tint")->GetRegisterIndex()), (std::array<float, 4>{0.5f, 0.25f, 1.0f, 1.0f}));
    // A float3 sends its three columns.
    const float shade[4] = {7.0f, 8.0f, 9.0f, 10.0f};
    Named(shader, "shade")->SetValue(shade);
    ASSERT_TRUE(shader.Apply());
    // The fourth value, 10, is not sent, and the last column reads 0.
    EXPECT_EQ(PixelRegister(Named(shader, "shade")->GetRegisterIndex()), (std::array<float, 4>{7.0f, 8.0f, 9.0f, 0.0f}));
    EXPECT_EQ(records.textures[0], texture.texture);
    EXPECT_EQ(Device()->GetRecords().textures[sampler->GetRegisterIndex()], texture.texture);
}

TEST_F(D3D9ShaderTest, StoredValuesKeepOrClearAsTheirTypeSays)
{
    const std::vector<uint8_t> code = CompileCode(kPixelSource, "Main_ps_2_0", "ps_2_0");
    DPY::D3D9PixelShader shader;
    ASSERT_TRUE(shader.Construct(code.data(), code.size()));
    DPY::D3D9ShaderConstant* const tint = Named(shader, "tint");
    const void* const before = tint->GetStoredValue();
    // Copied out first, because the pointer may lead to the very storage that the next call could
    // change.
    float kept[4];
    std::memcpy(kept, before, sizeof kept);
    EXPECT_TRUE(tint->SetValue(nullptr));
    ASSERT_NE(tint->GetStoredValue(), nullptr);
    EXPECT_EQ(std::memcmp(tint->GetStoredValue(), kept, sizeof kept), 0) << "null keeps the value";

    // Has no device object of its own, which is enough here: only the stored pointer is compared.
    DPY::NullTexture texture("t");
    DPY::D3D9ShaderConstant* const sampler = Named(shader, "t0Diffuse");
    sampler->SetValue(&texture);
    EXPECT_EQ(sampler->GetStoredTexture(), &texture);
    sampler->SetValue(nullptr);
    EXPECT_EQ(sampler->GetStoredTexture(), nullptr) << "null clears a sampler";
    // With no texture stored there is nothing to bind, and the call says so by returning false.
    EXPECT_FALSE(sampler->ApplyStoredValue());
    sampler->SetValue(&texture);
    // Clears the sampler in the same way as setting null.
    shader.ResetConstants();
    EXPECT_EQ(sampler->GetStoredTexture(), nullptr);
}

TEST_F(D3D9ShaderTest, MatricesGoStraightToTheirKindsRegisters)
{
    const std::vector<uint8_t> code = CompileCode(kVertexSource, "Main_vs_2_0", "vs_2_0");
    DPY::D3D9VertexShader shader;
    ASSERT_TRUE(shader.Construct(code.data(), code.size()));
    DPY::D3D9ShaderConstant* const projection = Named(shader, "projection");
    DPY::D3D9ShaderConstant* const palette = Named(shader, "palette");
    ASSERT_NE(projection, nullptr);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(projection->GetType(), DPY::AbstractShaderConstant::eMatrix4x4);
    EXPECT_EQ(projection->GetRegisterCount(), 4u);
    EXPECT_EQ(palette->GetType(), DPY::AbstractShaderConstant::eMatrix4x3);
    EXPECT_EQ(palette->GetRegisterCount(), 3u);
    EXPECT_FALSE(projection->SetValue(nullptr)) << "matrices keep no value";

    // Counting from 0 makes each register tell its place: register n of a matrix holds 4n to 4n +
    // 3, so the fourth holds 12 to 15.
    float registers[16];
    for (int i = 0; i < 16; ++i)
        registers[i] = static_cast<float>(i);
    // Empties the log so that only the two uploads below are counted.
    D3D9::ClearCallLog();
    ASSERT_TRUE(projection->Apply(registers));
    ASSERT_TRUE(palette->Apply(registers));
    // One call for each matrix, not one for each of the seven registers.
    EXPECT_EQ(D3D9::CountCalls("SetVertexShaderConstantF"), 2);
    EXPECT_EQ(VertexRegister(projection->GetRegisterIndex() + 3), (std::array<float, 4>{12, 13, 14, 15}));
    EXPECT_EQ(VertexRegister(palette->GetRegisterIndex() + 2), (std::array<float, 4>{8, 9, 10, 11}));
    // Reads the register just after the matrix. The check also needs that register to lie outside
    // projection's four, which were written above.
    EXPECT_EQ(VertexRegister(palette->GetRegisterIndex() + 3), (std::array<float, 4>{-1, -1, -1, -1}))
        << "three registers only";
    EXPECT_FALSE(projection->Apply(nullptr));

    // A pixel shader's matrix lands in the pixel-shader registers.
    const std::vector<uint8_t> pixelCode = CompileCode(kPixelSource, "Main_ps_2_0", "ps_2_0");
    DPY::D3D9PixelShader pixel;
    ASSERT_TRUE(pixel.Construct(pixelCode.data(), pixelCode.size()));
    // The matrix is a global, so it is taken by position; Named would return null.
    DPY::AbstractShaderConstant* const view = pixel.GetGlobalConstants()[1];
    D3D9::ClearCallLog();
    ASSERT_TRUE(view->Apply(registers));
    EXPECT_EQ(D3D9::CountCalls("SetVertexShaderConstantF"), 0);
    EXPECT_EQ(PixelRegister(view->GetRegisterIndex()), (std::array<float, 4>{0, 1, 2, 3}));
}

TEST_F(D3D9ShaderTest, RefusedCodeLeavesAShaderThatBindsNothing)
{
    std::vector<uint8_t> code = CompileCode(kPixelSource, "Main_ps_2_0", "ps_2_0");
    DPY::D3D9PixelShader shader;
    ASSERT_TRUE(shader.Construct(code.data(), code.size()));
    // Flips a single bit in the middle and keeps the length, so the refusal has to come from the
    // contents.
    code[code.size() / 2] ^= 1;
    TST::LogCapture log;
    // The shader was built a moment ago. A refused build must also drop the earlier device shader
    // and constants, so that Apply cannot bind the old ones.
    EXPECT_FALSE(shader.Construct(code.data(), code.size()));
    EXPECT_FALSE(shader.HasDeviceShader());
    EXPECT_TRUE(shader.GetConstants().empty());
    EXPECT_FALSE(log.Entries().empty());
    EXPECT_FALSE(shader.Apply());
    EXPECT_EQ(Device()->GetRecords().pixelShader, nullptr);

    // Vertex code is no pixel shader.
    const std::vector<uint8_t> vertex = CompileCode(kVertexSource, "Main_vs_2_0", "vs_2_0");
    EXPECT_FALSE(shader.Construct(vertex.data(), vertex.size()));
    EXPECT_FALSE(shader.HasDeviceShader());
}

TEST_F(D3D9ShaderTest, TheVertexFormatChoosesTheVariantAndTheBoneCount)
{
    const std::vector<uint8_t> pixelCode = CompileCode(kPixelSource, "Main_ps_2_0", "ps_2_0");
    const std::vector<uint8_t> vertexCode = CompileCode(kVertexSource, "Main_vs_2_0", "vs_2_0");
    DPY::D3D9ShadingEffectProgrammable effect;
    EXPECT_EQ(effect.GetKind(), DPY::AbstractShadingEffect::eKind_Programmable);
    effect.GetPixelShader()->Construct(pixelCode.data(), pixelCode.size());
    // All three variants get the same code, so the test tells them apart by their device shader
    // and not by what they compute.
    for (uint32_t i = 0; i < 3; ++i)
        effect.GetVertexShader(i)->Construct(vertexCode.data(), vertexCode.size());
    EXPECT_EQ(effect.GetVertexShader(3), nullptr);

    struct Row
    {
        uint32_t fvf;
        uint32_t variant;
        float bones;
    };
    using namespace D3D9::Fvf;
    // Without LASTBETA_UBYTE4 the bones are one more than the weights, as the last weight is
    // implied: XYZB1 gives 2 and XYZB3 gives 4. With it the last beta holds indices, so XYZB1 has
    // no weight left and gives 1, and XYZB2 gives 2. Variant 0 is for no bones, 1 for one bone and
    // 2 for more.
    const Row rows[] = {
        {XYZ | NORMAL | TEX1, 0, 0.0f},
        {XYZB1 | NORMAL, 2, 2.0f},
        {XYZB1 | LASTBETA_UBYTE4, 1, 1.0f},
        {XYZB2 | LASTBETA_UBYTE4, 2, 2.0f},
        {XYZB3, 2, 4.0f},
    };
    DPY::AbstractDriver* const driver = renderer->GetDriver();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fvf);
        // Turned on in each round, so that Begin turning fog off and End bringing it back can both
        // be seen.
        driver->SetRenderState(D3D9::RenderState::FOGENABLE, 1);
        // Must be set before Begin, which picks the variant and the bone count from it.
        driver->SetCurrentVertexFormat(row.fvf);
        ASSERT_TRUE(effect.Begin(0));
        const float* const bones = DPY::DPY_ShaderGlobalConstantStorage::GetInstance()->GetData(
            DPY::DPY_ShaderGlobalConstantStorage::eNumBones);
        // The count is in the first column, and the second stays 0.
        EXPECT_EQ(bones[0], row.bones);
        EXPECT_EQ(bones[1], 0.0f);
        const auto* const expected = static_cast<DPY::D3D9VertexShader*>(effect.GetVertexShader(row.variant));
        EXPECT_EQ(Device()->GetRecords().vertexShader, expected->GetDeviceShader());
        EXPECT_EQ(driver->GetRenderState(D3D9::RenderState::FOGENABLE), 0u);
        effect.End();
        EXPECT_EQ(driver->GetRenderState(D3D9::RenderState::FOGENABLE), 1u);
        // End also unbinds both shaders, so that fixed-function drawing can follow.
        EXPECT_EQ(Device()->GetRecords().vertexShader, nullptr);
        EXPECT_EQ(Device()->GetRecords().pixelShader, nullptr);
    }
}

TEST_F(D3D9ShaderTest, TheObjectsConstantsReachTheDeviceInTheSameBegin)
{
    const std::vector<uint8_t> pixelCode = CompileCode(kPixelSource, "Main_ps_2_0", "ps_2_0");
    // Its vertex shaders are left unbuilt, and Begin must still succeed with the pixel shader
    // alone.
    DPY::D3D9ShadingEffectProgrammable effect;
    effect.GetPixelShader()->Construct(pixelCode.data(), pixelCode.size());
    // The texture outlives the constants that sample it.
    DeviceTexture texture("object");
    DPY::ShaderConstants constants;
    // Values are keyed by the dictionary's id and not by register; the effect finds the register
    // from the name.
    const uint32_t repeatId = static_cast<uint32_t>(DPY::DPY_ShaderConstantDictionary::GetInstance()->GetId("vRepeatUV"));
    constants.SetConstant(repeatId, {5.0f, 6.0f, 0.0f, 0.0f});
    // Samplers are keyed by texture stage: 3 here shows up as textures[3] below.
    constants.SetSampler(3, &texture);
    effect.SetCurrentConstants(&constants);
    ASSERT_TRUE(effect.Begin(0));
    const uint32_t repeatRegister = static_cast<uint32_t>(effect.GetConstantRegister("vRepeatUV"));
    // The object's values replace the declared default of {2, 3, 0, 0}.
    EXPECT_EQ(PixelRegister(repeatRegister), (std::array<float, 4>{5.0f, 6.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Device()->GetRecords().textures[3], texture.texture);
    effect.End();
    // End lets go of the constants, so they have to be set again before the next Begin that needs
    // them.
    EXPECT_EQ(effect.GetCurrentConstants(), nullptr);
}

TEST_F(D3D9ShaderTest, TheDisassemblyOptionLogsEachShaderInPieces)
{
    // Enough constants for a listing longer than one piece.
    std::string source;
    // Starts with a zero so that each term can be added with a leading plus.
    std::string sum = "0";
    // Ten names of 33 characters and twenty of 34 come to 1010, so with the types and code around
    // them the listing passes 1024. Adding every constant to the sum keeps the compiler from
    // dropping any.
    for (int i = 0; i < 30; ++i) {
        source += "float4 aConstantWithAVeryLongNameNumber" + std::to_string(i) + ";\n";
        sum += " + aConstantWithAVeryLongNameNumber" + std::to_string(i);
    }
    source += "float4 Main_vs_2_0() : POSITION { return " + sum + "; }\n";
    const std::vector<uint8_t> code = CompileCode(source, "Main_vs_2_0", "vs_2_0");
    DPY::D3D9VertexShader shader;
    {
        // The block ends this capture before the second one starts, so the entries of the two
        // builds stay apart.
        TST::LogCapture log;
        ASSERT_TRUE(shader.Construct(code.data(), code.size()));
        for (const TST::LogEntry& entry : log.Entries())
            EXPECT_NE(entry.level, "INFO") << entry.message;
    }
    // The option is off until here. The same shader is built again afterwards, because the listing
    // is logged during Construct.
    renderer->GetShadingEffectHandler()->SetShaderDisassemblyEnabled(true);
    TST::LogCapture log;
    ASSERT_TRUE(shader.Construct(code.data(), code.size()));
    std::string listing;
    int pieces = 0;
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.level == "INFO") {
            EXPECT_LE(entry.message.size(), 1024u);
            // Joined in log order, so a name split between two pieces can still be found.
            listing += entry.message;
            ++pieces;
        }
    EXPECT_GE(pieces, 2);
    EXPECT_NE(listing.find("aConstantWithAVeryLongNameNumber29"), std::string::npos);
    EXPECT_NE(listing.find("vs_2_0"), std::string::npos);
}

TEST_F(D3D9ShaderTest, TheRendererMakesTheDirect3DEffectsOfEachKind)
{
    // The caller owns what CreateShadingEffect returns, hence the unique_ptr.
    std::unique_ptr<DPY::AbstractShadingEffect> programmable(renderer->CreateShadingEffect(1));
    std::unique_ptr<DPY::AbstractShadingEffect> fixed(renderer->CreateShadingEffect(2));
    // The casts check the class actually made, and come out null for a wrong class or for no
    // effect at all.
    EXPECT_NE(dynamic_cast<DPY::D3D9ShadingEffectProgrammable*>(programmable.get()), nullptr);
    EXPECT_NE(dynamic_cast<DPY::D3D9ShadingEffectFixed*>(fixed.get()), nullptr);
    EXPECT_EQ(fixed->GetKind(), DPY::AbstractShadingEffect::eKind_Fixed);
}
