/*
 * Interpolates two skinned vertex buffers of equal format and count into a third. Blend checks and
 * locks all three, then handles each vertex on its own: position, normal and texture coordinates
 * are mixed linearly, the diffuse colour comes from the first buffer, and the bone influences are
 * merged by bone and cut back to four. The layout analysis reads component presence from the
 * format code alone.
 */
#include "library/dev/src/dpy/VertexBufferBlender.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/VertexBuffer.h"

namespace DPY {

namespace {

// Offsets within a 0x115C vertex.
const uint32_t kStride = 52;
// The position fills bytes 0 to 11, three weights 12 to 23 and four bone bytes 24 to 27; the
// normal, colour and two texture coordinates run on to 52.
const uint32_t kWeights = 12;
const uint32_t kBones = 24;
const uint32_t kNormal = 28;
const uint32_t kDiffuse = 40;
const uint32_t kTexCoords = 44;

struct Influence
{
    uint8_t bone;
    float weight;
};

void Lerp(const uint8_t* a, const uint8_t* b, uint8_t* out, unsigned floats, float t)
{
    for (unsigned i = 0; i < floats; ++i) {
        float x;
        float y;
        std::memcpy(&x, a + 4 * i, 4);
        std::memcpy(&y, b + 4 * i, 4);
        const float r = x + (y - x) * t;
        std::memcpy(out + 4 * i, &r, 4);
    }
}

// The four weights of a vertex scaled by the factor; the fourth is implicit.
void AddInfluences(const uint8_t* vertex, float factor, Influence* out)
{
    float w[3];
    std::memcpy(w, vertex + kWeights, sizeof w);
    const float weights[4] = {w[0], w[1], w[2], 1.0f - (w[0] + w[1] + w[2])};
    for (unsigned i = 0; i < 4; ++i)
        out[i] = Influence{vertex[kBones + i], weights[i] * factor};
}

// Up to eight influences become four. At t = 0.25, a vertex wholly on bone 2 and one wholly on
// bone 5 give bone 2 a weight of 0.75 and bone 5 0.25.
void BlendInfluences(const uint8_t* a, const uint8_t* b, float t, uint8_t* out)
{
    Influence sorted[8];
    AddInfluences(a, 1.0f - t, sorted);
    AddInfluences(b, t, sorted + 4);
    // Brings equal bones together, so that one pass can add up their weights.
    std::stable_sort(sorted, sorted + 8, [](const Influence& x, const Influence& y) { return x.bone < y.bone; });

    // Room for the worst case: 4 zero entries, the starting bone 0 entry and 8 different non-zero
    // bones make 13. The zero entries guarantee four results even when the influences share one
    // bone.
    Influence merged[13];
    unsigned count = 0;
    for (unsigned i = 0; i < 4; ++i)
        merged[count++] = Influence{0, 0.0f};
    Influence current{0, 0.0f};
    for (const Influence& influence : sorted) {
        if (influence.bone == current.bone) {
            current.weight += influence.weight;
            continue;
        }
        merged[count++] = current;
        current = influence;
    }
    merged[count++] = current;
    std::stable_sort(merged, merged + count,
                     [](const Influence& x, const Influence& y) { return x.weight > y.weight; });

    // Dividing by the kept sum makes up for dropped influences: kept weights of 0.4, 0.2, 0.2 and
    // 0.1 sum to 0.9, so the first becomes 0.444. The fourth is not stored, as readers take it as
    // 1 minus the others.
    const float sum = merged[0].weight + merged[1].weight + merged[2].weight + merged[3].weight;
    // Weights that cancel out leave nothing to normalise by: zero, not NaN.
    const float scale = sum != 0.0f ? 1.0f / sum : 0.0f;
    const float weights[3] = {merged[0].weight * scale, merged[1].weight * scale, merged[2].weight * scale};
    std::memcpy(out + kWeights, weights, sizeof weights);
    for (unsigned i = 0; i < 4; ++i)
        out[kBones + i] = merged[i].bone;
}

} // namespace

VertexLayoutAnalysis::VertexLayoutAnalysis(const AbstractVertexBuffer* buffer)
{
    const uint32_t fvf = buffer ? buffer->GetVertexFormat() : 0;
    hasPosition = VertexFormat::HasPosition(fvf);
    hasNormal = (fvf & D3D9::Fvf::NORMAL) != 0;
    hasDiffuse = (fvf & D3D9::Fvf::DIFFUSE) != 0;
    hasTexCoords = (fvf & D3D9::Fvf::TEX1) != 0;
    // One slot more than the stored weights, for the implied last one: three weights give 4 slots.
    weightSlots = VertexFormat::GetBlendValueCount(fvf) ? static_cast<uint16_t>(VertexFormat::GetWeightCount(fvf) + 1)
                                                        : 0;
    hasBoneIndices = VertexFormat::HasBoneIndices(fvf);
}

VertexBufferBlender::VertexBufferBlender(AbstractVertexBuffer* output)
    : output(output), layout(output), vertexCount(output ? output->GetVertexCount() : 0),
      vertexFormat(output ? output->GetVertexFormat() : 0)
{
}

bool VertexBufferBlender::Accepts(const AbstractVertexBuffer& buffer) const
{
    // A larger stride is accepted; the bytes past 52 are then neither read nor written.
    return buffer.GetVertexFormat() == kBlendFormat && buffer.GetVertexCount() == vertexCount
           && buffer.GetStride() >= kStride;
}

bool VertexBufferBlender::Blend(AbstractVertexBuffer& first, AbstractVertexBuffer& second, float t)
{
    if (!output || vertexFormat != kBlendFormat || !Accepts(*output) || !Accepts(first) || !Accepts(second))
        return false;
    uint8_t* const out = static_cast<uint8_t*>(output->LockAll(0));
    const uint8_t* const a = static_cast<const uint8_t*>(first.LockAll(0));
    const uint8_t* const b = static_cast<const uint8_t*>(second.LockAll(0));
    // If a lock failed the loop is skipped, and only the buffers that were locked are unlocked.
    const bool locked = out && a && b;
    for (uint32_t i = 0; locked && i < vertexCount; ++i) {
        const uint8_t* const va = a + std::size_t(i) * first.GetStride();
        const uint8_t* const vb = b + std::size_t(i) * second.GetStride();
        uint8_t* const vo = out + std::size_t(i) * output->GetStride();
        Lerp(va, vb, vo, 3, t);
        Lerp(va + kNormal, vb + kNormal, vo + kNormal, 3, t);
        Lerp(va + kTexCoords, vb + kTexCoords, vo + kTexCoords, 2, t);
        std::memcpy(vo + kDiffuse, va + kDiffuse, 4);
        BlendInfluences(va, vb, t, vo);
    }
    if (b)
        second.Unlock();
    if (a)
        first.Unlock();
    if (out)
        output->Unlock();
    return locked;
}

} // namespace DPY
