#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Device.h"

// The helper library's shader side: byte buffers, the compile call, the
// constant table of compiled code, disassembly, and the device's shader
// objects. HLSL cannot be compiled into real shader code here: the compile
// call preprocesses the source, checks the entry point and reads the
// top-level uniforms into a constant table, and the "code" it gives out is
// a checked blob of that table (see D3DXShaderBlob.cpp).
namespace D3D9 {

namespace VertexBlend {
const uint32_t DISABLE = 0;
const uint32_t WEIGHTS1 = 1;
const uint32_t WEIGHTS2 = 2;
const uint32_t WEIGHTS3 = 3;
const uint32_t ZEROWEIGHTS = 256;
} // namespace VertexBlend

namespace ShaderFlags {
const uint32_t DEBUG = 1;
} // namespace ShaderFlags

// Bytes handed out by the helper library; pointer-free memory.
class Buffer : public Unknown
{
public:
    explicit Buffer(std::size_t size);
    ~Buffer() override;
    void* GetBufferPointer() { return data; }
    const void* GetBufferPointer() const { return data; }
    std::size_t GetBufferSize() const { return size; }

private:
    void* data;
    std::size_t size;
};

int32_t D3DXCreateBuffer(std::size_t size, Buffer** buffer);

// One preprocessor definition; an array of them ends with a null name.
struct Macro
{
    const char* Name;
    const char* Definition;
};

namespace IncludeType {
const uint32_t LOCAL = 0;
const uint32_t SYSTEM = 1;
} // namespace IncludeType

// Serves the compiler's #include requests: Open hands out the file's bytes,
// Close is called with them once the compiler is done.
class Include_ABC
{
public:
    virtual ~Include_ABC() = default;
    virtual int32_t Open(uint32_t type, const char* name, const void* parentData, const void** data,
                         uint32_t* bytes) = 0;
    virtual int32_t Close(const void* data) = 0;
};

namespace RegisterSet {
const uint32_t BOOL = 0;
const uint32_t INT4 = 1;
const uint32_t FLOAT4 = 2;
const uint32_t SAMPLER = 3;
} // namespace RegisterSet

namespace ParameterClass {
const uint32_t SCALAR = 0;
const uint32_t VECTOR = 1;
const uint32_t MATRIX_ROWS = 2;
const uint32_t MATRIX_COLUMNS = 3;
const uint32_t OBJECT = 4;
const uint32_t STRUCT = 5;
} // namespace ParameterClass

namespace ParameterType {
const uint32_t VOID = 0;
const uint32_t BOOL = 1;
const uint32_t INT = 2;
const uint32_t FLOAT = 3;
const uint32_t SAMPLER = 10;
const uint32_t SAMPLER1D = 11;
const uint32_t SAMPLER2D = 12;
const uint32_t SAMPLER3D = 13;
const uint32_t SAMPLERCUBE = 14;
} // namespace ParameterType

struct ConstantTableDesc
{
    const char* Creator = nullptr;
    uint32_t Version = 0;
    uint32_t Constants = 0;
};

struct ConstantDesc
{
    const char* Name = nullptr;
    uint32_t RegisterSet = 0;
    uint32_t RegisterIndex = 0;
    uint32_t RegisterCount = 0;
    uint32_t Class = 0;
    uint32_t Type = 0;
    uint32_t Rows = 0;
    uint32_t Columns = 0;
    uint32_t Elements = 0;
    uint32_t StructMembers = 0;
    uint32_t Bytes = 0;
    // Rows x columns x elements values (floats, or 32-bit integers for the
    // bool and int types); null when the source gave no initializer.
    const void* DefaultValue = nullptr;
};

using ConstantHandle = const void*;

// The constants of one compiled shader, read from its code.
class ConstantTable : public Unknown
{
public:
    struct Constant
    {
        std::string name;
        ConstantDesc desc;
        std::vector<uint8_t> defaults;
    };

    ConstantTable(uint32_t version, std::string creator, std::vector<Constant> constants);

    int32_t GetDesc(ConstantTableDesc* desc) const;
    // Top-level constants only: a non-null parent has no members here.
    ConstantHandle GetConstant(ConstantHandle parent, uint32_t index) const;
    ConstantHandle GetConstantByName(ConstantHandle parent, const char* name) const;
    // `count` in: room in `descs`; out: descriptions written (1).
    int32_t GetConstantDesc(ConstantHandle handle, ConstantDesc* descs, uint32_t* count) const;
    // -1 (as unsigned) for a constant that is not a sampler.
    uint32_t GetSamplerIndex(ConstantHandle handle) const;
    int32_t SetBool(Device* device, ConstantHandle handle, bool value) const;
    int32_t SetIntArray(Device* device, ConstantHandle handle, const int32_t* values, uint32_t count) const;
    int32_t SetFloatArray(Device* device, ConstantHandle handle, const float* values, uint32_t count) const;

    bool IsPixelShaderTable() const;
    uint32_t GetVersion() const { return version; }

private:
    const Constant* Find(ConstantHandle handle) const;
    // Values in row order, converted to the register set's kind.
    int32_t Write(Device* device, const Constant& constant, const double* values, uint32_t count) const;

    uint32_t version;
    std::string creator;
    std::vector<Constant> constants;
};

class ShaderObject : public Unknown
{
public:
    ShaderObject(const void* code, std::size_t size);
    ~ShaderObject() override;
    uint32_t GetVersion() const;
    std::size_t GetSize() const { return size; }

private:
    void* code;
    std::size_t size;
};

class PixelShader : public ShaderObject
{
public:
    using ShaderObject::ShaderObject;
};

class VertexShader : public ShaderObject
{
public:
    using ShaderObject::ShaderObject;
};

// `profile` "ps_2_0", "vs_2_0", "ps_3_0" or "vs_3_0"; `function` must be
// defined in the source. Messages (errors, warnings) name the top-level
// source "\memory" and an included file by its include name, each with
// "(line,column)". FAIL when the source does not compile.
int32_t D3DXCompileShader(const char* source, std::size_t length, const Macro* defines, Include_ABC* include,
                          const char* function, const char* profile, uint32_t flags, Buffer** shader,
                          Buffer** errorMessages, ConstantTable** constantTable);
// INVALIDCALL for code that fails its check.
int32_t D3DXGetShaderConstantTable(const void* code, std::size_t size, ConstantTable** table);
// The code's profile, its constants and entry point as text.
int32_t D3DXDisassembleShader(const void* code, std::size_t size, bool colorCode, const char* comments,
                              Buffer** disassembly);

// The blob's version token (0xFFFF0200 ps_2_0, 0xFFFE0200 vs_2_0, ...);
// 0 when the bytes are not whole, unaltered compiled code.
uint32_t GetShaderCodeVersion(const void* code, std::size_t size);
inline bool IsPixelShaderVersion(uint32_t version)
{
    return (version >> 16) == 0xFFFFu;
}
inline bool IsVertexShaderVersion(uint32_t version)
{
    return (version >> 16) == 0xFFFEu;
}

} // namespace D3D9
