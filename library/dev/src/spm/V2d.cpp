/*
 * Holds the V2d functions that need trigonometry, a shared constant or a guard against vectors of
 * almost no length.
 */
#include "library/dev/src/spm/V2d.h"

namespace SPM {

const V2d& V2d::Zero()
{
    static const V2d zero(0.0f, 0.0f);
    return zero;
}

V2d V2d::FromAngle(float degrees)
{
    const double radians = degrees * DegToRad;
    return V2d(float(std::cos(radians)), float(std::sin(radians)));
}

V2d& V2d::Normalize()
{
    const float length = GetLength();
    if (length == 0.0f) {
        x = 0.0f;
        y = 0.0f;
        return *this;
    }
    return *this *= 1.0f / length;
}

float V2d::GetSignedAngle(const V2d& a, const V2d& b)
{
    const float sa = a.GetSquaredLength();
    const float sb = b.GetSquaredLength();
    if (sa <= 0.0001f || sb <= 0.0001f)
        return 0.0f;
    float c = Dot(a, b) * SYS::FastInvSqrt(sa * sb);
    // Rounding can push the cosine just past 1, where acos would give NaN.
    c = std::fmin(std::fmax(c, -1.0f), 1.0f);
    const float angle = float(std::acos(double(c)) * RadToDeg);
    // From (1, 0) to (0, 1) is 90; the reverse is -90.
    return a.y * b.x > a.x * b.y ? -angle : angle;
}

} // namespace SPM
