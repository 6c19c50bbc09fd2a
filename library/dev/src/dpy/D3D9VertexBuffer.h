#pragma once

#include <cstdint>

#include "platform/d3d9/D3D9Buffers.h"
#include "library/dev/src/dpy/D3D9CleanableResource.h"
#include "library/dev/src/dpy/VertexBuffer.h"

namespace DPY {

using D3D9VertexBufferResource =
    D3D9CleanableResource<D3D9::VertexBuffer, kD3D9VertexBufferCountKey, kD3D9VertexBufferSizeKey>;

// Vertices in a managed buffer, or in system memory when dynamic: neither
// pool loses its contents with the device, so no reset handling is needed.
class D3D9VertexBuffer : public AbstractVertexBuffer
{
public:
    D3D9VertexBuffer();
    ~D3D9VertexBuffer() override;

    void SetStreamSource(StreamIndex stream) override;
    void Render(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t firstVertex) override;
    void RenderIndexed(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t baseVertex,
                       uint32_t firstIndex) override;
    void* Lock(uint32_t flags, uint32_t vertexCount, uint32_t firstVertex) override;
    void Unlock() override;
    bool ConstructBuffer() override;

    D3D9::VertexBuffer* GetDeviceBuffer() const { return resource->Get(); }

private:
    D3D9VertexBufferResource* resource;
};

// 16-bit indices in a managed buffer.
class D3D9IndexBuffer : public AbstractIndexBuffer
{
public:
    D3D9IndexBuffer() = default;
    ~D3D9IndexBuffer() override;

    void ReleaseBuffer() override;
    void SetIndices() override;
    uint16_t* Lock(uint32_t flags, uint32_t indexCount, uint32_t firstIndex) override;
    void Unlock() override;
    bool ConstructBuffer() override;

    D3D9::IndexBuffer* GetDeviceBuffer() const { return buffer; }

private:
    D3D9::IndexBuffer* buffer = nullptr;
};

// One vertex declaration for all mapped streams; stream 2 carries the
// light-map coordinates as the second texture-coordinate set.
class D3D9StreamSourceHandler : public AbstractStreamSourceHandler
{
public:
    D3D9StreamSourceHandler() = default;
    ~D3D9StreamSourceHandler() override;

    void ApplyStreamDeclaration() const override;
    void UpdateStreamDeclaration() override;

    D3D9::VertexDeclaration* GetDeclaration() const { return declaration; }
    uint32_t GetCombinedVertexFormat() const { return combinedFormat; }

private:
    D3D9::VertexDeclaration* declaration = nullptr;
    // New with each declaration made: one made where a released one lay is
    // not taken for it.
    uint64_t declarationSerial = 0;
    uint32_t combinedFormat = 0;
};

// The stream sources and vertex declaration the classes above last gave the
// device, so that a draw repeating them (the next body of the same model)
// makes no device call. Buffers and declarations are known by serial as well
// as address. Forgotten when the device is made, reset or released, and the
// declaration when the device is given a vertex format instead.
class D3D9BoundStreams
{
public:
    static constexpr StreamIndex kStreams = 16;

    // Whether the device holds the buffer at the stride on the stream.
    static bool Holds(StreamIndex stream, const D3D9::VertexBuffer* buffer, uint32_t stride);
    // After a set: unknown when it failed.
    static void Record(StreamIndex stream, const D3D9::VertexBuffer* buffer, uint32_t stride, bool applied);
    static bool HoldsDeclaration(uint64_t serial);
    static void RecordDeclaration(uint64_t serial, bool applied);
    static void ForgetDeclaration();
    static void Forget();
};

} // namespace DPY
