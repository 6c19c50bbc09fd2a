#pragma once

#include <cstdint>

namespace DPY {

class AbstractVertexBuffer;

// What the processor-side vertex work reads of a buffer's vertex format.
struct VertexLayoutAnalysis
{
    explicit VertexLayoutAnalysis(const AbstractVertexBuffer* buffer);

    bool hasPosition = false;
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasTexCoords = false;
    // W + 1 with blend values, else 0.
    uint16_t weightSlots = 0;
    bool hasBoneIndices = false;
};

// Blends two skinned buffers of one mesh (format 0x115C: position, three
// weights, four bone indices, normal, diffuse, one texture set) into a third.
class VertexBufferBlender
{
public:
    static const uint32_t kBlendFormat = 0x115C;

    explicit VertexBufferBlender(AbstractVertexBuffer* output);

    // Positions, normals and texture coordinates interpolated, colour of the
    // first; the four heaviest of both inputs' bone influences kept.
    // False, writing nothing, unless all three buffers have the format and
    // the output's vertex count.
    bool Blend(AbstractVertexBuffer& first, AbstractVertexBuffer& second, float t);

private:
    bool Accepts(const AbstractVertexBuffer& buffer) const;

    AbstractVertexBuffer* output;
    VertexLayoutAnalysis layout;
    uint32_t vertexCount;
    uint32_t vertexFormat;
};

} // namespace DPY
