/*
 * Fills a shading effect from an opened description and passes named constants and textures on to
 * its shaders. ReadShaderParameters comes first, as it fixes the number of vertex shader variants
 * that later lookups walk through; textures are bound by constant name, so the shaders must be
 * there before ReadTexturesParameters runs. Lookups try the pixel shader and then the vertex
 * shaders, and an effect without shaders finds nothing. ApplyConstants hands over the current set,
 * numbers by name and textures by stage.
 */
#include "library/dev/src/dpy/ShadingEffect.h"

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Shader.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Option.h"

namespace DPY {

namespace {

// The position is the ePreset value, so the order must follow that enum.
const char* const kPresets[] = {"raster", "constcolor", "texgouraud", "backBufferAsTexture"};
// The position is stored as the cull mode: 0 for "none", 1 for "back", 2 for "front".
const char* const kCullModes[] = {"none", "back", "front"};

template <std::size_t N>
int IndexOf(const char* const (&names)[N], const std::string& value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (value == names[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace

void AbstractShadingEffect::ReadShaderParameters(SYS_Option& file)
{
    file.SetSection("Shader");
    name = file.GetString("name", std::string());
    effect = file.GetString("effect", std::string());
    const int presetIndex = IndexOf(kPresets, file.GetString("preset", std::string()));
    preset = presetIndex < 0 ? ePreset_Raster : static_cast<uint32_t>(presetIndex);
    const int cullIndex = IndexOf(kCullModes, file.GetString("culling", std::string("back")));
    // A missing key has already become "back"; an unknown word gives -1 and falls back to the same
    // mode, 1.
    cullMode = cullIndex < 0 ? 1 : static_cast<uint32_t>(cullIndex);
    SetNoSkinning(file.GetBool("noSkinning", false));
    passes = file.Get("nNbrPasses", static_cast<uint32_t>(1));
}

void AbstractShadingEffect::ReadTexturesParameters(SYS_Option& file, uint32_t count)
{
    AbstractRenderer* const renderer = CurrentRenderer();
    for (uint32_t i = 0; i < count; ++i) {
        // A missing number is skipped, so sections after a gap are still read.
        if (!file.SetSection("Texture", static_cast<int>(i)))
            continue;
        const std::string textureName = file.GetString("name", std::string());
        const std::string type = file.GetString("type", std::string("2D"));
        // Only a back buffer needs no name, since its texture comes from the driver.
        if (textureName.empty() && type != "BackBuffer")
            continue;
        AbstractTexture* texture = nullptr;
        if (type == "2D") {
            if (renderer) {
                texture = renderer->GetTextureHandler().GetTexture(textureName);
                if (texture && !texture->IsLoaded())
                    texture->RequestLoad();
            }
        } else if (type == "3D" || type == "Cube") {
            Core* const core = Core::PeekInstance();
            const uint32_t kind = type == "3D" ? eTextureType_Volume : eTextureType_Cube;
            if (core && renderer) {
                // A name read twice keeps its first texture: adding a second
                // under the same name would drop the first without freeing it.
                TextureHandler& handler = renderer->GetTextureHandler();
                texture = handler.FindTexture(textureName);
                if (!texture) {
                    // The new texture is added to the handler under its name, so the next
                    // description that names it finds it with FindTexture.
                    texture = core->CreateTexture(handler.GetSearchPaths(), textureName, kind);
                    if (texture)
                        handler.AddTexture(textureName, texture);
                }
            }
        } else if (type == "BackBuffer") {
            if (renderer && renderer->GetDriver())
                texture = renderer->GetDriver()->GetLastFrameTexture();
        } else {
            SYS_LOG_ERROR(logger, "AbstractShadingEffect", "Wrong TextureType '%s' from .sha ", type.c_str());
        }
        if (texture)
            SetSamplerTexture("t0Diffuse", texture);
        else
            SYS_LOG_DEBUG(logger, "AbstractShadingEffect", "Wrong Texture '%s' from .sha ", textureName.c_str());
    }
}

// A pixel shader constant of this name that is no sampler does not settle the answer: the vertex
// variants are still asked.
bool AbstractShadingEffect::IsSamplerConstant(const std::string& constantName) const
{
    if (const AbstractShader* const pixel = GetPixelShader())
        if (const AbstractShaderConstant* const constant = pixel->FindConstant(constantName))
            if (constant->IsSampler())
                return true;
    for (uint32_t variant = 0; variant < variants; ++variant)
        if (const AbstractShader* const vertex = GetVertexShader(variant))
            if (const AbstractShaderConstant* const constant = vertex->FindConstant(constantName))
                if (constant->IsSampler())
                    return true;
    return false;
}

uint32_t AbstractShadingEffect::GetSamplerTextureKind(const std::string& constantName) const
{
    const AbstractShaderConstant* found = nullptr;
    if (const AbstractShader* const pixel = GetPixelShader())
        found = pixel->FindConstant(constantName);
    // The loop does not stop at a match: when several variants have the constant, the last one
    // decides. They are asked only if the pixel shader lacks it.
    if (!found)
        for (uint32_t variant = 0; variant < variants; ++variant)
            if (const AbstractShader* const vertex = GetVertexShader(variant))
                if (const AbstractShaderConstant* const constant = vertex->FindConstant(constantName))
                    found = constant;
    if (!found)
        return eTextureType_2D;
    switch (found->GetType()) {
    case AbstractShaderConstant::eSamplerCube:
        return eTextureType_Cube;
    case AbstractShaderConstant::eSamplerVolume:
        return eTextureType_Volume;
    default:
        return eTextureType_2D;
    }
}

// Stops at the pixel shader if that takes the value, and a vertex constant of the same name is
// then left as it was. If the pixel shader lacks the constant or refuses the value, the vertex
// variants are tried and one acceptance is enough.
bool AbstractShadingEffect::SetConstant(const std::string& constantName, const float* value)
{
    if (AbstractShader* const pixel = GetPixelShader())
        if (AbstractShaderConstant* const constant = pixel->FindConstant(constantName))
            if (constant->SetValue(value))
                return true;
    bool accepted = false;
    // SetValue stands to the left of the ||: the other way round, the first acceptance would
    // short-circuit the call and later variants would keep their old values.
    for (uint32_t variant = 0; variant < variants; ++variant)
        if (AbstractShader* const vertex = GetVertexShader(variant))
            if (AbstractShaderConstant* const constant = vertex->FindConstant(constantName))
                accepted = constant->SetValue(value) || accepted;
    return accepted;
}

// Gives the register in the first shader that has the name, without telling which shader that was.
// Among the vertex shaders only variant 0 is asked.
int32_t AbstractShadingEffect::GetConstantRegister(const std::string& constantName) const
{
    if (const AbstractShader* const pixel = GetPixelShader())
        if (const AbstractShaderConstant* const constant = pixel->FindConstant(constantName))
            return static_cast<int32_t>(constant->GetRegisterIndex());
    if (const AbstractShader* const vertex = GetVertexShader(0))
        if (const AbstractShaderConstant* const constant = vertex->FindConstant(constantName))
            return static_cast<int32_t>(constant->GetRegisterIndex());
    return -1;
}

// Finding the constant counts as success here, whatever SetValue makes of the texture, unlike in
// SetConstant.
bool AbstractShadingEffect::SetSamplerTexture(const std::string& constantName, AbstractTexture* texture)
{
    if (AbstractShader* const pixel = GetPixelShader())
        if (AbstractShaderConstant* const constant = pixel->FindConstant(constantName)) {
            constant->SetValue(texture);
            return true;
        }
    bool found = false;
    for (uint32_t variant = 0; variant < variants; ++variant)
        if (AbstractShader* const vertex = GetVertexShader(variant))
            if (AbstractShaderConstant* const constant = vertex->FindConstant(constantName)) {
                constant->SetValue(texture);
                found = true;
            }
    return found;
}

void AbstractShadingEffect::ResetConstants()
{
    // Only the pointer is dropped, nothing is deleted; ApplyConstants does nothing until another
    // set is given.
    currentConstants = nullptr;
    if (AbstractShader* const pixel = GetPixelShader())
        pixel->ResetConstants();
    for (uint32_t variant = 0; variant < variants; ++variant)
        if (AbstractShader* const vertex = GetVertexShader(variant))
            vertex->ResetConstants();
}

void AbstractShadingEffect::ApplyConstants()
{
    if (!currentConstants)
        return;
    const DPY_ShaderConstantDictionary* const dictionary = DPY_ShaderConstantDictionary::PeekInstance();
    // Ids are turned into names because the shaders look constants up by name: 253 becomes
    // "vRepeatUV". Without the dictionary the numbers are skipped, but the textures below are
    // still bound.
    if (dictionary)
        for (const auto& entry : currentConstants->GetConstants())
            SetConstant(dictionary->GetName(entry.first), entry.second.data());
    AbstractRenderer* const renderer = CurrentRenderer();
    AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    // The sampler index serves directly as the driver's stage, and null entries are passed on too.
    if (driver)
        for (const auto& entry : currentConstants->GetSamplers())
            driver->SetTexture(entry.first, entry.second);
}

} // namespace DPY
