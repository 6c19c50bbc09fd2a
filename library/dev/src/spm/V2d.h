/*
 * Provides 2D vector arithmetic, comparison, interpolation and measurement, mostly inline.
 * Compound operators change the vector and return it for chaining, while the free operators return
 * new values. Lengths and distances go through SYS::FastInvSqrt, so their precision is that of
 * this function, and the normalizing methods build on the same length.
 */
#pragma once

#include <cmath>

#include "library/dev/src/spm/MathUtils.h"

namespace SPM {

// A 2D point or direction of 32-bit floats.
struct V2d
{
    float x = 0.0f;
    float y = 0.0f;

    V2d() = default;
    V2d(float x, float y) : x(x), y(y) {}

    static const V2d& Zero();
    // (cos a, sin a), a in degrees.
    static V2d FromAngle(float degrees);

    V2d& operator+=(const V2d& o) { x += o.x; y += o.y; return *this; }
    V2d& operator-=(const V2d& o) { x -= o.x; y -= o.y; return *this; }
    V2d& operator+=(float s) { x += s; y += s; return *this; }
    V2d& operator-=(float s) { x -= s; y -= s; return *this; }
    V2d& operator*=(float s) { x *= s; y *= s; return *this; }
    // Multiplies by one reciprocal instead of dividing twice, so the last bit can differ from a
    // true division. Nothing guards against s = 0.
    V2d& operator/=(float s) { const float inv = 1.0f / s; x *= inv; y *= inv; return *this; }
    V2d& MultiplyComponents(const V2d& o) { x *= o.x; y *= o.y; return *this; }
    V2d& DivideComponents(const V2d& o) { x /= o.x; y /= o.y; return *this; }
    V2d& Negate() { x = -x; y = -y; return *this; }
    V2d operator-() const { return V2d(-x, -y); }
    V2d GetAbs() const { return V2d(std::fabs(x), std::fabs(y)); }

    // std::fmin and std::fmax pass over a NaN when the other operand is a number.
    V2d& Minimize(const V2d& o) { x = std::fmin(x, o.x); y = std::fmin(y, o.y); return *this; }
    V2d& Maximize(const V2d& o) { x = std::fmax(x, o.x); y = std::fmax(y, o.y); return *this; }
    V2d GetFloor() const { return V2d(std::floor(x), std::floor(y)); }
    V2d GetCeil() const { return V2d(std::ceil(x), std::ceil(y)); }
    // Halves go up, towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2, where std::round
    // would give -3.
    V2d GetRound() const { return V2d(std::floor(x + 0.5f), std::floor(y + 0.5f)); }

    float GetSquaredLength() const { return x * x + y * y; }
    // Uses s * (1 / sqrt(s)) = sqrt(s): for (3, 4), 25 * 0.2 = 5.
    float GetLength() const
    {
        const float s = GetSquaredLength();
        return s * SYS::FastInvSqrt(s);
    }
    // A vector whose length reads 0 (below 0.01) becomes (0, 0) instead of
    // being divided by zero.
    V2d& Normalize();
    V2d GetNormalized() const { V2d v(*this); return v.Normalize(); }
    // (y, -x) and (-y, x), normalized.
    V2d GetPerpendicularRight() const { return V2d(y, -x).Normalize(); }
    // For (2, 0) this gives (0, 1), while the right-hand one gives (0, -1).
    V2d GetPerpendicularLeft() const { return V2d(-y, x).Normalize(); }

    float GetMinComponent() const { return std::fmin(x, y); }
    float GetMaxComponent() const { return std::fmax(x, y); }
    // An exact test, unlike operator==: a component of 0.00001 already makes it false.
    bool IsZero() const { return x == 0.0f && y == 0.0f; }

    static float Dot(const V2d& a, const V2d& b) { return a.x * b.x + a.y * b.y; }
    // This is the usual cross product with its sign turned: a = (1, 0) and b = (0, 1) give -1.
    // GetSignedAngle makes the same comparison, so a positive value here goes with a negative
    // angle there.
    static float PerpDot(const V2d& a, const V2d& b) { return a.y * b.x - a.x * b.y; }
    static float SquaredDistance(const V2d& a, const V2d& b)
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        return dx * dx + dy * dy;
    }
    static float Distance(const V2d& a, const V2d& b)
    {
        const float d = SquaredDistance(a, b);
        return d * SYS::FastInvSqrt(d);
    }
    static float ManhattanDistance(const V2d& a, const V2d& b) { return std::fabs(b.x - a.x) + std::fabs(b.y - a.y); }
    // Snaps to a at t <= 0.0001 and to b at t >= 0.9999, so the ends are exact.
    static V2d Lerp(const V2d& a, const V2d& b, float t)
    {
        if (t <= 0.0001f)
            return a;
        if (t >= 0.9999f)
            return b;
        return V2d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    // Extrapolates when t lies outside 0 to 1: from (0, 0) to (10, 0), t = 1.5 gives (15, 0).
    static V2d LerpUnclamped(const V2d& a, const V2d& b, float t)
    {
        return V2d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    static bool IsRelativelyEqual(const V2d& a, const V2d& b)
    {
        return IsRelativelyEqualScalar(a.x, b.x) && IsRelativelyEqualScalar(a.y, b.y);
    }
    // Signed angle in degrees from a to b; 0 when either is (almost) null.
    static float GetSignedAngle(const V2d& a, const V2d& b);

    // Both components must pass in these four tests, so one is not the negation of another: (1, 5)
    // against (3, 3) is neither all greater nor all less.
    bool IsAllGreater(const V2d& o) const { return x > o.x && y > o.y; }
    bool IsAllGreaterOrEqual(const V2d& o) const { return x >= o.x && y >= o.y; }
    bool IsAllLess(const V2d& o) const { return x < o.x && y < o.y; }
    bool IsAllLessOrEqual(const V2d& o) const { return x <= o.x && y <= o.y; }
};

inline V2d operator+(const V2d& a, const V2d& b) { return V2d(a.x + b.x, a.y + b.y); }
inline V2d operator-(const V2d& a, const V2d& b) { return V2d(a.x - b.x, a.y - b.y); }
inline V2d operator+(const V2d& a, float s) { return V2d(a.x + s, a.y + s); }
inline V2d operator-(const V2d& a, float s) { return V2d(a.x - s, a.y - s); }
inline V2d operator*(const V2d& a, float s) { return V2d(a.x * s, a.y * s); }
inline V2d operator*(float s, const V2d& a) { return V2d(a.x * s, a.y * s); }
inline V2d operator/(const V2d& a, float s) { const float inv = 1.0f / s; return V2d(a.x * inv, a.y * inv); }
// Divides s by each component in turn: 6 / (2, 3) gives (3, 2).
inline V2d operator/(float s, const V2d& a) { return V2d(s / a.x, s / a.y); }
// A named function, since operator* here takes a vector and a scalar, not two vectors.
inline V2d ComponentProduct(const V2d& a, const V2d& b) { return V2d(a.x * b.x, a.y * b.y); }
inline V2d ComponentQuotient(const V2d& a, const V2d& b) { return V2d(a.x / b.x, a.y / b.y); }
// Equality of 2D vectors is relative (see IsRelativelyEqual).
inline bool operator==(const V2d& a, const V2d& b) { return V2d::IsRelativelyEqual(a, b); }
// Uses the same relative test as operator==, so the two always disagree.
inline bool operator!=(const V2d& a, const V2d& b) { return !V2d::IsRelativelyEqual(a, b); }

} // namespace SPM
