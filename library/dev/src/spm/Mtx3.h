#pragma once

#include "library/dev/src/spm/V3d.h"

namespace SPM {

// A 3x3 matrix stored as three row vectors: right (image of x), up (image of
// y) and at (image of z, forward). Vectors are rows: v' = v * M.
struct Mtx3
{
    V3d right{1.0f, 0.0f, 0.0f};
    V3d up{0.0f, 1.0f, 0.0f};
    V3d at{0.0f, 0.0f, 1.0f};

    Mtx3() = default;
    Mtx3(const V3d& right, const V3d& up, const V3d& at) : right(right), up(up), at(at) {}

    static const Mtx3& Identity();
    static const Mtx3& Zero();

    V3d& Row(int r) { return (&right)[r]; }
    const V3d& Row(int r) const { return (&right)[r]; }
    float& operator()(int r, int c) { return Row(r)[c]; }
    float operator()(int r, int c) const { return Row(r)[c]; }

    // Rotations by an angle in degrees about one axis.
    static Mtx3 RotX(float degrees);
    static Mtx3 RotY(float degrees);
    static Mtx3 RotZ(float degrees);

    // this = a * this.
    Mtx3& PreMultiply(const Mtx3& a);
    Mtx3& operator+=(const Mtx3& o)
    {
        right += o.right;
        up += o.up;
        at += o.at;
        return *this;
    }
    Mtx3& operator*=(float s)
    {
        right *= s;
        up *= s;
        at *= s;
        return *this;
    }
    Mtx3& operator*=(const Mtx3& o);

    Mtx3 GetTransposed() const
    {
        return Mtx3(V3d(right.x, up.x, at.x), V3d(right.y, up.y, at.y), V3d(right.z, up.z, at.z));
    }
    Mtx3& Transpose() { return *this = GetTransposed(); }
    float GetDeterminant() const;
    Mtx3 GetAdjugate() const;
    // A singular matrix (determinant exactly 0) gives the identity.
    Mtx3 GetInverse() const;
    Mtx3& Invert() { return *this = GetInverse(); }
    bool IsZero() const { return right.IsZero() && up.IsZero() && at.IsZero(); }

    // Returns the rotation applied to v by the transpose.
    V3d InverseRotate(const V3d& v) const { return V3d(V3d::Dot(v, right), V3d::Dot(v, up), V3d::Dot(v, at)); }

    Mtx3& Orthonormalize();
    Mtx3& SetFromAtAndUp(const V3d& at, const V3d& up);
    Mtx3& SetFromAtAndUpReversed(const V3d& at, const V3d& up);
    Mtx3& SetFromAxisAngleRadians(const V3d& axis, float radians);
    Mtx3& SetFromAxisAngle(const V3d& axis, float degrees);
    // RotX(x) * RotZ(z) * RotY(y).
    Mtx3& SetFromEulerAngles(float x, float y, float z);
    // Inverse of SetFromEulerAngles; null outputs are skipped.
    void GetEulerAnglesDegrees(float* x, float* y, float* z) const;
    // Heading about the vertical axis in (-180, 180].
    float GetHeadingDegrees() const;
    V3d GetScale() const;
    bool IsNotUnitScale() const;
    Mtx3& SetFromTwoDirections(const V3d& from, const V3d& to);

    static bool IsRelativelyEqual(const Mtx3& a, const Mtx3& b)
    {
        return V3d::IsRelativelyEqual(a.right, b.right) && V3d::IsRelativelyEqual(a.up, b.up) &&
               V3d::IsRelativelyEqual(a.at, b.at);
    }
};

// Written as a sum of scaled rows, which compilers vectorize.
inline V3d operator*(const V3d& v, const Mtx3& m)
{
    return m.right * v.x + m.up * v.y + m.at * v.z;
}

inline Mtx3 operator*(const Mtx3& a, const Mtx3& b)
{
    return Mtx3(a.right * b, a.up * b, a.at * b);
}

inline Mtx3& Mtx3::operator*=(const Mtx3& o)
{
    return *this = *this * o;
}

inline Mtx3& Mtx3::PreMultiply(const Mtx3& a)
{
    return *this = a * *this;
}

inline Mtx3 operator*(const Mtx3& m, float s)
{
    Mtx3 r(m);
    return r *= s;
}

} // namespace SPM
