/*
 * Prepares the device for drawing one body and takes the set-up down afterwards, either with
 * compiled shaders or with fixed-function states. Each effect works as a pair: Begin reads the
 * driver's current vertex format and the current constant set, so both must be in place before it,
 * and End follows the draw. Both effects reach the driver and the handler's stage textures through
 * the current renderer, and both use the global constant storage. The fixed effect also compares
 * the driver's count of state changes between its calls, to skip work for a run of equal bodies.
 */
#include "library/dev/src/dpy/D3D9ShadingEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/D3DXShader.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9Driver.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/FixedFunctionStages.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/VertexBuffer.h"

namespace DPY {

namespace {

AbstractDriver* EffectDriver()
{
    AbstractRenderer* const renderer = CurrentRenderer();
    return renderer ? renderer->GetDriver() : nullptr;
}

void BindHandlerStageTextures()
{
    AbstractRenderer* const renderer = CurrentRenderer();
    if (ShadingEffectHandler* const handler = renderer ? renderer->GetShadingEffectHandler() : nullptr)
        handler->BindStageTextures();
}

uint32_t PackChannel(float value)
{
    // Clamped: a component outside 0..1 must not spill into its neighbours.
    const long rounded = std::lround(static_cast<double>(value) * 255.0);
    // With rounding to the nearest, 0.5 gives 127.5 and so 128, 1.2 gives 306 and is cut to 255,
    // and -0.1 becomes 0.
    return static_cast<uint32_t>(std::max(0L, std::min(255L, rounded)));
}

// The vertex-blend state for n blend matrices; more than four has none, so
// blending stays off for such formats.
uint32_t VertexBlendFor(uint32_t matrices)
{
    // One matrix needs no stored weight and n matrices need n - 1, as the device takes the last
    // weight as what is missing to 1.
    switch (matrices) {
    case 1:
        return D3D9::VertexBlend::ZEROWEIGHTS;
    case 2:
        return D3D9::VertexBlend::WEIGHTS1;
    case 3:
        return D3D9::VertexBlend::WEIGHTS2;
    case 4:
        return D3D9::VertexBlend::WEIGHTS3;
    default:
        return D3D9::VertexBlend::DISABLE;
    }
}

bool UsesSoftwareVertexProcessingSwitch()
{
    return D3D9DeviceHandler::GetVertexProcessingUsage() == 0;
}

void SetSoftwareVertexProcessing(bool on)
{
    if (D3D9::Device* const device = D3D9DeviceHandler::GetDevice()) {
        const int32_t result = device->SetSoftwareVertexProcessing(on);
        if (D3D9::Failed(result))
            DPY_DisplayErrorMsg(result);
    }
}

} // namespace

// Weights plus one, because the last matrix's weight is not stored: three weights mean four
// matrices. A format with blend values but no weights still has one matrix, which is why the blend
// values are tested first.
uint32_t D3D9ShadingEffectProgrammable::GetBlendMatrixCount(uint32_t fvf)
{
    const uint32_t blendValues = VertexFormat::GetBlendValueCount(fvf);
    return blendValues == 0 ? 0 : VertexFormat::GetWeightCount(fvf) + 1;
}

// Counts 0, 1, 2 and 3 give variants 0, 1, 2 and 2. The result stays below kVariants, so Begin can
// index the array with it unchecked.
uint32_t D3D9ShadingEffectProgrammable::GetVariantForVertexFormat(uint32_t fvf)
{
    const uint16_t matrices = static_cast<uint16_t>(GetBlendMatrixCount(fvf));
    return matrices >= 2 ? 2 : matrices;
}

D3D9ShadingEffectProgrammable::D3D9ShadingEffectProgrammable()
{
    SetKind(eKind_Programmable);
}

AbstractShader* D3D9ShadingEffectProgrammable::GetPixelShader() const
{
    return &pixelShader;
}

AbstractShader* D3D9ShadingEffectProgrammable::GetVertexShader(uint32_t variant) const
{
    return variant < kVariants ? &vertexShaders[variant] : nullptr;
}

void D3D9ShadingEffectProgrammable::ReleaseDeviceObjects()
{
    pixelShader.Release();
    for (D3D9VertexShader& shader : vertexShaders)
        shader.Release();
    compiled = false;
}

bool D3D9ShadingEffectProgrammable::Begin(uint32_t)
{
    AbstractDriver* const driver = EffectDriver();
    const uint32_t fvf = driver ? driver->GetCurrentVertexFormat() : 0;
    const uint16_t matrices = static_cast<uint16_t>(GetBlendMatrixCount(fvf));
    const uint32_t variant = GetVariantForVertexFormat(fvf);
    if (float* const bones = DPY_ShaderGlobalConstantStorage::UseInstance()->GetData(
            DPY_ShaderGlobalConstantStorage::eNumBones)) {
        // Must be in the storage before the shaders' Apply, which sends the globals from there.
        // The count is the full one, so a format with three weights stores 4 although it draws
        // with variant 2.
        bones[0] = static_cast<float>(matrices);
        bones[1] = bones[2] = bones[3] = 0.0f;
    }
    // The object's values are stored before the shaders send their stored
    // values: stored after, they would reach the device one draw late.
    if (const ShaderConstants* const constants = GetCurrentConstants()) {
        const DPY_ShaderConstantDictionary& dictionary = *DPY_ShaderConstantDictionary::UseInstance();
        for (const auto& entry : constants->GetConstants())
            SetConstant(dictionary.GetName(entry.first), entry.second.data());
    }
    pixelShader.Apply();
    vertexShaders[variant].Apply();
    ApplyConstants();
    BindHandlerStageTextures();
    if (driver)
        driver->SetRenderState(D3D9::RenderState::FOGENABLE, 0);
    return true;
}

// The constant set is dropped even without a driver, so that the next Begin does not store this
// object's values again unless the set is given anew.
void D3D9ShadingEffectProgrammable::End()
{
    if (AbstractDriver* const driver = EffectDriver()) {
        driver->SetRenderState(D3D9::RenderState::FOGENABLE, 1);
        driver->ResetShaders();
    }
    SetCurrentConstants(nullptr);
}

D3D9ShadingEffectFixed::D3D9ShadingEffectFixed()
{
    SetKind(eKind_Fixed);
}

namespace {

const float* StoredConstColor()
{
    return DPY_ShaderGlobalConstantStorage::UseInstance()->GetData(DPY_ShaderGlobalConstantStorage::eConstColor);
}

// The channels lie in the storage as red, green, blue, alpha, and alpha moves to the top: {1, 0.5,
// 0, 1} gives 0xFFFF8000. A missing colour counts as opaque white.
uint32_t PackColour(const float* colour)
{
    if (!colour)
        return 0xFFFFFFFFu;
    return (PackChannel(colour[3]) << 24) | (PackChannel(colour[0]) << 16) | (PackChannel(colour[1]) << 8)
           | PackChannel(colour[2]);
}

} // namespace

uint32_t D3D9ShadingEffectFixed::GetConstColor()
{
    return PackColour(StoredConstColor());
}

uint32_t D3D9ShadingEffectFixed::ConstColor()
{
    const float* const colour = StoredConstColor();
    if (!colour)
        return PackColour(nullptr);
    if (!packedKnown || std::memcmp(colour, packedChannels, sizeof packedChannels) != 0) {
        packedColour = PackColour(colour);
        std::memcpy(packedChannels, colour, sizeof packedChannels);
        packedKnown = true;
    }
    return packedColour;
}

// The version catches a set changed in place, which the pointer alone would not show. A member
// added to Inputs has to be compared here too, or Begin would keep states set for its old value.
bool D3D9ShadingEffectFixed::Inputs::operator==(const Inputs& other) const
{
    return constants == other.constants && version == other.version && colour == other.colour
           && vertexFormat == other.vertexFormat && preset == other.preset && lastFrame == other.lastFrame;
}

// Either finds its states still standing and binds only the handler's textures, or sets everything
// anew: shaders off, texture transform, preset, blending, fog. It returns false only without a
// driver.
bool D3D9ShadingEffectFixed::Begin(uint32_t)
{
    AbstractDriver* const driver = EffectDriver();
    if (!driver)
        return false;
    using namespace D3D9;
    const uint32_t colour = ConstColor();
    const ShaderConstants* const constants = GetCurrentConstants();
    Inputs inputs;
    inputs.constants = constants;
    inputs.version = constants ? constants->GetVersion() : 0;
    inputs.colour = colour;
    inputs.vertexFormat = driver->GetCurrentVertexFormat();
    inputs.preset = GetPreset();
    inputs.lastFrame = GetPreset() == ePreset_BackBufferAsTexture ? driver->GetLastFrameTexture() : nullptr;
    const uint32_t matrices = D3D9ShadingEffectProgrammable::GetBlendMatrixCount(inputs.vertexFormat);
    const uint64_t changes = driver->GetStateChanges();
    // Not for blended formats: their processing switch goes to the device
    // uncounted.
    beganUntouched = changes != 0 && changes == untouchedSince && inputs == lastInputs && matrices == 0;
    // A count of 0 never matches, since 0 in untouchedSince means that no state is known to stand.
    // On this path savedFog and changesAfterBegin keep the values of the last full Begin.
    if (beganUntouched) {
        BindHandlerStageTextures();
        return true;
    }
    untouchedSince = 0;
    lastInputs = inputs;
    // A shader left bound would take the place of the fixed-function states set below.
    driver->ResetShaders();
    AbstractTexture* texture = nullptr;
    if (constants && !constants->GetSamplers().empty())
        texture = constants->GetSamplers().front().second;

    // Starts as identity and is sent even without a constant set, or the offset and repeat of the
    // body before would stay in force. A repeat of (2, 3) puts 2 and 3 on the diagonal.
    SPM::Mtx4x3 transform = SPM::Mtx4x3::Identity();
    if (constants) {
        // The dictionary's names never change.
        static const uint32_t offsetId =
            static_cast<uint32_t>(DPY_ShaderConstantDictionary::UseInstance()->GetId("vTextureOffset"));
        static const uint32_t repeatId =
            static_cast<uint32_t>(DPY_ShaderConstantDictionary::UseInstance()->GetId("vRepeatUV"));
        if (const ShaderValue* const offset = constants->GetConstant(offsetId))
            transform.at = SPM::V3d((*offset)[0], (*offset)[1], 0.0f);
        if (const ShaderValue* const repeat = constants->GetConstant(repeatId)) {
            transform.right = SPM::V3d((*repeat)[0], 0.0f, 0.0f);
            transform.up = SPM::V3d(0.0f, (*repeat)[1], 0.0f);
        }
    }
    if (D3D9Driver* const d3dDriver = dynamic_cast<D3D9Driver*>(driver))
        d3dDriver->SetWorldTransform(Transform::TEXTURE0, transform);

    switch (GetPreset()) {
    // Colour and alpha of stage 0 pass the texture factor through unchanged, and the disabled
    // stage 1 ends the chain, so neither texture nor vertex colour reaches the pixel.
    case ePreset_ConstColor:
        driver->SetColorVertexEnabled(false);
        driver->SetRenderState(RenderState::TEXTUREFACTOR, colour);
        driver->SetRenderState(RenderState::COLORVERTEX, 0);
        driver->SetTextureStageState(0, TextureStage::COLOROP, TextureOp::SELECTARG1);
        driver->SetTextureStageState(0, TextureStage::COLORARG1, TextureArg::TFACTOR);
        driver->SetTextureStageState(0, TextureStage::COLORARG2, TextureArg::TFACTOR);
        driver->SetTextureStageState(0, TextureStage::ALPHAOP, TextureOp::SELECTARG1);
        driver->SetTextureStageState(0, TextureStage::ALPHAARG1, TextureArg::TFACTOR);
        driver->SetTextureStageState(0, TextureStage::ALPHAARG2, TextureArg::TFACTOR);
        driver->SetTextureStageState(0, TextureStage::TEXTURETRANSFORMFLAGS, TextureTransform::COUNT2);
        driver->SetTextureStageState(1, TextureStage::TEXTURETRANSFORMFLAGS, TextureTransform::DISABLE);
        driver->SetTextureStageState(1, TextureStage::COLOROP, TextureOp::DISABLE);
        break;
    case ePreset_TexGouraud:
        FixedFunctionStages::ApplyTextured(*driver, texture, colour);
        FixedFunctionLighting::Gouraud(*driver);
        break;
    default:
        if (GetPreset() == ePreset_BackBufferAsTexture)
            texture = inputs.lastFrame;
        if (texture)
            FixedFunctionStages::ApplyTextured(*driver, texture, colour);
        else
            FixedFunctionStages::ApplyUntextured(*driver);
        FixedFunctionLighting::Off(*driver);
        break;
    }

    // Five or more matrices have no blend state, so neither the processing mode nor the blend
    // states are touched for them.
    if (matrices != 0 && VertexBlendFor(matrices) != D3D9::VertexBlend::DISABLE) {
        if (UsesSoftwareVertexProcessingSwitch())
            SetSoftwareVertexProcessing(true);
        driver->SetRenderState(RenderState::INDEXEDVERTEXBLENDENABLE, 1);
        driver->SetRenderState(RenderState::VERTEXBLEND, VertexBlendFor(matrices));
    }
    BindHandlerStageTextures();
    savedFog = driver->GetRenderState(RenderState::FOGENABLE) != 0;
    driver->SetRenderState(RenderState::FOGENABLE, 0);
    changesAfterBegin = driver->GetStateChanges();
    return true;
}

void D3D9ShadingEffectFixed::End()
{
    AbstractDriver* const driver = EffectDriver();
    if (!driver)
        return;
    // Ahead of the early return, as the mode is switched off after each draw, blended or not.
    if (UsesSoftwareVertexProcessingSwitch())
        SetSoftwareVertexProcessing(false);
    // The last End left these states, and nothing was sent since.
    if (beganUntouched && driver->GetStateChanges() == untouchedSince)
        return;
    driver->SetRenderState(D3D9::RenderState::INDEXEDVERTEXBLENDENABLE, 0);
    driver->SetRenderState(D3D9::RenderState::VERTEXBLEND, 0);
    driver->SetRenderState(D3D9::RenderState::FOGENABLE, savedFog ? 1 : 0);
    const uint64_t changes = driver->GetStateChanges();
    // Kept only if nothing was sent since Begin ended. With 120 after Begin and 120 now, the next
    // equal body matches at 120; had restoring the fog raised it to 121, 0 is stored and that body
    // sets everything again.
    untouchedSince = changes == changesAfterBegin ? changes : 0;
}

namespace FixedFunctionLighting {

// Leaves the shade mode as it is; Flat and Gouraud set it together with the lighting.
void Off(AbstractDriver& driver)
{
    driver.SetRenderState(D3D9::RenderState::LIGHTING, 0);
}

void Flat(AbstractDriver& driver)
{
    driver.SetRenderState(D3D9::RenderState::SHADEMODE, 1);
    driver.SetRenderState(D3D9::RenderState::LIGHTING, 1);
}

void Gouraud(AbstractDriver& driver)
{
    driver.SetRenderState(D3D9::RenderState::SHADEMODE, 2);
    driver.SetRenderState(D3D9::RenderState::LIGHTING, 1);
}

} // namespace FixedFunctionLighting

} // namespace DPY
