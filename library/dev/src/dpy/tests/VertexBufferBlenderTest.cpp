/*
 * Blends two skinned vertex buffers into a third, and packs and unpacks vertices, checking each
 * result against values worked out by hand. A plain struct mirrors the vertex layout, so the tests
 * build a vertex from one number, copy it into a buffer's memory and copy the result back out.
 * Blending interpolates positions, normals and texture coordinates, while bone influences are
 * merged by bone and cut to four. The compressor is checked for its sizes, its encodings, a round
 * trip and its refusal of a buffer that is too narrow.
 */
#include "library/dev/src/dpy/VertexBufferBlender.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/VertexBufferCompressor.h"
#include "library/dev/src/spm/QuatSerialization.h"

namespace {

// The 52-byte vertex of format 0x115C.
struct SkinnedVertex
{
    float position[3];
    // Only three weights are stored; the fourth bone gets what they leave of 1.
    float weights[3];
    uint8_t bones[4];
    float normal[3];
    uint32_t diffuse;
    float uv[2];
};
// The helpers copy the struct to and from raw buffer memory, so padding would shift every later
// field: 12 + 12 + 4 + 12 + 4 + 8 = 52.
static_assert(sizeof(SkinnedVertex) == 52, "0x115C layout");

// Position, normal and the first texture coordinate all follow from x, so a blended vertex can be
// checked from the blended x alone. The normal is deliberately left at length x, which would
// expose any renormalising.
SkinnedVertex Vertex(float x, const uint8_t (&bones)[4], const float (&weights)[3], uint32_t colour = 0xFF102030u)
{
    SkinnedVertex v{};
    v.position[0] = x;
    v.position[1] = 2 * x;
    v.position[2] = -x;
    // The parameters are references to arrays, so sizeof gives the full 12 bytes here and 4 below;
    // for plain pointers it would give the size of a pointer.
    std::memcpy(v.weights, weights, sizeof weights);
    std::memcpy(v.bones, bones, sizeof bones);
    v.normal[2] = x;
    v.diffuse = colour;
    v.uv[0] = x / 10;
    v.uv[1] = 1;
    return v;
}

void Fill(DPY::NullVertexBuffer& buffer, const SkinnedVertex& vertex)
{
    // A failed assertion leaves only this function, not the test that called it.
    ASSERT_TRUE(buffer.Construct(1, 0x115C, 0));
    std::memcpy(buffer.LockAll(0), &vertex, sizeof vertex);
}

SkinnedVertex Read(DPY::NullVertexBuffer& buffer)
{
    SkinnedVertex v;
    std::memcpy(&v, buffer.LockAll(0), sizeof v);
    return v;
}

TEST(VertexBufferBlenderTest, InfluencesAreMergedAndTheHeaviestFourKept)
{
    struct Row
    {
        const char* name;
        uint8_t aBones[4];
        float aWeights[3];
        uint8_t bBones[4];
        float bWeights[3];
        float t;
        uint8_t bones[4];
        float weights[3];
    };
    // In the eight bones row the implied fourth weights are 0.05 and 0.08. Halved at t = 0.5, the
    // heaviest are bone 1 with 0.3, bone 5 with 0.25, bone 6 with 0.15 and bone 2 with 0.1. They
    // sum to 0.8, and dividing by it gives 0.375, 0.3125, 0.1875 and an implied 0.125.
    const Row rows[] = {
        // t = 0 keeps a's bones and weights.
        {"first only", {1, 2, 3, 4}, {0.4f, 0.3f, 0.2f}, {5, 6, 7, 8}, {0.4f, 0.3f, 0.2f}, 0.0f,
         {1, 2, 3, 4}, {0.4f, 0.3f, 0.2f}},
        // The same bones mix their weights.
        {"same bones", {1, 2, 3, 4}, {0.4f, 0.3f, 0.2f}, {1, 2, 3, 4}, {0.2f, 0.2f, 0.2f}, 0.25f,
         {1, 2, 3, 4}, {0.35f, 0.275f, 0.2f}},
        // Eight bones: the four heaviest, renormalised.
        {"eight bones", {1, 2, 3, 4}, {0.6f, 0.2f, 0.15f}, {5, 6, 7, 8}, {0.5f, 0.3f, 0.12f}, 0.5f,
         {1, 5, 6, 2}, {0.375f, 0.3125f, 0.1875f}},
        // Two bones in all: the fillers come last.
        {"two bones", {3, 5, 5, 5}, {0.5f, 0.5f, 0.0f}, {3, 5, 5, 5}, {0.5f, 0.5f, 0.0f}, 0.5f,
         {3, 5, 0, 0}, {0.5f, 0.5f, 0.0f}},
        // A leading bone 0 adds to the starting influence.
        {"bone zero", {0, 2, 2, 2}, {0.5f, 0.5f, 0.0f}, {0, 2, 2, 2}, {0.5f, 0.5f, 0.0f}, 0.5f,
         {0, 2, 0, 0}, {0.5f, 0.5f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DPY::NullVertexBuffer a;
        DPY::NullVertexBuffer b;
        DPY::NullVertexBuffer out;
        Fill(a, Vertex(1.0f, row.aBones, row.aWeights));
        // The second vertex gets another colour, so the check below shows that the diffuse value
        // is taken from the first buffer and not mixed.
        Fill(b, Vertex(3.0f, row.bBones, row.bWeights, 0xFFFFFFFFu));
        ASSERT_TRUE(out.Construct(1, 0x115C, 0));
        DPY::VertexBufferBlender blender(&out);
        ASSERT_TRUE(blender.Blend(a, b, row.t));
        const SkinnedVertex v = Read(out);
        // The inputs have x = 1 and x = 3, so t = 0.25 gives 1.5.
        const float x = 1.0f + 2.0f * row.t;
        EXPECT_FLOAT_EQ(v.position[0], x);
        EXPECT_FLOAT_EQ(v.position[1], 2 * x);
        EXPECT_FLOAT_EQ(v.normal[2], x);
        EXPECT_FLOAT_EQ(v.uv[0], x / 10);
        EXPECT_EQ(v.diffuse, 0xFF102030u);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(v.weights[i], row.weights[i], 1e-6f) << i;
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(v.bones[i], row.bones[i]) << i;
    }
}

TEST(VertexBufferBlenderTest, AnyBufferOfAnotherFormatOrCountIsRefusedUntouched)
{
    const uint8_t bones[4] = {1, 2, 3, 4};
    const float weights[3] = {0.25f, 0.25f, 0.25f};
    DPY::NullVertexBuffer a;
    DPY::NullVertexBuffer out;
    Fill(a, Vertex(1.0f, bones, weights));
    // The 9 marks the output, so a refused blend that had written anything would show.
    Fill(out, Vertex(9.0f, bones, weights));
    DPY::NullVertexBuffer twoVertices;
    ASSERT_TRUE(twoVertices.Construct(2, 0x115C, 0));
    DPY::NullVertexBuffer plain;
    ASSERT_TRUE(plain.Construct(1, 0x152, 0));

    DPY::VertexBufferBlender blender(&out);
    EXPECT_FALSE(blender.Blend(a, twoVertices, 0.5f));
    EXPECT_FALSE(blender.Blend(plain, a, 0.5f));
    EXPECT_EQ(Read(out).position[0], 9.0f);
    // The output's format is checked as well, even when both inputs match each other.
    DPY::VertexBufferBlender wrongOutput(&plain);
    EXPECT_FALSE(wrongOutput.Blend(a, a, 0.5f));
}

TEST(VertexBufferCompressorTest, PackedSizesAndComponentEncodings)
{
    DPY::NullVertexBuffer skinned;
    ASSERT_TRUE(skinned.Construct(3, 0x115C, 0));
    EXPECT_EQ(DPY::VertexBufferCompressor(&skinned).GetPackedSize(), 30 * 3);
    DPY::NullVertexBuffer quad;
    ASSERT_TRUE(quad.Construct(2, 0x152, 0));
    EXPECT_EQ(DPY::VertexBufferCompressor(&quad).GetPackedSize(), 18 * 2);

    const uint8_t bones[4] = {9, 8, 7, 6};
    const float weights[3] = {0.5f, 0.25f, 0.125f};
    DPY::NullVertexBuffer one;
    Fill(one, Vertex(1.0f, bones, weights, 0xFF8040C0u));
    DPY::VertexBufferCompressor compressor(&one);
    ASSERT_TRUE(compressor.Compress());
    const auto* const packed = static_cast<const uint8_t*>(compressor.GetPackedData());
    uint16_t half;
    std::memcpy(&half, packed, 2);
    // 0x3C00 is 1.0 as a 16-bit float, the first component of the position.
    EXPECT_EQ(half, 0x3C00u);
    // Three position and three weight halves take 12 bytes, and the bone indices follow unpacked.
    EXPECT_EQ(std::memcmp(packed + 12, bones, 4), 0);
    uint16_t colour;
    std::memcpy(&colour, packed + 22, 2);
    // Each colour channel keeps its upper four bits: FF, 80, 40, C0 become F, 8, 4, C.
    EXPECT_EQ(colour, 0xF84Cu);
    // The tail the archive stores is zero.
    EXPECT_EQ(packed[28], 0);
    EXPECT_EQ(packed[29], 0);

    // Round trip through the buffer's own memory, as the archive reader does.
    std::memcpy(one.LockAll(0), packed, 30);
    DPY::VertexBufferCompressor reader(&one);
    const auto* const unpacked = static_cast<const SkinnedVertex*>(reader.Decompress());
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(unpacked->position[0], 1.0f);
    EXPECT_EQ(unpacked->position[1], 2.0f);
    EXPECT_EQ(unpacked->weights[2], 0.125f);
    EXPECT_EQ(std::memcmp(unpacked->bones, bones, 4), 0);
    // The dropped low bits come back as zero, so alpha FF returns as F0, while 80, 40 and C0
    // survive. The floats compared here are exact in 16 bits, which is why they can be tested for
    // equality.
    EXPECT_EQ(unpacked->diffuse, 0xF08040C0u);
    EXPECT_EQ(unpacked->uv[1], 1.0f);
}

TEST(VertexBufferCompressorTest, ABufferTooSmallForItsFormatIsRefused)
{
    DPY::NullVertexBuffer narrow;
    // The upper half of the last argument sets a stride of 4 bytes, although format 0x152 needs
    // 36. Construct accepts this; the compressor must not.
    ASSERT_TRUE(narrow.Construct(4, 0x152, 4u << 16));
    DPY::VertexBufferCompressor compressor(&narrow);
    EXPECT_FALSE(compressor.Compress());
    EXPECT_EQ(compressor.Decompress(), nullptr);
}

} // namespace
