/*
 * Builds, inverts and applies row-vector transforms, where a point becomes v * rotation + pos, so
 * an inverse has to undo the translation in the inverted rotation's space.
 */
#include "library/dev/src/spm/Mtx4x3.h"

namespace SPM {

Mtx4x3::Mtx4x3(const V3d& axis, float degrees)
{
    SetFromAxisAngle(axis, degrees);
}

const Mtx4x3& Mtx4x3::Identity()
{
    static const Mtx4x3 identity;
    return identity;
}

const Mtx4x3& Mtx4x3::Zero()
{
    static const Mtx4x3 zero(Mtx3::Zero(), V3d::Zero());
    return zero;
}

Mtx4x3 Mtx4x3::GetInverse() const
{
    Mtx4x3 result;
    const float determinant = GetDeterminant();
    if (determinant != 0.0f) {
        result.GetRotation() = GetAdjugate() * (1.0f / determinant);
        result.pos = -(pos * result.GetRotation());
    }
    return result;
}

Mtx4x3& Mtx4x3::InvertRigid()
{
    // The rotation is transposed first because the new pos needs the inverted rotation; Transpose
    // leaves pos alone.
    Transpose();
    pos = -(pos * GetRotation());
    return *this;
}

Mtx4x3& Mtx4x3::SetOrbit(const V3d& target, float pitch, float yaw, float distance)
{
    GetRotation() = RotX(pitch) * RotY(yaw);
    // Reads the at row just set above: with an identity rotation, target at the origin and
    // distance 5, pos is (0, 0, -5).
    pos = target - at * distance;
    return *this;
}

Mtx4x3 Mtx4x3::BuildViewMatrix(const Mtx4x3& m)
{
    // The columns become -r, u and at, so view x is mirrored: for an identity m, the point (1, 0,
    // 0) maps to (-1, 0, 0).
    const V3d r = V3d::Cross(m.up, m.at).NormalizeFast();
    const V3d u = V3d::Cross(m.at, r).NormalizeFast();
    Mtx4x3 view;
    view.right = V3d(-r.x, u.x, m.at.x);
    view.up = V3d(-r.y, u.y, m.at.y);
    view.at = V3d(-r.z, u.z, m.at.z);
    view.pos = (-m.pos) * view.GetRotation();
    return view;
}

void Mtx4x3::TransformPoints(const std::vector<V3d>& in, std::vector<V3d>& out, const Mtx4x3& m)
{
    // Passing the same vector as in and out works, since each point is read before it is
    // overwritten.
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] * m;
}

} // namespace SPM
