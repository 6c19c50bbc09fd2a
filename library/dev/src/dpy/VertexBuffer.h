#pragma once

#include <cstdint>

#include <boost/container/flat_map.hpp>

namespace DPY {

// The device's primitive-type numbers.
namespace PrimitiveType {
enum Names : uint32_t
{
    ePointList = 1,
    eLineList = 2,
    eLineStrip = 3,
    eTriangleList = 4,
    eTriangleStrip = 5,
    eTriangleFan = 6,
};
} // namespace PrimitiveType

// The device's lock flags.
namespace LockFlags {
const uint32_t kReadOnly = 0x10;
const uint32_t kNoSysLock = 0x800;
const uint32_t kNoOverwrite = 0x1000;
const uint32_t kDiscard = 0x2000;
} // namespace LockFlags

using StreamIndex = uint32_t;

// Offsets of the components a vertex format holds, from its flexible
// vertex-format code; -1 for a component it lacks.
namespace VertexFormat {
// 32-bit blend values after the position: 1 .. 5 for XYZB1 .. XYZB5.
uint32_t GetBlendValueCount(uint32_t fvf);
// Float weights: one less than the blend values when the last holds bone indices.
uint32_t GetWeightCount(uint32_t fvf);
bool HasPosition(uint32_t fvf);
bool HasBoneIndices(uint32_t fvf);
int32_t GetBoneIndicesOffset(uint32_t fvf);
int32_t GetNormalOffset(uint32_t fvf);
int32_t GetDiffuseOffset(uint32_t fvf);
int32_t GetTexCoordOffset(uint32_t fvf);
} // namespace VertexFormat

// Vertices in a flexible-vertex-format layout. Caps and stride travel as one
// 32-bit word: caps in the low half, the stride (0: from the format) in the high.
class AbstractVertexBuffer
{
public:
    static const uint32_t kDynamicCaps = 0x200;

    AbstractVertexBuffer() = default;
    virtual ~AbstractVertexBuffer() = default;
    AbstractVertexBuffer(const AbstractVertexBuffer&) = delete;
    AbstractVertexBuffer& operator=(const AbstractVertexBuffer&) = delete;

    virtual void SetStreamSource(StreamIndex stream) = 0;
    virtual void Render(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t firstVertex) = 0;
    // With the index buffer set on the device.
    virtual void RenderIndexed(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t baseVertex,
                               uint32_t firstIndex) = 0;
    // Null on failure.
    virtual void* Lock(uint32_t flags, uint32_t vertexCount, uint32_t firstVertex) = 0;
    virtual void Unlock() = 0;
    // The device buffer for count x stride bytes.
    virtual bool ConstructBuffer() = 0;

    // True without a buffer for 0 vertices. Refuses a size beyond 32 bits:
    // archives pass counts they read.
    bool Construct(uint32_t vertexCount, uint32_t format, uint32_t capsAndStride);
    // Same layout and count, contents not copied.
    void ConstructLike(const AbstractVertexBuffer& other);
    void* LockAll(uint32_t flags) { return Lock(flags, vertexCount, 0); }

    uint32_t GetVertexFormat() const { return vertexFormat; }
    uint32_t GetVertexCount() const { return vertexCount; }
    uint16_t GetCaps() const { return caps; }
    uint16_t GetStride() const { return stride; }
    uint32_t GetCapsAndStride() const { return uint32_t(caps) | (uint32_t(stride) << 16); }
    bool IsDynamic() const { return (caps & kDynamicCaps) != 0; }
    uint32_t GetByteSize() const { return vertexCount * stride; }

    int32_t GetNormalOffset() const { return VertexFormat::GetNormalOffset(vertexFormat); }
    int32_t GetDiffuseOffset() const { return VertexFormat::GetDiffuseOffset(vertexFormat); }
    int32_t GetTexCoordOffset() const { return VertexFormat::GetTexCoordOffset(vertexFormat); }

private:
    uint32_t vertexFormat = 0;
    uint32_t vertexCount = 0;
    uint16_t caps = 0;
    uint16_t stride = 0;
};

// 16-bit indices.
class AbstractIndexBuffer
{
public:
    AbstractIndexBuffer() = default;
    AbstractIndexBuffer(const AbstractIndexBuffer&) = delete;
    AbstractIndexBuffer& operator=(const AbstractIndexBuffer&) = delete;

    virtual void ReleaseBuffer() = 0;
    virtual ~AbstractIndexBuffer() = default;
    virtual void SetIndices() = 0;
    virtual uint16_t* Lock(uint32_t flags, uint32_t indexCount, uint32_t firstIndex) = 0;
    virtual void Unlock() = 0;
    // The device buffer for count x 2 bytes.
    virtual bool ConstructBuffer() = 0;

    // A count of 0 (or beyond 32 bits of bytes) fails and changes nothing.
    bool Construct(uint32_t indexCount);
    bool CopyFrom(AbstractIndexBuffer& other);
    uint32_t GetIndexCount() const { return indexCount; }

private:
    uint32_t indexCount = 0;
};

// Which vertex buffer feeds which stream: 0 a mesh's vertices, 1 a second
// or replacement buffer, 2 the light-map coordinates. Buffers are not owned.
class AbstractStreamSourceHandler
{
public:
    // At most three, walked on every draw: kept in one array.
    using Streams = boost::container::flat_map<StreamIndex, AbstractVertexBuffer*>;

    AbstractStreamSourceHandler() = default;
    virtual ~AbstractStreamSourceHandler() = default;
    AbstractStreamSourceHandler(const AbstractStreamSourceHandler&) = delete;
    AbstractStreamSourceHandler& operator=(const AbstractStreamSourceHandler&) = delete;

    virtual void ApplyStreamDeclaration() const = 0;
    // After the map changed.
    virtual void UpdateStreamDeclaration() = 0;

    void SetStreamSource(StreamIndex stream, AbstractVertexBuffer* buffer);
    // For a buffer of the format it replaces: the declaration stays.
    void ReplaceSecondStream(AbstractVertexBuffer* buffer) { streams[1] = buffer; }
    void RemoveStreamSource(StreamIndex stream);
    void CopyStreams(const AbstractStreamSourceHandler& other);
    // The declaration, then every stream in increasing order.
    void Apply();

    const Streams& GetStreams() const { return streams; }
    AbstractVertexBuffer* GetStreamSource(StreamIndex stream) const;

private:
    Streams streams;
};

} // namespace DPY
