/*
 * Checks a scene tree node that caches its world matrix and recomputes it on demand. Changing a
 * local matrix marks the node and its descendants dirty; reading a world matrix then cleans the
 * dirty ancestors first and signals each node it recomputes. The other tests cover the linked list
 * of children: its order, removal, moves between parents, and what is left of the links after a
 * node is destroyed, copied or reset.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/testsupport/LogCapture.h"

using SPM::Mtx4x3;
using SPM::TNode;
using SPM::V3d;

namespace {

Mtx4x3 Translation(float x, float y, float z)
{
    return Mtx4x3(V3d(x, y, z));
}

// Follows the sibling links from the first child, so the result shows the list in its stored
// order.
std::vector<TNode*> Children(const TNode& node)
{
    std::vector<TNode*> list;
    for (TNode* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        list.push_back(child);
    return list;
}

const char* const removeWarning = "Trying to remove child from TNode without children";

} // namespace

TEST(TNodeTest, WorldPositionsAndIgnoreParent)
{
    TNode root, a, b;
    a.SetParent(&root);
    b.SetParent(&a);
    a.SetLocalMatrix(Translation(1, 0, 0));
    b.SetLocalMatrix(Translation(0, 2, 0));
    EXPECT_EQ(V3d(1, 2, 0), b.GetWorldMatrix().pos);

    // The root still has the identity matrix, so ignoring it changes nothing for a, and b still
    // follows a. Once b ignores its own parent too, its local offset (0, 2, 0) is all that
    // remains.
    a.SetIgnoreParentTransform(true);
    EXPECT_EQ(V3d(1, 0, 0), a.GetWorldMatrix().pos);
    EXPECT_EQ(V3d(1, 2, 0), b.GetWorldMatrix().pos);
    b.SetIgnoreParentTransform(true);
    EXPECT_EQ(V3d(0, 2, 0), b.GetWorldMatrix().pos);

    // Rotation of the parent applies to the child's offset.
    TNode p, c;
    c.SetParent(&p);
    // The turn by 90 degrees about Z takes the child's offset (1, 0, 0) to (0, 1, 0); adding the
    // parent's position gives (5, 1, 0).
    p.SetLocalMatrix(Mtx4x3(SPM::Mtx3::RotZ(90), V3d(5, 0, 0)));
    c.SetLocalPosition(V3d(1, 0, 0));
    const V3d w = c.GetWorldMatrix().pos;
    EXPECT_NEAR(5.0f, w.x, 1e-5f);
    EXPECT_NEAR(1.0f, w.y, 1e-5f);
}

TEST(TNodeTest, InvalidationAndSignalOrder)
{
    TNode root, a, b;
    a.SetParent(&root);
    b.SetParent(&a);
    std::vector<std::string> fired;
    root.ConnectOnChange([&] { fired.push_back("root"); });
    a.ConnectOnChange([&] { fired.push_back("a"); });
    b.ConnectOnChange([&] { fired.push_back("b"); });

    b.GetWorldMatrix();
    // A child's world matrix needs its parent's, so the signals come from the root downwards. The
    // second read finds nothing dirty and signals nothing.
    EXPECT_EQ((std::vector<std::string>{"root", "a", "b"}), fired);
    fired.clear();
    b.GetWorldMatrix();
    EXPECT_TRUE(fired.empty());

    // The setter dirties the whole subtree at once but does not signal; the three entries checked
    // below come from the later read, one for each node.
    root.SetLocalMatrix(Translation(0, 0, 3));
    EXPECT_TRUE(root.IsDirty());
    EXPECT_TRUE(a.IsDirty());
    EXPECT_TRUE(b.IsDirty());
    EXPECT_EQ(V3d(0, 0, 3), b.GetWorldMatrix().pos);
    EXPECT_EQ((std::vector<std::string>{"root", "a", "b"}), fired);

    // Reading a only cleans a and its ancestors.
    a.SetLocalPosition(V3d(1, 0, 0));
    fired.clear();
    a.GetWorldMatrix();
    EXPECT_EQ((std::vector<std::string>{"a"}), fired);
    EXPECT_TRUE(b.IsDirty());
}

TEST(TNodeTest, SubscriberCalledOncePerRecompute)
{
    TNode node;
    int calls = 0;
    const boost::signals2::connection connection = node.ConnectOnChange([&] { ++calls; });
    node.GetWorldMatrix();
    node.GetWorldMatrix();
    EXPECT_EQ(1, calls);
    connection.disconnect();
    // The node has to be dirtied again here, or the unchanged count would prove nothing about the
    // disconnect.
    node.SetLocalPosition(V3d(1, 1, 1));
    node.GetWorldMatrix();
    EXPECT_EQ(1, calls);

    // Clear drops the signal and its subscribers.
    node.ConnectOnChange([&] { ++calls; });
    node.Clear();
    node.GetWorldMatrix();
    EXPECT_EQ(1, calls);
}

TEST(TNodeTest, ChildListIsNewestFirstAndRemoval)
{
    TNode parent, c1, c2, c3;
    c1.SetParent(&parent);
    c2.SetParent(&parent);
    c3.SetParent(&parent);
    // Each new child goes to the head of the list, so the last one attached comes first.
    EXPECT_EQ((std::vector<TNode*>{&c3, &c2, &c1}), Children(parent));

    // Takes a node from the middle, which needs the link from c3 to be joined to c1. The removed
    // node comes out without parent or sibling and dirty, since its world matrix no longer depends
    // on the old parent.
    parent.RemoveChild(&c2);
    EXPECT_EQ((std::vector<TNode*>{&c3, &c1}), Children(parent));
    EXPECT_EQ(nullptr, c2.GetParent());
    EXPECT_EQ(nullptr, c2.GetNextSibling());
    EXPECT_TRUE(c2.IsDirty());

    // A node that is not in the list loses its links; the list stays.
    TNode stranger, other;
    stranger.SetParent(&other);
    parent.RemoveChild(&stranger);
    EXPECT_EQ((std::vector<TNode*>{&c3, &c1}), Children(parent));
    EXPECT_EQ(nullptr, stranger.GetParent());

    c3.SetParent(&c1); // moves between parents
    EXPECT_EQ((std::vector<TNode*>{&c1}), Children(parent));
    EXPECT_EQ((std::vector<TNode*>{&c3}), Children(c1));
    c1.Detach();
    EXPECT_TRUE(Children(parent).empty());
}

TEST(TNodeTest, RemoveChildWithoutChildrenWarns)
{
    TST::LogCapture capture;
    TNode parent, other, child;
    child.SetParent(&other);
    // With an empty child list the call warns and returns early, so the child keeps its real
    // parent. This differs from a list that has children but not this one, where the node does
    // lose its parent.
    parent.RemoveChild(&child);
    EXPECT_EQ(1, capture.Count(removeWarning, "WARN", "Quarrow.SPM"));
    EXPECT_EQ(&other, child.GetParent());
    const TST::LogEntry* entry = capture.Find(removeWarning);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("TNode", entry->source);
    // The line the entry reports is compared as well, so a change that alters it has to update
    // this number.
    EXPECT_EQ(212, entry->line);
}

TEST(TNodeTest, DestroyingAParentLeavesDirtyRoots)
{
    TNode c1, c2;
    {
        TNode parent;
        c1.SetParent(&parent);
        c2.SetParent(&parent);
        // Both children are read first so that they are clean; the dirty flags checked at the end
        // can then come only from the parent's destruction.
        c1.GetWorldMatrix();
        c2.GetWorldMatrix();
    }
    EXPECT_EQ(nullptr, c1.GetParent());
    EXPECT_EQ(nullptr, c2.GetParent());
    EXPECT_EQ(nullptr, c1.GetNextSibling());
    EXPECT_EQ(nullptr, c2.GetNextSibling());
    EXPECT_TRUE(c1.IsDirty());
    EXPECT_TRUE(c2.IsDirty());
}

TEST(TNodeTest, ClearingACopyLeavesTheSourcesChildren)
{
    TST::LogCapture capture;
    TNode grandParent, source, c1, c2;
    source.SetParent(&grandParent);
    c1.SetParent(&source);
    c2.SetParent(&source);
    {
        // The copy takes over the parent pointer of its source. When it and the assigned node are
        // destroyed, the children must still belong to the source, the grandparent must still list
        // the source alone, and no removal warning may appear.
        TNode copy(source);
        EXPECT_TRUE(copy.IsDirty());
        EXPECT_EQ(&grandParent, copy.GetParent());
        TNode assigned;
        assigned = source;
    }
    EXPECT_EQ((std::vector<TNode*>{&c2, &c1}), Children(source));
    EXPECT_EQ(&source, c1.GetParent());
    EXPECT_EQ((std::vector<TNode*>{&source}), Children(grandParent));
    EXPECT_EQ(0, capture.Count(removeWarning));
}

TEST(TNodeTest, ResetRestoresIdentity)
{
    TNode parent, node;
    node.SetParent(&parent);
    node.SetLocalPosition(V3d(1, 2, 3));
    EXPECT_TRUE(node.Reset());
    EXPECT_EQ(nullptr, node.GetParent());
    EXPECT_EQ(V3d(), node.GetLocalMatrix().pos);
    EXPECT_EQ(V3d(), node.GetWorldMatrix().pos);
    // Clearing the parent of a node that has none is allowed and changes nothing.
    node.SetParent(nullptr);
    EXPECT_EQ(nullptr, node.GetParent());
}
