/*
 * Works out where components lie in a vertex from its format code, and holds the
 * device-independent half of vertex buffers, index buffers and stream maps. The Construct methods
 * check and record the size first, then call the derived class's ConstructBuffer, which can read
 * it through the getters. Stream changes made here end in UpdateStreamDeclaration, and Apply sets
 * the declaration before the buffers.
 */
#include "library/dev/src/dpy/VertexBuffer.h"

#include <cstring>
#include <limits>

#include "platform/d3d9/D3D9Constants.h"
#include "platform/d3d9/D3DXFvf.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace VertexFormat {

namespace {

const uint32_t kPositionMask = 0x400E;

int32_t AfterBlendValues(uint32_t fvf)
{
    // Three position floats take 12 bytes and each blend value 4, so four blend values put the
    // next component at 28.
    return static_cast<int32_t>(12 + 4 * GetBlendValueCount(fvf));
}

} // namespace

uint32_t GetBlendValueCount(uint32_t fvf)
{
    return D3D9::D3DXGetFVFBlendValueCount(fvf);
}

uint32_t GetWeightCount(uint32_t fvf)
{
    const uint32_t blend = GetBlendValueCount(fvf);
    // Bone indices occupy the last blend value: four values with indices leave three weights, and
    // the indices start at 12 + 4 * 3 = 24.
    return HasBoneIndices(fvf) && blend > 0 ? blend - 1 : blend;
}

bool HasPosition(uint32_t fvf)
{
    return (fvf & kPositionMask) != 0;
}

bool HasBoneIndices(uint32_t fvf)
{
    return (fvf & D3D9::Fvf::LASTBETA_UBYTE4) != 0;
}

int32_t GetBoneIndicesOffset(uint32_t fvf)
{
    return HasBoneIndices(fvf) ? static_cast<int32_t>(12 + 4 * GetWeightCount(fvf)) : -1;
}

int32_t GetNormalOffset(uint32_t fvf)
{
    return (fvf & D3D9::Fvf::NORMAL) ? AfterBlendValues(fvf) : -1;
}

int32_t GetDiffuseOffset(uint32_t fvf)
{
    if (!(fvf & D3D9::Fvf::DIFFUSE))
        return -1;
    return AfterBlendValues(fvf) + ((fvf & D3D9::Fvf::NORMAL) ? 12 : 0);
}

int32_t GetTexCoordOffset(uint32_t fvf)
{
    if (!(fvf & D3D9::Fvf::TEX1))
        return -1;
    // Normal (12 bytes) and diffuse (4) come first when present; with four blend values and both
    // of them that gives 28 + 12 + 4 = 44.
    return AfterBlendValues(fvf) + ((fvf & D3D9::Fvf::NORMAL) ? 12 : 0) + ((fvf & D3D9::Fvf::DIFFUSE) ? 4 : 0);
}

} // namespace VertexFormat

bool AbstractVertexBuffer::Construct(uint32_t count, uint32_t format, uint32_t capsAndStride)
{
    if (count == 0)
        return true;
    uint32_t size = capsAndStride >> 16;
    if (size == 0)
        size = D3D9::D3DXGetFVFVertexSize(format);
    // Multiplied in 64 bits, as a 32-bit product would wrap: 0x10000000 vertices of 16 bytes would
    // come out as 0.
    if (uint64_t(count) * size > std::numeric_limits<uint32_t>::max()) {
        SYS_LOG_ERROR(logger, "AbstractVertexBuffer", "Vertex buffer too large (%u vertices of %u bytes)", count, size);
        return false;
    }
    vertexCount = count;
    caps = static_cast<uint16_t>(capsAndStride & 0xFFFFu);
    stride = static_cast<uint16_t>(size);
    vertexFormat = format;
    return ConstructBuffer();
}

void AbstractVertexBuffer::ConstructLike(const AbstractVertexBuffer& other)
{
    // Cleared first so that copying an empty buffer leaves this one with no vertices too.
    vertexFormat = 0;
    vertexCount = 0;
    if (other.vertexCount == 0)
        return;
    Construct(other.vertexCount, other.vertexFormat, other.GetCapsAndStride());
}

bool AbstractIndexBuffer::Construct(uint32_t count)
{
    // Each index takes 2 bytes, so half the 32-bit range is the largest count whose byte size
    // still fits.
    if (count < 1 || count > std::numeric_limits<uint32_t>::max() / 2)
        return false;
    indexCount = count;
    return ConstructBuffer();
}

bool AbstractIndexBuffer::CopyFrom(AbstractIndexBuffer& other)
{
    indexCount = other.indexCount;
    if (indexCount == 0)
        return true;
    if (!ConstructBuffer())
        return false;
    // The target is locked only once the source is, and a lock obtained is released below even
    // when the other failed.
    const uint16_t* const source = other.Lock(LockFlags::kReadOnly, indexCount, 0);
    uint16_t* const target = source ? Lock(0, indexCount, 0) : nullptr;
    if (source && target)
        std::memcpy(target, source, std::size_t(indexCount) * 2);
    if (target)
        Unlock();
    if (source)
        other.Unlock();
    return source && target;
}

void AbstractStreamSourceHandler::SetStreamSource(StreamIndex stream, AbstractVertexBuffer* buffer)
{
    streams[stream] = buffer;
    UpdateStreamDeclaration();
}

void AbstractStreamSourceHandler::RemoveStreamSource(StreamIndex stream)
{
    if (streams.erase(stream) == 0) {
        SYS_LOG_ERROR(logger, "AbstractStreamSourceHandler", "Trying to remove nonexistent stream source");
        return;
    }
    UpdateStreamDeclaration();
}

void AbstractStreamSourceHandler::CopyStreams(const AbstractStreamSourceHandler& other)
{
    // Merges: streams the other handler lacks keep their buffer here.
    for (const auto& entry : other.streams)
        streams[entry.first] = entry.second;
    UpdateStreamDeclaration();
}

void AbstractStreamSourceHandler::Apply()
{
    ApplyStreamDeclaration();
    // A null entry stays in the map but sets no buffer.
    for (const auto& entry : streams)
        if (entry.second)
            entry.second->SetStreamSource(entry.first);
}

AbstractVertexBuffer* AbstractStreamSourceHandler::GetStreamSource(StreamIndex stream) const
{
    const auto found = streams.find(stream);
    return found == streams.end() ? nullptr : found->second;
}

} // namespace DPY
