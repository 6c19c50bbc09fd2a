/*
 * Pins down the numeric behaviour of the vector, matrix and quaternion types: cut-offs, fallbacks
 * for degenerate input, tolerances, text forms and multiplication order. Rotations are checked by
 * building the same one in two ways, or by undoing it, and comparing within a tolerance; exact
 * comparison is kept for results that must be copied or set outright. Vectors are rows, so v * a *
 * b applies a first, and the tests of products, views and Euler angles rest on that. The tests
 * that draw random numbers reseed the shared generator first.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/testsupport/LogCapture.h"

using SPM::Mtx3;
using SPM::Mtx4x3;
using SPM::Quat;
using SPM::V2d;
using SPM::V3d;

namespace {

// Compares the raw bytes, so it tells an exact copy of an end point from a value that was computed
// and merely came out close. Unlike ==, it also separates 0 from -0.
bool BitEqual(const V3d& a, const V3d& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectNear(const V3d& expected, const V3d& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectNear(const Mtx3& expected, const Mtx3& actual, float tolerance = 1e-5f)
{
    ExpectNear(expected.right, actual.right, tolerance);
    ExpectNear(expected.up, actual.up, tolerance);
    ExpectNear(expected.at, actual.at, tolerance);
}

} // namespace

TEST(V3dTest, NormalizeThresholdsAndFallbacks)
{
    struct Row
    {
        V3d in;
        V3d normalize;
        V3d orZero;
    };
    // The columns differ only for the exact zero vector, where Normalize falls back to +z and
    // NormalizeOrZero stays at zero. A vector that is short but not zero becomes zero in both.
    const Row rows[] = {
        {V3d(0, 0, 0), V3d(0, 0, 1), V3d(0, 0, 0)},
        {V3d(0.005f, 0, 0), V3d(0, 0, 0), V3d(0, 0, 0)}, // squared length 2.5e-5: below the cut-off
        {V3d(3, 0, 4), V3d(0.6f, 0, 0.8f), V3d(0.6f, 0, 0.8f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in.ToString());
        V3d a = row.in;
        a.Normalize();
        ExpectNear(row.normalize, a);
        V3d b = row.in;
        b.NormalizeOrZero();
        ExpectNear(row.orZero, b);
    }
    V3d v(0.005f, 0, 0);
    v.Normalize();
    EXPECT_TRUE(v.IsZero());

    V3d f(6, 0, 8);
    // The returned length is the one before scaling, sqrt(36 + 64) = 10.
    EXPECT_NEAR(10.0f, f.NormalizeAndGetLength(), 1e-4f);
    ExpectNear(V3d(0.6f, 0, 0.8f), f);
}

TEST(V3dTest, LengthReadsZeroBelowOneHundredth)
{
    // The squared length 8.1e-5 is under 1e-4, so the result is exactly 0 and not 0.009.
    EXPECT_EQ(0.0f, V3d(0.009f, 0, 0).GetLength());
    EXPECT_NEAR(5.0f, V3d(3, 4, 0).GetLength(), 1e-4f);
    EXPECT_NEAR(5.0f, V3d::Distance(V3d(1, 1, 1), V3d(4, 5, 1)), 1e-4f);
    EXPECT_NEAR(0.2f, V3d(3, 4, 0).GetInverseLength(), 1e-6f);
}

TEST(V3dTest, LerpSnapsToTheEnds)
{
    const V3d a(0.1f, 0.2f, 0.3f);
    const V3d b(10.7f, -3.3f, 1.0f / 3.0f);
    // Plain interpolation would move x to 0.1 + 10.6 * 0.0001 = 0.10106, so bit equality proves
    // that a t this close to an end returns the end itself. Values of t outside 0 to 1 do the
    // same.
    EXPECT_TRUE(BitEqual(a, V3d::Lerp(a, b, 0.0001f)));
    EXPECT_TRUE(BitEqual(b, V3d::Lerp(a, b, 0.99995f)));
    EXPECT_TRUE(BitEqual(b, V3d::Lerp(a, b, 2.0f)));
    EXPECT_TRUE(BitEqual(a, V3d::Lerp(a, b, -1.0f)));
    // Without the clamp, t = 2 runs past b by the full distance from a, which is 2b - a.
    ExpectNear(b * 2.0f - a, V3d::LerpUnclamped(a, b, 2.0f));
    ExpectNear((a + b) * 0.5f, V3d::Lerp(a, b, 0.5f));

    const V2d c(1, 2), d(3, 4);
    EXPECT_EQ(c.x, V2d::Lerp(c, d, 0.0001f).x);
    EXPECT_EQ(d.y, V2d::Lerp(c, d, 0.99995f).y);
    EXPECT_FLOAT_EQ(5.0f, V2d::LerpUnclamped(c, d, 2.0f).x);
}

TEST(V3dTest, ToleranceComparisons)
{
    // The comparison is strict: a difference equal to the tolerance is already unequal.
    EXPECT_FALSE(V3d::IsEqual(V3d(0, 0, 0), V3d(0.1f, 0, 0), 0.1f));
    EXPECT_TRUE(V3d::IsEqual(V3d(0, 0, 0), V3d(0.09f, 0, 0), 0.1f));
    // Next to zero a purely relative tolerance would reject any difference, so 0.000005 passing
    // shows an absolute allowance as well.
    EXPECT_TRUE(V3d::IsRelativelyEqual(V3d(0, 0, 0), V3d(0.000005f, 0, 0)));
    EXPECT_FALSE(V3d::IsRelativelyEqual(V3d(1, 1, 1), V3d(1.00002f, 1, 1)));
    EXPECT_TRUE(V3d::IsRelativelyEqual(V3d(1, 1, 1), V3d(1.000005f, 1, 1)));
    EXPECT_TRUE(V2d(1, 2) == V2d(1.000005f, 2));
    EXPECT_TRUE(V2d(1, 2) != V2d(1.1f, 2));
}

TEST(V3dTest, SetFromString)
{
    struct Row
    {
        const char* text;
        bool ok;
        V3d expected;
    };
    // A bad component discards the whole string: "1 x 3" leaves 7 8 9 and not 1 8 9, although the
    // 1 was readable. Numbers after the third are ignored.
    const Row rows[] = {
        {"1 2 3", true, V3d(1, 2, 3)},
        {"1  2   3 4", true, V3d(1, 2, 3)},
        {" -1.5 2e2 0.25", true, V3d(-1.5f, 200, 0.25f)},
        {"1 x 3", false, V3d(7, 8, 9)},
        {"1\t2 3", false, V3d(7, 8, 9)}, // a tab is no separator
        {"4 5", true, V3d(4, 5, 9)},     // missing components keep their values
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A new capture for every row keeps the count to that row's messages: one error for a
        // rejected text and none for an accepted one.
        TST::LogCapture capture;
        V3d v(7, 8, 9);
        EXPECT_EQ(row.ok, v.SetFromString(row.text));
        EXPECT_EQ(row.expected, v);
        const std::string message = std::string("Invalid parameter value in vector reading: ") + row.text;
        EXPECT_EQ(row.ok ? 0 : 1, capture.Count(message, "ERROR", "Quarrow.SPM"));
    }
}

TEST(V3dTest, TextForms)
{
    EXPECT_EQ("1 2.5 -3", V3d(1, 2.5f, -3).ToString());
    EXPECT_EQ("(1,2.5,-3)", V3d(1, 2.5f, -3).ToBracketString());
    // Numbers carry six significant digits, so this form does not preserve every float exactly.
    EXPECT_EQ("0.333333 0 1e+06", V3d(1.0f / 3.0f, 0, 1e6f).ToString());
}

TEST(V3dTest, ComponentOperations)
{
    V3d v(5, -5, 0.5f);
    // Wrap takes the upper bound first, Clamp the lower. Wrapping jumps to the opposite bound and
    // carries no remainder over: 5 becomes -1 and -5 becomes 1.
    v.Wrap(1, -1);
    EXPECT_EQ(V3d(-1, 1, 0.5f), v);
    V3d c(5, -5, 0.5f);
    c.Clamp(-1, 1);
    EXPECT_EQ(V3d(1, -1, 0.5f), c);
    // Halves round upwards, towards plus infinity: -2.5 gives -2 and 2.5 gives 3.
    EXPECT_EQ(V3d(1, -2, 3), V3d(0.5f, -2.5f, 2.5f).GetRound());
    V3d m(1, 5, 3);
    m.Minimize(V3d(2, 4, 3));
    EXPECT_EQ(V3d(1, 4, 3), m);
    EXPECT_EQ(V3d(0, 0, 1), V3d::Cross(V3d(1, 0, 0), V3d(0, 1, 0)));
    ExpectNear(V3d(1, 0, 1), V3d::RemoveComponent(V3d(1, 2, 1), V3d(0, 1, 0)));
    EXPECT_EQ(V3d(2, 2, 2), V3d(4, 4, 4) / 2.0f);
    EXPECT_FALSE(V3d(1, NAN, 0).IsFinite());

    V3d angles;
    // The angles are in degrees; the second turns the direction towards +x and the first raises it
    // towards +y.
    angles.SetFromAngles(0, 90);
    ExpectNear(V3d(1, 0, 0), angles);
    angles.SetFromAngles(90, 0);
    ExpectNear(V3d(0, 1, 0), angles);
}

TEST(V3dTest, RandomComponentsFollowTheSharedGenerator)
{
    SYS::GetRndGenerator().Seed(5489);
    const V3d v = V3d::RandomScaled(2.0f);
    // Seeding again replays the same draws. The factor is 1 / 2^32, which brings a 32-bit draw
    // into the range from 0 up to but not including 1. x must use the first draw and y the second,
    // so the order of the calls is part of the result.
    SYS::GetRndGenerator().Seed(5489);
    const double first = SYS::GetRndGenerator().NextUInt32() * 2.3283064365386963e-10;
    const double second = SYS::GetRndGenerator().NextUInt32() * 2.3283064365386963e-10;
    EXPECT_FLOAT_EQ(float(2.0 * first), v.x);
    EXPECT_FLOAT_EQ(float(2.0 * second), v.y);
    SYS::GetRndGenerator().Seed(1);
    for (int i = 0; i < 100; ++i) {
        const V3d r = V3d::RandomBetween(-2, 3);
        EXPECT_TRUE(r.x >= -2 && r.x < 3 && r.y >= -2 && r.y < 3 && r.z >= -2 && r.z < 3);
    }
}

TEST(V2dTest, AnglesPerpendicularsAndNormalize)
{
    EXPECT_NEAR(90.0f, std::fabs(V2d::GetSignedAngle(V2d(1, 0), V2d(0, 1))), 1e-3f);
    // Swapping the arguments flips the sign; the line above leaves open which turn is positive.
    EXPECT_NEAR(-V2d::GetSignedAngle(V2d(1, 0), V2d(0, 1)), V2d::GetSignedAngle(V2d(0, 1), V2d(1, 0)), 1e-4f);
    // A vector below the length cut-off has no usable direction, and the angle is then exactly 0.
    EXPECT_EQ(0.0f, V2d::GetSignedAngle(V2d(0.001f, 0), V2d(0, 1)));
    const V2d p = V2d(0, 2).GetPerpendicularRight();
    EXPECT_NEAR(1.0f, p.x, 1e-5f);
    EXPECT_NEAR(0.0f, p.y, 1e-5f);
    const V2d z = V2d(0.001f, 0).GetNormalized();
    EXPECT_TRUE(z.IsZero());
    EXPECT_FLOAT_EQ(7.0f, V2d::ManhattanDistance(V2d(1, 1), V2d(4, -3)));
    // The sign follows a.y * b.x - a.x * b.y = 0 - 2, so a counter-clockwise turn from a to b is
    // negative.
    EXPECT_FLOAT_EQ(-2.0f, V2d::PerpDot(V2d(1, 0), V2d(0, 2)));
    const V2d q = 2.0f / V2d(4, 8);
    EXPECT_FLOAT_EQ(0.25f, q.y);
    const V2d a = V2d::FromAngle(90);
    EXPECT_NEAR(0.0f, a.x, 1e-6f);
    EXPECT_NEAR(1.0f, a.y, 1e-6f);
}

TEST(Mtx3Test, ProductsFollowRowVectors)
{
    // a * b applies a first: rotate by x then by z.
    const Mtx3 a = Mtx3::RotX(90);
    const Mtx3 b = Mtx3::RotZ(90);
    const V3d v(0, 1, 0);
    ExpectNear((v * a) * b, v * (a * b));
    Mtx3 c = b;
    // PreMultiply puts its argument on the left, so c becomes a * c and a is applied first.
    c.PreMultiply(a);
    ExpectNear(a * b, c);
    ExpectNear(V3d(1, 2, 3), Mtx3::RotY(37).InverseRotate(V3d(1, 2, 3) * Mtx3::RotY(37)));
}

TEST(Mtx3Test, InverseAndSingularFallback)
{
    // The matrix is triangular, so its determinant is the product of the diagonal, 2 * 3 * 4 = 24.
    Mtx3 m(V3d(2, 0, 0), V3d(1, 3, 0), V3d(0, 1, 4));
    ExpectNear(Mtx3::Identity(), m * m.GetInverse());
    const Mtx3 singular(V3d(1, 2, 3), V3d(0, 0, 0), V3d(4, 5, 6));
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::Identity(), singular.GetInverse()));
    const Mtx4x3 singular4(singular, V3d(1, 2, 3));
    // The fallback replaces the whole transform: the position (1, 2, 3) is dropped too, not
    // negated.
    const Mtx4x3 inverse = singular4.GetInverse();
    EXPECT_TRUE(Mtx4x3::IsRelativelyEqual(Mtx4x3::Identity(), inverse));
    EXPECT_FLOAT_EQ(24.0f, m.GetDeterminant());
}

TEST(Mtx3Test, EulerAnglesRoundTrip)
{
    const float cases[][3] = {{10, 20, 30}, {-170, 45, -60}, {179, -179, 80}, {0, 180, 0}, {-45, 90, 5}};
    for (const auto& angles : cases) {
        SCOPED_TRACE(::testing::Message() << angles[0] << " " << angles[1] << " " << angles[2]);
        Mtx3 m;
        m.SetFromEulerAngles(angles[0], angles[1], angles[2]);
        ExpectNear(Mtx3::RotX(angles[0]) * Mtx3::RotZ(angles[2]) * Mtx3::RotY(angles[1]), m);
        float x = 0, y = 0, z = 0;
        // The x and y angles may come back as a different set for the same rotation, so the
        // matrices are compared. Only z is compared directly: as the middle rotation it stays
        // between -90 and 90 in these cases and is unique there.
        m.GetEulerAnglesDegrees(&x, &y, &z);
        Mtx3 back;
        back.SetFromEulerAngles(x, y, z);
        ExpectNear(m, back, 1e-4f);
        EXPECT_NEAR(angles[2], z, 2e-3f);
    }
    float x = 1, y = 1, z = 0;
    // At z = 90 the x and y rotations act about the same axis and only their combination is
    // defined. y is set to exactly 0 and x takes the rest; the starting values of 1 show that both
    // are written.
    Mtx3::RotZ(90).GetEulerAnglesDegrees(&x, &y, &z);
    EXPECT_NEAR(0.0f, x, 1e-4f);
    EXPECT_EQ(0.0f, y);
    EXPECT_NEAR(90.0f, z, 1e-4f);
    Mtx3::RotZ(90).GetEulerAnglesDegrees(nullptr, nullptr, &z);
    EXPECT_NEAR(90.0f, z, 1e-4f);
}

TEST(Mtx3Test, Heading)
{
    EXPECT_EQ(180.0f, Mtx3::RotY(180).GetHeadingDegrees());
    // Half a turn either way is the same heading, reported as +180 and never -180.
    EXPECT_EQ(180.0f, Mtx3::RotY(-180).GetHeadingDegrees());
    EXPECT_NEAR(30.0f, Mtx3::RotY(30).GetHeadingDegrees(), 1e-4f);
    EXPECT_NEAR(-90.0f, Mtx3::RotY(-90).GetHeadingDegrees(), 1e-4f);
    EXPECT_EQ(0.0f, Mtx3::RotZ(90).GetHeadingDegrees());
}

TEST(Mtx3Test, ScaleAndOrthonormalize)
{
    Mtx3 m = Mtx3::RotY(30);
    m.right *= 2.0f;
    m.at *= 0.5f;
    // The scale is the length of each row, in the order right, up, at.
    ExpectNear(V3d(2, 1, 0.5f), m.GetScale(), 1e-4f);
    EXPECT_TRUE(m.IsNotUnitScale());
    EXPECT_FALSE(Mtx3::RotX(20).IsNotUnitScale());

    Mtx3 skew(V3d(2, 0.1f, 0), V3d(0.1f, 1, 0.05f), V3d(0, 0, 3));
    skew.Orthonormalize();
    EXPECT_NEAR(1.0f, skew.GetDeterminant(), 1e-4f);
    EXPECT_NEAR(0.0f, V3d::Dot(skew.right, skew.up), 1e-5f);

    Mtx3 look;
    // Neither input is of unit length, 5 and 3, yet the result must be a pure rotation.
    look.SetFromAtAndUp(V3d(0, 0, 5), V3d(0, 3, 0));
    ExpectNear(Mtx3::Identity(), look);
    look.SetFromAtAndUpReversed(V3d(0, 0, 5), V3d(0, 3, 0));
    ExpectNear(V3d(-1, 0, 0), look.right);
}

TEST(Mtx3Test, AxisAngleMatchesQuaternion)
{
    // The axis is not of unit length (squared length 5.25), so the matrix and the quaternion must
    // treat its length alike to agree.
    const V3d axis(1, 2, -0.5f);
    Mtx3 m;
    m.SetFromAxisAngle(axis, 70);
    Quat q;
    q.SetFromAxisAngle(axis, 70);
    ExpectNear(q.GetMatrix(), m);
    ExpectNear(Mtx3::RotX(25), Mtx3().SetFromAxisAngle(V3d(1, 0, 0), 25));
    ExpectNear(Mtx3::RotY(25), Mtx3().SetFromAxisAngle(V3d(0, 1, 0), 25));
    ExpectNear(Mtx3::RotZ(25), Mtx3().SetFromAxisAngle(V3d(0, 0, 1), 25));
    const V3d v(0.3f, -1, 2);
    ExpectNear(v * m, q.Rotate(v));
}

TEST(Mtx4x3Test, ProductInverseAndRigid)
{
    const Mtx4x3 a(Mtx3::RotY(30), V3d(1, 2, 3));
    const Mtx4x3 b(Mtx3::RotX(-50), V3d(-4, 0, 2));
    const V3d p(0.5f, 7, -1);
    ExpectNear((p * a) * b, p * (a * b), 1e-4f);
    Mtx4x3 c = a;
    c.PreMultiply(b);
    ExpectNear(p * (b * a), p * c, 1e-4f);
    ExpectNear(p, (p * a) * a.GetInverse(), 1e-4f);
    Mtx4x3 rigid = a;
    rigid.InvertRigid();
    ExpectNear(p, (p * a) * rigid, 1e-4f);
    // Row 3 is the position and column 2 its z.
    EXPECT_FLOAT_EQ(3.0f, a(3, 2));

    // The output starts with five entries to show that it is resized to the two inputs. The second
    // input is the origin, so it yields the translation alone.
    std::vector<V3d> out(5);
    Mtx4x3::TransformPoints({p, V3d()}, out, a);
    ASSERT_EQ(2u, out.size());
    ExpectNear(V3d(1, 2, 3), out[1]);
    EXPECT_TRUE(Mtx4x3::Zero().IsZero());
    EXPECT_FALSE(Mtx4x3::Identity().IsZero());
}

TEST(Mtx4x3Test, OrbitAndViewMatrix)
{
    Mtx4x3 orbit;
    orbit.SetOrbit(V3d(1, 2, 3), 0, 0, 10);
    ExpectNear(V3d(1, 2, -7), orbit.pos);
    // The camera space of a camera at (1, 2, -7) looking along +z.
    const Mtx4x3 view = Mtx4x3::BuildViewMatrix(orbit);
    ExpectNear(V3d(0, 0, 10), V3d(1, 2, 3) * view);
    // View space mirrors x: a point one unit towards world +x lands at -1, while y and depth keep
    // their sign.
    ExpectNear(V3d(-1, 0, 10), V3d(2, 2, 3) * view);
    ExpectNear(V3d(0, 1, 10), V3d(1, 3, 3) * view);
}

TEST(QuatTest, MatrixRoundTrip)
{
    // The half turns make w zero, where a conversion that divides by w would fail and another
    // component has to be used.
    const float cases[][3] = {{10, 20, 30}, {170, -80, 5}, {0, 180, 0}, {180, 0, 0}, {0, 0, 179}};
    for (const auto& angles : cases) {
        SCOPED_TRACE(::testing::Message() << angles[0] << " " << angles[1] << " " << angles[2]);
        Quat q;
        q.SetFromEulerAngles(angles[0], angles[1], angles[2]);
        Quat back;
        back.SetFromMatrix(q.GetMatrix());
        // q and -q are the same rotation and the conversion may return either, so the signs are
        // matched before comparing components.
        if (Quat::Dot(q, back) < 0)
            back.Negate();
        EXPECT_NEAR(q.x, back.x, 1e-4f);
        EXPECT_NEAR(q.y, back.y, 1e-4f);
        EXPECT_NEAR(q.z, back.z, 1e-4f);
        EXPECT_NEAR(q.w, back.w, 1e-4f);
    }
}

TEST(QuatTest, EulerOrderDiffersFromTheMatrixOrder)
{
    Quat q;
    q.SetFromEulerAngles(30, 40, 50);
    Quat qx, qy, qz;
    qx.SetFromAxisAngle(V3d(1, 0, 0), 30);
    qy.SetFromAxisAngle(V3d(0, 1, 0), 40);
    qz.SetFromAxisAngle(V3d(0, 0, 1), 50);
    // Here the factors are y, x, z, whereas the matrix setter multiplies x, z, y. The same three
    // angles give different rotations, so the two setters cannot replace each other.
    const Quat expected = qy * qx * qz;
    EXPECT_NEAR(expected.x, q.x, 1e-6f);
    EXPECT_NEAR(expected.w, q.w, 1e-6f);
    Mtx3 m;
    m.SetFromEulerAngles(30, 40, 50);
    EXPECT_GT(std::fabs(m.right.y - q.GetMatrix().right.y), 1e-3f);
}

TEST(QuatTest, Slerp)
{
    Quat a, b;
    a.SetFromAxisAngle(V3d(0, 1, 0), 0.001f);
    a = Quat::Identity();
    b.SetFromAxisAngle(V3d(0, 1, 0), 90);
    const Quat half = Quat::Slerp(a, b, 0.5f);
    Quat expected;
    expected.SetFromAxisAngle(V3d(0, 1, 0), 45);
    EXPECT_NEAR(expected.y, half.y, 1e-4f);
    EXPECT_NEAR(expected.w, half.w, 1e-4f);

    // Opposite quaternions are the same rotation: the result stays "from".
    const Quat from(0.5f, 0.5f, 0.5f, 0.5f);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const Quat r = Quat::Slerp(from, -from, t);
        EXPECT_NEAR(from.x, r.x, 1e-6f);
        EXPECT_NEAR(from.w, r.w, 1e-6f);
    }
    // Halfway between two rotations the normalized linear blend meets the slerp result by
    // symmetry, so the 45 degree value serves for both.
    const Quat n = Quat::NLerp(a, b, 0.5f);
    EXPECT_NEAR(1.0f, n.GetNorm(), 1e-4f);
    EXPECT_NEAR(expected.y, n.y, 1e-4f);
}

TEST(QuatTest, TwoVectorsAndAxisAngleFallbacks)
{
    Quat q;
    // Equal directions have a zero cross product and so no axis; a tiny y component stands in for
    // it, leaving the imaginary part nonzero.
    q.SetFromTwoVectors(V3d(1, 0, 0), V3d(1, 0, 0));
    EXPECT_EQ(0.0f, q.x);
    EXPECT_FLOAT_EQ(-0.000001f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(1.0f, q.w);

    q.SetFromTwoVectors(V3d(1, 0, 0), V3d(0, 1, 0));
    ExpectNear(V3d(0, 1, 0), q.Rotate(V3d(1, 0, 0)));
    Mtx3 m;
    m.SetFromTwoDirections(V3d(1, 0, 0), V3d(0, 0, 1));
    ExpectNear(V3d(0, 0, 1), V3d(1, 0, 0) * m);

    // A zero angle likewise keeps 1e-6 along the axis instead of a zero imaginary part.
    q.SetFromAxisAngle(V3d(0, 2, 0), 0);
    EXPECT_FLOAT_EQ(1e-6f, q.y);
    EXPECT_EQ(1.0f, q.w);
    EXPECT_TRUE(Quat(1, 2, 3, 4) == Quat(1.000001f, 2, 3, 4));
    EXPECT_TRUE(Quat(1, 2, 3, 4) != Quat(1, 2, 3, 4.0001f));
    // The squared norm is 1 + 4 + 9 + 16 = 30, so the inverse must divide by it; the conjugate
    // alone would give w = 30.
    const Quat inverse = Quat(1, 2, 3, 4).GetInverse() * Quat(1, 2, 3, 4);
    EXPECT_NEAR(1.0f, inverse.w, 1e-6f);
}

TEST(ConstantsTest, SharedInstances)
{
    EXPECT_EQ(&V3d::Zero(), &V3d::Zero());
    EXPECT_EQ(V3d(0, 1, 0), V3d::UnitY());
    EXPECT_EQ(V3d(0.01f, 0.01f, 0.01f), V3d::Hundredth());
    EXPECT_TRUE(Mtx3::Zero().IsZero());
    EXPECT_EQ(V3d(0, 0, 1), Mtx3::Identity().at);
    EXPECT_EQ(1.0f, Quat::Identity().w);
    EXPECT_EQ(0.0f, Quat::Zero().w);
    EXPECT_TRUE(V2d::Zero().IsZero());
    EXPECT_EQ(V3d(), Mtx4x3().pos);
    // A default quaternion is all zero and not the identity, so it must be set before it is used
    // as a rotation.
    EXPECT_EQ(0.0f, Quat().w);
}
