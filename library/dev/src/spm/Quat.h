#pragma once

#include "library/dev/src/spm/Mtx3.h"

namespace SPM {

// A quaternion (x, y, z imaginary, w real); a rotation by angle a about the
// unit axis n is (n sin(a/2), cos(a/2)).
struct Quat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Quat() = default;
    Quat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    Quat(const V3d& imaginary, float real) : x(imaginary.x), y(imaginary.y), z(imaginary.z), w(real) {}

    static const Quat& Identity();
    static const Quat& Zero();

    V3d GetImaginary() const { return V3d(x, y, z); }

    Quat& operator+=(const Quat& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Quat& operator-=(const Quat& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Quat& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quat& operator/=(float s) { return *this *= 1.0f / s; }
    Quat& operator*=(const Quat& q);
    Quat& Negate() { x = -x; y = -y; z = -z; w = -w; return *this; }
    Quat operator-() const { return Quat(-x, -y, -z, -w); }
    Quat GetConjugate() const { return Quat(-x, -y, -z, w); }

    static float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float GetSquaredNorm() const { return x * x + y * y + z * z + w * w; }
    float GetNorm() const
    {
        const float n = GetSquaredNorm();
        return n * SYS::FastInvSqrt(n);
    }
    // No fallback: a (near) null quaternion becomes null.
    Quat& Normalize() { return *this *= SYS::FastInvSqrt(GetSquaredNorm()); }
    Quat GetInverse() const;
    V3d Rotate(const V3d& v) const;

    Mtx3 GetMatrix() const;
    Quat& SetFromMatrix(const Mtx3& m);
    Quat& SetFromAxisAngle(const V3d& axis, float degrees);
    // From and to are unit vectors.
    Quat& SetFromTwoVectors(const V3d& from, const V3d& to);
    // qY * qX * qZ (not the matrix order RotX * RotZ * RotY).
    Quat& SetFromEulerAngles(float x, float y, float z);

    // Not renormalized.
    static Quat Slerp(const Quat& from, const Quat& to, float t);
    static Quat NLerp(const Quat& from, const Quat& to, float t);
};

inline Quat operator+(const Quat& a, const Quat& b) { return Quat(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quat operator-(const Quat& a, const Quat& b) { return Quat(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quat operator*(const Quat& q, float s) { return Quat(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quat operator*(float s, const Quat& q) { return q * s; }
inline Quat operator/(const Quat& q, float s) { return q * (1.0f / s); }

// Hamilton product.
inline Quat operator*(const Quat& p, const Quat& q)
{
    return Quat(p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y), p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z),
                p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x), p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z));
}

inline Quat& Quat::operator*=(const Quat& q)
{
    return *this = *this * q;
}

// w exactly, the imaginary part relatively.
inline bool operator==(const Quat& a, const Quat& b)
{
    return a.w == b.w && V3d::IsRelativelyEqual(a.GetImaginary(), b.GetImaginary());
}
inline bool operator!=(const Quat& a, const Quat& b) { return !(a == b); }

// Inline: animation blending calls it per bone and per frame.
inline Quat Quat::Slerp(const Quat& from, const Quat& to, float t)
{
    float d = Dot(from, to);
    d = d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d);
    float sign = 1.0f;
    if (d < 0.0f) {
        sign = -1.0f;
        d = -d;
    }
    float w0, w1;
    if (d >= 0.9999f) {
        w0 = 1.0f - t;
        w1 = t;
    } else {
        // 1 - d^2 stays above 0.0001 here, above the inverse square root's cut-off.
        // The angle acos(d) (= atan2(s, d) for d in [0, 1)) stays in radians:
        // a detour through degrees only adds rounding.
        const float s = FastSqrt(1.0f - d * d);
        const float theta = std::acos(d);
        const float inv = 1.0f / s;
        w0 = std::sin((1.0f - t) * theta) * inv;
        w1 = std::sin(t * theta) * inv;
    }
    w1 *= sign;
    return Quat(from.x * w0 + to.x * w1, from.y * w0 + to.y * w1, from.z * w0 + to.z * w1, from.w * w0 + to.w * w1);
}

} // namespace SPM
