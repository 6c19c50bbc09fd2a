/*
 * Turns a packed vertex-format code into a vertex size or into a list of elements on stream 0.
 * Both paths read the position field through PositionSize and the texture-set codes through
 * D3DXGetFVFTexCoordSize, so a change to one path needs the same change in the other or offsets
 * and sizes drift apart. No state is kept between calls.
 */
#include "platform/d3d9/D3DXFvf.h"

#include "platform/d3d9/D3D9Constants.h"

namespace D3D9 {

namespace {

const uint32_t kPositionMask = 0x400E;
const uint32_t kXyzw = 0x4002;
const uint32_t kTexCountMask = 0xF00;
const uint32_t kLastBetaD3dColor = 0x8000;

bool PositionSize(uint32_t fvf, uint32_t& size)
{
    switch (fvf & kPositionMask) {
    case 0: size = 0; return true;
    case Fvf::XYZ: size = 12; return true;
    case Fvf::XYZRHW: size = 16; return true;
    case kXyzw: size = 16; return true;
    case Fvf::XYZB1: case Fvf::XYZB2: case Fvf::XYZB3: case Fvf::XYZB4: case Fvf::XYZB5:
        size = 12 + 4 * D3DXGetFVFBlendValueCount(fvf);
        return true;
    default:
        return false;
    }
}

} // namespace

uint32_t D3DXGetFVFBlendValueCount(uint32_t fvf)
{
    // The codes XYZB1 to XYZB5 lie two apart right after XYZRHW, so half the distance is the
    // count: XYZB3 is 0xA, and (0xA - 4) / 2 gives 3.
    const uint32_t position = fvf & kPositionMask;
    if (position < Fvf::XYZB1 || position > Fvf::XYZB5 || (position & 1u))
        return 0;
    return (position - Fvf::XYZRHW) / 2;
}

uint32_t D3DXGetFVFTexCoordSize(uint32_t fvf, uint32_t index)
{
    // Code 0 means two floats, so a format that leaves these bits clear gets 2D coordinates. The
    // index must stay below 8, since a shift by 32 or more is undefined.
    static const uint32_t kFloats[4] = {2, 3, 4, 1};
    return kFloats[(fvf >> (16 + 2 * index)) & 3u];
}

uint32_t D3DXGetFVFVertexSize(uint32_t fvf)
{
    uint32_t size = 0;
    if (!PositionSize(fvf, size))
        return 0;
    if (fvf & Fvf::NORMAL)
        size += 12;
    if (fvf & Fvf::PSIZE)
        size += 4;
    if (fvf & Fvf::DIFFUSE)
        size += 4;
    if (fvf & Fvf::SPECULAR)
        size += 4;
    const uint32_t sets = (fvf & kTexCountMask) >> 8;
    // A count of 9 to 15 is taken as eight sets here, while D3DXDeclaratorFromFVF rejects it.
    for (uint32_t i = 0; i < sets && i < 8; ++i)
        size += 4 * D3DXGetFVFTexCoordSize(fvf, i);
    return size;
}

int32_t D3DXDeclaratorFromFVF(uint32_t fvf, VertexElement (&elements)[kMaxVertexElements])
{
    unsigned count = 0;
    uint16_t offset = 0;
    // Appends one element and moves the offset on, so the calls below must come in memory order.
    const auto add = [&](uint8_t type, uint8_t usage, uint8_t usageIndex, uint16_t bytes) {
        elements[count++] = VertexElement{0, offset, type, 0, usage, usageIndex};
        offset = static_cast<uint16_t>(offset + bytes);
    };
    uint32_t positionSize = 0;
    const uint32_t sets = (fvf & kTexCountMask) >> 8;
    if (!PositionSize(fvf, positionSize) || sets > 8) {
        elements[0] = EndVertexElement();
        return Result::INVALIDARG;
    }
    const uint32_t position = fvf & kPositionMask;
    if (position == Fvf::XYZRHW) {
        add(DeclType::FLOAT4, DeclUsage::POSITIONT, 0, 16);
    } else if (position == kXyzw) {
        add(DeclType::FLOAT4, DeclUsage::POSITION, 0, 16);
    } else if (position != 0) {
        add(DeclType::FLOAT3, DeclUsage::POSITION, 0, 12);
        const uint32_t blend = D3DXGetFVFBlendValueCount(fvf);
        // The last blend value can hold packed indices instead of a weight. XYZB3 with
        // LASTBETA_UBYTE4 gives FLOAT2 weights at 12, UBYTE4 indices at 20 and the next component
        // at 24.
        const bool indexed = (fvf & (Fvf::LASTBETA_UBYTE4 | kLastBetaD3dColor)) != 0 && blend > 0;
        const uint32_t weights = indexed ? blend - 1 : blend;
        // No declaration type holds five floats.
        if (weights > 4) {
            elements[0] = EndVertexElement();
            return Result::INVALIDARG;
        }
        if (weights > 0)
            add(static_cast<uint8_t>(DeclType::FLOAT1 + weights - 1), DeclUsage::BLENDWEIGHT, 0,
                static_cast<uint16_t>(4 * weights));
        if (indexed)
            add((fvf & Fvf::LASTBETA_UBYTE4) ? DeclType::UBYTE4 : DeclType::D3DCOLOR, DeclUsage::BLENDINDICES, 0, 4);
    }
    if (fvf & Fvf::NORMAL)
        add(DeclType::FLOAT3, DeclUsage::NORMAL, 0, 12);
    if (fvf & Fvf::PSIZE)
        add(DeclType::FLOAT1, DeclUsage::PSIZE, 0, 4);
    if (fvf & Fvf::DIFFUSE)
        add(DeclType::D3DCOLOR, DeclUsage::COLOR, 0, 4);
    if (fvf & Fvf::SPECULAR)
        add(DeclType::D3DCOLOR, DeclUsage::COLOR, 1, 4);
    for (uint32_t i = 0; i < sets; ++i) {
        const uint32_t floats = D3DXGetFVFTexCoordSize(fvf, i);
        add(static_cast<uint8_t>(DeclType::FLOAT1 + floats - 1), DeclUsage::TEXCOORD, static_cast<uint8_t>(i),
            static_cast<uint16_t>(4 * floats));
    }
    // At most 15 elements come before the marker, so it fits in the array.
    elements[count] = EndVertexElement();
    return Result::OK;
}

uint32_t D3DXGetDeclLength(const VertexElement* elements)
{
    uint32_t length = 0;
    // The bound stops the walk through a full array that has no end marker.
    while (length < kMaxVertexElements && elements[length].stream != 0xFF)
        ++length;
    return length;
}

} // namespace D3D9
