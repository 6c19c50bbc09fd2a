/*
 * Converts between quaternions and matrices, axis-angle pairs, vector pairs and Euler angles, and
 * blends rotations. Rotate and GetMatrix agree under the row-vector convention, v * M, so the
 * signs in GetMatrix and SetFromMatrix must change together.
 */
#include "library/dev/src/spm/Quat.h"

namespace SPM {

const Quat& Quat::Identity()
{
    static const Quat identity(0.0f, 0.0f, 0.0f, 1.0f);
    return identity;
}

const Quat& Quat::Zero()
{
    static const Quat zero(0.0f, 0.0f, 0.0f, 0.0f);
    return zero;
}

Quat Quat::GetInverse() const
{
    // Dividing by the squared norm makes this hold for non-unit quaternions too; a null one gives
    // NaN components.
    return GetConjugate() * (1.0f / GetSquaredNorm());
}

V3d Quat::Rotate(const V3d& v) const
{
    return (*this * Quat(v, 0.0f) * GetInverse()).GetImaginary();
}

Mtx3 Quat::GetMatrix() const
{
    // Assumes a unit quaternion; unlike Rotate, nothing here divides out the norm.
    return Mtx3(V3d(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)),
                V3d(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)),
                V3d(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)));
}

Quat& Quat::SetFromMatrix(const Mtx3& m)
{
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f) {
        // Here s is 2w. A 90 degree turn about z has trace 1, so s is 1.414, w is 0.707 and z is 2
        // * 0.5 / 1.414 = 0.707.
        const float s = std::sqrt(trace + 1.0f);
        w = s / 2.0f;
        const float h = 0.5f / s;
        x = (m(1, 2) - m(2, 1)) * h;
        y = (m(2, 0) - m(0, 2)) * h;
        z = (m(0, 1) - m(1, 0)) * h;
        return *this;
    }
    // With w small or zero, dividing by it would lose precision, so the largest diagonal entry
    // picks the component to solve first. A half turn about x has diagonal (1, -1, -1): i is 0, s
    // is 2, x is 1 and w is 0.
    int i = 0;
    if (m(0, 0) < m(1, 1))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float q[3];
    const float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    q[i] = s / 2.0f;
    const float h = 0.5f / s;
    w = (m(j, k) - m(k, j)) * h;
    q[j] = (m(i, j) + m(j, i)) * h;
    q[k] = (m(i, k) + m(k, i)) * h;
    x = q[0];
    y = q[1];
    z = q[2];
    return *this;
}

Quat& Quat::SetFromAxisAngle(const V3d& axis, float degrees)
{
    const V3d n = axis.GetNormalizedFast();
    const float half = degrees / 2.0f;
    if (std::fabs(half) > 1e-6f) {
        const double radians = half * DegToRad;
        const float s = float(std::sin(radians));
        *this = Quat(n * s, float(std::cos(radians)));
    } else {
        *this = Quat(n * 1e-6f, float(std::cos(1.7453292e-8)));
    }
    return *this;
}

Quat& Quat::SetFromTwoVectors(const V3d& from, const V3d& to)
{
    V3d axis = V3d::Cross(from, to);
    const float angle = float(std::acos(double(V3d::Dot(from, to))) * RadToDeg);
    // Nearly parallel or opposite vectors leave the cross product too short to give an axis. The
    // substitute is perpendicular to from: (1, 0, 0) gives (0, -1, 0).
    if (axis.GetSquaredLength() < 1e-6f) {
        const V3d& f = from;
        axis = V3d(f.x * f.y - f.z * f.z, f.y * f.z - f.x * f.x, f.z * f.x - f.y * f.y);
    }
    return SetFromAxisAngle(axis, angle);
}

Quat& Quat::SetFromEulerAngles(float ax, float ay, float az)
{
    const double hx = ax * 0.5 * DegToRad, hy = ay * 0.5 * DegToRad, hz = az * 0.5 * DegToRad;
    const Quat qx(float(std::sin(hx)), 0.0f, 0.0f, float(std::cos(hx)));
    const Quat qy(0.0f, float(std::sin(hy)), 0.0f, float(std::cos(hy)));
    const Quat qz(0.0f, 0.0f, float(std::sin(hz)), float(std::cos(hz)));
    // Rotate applies the rightmost factor first, so the turns happen about z, then x, then y.
    return *this = qy * qx * qz;
}

Quat Quat::NLerp(const Quat& from, const Quat& to, float t)
{
    // q and -q are the same rotation, so flipping the sign takes the shorter arc. Without it,
    // halfway between q and -q would be a null quaternion, which Normalize cannot repair.
    const Quat target = Dot(from, to) < 0.0f ? -to : to;
    Quat result = from + (target - from) * t;
    return result.Normalize();
}

} // namespace SPM
