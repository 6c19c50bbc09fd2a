#pragma once

#include <vector>

#include "library/dev/src/spm/Mtx3.h"

namespace SPM {

// A rotation (the Mtx3 rows right, up, at) followed by a translation row pos:
// the 4x4 matrix whose fourth column is (0, 0, 0, 1).
struct Mtx4x3 : Mtx3
{
    V3d pos;

    Mtx4x3() = default;
    Mtx4x3(const Mtx3& rotation, const V3d& pos) : Mtx3(rotation), pos(pos) {}
    explicit Mtx4x3(const V3d& pos) : pos(pos) {}
    // Rotation about an axis by an angle in degrees, no translation.
    Mtx4x3(const V3d& axis, float degrees);

    static const Mtx4x3& Identity();
    static const Mtx4x3& Zero();

    Mtx3& GetRotation() { return *this; }
    const Mtx3& GetRotation() const { return *this; }
    // Row 3 reads pos.
    V3d& Row(int r) { return (&right)[r]; }
    const V3d& Row(int r) const { return (&right)[r]; }
    float& operator()(int r, int c) { return Row(r)[c]; }
    float operator()(int r, int c) const { return Row(r)[c]; }

    // this = other * this.
    Mtx4x3& PreMultiply(const Mtx4x3& other);
    Mtx4x3& operator+=(const Mtx4x3& o)
    {
        Mtx3::operator+=(o);
        pos += o.pos;
        return *this;
    }
    Mtx4x3& operator*=(float s)
    {
        Mtx3::operator*=(s);
        pos *= s;
        return *this;
    }
    Mtx4x3& operator*=(const Mtx4x3& o);

    // A singular rotation gives the identity.
    Mtx4x3 GetInverse() const;
    Mtx4x3& Invert() { return *this = GetInverse(); }
    // Inverse of an orthonormal rotation with translation.
    Mtx4x3& InvertRigid();
    bool IsZero() const { return pos.IsZero() && Mtx3::IsZero(); }

    // Looks at target from the given distance: rotation RotX(pitch) * RotY(yaw).
    Mtx4x3& SetOrbit(const V3d& target, float pitch, float yaw, float distance);
    // The camera-space transform of a world transform.
    static Mtx4x3 BuildViewMatrix(const Mtx4x3& m);
    static void TransformPoints(const std::vector<V3d>& in, std::vector<V3d>& out, const Mtx4x3& m);

    static bool IsRelativelyEqual(const Mtx4x3& a, const Mtx4x3& b)
    {
        return V3d::IsRelativelyEqual(a.pos, b.pos) && Mtx3::IsRelativelyEqual(a, b);
    }
};

// Written as a sum of scaled rows, which compilers vectorize.
inline V3d operator*(const V3d& v, const Mtx4x3& m)
{
    return m.right * v.x + m.up * v.y + m.at * v.z + m.pos;
}

inline Mtx4x3 operator*(const Mtx4x3& a, const Mtx4x3& b)
{
    Mtx4x3 r;
    const Mtx3& rb = b;
    r.right = a.right * rb;
    r.up = a.up * rb;
    r.at = a.at * rb;
    r.pos = a.pos * b;
    return r;
}

inline Mtx4x3& Mtx4x3::operator*=(const Mtx4x3& o)
{
    return *this = *this * o;
}

inline Mtx4x3& Mtx4x3::PreMultiply(const Mtx4x3& other)
{
    const Mtx3& rotation = *this;
    pos = other.pos * rotation + pos;
    GetRotation() = static_cast<const Mtx3&>(other) * rotation;
    return *this;
}

inline Mtx4x3 operator+(const Mtx4x3& a, const Mtx4x3& b)
{
    Mtx4x3 r(a);
    return r += b;
}

inline Mtx4x3 operator*(const Mtx4x3& m, float s)
{
    Mtx4x3 r(m);
    return r *= s;
}

} // namespace SPM
