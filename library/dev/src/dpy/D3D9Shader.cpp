/*
 * Turns compiled shader code into a device shader plus a list of constants that can be set by
 * value. D3D9AbstractShader::Construct reads the constant table, builds one D3D9ShaderConstant for
 * each usable description and lets the pixel or vertex subclass create the device object. Applying
 * a shader binds that object and then sends the stored values and the global constants to the
 * device. The constants share the shader's table without holding a reference, so they have to go
 * before it does.
 */
#include "library/dev/src/dpy/D3D9Shader.h"

#include <algorithm>
#include <cstring>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

// Only the globals that "DPY_DX9.fxh" declares can be bound to the storage.
const int32_t kLastGlobalConstant = 22;
// The most descriptions read for one constant; further ones are ignored.
const uint32_t kMaxDescriptions = 16;
const std::size_t kDisassemblyPiece = 1024;
const char* const kLastFrameTextureName = "LastFrameBackBufferAsTexture";

// False as well while there is no renderer or no effect handler, so shaders can be built before
// either exists.
bool ShaderDisassemblyWanted()
{
    const AbstractRenderer* const renderer = CurrentRenderer();
    const ShadingEffectHandler* const handler = renderer ? renderer->GetShadingEffectHandler() : nullptr;
    return handler && handler->IsShaderDisassemblyEnabled();
}

// Writes the listing in pieces to keep single log entries short: 2500 characters become entries of
// 1024, 1024 and 452. The text is copied into a string first, so the buffer can be released before
// logging.
void LogDisassembly(const void* code, std::size_t size)
{
    D3D9::Buffer* text = nullptr;
    const int32_t result = D3D9::D3DXDisassembleShader(code, size, false, nullptr, &text);
    if (D3D9::Failed(result) || !text) {
        DPY_DisplayErrorMsg(result);
        return;
    }
    const char* const characters = static_cast<const char*>(text->GetBufferPointer());
    // The buffer ends in a terminator that its size may include; strnlen stops there and never
    // reads past the size.
    const std::string all(characters, strnlen(characters, text->GetBufferSize()));
    text->Release();
    // The piece goes through "%s" because a listing used as the format itself would have its
    // percent signs interpreted.
    for (std::size_t at = 0; at < all.size(); at += kDisassemblyPiece)
        SYS_LOG_INFO(logger, "D3D9AbstractShader", "%s", all.substr(at, kDisassemblyPiece).c_str());
}

} // namespace

D3D9ShaderConstant::D3D9ShaderConstant(D3D9::ConstantTable* table, D3D9::ConstantHandle handle,
                                       const std::string& name, int32_t type, int32_t globalIndex,
                                       uint32_t registerIndex, uint32_t registerCount, uint32_t rows,
                                       uint32_t columns)
    : AbstractShaderConstant(name, type, globalIndex, registerIndex, registerCount, rows, columns), table(table),
      handle(handle)
{
}

// The register set decides first, and class and shape only refine it. A column-major matrix of 4
// rows and 3 columns becomes eMatrix4x3, while a 3 by 3 one or a row-major one counts as eFloat.
// An unknown set gives -1, which Apply and SetValue both refuse.
int32_t D3D9ShaderConstant::GetTypeOf(const D3D9::ConstantDesc& desc)
{
    switch (desc.RegisterSet) {
    case D3D9::RegisterSet::BOOL:
        return eBool;
    case D3D9::RegisterSet::INT4:
        return eInt;
    case D3D9::RegisterSet::FLOAT4:
        if (desc.Class == D3D9::ParameterClass::MATRIX_COLUMNS && desc.Rows == 4 && desc.Columns == 4)
            return eMatrix4x4;
        if (desc.Class == D3D9::ParameterClass::MATRIX_COLUMNS && desc.Rows == 4 && desc.Columns == 3)
            return eMatrix4x3;
        return eFloat;
    case D3D9::RegisterSet::SAMPLER:
        if (desc.Type == D3D9::ParameterType::SAMPLERCUBE)
            return eSamplerCube;
        if (desc.Type == D3D9::ParameterType::SAMPLER3D)
            return eSamplerVolume;
        return eSampler2D;
    default:
        return -1;
    }
}

// What data points to depends on the type: for samplers it is the texture object itself, for the
// others the numbers to copy. Values go straight to the device and are not stored; that is the
// part of SetValue.
bool D3D9ShaderConstant::Apply(const void* data)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device || !table)
        return false;
    const int32_t type = GetType();
    // Samplers are handled before the null test because a null texture is a valid request here and
    // is passed on to the driver, while null numbers are refused below.
    if (type == eSampler2D || type == eSamplerCube || type == eSamplerVolume) {
        const uint32_t sampler = table->GetSamplerIndex(handle);
        AbstractRenderer* const renderer = CurrentRenderer();
        AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
        if (!driver || sampler == static_cast<uint32_t>(-1))
            return false;
        AbstractTexture* const bound = static_cast<AbstractTexture*>(const_cast<void*>(data));
        // This texture shows the previous picture, so it has to be brought up to date before it is
        // bound. It is recognised by name alone.
        if (bound && bound->GetName() == kLastFrameTextureName)
            driver->UpdateLastFrameTexture();
        driver->SetTexture(sampler, bound);
        return true;
    }
    if (!data)
        return false;
    int32_t result = D3D9::Result::OK;
    switch (type) {
    case eBool: {
        int32_t flag = 0;
        std::memcpy(&flag, data, sizeof flag);
        result = table->SetBool(device, handle, flag != 0);
        break;
    }
    case eInt:
        result = table->SetIntArray(device, handle, static_cast<const int32_t*>(data), GetColumns());
        break;
    case eFloat:
        result = table->SetFloatArray(device, handle, static_cast<const float*>(data), GetColumns());
        break;
    case eMatrix4x4:
    // Writes whole registers of four floats each, so data must hold 4 times the register count: 16
    // floats for 4 registers, 12 for 3. Nothing is transposed on this path, so the numbers must
    // already lie in register order.
    case eMatrix4x3:
        // A pixel shader's matrix goes to the pixel-shader registers: the
        // vertex-shader ones at that index belong to another shader.
        result = table->IsPixelShaderTable()
                     ? device->SetPixelShaderConstantF(GetRegisterIndex(), static_cast<const float*>(data),
                                                       GetRegisterCount())
                     : device->SetVertexShaderConstantF(GetRegisterIndex(), static_cast<const float*>(data),
                                                        GetRegisterCount());
        break;
    default:
        return false;
    }
    return !D3D9::Failed(result);
}

// Stores a value for ApplyStoredValue without touching the device. Null leaves a stored number as
// it was, yet still returns true; for a sampler it removes the texture. Matrices are not stored
// and give false.
bool D3D9ShaderConstant::SetValue(const void* data)
{
    switch (GetType()) {
    case eBool:
    case eInt:
    case eFloat:
        if (data) {
            value.fill(0);
            // At most four components of 4 bytes are copied: three columns copy 12 bytes, and the
            // fourth component stays zero from the fill above.
            std::memcpy(value.data(), data, std::min<std::size_t>(GetColumns(), 4) * 4);
            hasValue = true;
        }
        return true;
    case eSampler2D:
    case eSamplerCube:
    case eSamplerVolume:
        texture = static_cast<AbstractTexture*>(const_cast<void*>(data));
        return true;
    default:
        return false;
    }
}

// Gives the pointer in the form Apply expects, and null while no number has been set or no texture
// is stored.
const void* D3D9ShaderConstant::GetStoredValue() const
{
    if (IsSampler())
        return texture;
    return hasValue ? value.data() : nullptr;
}

// With nothing stored this sends nothing, so a sampler whose texture was removed leaves the
// device's binding unchanged.
bool D3D9ShaderConstant::ApplyStoredValue()
{
    const void* const stored = GetStoredValue();
    return stored && Apply(stored);
}

// Drops the texture pointer, which would otherwise be kept past its use; stored numbers, defaults
// included, survive.
void D3D9ShaderConstant::ResetValue()
{
    if (IsSampler())
        texture = nullptr;
}

// By now the subclass destructor has released the device shader, so the constants and the table
// are what remains.
D3D9AbstractShader::~D3D9AbstractShader()
{
    D3D9AbstractShader::ReleaseConstants();
}

// Can be called again on a shader already built. The old device shader goes first, because
// creation writes over the pointer to it. If the table cannot be read, nothing is left; if only
// the creation fails, the new constants stay but there is no device shader, and Apply returns
// false.
bool D3D9AbstractShader::Construct(const void* code, std::size_t size)
{
    ReleaseDeviceShader();
    D3D9::ConstantTable* constants = nullptr;
    int32_t result = D3D9::D3DXGetShaderConstantTable(code, size, &constants);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        ReleaseConstants();
        return false;
    }
    ConstructConstants(constants);
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    result = device ? CreateDeviceShader(*device, code, size) : D3D9::Result::INVALIDCALL;
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        return false;
    }
    if (ShaderDisassemblyWanted())
        LogDisassembly(code, size);
    return true;
}

void D3D9AbstractShader::ReleaseConstants()
{
    // The constants go before the table, since each of them holds a plain pointer to it.
    AbstractShader::ReleaseConstants();
    if (table)
        table->Release();
    table = nullptr;
}

void D3D9AbstractShader::Release()
{
    ReleaseDeviceShader();
    ReleaseConstants();
}

// Takes over the caller's reference to the table, and ReleaseConstants later gives it back. An
// error midway ends the reading but keeps the constants added up to then.
void D3D9AbstractShader::ConstructConstants(D3D9::ConstantTable* constants)
{
    ReleaseConstants();
    table = constants;
    SYS_LOG_DEBUG(logger, "D3D9AbstractShader", "Begin reading constant table");
    if (!table)
        return;
    D3D9::ConstantTableDesc tableDesc;
    int32_t result = table->GetDesc(&tableDesc);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        return;
    }
    const DPY_ShaderConstantDictionary& dictionary = *DPY_ShaderConstantDictionary::GetInstance();
    for (uint32_t i = 0; i < tableDesc.Constants; ++i) {
        const D3D9::ConstantHandle handle = table->GetConstant(nullptr, i);
        D3D9::ConstantDesc descs[kMaxDescriptions];
        // Goes in as the room in the array and comes back as the number of descriptions. A
        // constant used in several register sets has one for each, and each becomes a constant of
        // its own.
        uint32_t count = kMaxDescriptions;
        result = table->GetConstantDesc(handle, descs, &count);
        if (D3D9::Failed(result)) {
            DPY_DisplayErrorMsg(result);
            return;
        }
        for (uint32_t d = 0; d < count && d < kMaxDescriptions; ++d) {
            const D3D9::ConstantDesc& desc = descs[d];
            // A description without registers or without a name could be neither sent to the
            // device nor looked up.
            if (desc.RegisterCount == 0 || !desc.Name)
                continue;
            int32_t globalIndex = dictionary.GetId(desc.Name);
            // An id of 22 keeps its link to the global storage; 23 becomes -1, and the constant is
            // treated as an ordinary one.
            if (globalIndex > kLastGlobalConstant)
                globalIndex = -1;
            D3D9ShaderConstant* const constant =
                new D3D9ShaderConstant(table, handle, desc.Name, D3D9ShaderConstant::GetTypeOf(desc), globalIndex,
                                       desc.RegisterIndex, desc.RegisterCount, desc.Rows, desc.Columns);
            // The shader's own default is stored so that it is sent until someone sets another
            // value. Globals are skipped, as ApplyGlobalConstants supplies theirs.
            if (!constant->IsGlobal())
                constant->SetValue(desc.DefaultValue);
            AddConstant(constant);
        }
    }
}

// Shared by both shader kinds, which differ in the device method passed as bind. A null shader is
// bound too, which unbinds the previous one, but the result is then false. If binding fails, no
// constants are sent.
bool D3D9AbstractShader::ApplyWith(int32_t (D3D9::Device::*bind)(const void*), const void* deviceShader)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    const int32_t result = (device->*bind)(deviceShader);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        return false;
    }
    ApplyStoredValues();
    ApplyGlobalConstants();
    return deviceShader != nullptr;
}

D3D9PixelShader::~D3D9PixelShader()
{
    // Has to happen in this class: once the base destructor runs, a virtual call no longer reaches
    // this override.
    D3D9PixelShader::ReleaseDeviceShader();
}

bool D3D9PixelShader::Apply()
{
    return ApplyWith(&D3D9::Device::SetPixelShader, shader);
}

int32_t D3D9PixelShader::CreateDeviceShader(D3D9::Device& device, const void* code, std::size_t size)
{
    // Writes over the pointer without releasing an older shader, which relies on Construct having
    // called ReleaseDeviceShader first.
    return device.CreatePixelShader(code, size, &shader);
}

void D3D9PixelShader::ReleaseDeviceShader()
{
    if (shader)
        shader->Release();
    shader = nullptr;
}

D3D9VertexShader::~D3D9VertexShader()
{
    D3D9VertexShader::ReleaseDeviceShader();
}

bool D3D9VertexShader::Apply()
{
    return ApplyWith(&D3D9::Device::SetVertexShader, shader);
}

int32_t D3D9VertexShader::CreateDeviceShader(D3D9::Device& device, const void* code, std::size_t size)
{
    return device.CreateVertexShader(code, size, &shader);
}

// The pointer is cleared after the release, so that a second call, such as Release followed by the
// destructor, does nothing.
void D3D9VertexShader::ReleaseDeviceShader()
{
    if (shader)
        shader->Release();
    shader = nullptr;
}

} // namespace DPY
