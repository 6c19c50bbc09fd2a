/*
 * Builds, inverts and takes apart 3x3 matrices whose rows are the directions right, up and at. The
 * builders fix one direction and derive the others by cross products, so the order of the steps
 * decides which input is kept exactly. Angles are in degrees unless a name says radians, and the
 * Euler getters undo the order x, z, y used by SetFromEulerAngles. GetScale and IsNotUnitScale
 * build on Orthonormalize and GetInverse.
 */
#include "library/dev/src/spm/Mtx3.h"

#include "library/dev/src/spm/Quat.h"

namespace SPM {

namespace {

void CosSin(float degrees, float& c, float& s)
{
    // Worked out in double and rounded once at the end, which keeps the float results close at
    // large angles.
    const double radians = degrees * DegToRad;
    c = float(std::cos(radians));
    s = float(std::sin(radians));
}

} // namespace

const Mtx3& Mtx3::Identity()
{
    static const Mtx3 identity;
    return identity;
}

const Mtx3& Mtx3::Zero()
{
    static const Mtx3 zero(V3d::Zero(), V3d::Zero(), V3d::Zero());
    return zero;
}

Mtx3 Mtx3::RotX(float degrees)
{
    float c, s;
    CosSin(degrees, c, s);
    return Mtx3(V3d(1.0f, 0.0f, 0.0f), V3d(0.0f, c, s), V3d(0.0f, -s, c));
}

Mtx3 Mtx3::RotY(float degrees)
{
    float c, s;
    CosSin(degrees, c, s);
    return Mtx3(V3d(c, 0.0f, -s), V3d(0.0f, 1.0f, 0.0f), V3d(s, 0.0f, c));
}

Mtx3 Mtx3::RotZ(float degrees)
{
    float c, s;
    CosSin(degrees, c, s);
    return Mtx3(V3d(c, s, 0.0f), V3d(-s, c, 0.0f), V3d(0.0f, 0.0f, 1.0f));
}

float Mtx3::GetDeterminant() const
{
    const Mtx3& m = *this;
    return m(0, 0) * m(1, 1) * m(2, 2) + m(0, 2) * m(1, 0) * m(2, 1) + m(0, 1) * m(1, 2) * m(2, 0) -
           m(2, 0) * m(1, 1) * m(0, 2) - m(1, 0) * m(2, 2) * m(0, 1) - m(2, 1) * m(0, 0) * m(1, 2);
}

Mtx3 Mtx3::GetAdjugate() const
{
    const Mtx3& m = *this;
    return Mtx3(V3d(m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1), m(2, 1) * m(0, 2) - m(2, 2) * m(0, 1),
                    m(1, 2) * m(0, 1) - m(1, 1) * m(0, 2)),
                V3d(m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2), m(2, 2) * m(0, 0) - m(2, 0) * m(0, 2),
                    m(1, 0) * m(0, 2) - m(1, 2) * m(0, 0)),
                V3d(m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0), m(2, 0) * m(0, 1) - m(2, 1) * m(0, 0),
                    m(1, 1) * m(0, 0) - m(1, 0) * m(0, 1)));
}

// Divides the adjugate by the determinant: diagonal (2, 4, 5) has determinant 40 and adjugate (20,
// 10, 8), giving (0.5, 0.25, 0.2). With a determinant of exactly zero the result is the default
// matrix, the one Identity() returns.
Mtx3 Mtx3::GetInverse() const
{
    Mtx3 result;
    const float determinant = GetDeterminant();
    if (determinant != 0.0f)
        result = GetAdjugate() * (1.0f / determinant);
    return result;
}

// Keeps the direction of right, takes from up only the plane it spans with right, and discards the
// old at. Rows right (2, 0, 0) and up (1, 3, 0) become (1, 0, 0) and (0, 1, 0), with at (0, 0, 1).
Mtx3& Mtx3::Orthonormalize()
{
    right.NormalizeFast();
    at = V3d::Cross(right, up).NormalizeFast();
    up = V3d::Cross(at, right);
    return *this;
}

Mtx3& Mtx3::SetFromAtAndUp(const V3d& atDirection, const V3d& upDirection)
{
    at = atDirection.GetNormalized();
    const V3d u = upDirection.GetNormalized();
    // at is kept and up only steers the roll. The two must not be parallel, or the cross product
    // has no direction.
    right = V3d::Cross(u, at).NormalizeFast();
    up = V3d::Cross(at, right);
    return *this;
}

Mtx3& Mtx3::SetFromAtAndUpReversed(const V3d& atDirection, const V3d& upDirection)
{
    at = atDirection.GetNormalized();
    const V3d u = upDirection.GetNormalized();
    // The swapped cross product negates right, and with it up: at (0, 0, 1) and up (0, 1, 0) give
    // right (-1, 0, 0) and up (0, -1, 0).
    right = V3d::Cross(at, u).NormalizeFast();
    up = V3d::Cross(at, right);
    return *this;
}

Mtx3& Mtx3::SetFromAxisAngleRadians(const V3d& axis, float radians)
{
    const V3d n = axis.GetNormalizedFast();
    const float c = float(std::cos(double(radians)));
    const float s = float(std::sin(double(radians)));
    // For the axis (1, 0, 0) the rows below reduce to those of RotX.
    const float t = 1.0f - c;
    right = V3d(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y);
    up = V3d(t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x);
    at = V3d(t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c);
    return *this;
}

Mtx3& Mtx3::SetFromAxisAngle(const V3d& axis, float degrees)
{
    return SetFromAxisAngleRadians(axis, DegreesToRadians(degrees));
}

Mtx3& Mtx3::SetFromEulerAngles(float x, float y, float z)
{
    return *this = RotX(x) * RotZ(z) * RotY(y);
}

// For a rotation, right.y is the sine of z and c its cosine; as c is not negative, z stays within
// -90 to 90. Null outputs are skipped.
void Mtx3::GetEulerAnglesDegrees(float* x, float* y, float* z) const
{
    const float c = FastSqrt(right.x * right.x + right.z * right.z);
    float ex, ey;
    // 2^-19: below it right is taken as vertical and y is folded into x.
    if (c > 1.9073486328125e-06f) {
        ex = -Atan2Degrees(at.y, up.y);
        ey = -Atan2Degrees(right.z, right.x);
    } else {
        // With right vertical, x and y turn about the same line and only their combination can be
        // recovered.
        ex = -Atan2Degrees(-up.z, at.z);
        ey = 0.0f;
    }
    if (x)
        *x = ex;
    if (y)
        *y = ey;
    if (z)
        *z = -Atan2Degrees(-right.y, c);
}

float Mtx3::GetHeadingDegrees() const
{
    const float c = FastSqrt(right.x * right.x + right.z * right.z);
    if (!(c > 1.9073486328125e-06f))
        return 0.0f;
    const float h = -Atan2Degrees(right.z, right.x);
    // Maps -180 to 180, so a half turn has one value: right (-1, 0, 0) gives 180.
    return h <= -180.0f ? h + 360.0f : h;
}

V3d Mtx3::GetScale() const
{
    Mtx3 rotation(*this);
    rotation.Orthonormalize();
    // Taking the rotation out leaves the scale in the row lengths, so a mirrored axis still
    // reports a positive value.
    const Mtx3 scale = *this * rotation.GetInverse();
    return V3d(scale.right.GetLength(), scale.up.GetLength(), scale.at.GetLength());
}

bool Mtx3::IsNotUnitScale() const
{
    const V3d s = GetScale();
    // Allows one percent per axis for rounding and the fast normalization.
    for (int i = 0; i < 3; ++i)
        if (s[i] > 1.01f || s[i] < 0.99f)
            return true;
    return false;
}

Mtx3& Mtx3::SetFromTwoDirections(const V3d& from, const V3d& to)
{
    Quat q;
    q.SetFromTwoVectors(from, to);
    return *this = q.GetMatrix();
}

} // namespace SPM
