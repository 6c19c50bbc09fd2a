/*
 * Checks how SceneTree loads a world's partition, collects visible elements through it and hands
 * them to their render layers. LoadWorld replaces the current partition and Collect refills the
 * list of the scene's query. Without a partition, collecting still works and gives an empty list.
 */
#include "library/dev/src/wld/SceneTree.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/wld/tests/support/TestElement.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/wld/PVSSystem.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace {

using SPM::V3d;
using WLDTest::MakeCamera;
using WLDTest::TestElement;

std::string Data(const std::string& name)
{
    return std::string(LUMEN_TEST_DATA_DIR) + "/" + name;
}

TEST(SceneTreeTest, LevelWithoutWorldFileGetsTheDefaultTree)
{
    WLD::SceneTree scene;
    EXPECT_EQ(scene.GetPartition(), nullptr);
    ASSERT_TRUE(scene.LoadWorld(""));
    const auto* const tree = dynamic_cast<const WLD::SpatialBinaryTree*>(scene.GetPartition());
    ASSERT_TRUE(tree);
    // A grid of 16 by 1 by 16 has 256 leaves, and a full binary tree over them has 2 * 256 - 1 =
    // 511 cells.
    EXPECT_EQ(tree->GetNumCells(), 511u);
    const float extent = 1.3611293865541154e38f;
    EXPECT_EQ(tree->GetMin(), V3d(-extent, -extent, -extent));
    EXPECT_EQ(tree->GetMax(), V3d(extent, extent, extent));
}

TEST(SceneTreeTest, CollectHandsVisibleElementsToTheirLayers)
{
    SYS::SetFrameNumber(100000);
    WLD::SceneTree scene;
    ASSERT_TRUE(scene.LoadWorld(Data("stadium.wld")));
    ASSERT_TRUE(dynamic_cast<WLD::PVSSystem*>(scene.GetPartition()));
    TestElement seen(V3d(5, 5, 8), 0.5f, "hall");
    // Lies behind the camera, which stands at z = 1 and looks along +z.
    TestElement hidden(V3d(5, 5, -80), 0.5f, "Global");
    seen.SetRenderLayer(5);
    scene.GetPartition()->AddLeaf(seen);
    scene.GetPartition()->AddLeaf(hidden);

    SPM::CameraNode camera = MakeCamera(V3d(5, 5, 1));
    scene.Collect(camera);
    EXPECT_EQ(scene.GetQuery().GetList(), WLD::ElementList{&seen});
    // Collecting also hands the element to its own layer, here 5 with the default parameter -1.
    EXPECT_EQ(seen.renderedWith, (std::vector<std::pair<int32_t, int32_t>>{{5, -1}}));
    EXPECT_TRUE(hidden.renderedWith.empty());
    scene.Collect(camera); // the list is replaced, not appended to
    EXPECT_EQ(scene.GetQuery().GetList().size(), 1u);

    // A new world: the old partition goes, and its elements are unfiled.
    ASSERT_TRUE(scene.LoadWorld(Data("kdtree.wld")));
    EXPECT_EQ(seen.GetCell(), nullptr);
    EXPECT_EQ(hidden.GetCell(), nullptr);
}

TEST(SceneTreeTest, UnreadableWorldLeavesNoPartition)
{
    WLD::SceneTree scene;
    // A partition is loaded first, to show that a failed load drops it instead of keeping the old
    // one.
    ASSERT_TRUE(scene.LoadWorld(""));
    EXPECT_FALSE(scene.LoadWorld(Data("notworld.wld")));
    EXPECT_EQ(scene.GetPartition(), nullptr);
    SPM::CameraNode camera = MakeCamera(V3d());
    scene.Collect(camera);
    EXPECT_TRUE(scene.GetQuery().GetList().empty());
}

} // namespace
