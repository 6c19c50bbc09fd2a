/*
 * Turns an effect's source into device shaders and keeps the compiled code in cache files.
 * CompileEffect finds and reads the source, then handles the pixel shader and, if that succeeded,
 * the vertex-shader variants; both steps try the cache before they compile. During a compilation
 * the include object answers the compiler's requests for files, while the error object collects
 * its messages and logs them when it is destroyed. The macro array is shared state: the compiler
 * reads it at each call, and CompileVS changes the macros between variants to get different code
 * from one source.
 */
#include "library/dev/src/dpy/D3D9ShadingEffectHandler.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9ShadingEffect.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace DPY {

namespace {

const char* const kPreludeName = "DPY_DX9.fxh";
const char* const kMemorySourceName = "\\memory(";

struct PreludeLine
{
    const char* text;
    int count;
};

// In the order of the global constant storage.
const PreludeLine kPreludeLines[] = {
    {"float4 g_vGlobalTime;\n", 0},
    {"float4 g_cConstColor;\n", 0},
    {"float4x4 g_mProjection;\n", 0},
    {"float4x4 g_mWorldViewProjection;\n", 0},
    {"float4x4 g_mWorldView;\n", 0},
    {"float4x4 g_mWorld;\n", 0},
    {"float4x4 g_mInverseView;\n", 0},
    {"float4x4 g_mView;\n", 0},
    {"float4x3 g_mWorldViewMatrixArray[%d];\n", 64},
    {"float4 g_FogParameters;\n", 0},
    {"float4 g_cFogColor;\n", 0},
    {"float4 g_cLightAmbient;\n", 0},
    {"float4 g_cLightDirectional;\n", 0},
    {"float4 g_cLightDirectionalBack;\n", 0},
    {"float3 g_vLightDirection;\n", 0},
    {"float3 g_WorldLightDirection;\n", 0},
    {"float4 g_cShadowColor;\n", 0},
    {"float4 g_vShadowClips;\n", 0},
    {"float3 g_vShadowDirection;\n", 0},
    {"float4x4 g_mViewToLightProj;\n", 0},
    {"float4 g_ShadowMapSize;\n", 0},
    {"float4 g_PositionOffset;\n", 0},
    {"float3 g_numBones;\n", 0},
};

// Indexed by shader level. Level 0 means no shader support, and its empty entry is never compiled,
// since the loops stop at 1. A higher cap in ShaderLevel needs further entries here and in the
// vertex table.
const char* const kPixelProfiles[] = {"", "ps_2_0"};
const char* const kVertexProfiles[] = {"", "vs_2_0"};

std::string JoinPath(const std::string& directory, const std::string& name)
{
    return (boost::filesystem::path(directory) / name).generic_string();
}

bool EndsWithText(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The whole file through the virtual file system; false when it cannot be
// read or is too big for the compiler's 32-bit lengths.
bool ReadWholeFile(const std::string& path, SYS::ByteBuffer& content)
{
    std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    if (!file)
        return false;
    const unsigned size = file->GetSize();
    const char* const data = file->GetData();
    if (size > std::numeric_limits<uint32_t>::max() || (size && !data))
        return false;
    content.assign(data, data + size);
    return true;
}

// Gives 0 without a renderer or shader support, else 1, whatever higher level the hardware
// reports. At 0 the compile loops do not run and only cached code can supply a shader.
uint32_t ShaderLevel(bool pixel)
{
    const AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer)
        return 0;
    const HardwareCapabilities& caps = renderer->GetHardwareCapabilities();
    return std::min<uint32_t>(pixel ? caps.GetPixelShaderLevel() : caps.GetVertexShaderLevel(), 1);
}

void ConstructShader(AbstractShader* shader, const D3D9::Buffer& code)
{
    if (shader)
        shader->Construct(code.GetBufferPointer(), code.GetBufferSize());
}

// The cache files are named after the effect; an effect whose description
// gives no name would share them with every other one, so it takes the name
// of its shader source instead.
std::string CacheName(const AbstractShadingEffect& effect, const std::string& entryName)
{
    return effect.GetName().empty() ? entryName : effect.GetName();
}

} // namespace

// The prelude is built once and must not change afterwards, as Open hands out its buffer and Close
// knows it by that address.
D3D9Include::D3D9Include(const ShadingEffectHandler& handler) : handler(handler), prelude(BuildPrelude()) {}

D3D9Include::~D3D9Include() = default;

// The guard lines make a second inclusion empty, since Open hands out the full text each time. The
// array line comes out as g_mWorldViewMatrixArray[64].
std::string D3D9Include::BuildPrelude()
{
    std::string text = "#ifndef __DPY_DX9_FXH__\n#define __DPY_DX9_FXH__\n";
    for (const PreludeLine& line : kPreludeLines) {
        std::string declaration = line.text;
        if (line.count != 0) {
            const std::size_t at = declaration.find("%d");
            if (at != std::string::npos)
                declaration.replace(at, 2, std::to_string(line.count));
        }
        text += declaration;
    }
    text += "#endif //__DPY_DX9_FXH__\n";
    return text;
}

int32_t D3D9Include::Open(uint32_t type, const char* name, const void*, const void** data, uint32_t* bytes)
{
    if (!name || !data || !bytes)
        return D3D9::Result::FAIL;
    const std::string file = name;
    if (file == kPreludeName) {
        *data = prelude.data();
        *bytes = static_cast<uint32_t>(prelude.size());
        return D3D9::Result::OK;
    }
    std::string found;
    // Angle brackets search the shader directory first, quotes the including file's directory
    // first; the other place is the fallback.
    const bool located = type == D3D9::IncludeType::SYSTEM
                             ? FindSystemInclude(found, file) || FindLocalInclude(found, file)
                             : FindLocalInclude(found, file) || FindSystemInclude(found, file);
    if (!located)
        return D3D9::Result::FAIL;
    std::unique_ptr<SYS::ByteBuffer> content(new SYS::ByteBuffer);
    if (!ReadWholeFile(found, *content) || content->empty())
        return D3D9::Result::FAIL;
    *data = content->data();
    *bytes = static_cast<uint32_t>(content->size());
    // The bytes stay where they are when the pointer moves, so *data remains good until Close. The
    // directory is noted for includes inside this file: after shaders/lib/a.fxh, a local b.fxh is
    // looked for as shaders/lib/b.fxh.
    stack.push_back({boost::filesystem::path(found).parent_path().generic_string(), std::move(content)});
    return D3D9::Result::OK;
}

// Files close in the reverse order of opening: only the newest can match, and anything else fails.
// The prelude never went on the stack, so it is recognised first.
int32_t D3D9Include::Close(const void* data)
{
    if (data == prelude.data())
        return D3D9::Result::OK;
    if (stack.empty() || data != stack.back().content->data())
        return D3D9::Result::FAIL;
    stack.pop_back();
    return D3D9::Result::OK;
}

// Writes found only on success; a name that makes the path code throw is logged and counts as not
// found. CompileEffect also uses this to find a main source.
bool D3D9Include::FindSystemInclude(std::string& found, const std::string& name) const
{
    try {
        const std::string path = JoinPath(handler.GetShaderDirectory(), name);
        if (!SYS::MultiFileSystem::Instance().Exists(path))
            return false;
        found = path;
        return true;
    } catch (const std::exception&) {
        SYS_LOG_WARN(logger, "D3D9Include", "Invalid system include %s/%s", handler.GetShaderDirectory().c_str(),
                     name.c_str());
        return false;
    }
}

bool D3D9Include::FindLocalInclude(std::string& found, const std::string& name) const
{
    // With no include open the name is taken as it is, because the main source reaches the
    // compiler as memory and its directory is not known here.
    const std::string directory = stack.empty() ? std::string() : stack.back().directory;
    try {
        const std::string path = stack.empty() ? name : JoinPath(directory, name);
        if (!SYS::MultiFileSystem::Instance().Exists(path))
            return false;
        found = path;
        return true;
    } catch (const std::exception&) {
        SYS_LOG_WARN(logger, "D3D9Include", "Invalid local include %s/%s", directory.c_str(), name.c_str());
        return false;
    }
}

// Debugging both compiles with debug information and logs the messages of successful compilations,
// such as warnings; those of failures are logged either way through SetReport.
D3D9ShaderErrorHandler::D3D9ShaderErrorHandler(bool debugging)
    : report(debugging), compileFlags(debugging ? D3D9::ShaderFlags::DEBUG : 0)
{
}

// Logging happens only here, so the path and the report switch must be set before the object goes
// out of scope. The buffers are released whether logged or not.
D3D9ShaderErrorHandler::~D3D9ShaderErrorHandler()
{
    for (D3D9::Buffer* buffer : messages) {
        if (report) {
            const char* const characters = static_cast<const char*>(buffer->GetBufferPointer());
            std::string text(characters, strnlen(characters, buffer->GetBufferSize()));
            const std::string real = "\\" + sourcePath + "(";
            // The search goes on behind the inserted path; a path that itself held the marker
            // would otherwise be replaced without end. For a source shaders/water.fx, \memory(12)
            // becomes \shaders/water.fx(12).
            for (std::size_t at = text.find(kMemorySourceName); at != std::string::npos;
                 at = text.find(kMemorySourceName, at + real.size()))
                text.replace(at, std::strlen(kMemorySourceName), real);
            SYS_LOG_INFO(logger, "D3D9ShaderErrorHandler", "Compiling %s:\n%s", sourcePath.c_str(), text.c_str());
        }
        buffer->Release();
    }
}

void D3D9ShaderErrorHandler::AddMessages(D3D9::Buffer* buffer)
{
    if (buffer)
        messages.push_back(buffer);
}

D3D9ShadingEffectHandler::D3D9ShadingEffectHandler() : include(new D3D9Include(*this))
{
    D3D9ShadingEffectHandler::UpdateMacros();
}

D3D9ShadingEffectHandler::~D3D9ShadingEffectHandler() = default;

// The entries point into the strings of the macro set and are not copies, so the array is good
// only until that set changes. The pair of nulls marks the end for the compiler.
void D3D9ShadingEffectHandler::UpdateMacros()
{
    macroArray.clear();
    macroArray.reserve(GetMacros().size() + 1);
    for (const auto& macro : GetMacros())
        macroArray.push_back({macro.first.c_str(), macro.second.c_str()});
    macroArray.push_back({nullptr, nullptr});
}

bool D3D9ShadingEffectHandler::CompileEffect(AbstractShadingEffect* effect, const std::string& sourcePath,
                                             const std::string& entryName)
{
    if (!effect)
        return false;
    if (effect->GetKind() == AbstractShadingEffect::eKind_Fixed)
        return true;
    std::string path = sourcePath;
    // The path as given wins over the shader directory. If neither has the file, the given path
    // stays and the read below fails.
    if (!SYS::MultiFileSystem::Instance().Exists(path)) {
        std::string found;
        if (include->FindSystemInclude(found, sourcePath))
            path = found;
    }
    SYS::ByteBuffer source;
    const bool read = ReadWholeFile(path, source);
    bool compiled = false;
    {
        // The block ends the error object's life, and so logs, as soon as the outcome is known;
        // SetReport has to come before the closing brace. An unreadable source fails even when the
        // cache is full.
        D3D9ShaderErrorHandler errors(IsShaderDebuggingEnabled());
        errors.SetSourcePath(path);
        if (read)
            compiled = CompilePS(*effect, source, entryName, errors) && CompileVS(*effect, source, entryName, errors);
        if (!compiled)
            errors.SetReport(true);
    }
    if (D3D9ShadingEffectProgrammable* const programmable = dynamic_cast<D3D9ShadingEffectProgrammable*>(effect))
        programmable->SetCompiled(compiled);
    return compiled;
}

bool D3D9ShadingEffectHandler::CompilePS(AbstractShadingEffect& effect, const SYS::ByteBuffer& source,
                                         const std::string& entryName, D3D9ShaderErrorHandler& errors)
{
    const std::string fileName = CacheName(effect, entryName) + "_PS.fxo";
    D3D9::Buffer* code = LoadCompiledShader(fileName);
    for (uint32_t profile = ShaderLevel(true); !code && profile >= 1; --profile) {
        code = CompileShader(kPixelProfiles[profile], source, entryName, errors);
        if (code)
            SaveCompiledShader(fileName, *code);
    }
    if (!code)
        return false;
    ConstructShader(effect.GetPixelShader(), *code);
    code->Release();
    return true;
}

// Loads the variants from the cache or, if one is missing, compiles them all again from the
// source. Fails only when variant 0 compiles at no level; a later variant that fails is logged and
// passed over.
bool D3D9ShadingEffectHandler::CompileVS(AbstractShadingEffect& effect, const SYS::ByteBuffer& source,
                                         const std::string& entryName, D3D9ShaderErrorHandler& errors)
{
    const std::string name = CacheName(effect, entryName);
    const uint32_t count = std::min(effect.GetVertexShaderVariants(), kVertexVariants);
    // An effect named water with three variants gets water0_VS.fxo, water1_VS.fxo and
    // water2_VS.fxo.
    auto fileOf = [&name](uint32_t variant) { return name + std::to_string(variant) + "_VS.fxo"; };
    uint32_t cached = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (D3D9::Buffer* const code = LoadCompiledShader(fileOf(i))) {
            ConstructShader(effect.GetVertexShader(i), *code);
            code->Release();
            ++cached;
        }
    }
    if (cached == count)
        return true;
    if (cached > 0)
        SYS_LOG_WARN(logger, "D3D9ShadingEffectHandler", "%s VertexShader cache is not full, compiling and caching again",
                     name.c_str());
    for (uint32_t level = ShaderLevel(false); level >= 1; --level) {
        const std::string profile = kVertexProfiles[level];
        D3D9::Buffer* const first = CompileShader(profile, source, entryName, errors);
        if (!first)
            continue;
        ConstructShader(effect.GetVertexShader(0), *first);
        SaveCompiledShader(fileOf(0), *first);
        first->Release();
        if (count > 1) {
            // Variant 0 was built before these are set; variant 1 gets both, for one bone, and
            // variant 2 only the skinning macro. This has to match GetVariantForVertexFormat,
            // which picks the shader at draw time.
            SetMacro("COMPIL_WITH_SKINNING", "1");
            SetMacro("COMPIL_1_BONE", "1");
        }
        for (uint32_t i = 1; i < count; ++i) {
            if (D3D9::Buffer* const code = CompileShader(profile, source, entryName, errors)) {
                ConstructShader(effect.GetVertexShader(i), *code);
                SaveCompiledShader(fileOf(i), *code);
                code->Release();
            } else {
                SYS_LOG_ERROR(logger, "D3D9ShadingEffectHandler", "Shader compilation failed for %s_%s",
                              entryName.c_str(), profile.c_str());
            }
            if (HasMacro("COMPIL_1_BONE"))
                RemoveMacro("COMPIL_1_BONE");
        }
        // Otherwise the next effect's variant 0 would be compiled with skinning.
        RemoveMacro("COMPIL_WITH_SKINNING");
        return true;
    }
    return false;
}

// The caller owns the returned buffer and must release it. The entry point is the name plus the
// profile, such as water_ps_2_0, so a source needs one function for each profile it is compiled
// with.
D3D9::Buffer* D3D9ShadingEffectHandler::CompileShader(const std::string& profile, const SYS::ByteBuffer& source,
                                                      const std::string& entryName, D3D9ShaderErrorHandler& errors)
{
    const std::string function = entryName + "_" + profile;
    D3D9::Buffer* code = nullptr;
    D3D9::Buffer* messages = nullptr;
    const int32_t result = D3D9::D3DXCompileShader(reinterpret_cast<const char*>(source.data()), source.size(),
                                                   macroArray.data(), include.get(), function.c_str(),
                                                   profile.c_str(), errors.GetCompileFlags(), &code, &messages,
                                                   nullptr);
    // Handed over before the result is tested, so that the messages of a failed compilation are
    // kept too.
    errors.AddMessages(messages);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        if (code)
            code->Release();
        return nullptr;
    }
    return code;
}

std::string D3D9ShadingEffectHandler::CachePath(const std::string& fileName) const
{
    return GetCacheDirectory() + "/" + fileName;
}

// Null makes the caller compile: no cache, no file, an unreadable one or one that fails the check.
// Otherwise the caller owns the buffer.
D3D9::Buffer* D3D9ShadingEffectHandler::LoadCompiledShader(const std::string& fileName)
{
    // Without a cache directory there is no cache: the name alone would be
    // looked for at the file-system root.
    if (!IsCacheEnabled() || GetCacheDirectory().empty())
        return nullptr;
    const std::string path = CachePath(fileName);
    if (!SYS::MultiFileSystem::Instance().Exists(path))
        return nullptr;
    SYS::ByteBuffer content;
    if (!ReadWholeFile(path, content))
        return nullptr;
    D3D9::Buffer* buffer = nullptr;
    if (D3D9::Failed(D3D9::D3DXCreateBuffer(content.size(), &buffer)))
        return nullptr;
    if (!content.empty())
        std::memcpy(buffer->GetBufferPointer(), content.data(), content.size());
    // Cache files are outside input: a damaged or foreign one is compiled again.
    const uint32_t version = D3D9::GetShaderCodeVersion(buffer->GetBufferPointer(), buffer->GetBufferSize());
    // The file name's ending tells which kind of code to expect, so the endings used in CompilePS
    // and CompileVS must stay in step with this test.
    const bool pixelFile = EndsWithText(fileName, "_PS.fxo");
    if (version == 0 || (pixelFile ? !D3D9::IsPixelShaderVersion(version) : !D3D9::IsVertexShaderVersion(version))) {
        SYS_LOG_WARN(logger, "D3D9ShadingEffectHandler", "Compiled shader %s fails its check, compiling it again",
                     path.c_str());
        buffer->Release();
        boost::system::error_code ignored;
        boost::filesystem::remove(path, ignored);
        return nullptr;
    }
    return buffer;
}

// A failure costs only the cache file and a log line: the caller still holds the code and goes on
// with it.
void D3D9ShadingEffectHandler::SaveCompiledShader(const std::string& fileName, const D3D9::Buffer& code)
{
    if (!IsCacheEnabled() || GetCacheDirectory().empty())
        return;
    // Written beside and renamed into place: a run that stops half-way
    // leaves no truncated cache file.
    const std::string path = CachePath(fileName);
    const std::string temporary = path + ".tmp";
    boost::system::error_code error;
    SYS_File* const file = SYS::MultiFileSystem::Instance().Open(temporary, SYS_File::eWrite);
    if (!file) {
        SYS_LOG_WARN(logger, "D3D9ShadingEffectHandler", "Unable to write shader cache file %s", path.c_str());
        return;
    }
    const unsigned size = static_cast<unsigned>(code.GetBufferSize());
    const bool written = file->Write(code.GetBufferPointer(), size) == size && file->Flush();
    // Comes before the rename, which Windows can refuse for a file that is still open.
    delete file;
    if (written)
        boost::filesystem::rename(temporary, path, error);
    // After a failed write no rename was tried and error is still empty, so both are tested.
    if (!written || error) {
        SYS_LOG_WARN(logger, "D3D9ShadingEffectHandler", "Unable to write shader cache file %s", path.c_str());
        boost::filesystem::remove(temporary, error);
    }
}

} // namespace DPY
