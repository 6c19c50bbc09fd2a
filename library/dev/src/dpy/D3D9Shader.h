#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d9/D3DXShader.h"
#include "library/dev/src/dpy/Shader.h"

namespace DPY {

class AbstractTexture;

// A constant of a compiled shader, sent through its constant table. Types
// 0 to 2 keep an own copy of their value, samplers (3 to 5) a texture they
// do not own; matrices (6, 7) go straight to the registers.
class D3D9ShaderConstant : public AbstractShaderConstant
{
public:
    D3D9ShaderConstant(D3D9::ConstantTable* table, D3D9::ConstantHandle handle, const std::string& name, int32_t type,
                       int32_t globalIndex, uint32_t registerIndex, uint32_t registerCount, uint32_t rows,
                       uint32_t columns);

    // The type of a description of the constant table (the type table of
    // AbstractShaderConstant); -1 for one that is none of them.
    static int32_t GetTypeOf(const D3D9::ConstantDesc& desc);

    bool Apply(const void* value) override;
    // Types 0 to 2: a copy of columns x 4 bytes (null keeps the old one);
    // samplers: the texture (null clears); matrices refuse.
    bool SetValue(const void* value) override;
    bool ApplyStoredValue() override;
    void ResetValue() override;

    const void* GetStoredValue() const;
    AbstractTexture* GetStoredTexture() const { return texture; }

private:
    D3D9::ConstantTable* table;
    D3D9::ConstantHandle handle;
    std::array<uint32_t, 4> value{};
    bool hasValue = false;
    AbstractTexture* texture = nullptr;
};

// A shader built from compiled code: its constant table and constants; the
// device shader is the kind's own.
class D3D9AbstractShader : public AbstractShader
{
public:
    D3D9AbstractShader() = default;
    ~D3D9AbstractShader() override;

    // Any previous device shader and constants go first. False when the
    // code is refused; the shader then binds nothing.
    bool Construct(const void* code, std::size_t size) override;
    // Both collections and the constant table.
    void ReleaseConstants() override;
    // The device shader and the constants.
    void Release();
    void ConstructConstants(D3D9::ConstantTable* table);

    D3D9::ConstantTable* GetConstantTable() const { return table; }
    virtual bool HasDeviceShader() const = 0;

protected:
    virtual int32_t CreateDeviceShader(D3D9::Device& device, const void* code, std::size_t size) = 0;
    virtual void ReleaseDeviceShader() = 0;
    // Binds the device shader, then the named constants' stored values and
    // the globals from the global storage.
    bool ApplyWith(int32_t (D3D9::Device::*bind)(const void*), const void* deviceShader);

private:
    D3D9::ConstantTable* table = nullptr;
};

class D3D9PixelShader : public D3D9AbstractShader
{
public:
    ~D3D9PixelShader() override;
    bool Apply() override;
    bool HasDeviceShader() const override { return shader != nullptr; }
    D3D9::PixelShader* GetDeviceShader() const { return shader; }

protected:
    int32_t CreateDeviceShader(D3D9::Device& device, const void* code, std::size_t size) override;
    void ReleaseDeviceShader() override;

private:
    D3D9::PixelShader* shader = nullptr;
};

class D3D9VertexShader : public D3D9AbstractShader
{
public:
    ~D3D9VertexShader() override;
    bool Apply() override;
    bool HasDeviceShader() const override { return shader != nullptr; }
    D3D9::VertexShader* GetDeviceShader() const { return shader; }

protected:
    int32_t CreateDeviceShader(D3D9::Device& device, const void* code, std::size_t size) override;
    void ReleaseDeviceShader() override;

private:
    D3D9::VertexShader* shader = nullptr;
};

} // namespace DPY
