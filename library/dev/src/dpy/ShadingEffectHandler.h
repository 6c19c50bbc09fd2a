#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/dpy/ShaderConstants.h"

namespace DPY {

class AbstractShadingEffect;
class AbstractTexture;

// Shading effects by name, read from their ".sha" descriptions in the
// shader directory and compiled by the back end; the compiler's macros; the
// compiled-shader disk cache and its version marker; an effect that may be
// forced on every draw; and textures bound to every stage.
class ShadingEffectHandler : public GraphicConfigurationListener
{
public:
    ShadingEffectHandler();
    ~ShadingEffectHandler() override;

    // The depth-shadow and light-map macros follow the configuration; a
    // change recompiles everything.
    void OnGraphicConfigurationChanged(GraphicConfiguration& configuration) override;
    virtual bool CompileEffect(AbstractShadingEffect* effect, const std::string& sourcePath,
                               const std::string& entryName) = 0;
    // Rebuilds the back end's macro array after a change.
    virtual void UpdateMacros() = 0;

    // Loaded on first request; a name without a valid description stays null
    // and is not looked for again.
    AbstractShadingEffect* GetShadingEffect(const std::string& name);
    AbstractShadingEffect* Load(const std::string& name);
    // Device objects of every effect; the override is cleared.
    void ReleaseAll();
    // Clears the disk cache and compiles every effect again.
    void ReloadAll();

    void SetMacro(const std::string& name, const std::string& value);
    void RemoveMacro(const std::string& name);
    bool HasMacro(const std::string& name) const { return macros.count(name) != 0; }
    std::size_t GetMacroCount() const { return macros.size(); }
    const std::map<std::string, std::string>& GetMacros() const { return macros; }

    // Null when none is set; otherwise `constants` is replaced by the override
    // set (holding a copy of the caller's when that set copies them).
    AbstractShadingEffect* GetOverrideEffect(ShaderConstants*& constants);
    void SetOverrideEffect(AbstractShadingEffect* effect) { overrideEffect = effect; }
    ShaderConstants& GetOverrideConstants() { return overrideConstants; }
    void ClearOverrideConstants() { overrideConstants.Clear(); }

    void BindStageTextures();
    // A white texture on every stage but 5 (kept for the shadow map).
    void SetDebugNoTexture(bool on);
    AbstractTexture* GetStageTexture(uint32_t stage) const;
    // Null empties the stage; a stage past the table is ignored.
    void SetStageTexture(uint32_t stage, AbstractTexture* texture);

    const std::string& GetShaderDirectory() const { return shaderDirectory; }
    void SetShaderDirectory(const std::string& directory) { shaderDirectory = directory; }

    // The two logging switches: shaders disassembled, compiler output kept.
    bool IsShaderDisassemblyEnabled() const { return shaderDisassembly; }
    void SetShaderDisassemblyEnabled(bool value) { shaderDisassembly = value; }
    bool IsShaderDebuggingEnabled() const { return shaderDebugging; }
    void SetShaderDebuggingEnabled(bool value) { shaderDebugging = value; }

    // Compiled code may be read from and written to the cache directory.
    bool IsCacheEnabled() const { return cacheEnabled; }
    void SetCacheEnabled(bool value) { cacheEnabled = value; }
    const std::string& GetCacheDirectory() const { return cacheDirectory; }
    // Stored, then CheckCacheVersion.
    void SetCacheDirectory(const std::string& directory);
    // Clears the cache when its marker names another shader version or
    // adapter; writes the marker when there is none.
    void CheckCacheVersion();
    // The cache's own files only: its directory may be shared.
    void ClearShaderDiskCache();
    void CreateCacheDirectory();
    float GetReferenceVersion() const { return referenceVersion; }

private:
    bool ReadTextureParameters(AbstractShadingEffect& effect, const std::string& descriptionPath);
    void PutStageTexture(uint32_t stage, AbstractTexture* texture);
    std::string GetCacheMarkerPath() const;

    mutable std::recursive_mutex lock;
    std::map<std::string, std::unique_ptr<AbstractShadingEffect>> effects;
    std::string shaderDirectory = "Models/Shaders/";
    std::map<std::string, std::string> macros;
    AbstractShadingEffect* overrideEffect = nullptr;
    ShaderConstants overrideConstants;
    std::vector<AbstractTexture*> stageTextures;
    // Stages holding one: with none, each draw's binding has nothing to do.
    uint32_t texturedStages = 0;
    std::unique_ptr<AbstractTexture> debugNoTexture;
    bool shaderDisassembly = false;
    bool shaderDebugging = false;
    std::string cacheDirectory;
    float referenceVersion = 0.0f;
    bool cacheEnabled = true;
};

} // namespace DPY
