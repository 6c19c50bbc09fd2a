/*
 * Gives the counting back end effects that record instead of draw. CompileEffect parses an
 * effect's source and declares a recording constant for the uniforms it finds; SetValue appends to
 * a constant's history and GetLastValues reads back the newest floats by name. Begin and End mark
 * the effect as current on the core's counting renderer, looked up at each call, and do without it
 * when there is none.
 */
#include "library/dev/src/dpy/CountingShadingEffect.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/d3d9/HlslSource.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace DPY {

namespace {

int32_t CountingConstantTypeOf(const D3D9::Hlsl::Uniform& uniform)
{
    using Uniform = D3D9::Hlsl::Uniform;
    switch (uniform.base) {
    case Uniform::Bool: return AbstractShaderConstant::eBool;
    case Uniform::Int: return AbstractShaderConstant::eInt;
    case Uniform::SamplerCube: return AbstractShaderConstant::eSamplerCube;
    case Uniform::Sampler3D: return AbstractShaderConstant::eSamplerVolume;
    case Uniform::Sampler:
    case Uniform::Sampler1D:
    case Uniform::Sampler2D: return AbstractShaderConstant::eSampler2D;
    // Any matrix shape is reported as 4x4; a float3 becomes eFloat and keeps its 3 columns.
    default: return uniform.matrix ? AbstractShaderConstant::eMatrix4x4 : AbstractShaderConstant::eFloat;
    }
}

CountingRenderer* CountingRendererOfCore()
{
    const Core* const core = Core::PeekInstance();
    return core ? dynamic_cast<CountingRenderer*>(core->GetRenderer()) : nullptr;
}

} // namespace

// Columns are clamped to 1..4 so that SetValue's copy fits a Value: 0 becomes 1, 6 becomes 4.
CountingShaderConstant::CountingShaderConstant(const std::string& name, int32_t type, uint32_t columns)
    : AbstractShaderConstant(name, type, -1, 0, 1, 1, std::min<uint32_t>(std::max<uint32_t>(columns, 1), 4))
{
}

bool CountingShaderConstant::SetValue(const void* value)
{
    // For a sampler the pointer is itself the texture, so null is recorded too; for other types it
    // must point to at least GetColumns() floats.
    if (IsSampler()) {
        textures.push_back(static_cast<AbstractTexture*>(const_cast<void*>(value)));
        return true;
    }
    if (!value)
        return false;
    // Unset components stay zero: a two-column uniform given (3, 5) stores (3, 5, 0, 0).
    Value stored{};
    std::memcpy(stored.data(), value, GetColumns() * sizeof(float));
    values.push_back(stored);
    return true;
}

void CountingShaderConstant::ClearHistory()
{
    values.clear();
    textures.clear();
}

bool CountingShadingEffect::Begin(uint32_t pass)
{
    ++beginCount;
    lastPass = pass;
    if (CountingRenderer* const renderer = CountingRendererOfCore())
        renderer->SetCurrentEffect(this);
    return true;
}

void CountingShadingEffect::End()
{
    // If another effect has begun since, it stays current; only this effect's own mark is removed.
    if (CountingRenderer* const renderer = CountingRendererOfCore())
        if (renderer->GetCurrentEffect() == this)
            renderer->SetCurrentEffect(nullptr);
}

void CountingShadingEffect::DeclareUniform(const std::string& name, int32_t type, uint32_t columns)
{
    // A name declared again keeps its first constant, and with it the recorded history.
    if (!shader.FindConstant(name))
        shader.AddConstant(new CountingShaderConstant(name, type, columns));
}

CountingShaderConstant* CountingShadingEffect::FindUniform(const std::string& name) const
{
    return dynamic_cast<CountingShaderConstant*>(shader.FindConstant(name));
}

std::map<std::string, CountingShaderConstant::Value> CountingShadingEffect::GetLastValues() const
{
    std::map<std::string, CountingShaderConstant::Value> last;
    for (const auto& entry : shader.GetConstants()) {
        const CountingShaderConstant* const constant = dynamic_cast<const CountingShaderConstant*>(entry.second);
        // Uniforms never set are left out, which tells them apart from ones set to zero.
        if (constant && !constant->IsSampler() && !constant->GetValues().empty())
            last[entry.first] = constant->GetLastValue();
    }
    return last;
}

// Fails only when a source is found but does not preprocess or parse; another kind of effect or an
// absent source counts as success and declares nothing.
bool CountingShadingEffectHandler::CompileEffect(AbstractShadingEffect* effect, const std::string& sourcePath,
                                                 const std::string&)
{
    CountingShadingEffect* const counting = dynamic_cast<CountingShadingEffect*>(effect);
    if (!counting || !SYS::MultiFileSystem::Instance().Exists(sourcePath))
        return true;
    const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(sourcePath));
    if (!file || !file->GetData())
        return true;
    std::vector<D3D9::Hlsl::Token> tokens;
    D3D9::Hlsl::Diagnostics diagnostics;
    D3D9::Hlsl::Program program;
    if (!D3D9::Hlsl::Preprocess(file->GetData(), file->GetSize(), nullptr, nullptr, tokens, diagnostics)
        || !D3D9::Hlsl::ParseDeclarations(tokens, program, diagnostics)) {
        counting->SetValid(false);
        return false;
    }
    // Reached only after the whole source has parsed, so a failed parse adds no uniforms.
    for (const D3D9::Hlsl::Uniform& uniform : program.uniforms)
        counting->DeclareUniform(uniform.name, CountingConstantTypeOf(uniform), uniform.matrix ? 4 : uniform.columns);
    return true;
}

} // namespace DPY
