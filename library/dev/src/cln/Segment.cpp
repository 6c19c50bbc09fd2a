/*
 * Answers nearest-point queries between a segment and a point, another segment or an oriented box.
 * Positions are the origin plus the direction times a distance, so the end point and the segment
 * pair count on a unit direction. The pair query solves for unbounded lines and then clamps; the
 * box query walks along the segment until the distance stops falling.
 */
#include "library/dev/src/cln/Segment.h"

#include <cmath>

#include "library/dev/src/cln/GeometricPairVisitor.h"
#include "library/dev/src/cln/OBox.h"

namespace CLN {

namespace {

// Clamps to [0, limit] in a fixed order, so that a negative limit gives the
// limit instead of an undefined clamp.
float ClampToLength(float value, float limit)
{
    if (value < 0.0f)
        return 0.0f;
    return value > limit ? limit : value;
}

float ClampToSlab(float value, float half)
{
    if (value < -half)
        return -half;
    return value > half ? half : value;
}

enum SlabState
{
    Below,
    Inside,
    Above
};

} // namespace

Segment::Segment(const SPM::V3d& origin, const SPM::V3d& direction, float length)
    : origin(origin), direction(direction), length(length)
{
}

CLN_DEFINE_DISPATCH(Segment)

void Segment::Set(const SPM::V3d& newOrigin, const SPM::V3d& newDirection, float newLength)
{
    origin = newOrigin;
    direction = newDirection;
    length = newLength;
}

void Segment::SetFromPoints(const SPM::V3d& start, const SPM::V3d& end)
{
    origin = start;
    direction = end - start;
    // The call normalizes in place and returns the former length, so the full difference has to be
    // stored first. From (0, 0, 0) to (0, 3, 4) it leaves (0, 0.6, 0.8) and 5.
    length = direction.NormalizeAndGetLength();
}

SPM::V3d Segment::GetEnd() const
{
    return origin + direction * length;
}

SPM::V3d Segment::GetCenter() const
{
    return origin + direction * (length * 0.5f);
}

SPM::V3d Segment::ClosestPoint(const SPM::V3d& point) const
{
    const SPM::V3d v = GetEnd() - origin;
    const float k = SPM::V3d::Dot(point - origin, v);
    // A zero-length segment gives k = 0 and ends here, before the division. With origin 0, end (4,
    // 0, 0) and point (3, 2, 0), k is 12 of 16, so the result is 0.75 of v, (3, 0, 0).
    if (k <= 0.0f)
        return origin;
    const float squaredLength = v.GetSquaredLength();
    if (k >= squaredLength)
        return GetEnd();
    return origin + v * (k / squaredLength);
}

void Segment::ClosestPoints(const Segment& other, SPM::V3d& onThis, SPM::V3d& onOther) const
{
    const SPM::V3d w = origin - other.origin;
    const float e = -SPM::V3d::Dot(direction, other.direction);
    const float b0 = SPM::V3d::Dot(direction, w);
    const float b1 = -SPM::V3d::Dot(other.direction, w);
    const float det = std::fabs(1.0f - e * e);
    float s, t;
    if (det >= 0.00001f) {
        // Zero derivatives of the squared distance mean s + e * t = -b0 and e * s + t = -b1; this
        // solves the two for unit directions. Each parameter is then clamped to its own length.
        s = (e * b1 - b0) / det;
        t = (e * b0 - b1) / det;
    } else {
        // Parallel: the other's origin projected on this segment.
        s = -b0;
        t = 0.0f;
    }
    s = ClampToLength(s, length);
    t = ClampToLength(t, other.length);
    onThis = origin + direction * s;
    onOther = other.origin + other.direction * t;
}

// Minimises the squared distance from P(t) = origin + t * span, t in [0, 1],
// to the box: in the box frame, with every axis turned so that the segment
// runs upwards, the derivative is piecewise linear between the slab events.
void Segment::ClosestPointsToOBox(const OBox& box, SPM::V3d& onSegment, SPM::V3d& inBox) const
{
    const SPM::Mtx3& axes = box.GetOrientation();
    const SPM::V3d& h = box.GetHalfSize();
    const SPM::V3d relative = origin - box.GetCenter();
    const SPM::V3d span = direction * length;

    float o[3], v[3], sign[3], event[3];
    SlabState state[3];
    for (int i = 0; i < 3; ++i) {
        o[i] = SPM::V3d::Dot(relative, axes.Row(i));
        v[i] = SPM::V3d::Dot(span, axes.Row(i));
        sign[i] = 1.0f;
        // Mirroring an axis keeps distances, since the box is symmetric, and leaves just upward
        // motion to handle. The stored sign undoes it at the end.
        if (v[i] < 0.0f) {
            v[i] = -v[i];
            o[i] = -o[i];
            sign[i] = -1.0f;
        }
        if (v[i] > 0.0f) {
            if (o[i] < -h[i]) {
                event[i] = (-h[i] - o[i]) / v[i];
                state[i] = Below;
            } else {
                event[i] = (h[i] - o[i]) / v[i];
                state[i] = o[i] > h[i] ? Above : Inside;
            }
        } else {
            // Without motion on this axis its distance is constant and adds nothing to the
            // derivative. An event of 2 lies past the end of t and is not picked.
            event[i] = 2.0f;
            state[i] = Inside;
        }
    }

    // Half the derivative at t = 0. Unless it is negative, moving along the segment brings no gain
    // and t stays 0.
    float g = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (state[i] != Inside)
            g -= event[i] * v[i] * v[i];

    float t = 0.0f;
    if (g < 0.0f) {
        float from = 0.0f;
        for (;;) {
            float next = 1.0f;
            for (int i = 0; i < 3; ++i)
                if (from < event[i] && event[i] < next)
                    next = event[i];
            float derivative = 0.0f;
            for (int i = 0; i < 3; ++i)
                if (state[i] != Inside)
                    derivative += (next - event[i]) * v[i] * v[i];
            if (derivative >= 0.0f) {
                // The derivative is linear from g to its value at next, so this is its zero. One
                // axis with h = 1, o = -3 and v = 4 has event 0.5, g = -8 and derivative 0, giving
                // t = 0.5.
                t = from - g / ((derivative - g) / (next - from));
                break;
            }
            for (int i = 0; i < 3; ++i) {
                if (event[i] != next)
                    continue;
                if (state[i] == Below) {
                    state[i] = Inside;
                    event[i] = (h[i] - o[i]) / v[i];
                } else if (state[i] == Inside) {
                    state[i] = Above;
                }
            }
            if (!(next < 1.0f)) {
                t = 1.0f;
                break;
            }
            from = next;
            g = derivative;
        }
    }

    onSegment = origin + span * t;
    SPM::V3d local;
    for (int i = 0; i < 3; ++i)
        local[i] = ClampToSlab(sign[i] * (o[i] + v[i] * t), h[i]);
    inBox = box.GetCenter() + axes.right * local.x + axes.up * local.y + axes.at * local.z;
}

float Segment::DistanceFromOrigin(const SPM::V3d& point) const
{
    return SPM::V3d::Distance(point, origin);
}

} // namespace CLN
