/*
 * Checks how a mesh counts its primitives, manages its vertex, index and light-map streams, and
 * draws through an effect. Each test runs with a CountingRenderer installed in the Core, whose
 * draw record and stream counters show what a call really did. The fixture installs and
 * initialises that renderer before a test makes its meshes, and the tests then compare the
 * counters before and after calls on them.
 */
#include "library/dev/src/dpy/Mesh.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Counts its passes.
class RecordingEffect : public DPY::NullShadingEffect
{
public:
    bool Begin(uint32_t pass) override
    {
        ++begins;
        lastPass = pass;
        return true;
    }
    void End() override { ++ends; }

    int begins = 0;
    int ends = 0;
    // Starts at a value no test expects, so the 0 checked later can only come from a call to
    // Begin.
    uint32_t lastPass = 99;
};

class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DPY::Core* const core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        // The fixture keeps only a plain pointer and never deletes the renderer itself; TearDown
        // releases just the Core, and the pointer must not be used after that.
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
    }
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    DPY::CountingStreamSourceHandler& Streams(DPY::Mesh& mesh)
    {
        // The cast is unchecked and the handler is dereferenced at once, so the mesh must already
        // have a stream handler of the counting kind.
        return static_cast<DPY::CountingStreamSourceHandler&>(*mesh.GetStreamSourceHandler());
    }

    DPY::CountingRenderer* renderer = nullptr;
};

TEST_F(MeshTest, PrimitiveCountsByTypeNeverWrapBelowZero)
{
    struct Row
    {
        uint32_t type;
        uint32_t elements;
        uint32_t primitives;
    };
    // Types 2 and 4 divide and drop the remainder: 7 elements of type 2 give 3, and 300 of type 4
    // give 100. Types 3 and 5 subtract: 7 gives 6 and 10 gives 8. One element of type 11 or two of
    // type 14 are too few for a primitive and must give 0, where a bare unsigned subtraction could
    // wrap to a huge count. Types 0, 7, 8 and 15 give 0 even with 9 elements.
    const Row rows[] = {
        {1, 7, 7},   {9, 7, 7},   {2, 7, 3},  {10, 7, 3}, {3, 7, 6},  {3, 0, 0}, {11, 1, 0},
        {4, 300, 100}, {12, 8, 2}, {5, 10, 8}, {6, 10, 8}, {13, 1, 0}, {14, 2, 0}, {5, 0, 0},
        {7, 9, 0},   {8, 9, 0},   {0, 9, 0},  {15, 9, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.elements));
        EXPECT_EQ(DPY::Mesh::GetPrimitiveCount(static_cast<DPY::PrimitiveType::Names>(row.type), row.elements),
                  row.primitives);
    }
}

TEST_F(MeshTest, CountsComeFromTheIndicesWhenThereAreAny)
{
    // Before Construct a mesh reports zero counts and can still be passed to Render, without an
    // effect, and nothing is drawn.
    DPY::Mesh mesh;
    EXPECT_EQ(mesh.GetPrimitiveCount(), 0u);
    EXPECT_EQ(mesh.GetVertexFormat(), 0u);
    DPY::Mesh::Render(mesh, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(renderer->GetDrawCount(), 0u);

    ASSERT_TRUE(mesh.Construct(DPY::PrimitiveType::eTriangleStrip, 10, 0, 0x152));
    // No indices yet, so the 10 vertices count: a strip of 10 makes 10 - 2 = 8 triangles.
    EXPECT_EQ(mesh.GetPrimitiveCount(), 8u);
    EXPECT_EQ(Streams(mesh).GetStreamSource(0), mesh.GetVertexBuffer());
    EXPECT_FALSE(mesh.IsWithoutVertexColour());
    mesh.SetPrimitiveType(DPY::PrimitiveType::eTriangleList);
    // From here the 300 indices count instead of the vertices: 300 / 3 = 100 triangles, where 10
    // vertices would give only 3.
    mesh.CreateIndexBuffer(300);
    EXPECT_EQ(mesh.GetPrimitiveCount(), 100u);

    // An unsized buffer still has its stream.
    DPY::Mesh unsized;
    ASSERT_TRUE(unsized.Construct(DPY::PrimitiveType::eTriangleStrip, 0, 0, 0x002));
    ASSERT_NE(unsized.GetVertexBuffer(), nullptr);
    EXPECT_EQ(unsized.GetVertexBuffer()->GetVertexCount(), 0u);
    EXPECT_EQ(Streams(unsized).GetStreamSource(0), unsized.GetVertexBuffer());
    EXPECT_TRUE(unsized.IsWithoutVertexColour());

    DPY::Mesh copy;
    // The copy repeats the primitive type and the buffer sizes but gets an index buffer of its
    // own, as the differing pointers show.
    copy.CopyLayoutFrom(mesh);
    EXPECT_EQ(copy.GetPrimitiveType(), DPY::PrimitiveType::eTriangleList);
    EXPECT_EQ(copy.GetVertexBuffer()->GetVertexCount(), 10u);
    EXPECT_EQ(copy.GetIndexBuffer()->GetIndexCount(), 300u);
    EXPECT_NE(copy.GetIndexBuffer(), mesh.GetIndexBuffer());
}

TEST_F(MeshTest, TheLightMapStreamMustMatchAndFollowsTheOption)
{
    DPY::Mesh mesh;
    ASSERT_TRUE(mesh.Construct(DPY::PrimitiveType::eTriangleStrip, 4, 0, 0x152));
    // The test does not delete this buffer once the mesh has accepted it, while the refused one
    // below stays with the caller and is held by a unique_ptr.
    auto* const matching = renderer->CreateVertexBuffer();
    matching->Construct(4, 0x100, 0);
    ASSERT_TRUE(mesh.SetAdditionalUVSet(matching));

    TST::LogCapture log;
    std::unique_ptr<DPY::AbstractVertexBuffer> other(renderer->CreateVertexBuffer());
    // Five vertices against the mesh's four: the buffer is refused with one logged error, and the
    // one accepted earlier stays in place.
    other->Construct(5, 0x100, 0);
    EXPECT_FALSE(mesh.SetAdditionalUVSet(other.get()));
    EXPECT_EQ(log.Count("SetAdditionalUVSet, vertex count does not match !", "ERROR", "Quarrow.DPY"), 1);
    EXPECT_EQ(mesh.GetLightMapBuffer(), matching);

    DPY::GraphicConfiguration& configuration = DPY::Core::PeekInstance()->GetGraphicConfiguration();
    configuration.SetLightMaps(false);
    configuration.SetChanged(true);
    log.Clear();
    // With light maps off the mesh tries to remove a stream that is not there yet, which logs one
    // error. Turning the option on then attaches the accepted buffer as stream 2.
    mesh.OnGraphicConfigurationChanged(configuration);
    EXPECT_EQ(log.Count("Trying to remove nonexistent stream source", "ERROR"), 1);
    configuration.SetLightMaps(true);
    mesh.OnGraphicConfigurationChanged(configuration);
    EXPECT_EQ(Streams(mesh).GetStreamSource(2), matching);
}

TEST_F(MeshTest, RenderDrawsOnlyInASceneAndRestoresTheStreams)
{
    DPY::Mesh mesh;
    ASSERT_TRUE(mesh.Construct(DPY::PrimitiveType::eTriangleList, 6, 0, 0x152));
    RecordingEffect effect;
    // Outside a scene Render must return before it begins the effect, so both the draw count and
    // the pass count stay 0.
    DPY::Mesh::Render(mesh, &effect, nullptr, 2, 0, 0);
    EXPECT_EQ(renderer->GetDrawCount(), 0u);
    EXPECT_EQ(effect.begins, 0);

    ASSERT_TRUE(renderer->Begin());
    std::unique_ptr<DPY::AbstractVertexBuffer> blended(renderer->CreateVertexBuffer());
    // Taken just before the draw, because setting up the mesh may already have updated the
    // streams. The draw must add exactly two updates and leave a single stream, in keeping with
    // the extra buffer being put in for the draw and taken out again.
    const uint32_t updates = Streams(mesh).GetUpdateCount();
    DPY::Mesh::Render(mesh, &effect, nullptr, 2, 3, 0, blended.get());
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    EXPECT_EQ(renderer->GetLastDraw().primitiveCount, 2u);
    EXPECT_EQ(renderer->GetLastDraw().firstVertex, 3u);
    EXPECT_FALSE(renderer->GetLastDraw().indexed);
    EXPECT_EQ(effect.begins, 1);
    EXPECT_EQ(effect.ends, 1);
    EXPECT_EQ(effect.lastPass, 0u);
    EXPECT_EQ(Streams(mesh).GetStreams().size(), 1u);
    EXPECT_EQ(Streams(mesh).GetApplyCount(), 1u);
    EXPECT_EQ(Streams(mesh).GetUpdateCount(), updates + 2);

    // The handler's override effect wins over the mesh's own.
    RecordingEffect forced;
    renderer->GetShadingEffectHandler()->SetOverrideEffect(&forced);
    mesh.CreateIndexBuffer(6);
    DPY::Mesh::Render(mesh, &effect, nullptr, 2, 0, 0);
    EXPECT_EQ(forced.begins, 1);
    // Still 1 from the earlier draw: the mesh's own effect is not begun at all while an override
    // is set.
    EXPECT_EQ(effect.begins, 1);
    EXPECT_TRUE(renderer->GetLastDraw().indexed);
    // Null constants were passed to Render, so the forced effect must have been given the
    // handler's own override constants; the addresses are compared, not the contents.
    EXPECT_EQ(forced.GetCurrentConstants(), &renderer->GetShadingEffectHandler()->GetOverrideConstants());
    // The forced effect is a local object, so the handler must let go of its pointer before the
    // test returns.
    renderer->GetShadingEffectHandler()->SetOverrideEffect(nullptr);
    renderer->End();
}

} // namespace
