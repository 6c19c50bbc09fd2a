#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

class AbstractShadingEffect;
class D3D9ShadingEffectHandler;

// Serves the compiler's includes: "DPY_DX9.fxh" is generated, never read;
// other files are searched in the shader directory and beside the file
// that includes them.
class D3D9Include : public D3D9::Include_ABC
{
public:
    explicit D3D9Include(const ShadingEffectHandler& handler);
    ~D3D9Include() override;

    int32_t Open(uint32_t type, const char* name, const void* parentData, const void** data,
                 uint32_t* bytes) override;
    int32_t Close(const void* data) override;

    bool FindSystemInclude(std::string& found, const std::string& name) const;
    bool FindLocalInclude(std::string& found, const std::string& name) const;

    const std::string& GetPrelude() const { return prelude; }
    std::size_t GetOpenCount() const { return stack.size(); }
    // The text of "DPY_DX9.fxh": the global shader constants.
    static std::string BuildPrelude();

private:
    struct OpenFile
    {
        std::string directory;
        std::unique_ptr<SYS::ByteBuffer> content;
    };

    const ShadingEffectHandler& handler;
    std::string prelude;
    std::vector<OpenFile> stack;
};

// Collects the compiler's messages; logs them when destroyed if asked to,
// with the compiler's in-memory name replaced by the source path.
class D3D9ShaderErrorHandler
{
public:
    explicit D3D9ShaderErrorHandler(bool debugging);
    virtual ~D3D9ShaderErrorHandler();
    D3D9ShaderErrorHandler(const D3D9ShaderErrorHandler&) = delete;
    D3D9ShaderErrorHandler& operator=(const D3D9ShaderErrorHandler&) = delete;

    void SetReport(bool value) { report = value; }
    uint32_t GetCompileFlags() const { return compileFlags; }
    void SetSourcePath(const std::string& path) { sourcePath = path; }
    // Takes the compiler's reference.
    void AddMessages(D3D9::Buffer* messages);

private:
    bool report;
    uint32_t compileFlags;
    std::string sourcePath;
    std::vector<D3D9::Buffer*> messages;
};

// Compiles a programmable effect's source into its pixel shader and three
// vertex-shader variants, through the compiled-shader cache.
class D3D9ShadingEffectHandler : public ShadingEffectHandler
{
public:
    static constexpr uint32_t kVertexVariants = 3;

    D3D9ShadingEffectHandler();
    ~D3D9ShadingEffectHandler() override;

    bool CompileEffect(AbstractShadingEffect* effect, const std::string& sourcePath,
                       const std::string& entryName) override;
    void UpdateMacros() override;

    bool CompilePS(AbstractShadingEffect& effect, const SYS::ByteBuffer& source, const std::string& entryName,
                   D3D9ShaderErrorHandler& errors);
    bool CompileVS(AbstractShadingEffect& effect, const SYS::ByteBuffer& source, const std::string& entryName,
                   D3D9ShaderErrorHandler& errors);
    // Null when it does not compile; the caller releases the code.
    D3D9::Buffer* CompileShader(const std::string& profile, const SYS::ByteBuffer& source,
                                const std::string& entryName, D3D9ShaderErrorHandler& errors);
    // Null when the cache is off, the file is missing or its code fails the
    // check (the file is then deleted).
    D3D9::Buffer* LoadCompiledShader(const std::string& fileName);
    // Through a temporary file renamed into place.
    void SaveCompiledShader(const std::string& fileName, const D3D9::Buffer& code);

    D3D9Include& GetInclude() { return *include; }
    const std::vector<D3D9::Macro>& GetMacroArray() const { return macroArray; }

private:
    std::string CachePath(const std::string& fileName) const;

    std::unique_ptr<D3D9Include> include;
    std::vector<D3D9::Macro> macroArray;
};

} // namespace DPY
