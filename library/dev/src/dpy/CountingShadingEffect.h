#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Shader.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"

namespace DPY {

// A uniform of a counting effect: keeps every value it is given, floats
// (as many as the uniform holds, at most four) or a texture.
class CountingShaderConstant : public AbstractShaderConstant
{
public:
    using Value = std::array<float, 4>;

    CountingShaderConstant(const std::string& name, int32_t type, uint32_t columns);

    bool Apply(const void*) override { return true; }
    bool SetValue(const void* value) override;
    bool ApplyStoredValue() override { return true; }

    const std::vector<Value>& GetValues() const { return values; }
    // (0, 0, 0, 0) before any value.
    Value GetLastValue() const { return values.empty() ? Value{} : values.back(); }
    const std::vector<AbstractTexture*>& GetTextures() const { return textures; }
    void ClearHistory();

private:
    std::vector<Value> values;
    std::vector<AbstractTexture*> textures;
};

class CountingShader : public NullShader
{
};

// An effect of the counting back end: its uniforms come from the effect's
// source (the ".fx" beside its ".sha", when there is one) and record what
// is set on them; beginning it makes it the counting renderer's current
// effect until it ends.
class CountingShadingEffect : public AbstractShadingEffect
{
public:
    explicit CountingShadingEffect(uint32_t kind) { SetKind(kind); }

    bool Begin(uint32_t pass) override;
    void End() override;
    AbstractShader* GetPixelShader() const override { return &shader; }
    AbstractShader* GetVertexShader(uint32_t) const override { return &shader; }
    bool IsValid() const override { return valid; }

    void SetValid(bool value) { valid = value; }
    void DeclareUniform(const std::string& name, int32_t type, uint32_t columns);
    // Null for a name the source does not declare.
    CountingShaderConstant* FindUniform(const std::string& name) const;
    // The last floats of every float uniform, by name.
    std::map<std::string, CountingShaderConstant::Value> GetLastValues() const;
    uint32_t GetBeginCount() const { return beginCount; }
    uint32_t GetLastPass() const { return lastPass; }

private:
    mutable CountingShader shader;
    bool valid = true;
    uint32_t beginCount = 0;
    uint32_t lastPass = 0;
};

// Reads the uniforms an effect's source declares, compiles nothing.
class CountingShadingEffectHandler : public ShadingEffectHandler
{
public:
    bool CompileEffect(AbstractShadingEffect* effect, const std::string& sourcePath,
                       const std::string& entryName) override;
    void UpdateMacros() override {}
};

} // namespace DPY
