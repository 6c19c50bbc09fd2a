/*
 * Derives vertex sizes, offsets and declarations from format codes, then checks the buffers and
 * stream bindings built on them. The format functions work on the code alone, so tables of codes
 * and expected values suffice. The null buffers keep real memory, which lets the tests store data,
 * read it back and see what a refused construction leaves behind. Only the stream test needs the
 * core, since applying streams goes to the current renderer, and it releases the core itself.
 */
#include "library/dev/src/dpy/VertexBuffer.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/D3DXFvf.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

TEST(VertexFormatTest, SizesAndOffsetsFollowTheFormatCode)
{
    struct Row
    {
        uint32_t fvf;
        uint32_t size;
        int32_t normal, diffuse, texCoords;
        uint32_t weights;
    };
    // An offset of -1 means the format lacks that element. For 0x152 the position takes 12 bytes,
    // the normal 12, the diffuse colour 4 and one texture set 8, so the offsets are 12, 24 and 28
    // and the size is 36.
    const Row rows[] = {
        {0x152, 36, 12, 24, 28, 0},
        {0x115C, 52, 28, 40, 44, 3},
        {0x10C, 36, -1, -1, 28, 4},      // four float weights, no indices
        {0x002, 12, -1, -1, -1, 0},
        {0x040, 4, -1, 12, -1, 0},       // diffuse only, as in colour streams
        {0x142 | (1u << 16), 28, -1, 12, 16, 0}, // three-float texture set
        {0x352, 52, 12, 24, 28, 0},      // three texture sets
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fvf);
        EXPECT_EQ(D3D9::D3DXGetFVFVertexSize(row.fvf), row.size);
        EXPECT_EQ(DPY::VertexFormat::GetNormalOffset(row.fvf), row.normal);
        EXPECT_EQ(DPY::VertexFormat::GetDiffuseOffset(row.fvf), row.diffuse);
        EXPECT_EQ(DPY::VertexFormat::GetTexCoordOffset(row.fvf), row.texCoords);
        EXPECT_EQ(DPY::VertexFormat::GetWeightCount(row.fvf), row.weights);
    }
    // Four blend values, but only three are weights: the last holds the bone indices, at 12 + 3 *
    // 4 = 24.
    EXPECT_EQ(DPY::VertexFormat::GetBlendValueCount(0x115C), 4u);
    EXPECT_EQ(DPY::VertexFormat::GetBoneIndicesOffset(0x115C), 24);
}

TEST(VertexFormatTest, TheDeclarationOfASkinnedFormatListsEveryElement)
{
    D3D9::VertexElement elements[D3D9::kMaxVertexElements];
    ASSERT_EQ(D3D9::D3DXDeclaratorFromFVF(0x115C, elements), 0);
    // The length leaves out the end marker, which is therefore found at index 6 below.
    ASSERT_EQ(D3D9::D3DXGetDeclLength(elements), 6u);
    struct Expected
    {
        uint16_t offset;
        uint8_t type, usage;
    };
    const Expected expected[] = {
        {0, D3D9::DeclType::FLOAT3, D3D9::DeclUsage::POSITION},
        {12, D3D9::DeclType::FLOAT3, D3D9::DeclUsage::BLENDWEIGHT},
        {24, D3D9::DeclType::UBYTE4, D3D9::DeclUsage::BLENDINDICES},
        {28, D3D9::DeclType::FLOAT3, D3D9::DeclUsage::NORMAL},
        {40, D3D9::DeclType::D3DCOLOR, D3D9::DeclUsage::COLOR},
        {44, D3D9::DeclType::FLOAT2, D3D9::DeclUsage::TEXCOORD},
    };
    for (unsigned i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(elements[i].offset, expected[i].offset);
        EXPECT_EQ(elements[i].type, expected[i].type);
        EXPECT_EQ(elements[i].usage, expected[i].usage);
    }
    EXPECT_EQ(elements[6].stream, 0xFF);
    EXPECT_EQ(elements[6].type, D3D9::DeclType::UNUSED);
    // XYZB5 without bone indices has no declaration type.
    EXPECT_LT(D3D9::D3DXDeclaratorFromFVF(0x00E, elements), 0);
}

TEST(VertexBufferTest, ConstructSizesFromTheFormatAndRefusesWhatCannotBeAddressed)
{
    DPY::NullVertexBuffer empty;
    // Zero vertices is a valid request, but there is no memory to lock.
    EXPECT_TRUE(empty.Construct(0, 0x152, 0));
    EXPECT_EQ(empty.LockAll(0), nullptr);

    DPY::NullVertexBuffer derived;
    // The upper half of the last argument is the stride; left at 0, it is derived from the format.
    // The lower half holds the caps.
    ASSERT_TRUE(derived.Construct(10, 0x152, 0x200));
    EXPECT_EQ(derived.GetStride(), 36u);
    EXPECT_EQ(derived.GetCaps(), 0x200u);
    EXPECT_TRUE(derived.IsDynamic());

    DPY::NullVertexBuffer given;
    // A given stride wins over the 36 bytes of the format, which leaves 4 spare bytes in each
    // vertex.
    ASSERT_TRUE(given.Construct(3, 0x152, (40u << 16) | 8u));
    EXPECT_EQ(given.GetStride(), 40u);
    EXPECT_EQ(given.GetCapsAndStride(), (40u << 16) | 8u);

    TST::LogCapture log;
    DPY::NullVertexBuffer huge;
    // 268435456 * 36 is 9663676416, more than 32 bits can hold; cut to 32 bits it would pass as
    // 1073741824. The refusal leaves the buffer empty.
    EXPECT_FALSE(huge.Construct(0x10000000u, 0x152, 0));
    EXPECT_EQ(huge.GetVertexCount(), 0u);
    EXPECT_EQ(huge.LockAll(0), nullptr);
    EXPECT_TRUE(log.Contains("Vertex buffer too large (268435456 vertices of 36 bytes)", "ERROR"));

    DPY::NullVertexBuffer like;
    like.ConstructLike(given);
    EXPECT_EQ(like.GetVertexCount(), 3u);
    EXPECT_EQ(like.GetCapsAndStride(), given.GetCapsAndStride());
    // Copying the shape of an empty buffer clears the earlier one, and the format reads 0 even
    // though empty was constructed with 0x152.
    like.ConstructLike(empty);
    EXPECT_EQ(like.GetVertexCount(), 0u);
    EXPECT_EQ(like.GetVertexFormat(), 0u);
}

TEST(VertexBufferTest, AModelSizedNullBufferGivesBackWhatWasStored)
{
    DPY::NullVertexBuffer buffer;
    const uint32_t count = 20000;
    ASSERT_TRUE(buffer.Construct(count, 0x115C, 0));
    std::vector<uint8_t> written(std::size_t(count) * 52);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so
    // neighbouring vertices differ and a shifted copy is noticed.
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint8_t>(i * 7 + 3);
    std::memcpy(buffer.Lock(0, count, 0), written.data(), written.size());
    buffer.Unlock();
    // The null buffer ignores the requested range and returns the start of its memory, so all the
    // bytes can be compared although the call names only 10 vertices.
    EXPECT_EQ(std::memcmp(buffer.Lock(DPY::LockFlags::kReadOnly, 10, 5), written.data(), written.size()), 0);

    DPY::NullIndexBuffer indices;
    ASSERT_TRUE(indices.Construct(6));
    const uint16_t values[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(indices.Lock(0, 6, 0), values, sizeof values);
    DPY::NullIndexBuffer copy;
    // The target needs no Construct before this: the copy takes over the count as well as the
    // values.
    ASSERT_TRUE(copy.CopyFrom(indices));
    EXPECT_EQ(copy.GetIndexCount(), 6u);
    EXPECT_EQ(std::memcmp(copy.Lock(0, 6, 0), values, sizeof values), 0);

    // A zero count fails and keeps what there was.
    EXPECT_FALSE(copy.Construct(0));
    EXPECT_EQ(copy.GetIndexCount(), 6u);
    // At two bytes an index the size would be exactly 2 to the power of 32, which is 0 in 32 bits.
    EXPECT_FALSE(copy.Construct(0x80000000u));
    EXPECT_EQ(copy.GetIndexCount(), 6u);
}

TEST(StreamSourceTest, StreamsAreBoundInOrderAndARepeatedRemovalIsAnError)
{
    auto* const renderer = new DPY::CountingRenderer;
    DPY::Core::GetInstance()->SetRenderer(renderer);
    DPY::CountingStreamSourceHandler handler;
    DPY::CountingVertexBuffer first;
    DPY::CountingVertexBuffer second;
    DPY::CountingVertexBuffer light;
    // Stream 2 is set before stream 0, so the handler cannot rely on streams arriving in order.
    handler.SetStreamSource(2, &light);
    handler.SetStreamSource(0, &first);
    // Fills stream 1 without counting as an update, so the count stays at the 2 from the calls
    // above.
    handler.ReplaceSecondStream(&second);
    EXPECT_EQ(handler.GetUpdateCount(), 2u);
    EXPECT_EQ(handler.GetStreamSource(1), &second);

    handler.Apply();
    EXPECT_EQ(handler.GetApplyCount(), 1u);
    EXPECT_EQ(renderer->GetStreamSourceCount(), 3u);

    TST::LogCapture log;
    // A successful removal counts as an update; the repeated one below logs an error and leaves
    // the count at 3.
    handler.RemoveStreamSource(2);
    EXPECT_EQ(handler.GetUpdateCount(), 3u);
    EXPECT_TRUE(log.Entries().empty());
    handler.RemoveStreamSource(2);
    EXPECT_EQ(log.Count("Trying to remove nonexistent stream source", "ERROR", "Quarrow.DPY"), 1);
    EXPECT_EQ(handler.GetUpdateCount(), 3u);

    DPY::CountingStreamSourceHandler other;
    other.SetStreamSource(0, &light);
    // The copy replaces the stream 0 set just before and adds one update in total, not one for
    // each stream.
    other.CopyStreams(handler);
    EXPECT_EQ(other.GetStreamSource(0), &first);
    EXPECT_EQ(other.GetStreamSource(1), &second);
    EXPECT_EQ(other.GetUpdateCount(), 2u);
    // There is no fixture here to release the core. The checks above do not abort the test when
    // they fail, so this line is still reached.
    DPY::Core::ReleaseInstance();
}

} // namespace
