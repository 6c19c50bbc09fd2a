#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "library/dev/src/spm/MathUtils.h"

namespace SPM {

// A 3D point or direction of 32-bit floats, transformed as a row vector.
struct V3d
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    V3d() = default;
    V3d(float x, float y, float z) : x(x), y(y), z(z) {}

    static const V3d& Zero();
    static const V3d& UnitY();
    static const V3d& Hundredth();

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    V3d& operator+=(const V3d& o) { x += o.x; y += o.y; z += o.z; return *this; }
    V3d& operator-=(const V3d& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    V3d& operator+=(float s) { x += s; y += s; z += s; return *this; }
    V3d& operator-=(float s) { x -= s; y -= s; z -= s; return *this; }
    V3d& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    V3d& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    V3d& MultiplyComponents(const V3d& o) { x *= o.x; y *= o.y; z *= o.z; return *this; }
    V3d& DivideComponents(const V3d& o) { x /= o.x; y /= o.y; z /= o.z; return *this; }
    V3d& Negate() { x = -x; y = -y; z = -z; return *this; }
    V3d operator-() const { return V3d(-x, -y, -z); }
    V3d GetAbs() const { return V3d(std::fabs(x), std::fabs(y), std::fabs(z)); }

    V3d& Minimize(const V3d& o)
    {
        x = o.x < x ? o.x : x;
        y = o.y < y ? o.y : y;
        z = o.z < z ? o.z : z;
        return *this;
    }
    V3d& Maximize(const V3d& o)
    {
        x = o.x > x ? o.x : x;
        y = o.y > y ? o.y : y;
        z = o.z > z ? o.z : z;
        return *this;
    }
    V3d& Clamp(float lo, float hi)
    {
        x = std::fmin(std::fmax(x, lo), hi);
        y = std::fmin(std::fmax(y, lo), hi);
        z = std::fmin(std::fmax(z, lo), hi);
        return *this;
    }
    // A component above max becomes min, one below min becomes max.
    V3d& Wrap(float max, float min)
    {
        for (int i = 0; i < 3; ++i) {
            float& c = (*this)[i];
            if (c > max)
                c = min;
            else if (c < min)
                c = max;
        }
        return *this;
    }
    V3d GetFloor() const { return V3d(std::floor(x), std::floor(y), std::floor(z)); }
    V3d GetCeil() const { return V3d(std::ceil(x), std::ceil(y), std::ceil(z)); }
    V3d GetRound() const { return V3d(std::floor(x + 0.5f), std::floor(y + 0.5f), std::floor(z + 0.5f)); }

    float GetSquaredLength() const { return x * x + y * y + z * z; }
    // 0 when the length is below 0.01 (the inverse square root's cut-off).
    float GetLength() const
    {
        const float s = GetSquaredLength();
        return s * SYS::FastInvSqrt(s);
    }
    float GetInverseLength() const { return SYS::FastInvSqrt(GetSquaredLength()); }

    // Unit length; a vector with squared length up to 1e-12 becomes (0, 0, 1),
    // one between 1e-12 and 0.0001 becomes (0, 0, 0).
    V3d& Normalize()
    {
        const float s = GetSquaredLength();
        if (s > 1e-12f)
            return *this *= SYS::FastInvSqrt(s);
        x = 0.0f;
        y = 0.0f;
        z = 1.0f;
        return *this;
    }
    V3d& NormalizeOrZero()
    {
        const float s = GetSquaredLength();
        if (s > 1e-12f)
            return *this *= SYS::FastInvSqrt(s);
        x = y = z = 0.0f;
        return *this;
    }
    V3d& NormalizeFast() { return *this *= SYS::FastInvSqrt(GetSquaredLength()); }
    float NormalizeAndGetLength()
    {
        const float s = GetSquaredLength();
        const float inv = SYS::FastInvSqrt(s);
        *this *= inv;
        return s * inv;
    }
    V3d GetNormalized() const { V3d v(*this); return v.Normalize(); }
    V3d GetNormalizedFast() const { V3d v(*this); return v.NormalizeFast(); }

    bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool IsAllGreater(const V3d& o) const { return x > o.x && y > o.y && z > o.z; }

    // (cos pitch sin yaw, sin pitch, cos pitch cos yaw), angles in degrees.
    V3d& SetFromAngles(float pitch, float yaw);

    // Components drawn from the process-wide generator, x first.
    static V3d RandomScaled(float scale);
    static V3d RandomBetween(float a, float b);

    std::string ToString() const;
    std::string ToBracketString() const;
    // Three blank-separated numbers; on a bad number logs an error and keeps
    // the vector. Components the text does not give are left as they were.
    bool SetFromString(const std::string& text);

    static float Dot(const V3d& a, const V3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static V3d Cross(const V3d& a, const V3d& b)
    {
        return V3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float SquaredDistance(const V3d& a, const V3d& b)
    {
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        return dx * dx + dy * dy + dz * dz;
    }
    static float Distance(const V3d& a, const V3d& b)
    {
        const float d = SquaredDistance(a, b);
        return d * SYS::FastInvSqrt(d);
    }
    // The part of v orthogonal to the unit vector n.
    static V3d RemoveComponent(const V3d& v, const V3d& n)
    {
        const float d = Dot(v, n);
        return V3d(v.x - n.x * d, v.y - n.y * d, v.z - n.z * d);
    }
    // Snaps to a at t <= 0.0001 and to b at t >= 0.9999, so the ends are exact.
    static V3d Lerp(const V3d& a, const V3d& b, float t)
    {
        if (t <= 0.0001f)
            return a;
        if (t >= 0.9999f)
            return b;
        return LerpUnclamped(a, b, t);
    }
    static V3d LerpUnclamped(const V3d& a, const V3d& b, float t)
    {
        return V3d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    }
    static bool IsEqual(const V3d& a, const V3d& b, float tolerance)
    {
        return std::fabs(b.x - a.x) < tolerance && std::fabs(b.y - a.y) < tolerance &&
               std::fabs(b.z - a.z) < tolerance;
    }
    // Per component relative to a (see IsRelativelyEqualScalar).
    static bool IsRelativelyEqual(const V3d& a, const V3d& b)
    {
        return IsRelativelyEqualScalar(a.x, b.x) && IsRelativelyEqualScalar(a.y, b.y) &&
               IsRelativelyEqualScalar(a.z, b.z);
    }
};

inline V3d operator+(const V3d& a, const V3d& b) { return V3d(a.x + b.x, a.y + b.y, a.z + b.z); }
inline V3d operator-(const V3d& a, const V3d& b) { return V3d(a.x - b.x, a.y - b.y, a.z - b.z); }
inline V3d operator+(const V3d& a, float s) { return V3d(a.x + s, a.y + s, a.z + s); }
inline V3d operator-(const V3d& a, float s) { return V3d(a.x - s, a.y - s, a.z - s); }
inline V3d operator*(const V3d& a, float s) { return V3d(a.x * s, a.y * s, a.z * s); }
inline V3d operator*(float s, const V3d& a) { return V3d(a.x * s, a.y * s, a.z * s); }
inline V3d operator/(const V3d& a, float s) { return V3d(a.x / s, a.y / s, a.z / s); }
// Equal to the bit: a NaN read back equals what was sent, and -0 is not 0.
inline bool SameBits(const V3d& a, const V3d& b)
{
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0
           && std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}
inline V3d ComponentProduct(const V3d& a, const V3d& b) { return V3d(a.x * b.x, a.y * b.y, a.z * b.z); }
inline V3d ComponentQuotient(const V3d& a, const V3d& b) { return V3d(a.x / b.x, a.y / b.y, a.z / b.z); }
inline bool operator==(const V3d& a, const V3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const V3d& a, const V3d& b) { return !(a == b); }

} // namespace SPM
