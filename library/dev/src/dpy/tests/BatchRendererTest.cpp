/*
 * Checks the batch renderer's queue of coloured line segments, its texts and debug flags, and how
 * a full queue reaches the device. The first fixture installs no renderer, so its tests look at
 * recorded vertices, texts and the flush count. The second puts a counting renderer with an open
 * scene into the core and reads back draw calls, render states and the line buffer's contents.
 * Both fixtures release the batch renderer singleton after each test, so colour, segment count and
 * flags do not carry over. A segment is two queued vertices, which the expected counts rest on.
 */
#include "library/dev/src/dpy/BatchRenderer.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Sphere.h"
#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/HardwareFont.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/VertexBuffer.h"

namespace {

using SPM::V3d;

class BatchRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { renderer = DPY::BatchRenderer::GetInstance(); }
    void TearDown() override { DPY::BatchRenderer::ReleaseInstance(); }

    DPY::BatchRenderer* renderer = nullptr;
};

float Length(const DPY::BatchRenderer::Vertex& a, const DPY::BatchRenderer::Vertex& b)
{
    return std::sqrt(V3d::SquaredDistance(a.position, b.position));
}

} // namespace

TEST_F(BatchRendererTest, StartsWhiteWithTenSegmentsAndNoFlags)
{
    EXPECT_EQ(renderer->GetColour(), 0xFFFFFFFFu);
    EXPECT_EQ(renderer->GetCircleSegments(), 10u);
    EXPECT_FALSE(renderer->IsScreenMode());
    // Runs one step past the valid numbers on either side, so out-of-range queries must answer
    // false too.
    for (int i = -1; i <= DPY::BatchRenderer::kNumDebugFlags; ++i)
        EXPECT_FALSE(renderer->IsDebugFlagSet(i)) << i;
}

TEST_F(BatchRendererTest, DebugFlagsAreNumberedBits)
{
    renderer->SetDebugFlag(2, true);
    renderer->SetDebugFlag(29, true);
    renderer->SetDebugFlag(30, true); // out of range: ignored
    renderer->SetDebugFlag(-1, true);
    EXPECT_TRUE(renderer->IsDebugFlagSet(2));
    EXPECT_TRUE(renderer->IsDebugFlagSet(29));
    EXPECT_FALSE(renderer->IsDebugFlagSet(3));
    EXPECT_FALSE(renderer->IsDebugFlagSet(30));
    renderer->SetDebugFlag(2, false);
    EXPECT_FALSE(renderer->IsDebugFlagSet(2));
    renderer->ResetDebugFlags();
    EXPECT_FALSE(renderer->IsDebugFlagSet(29));
}

TEST_F(BatchRendererTest, PrimitivesQueueSegmentsInTheCurrentColour)
{
    renderer->SetColour(0xFFFF0000u);
    renderer->AddVector(V3d(1, 0, 0), V3d(0, 1, 0));
    ASSERT_EQ(renderer->GetQueuedVertices().size(), 2u);
    // AddVector draws four times the given direction: (1, 0, 0) + 4 x (0, 1, 0) = (1, 4, 0).
    EXPECT_EQ(renderer->GetQueuedVertices()[1].position, V3d(1, 4, 0));
    EXPECT_EQ(renderer->GetQueuedVertices()[0].colour, 0xFFFF0000u);

    // Counts hold for the default ten circle segments: a circle has 20 vertices, a sphere is three
    // circles with 60, and a box has 12 edges with 24. The aabox row passes its larger corner
    // first. The polyline row shows that the last point is joined to the first, giving three
    // segments for three points.
    const struct
    {
        const char* name;
        void (*add)(DPY::BatchRenderer&);
        std::size_t vertices;
    } rows[] = {
        {"line", [](DPY::BatchRenderer& r) { r.AddLine(V3d(), V3d(1, 1, 1)); }, 2},
        {"triangle", [](DPY::BatchRenderer& r) { r.AddTriangle(V3d(), V3d(1, 0, 0), V3d(0, 1, 0)); }, 6},
        {"circle", [](DPY::BatchRenderer& r) { r.AddCircle(V3d(), V3d(0, 1, 0), 2.0f); }, 20},
        {"sphere", [](DPY::BatchRenderer& r) { r.AddSphere(V3d(), 1.0f); }, 60},
        {"cylinder", [](DPY::BatchRenderer& r) { r.AddCylinder(SPM::Mtx4x3::Identity(), 1.0f, 1.0f); }, 54},
        {"box", [](DPY::BatchRenderer& r) { r.AddBox(V3d(1, 2, 3), SPM::Mtx4x3::Identity()); }, 24},
        {"aabox", [](DPY::BatchRenderer& r) { r.AddAABox(V3d(1, 1, 1), V3d(-1, -1, -1)); }, 24},
        {"capsule", [](DPY::BatchRenderer& r) { r.AddCapsule(SPM::Mtx4x3::Identity(), 1.0f, 2.0f); }, 54 + 80},
        {"polyline", [](DPY::BatchRenderer& r) { r.AddClosedPolyline({V3d(), V3d(1, 0, 0), V3d(0, 1, 0)}); }, 6},
        {"empty polyline", [](DPY::BatchRenderer& r) { r.AddClosedPolyline({}); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        renderer->ClearRecorded();
        row.add(*renderer);
        EXPECT_EQ(renderer->GetQueuedVertices().size(), row.vertices);
    }
}

TEST_F(BatchRendererTest, CircleLiesAroundItsAxisAtItsRadius)
{
    const V3d centre(5, 6, 7);
    // The axis is not of unit length, yet the radius must come out as 2: only the axis's direction
    // may count.
    renderer->AddCircle(centre, V3d(0, 3, 0), 2.0f);
    for (const auto& vertex : renderer->GetQueuedVertices()) {
        const V3d d = vertex.position - centre;
        EXPECT_NEAR(d.y, 0.0f, 1e-5f);
        EXPECT_NEAR(std::sqrt(d.GetSquaredLength()), 2.0f, 1e-4f);
    }
    renderer->ClearRecorded();
    // With one segment the circle starts and ends at the same point, and that zero-length segment
    // is still queued.
    renderer->SetCircleSegments(1);
    renderer->AddCircle(centre, V3d(0, 0, 1), 1.0f);
    ASSERT_EQ(renderer->GetQueuedVertices().size(), 2u);
    EXPECT_EQ(renderer->GetQueuedVertices()[0].position, renderer->GetQueuedVertices()[1].position);
}

TEST_F(BatchRendererTest, BoxEdgesFollowTheFrame)
{
    // The quarter turn maps local y, with half size 2, to world x, so every corner lies at x = 8
    // or x = 12.
    SPM::Mtx4x3 frame(SPM::Mtx3::RotZ(90.0f), V3d(10, 0, 0));
    renderer->AddBox(V3d(1, 2, 3), frame);
    const auto& v = renderer->GetQueuedVertices();
    ASSERT_EQ(v.size(), 24u);
    float total = 0.0f;
    for (std::size_t i = 0; i < v.size(); i += 2)
        total += Length(v[i], v[i + 1]);
    // Half sizes 1, 2 and 3 give edges of 2, 4 and 6, four of each, 48 in total.
    EXPECT_NEAR(total, 4 * (2 + 4 + 6), 1e-3f);
    for (const auto& vertex : v)
        EXPECT_NEAR(std::fabs(vertex.position.x - 10.0f), 2.0f, 1e-5f); // local y became x
}

TEST_F(BatchRendererTest, AxesAreRedGreenBlueAndLeaveBlue)
{
    renderer->AddAxes(SPM::Mtx4x3::Identity(), 1.0f);
    const auto& v = renderer->GetQueuedVertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(v[2].colour, 0xFF00FF00u);
    EXPECT_EQ(v[4].colour, 0xFF0000FFu);
    for (std::size_t i = 0; i < v.size(); i += 2)
        EXPECT_FLOAT_EQ(Length(v[i], v[i + 1]), 4.0f);
    // The last axis colour stays current, so a caller has to set its own again before adding more.
    EXPECT_EQ(renderer->GetColour(), 0xFF0000FFu);
}

TEST_F(BatchRendererTest, FullQueueFlushesItself)
{
    // 32765 lines are 65530 vertices, which stay queued; the next line makes 65532, is flushed
    // with the rest and leaves the queue empty.
    for (int i = 0; i < 32765; ++i)
        renderer->AddLine(V3d(), V3d(1, 0, 0));
    EXPECT_EQ(renderer->GetNumFlushes(), 0u);
    EXPECT_EQ(renderer->GetQueuedVertices().size(), 65530u);
    renderer->AddLine(V3d(), V3d(1, 0, 0));
    EXPECT_EQ(renderer->GetNumFlushes(), 1u);
    EXPECT_TRUE(renderer->GetQueuedVertices().empty());
    renderer->Flush(); // nothing queued: nothing happens
    EXPECT_EQ(renderer->GetNumFlushes(), 1u);
}

TEST_F(BatchRendererTest, TextsKeepPositionOffsetAndColour)
{
    renderer->SetColour(0xFF123456u);
    renderer->AddTextAtWorldPosition(V3d(1, 2, 3), "label", SPM::V2d(0, 16));
    renderer->AddText(SPM::V2d(10, 20), "screen");
    ASSERT_EQ(renderer->GetTexts().size(), 2u);
    const auto& world = renderer->GetTexts()[0];
    EXPECT_TRUE(world.atWorldPosition);
    EXPECT_EQ(world.position, V3d(1, 2, 3));
    EXPECT_EQ(world.offset.y, 16.0f);
    EXPECT_EQ(world.text, "label");
    EXPECT_EQ(world.colour, 0xFF123456u);
    EXPECT_FALSE(renderer->GetTexts()[1].atWorldPosition);
    // A screen text keeps its 2D point in x and y, with z at 0; atWorldPosition tells how to read
    // the position.
    EXPECT_EQ(renderer->GetTexts()[1].position, V3d(10, 20, 0));
}

namespace {

// The batch renderer over the counting back end, in an open scene.
class BatchRendererDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        renderer->Begin();
        batch = DPY::BatchRenderer::GetInstance();
    }
    // The batch renderer goes first, while the core and the renderer holding its mesh and font
    // still exist.
    void TearDown() override
    {
        DPY::BatchRenderer::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    DPY::BatchRenderer* batch = nullptr;
};

// Overlays one vertex of the locked line buffer, so its members must match the buffer's 16-byte
// stride: three position floats, then the colour.
struct DrawnLineVertex
{
    float x, y, z;
    uint32_t colour;
};

// A buffer that cannot be locked, as a lost device's.
class UnlockableLineBuffer : public DPY::CountingVertexBuffer
{
public:
    void* Lock(uint32_t, uint32_t, uint32_t) override { return nullptr; }
};

// Hands out buffers whose Lock fails, which lets a test drive a flush into that case.
class UnlockableLineRenderer : public DPY::CountingRenderer
{
public:
    DPY::AbstractVertexBuffer* CreateVertexBuffer() override { return new UnlockableLineBuffer; }
};

} // namespace

TEST_F(BatchRendererDeviceTest, MakesALineMeshTheFixedEffectAndAnArialFont)
{
    DPY::Mesh* const mesh = batch->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPrimitiveType(), DPY::PrimitiveType::eLineList);
    ASSERT_NE(mesh->GetVertexBuffer(), nullptr);
    EXPECT_EQ(mesh->GetVertexBuffer()->GetVertexCount(), 65535u);
    EXPECT_EQ(mesh->GetVertexBuffer()->GetVertexFormat(), 0x42u);
    EXPECT_EQ(mesh->GetVertexBuffer()->GetStride(), 16u);
    EXPECT_EQ(mesh->GetVertexBuffer()->GetCaps(), 0x208u);
    ASSERT_NE(batch->GetEffect(), nullptr);
    EXPECT_EQ(renderer->GetLastEffectKind(), 2u);
    ASSERT_NE(batch->GetFont(), nullptr);
    EXPECT_EQ(batch->GetFont()->GetName(), "Arial");

    // They are the renderer's objects: they go with it, and the next
    // renderer gets its own on demand.
    auto* const next = new DPY::CountingRenderer;
    core->SetRenderer(next);
    EXPECT_EQ(batch->GetMesh(), nullptr);
    EXPECT_EQ(batch->GetFont(), nullptr);
    // Adding a text is enough to create both the font and the line mesh for the new renderer.
    batch->AddText(SPM::V2d(1, 1), "again");
    EXPECT_NE(batch->GetFont(), nullptr);
    EXPECT_NE(batch->GetMesh(), nullptr);
}

TEST_F(BatchRendererDeviceTest, The32766thLineDrawsTheQueueInOneCall)
{
    auto& driver = static_cast<DPY::CountingDriver&>(*renderer->GetDriver());
    // A marker value: whatever the flush does to the depth bias while drawing, it must put 7 back.
    driver.SetRenderState(D3D9::RenderState::DEPTHBIAS, 7);
    batch->SetColour(0xFF00FF00u);
    // Each line gets its own x, so the buffer's contents can be traced back to the line that wrote
    // them.
    for (int i = 0; i < 32765; ++i)
        batch->AddLine(V3d(float(i), 0, 0), V3d(float(i), 1, 0));
    EXPECT_EQ(renderer->GetDrawCount(), 0u);
    batch->AddLine(V3d(-1, -2, -3), V3d(4, 5, 6));
    ASSERT_EQ(renderer->GetDrawCount(), 1u);
    EXPECT_EQ(renderer->GetLastDraw().type, DPY::PrimitiveType::eLineList);
    EXPECT_EQ(renderer->GetLastDraw().primitiveCount, 32766u);
    EXPECT_EQ(renderer->GetLastDraw().firstVertex, 0u);
    EXPECT_TRUE(batch->GetQueuedVertices().empty());
    EXPECT_EQ(driver.GetRenderState(D3D9::RenderState::DEPTHBIAS), 7u); // restored
    EXPECT_EQ(driver.GetStageTexture(0), nullptr);

    const auto* const drawn = static_cast<const DrawnLineVertex*>(
        batch->GetMesh()->GetVertexBuffer()->LockAll(DPY::LockFlags::kReadOnly));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn[3].x, 1.0f);
    EXPECT_EQ(drawn[3].y, 1.0f);
    EXPECT_EQ(drawn[65530].x, -1.0f);
    EXPECT_EQ(drawn[65531].z, 6.0f);
    EXPECT_EQ(drawn[65531].colour, 0xFF00FF00u);
    batch->GetMesh()->GetVertexBuffer()->Unlock();

    // Nothing queued: no draw and no state touched.
    driver.SetRenderState(D3D9::RenderState::DEPTHBIAS, 9);
    batch->Flush();
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    EXPECT_EQ(driver.GetRenderState(D3D9::RenderState::DEPTHBIAS), 9u);
}

TEST_F(BatchRendererDeviceTest, AFailedLockDrawsNothingAndStillEmptiesTheQueue)
{
    // The replacement needs its own Initialize and Begin, as SetUp did this for the earlier
    // renderer only.
    auto* const unlockable = new UnlockableLineRenderer;
    core->SetRenderer(unlockable);
    DPY::Screen screen;
    unlockable->Initialize(nullptr, screen);
    unlockable->Begin();
    for (int i = 0; i < 40000; ++i)
        batch->AddLine(V3d(), V3d(1, 0, 0));
    EXPECT_EQ(unlockable->GetDrawCount(), 0u);
    EXPECT_EQ(batch->GetNumFlushes(), 1u);
    // The 32766th line sets off the one flush, whose lines are dropped rather than kept for
    // another try. The 7234 lines after it stay queued as 14468 vertices, too few for a second
    // flush.
    EXPECT_EQ(batch->GetQueuedVertices().size(), 2u * (40000 - 32766));
}

TEST_F(BatchRendererDeviceTest, VolumesDrawTheirOutlines)
{
    CLN::AABox box;
    box.SetFromHalfSizeAndCenter(V3d(1, 2, 3), V3d(10, 0, 0));
    CLN::OBox oriented;
    // Unlike the aabox above, this takes full sizes: 2, 4, 6 are half sizes 1, 2, 3, and the
    // quarter turn swaps x and y, hence the extent (2, 1, 3) below.
    oriented.SetFromSizeOrientationAndCenter(V3d(2, 4, 6), SPM::Mtx3::RotZ(90.0f), V3d(0, 10, 0));
    const CLN::Sphere sphere(V3d(0, 0, 5), 2.0f);
    CLN::Frustum frustum;
    // Four segments let the sphere's outline reach its full radius along each axis; its three
    // circles make 3 x 4 x 2 = 24 vertices.
    batch->SetCircleSegments(4); // circle points on the axes
    const struct
    {
        const char* name;
        const CLN::Volume_ABC* volume;
        std::size_t vertices;
        V3d centre;
        V3d extent; // largest distance from the centre along each axis
    } rows[] = {
        {"aabox", &box, 24, V3d(10, 0, 0), V3d(1, 2, 3)},
        {"obox", &oriented, 24, V3d(0, 10, 0), V3d(2, 1, 3)},
        {"sphere", &sphere, 24, V3d(0, 0, 5), V3d(2, 2, 2)},
        {"frustum", &frustum, 0, V3d(), V3d()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        batch->ClearRecorded();
        batch->AddVolume(*row.volume);
        ASSERT_EQ(batch->GetQueuedVertices().size(), row.vertices);
        // A volume is recorded even when it adds no lines, as the frustum row shows; the loop
        // below then never runs and the extent stays zero.
        ASSERT_EQ(batch->GetVolumes().size(), 1u);
        V3d extent;
        for (const auto& vertex : batch->GetQueuedVertices()) {
            const V3d d = vertex.position - row.centre;
            extent = V3d(std::max(extent.x, std::fabs(d.x)), std::max(extent.y, std::fabs(d.y)),
                         std::max(extent.z, std::fabs(d.z)));
        }
        EXPECT_NEAR(extent.x, row.extent.x, 1e-4f);
        EXPECT_NEAR(extent.y, row.extent.y, 1e-4f);
        EXPECT_NEAR(extent.z, row.extent.z, 1e-4f);
    }
}
