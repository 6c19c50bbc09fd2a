#include "dpy/BatchRenderer.h"

#include <cmath>

#include <gtest/gtest.h>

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
    EXPECT_EQ(renderer->GetQueuedVertices()[1].position, V3d(1, 4, 0));
    EXPECT_EQ(renderer->GetQueuedVertices()[0].colour, 0xFFFF0000u);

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
    renderer->AddCircle(centre, V3d(0, 3, 0), 2.0f);
    for (const auto& vertex : renderer->GetQueuedVertices()) {
        const V3d d = vertex.position - centre;
        EXPECT_NEAR(d.y, 0.0f, 1e-5f);
        EXPECT_NEAR(std::sqrt(d.GetSquaredLength()), 2.0f, 1e-4f);
    }
    renderer->ClearRecorded();
    renderer->SetCircleSegments(1);
    renderer->AddCircle(centre, V3d(0, 0, 1), 1.0f);
    ASSERT_EQ(renderer->GetQueuedVertices().size(), 2u);
    EXPECT_EQ(renderer->GetQueuedVertices()[0].position, renderer->GetQueuedVertices()[1].position);
}

TEST_F(BatchRendererTest, BoxEdgesFollowTheFrame)
{
    SPM::Mtx4x3 frame(SPM::Mtx3::RotZ(90.0f), V3d(10, 0, 0));
    renderer->AddBox(V3d(1, 2, 3), frame);
    const auto& v = renderer->GetQueuedVertices();
    ASSERT_EQ(v.size(), 24u);
    float total = 0.0f;
    for (std::size_t i = 0; i < v.size(); i += 2)
        total += Length(v[i], v[i + 1]);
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
    EXPECT_EQ(renderer->GetColour(), 0xFF0000FFu);
}

TEST_F(BatchRendererTest, FullQueueFlushesItself)
{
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
    EXPECT_EQ(renderer->GetTexts()[1].position, V3d(10, 20, 0));
}
