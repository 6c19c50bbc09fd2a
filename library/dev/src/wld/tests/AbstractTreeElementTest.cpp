/*
 * Checks what a tree element does by itself and once it is filed in a SpatialBinaryTree: defaults,
 * distance, box, visibility memory, picking and debug drawing. A last test covers the layer name
 * lookup of VisibilityQuery. The elements are TestElement objects, which record how they were
 * handed to a render layer. The frame number and the BatchRenderer instance are shared by the
 * whole process, so the tests using them set the state they need first.
 */
#include "library/dev/src/wld/AbstractTreeElement.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/wld/tests/support/TestElement.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/wld/VisibilityQuery.h"

namespace {

using SPM::V3d;
using WLDTest::MakeCamera;
using WLDTest::TestElement;

TEST(AbstractTreeElementTest, NewElementIsUnfiledGlobalOpaqueAndNeverSeen)
{
    const TestElement element(V3d(1, 2, 3), 1.0f);
    EXPECT_EQ(element.GetName(), "Global");
    EXPECT_EQ(element.GetCell(), nullptr);
    EXPECT_EQ(element.GetRenderLayer(), 0);
    EXPECT_EQ(element.GetRenderParameter(), -1);
    EXPECT_FALSE(element.IsVisibleFlagSet());
    EXPECT_TRUE(element.IsPickable());
    EXPECT_EQ(element.GetLastSeenFrame(0), -1);
    EXPECT_EQ(element.GetLastSeenFrame(1), -1);
    EXPECT_TRUE(element.IsOutsideItsPartition());
}

// The layer index is looked up by name (7) and the parameter was never set, so the recorded pair
// carries the default -1.
TEST(AbstractTreeElementTest, OwnRenderLayerWithTheRenderParameter)
{
    TestElement element(V3d(), 1.0f);
    element.SetRenderLayer(WLD::VisibilityQuery::GetLayerIndex("Shadow"));
    EXPECT_TRUE(element.AddToOwnRenderLayer());
    EXPECT_EQ(element.renderedWith, (std::vector<std::pair<int32_t, int32_t>>{{7, -1}}));
}

// The offset is (3, 4, 0), so the distance is 5. The radius of 2 is not subtracted: the distance
// runs to the centre and not to the surface.
TEST(AbstractTreeElementTest, DistanceToCameraFromTheBoundingSphereCenter)
{
    const TestElement element(V3d(3, 4, 10), 2.0f);
    SPM::CameraNode camera = MakeCamera(V3d(0, 0, 10));
    EXPECT_NEAR(element.GetDistanceToCamera(camera), 5.0f, 1e-4f);
    // Nearer than 0.01 reads as 0.
    const TestElement close(V3d(0.005f, 0, 10), 2.0f);
    EXPECT_EQ(close.GetDistanceToCamera(camera), 0.0f);
}

TEST(AbstractTreeElementTest, ExtendAABBOnlyWidensTheBox)
{
    const TestElement element(V3d(0, 0, 0), V3d(2, 3, 4), "");
    // The box starts with one component, min.y = -1, already lower than the element's 0. That one
    // must survive, while the others move out to the element's box.
    V3d min(1, -1, 1), max(1, 1, 1);
    element.ExtendAABB(min, max);
    EXPECT_EQ(min, V3d(0, -1, 0));
    EXPECT_EQ(max, V3d(2, 3, 4));
}

// The age is the current frame minus the last seen frame, in unsigned arithmetic, and must be
// strictly less than the limit. Seen at 500 and asked at 509, the age is 9: within 10 but not
// within 9.
TEST(AbstractTreeElementTest, MemoryOfVisibilityIsPerSlotAndUnsigned)
{
    TestElement element(V3d(), 1.0f);
    SYS::SetFrameNumber(500);
    element.MarkSeen(1);
    EXPECT_EQ(element.GetLastSeenFrame(1), 500);
    EXPECT_EQ(element.GetLastSeenFrame(0), -1);
    SYS::SetFrameNumber(509);
    EXPECT_TRUE(element.WasSeenWithin(1, 10));
    EXPECT_FALSE(element.WasSeenWithin(1, 9));
    EXPECT_FALSE(element.WasSeenWithin(0, 10));
    // Before the frame it was seen at: a huge unsigned difference.
    SYS::SetFrameNumber(499);
    EXPECT_FALSE(element.WasSeenWithin(1, 10));
    // Never seen: -1, so the first frames count as just after it.
    SYS::SetFrameNumber(8);
    EXPECT_TRUE(element.WasSeenWithin(0, 10));
    SYS::SetFrameNumber(9);
    EXPECT_FALSE(element.WasSeenWithin(0, 10));
    // Only slots 0 and 1 exist; anything else reads as slot 0.
    element.MarkSeen(7);
    EXPECT_EQ(element.GetLastSeenFrame(0), 9);
}

// The hold time may differ between elements but must stay the same for one element, hence the
// second call on the same object.
TEST(AbstractTreeElementTest, HoldTimesSpreadOverTenToSeventeenFrames)
{
    std::vector<std::unique_ptr<TestElement>> elements;
    std::set<uint32_t> holds;
    for (int i = 0; i < 64; ++i) {
        elements.emplace_back(new TestElement(V3d(), 1.0f));
        const uint32_t hold = elements.back()->GetVisibilityHoldTime();
        EXPECT_GE(hold, 10u);
        EXPECT_LE(hold, 17u);
        EXPECT_EQ(hold, elements.back()->GetVisibilityHoldTime());
        holds.insert(hold);
    }
    // Two different values among 64 elements are enough here; no even distribution is required.
    EXPECT_GT(holds.size(), 1u);
}

TEST(AbstractTreeElementTest, HitsOfPickableElementsOnly)
{
    TestElement element(V3d(10, 0, 0), 1.0f);
    const CLN::Segment ray(V3d(0, 0, 0), V3d(1, 0, 0), 100.0f);
    // This ray runs parallel to the first, 5 units from the centre of a sphere of radius 1.
    const CLN::Segment miss(V3d(0, 5, 0), V3d(1, 0, 0), 100.0f);
    V3d point;
    EXPECT_TRUE(element.IsHitBy(ray));
    EXPECT_TRUE(element.GetHitPoint(ray, point));
    // The near side of the sphere is hit: centre 10 minus radius 1.
    EXPECT_NEAR(point.x, 9.0f, 1e-4f);
    EXPECT_FALSE(element.IsHitBy(miss));
    EXPECT_FALSE(element.GetHitPoint(miss, point));
    element.SetPickable(false);
    // A marker value shows that a refused hit leaves the caller's point untouched.
    point = V3d(-1, -1, -1);
    EXPECT_FALSE(element.IsHitBy(ray));
    EXPECT_FALSE(element.GetHitPoint(ray, point));
    EXPECT_EQ(point, V3d(-1, -1, -1));
}

TEST(AbstractTreeElementTest, FiledElementKnowsItsPartitionUntilDetached)
{
    WLD::SpatialBinaryTree tree(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    // Same bounds and cell counts as the first tree, so telling them apart must rest on the tree's
    // identity.
    WLD::SpatialBinaryTree other(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    TestElement element(V3d(10, 10, 10), 1.0f);
    tree.AddLeaf(element);
    EXPECT_TRUE(element.IsInPartition(tree));
    EXPECT_FALSE(element.IsInPartition(other));
    EXPECT_EQ(element.GetTree(), &tree);
    EXPECT_FALSE(element.IsOutsideItsPartition());
    element.Detach();
    EXPECT_EQ(element.GetCell(), nullptr);
    EXPECT_FALSE(element.IsInPartition(tree));
    EXPECT_EQ(tree.GetNumElements(), 0);
    element.Detach(); // twice is harmless
    element.UpdateInPartition(); // unfiled: nothing to update
    EXPECT_EQ(element.GetCell(), nullptr);
}

// Flag 12 draws the element's volume and flag 13 its bounding sphere. The recorded volumes are
// compared by address, so GetVolume and GetBoundingSphere must keep returning the same objects.
TEST(AbstractTreeElementTest, DebugDrawByFlags)
{
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    TestElement element(V3d(), V3d(1, 1, 1), "");
    struct Row
    {
        bool volume, sphere;
        int32_t layer;
        std::vector<const CLN::Volume_ABC*> drawn;
    };
    const Row rows[] = {
        {false, false, 0, {}},
        {true, false, 0, {&element.GetVolume()}},
        {false, true, 0, {&element.GetVolume().GetBoundingSphere()}},
        {true, true, 0, {&element.GetVolume(), &element.GetVolume().GetBoundingSphere()}},
        {true, true, 3, {&element.GetVolume()}}, // no sphere for effects
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.volume << row.sphere << row.layer);
        renderer->ResetDebugFlags();
        renderer->SetDebugFlag(12, row.volume);
        renderer->SetDebugFlag(13, row.sphere);
        // Volumes recorded for the previous row would otherwise be compared with this row's list.
        renderer->ClearRecorded();
        element.SetRenderLayer(row.layer);
        element.DebugDraw();
        EXPECT_EQ(renderer->GetVolumes(), row.drawn);
    }
    // Only the sphere is drawn this time, so the colour read back is the sphere's.
    renderer->ResetDebugFlags();
    renderer->SetDebugFlag(13, true);
    element.SetRenderLayer(0);
    element.DebugDraw();
    EXPECT_EQ(renderer->GetColour(), 0xFFFF8A00u);
    renderer->ResetDebugFlags();
    renderer->ClearRecorded();
    DPY::BatchRenderer::ReleaseInstance();
}

TEST(VisibilityQueryTest, LayerNamesAreCaseSensitive)
{
    // The position in this array is the expected layer index, so the order matters, and NumLayers
    // must not exceed the number of names.
    const char* const names[] = {"Opaque", "Mask",   "Gradual", "FX",   "Highlight",
                                 "Outline", "Picking", "Shadow",  "Ghost"};
    for (int32_t i = 0; i < WLD::VisibilityQuery::NumLayers; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(WLD::VisibilityQuery::GetLayerIndex(names[i]), i);
        EXPECT_EQ(WLD::VisibilityQuery::GetLayerName(i), names[i]);
    }
    EXPECT_EQ(WLD::VisibilityQuery::GetLayerIndex("Shadow"), 7);
    // An unknown name gives 0, which is also the index of "Opaque", so callers can't tell a
    // misspelt layer from the opaque one.
    for (const char* other : {"shadow", "", "SHADOW", "Shadow ", "Unknown"})
        EXPECT_EQ(WLD::VisibilityQuery::GetLayerIndex(other), 0) << other;
    // The reverse lookup does report a bad index: below 0 or past the last layer it gives an empty
    // name.
    EXPECT_EQ(WLD::VisibilityQuery::GetLayerName(-1), "");
    EXPECT_EQ(WLD::VisibilityQuery::GetLayerName(9), "");

    const WLD::VisibilityQuery query;
    EXPECT_EQ(query.GetSlot(), 0);
    EXPECT_TRUE(query.GetList().empty());
}

} // namespace
