/*
 * Checks the geometry of axis-aligned boxes, oriented boxes and spheres against values worked out
 * by hand. The setters turn sizes or corner points into a center, a half size and a bounding
 * sphere, and the queries for containment, bounds, corners and face normals are then tested on the
 * result. Comparisons are exact where the numbers are simple and use a tolerance where a root or a
 * rotation rounds. Zero and negative sizes are covered too, as their results are fixed behavior.
 */
#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Sphere.h"

namespace {

using SPM::V3d;

void ExpectNear(const V3d& actual, const V3d& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Takes the full size, not the half size. The box turns about its own center, so the given center
// is kept as it is.
CLN::OBox RotatedBox(const V3d& size, float degreesAboutY, const V3d& center)
{
    CLN::OBox box;
    box.SetFromSizeOrientationAndCenter(size, SPM::Mtx3::RotY(degreesAboutY), center);
    return box;
}

} // namespace

TEST(VolumeTest, DefaultBoxHoldsOnlyItsCenterAndSitsInsideAnythingAroundTheOrigin)
{
    const CLN::AABox box;
    // Started away from zero, so the test fails if GetAABB leaves them untouched.
    V3d min(1, 1, 1), max(1, 1, 1);
    box.GetAABB(min, max);
    EXPECT_EQ(min, V3d());
    EXPECT_EQ(max, V3d());
    EXPECT_EQ(box.GetBoundingSphere().GetRadius(), 0.0f);
    EXPECT_TRUE(box.Contains(V3d()));
    // Containment has no tolerance: even a millionth off the center is outside.
    EXPECT_FALSE(box.Contains(V3d(0.0f, 0.0f, 1e-6f)));

    const CLN::Sphere around(V3d(0.5f, 0.0f, 0.0f), 1.0f);
    const CLN::Sphere aside(V3d(5.0f, 0.0f, 0.0f), 1.0f);
    // The box is the single point at the origin. The first sphere spans x from -0.5 to 1.5 and
    // holds it; the second spans 4 to 6 and does not.
    EXPECT_TRUE(box.IsInside(around));
    EXPECT_FALSE(box.IsInside(aside));
}

TEST(VolumeTest, SettersKeepCenterHalfSizeAndBoundingRadius)
{
    CLN::AABox box;
    box.SetFromMinMax(V3d(-1, -2, -3), V3d(1, 2, 3));
    EXPECT_EQ(box.GetCenter(), V3d(0, 0, 0));
    EXPECT_EQ(box.GetHalfSize(), V3d(1, 2, 3));
    // The radius is the length of the half size: sqrt(1 + 4 + 9) = sqrt(14) = 3.7416574.
    EXPECT_NEAR(box.GetBoundingSphere().GetRadius(), 3.7416574f, 1e-5f);
    EXPECT_NEAR(box.GetBoundingSphere().GetSquareRadius(), 14.0f, 1e-4f);

    box.SetFromSizeAndCenter(V3d(2, 4, 6), V3d(1, 1, 1));
    EXPECT_EQ(box.GetCenter(), V3d(1, 1, 1));
    EXPECT_EQ(box.GetHalfSize(), V3d(1, 2, 3));

    // Half-size length about 0.0087: below the fast square root's cut-off.
    box.SetFromSizeAndCenter(V3d(0.01f, 0.01f, 0.01f), V3d());
    EXPECT_NEAR(box.GetHalfSize().x * 1.7320508f, 0.0087f, 1e-4f);
    // The radius is exactly 0 although the box has a size, so code that uses the bounding sphere
    // sees such a tiny box as a point.
    EXPECT_EQ(box.GetBoundingSphere().GetRadius(), 0.0f);

    CLN::Sphere sphere;
    sphere.Set(V3d(1, 2, 3), -2.0f);
    // The sign of the radius is kept, while its square is positive as usual.
    EXPECT_EQ(sphere.GetRadius(), -2.0f);
    EXPECT_EQ(sphere.GetSquareRadius(), 4.0f);
}

TEST(VolumeTest, NegativeSizesAreStoredAndComputedWith)
{
    CLN::AABox box;
    box.SetFromSizeAndCenter(V3d(-2, 2, 2), V3d());
    EXPECT_EQ(box.GetHalfSize(), V3d(-1, 1, 1));
    V3d min, max;
    box.GetAABB(min, max);
    // With a half size of -1 the bounds swap: min is 0 - (-1) = 1 and max is -1. No x lies between
    // them, so even the center is not contained.
    EXPECT_EQ(min.x, 1.0f);
    EXPECT_EQ(max.x, -1.0f);
    EXPECT_FALSE(box.Contains(V3d()));

    const CLN::OBox obox = RotatedBox(V3d(-2, 2, 2), 0.0f, V3d());
    EXPECT_FALSE(obox.Contains(V3d()));
}

TEST(VolumeTest, BoundaryPointsAreContained)
{
    CLN::AABox box;
    box.SetFromHalfSizeAndCenter(V3d(1, 2, 3), V3d(10, 0, 0));
    // A corner of the box: 10 + 1, 0 + 2 and 0 - 3. Points on the border count as inside.
    EXPECT_TRUE(box.Contains(V3d(11, 2, -3)));
    EXPECT_FALSE(box.Contains(V3d(11.001f, 0, 0)));

    const CLN::Sphere sphere(V3d(0, 0, 0), 2.0f);
    EXPECT_TRUE(sphere.Contains(V3d(0, -2, 0)));
    EXPECT_FALSE(sphere.Contains(V3d(0, -2.001f, 0)));

    const CLN::OBox obox = RotatedBox(V3d(2, 2, 4), 90.0f, V3d(0, 0, 0));
    // Turned a quarter about y: its 4-long axis now lies along x.
    EXPECT_TRUE(obox.Contains(V3d(2, 1, 1)));
    // Without the turn this point would be inside, as the half size along z was 2; after it, only
    // 1 is left.
    EXPECT_FALSE(obox.Contains(V3d(0, 0, 1.5f)));
}

TEST(VolumeTest, IsInsideComparesAxisAlignedBounds)
{
    CLN::AABox box;
    box.SetFromHalfSizeAndCenter(V3d(1, 1, 1), V3d());
    EXPECT_TRUE(box.IsInside(box));

    const CLN::Sphere sphere(V3d(), 1.0f);
    EXPECT_TRUE(sphere.IsInside(box)); // equal bounds count as inside
    // The sphere's bounds are the same cube from -1 to 1. The box's corners lie 1.732 from the
    // center, outside the sphere itself, which shows that only bounds are compared.
    EXPECT_TRUE(box.IsInside(sphere));

    const CLN::OBox turned = RotatedBox(V3d(2, 2, 2), 45.0f, V3d());
    EXPECT_FALSE(turned.IsInside(box)); // its bounds reach out to 1.414 along x and z
    EXPECT_TRUE(box.IsInside(turned));

    V3d min, max;
    turned.GetAABB(min, max);
    ExpectNear(min, V3d(-1.4142135f, -1, -1.4142135f));
    ExpectNear(max, V3d(1.4142135f, 1, 1.4142135f));
}

TEST(VolumeTest, CornersComeTopFourFirstInTheFixedOrder)
{
    CLN::AABox box;
    box.SetFromHalfSizeAndCenter(V3d(1, 2, 3), V3d(10, 20, 30));
    V3d corners[8];
    box.GetCorners(corners);
    // The first four corners have the higher z, 30 + 3 = 33, and the last four the lower, 27.
    // Within each group x and y go (low, low), (low, high), (high, high), (high, low).
    const V3d expected[8] = {V3d(9, 18, 33), V3d(9, 22, 33), V3d(11, 22, 33), V3d(11, 18, 33),
                             V3d(9, 18, 27), V3d(9, 22, 27), V3d(11, 22, 27), V3d(11, 18, 27)};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(corners[i], expected[i]);
    }

    V3d moved[8];
    CLN::GetBoxCorners(corners, V3d(-10, -20, -30), moved);
    // The offset is added to each corner: (9, 18, 33) becomes (-1, -2, 3).
    EXPECT_EQ(moved[0], V3d(-1, -2, 3));
    EXPECT_EQ(moved[7], V3d(1, -2, -3));

    // The oriented box with the identity orientation has the same corners.
    CLN::OBox obox;
    // This setter takes the full size, so (2, 4, 6) matches the half size (1, 2, 3) above. No
    // orientation is set, which leaves the identity.
    obox.SetFromSizeAndCenter(V3d(2, 4, 6), V3d(10, 20, 30));
    V3d ocorners[8];
    obox.GetCorners(ocorners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ocorners[i], expected[i]);
}

TEST(VolumeTest, FaceNormalsFollowTheOrientation)
{
    const V3d(&table)[6] = CLN::AABox::GetFaceNormals();
    EXPECT_EQ(table[0], V3d(0, 0, 1));
    EXPECT_EQ(table[1], V3d(-1, 0, 0));
    EXPECT_EQ(table[2], V3d(0, -1, 0));
    EXPECT_EQ(table[3], V3d(1, 0, 0));
    EXPECT_EQ(table[4], V3d(0, 1, 0));
    EXPECT_EQ(table[5], V3d(0, 0, -1));
    // A second call returns the same array, so callers share one table.
    EXPECT_EQ(&CLN::AABox::GetFaceNormals()[0], &table[0]);

    const CLN::OBox box = RotatedBox(V3d(1, 1, 1), 90.0f, V3d());
    V3d normals[6];
    box.GetFaceNormals(normals);
    const SPM::Mtx3& o = box.GetOrientation();
    // The order matches the fixed table, with at, right and up in place of z, x and y. Equality is
    // exact, so the normals must be the orientation's own axes or their negatives.
    EXPECT_EQ(normals[0], o.at);
    EXPECT_EQ(normals[1], -o.right);
    EXPECT_EQ(normals[2], -o.up);
    EXPECT_EQ(normals[3], o.right);
    EXPECT_EQ(normals[4], o.up);
    EXPECT_EQ(normals[5], -o.at);
}

TEST(VolumeTest, SettingSizeKeepsTheOrientation)
{
    CLN::OBox box = RotatedBox(V3d(1, 1, 1), 30.0f, V3d());
    const SPM::Mtx3 orientation = box.GetOrientation();
    box.SetFromSizeAndCenter(V3d(4, 4, 4), V3d(1, 0, 0));
    EXPECT_EQ(box.GetOrientation().right, orientation.right);
    EXPECT_EQ(box.GetHalfSize(), V3d(2, 2, 2));
    // The length of the half size (2, 2, 2) is sqrt(12) = 3.4641016.
    EXPECT_NEAR(box.GetBoundingSphere().GetRadius(), 3.4641016f, 1e-5f);
    EXPECT_EQ(box.GetCenter(), V3d(1, 0, 0));
}

TEST(VolumeTest, BothCopiesEqualTheOriginal)
{
    const CLN::OBox original = RotatedBox(V3d(1, 2, 3), 20.0f, V3d(4, 5, 6));
    for (const bool byAssignment : {false, true}) {
        SCOPED_TRACE(byAssignment);
        // Both calls return a new volume that the caller must free. The cast below checks that the
        // copy is still an oriented box behind the base pointer.
        const std::unique_ptr<CLN::Volume_ABC> copy(byAssignment ? original.CloneVolume() : original.Clone());
        const CLN::OBox* const box = dynamic_cast<const CLN::OBox*>(copy.get());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->GetCenter(), original.GetCenter());
        EXPECT_EQ(box->GetHalfSize(), original.GetHalfSize());
        EXPECT_EQ(box->GetOrientation().at, original.GetOrientation().at);
        EXPECT_EQ(box->GetBoundingSphere().GetSquareRadius(), original.GetBoundingSphere().GetSquareRadius());
    }

    const CLN::Sphere sphere(V3d(1, 2, 3), 4.0f);
    const std::unique_ptr<CLN::Volume_ABC> sphereCopy(sphere.CloneVolume());
    EXPECT_EQ(sphereCopy->GetCenter(), sphere.GetCenter());
    // A sphere serves as its own bounding sphere, and the copy must refer to itself rather than to
    // the original.
    EXPECT_EQ(&sphereCopy->GetBoundingSphere(), sphereCopy.get());
}
