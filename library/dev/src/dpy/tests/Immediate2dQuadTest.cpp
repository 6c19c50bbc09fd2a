/*
 * Queues textured 2D quads in the shared quad renderer and checks when they are drawn, using a
 * renderer that counts calls instead of needing a device. A quad's Render adds its four corners to
 * a queue; a full queue, another texture, a camera change or an explicit flush copies them to the
 * mesh's vertex buffer and draws them in one call. The tests read the counters, the queue length
 * and the buffer to see what each step did. The renderer and the quad renderer are reached through
 * singletons, so each test installs its own and releases both at the end.
 */
#include "library/dev/src/dpy/Immediate2dQuad.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A dynamic buffer that cannot be locked, as a lost device's.
class UnlockableVertexBuffer : public DPY::CountingVertexBuffer
{
public:
    void* Lock(uint32_t, uint32_t, uint32_t) override { return nullptr; }
};

// Vertex buffers made here refuse to lock, while the rest, index buffers included, behaves as in
// the base class.
class UnlockableRenderer : public DPY::CountingRenderer
{
public:
    DPY::AbstractVertexBuffer* CreateVertexBuffer() override { return new UnlockableVertexBuffer; }
};

class Immediate2dQuadTest : public ::testing::Test
{
protected:
    // The renderer is given to Core and initialized before the quad renderer is first asked for,
    // so that its mesh is built on the counting one. The fixture keeps a plain pointer and does
    // not delete it.
    void SetUp() override
    {
        DPY::Core* const core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        quads = DPY::Immediate2dQuadRenderer::GetInstance();
        first.reset(renderer->CreateTexture("first", 0));
        second.reset(renderer->CreateTexture("second", 0));
        quad.SetPosition(10, 20, 110, 70);
        quad.SetTexture(first.get());
    }
    // The quad renderer goes before Core. The two textures are members and die with the fixture,
    // after this, so their destructors cannot count on Core.
    void TearDown() override
    {
        DPY::Immediate2dQuadRenderer::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // Shows what the last successful flush copied. Quads still waiting in the queue are not in
    // this buffer.
    const DPY::QuadVertex* DrawnVertices()
    {
        DPY::AbstractVertexBuffer* const buffer = quads->GetMesh().GetVertexBuffer();
        return static_cast<const DPY::QuadVertex*>(buffer->LockAll(DPY::LockFlags::kReadOnly));
    }

    DPY::CountingRenderer* renderer = nullptr;
    DPY::Immediate2dQuadRenderer* quads = nullptr;
    std::unique_ptr<DPY::AbstractTexture> first;
    std::unique_ptr<DPY::AbstractTexture> second;
    DPY::Immediate2dQuad quad;
};

TEST_F(Immediate2dQuadTest, CornersFromEdgesRotationAndLines)
{
    // The corners run top left, bottom left, top right, bottom right. The rotated quad is given as
    // centre and half size: 60 - 50 = 10 and 60 + 50 = 110 across, 45 - 25 = 20 and 45 + 25 = 70
    // down.
    const float corners[4][2] = {{10, 20}, {10, 70}, {110, 20}, {110, 70}};
    DPY::Immediate2dQuad rotated;
    rotated.SetRotatedPosition(SPM::V2d(60, 45), SPM::V2d(50, 25), 0.0f);
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quad.GetVertex(i).position.x, corners[i][0]);
        EXPECT_EQ(quad.GetVertex(i).position.y, corners[i][1]);
        EXPECT_FLOAT_EQ(rotated.GetVertex(i).position.x, corners[i][0]);
        EXPECT_FLOAT_EQ(rotated.GetVertex(i).position.y, corners[i][1]);
    }
    EXPECT_EQ(quad.GetVertex(1).v, 1.0f);
    EXPECT_EQ(quad.GetVertex(2).u, 1.0f);
    EXPECT_EQ(quad.GetVertex(0).colour, 0xFFFFFFFFu);

    DPY::Immediate2dQuad line;
    // The last argument is the full thickness, so the edges lie 1 to either side. Vertices 0 and 1
    // sit at the line's second point, 2 and 3 at its first.
    line.SetLinePosition(SPM::V2d(0, 0), SPM::V2d(10, 0), 2.0f);
    const float expected[4][2] = {{10, -1}, {10, 1}, {0, -1}, {0, 1}};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(line.GetVertex(i).position.x, expected[i][0]);
        EXPECT_FLOAT_EQ(line.GetVertex(i).position.y, expected[i][1]);
    }
}

TEST_F(Immediate2dQuadTest, ABatchHoldsAtMost1023QuadsOfOneTexture)
{
    // Two triangles a quad make room for 1024 quads.
    EXPECT_EQ(quads->GetMesh().GetPrimitiveCount(), 2048u);
    TST::LogCapture log;
    for (int i = 0; i < 1023; ++i)
        quad.Render();
    EXPECT_EQ(renderer->GetDrawCount(), 0u);
    EXPECT_EQ(quads->GetQueuedQuadCount(), 1023u);
    // The 1024th quad draws the 1023 before it, 2046 triangles, and only then joins the emptied
    // queue.
    quad.Render();
    EXPECT_EQ(log.Count("FlushRender due to quad count overflow (max quad count = 1024) ", "DEBUG", "Quarrow.DPY"),
              1);
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    EXPECT_EQ(renderer->GetLastDraw().primitiveCount, 2046u);
    EXPECT_TRUE(renderer->GetLastDraw().indexed);
    EXPECT_EQ(quads->GetQueuedQuadCount(), 1u);
}

TEST_F(Immediate2dQuadTest, ANewTextureFlushesTheQueuedQuadsAlone)
{
    quad.Render();
    const uint32_t begins = renderer->GetBeginCount();
    quad.SetTexture(second.get());
    // Render copied the corners, so recolouring the same object leaves the queued quad white, as
    // the buffer shows below.
    quad.SetColour(0xFF00FF00u);
    quad.Render();
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    EXPECT_EQ(renderer->GetLastDraw().primitiveCount, 2u);
    // The caller's scene is closed for the copy and open again after.
    EXPECT_EQ(renderer->GetBeginCount(), begins + 2);
    EXPECT_TRUE(renderer->IsSceneOpen());
    auto& driver = static_cast<DPY::CountingDriver&>(*renderer->GetDriver());
    // The flushed quad is drawn with its own texture, though the call that caused the flush
    // brought another.
    EXPECT_EQ(driver.GetStageTexture(0), first.get());
    const DPY::QuadVertex* const drawn = DrawnVertices();
    EXPECT_EQ(drawn[3].position.x, 110.0f);
    EXPECT_EQ(drawn[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(quads->GetCurrentTexture(), second.get());

    quads->FlushRender();
    EXPECT_EQ(driver.GetStageTexture(0), second.get());
    EXPECT_EQ(DrawnVertices()[0].colour, 0xFF00FF00u);
}

TEST_F(Immediate2dQuadTest, DegenerateQuadsAndEmptyFlushesDoNothing)
{
    DPY::Immediate2dQuad point;
    point.SetPosition(5, 5, 5, 5);
    point.Render();
    EXPECT_EQ(quads->GetQueuedQuadCount(), 0u);
    // Beginnings counted during the set-up are cleared, so the zeros below speak for the empty
    // flush alone.
    renderer->ResetCounts();
    quads->FlushRender();
    EXPECT_EQ(renderer->GetBeginCount(), 0u);
    EXPECT_EQ(renderer->GetEndCount(), 0u);

    // The fixed index buffer draws each quad as (0, 1, 2) and (2, 1, 3).
    const uint16_t* const indices = quads->GetMesh().GetIndexBuffer()->Lock(DPY::LockFlags::kReadOnly, 12, 0);
    // Both triangles share the edge from 1 to 2 and turn the same way; the next quad adds 4 to
    // each index.
    const uint16_t expected[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(indices[i], expected[i]) << i;
}

TEST_F(Immediate2dQuadTest, ACameraChangeFlushesAndTheOverrideIsUsed)
{
    SPM::CameraNode* const before = renderer->GetDriver()->GetCamera();
    quad.Render();
    SPM::CameraNode camera;
    // The result is the override set before, here none. The quad already queued is drawn first, so
    // it does not move to the new camera.
    EXPECT_EQ(quads->SetCamera(&camera), nullptr);
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    quad.Render();
    // The camera is a local object, so the override must be taken back before the test returns.
    quads->RestoreCamera(nullptr);
    EXPECT_EQ(renderer->GetDrawCount(), 2u);
    // The driver's own camera is back after each flush.
    EXPECT_EQ(renderer->GetDriver()->GetCamera(), before);
}

// Stands outside the fixture because it needs the renderer whose vertex buffers fail to lock.
TEST(Immediate2dQuadLockTest, AFailedLockKeepsTheQueuedQuadsAndReopensTheScene)
{
    auto* const renderer = new UnlockableRenderer;
    DPY::Core::GetInstance()->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
    DPY::Immediate2dQuad quad;
    quad.SetPosition(0, 0, 8, 8);
    for (int i = 0; i < 1023; ++i)
        quad.Render();
    // This quad triggers a flush that cannot lock: nothing is drawn, the 1023 stay, and it takes
    // the last slot.
    quad.Render();
    EXPECT_EQ(renderer->GetDrawCount(), 0u);
    EXPECT_TRUE(renderer->IsSceneOpen());
    EXPECT_EQ(quads->GetQueuedQuadCount(), 1024u);
    // Full and still unlockable: the array is not written past.
    quad.Render();
    EXPECT_EQ(quads->GetQueuedQuadCount(), 1024u);
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

} // namespace
