// The render engine's debug overlays and the effect players' markers, each
// behind its debug flag.
#include "library/dev/src/renderer/RenderEngine.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/renderer/tests/support/EngineTestDisplay.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace {

// A unit sphere filed in the partition.
class Block : public WLD::AbstractTreeElement
{
public:
    explicit Block(const SPM::V3d& center) : sphere(center, 1.0f) {}
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    bool AddToRenderLayer(int32_t, int32_t) override { return false; }
    // Public so that a test can change the radius after construction.
    CLN::Sphere sphere;
};

// The batch renderer is a shared singleton holding flags, colour and queued drawing, so SetUp()
// and TearDown() both reset it to keep one test from leaking into the next. Tests set flags, call
// DrawDebug() on the engine and read what the batch renderer queued.
class DebugDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        batch = DPY::BatchRenderer::GetInstance();
        batch->ResetDebugFlags();
        batch->SetColour(0xFFFFFFFFu);
        VFX::EffectDefinitionHandler* const handler = VFX::EffectDefinitionHandler::GetInstance();
        const std::string effects = files.dir.MakeDir("Effects");
        files.dir.WriteFile("Effects/Src/Smoke.vfa", "[Effect]\nnumFlows = 1\n[Flow0]\nlifeSpan = 0\n");
        handler->AddEffectSearchPath(effects);
        engine = std::make_unique<RendererTest::RecordingEngine>();
        engine->SetWorld("");
        engine->ResetRenderLists();
        // Comes last, so that whatever the engine setup may have queued is not counted by the
        // test.
        Clear();
    }
    void TearDown() override
    {
        // The engine goes first, while the effect definitions and the batch renderer it works with
        // still exist.
        engine.reset();
        // The handler may be held more than once, so it is released until PeekInstance() finds
        // none.
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
        batch->ResetDebugFlags();
        Clear();
        DPY::BatchRenderer::ReleaseInstance();
    }

    // Drops what was drawn but keeps the debug flags; tests go on drawing under the same flag
    // after calling it.
    void Clear()
    {
        batch->Flush();
        batch->ClearRecorded();
    }
    bool NothingQueued() const
    {
        return batch->GetQueuedVertices().empty() && batch->GetTexts().empty() && batch->GetVolumes().empty();
    }
    // An empty queue gives false, so a check on the colour cannot pass because nothing was drawn.
    bool AllQueuedIn(uint32_t colour) const
    {
        for (const DPY::BatchRenderer::Vertex& vertex : batch->GetQueuedVertices())
            if (vertex.colour != colour)
                return false;
        return !batch->GetQueuedVertices().empty();
    }
    // The fixture owns the models, while the render lists are given plain pointers. The pointers
    // survive growth of the vector, and TearDown() destroys the engine before the models go.
    MDL::Model* Model(const std::string& name)
    {
        models.push_back(std::make_unique<MDL::Model>(SYS::Symbol::FromString(name)));
        return models.back().get();
    }

    RendererTest::EngineTestDisplay display{false};
    VFXTest::VfaFiles files;
    DPY::BatchRenderer* batch = nullptr;
    std::unique_ptr<RendererTest::RecordingEngine> engine;
    std::vector<std::unique_ptr<MDL::Model>> models;
};

TEST_F(DebugDrawTest, WithEveryFlagOffNothingIsQueued)
{
    // An element, a gradual model and a running effect are all present, so an empty queue shows
    // that the flags hold drawing back and not that there was nothing to draw.
    Block block(SPM::V3d(0.0f, 0.0f, 50.0f));
    engine->AddElement(block);
    engine->AddToRenderList(2, Model("Glass"), 0xFFFFFFFFu);
    engine->GetWorldPlayer().PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
    ASSERT_EQ(engine->GetWorldPlayer().GetWorldEffects().size(), 1u);
    engine->DrawDebug();
    EXPECT_TRUE(NothingQueued());
    EXPECT_TRUE(engine->GetDebugPolygons().empty());
}

TEST_F(DebugDrawTest, EitherEffectFlagDrawsTheMarkersAndFxElementsDrawNothingOfTheirOwn)
{
    SPM::TNode node;
    engine->GetWorldPlayer().Play("Smoke", &node);
    engine->GetWorldPlayer().PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
    for (const int flag : {12, 13}) {
        SCOPED_TRACE(flag);
        // Resets the flags so that 12 and 13 are each tried alone.
        batch->ResetDebugFlags();
        batch->SetDebugFlag(flag, true);
        Clear();
        // One marker belongs to the node effect and one to the world effect. A segment takes two
        // vertices, so a sphere has 3 * 10 * 2 = 60.
        engine->DrawDebug();
        // Two spheres of three circles of ten segments.
        EXPECT_EQ(batch->GetQueuedVertices().size(), 2u * 60u);
        EXPECT_TRUE(AllQueuedIn(0xFF00FF00u));
        // The markers are green, but the white set in SetUp() must be current again afterwards.
        EXPECT_EQ(batch->GetColour(), 0xFFFFFFFFu);
    }

    // Flag 13: a partition element shows its sphere in orange, an effect
    // element nothing.
    Clear();
    ASSERT_FALSE(engine->GetEffects().empty());
    engine->GetEffects().front()->DebugDraw();
    EXPECT_TRUE(NothingQueued());
    Block block(SPM::V3d(0.0f, 0.0f, 50.0f));
    block.DebugDraw();
    EXPECT_TRUE(AllQueuedIn(0xFFFF8A00u));
}

TEST_F(DebugDrawTest, ModelNamesOfTheGradualListGoDownTheScreen)
{
    batch->SetDebugFlag(18, true);
    // With the flag on but an empty list, no text is written.
    engine->DrawDebug();
    EXPECT_TRUE(NothingQueued());

    // The names have no colour of their own: they take the current one, so an unusual value is set
    // to recognize it.
    batch->SetColour(0xFF336699u);
    engine->AddToRenderList(2, Model("Glass"), 0xFFFFFFFFu);
    engine->AddToRenderList(8, Model("Ghost"), 0xFFFFFFFFu);
    engine->DrawDebug();
    const std::vector<DPY::BatchRenderer::Text>& texts = batch->GetTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Glass");
    EXPECT_EQ(texts[1].text, "Ghost");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].position.x, 100.0f);
        // The first name is at y = 20 and the second at 40, in the order they were added.
        EXPECT_EQ(texts[i].position.y, 20.0f * float(i + 1));
        EXPECT_EQ(texts[i].colour, 0xFF336699u);
        EXPECT_FALSE(texts[i].atWorldPosition);
    }
}

TEST_F(DebugDrawTest, LightFrustumIsTwelveEdges)
{
    batch->SetDebugFlag(9, true);
    engine->DrawDebug();
    const auto& vertices = batch->GetQueuedVertices();
    ASSERT_EQ(vertices.size(), 24u);
    EXPECT_TRUE(AllQueuedIn(0xFF1E821Eu));
    SPM::V3d corners[8];
    engine->GetDepthShadowMap().GetLightCamera().GetFrustumCorners(corners);
    // Corners 0 to 3 form one ring and 4 to 7 the other; the last four edges join corner i to i +
    // 4. Each edge is a line of two vertices, which gives the 24 above.
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(vertices[2 * i].position == corners[edges[i][0]]);
        EXPECT_TRUE(vertices[2 * i + 1].position == corners[edges[i][1]]);
    }
}

TEST_F(DebugDrawTest, ShadowHullIsRebuiltAsTrianglesAndDrawnBeforeTheVolume)
{
    batch->SetDebugFlag(8, true);
    engine->DrawDebug();
    // No focus points have been computed yet, so there is no hull to show.
    EXPECT_TRUE(NothingQueued());

    Block seen(SPM::V3d(0.0f, 0.0f, 500.0f));
    seen.sphere.SetRadius(400.0f);
    engine->GetShadowCasters().push_back(&seen);
    SPM::CameraNode camera;
    ASSERT_TRUE(engine->ComputeFocusPoints(camera, {&seen}, SPM::V3d(0.0f, -1.0f, 0.0f)));
    engine->DrawDebug();
    const std::vector<SPM::ConvexFace>& hull = engine->GetDebugPolygons();
    ASSERT_FALSE(hull.empty());
    for (const SPM::ConvexFace& face : hull)
        EXPECT_EQ(face.vertices.size(), 3u);
    const auto& vertices = batch->GetQueuedVertices();
    // A hull triangle is drawn as three lines, so six vertices. Strictly more are needed, because
    // the volume's vertices follow and index 6 * hull.size() is read below.
    ASSERT_GT(vertices.size(), 6u * hull.size());
    EXPECT_EQ(vertices.front().colour, 0xFF0000FFu);
    // The last hull vertex and the first one after it pin the place where the colour changes, and
    // with it the drawing order.
    EXPECT_EQ(vertices[6 * hull.size() - 1].colour, 0xFF0000FFu);
    EXPECT_EQ(vertices[6 * hull.size()].colour, 0xFFFF5FFFu);
    EXPECT_EQ(vertices.back().colour, 0xFFFF5FFFu);

    // Drawn again: the list is rebuilt, not grown.
    const std::size_t triangles = hull.size();
    engine->DrawDebug();
    EXPECT_EQ(engine->GetDebugPolygons().size(), triangles);
}

TEST_F(DebugDrawTest, AxesAndThePartitionDrawingFollowTheirFlags)
{
    batch->SetDebugFlag(0, true);
    engine->DrawDebug();
    // Three axes, one line of two vertices for each.
    EXPECT_EQ(batch->GetQueuedVertices().size(), 6u);

    batch->ResetDebugFlags();
    batch->SetDebugFlag(10, true);
    Clear();
    engine->DrawDebug();
    // The partition holds no element yet, so its flag alone draws nothing.
    EXPECT_TRUE(NothingQueued());
    Block block(SPM::V3d(0.0f, 0.0f, 50.0f));
    engine->AddElement(block);
    // Binds a texture so that the null check below shows that the drawing itself unbinds stage 0.
    display.Driver().SetTexture(0, display.renderer->GetTextureHandler().GetCheckerTexture());
    engine->DrawDebug();
    EXPECT_FALSE(batch->GetQueuedVertices().empty());
    EXPECT_EQ(display.Driver().GetStageTexture(0), nullptr);

    // Flag 10 is still on: drawing must cope with a world that has been released.
    engine->ReleaseWorld();
    Clear();
    engine->DrawDebug();
    EXPECT_TRUE(NothingQueued());
}

} // namespace
