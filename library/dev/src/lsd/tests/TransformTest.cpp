/*
 * Checks how a transform joins its own place to that of a parent. One test turns a free node and
 * reads its position, Euler angles and heading back in degrees. The other attaches a child, moves
 * the parent, and detaches the child in both ways.
 */
#include "library/dev/src/lsd/Transform.h"

#include <gtest/gtest.h>

namespace {

void ExpectNear(const SPM::V3d& expected, const SPM::V3d& actual)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(TransformTest, EulerRotationKeepsThePositionOfAFreeNode)
{
    LSD::Transform transform;
    transform.SetPosition(1, 2, 3);
    transform.SetEulerRotation(0, 90, 0);
    ExpectNear(SPM::V3d(1, 2, 3), transform.GetWorldPosition());
    ExpectNear(SPM::V3d(0, 90, 0), transform.GetEulerAngles());
    EXPECT_NEAR(transform.GetHeading(), SPM::Mtx3::RotY(90).GetHeadingDegrees(), 1e-4f);
}

TEST(TransformTest, AttachFollowsTheParentAndDetachCanKeepTheWorldPlace)
{
    LSD::Transform parent;
    LSD::Transform child;
    parent.SetPosition(10, 0, 0);
    child.SetPosition(1, 0, 0);
    child.AttachTo(parent);
    EXPECT_EQ(parent.GetNode().GetFirstChild(), &child.GetNode());
    ExpectNear(SPM::V3d(11, 0, 0), child.GetWorldPosition());

    // The child moves with its parent once marked dirty by it.
    parent.SetPosition(20, 0, 0);
    ExpectNear(SPM::V3d(21, 0, 0), child.GetWorldPosition());

    // Detach(true) writes the world place into the local matrix: 1 under a parent at 20 becomes 21
    // with no parent.
    child.Detach(true);
    EXPECT_EQ(child.GetNode().GetParent(), nullptr);
    ExpectNear(SPM::V3d(21, 0, 0), child.GetWorldPosition());
    ExpectNear(SPM::V3d(21, 0, 0), child.GetLocalMatrix().pos);

    // Attaching keeps the local 21, so Detach(false), which leaves that value alone, ends at 21 in
    // the world again.
    child.AttachTo(parent);
    child.Detach(false);
    ExpectNear(SPM::V3d(21, 0, 0), child.GetWorldPosition());
    EXPECT_EQ(parent.GetNode().GetFirstChild(), nullptr);
}

} // namespace
