/*
 * Converts the vertices of one buffer to a packed half-precision stream and back. The constructor
 * works out the stream's size from the buffer's layout, and both conversions refuse to run unless
 * that size and the stride suit the buffer. Compress packs the locked vertices into a block;
 * Decompress takes packed bytes from the start of the same buffer and writes full vertices to a
 * block. The stream has no field markers, so both must walk the fields in the same order. They
 * share one result block, and each call frees the previous one.
 */
#include "library/dev/src/dpy/VertexBufferCompressor.h"

#include <cstring>

#include "platform/d3d9/D3DXFvf.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/spm/QuatSerialization.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

// Moves out past the halves written, so successive calls append; a count of 0 writes nothing.
// memcpy is used because packed fields need not be aligned for their type.
void PackFloats(const uint8_t* source, unsigned count, uint8_t*& out)
{
    for (unsigned i = 0; i < count; ++i) {
        float value;
        std::memcpy(&value, source + 4 * i, 4);
        const uint16_t half = SPM::FloatToHalf(value);
        std::memcpy(out, &half, 2);
        out += 2;
    }
}

void UnpackFloats(const uint8_t*& in, unsigned count, uint8_t* target)
{
    for (unsigned i = 0; i < count; ++i) {
        uint16_t half;
        std::memcpy(&half, in, 2);
        in += 2;
        const float value = SPM::HalfToFloat(half);
        std::memcpy(target + 4 * i, &value, 4);
    }
}

// Keeps the top four bits of each channel: 0xFF8040C7 becomes 0xF84C.
uint16_t ToArgb4444(uint32_t argb)
{
    return static_cast<uint16_t>(((argb >> 16) & 0xF000u) | ((argb >> 12) & 0x0F00u) | ((argb >> 8) & 0x00F0u)
                                 | ((argb >> 4) & 0x000Fu));
}

// Puts each four-bit value in the upper half of its byte and leaves the lower half zero, so 0xF84C
// gives 0xF08040C0.
uint32_t FromArgb4444(uint16_t packed)
{
    const uint32_t p = packed;
    return ((p & 0xF000u) << 16) | ((p & 0x0F00u) << 12) | ((p & 0x00F0u) << 8) | ((p & 0x000Fu) << 4);
}

} // namespace

VertexBufferCompressor::VertexBufferCompressor(AbstractVertexBuffer* buffer) : buffer(buffer), layout(buffer)
{
    int64_t perVertex = 0;
    if (layout.hasPosition)
        perVertex += 6;
    if (layout.hasNormal)
        perVertex += 6;
    if (layout.hasDiffuse)
        perVertex += 2;
    if (layout.hasTexCoords)
        perVertex += 4;
    // With three weights and all other fields this makes 6 + 8 + 4 + 6 + 2 + 4 = 30 bytes a
    // vertex.
    perVertex += 2 * layout.weightSlots;
    if (layout.hasBoneIndices)
        perVertex += 4;
    packedSize = perVertex * (buffer ? buffer->GetVertexCount() : 0);
}

VertexBufferCompressor::~VertexBufferCompressor()
{
    FreeData();
}

void VertexBufferCompressor::FreeData()
{
    SYS::GarbageCollector::Free(data);
    data = nullptr;
}

// The packed form must also fit the buffer, since Decompress reads it from there. A null buffer is
// refused before it is used.
bool VertexBufferCompressor::HasUsableLayout() const
{
    // A stride below the format's size (archives may set it) would make the
    // offsets run past each vertex.
    return buffer && buffer->GetStride() >= D3D9::D3DXGetFVFVertexSize(buffer->GetVertexFormat())
           && uint64_t(packedSize) <= uint64_t(buffer->GetByteSize());
}

bool VertexBufferCompressor::Compress()
{
    // Freed before the checks, so after a failed call GetPackedData is null rather than an older
    // result.
    FreeData();
    if (!HasUsableLayout())
        return false;
    const uint8_t* const vertices = static_cast<const uint8_t*>(buffer->LockAll(0));
    if (!vertices)
        return false;
    data = SYS::GarbageCollector::AllocatePointerFree(std::size_t(packedSize));
    // Packed vertices follow each other without gaps, so the surplus counted through weightSlots
    // gathers at the block's end and stays zero.
    std::memset(data, 0, std::size_t(packedSize));
    const uint32_t fvf = buffer->GetVertexFormat();
    const uint32_t weights = layout.weightSlots ? layout.weightSlots - 1u : 0u;
    uint8_t* out = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < buffer->GetVertexCount(); ++i) {
        const uint8_t* const vertex = vertices + std::size_t(i) * buffer->GetStride();
        if (layout.hasPosition)
            PackFloats(vertex, 3, out);
        PackFloats(vertex + 12, weights, out);
        if (layout.hasBoneIndices) {
            std::memcpy(out, vertex + VertexFormat::GetBoneIndicesOffset(fvf), 4);
            out += 4;
        }
        if (layout.hasNormal)
            PackFloats(vertex + VertexFormat::GetNormalOffset(fvf), 3, out);
        if (layout.hasDiffuse) {
            uint32_t argb;
            std::memcpy(&argb, vertex + VertexFormat::GetDiffuseOffset(fvf), 4);
            const uint16_t packed = ToArgb4444(argb);
            std::memcpy(out, &packed, 2);
            out += 2;
        }
        if (layout.hasTexCoords)
            PackFloats(vertex + VertexFormat::GetTexCoordOffset(fvf), 2, out);
    }
    buffer->Unlock();
    return true;
}

const void* VertexBufferCompressor::Decompress()
{
    FreeData();
    if (!HasUsableLayout()) {
        SYS_LOG_ERROR(logger, "VertexBufferCompressor", "Compressed vertices do not fit their buffer");
        return nullptr;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer->LockAll(0));
    if (!in)
        return nullptr;
    const std::size_t size = buffer->GetByteSize();
    // A separate block is needed because input and output would both begin at the buffer's start:
    // unpacking vertex 0 in place would overwrite packed vertices not yet read.
    data = SYS::GarbageCollector::AllocatePointerFree(size);
    std::memset(data, 0, size);
    const uint32_t fvf = buffer->GetVertexFormat();
    const uint32_t weights = layout.weightSlots ? layout.weightSlots - 1u : 0u;
    for (uint32_t i = 0; i < buffer->GetVertexCount(); ++i) {
        uint8_t* const vertex = static_cast<uint8_t*>(data) + std::size_t(i) * buffer->GetStride();
        if (layout.hasPosition)
            UnpackFloats(in, 3, vertex);
        UnpackFloats(in, weights, vertex + 12);
        if (layout.hasBoneIndices) {
            std::memcpy(vertex + VertexFormat::GetBoneIndicesOffset(fvf), in, 4);
            in += 4;
        }
        if (layout.hasNormal)
            UnpackFloats(in, 3, vertex + VertexFormat::GetNormalOffset(fvf));
        if (layout.hasDiffuse) {
            uint16_t packed;
            std::memcpy(&packed, in, 2);
            in += 2;
            const uint32_t argb = FromArgb4444(packed);
            std::memcpy(vertex + VertexFormat::GetDiffuseOffset(fvf), &argb, 4);
        }
        if (layout.hasTexCoords)
            UnpackFloats(in, 2, vertex + VertexFormat::GetTexCoordOffset(fvf));
    }
    buffer->Unlock();
    return data;
}

} // namespace DPY
