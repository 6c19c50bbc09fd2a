/*
 * Checks SpatialBinaryTree, a full binary tree of boxes stored by index, where the children of
 * cell i are 2i + 1 and 2i + 2. Elements are filed in the deepest cell holding them whole, and the
 * tests follow them through adding, moving, growth of the box and removal. Collections are
 * compared with direct frustum tests, and the count of visibility tests on each element shows when
 * the tree skipped one. Results depend on the global frame number through each element's hold
 * time, so the fixture sets it first.
 */
#include "library/dev/src/wld/SpatialBinaryTree.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/wld/tests/support/TestElement.h"
#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/cln/IntersectionTester.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/VisibilityTester.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using SPM::V3d;
using WLD::SpatialBinaryTree;
using WLDTest::ElementPtr;
using WLDTest::MakeCamera;
using WLDTest::TestElement;

// Far from the first frames, where every element still counts as just seen.
const uint32_t SteadyFrame = 100000;

// Owns the elements, which therefore outlive the tree local to a test. Some tests shrink or clear
// the vector to delete elements while a tree exists.
class SpatialBinaryTreeTest : public ::testing::Test
{
protected:
    void SetUp() override { SYS::SetFrameNumber(SteadyFrame); }

    TestElement& Add(SpatialBinaryTree& tree, const V3d& center, float radius, const std::string& name = "Global")
    {
        elements.emplace_back(new TestElement(center, radius, name));
        tree.AddLeaf(*elements.back());
        return *elements.back();
    }

    std::vector<ElementPtr> elements;
};

// Gives a null document when the text can't be parsed, which callers check before using it.
std::unique_ptr<XML::Document> Parse(const std::string& text)
{
    return std::unique_ptr<XML::Document>(XML::LoadXmlBuffer(text.data(), text.size()));
}

// Returns a tree in every case: if parsing fails, the failure is recorded and the tree stays as
// constructed.
std::unique_ptr<SpatialBinaryTree> ReadTree(const std::string& text)
{
    const std::unique_ptr<XML::Document> document = Parse(text);
    EXPECT_TRUE(document) << text;
    std::unique_ptr<SpatialBinaryTree> tree(new SpatialBinaryTree);
    if (document) {
        EXPECT_TRUE(tree->ReadFromXML(*document->GetRoot()));
    }
    return tree;
}

// The axis along which the cell's children halve it.
int SplitAxis(const SpatialBinaryTree& tree, std::size_t index)
{
    // Children have equal sizes, so comparing the first child with its parent is enough. The index
    // must be that of an inner cell, since a leaf has no child to look up. The result is -1 when
    // no axis was halved.
    const V3d& parent = tree.GetCell(index).box.GetHalfSize();
    const V3d& child = tree.GetCell(2 * index + 1).box.GetHalfSize();
    for (int axis = 0; axis < 3; ++axis)
        if (child[axis] != parent[axis])
            return axis;
    return -1;
}

// Every cell's count of elements below it agrees with the cells themselves,
// and every filed element knows its cell.
void ExpectConsistent(const SpatialBinaryTree& tree)
{
    int32_t total = 0;
    // The test and decrement in one step let an unsigned index run down to 0 and stop there.
    for (std::size_t i = tree.GetNumCells(); i-- > 0;) {
        const SpatialBinaryTree::Cell& cell = tree.GetCell(i);
        total += int32_t(cell.elements.size());
        int32_t below = 0;
        // In a full tree the inner cells come first: with 63 cells, 63 / 2 = 31, so cells 0 to 30
        // have children and 31 to 62 are leaves. A leaf must report 0 elements below it.
        if (i < tree.GetNumCells() / 2)
            for (std::size_t child : {2 * i + 1, 2 * i + 2})
                below += int32_t(tree.GetCell(child).elements.size()) + tree.GetCell(child).subtreeCount;
        // subtreeCount leaves out the cell's own elements, so each child contributes both its own
        // elements and its subtreeCount.
        EXPECT_EQ(cell.subtreeCount, below) << "cell " << i;
        for (const WLD::AbstractTreeElement* element : cell.elements)
            EXPECT_EQ(element->GetCell(), &cell) << "cell " << i;
    }
    EXPECT_EQ(tree.GetNumElements(), total);
}

// A set drops repeats, so tests that care about duplicates must compare sizes as well.
std::set<const WLD::AbstractTreeElement*> AsSet(const WLD::ElementList& list)
{
    return std::set<const WLD::AbstractTreeElement*>(list.begin(), list.end());
}

// Counts are rounded up to powers of two: 3 1 5 becomes 4 1 8. That gives 32 leaves at depth 5 and
// 2 * 32 - 1 = 63 cells.
TEST_F(SpatialBinaryTreeTest, CellsThreeOneFiveMake63CellsSplitZZXZX)
{
    const auto tree = ReadTree("<kdtree cells=\"3 1 5\"><min>0 -10 0</min><max>400 10 800</max></kdtree>");
    EXPECT_EQ(tree->GetNumCellsX(), 4u);
    EXPECT_EQ(tree->GetNumCellsY(), 1u);
    EXPECT_EQ(tree->GetNumCellsZ(), 8u);
    ASSERT_EQ(tree->GetNumCells(), 63u);
    EXPECT_EQ(tree->GetMin(), V3d(0, -10, 0));
    EXPECT_EQ(tree->GetMax(), V3d(400, 10, 800));

    // Along every path from the root: z, z, x, z, x.
    const int expected[5] = {2, 2, 0, 2, 0};
    for (std::size_t leaf = 31; leaf < 63; ++leaf) {
        std::vector<std::size_t> path;
        // Climbs by (i - 1) / 2 and inserts at the front, so the path reads from the root down.
        // Leaf 31 gives 0, 1, 3, 7, 15; the leaf itself is not in it.
        for (std::size_t i = leaf; i > 0;)
            path.insert(path.begin(), i = (i - 1) / 2);
        ASSERT_EQ(path.size(), 5u);
        for (std::size_t d = 0; d < 5; ++d)
            EXPECT_EQ(SplitAxis(*tree, path[d]), expected[d]) << "leaf " << leaf << " depth " << d;
        const SpatialBinaryTree::Cell& cell = tree->GetCell(leaf);
        EXPECT_EQ(cell.depth, 5);
        EXPECT_EQ(cell.box.GetHalfSize(), V3d(50, 10, 50));
        EXPECT_EQ(cell.owner, tree.get());
    }
    // The leaves tile the box: the first is at the minimum corner, the last at the maximum.
    EXPECT_EQ(tree->GetCell(31).box.GetCenter(), V3d(50, 0, 50));
    EXPECT_EQ(tree->GetCell(62).box.GetCenter(), V3d(350, 0, 750));
}

TEST_F(SpatialBinaryTreeTest, CellCountsFromTheAttribute)
{
    struct Row
    {
        const char* cells;
        uint32_t x, y, z;
        std::size_t numCells;
    };
    // Counts left out or zero become 1, whitespace of several kinds separates them, and a fourth
    // value is ignored. "5 3 7 9" becomes 8 4 8, so 256 leaves and 511 cells. Huge counts are cut
    // until 16384 leaves remain, which makes 32767 cells; "-1" reads as the largest unsigned value
    // and ends the same way. 1024 on each axis comes down to 16 * 32 * 32 = 16384.
    const Row rows[] = {
        {nullptr, 1, 1, 1, 1},         {"2 2 2", 2, 2, 2, 15},
        {" 4\t1\r\n4 ", 4, 1, 4, 31},  {"2", 2, 1, 1, 3},
        {"0 0 0", 1, 1, 1, 1},         {"16 1 16", 16, 1, 16, 511},
        {"5 3 7 9", 8, 4, 8, 511},     {"4294967295 1 1", 16384, 1, 1, 32767},
        {"-1 1 1", 16384, 1, 1, 32767}, {"1024 1024 1024", 16, 32, 32, 32767},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cells ? row.cells : "(none)");
        // A null entry leaves the attribute out altogether, which is a different case from an
        // empty one.
        const std::string attribute = row.cells ? std::string(" cells=\"") + row.cells + "\"" : std::string();
        const auto tree = ReadTree("<kdtree" + attribute + "><min>0 0 0</min><max>64 64 64</max></kdtree>");
        EXPECT_EQ(tree->GetNumCellsX(), row.x);
        EXPECT_EQ(tree->GetNumCellsY(), row.y);
        EXPECT_EQ(tree->GetNumCellsZ(), row.z);
        EXPECT_EQ(tree->GetNumCells(), row.numCells);
    }
}

TEST_F(SpatialBinaryTreeTest, OversizedCountsAreReducedWithAWarning)
{
    TST::LogCapture capture;
    // This constructor takes the counts for x and z only, and y gets 1, as the logged text shows.
    // 128 * 1 * 128 is exactly the 16384 leaves allowed.
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(10, 10, 10), 1024, 1024);
    EXPECT_EQ(uint64_t(tree.GetNumCellsX()) * tree.GetNumCellsY() * tree.GetNumCellsZ(),
              uint64_t(SpatialBinaryTree::MaxLeafCells));
    EXPECT_TRUE(capture.Contains("Cell counts 1024 1 1024 reduced to 128 1 128", "WARN", "Quarrow.WLD"))
        << capture.Dump();
}

TEST_F(SpatialBinaryTreeTest, CountThatIsNoNumberThrows)
{
    const std::unique_ptr<XML::Document> document = Parse("<kdtree cells=\"4 x 4\"/>");
    ASSERT_TRUE(document);
    SpatialBinaryTree tree;
    EXPECT_THROW(tree.ReadFromXML(*document->GetRoot()), boost::bad_lexical_cast);
}

TEST_F(SpatialBinaryTreeTest, ElementsGoToTheDeepestCellHoldingThemWhole)
{
    // One split along x at 5.
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(10, 10, 10), 2, 1);
    ASSERT_EQ(tree.GetNumCells(), 3u);
    // Its sphere spans x from 4 to 6 and crosses the split at 5, so neither child holds it whole
    // and it stays at the root.
    const TestElement& across = Add(tree, V3d(5, 5, 5), 1.0f);
    const TestElement& onPlane = Add(tree, V3d(5, 5, 5), 0.0f);
    const TestElement& left = Add(tree, V3d(2, 5, 5), 1.0f);
    const TestElement& right = Add(tree, V3d(8, 5, 5), 1.0f);
    EXPECT_EQ(tree.GetCellIndex(*across.GetCell()), 0u);
    // Both children hold a point on the plane: the first is tried first.
    EXPECT_EQ(tree.GetCellIndex(*onPlane.GetCell()), 1u);
    EXPECT_EQ(tree.GetCellIndex(*left.GetCell()), 1u);
    EXPECT_EQ(tree.GetCellIndex(*right.GetCell()), 2u);
    EXPECT_EQ(tree.GetNumElements(), 4);
    ExpectConsistent(tree);
}

// With a single cell the root is the only possible place, so filing an element there is no sign of
// a slow tree and must not be logged as one, even for elements outside the box.
TEST_F(SpatialBinaryTreeTest, OneCellTreeKeepsEverythingAtTheRootQuietly)
{
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(10, 10, 10), 1, 1);
    TST::LogCapture capture;
    Add(tree, V3d(5, 5, 5), 1.0f);
    Add(tree, V3d(500, 5, 5), 0.1f);
    Add(tree, V3d(-50, 5, 5), 3.0f);
    for (const ElementPtr& element : elements)
        EXPECT_EQ(tree.GetCellIndex(*element->GetCell()), 0u);
    for (const TST::LogEntry& entry : capture.Entries())
        EXPECT_EQ(entry.message.find("Very slow"), std::string::npos) << entry.message;
}

// Being outside the box doesn't always make the tree grow: a radius of 0.1 is too small. The
// element is kept at the root and a debug message is logged.
TEST_F(SpatialBinaryTreeTest, TinyElementOutsideTheRootStaysAtTheRoot)
{
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    TST::LogCapture capture;
    const TestElement& tiny = Add(tree, V3d(500, 0, 500), 0.1f);
    EXPECT_EQ(tree.GetCellIndex(*tiny.GetCell()), 0u);
    EXPECT_EQ(tree.GetMax(), V3d(100, 100, 100)); // too small to grow the tree
    EXPECT_TRUE(capture.Contains("Very slow, elt outside root (500.00 0.00 500.00 r 0.10). Added at root.", "DEBUG",
                                 "Quarrow.WLD"))
        << capture.Dump();
}

TEST_F(SpatialBinaryTreeTest, FirstElementGivesAnEmptyTreeItsBox)
{
    SpatialBinaryTree tree;
    // This tree has cell counts but a box of zero size, which must be treated as empty just like
    // the default one.
    SpatialBinaryTree sized(V3d(), V3d(), 2, 2);
    for (SpatialBinaryTree* t : {&tree, &sized}) {
        // The box becomes exactly that of the sphere: 10 - 2 = 8 to 10 + 2 = 12 in x and z, and -2
        // to 2 in y.
        Add(*t, V3d(10, 0, 10), 2.0f);
        EXPECT_EQ(t->GetMin(), V3d(8, -2, 8));
        EXPECT_EQ(t->GetMax(), V3d(12, 2, 12));
        ExpectConsistent(*t);
    }
}

TEST_F(SpatialBinaryTreeTest, MovingOutOfTheBoxGrowsItAndRefilesEverything)
{
    SpatialBinaryTree tree(V3d(0, -10, 0), V3d(100, 10, 100), 4, 4);
    TestElement& mover = Add(tree, V3d(10, 0, 10), 1.0f);
    const TestElement& stayer = Add(tree, V3d(90, 0, 90), 1.0f);
    const SpatialBinaryTree::Cell* const before = stayer.GetCell();
    EXPECT_EQ(before->depth, 4);

    // The sphere reaches 300 + 1 = 301 in x and z, so the maximum grows to that. The minimum and
    // the height already cover it and stay.
    mover.MoveTo(V3d(300, 0, 300));
    EXPECT_TRUE(mover.IsOutsideItsPartition());
    mover.UpdateInPartition();
    EXPECT_EQ(tree.GetMin(), V3d(0, -10, 0));
    EXPECT_EQ(tree.GetMax(), V3d(301, 10, 301));
    EXPECT_FALSE(mover.IsOutsideItsPartition());
    // The cast gives both pointers the same type, which the braced list needs.
    for (const TestElement* element : {static_cast<const TestElement*>(&mover), &stayer}) {
        ASSERT_TRUE(element->GetCell());
        EXPECT_TRUE(CLN::ContainsVolume(element->GetCell()->box, element->GetVolume()));
    }
    // The cells were rebuilt over the new box: the stayer sits in a new leaf.
    EXPECT_NE(stayer.GetCell()->box.GetCenter(), before->box.GetCenter());
    EXPECT_EQ(tree.GetNumElements(), 2);
    ExpectConsistent(tree);
}

// Four cells along x and z make leaves 25 wide at depth 4, so both corner positions end in leaves.
// In the middle the sphere crosses the first split, so the update must bring it back up to the
// root.
TEST_F(SpatialBinaryTreeTest, UpdateClimbsThenDescendsToTheNewCell)
{
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(100, 100, 100), 4, 4);
    TestElement& element = Add(tree, V3d(10, 50, 10), 1.0f);
    const SpatialBinaryTree::Cell* const first = element.GetCell();
    element.MoveTo(V3d(90, 50, 90));
    tree.UpdateLeaf(element);
    EXPECT_NE(element.GetCell(), first);
    EXPECT_EQ(element.GetCell()->depth, 4);
    EXPECT_TRUE(element.GetCell()->box.Contains(V3d(90, 50, 90)));
    // Moved onto the middle: only the root holds it now.
    element.MoveTo(V3d(50, 50, 50));
    tree.UpdateLeaf(element);
    EXPECT_EQ(tree.GetCellIndex(*element.GetCell()), 0u);
    ExpectConsistent(tree);
}

TEST_F(SpatialBinaryTreeTest, CountsStayTrueThroughAddsMovesRemovalsAndDeletions)
{
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(1000, 50, 1000), 8, 8);
    // Fixed seeds repeat the same sequence of operations on the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 1000.0f);
    // Radii up to 60 in a box 50 high let spheres stick out of it, so the run isn't limited to
    // elements that fit.
    std::uniform_real_distribution<float> radius(0.5f, 60.0f);
    for (int i = 0; i < 200; ++i)
        Add(tree, V3d(coordinate(random), 25.0f, coordinate(random)), radius(random));
    ExpectConsistent(tree);
    for (int round = 0; round < 300; ++round) {
        TestElement& element = *elements[random() % elements.size()];
        // An element picked for case 0 may be unfiled already; UpdateInPartition then does
        // nothing, and only the tree's own UpdateLeaf files it again.
        switch (round % 4) {
        case 0:
            element.MoveTo(V3d(coordinate(random), 25.0f, coordinate(random)));
            element.UpdateInPartition();
            break;
        case 1:
            tree.RemoveLeaf(element);
            break;
        case 2:
            tree.UpdateLeaf(element); // files a removed element again
            break;
        default:
            element.Detach();
            break;
        }
    }
    ExpectConsistent(tree);
    // Destroys the last 150 elements while the tree is alive. Their cells must forget them, or the
    // check that follows would walk over dead pointers.
    elements.resize(50); // deleted elements leave their cells
    ExpectConsistent(tree);
    int32_t filed = 0;
    for (const ElementPtr& element : elements)
        filed += element->GetCell() ? 1 : 0;
    EXPECT_EQ(tree.GetNumElements(), filed);
}

TEST_F(SpatialBinaryTreeTest, AddingAnElementOfAnotherTreeMovesIt)
{
    SpatialBinaryTree first(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    SpatialBinaryTree second(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    TestElement& element = Add(first, V3d(10, 10, 10), 1.0f);
    // No explicit removal comes first: adding to the second tree must also take the element out of
    // the first and correct its counts.
    second.AddLeaf(element);
    EXPECT_TRUE(element.IsInPartition(second));
    EXPECT_FALSE(element.IsInPartition(first));
    EXPECT_EQ(first.GetNumElements(), 0);
    EXPECT_EQ(second.GetNumElements(), 1);
    ExpectConsistent(first);
    ExpectConsistent(second);
}

// The whole box lies ahead of the camera, between z = 40 and 60. Once the root is classed as
// inside the view, everything below it is taken with no test, so the test counters stay at 0.
TEST_F(SpatialBinaryTreeTest, ViewContainingTheRootTakesEveryElementUntested)
{
    SpatialBinaryTree tree(V3d(-10, -10, 40), V3d(10, 10, 60), 4, 4);
    for (int i = 0; i < 10; ++i)
        Add(tree, V3d(-8.0f + 1.6f * float(i), 0.0f, 42.0f + 1.6f * float(i)), 0.5f);
    SPM::CameraNode camera = MakeCamera(V3d(0, 0, 0));
    WLD::ElementList list;
    tree.CollectVisible(camera, 0, list);
    EXPECT_EQ(list.size(), elements.size());
    for (const ElementPtr& element : elements)
        EXPECT_EQ(element->visibilityTests, 0);
    // The class is stored in the cell by slot; index 0 is the slot used for this collection.
    EXPECT_EQ(tree.GetCell(0).classes[0], SpatialBinaryTree::Inside);
}

// Many elements, several cameras: the result is what testing every element
// against the frustum gives, each element once.
TEST_F(SpatialBinaryTreeTest, CollectionMatchesTheTestOfEveryElement)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::uniform_real_distribution<float> height(-20.0f, 20.0f);
    std::uniform_real_distribution<float> radius(0.5f, 30.0f);
    // The three variants are the default tree, the one-cell tree and a tree that starts empty and
    // gets its box from the elements added.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        elements.clear();
        std::unique_ptr<SpatialBinaryTree> tree(variant == 0   ? SpatialBinaryTree::CreateDefault()
                                                : variant == 1 ? SpatialBinaryTree::CreateBruteForce()
                                                               : new SpatialBinaryTree(V3d(), V3d(), 16, 16));
        for (int i = 0; i < 400; ++i)
            Add(*tree, V3d(coordinate(random), height(random), coordinate(random)), radius(random));
        ExpectConsistent(*tree);
        const V3d positions[] = {V3d(0, 0, -600), V3d(-300, 5, 0), V3d(200, 0, 100), V3d(0, 0, 300)};
        for (const V3d& position : positions) {
            // 100 frames exceed the longest hold time of 17. Otherwise elements seen by the
            // previous camera would still be listed without a test and the list wouldn't match the
            // frustum.
            SYS::SetFrameNumber(SYS::FrameRateTracker::GetFrameNumber() + 100);
            SPM::CameraNode camera = MakeCamera(position, 1.0f, 500.0f);
            CLN::Frustum frustum;
            frustum.BuildFromCamera(camera);
            std::set<const WLD::AbstractTreeElement*> expected;
            for (const ElementPtr& element : elements)
                if (CLN::TestVisibility(frustum, element->GetVolume()) != 0)
                    expected.insert(element.get());
            WLD::ElementList list;
            tree->CollectVisible(camera, 0, list);
            EXPECT_EQ(list.size(), AsSet(list).size()) << "an element came twice";
            EXPECT_EQ(AsSet(list), expected);
            // These two checks keep the comparison meaningful: a camera seeing nothing or
            // everything would hide a wrong traversal.
            EXPECT_FALSE(expected.empty());
            EXPECT_LT(expected.size(), elements.size());
        }
    }
}

// Squaring a half size of about 1.36e38 overflows a float, and the root's sphere has an infinite
// radius. The root therefore counts as crossing the view and never as inside it, so the element
// still gets its own test.
TEST_F(SpatialBinaryTreeTest, DefaultTreeRootIsCrossedThroughItsInfiniteRadius)
{
    std::unique_ptr<SpatialBinaryTree> tree(SpatialBinaryTree::CreateDefault());
    EXPECT_EQ(tree->GetNumCellsX(), 16u);
    EXPECT_EQ(tree->GetNumCellsY(), 1u);
    EXPECT_EQ(tree->GetNumCellsZ(), 16u);
    EXPECT_EQ(tree->GetNumCells(), 511u);
    EXPECT_EQ(tree->GetMin(), V3d(-1.3611293865541154e38f, -1.3611293865541154e38f, -1.3611293865541154e38f));
    EXPECT_TRUE(std::isinf(tree->GetCell(0).box.GetBoundingSphere().GetRadius()));

    Add(*tree, V3d(0, 0, 10), 1.0f);
    SPM::CameraNode camera = MakeCamera(V3d(0, 0, 0));
    WLD::ElementList list;
    tree->CollectVisible(camera, 0, list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(tree->GetCell(0).classes[0], SpatialBinaryTree::Crossing);
    EXPECT_EQ(elements[0]->visibilityTests, 1);
}

// An element that was never seen has no hold time running, so each query tests it again and the
// counter equals the number of queries.
TEST_F(SpatialBinaryTreeTest, BruteForceTestsEveryElementEveryTime)
{
    std::unique_ptr<SpatialBinaryTree> tree(SpatialBinaryTree::CreateBruteForce());
    ASSERT_EQ(tree->GetNumCells(), 1u);
    EXPECT_TRUE(tree->Contains(V3d(1e38f, -1e38f, 0)));
    for (int i = 0; i < 5; ++i)
        Add(*tree, V3d(float(i) * 10.0f, 0, -50), 1.0f); // behind the camera
    SPM::CameraNode camera = MakeCamera(V3d(0, 0, 0));
    for (int query = 1; query <= 3; ++query) {
        WLD::ElementList list;
        tree->CollectVisible(camera, 0, list);
        EXPECT_TRUE(list.empty());
        for (const ElementPtr& element : elements) {
            EXPECT_EQ(element->visibilityTests, query);
            EXPECT_FALSE(element->IsVisibleFlagSet());
        }
    }
}

// An element seen at frame S is listed untested while its age is below its hold time. With a hold
// of 10, S + 1 to S + 9 are free and S + 10 tests it again. Being listed this way doesn't renew
// the hold, otherwise it would never run out.
TEST_F(SpatialBinaryTreeTest, SeenElementsStayForTheirHoldTimeWithoutTests)
{
    std::unique_ptr<SpatialBinaryTree> tree(SpatialBinaryTree::CreateBruteForce());
    TestElement& element = Add(*tree, V3d(0, 0, 10), 1.0f);
    const uint32_t hold = element.GetVisibilityHoldTime();
    EXPECT_GE(hold, 10u);
    EXPECT_LE(hold, 17u);

    SPM::CameraNode looking = MakeCamera(V3d(0, 0, 0));
    SPM::CameraNode away = MakeCamera(V3d(0, 0, 20)); // the element is behind it
    WLD::ElementList list;
    tree->CollectVisible(looking, 0, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(element.GetLastSeenFrame(0), int32_t(SteadyFrame));
    EXPECT_EQ(element.visibilityTests, 1);

    for (uint32_t frame = 1; frame < hold; ++frame) {
        SYS::SetFrameNumber(SteadyFrame + frame);
        list.clear();
        tree->CollectVisible(away, 0, list);
        EXPECT_EQ(list.size(), 1u) << "frame " << frame;
        EXPECT_TRUE(element.IsVisibleFlagSet());
    }
    EXPECT_EQ(element.visibilityTests, 1);
    // The other slot has a memory of its own.
    list.clear();
    // Slot 1 has never seen the element, so it is tested and rejected although slot 0 would still
    // hold it at this frame.
    tree->CollectVisible(away, 1, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(element.visibilityTests, 2);

    SYS::SetFrameNumber(SteadyFrame + hold);
    list.clear();
    tree->CollectVisible(away, 0, list);
    EXPECT_TRUE(list.empty());
    // Three tests in all: the first sighting, the one for slot 1 and this one, made because the
    // age has reached the hold time.
    EXPECT_EQ(element.visibilityTests, 3);
    EXPECT_FALSE(element.IsVisibleFlagSet());
}

// The last seen frame starts at -1, so the age at frame f is f + 1. With a hold of 10 the element
// is listed in frames 0 to 8, though it is behind the camera, and tested in frames 9 and 10, hence
// two tests whatever the hold time is.
TEST_F(SpatialBinaryTreeTest, NeverSeenElementCountsAsSeenInTheFirstFrames)
{
    std::unique_ptr<SpatialBinaryTree> tree(SpatialBinaryTree::CreateBruteForce());
    const TestElement& element = Add(*tree, V3d(0, 0, -10), 1.0f); // behind the camera
    const uint32_t hold = element.GetVisibilityHoldTime();
    SPM::CameraNode camera = MakeCamera(V3d(0, 0, 0));
    for (uint32_t frame = 0; frame <= hold; ++frame) {
        SYS::SetFrameNumber(frame);
        WLD::ElementList list;
        tree->CollectVisible(camera, 0, list);
        EXPECT_EQ(list.size(), frame < hold - 1 ? 1u : 0u) << "frame " << frame;
    }
    EXPECT_EQ(element.visibilityTests, 2);
}

TEST_F(SpatialBinaryTreeTest, AlongDirectionTakesWhatLiesUpstreamOfTheView)
{
    SpatialBinaryTree tree(V3d(-100, -100, -100), V3d(100, 100, 100), 4, 4);
    // Seen along the view axis, the volume spans the view across and is open
    // behind the camera, where what casts into the view stands.
    const TestElement& inView = Add(tree, V3d(0, 0, 20), 1.0f);
    const TestElement& behind = Add(tree, V3d(0, 0, -50), 1.0f);
    Add(tree, V3d(0, 0, 60), 1.0f);  // beyond the far plane
    Add(tree, V3d(90, 0, 10), 1.0f); // beside the view
    SPM::CameraNode camera = MakeCamera(V3d(0, 0, 0), 1.0f, 40.0f);
    WLD::ElementList list;
    tree.CollectVisibleAlongDirection(camera, V3d(0, 0, 1), 0, list);
    EXPECT_EQ(AsSet(list), (std::set<const WLD::AbstractTreeElement*>{&inView, &behind}));

    list.clear();
    // Uses slot 1 so that no visibility memory from the first collection, made for slot 0, can
    // bring the element behind the camera into this list.
    tree.CollectVisible(camera, 1, list);
    EXPECT_EQ(AsSet(list), (std::set<const WLD::AbstractTreeElement*>{&inView}));
}

TEST_F(SpatialBinaryTreeTest, PickOrdersPickableHitsByDistance)
{
    SpatialBinaryTree tree(V3d(-100, -100, -100), V3d(100, 100, 100), 4, 4);
    // Added before the nearer ones, so the order of the result can't come from the order of
    // adding.
    const TestElement& far = Add(tree, V3d(30, 0, 0), 1.0f);
    const TestElement& near = Add(tree, V3d(10, 0, 0), 1.0f);
    TestElement& hidden = Add(tree, V3d(15, 0, 0), 1.0f);
    hidden.SetPickable(false);
    Add(tree, V3d(20, 5, 0), 1.0f); // beside the ray
    const TestElement& middle = Add(tree, V3d(20, 0, 0), 1.0f);

    WLD::PickResult result;
    tree.Pick(result, CLN::Segment(V3d(0, 0, 0), V3d(1, 0, 0), 100.0f));
    ASSERT_EQ(result.size(), 3u);
    auto it = result.begin();
    // The keys are distances to the near side of each sphere: 10 - 1, 20 - 1 and 30 - 1. The
    // element at 15 is also on the ray but isn't pickable.
    EXPECT_NEAR(it->first, 9.0f, 1e-3f);
    EXPECT_EQ(it->second, &near);
    ++it;
    EXPECT_NEAR(it->first, 19.0f, 1e-3f);
    EXPECT_EQ(it->second, &middle);
    ++it;
    EXPECT_NEAR(it->first, 29.0f, 1e-3f);
    EXPECT_EQ(it->second, &far);

    result.clear();
    tree.Pick(result, CLN::Segment(V3d(0, 50, 0), V3d(1, 0, 0), 100.0f));
    EXPECT_TRUE(result.empty());
}

TEST_F(SpatialBinaryTreeTest, StatisticsBlock)
{
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    Add(tree, V3d(10, 10, 10), 1.0f);
    Add(tree, V3d(50, 50, 50), 10.0f);
    Add(tree, V3d(90, 10, 90), 1.0f);
    TST::LogCapture capture;
    tree.DumpStatistics();
    std::vector<std::string> lines;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.logger == "Quarrow.WLD") {
            EXPECT_EQ(entry.level, "WARN");
            EXPECT_EQ(entry.source, "SpatialBinaryTree");
            lines.push_back(entry.message);
        }
    const std::string rule(53, '=');
    EXPECT_EQ(lines, (std::vector<std::string>{rule, "Spatial Binary Tree statistics", "Number of elements: 3", rule}));
}

TEST_F(SpatialBinaryTreeTest, DebugDrawShadesCellsAndDumpsStatisticsEveryThousandCalls)
{
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    // Two elements straddling the splits stay at the root and twenty share one leaf, so exactly
    // two cells hold something and get drawn.
    Add(tree, V3d(50, 50, 50), 10.0f);
    Add(tree, V3d(50, 50, 50), 20.0f);
    for (int i = 0; i < 20; ++i)
        Add(tree, V3d(10, 10, 10), 1.0f);

    renderer->Flush();
    tree.DebugDraw();
    std::set<uint32_t> colours;
    for (const DPY::BatchRenderer::Vertex& vertex : renderer->GetQueuedVertices())
        colours.insert(vertex.colour);
    // 2 elements: 84 + 20; 20 elements: held at 255.
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFFFFFF68u, 0xFFFFFFFFu}));
    // Each box takes 12 edges of 2 vertices, which is 24. Cells with no elements of their own add
    // nothing.
    EXPECT_EQ(renderer->GetQueuedVertices().size(), 2u * 24u);

    TST::LogCapture capture;
    // Of any 2000 calls in a row, two fall on a multiple of a thousand, so the call made before
    // the capture started doesn't change the count.
    for (int i = 0; i < 2000; ++i) {
        tree.DebugDraw();
        // Empties the queue on every pass, so 2000 draws don't pile up vertices.
        renderer->Flush();
    }
    EXPECT_EQ(capture.Count("Spatial Binary Tree statistics", "WARN", "Quarrow.WLD"), 2);
    EXPECT_EQ(capture.Count("Number of elements: 22", "WARN", "Quarrow.WLD"), 2);
    DPY::BatchRenderer::ReleaseInstance();
}

TEST_F(SpatialBinaryTreeTest, DestroyedTreeLeavesItsElementsUnfiled)
{
    std::unique_ptr<SpatialBinaryTree> tree(new SpatialBinaryTree(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2));
    const TestElement& element = Add(*tree, V3d(10, 10, 10), 1.0f);
    // The element belongs to the fixture and lives on, so it must not keep a pointer to a cell
    // that is gone.
    tree.reset();
    EXPECT_EQ(element.GetCell(), nullptr);
    EXPECT_TRUE(element.IsOutsideItsPartition());
}

TEST_F(SpatialBinaryTreeTest, ChangingCellCountsKeepsFiledElements)
{
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    const TestElement& element = Add(tree, V3d(10, 10, 10), 1.0f);
    // New counts rebuild the cells: 8 * 8 = 64 leaves at depth 6 and 127 cells. The element is
    // filed again without help from the caller; its sphere, 9 to 11, fits a leaf spanning 0 to
    // 12.5 in x and z.
    tree.SetCellCounts(8, 1, 8);
    EXPECT_EQ(tree.GetNumCells(), 127u);
    ASSERT_TRUE(element.IsInPartition(tree));
    EXPECT_EQ(element.GetCell()->depth, 6);
    ExpectConsistent(tree);
}

TEST_F(SpatialBinaryTreeTest, ElementWithoutFiniteBoundsDoesNotResizeTheTree)
{
    SpatialBinaryTree tree(V3d(0, 0, 0), V3d(100, 100, 100), 2, 2);
    Add(tree, V3d(10, 10, 10), 1.0f);
    // Growing the box to hold an infinite radius or a NaN centre would leave it without usable
    // bounds for all the other elements. Both are kept at the root instead, and the counts must
    // still agree.
    const TestElement& huge = Add(tree, V3d(10, 10, 10), INFINITY);
    const TestElement& lost = Add(tree, V3d(NAN, 0, 0), 1.0f);
    EXPECT_EQ(tree.GetMax(), V3d(100, 100, 100));
    EXPECT_EQ(tree.GetCellIndex(*huge.GetCell()), 0u);
    EXPECT_EQ(tree.GetCellIndex(*lost.GetCell()), 0u);
    ExpectConsistent(tree);
}

} // namespace
