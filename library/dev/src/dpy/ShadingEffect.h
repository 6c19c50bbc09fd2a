#pragma once

#include <cstdint>
#include <string>

class SYS_Option;

namespace DPY {

class AbstractShader;
class AbstractTexture;
class ShaderConstants;

// What a mesh is drawn with: a named effect read from a ".sha" file, with a
// preset, a cull mode, passes, textures, and either shaders (programmable)
// or fixed-function stage settings.
class AbstractShadingEffect
{
public:
    enum ePreset : uint32_t
    {
        ePreset_Raster = 0,
        ePreset_ConstColor = 1,
        ePreset_TexGouraud = 2,
        ePreset_BackBufferAsTexture = 3,
    };
    enum eKind : uint32_t
    {
        eKind_None = 0,
        eKind_Programmable = 1,
        eKind_Fixed = 2,
    };

    AbstractShadingEffect() = default;
    virtual ~AbstractShadingEffect() = default;
    AbstractShadingEffect(const AbstractShadingEffect&) = delete;
    AbstractShadingEffect& operator=(const AbstractShadingEffect&) = delete;

    virtual bool Begin(uint32_t pass) = 0;
    virtual void End() = 0;
    virtual AbstractShader* GetPixelShader() const { return nullptr; }
    virtual AbstractShader* GetVertexShader(uint32_t) const { return nullptr; }
    // Frees the back end's device objects; the effect stays usable once
    // compiled again.
    virtual void ReleaseDeviceObjects() {}
    // False when the back end could not build it (a source that did not compile).
    virtual bool IsValid() const { return true; }

    // The [Shader] section's keys (the file is open on it or on its root).
    void ReadShaderParameters(SYS_Option& file);
    // Sections "Texture0" .. "Texture<count-1>", each bound to "t0Diffuse".
    void ReadTexturesParameters(SYS_Option& file, uint32_t count);

    bool IsSamplerConstant(const std::string& name) const;
    // The eTextureType the named sampler expects.
    uint32_t GetSamplerTextureKind(const std::string& name) const;
    bool SetConstant(const std::string& name, const float* value);
    int32_t GetConstantRegister(const std::string& name) const;
    bool SetSamplerTexture(const std::string& name, AbstractTexture* texture);
    void ResetConstants();
    // The current constants by dictionary name, then their samplers on the
    // driver's stages.
    void ApplyConstants();

    void MarkLoaded() { loaded = true; }
    bool IsLoaded() const { return loaded; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    const std::string& GetEffect() const { return effect; }
    void SetEffect(const std::string& value) { effect = value; }
    uint32_t GetVertexShaderVariants() const { return variants; }
    void SetNoSkinning(bool flag) { variants = flag ? 1 : 3; }
    uint32_t GetPassCount() const { return passes; }
    void SetPassCount(uint32_t value) { passes = value; }
    uint32_t GetPreset() const { return preset; }
    void SetPreset(uint32_t value) { preset = value; }
    uint32_t GetKind() const { return kind; }
    uint32_t GetCullMode() const { return cullMode; }
    void SetCullMode(uint32_t value) { cullMode = value; }
    ShaderConstants* GetCurrentConstants() const { return currentConstants; }
    void SetCurrentConstants(ShaderConstants* value) { currentConstants = value; }

protected:
    void SetKind(uint32_t value) { kind = value; }

private:
    bool loaded = false;
    std::string name = "Not Loaded";
    std::string effect = "Not Loaded";
    uint32_t variants = 3;
    uint32_t passes = 0;
    uint32_t preset = ePreset_Raster;
    uint32_t kind = eKind_None;
    uint32_t cullMode = 0;
    ShaderConstants* currentConstants = nullptr;
};

} // namespace DPY
