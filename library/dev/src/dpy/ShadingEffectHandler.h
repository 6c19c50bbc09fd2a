#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace DPY {

// Shading effects by name and where their compiled shaders are kept. So far
// only its settings and the cache directory: effects come with the shader
// back end.
class ShadingEffectHandler
{
public:
    ShadingEffectHandler() = default;
    virtual ~ShadingEffectHandler() = default;
    ShadingEffectHandler(const ShadingEffectHandler&) = delete;
    ShadingEffectHandler& operator=(const ShadingEffectHandler&) = delete;

    const std::string& GetShaderDirectory() const { return shaderDirectory; }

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
    // Nothing without a cache directory. Until shaders are compiled here no
    // version marker exists: the directory is only made sure of.
    void CheckCacheVersion();
    void CreateCacheDirectory();

    void SetMacro(const std::string& name, const std::string& value) { macros[name] = value; }
    void RemoveMacro(const std::string& name) { macros.erase(name); }
    bool HasMacro(const std::string& name) const { return macros.count(name) != 0; }
    std::size_t GetMacroCount() const { return macros.size(); }

    // Every loaded effect frees its device objects.
    void ReleaseAll() {}

private:
    std::string shaderDirectory = "Models/Shaders/";
    std::map<std::string, std::string> macros;
    bool shaderDisassembly = false;
    bool shaderDebugging = false;
    std::string cacheDirectory;
    bool cacheEnabled = true;
};

} // namespace DPY
