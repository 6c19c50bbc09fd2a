#pragma once

#include <cstdint>

// The helper library's flexible-vertex-format arithmetic, as pure functions:
// vertex sizes and the vertex declaration that a format code stands for.
namespace D3D9 {

namespace DeclType {
const uint8_t FLOAT1 = 0;
const uint8_t FLOAT2 = 1;
const uint8_t FLOAT3 = 2;
const uint8_t FLOAT4 = 3;
const uint8_t D3DCOLOR = 4;
const uint8_t UBYTE4 = 5;
const uint8_t UNUSED = 17;
} // namespace DeclType

namespace DeclUsage {
const uint8_t POSITION = 0;
const uint8_t BLENDWEIGHT = 1;
const uint8_t BLENDINDICES = 2;
const uint8_t NORMAL = 3;
const uint8_t PSIZE = 4;
const uint8_t TEXCOORD = 5;
const uint8_t POSITIONT = 9;
const uint8_t COLOR = 10;
} // namespace DeclUsage

struct VertexElement
{
    uint16_t stream;
    uint16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage;
    uint8_t usageIndex;
};

// Room for the longest declaration and its end marker.
const unsigned kMaxVertexElements = 65;

inline VertexElement EndVertexElement() { return VertexElement{0xFF, 0, DeclType::UNUSED, 0, 0, 0}; }

// Bytes per vertex of the format; 0 for a format without components.
uint32_t D3DXGetFVFVertexSize(uint32_t fvf);
// Number of 32-bit blend values after the position (XYZB1 .. XYZB5), else 0.
uint32_t D3DXGetFVFBlendValueCount(uint32_t fvf);
// Floats of texture-coordinate set `index` (bits 16 + 2 index of the format).
uint32_t D3DXGetFVFTexCoordSize(uint32_t fvf, uint32_t index);
// The elements of the format on stream 0 followed by the end marker; INVALIDARG
// for a format the declaration cannot express (an unknown position type, more
// than eight texture sets).
int32_t D3DXDeclaratorFromFVF(uint32_t fvf, VertexElement (&elements)[kMaxVertexElements]);
// Elements before the end marker.
uint32_t D3DXGetDeclLength(const VertexElement* elements);

} // namespace D3D9
