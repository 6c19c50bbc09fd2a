/*
 * Computes where two shapes meet and stores the hits or contacts as records in the calculator's
 * list. Segment pairs reduce to one distance along the segment, sphere pairs to one contact, and
 * the four box pairs share a separating-axis routine that can append several records. Most pairs
 * given the other way round run the computing overload and flip the normal, so their geometry
 * lives in one place. The computing overloads clear the list before appending; ComputeIntersection
 * clears it too, for pairs that have no overload here. Segment directions and orientation rows are
 * taken to be unit vectors.
 */
#include "library/dev/src/cln/IntersectionCalculator.h"

#include <cmath>
#include <limits>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/PairTests.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/Triangle.h"

namespace CLN {

namespace {

// Largest finite float, used for an unbounded distance; negated, it is a starting value that an
// ordinary separation exceeds.
const float kBig = std::numeric_limits<float>::max();

SPM::V3d UnitAxis(int axis, float sign)
{
    SPM::V3d v;
    // Sets one component; the other two keep what V3d's default constructor gives, which has to be
    // zero for the result to be a unit axis.
    v[axis] = sign;
    return v;
}

// Entry into (or, from inside, exit out of) the box's slabs. t and e are the
// segment's origin relative to the box and its direction, both in the box's
// frame. Gives the distance and the axis and sign of the face's normal.
bool ClipSegmentToSlabs(SPM::V3d t, SPM::V3d e, const SPM::V3d& h, float length, float& distance, int& axis,
                        float& sign)
{
    // A slab that the origin is outside of and not moving towards can't be entered. Passing this
    // also means that where e[i] is 0 the origin lies within that slab, so the code below may skip
    // the axis instead of dividing by 0.
    for (int i = 0; i < 3; ++i)
        if ((t[i] < -h[i] && e[i] <= 0.0f) || (t[i] > h[i] && e[i] >= 0.0f))
            return false;
    if (e.IsZero())
        return false;

    // Mirroring the axes with a negative direction puts the entry face at -h on all three, so one
    // pair of formulas serves both directions. faceSign keeps the normal's sign in the unmirrored
    // frame. It opposes the direction, so on an exit hit the normal points back into the box.
    float faceSign[3];
    for (int i = 0; i < 3; ++i) {
        if (e[i] < 0.0f) {
            t[i] = -t[i];
            e[i] = -e[i];
            faceSign[i] = 1.0f;
        } else {
            faceSign[i] = -1.0f;
        }
    }

    float tmin, tmax;
    int kmin = 0, kmax = 0;
    if (e.x == 0.0f) {
        tmin = -kBig;
        tmax = kBig;
    } else {
        // Dividing by a tiny e.x may overflow to infinity; the limits keep the range finite.
        tmin = std::fmax((-h.x - t.x) / e.x, -kBig);
        tmax = std::fmin((h.x - t.x) / e.x, kBig);
    }
    for (int i = 1; i < 3; ++i) {
        if (e[i] == 0.0f)
            continue;
        const float t1 = (-h[i] - t[i]) / e[i];
        // The range shrinks to the latest entry and the earliest exit, a tie keeping the earlier
        // axis. With t = (-5, 0, 0), e = (1, 0, 0) and half sizes of 1 the range is 4 to 6, giving
        // distance 4, axis 0 and sign -1 if the length is at least 4.
        if (tmin < t1) {
            tmin = t1;
            kmin = i;
        }
        const float t2 = (h[i] - t[i]) / e[i];
        if (tmax > t2) {
            tmax = t2;
            kmax = i;
        }
    }
    // The line leaves one slab before it enters another, so it passes the box by.
    if (tmax < tmin)
        return false;
    // From inside the box the exit point is the hit.
    distance = tmin >= 0.0f ? tmin : tmax;
    if (distance < 0.0f || length < distance)
        return false;
    axis = tmin >= 0.0f ? kmin : kmax;
    sign = faceSign[axis];
    return true;
}

// Clamps in a fixed order: a negative half size gives its own value.
float ClampToSlab(float value, float half, bool& clamped)
{
    // The flag is raised but never lowered, so one flag passed through three calls tells whether
    // the point was outside on some axis. A value exactly on a face isn't clamped, which makes a
    // center on the surface count as inside.
    if (value < -half) {
        clamped = true;
        return -half;
    }
    if (value > half) {
        clamped = true;
        return half;
    }
    return value;
}

// The least penetrated axis of a center inside the box, earlier axes winning ties.
int LeastPenetratedAxis(const SPM::V3d& relative, const SPM::V3d& h, float& penetration)
{
    int axis = 0;
    penetration = h.x - std::fabs(relative.x);
    for (int i = 1; i < 3; ++i) {
        const float g = h[i] - std::fabs(relative[i]);
        if (g < penetration) {
            penetration = g;
            axis = i;
        }
    }
    return axis;
}

} // namespace

void ClosestApproachOfLines(const SPM::V3d& pa, const SPM::V3d& ua, const SPM::V3d& pb, const SPM::V3d& ub,
                            float& alpha, float& beta)
{
    const SPM::V3d p = pb - pa;
    const float c = SPM::V3d::Dot(ua, ub);
    const float q1 = SPM::V3d::Dot(ua, p);
    const float q2 = -SPM::V3d::Dot(ub, p);
    // For unit directions this is the squared sine of the angle between the lines, so lines within
    // about 0.57 degrees count as parallel and the divisions below stay bounded. With p = (2, 3,
    // 1), ua along x and ub along y, c is 0, alpha 2 and beta -3.
    const float den = 1.0f - c * c;
    if (den <= 0.0001f) {
        alpha = 0.0f;
        beta = 0.0f;
        return;
    }
    alpha = (q1 + c * q2) / den;
    beta = (c * q1 + q2) / den;
}

// Cuts the polygon by one side of the rectangle after another, keeping inside corners and adding a
// point where an edge crosses the side. Neighbouring corners are taken as edges, so quad must run
// around the outline in order. With h0 = h1 = 1, the corners (0, 0), (2, 0), (2, 2), (0, 2) become
// (0, 0), (1, 0), (1, 1), (0, 1).
int ClipRectQuad(float h0, float h1, const float (&quad)[8], float (&clipped)[16])
{
    const float h[2] = {h0, h1};
    // Two buffers take turns, because each pass after the first reads the polygon the previous one
    // wrote.
    float buffers[2][16];
    const float* q = quad;
    int nq = 4;
    int target = 0;
    // Clipping stops as soon as 8 points have been produced.
    bool full = false;
    for (int line = 0; line < 4 && !full; ++line) {
        const int dir = line / 2;
        const float sign = line % 2 == 0 ? -1.0f : 1.0f;
        float* const r = buffers[target];
        int nr = 0;
        for (int i = 0; i < nq && !full; ++i) {
            const float* const pq = q + 2 * i;
            const float* const next = q + 2 * ((i + 1) % nq);
            // Strict: a corner on the side counts as outside, but an edge from it to an inside
            // corner puts the same point back as a crossing.
            const bool inside = sign * pq[dir] < h[dir];
            if (inside) {
                r[2 * nr] = pq[0];
                r[2 * nr + 1] = pq[1];
                full = ++nr == 8;
            }
            if (!full && inside != (sign * next[dir] < h[dir])) {
                // The edge crosses the line: its crossing point follows.
                r[2 * nr + 1 - dir] =
                    pq[1 - dir] + (next[1 - dir] - pq[1 - dir]) / (next[dir] - pq[dir]) * (sign * h[dir] - pq[dir]);
                // Set to the side's own value, not interpolated, so rounding can't leave the point
                // off the line.
                r[2 * nr + dir] = sign * h[dir];
                full = ++nr == 8;
            }
        }
        q = r;
        nq = nr;
        target = 1 - target;
    }
    for (int i = 0; i < 2 * nq; ++i)
        clipped[i] = q[i];
    return nq;
}

void IntersectionCalculator::Visit(const Segment& first, const Triangle& second)
{
    points.clear();
    float s = 0.0f, m = 0.0f;
    if (!TestSegmentTriangle(first, second, &s, &m))
        return;
    // m / s is an offset from the segment's middle; half the length is added to measure from the
    // origin.
    const float distance = first.GetLength() * 0.5f + m / s;
    IntersectionPoint hit;
    hit.point = first.GetOrigin() + first.GetDirection() * distance;
    // The normal comes from the winding of A, B and C, not from the segment's direction.
    hit.normal = SPM::V3d::Cross(second.GetB() - second.GetA(), second.GetC() - second.GetA()).NormalizeFast();
    hit.depth = distance;
    points.push_back(hit);
}

void IntersectionCalculator::Visit(const Segment& first, const Sphere& second)
{
    points.clear();
    const SPM::V3d& o = first.GetOrigin();
    const SPM::V3d& d = first.GetDirection();
    const SPM::V3d m = o - second.GetCenter();
    // With a unit direction, the distances t to the surface solve t * t + 2 b t + c = 0. Starting
    // 5 in front of the center of a sphere of radius 1, b is -5 and c is 24, so disc is 1 and the
    // entry is at t = 4.
    const float b = SPM::V3d::Dot(d, m);
    const float c = m.GetSquaredLength() - second.GetSquareRadius();
    const float disc = b * b - c;
    if (disc < 0.0f)
        return;
    const float q = SPM::FastSqrt(disc);
    float t = -b - q;
    if (t < 0.0f)
        t = q - b; // the origin is inside: the exit point
    if (t < 0.0f)
        return; // the sphere lies behind the origin
    if (first.GetLength() < t)
        return;
    IntersectionPoint hit;
    hit.point = o + d * t;
    hit.normal = (hit.point - second.GetCenter()).NormalizeFast();
    // A negative c means that the origin is inside, where the outward normal is turned to face
    // inwards.
    if (c < 0.0f)
        hit.normal.Negate();
    hit.depth = t;
    points.push_back(hit);
}

void IntersectionCalculator::Visit(const Segment& first, const AABox& second)
{
    points.clear();
    float distance;
    int axis;
    float sign;
    if (!ClipSegmentToSlabs(first.GetOrigin() - second.GetCenter(), first.GetDirection(), second.GetHalfSize(),
                            first.GetLength(), distance, axis, sign))
        return;
    IntersectionPoint hit;
    hit.point = first.GetOrigin() + first.GetDirection() * distance;
    hit.normal = UnitAxis(axis, sign);
    hit.depth = distance;
    points.push_back(hit);
}

void IntersectionCalculator::Visit(const Segment& first, const OBox& second)
{
    points.clear();
    const SPM::Mtx3& axes = second.GetOrientation();
    float distance;
    int axis;
    float sign;
    // The clipping runs in the box's frame, but a rotation keeps lengths, so the distance holds
    // unchanged for the world-space origin and direction below.
    if (!ClipSegmentToSlabs(axes.InverseRotate(first.GetOrigin() - second.GetCenter()),
                            axes.InverseRotate(first.GetDirection()), second.GetHalfSize(), first.GetLength(),
                            distance, axis, sign))
        return;
    IntersectionPoint hit;
    hit.point = first.GetOrigin() + first.GetDirection() * distance;
    hit.normal = axes.Row(axis) * sign;
    hit.depth = distance;
    points.push_back(hit);
}

void IntersectionCalculator::Visit(const Sphere& first, const Sphere& second)
{
    points.clear();
    const float r1 = first.GetRadius();
    const float r2 = second.GetRadius();
    const float sum = r1 + r2;
    const SPM::V3d v = second.GetCenter() - first.GetCenter();
    const float squaredDistance = v.GetSquaredLength();
    // The tolerance still accepts spheres that barely miss, so a depth can come out slightly below
    // 0.
    if (sum * sum + 0.0001f < squaredDistance)
        return;
    IntersectionPoint contact;
    if (squaredDistance <= 0.0001f) {
        // Concentric: any direction will do.
        contact.point = first.GetCenter();
        contact.normal = SPM::V3d(1.0f, 0.0f, 0.0f);
        contact.depth = sum;
    } else {
        const SPM::V3d n = (first.GetCenter() - second.GetCenter()).NormalizeFast();
        const float distance = v.GetLength();
        // Midway between the two surface points on the line of centers. With radii 2 and 1 and
        // centers 2.5 apart, these points lie 2 and 1.5 from the first center; the offset is (1 -
        // 2 - 2.5) / 2 = -1.75 and the depth 0.5.
        contact.point = first.GetCenter() + n * ((r2 - r1 - distance) / 2.0f);
        contact.normal = n;
        contact.depth = sum - distance;
    }
    points.push_back(contact);
}

void IntersectionCalculator::Visit(const Sphere& first, const AABox& second)
{
    points.clear();
    const SPM::V3d& h = second.GetHalfSize();
    const SPM::V3d relative = first.GetCenter() - second.GetCenter();
    bool clamped = false;
    SPM::V3d closest;
    for (int i = 0; i < 3; ++i)
        closest[i] = ClampToSlab(relative[i], h[i], clamped);

    IntersectionPoint contact;
    if (!clamped) {
        float penetration;
        const int axis = LeastPenetratedAxis(relative, h, penetration);
        contact.point = first.GetCenter();
        contact.normal = UnitAxis(axis, relative[axis] > 0.0f ? 1.0f : -1.0f);
        // Leaving through the nearest face takes the center's way to that face plus a full radius:
        // with radius 1, half sizes of 1 and a center at (0.5, 0, 0), the depth is 1.5 along +x.
        contact.depth = first.GetRadius() + penetration;
    } else {
        SPM::V3d v = relative - closest;
        const float overlap = first.GetRadius() - v.GetLength();
        // An overlap of exactly 0 still gives a contact.
        if (overlap < 0.0f)
            return;
        contact.point = second.GetCenter() + closest;
        contact.normal = v.NormalizeFast();
        contact.depth = overlap;
    }
    points.push_back(contact);
}

void IntersectionCalculator::Visit(const Sphere& first, const OBox& second)
{
    points.clear();
    const SPM::V3d& h = second.GetHalfSize();
    const SPM::Mtx3& axes = second.GetOrientation();
    const SPM::V3d world = first.GetCenter() - second.GetCenter();
    // Clamping needs the box's own frame; the closest point is then rebuilt from the box's axes so
    // that the contact is in world space.
    const SPM::V3d relative = axes.InverseRotate(world);
    bool clamped = false;
    SPM::V3d closest;
    for (int i = 0; i < 3; ++i)
        closest[i] = ClampToSlab(relative[i], h[i], clamped);

    IntersectionPoint contact;
    if (!clamped) {
        float penetration;
        const int axis = LeastPenetratedAxis(relative, h, penetration);
        contact.point = first.GetCenter();
        contact.normal = relative[axis] > 0.0f ? axes.Row(axis) : -axes.Row(axis);
        contact.depth = first.GetRadius() + penetration;
    } else {
        const SPM::V3d closestWorld = axes.right * closest.x + axes.up * closest.y + axes.at * closest.z;
        SPM::V3d v = world - closestWorld;
        const float overlap = first.GetRadius() - v.GetLength();
        if (overlap < 0.0f)
            return;
        contact.point = second.GetCenter() + closestWorld;
        contact.normal = v.NormalizeFast();
        contact.depth = overlap;
    }
    points.push_back(contact);
}

void IntersectionCalculator::Visit(const AABox& first, const AABox& second)
{
    points.clear();
    // AddBoxBoxContacts appends without clearing, hence the clear before it. Identity axes let an
    // axis-aligned box use the same routine as an oriented one.
    AddBoxBoxContacts(first.GetCenter(), first.GetHalfSize(), SPM::Mtx3::Identity(), second.GetCenter(),
                      second.GetHalfSize(), SPM::Mtx3::Identity());
}

void IntersectionCalculator::Visit(const AABox& first, const OBox& second)
{
    points.clear();
    AddBoxBoxContacts(first.GetCenter(), first.GetHalfSize(), SPM::Mtx3::Identity(), second.GetCenter(),
                      second.GetHalfSize(), second.GetOrientation());
}

void IntersectionCalculator::Visit(const OBox& first, const AABox& second)
{
    points.clear();
    AddBoxBoxContacts(first.GetCenter(), first.GetHalfSize(), first.GetOrientation(), second.GetCenter(),
                      second.GetHalfSize(), SPM::Mtx3::Identity());
}

void IntersectionCalculator::Visit(const OBox& first, const OBox& second)
{
    points.clear();
    AddBoxBoxContacts(first.GetCenter(), first.GetHalfSize(), first.GetOrientation(), second.GetCenter(),
                      second.GetHalfSize(), second.GetOrientation());
}

template <class First, class Second>
void IntersectionCalculator::VisitMirrored(const First& first, const Second& second)
{
    // This has to reach an overload that computes: if that one were mirrored as well, the two
    // would call each other without end. Turning the first record is enough because the overloads
    // reached from here append at most one. Point and depth stay as they are.
    Visit(second, first);
    if (!points.empty())
        points.front().normal.Negate();
}

void IntersectionCalculator::Visit(const Triangle& first, const Segment& second)
{
    VisitMirrored(first, second);
}

void IntersectionCalculator::Visit(const Sphere& first, const Segment& second)
{
    VisitMirrored(first, second);
}

void IntersectionCalculator::Visit(const AABox& first, const Segment& second)
{
    VisitMirrored(first, second);
}

void IntersectionCalculator::Visit(const AABox& first, const Sphere& second)
{
    VisitMirrored(first, second);
}

void IntersectionCalculator::Visit(const OBox& first, const Segment& second)
{
    VisitMirrored(first, second);
}

void IntersectionCalculator::Visit(const OBox& first, const Sphere& second)
{
    VisitMirrored(first, second);
}

// The separating-axis box-box contact generation of the physics engine (no
// small term on the absolute rotation entries, no limit on the contacts).
// Axes are the orientation rows; half sizes stand for its half sides.
void IntersectionCalculator::AddBoxBoxContacts(const SPM::V3d& k1, const SPM::V3d& h1, const SPM::Mtx3& axes1,
                                               const SPM::V3d& k2, const SPM::V3d& h2, const SPM::Mtx3& axes2)
{
    const SPM::V3d p = k2 - k1;
    const SPM::V3d pp = axes1.InverseRotate(p);
    float r[3][3], q[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cosine between axis i of box 1 and axis j of box 2; its absolute value in q
            // projects half sizes of one box onto an axis of the other.
            r[i][j] = SPM::V3d::Dot(axes1.Row(i), axes2.Row(j));
            q[i][j] = std::fabs(r[i][j]);
        }

    // Holds the largest separation so far, which is the shallowest overlap while all are negative.
    // code names its axis: 1 to 3 a face of box 1, 4 to 6 a face of box 2, 7 to 15 an edge pair.
    float s = -kBig;
    bool invert = false;
    int code = 0;
    const SPM::V3d* faceNormal = nullptr;
    SPM::V3d crossNormal; // in box 1's frame

    for (int i = 0; i < 3; ++i) {
        const float projection = pp[i];
        // Distance of the centers along the axis less both projected half extents; a positive
        // value is a gap, and one gap proves the boxes apart. For aligned boxes with half sizes of
        // 1 and centers 1.5 apart in x, it is 1.5 - 2 = -0.5 here and -2 on y and z.
        const float s2 = std::fabs(projection) - (h1[i] + h2.x * q[i][0] + h2.y * q[i][1] + h2.z * q[i][2]);
        if (s2 > 0.0f)
            return;
        if (s2 > s) {
            s = s2;
            faceNormal = &axes1.Row(i);
            invert = projection < 0.0f;
            code = 1 + i;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float projection = SPM::V3d::Dot(axes2.Row(j), p);
        const float s2 = std::fabs(projection) - (h1.x * q[0][j] + h1.y * q[1][j] + h1.z * q[2][j] + h2[j]);
        if (s2 > 0.0f)
            return;
        if (s2 > s) {
            s = s2;
            faceNormal = &axes2.Row(j);
            invert = projection < 0.0f;
            code = 4 + j;
        }
    }
    // Edge pairs win only with a margin: face contacts are more stable.
    const float fudge = 1.05f;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis is the cross product of axis i of box 1 and axis j of box 2, written out in
            // box 1's frame. It isn't of unit length yet: the sign is enough for the gap test, but
            // the value must be divided by the length before it is compared with s.
            const float projection = pp[i2] * r[i1][j] - pp[i1] * r[i2][j];
            float s2 = std::fabs(projection) -
                       (h1[i1] * q[i2][j] + h1[i2] * q[i1][j] + h2[j1] * q[i][j2] + h2[j2] * q[i][j1]);
            if (s2 > 0.0f)
                return;
            SPM::V3d n;
            n[i1] = -r[i2][j];
            n[i2] = r[i1][j];
            const float length = n.GetLength();
            // Parallel edges have no cross product to use, and the face axes already cover that
            // direction.
            if (!(length > 0.0f))
                continue;
            s2 /= length;
            // s2 isn't positive here, so the factor makes it look deeper. Against s = -1, an s2 of
            // -0.96 becomes -1.008 and loses, while -0.95 becomes -0.9975 and wins.
            if (s2 * fudge > s) {
                s = s2;
                faceNormal = nullptr;
                crossNormal = n / length;
                invert = projection < 0.0f;
                code = 7 + 3 * i + j;
            }
        }
    }
    // Still 0 when no comparison with s succeeded, as happens with NaN input.
    if (code == 0)
        return;

    SPM::V3d normal =
        faceNormal ? *faceNormal : axes1.right * crossNormal.x + axes1.up * crossNormal.y + axes1.at * crossNormal.z;
    // From here normal points from box 1 to box 2, and contactNormal the other way, as the records
    // require.
    if (invert)
        normal.Negate();
    const float depth = -s;
    const SPM::V3d contactNormal = -normal;

    if (code > 6) {
        // Edge against edge: the middle of the closest points of the two edges.
        SPM::V3d pa = k1;
        // Picks the corner of box 1 farthest along the normal; the loop for box 2 uses opposite
        // signs to get its corner farthest against it. The sign along the edge itself doesn't
        // matter, since alpha and beta slide the points along their edges.
        for (int j = 0; j < 3; ++j) {
            const float sign = SPM::V3d::Dot(normal, axes1.Row(j)) > 0.0f ? 1.0f : -1.0f;
            pa += axes1.Row(j) * (sign * h1[j]);
        }
        SPM::V3d pb = k2;
        for (int j = 0; j < 3; ++j) {
            const float sign = SPM::V3d::Dot(normal, axes2.Row(j)) > 0.0f ? -1.0f : 1.0f;
            pb += axes2.Row(j) * (sign * h2[j]);
        }
        // Undoes code = 7 + 3 * i + j: code 12 gives 5 / 3 = 1 and 5 % 3 = 2, so axis 1 of box 1
        // and axis 2 of box 2.
        const SPM::V3d& ua = axes1.Row((code - 7) / 3);
        const SPM::V3d& ub = axes2.Row((code - 7) % 3);
        float alpha, beta;
        ClosestApproachOfLines(pa, ua, pb, ub, alpha, beta);
        IntersectionPoint contact;
        contact.point = ((pa + ua * alpha) + (pb + ub * beta)) * 0.5f;
        contact.normal = contactNormal;
        contact.depth = depth;
        points.push_back(contact);
        return;
    }

    // Face contact: the reference face is perpendicular to the normal, the
    // incident face is the other box's face most turned towards it.
    const bool firstIsReference = code <= 3;
    // From here names with a belong to the reference box and names with b to the incident one;
    // normal2 points from the first to the second.
    const SPM::Mtx3& ra = firstIsReference ? axes1 : axes2;
    const SPM::Mtx3& rb = firstIsReference ? axes2 : axes1;
    const SPM::V3d& pa = firstIsReference ? k1 : k2;
    const SPM::V3d& pb = firstIsReference ? k2 : k1;
    const SPM::V3d& sa = firstIsReference ? h1 : h2;
    const SPM::V3d& sb = firstIsReference ? h2 : h1;
    const SPM::V3d normal2 = firstIsReference ? normal : -normal;

    // The largest component of the normal in the incident box's frame names the axis of the
    // incident face; a1 and a2 are the two axes that span it.
    const SPM::V3d nr = rb.InverseRotate(normal2);
    const SPM::V3d anr = nr.GetAbs();
    int lanr, a1, a2;
    if (anr.y > anr.x) {
        if (anr.y > anr.z) {
            a1 = 0;
            lanr = 1;
            a2 = 2;
        } else {
            a1 = 0;
            a2 = 1;
            lanr = 2;
        }
    } else {
        if (anr.x > anr.z) {
            lanr = 0;
            a1 = 1;
            a2 = 2;
        } else {
            a1 = 0;
            a2 = 1;
            lanr = 2;
        }
    }

    // Center of the incident face relative to the reference box's center, on the side that faces
    // against normal2.
    const SPM::V3d center = nr[lanr] < 0.0f ? pb - pa + rb.Row(lanr) * sb[lanr] : pb - pa - rb.Row(lanr) * sb[lanr];

    // Axis of the reference face, with code1 and code2 the other two in ascending order: code 5
    // gives 1, then 0 and 2.
    const int codeN = (code - 1) % 3;
    const int code1 = codeN == 0 ? 1 : 0;
    const int code2 = codeN == 2 ? 1 : 2;

    const float c1 = SPM::V3d::Dot(center, ra.Row(code1));
    const float c2 = SPM::V3d::Dot(center, ra.Row(code2));
    float m11 = SPM::V3d::Dot(ra.Row(code1), rb.Row(a1));
    float m12 = SPM::V3d::Dot(ra.Row(code1), rb.Row(a2));
    float m21 = SPM::V3d::Dot(ra.Row(code2), rb.Row(a1));
    float m22 = SPM::V3d::Dot(ra.Row(code2), rb.Row(a2));
    const float k1x = m11 * sb[a1];
    const float k2x = m21 * sb[a1];
    const float k3x = m12 * sb[a2];
    const float k4x = m22 * sb[a2];
    // The incident face's corners in the reference face's two coordinates, listed around the
    // outline as ClipRectQuad needs.
    const float quad[8] = {c1 - k1x - k3x, c2 - k2x - k4x, c1 - k1x + k3x, c2 - k2x + k4x,
                           c1 + k1x + k3x, c2 + k2x + k4x, c1 + k1x - k3x, c2 + k2x - k4x};

    float clipped[16];
    const int count = ClipRectQuad(sa[code1], sa[code2], quad, clipped);
    if (count < 1)
        return;

    // Back from the reference face's plane onto the incident face.
    const float inverse = 1.0f / (m11 * m22 - m12 * m21);
    // For orthonormal axes the determinant equals nr[lanr] up to sign. That is the largest
    // component of a unit vector, at least about 0.577 in size, so the division is well
    // conditioned.
    m11 *= inverse;
    m12 *= inverse;
    m21 *= inverse;
    m22 *= inverse;
    for (int j = 0; j < count; ++j) {
        const float u = clipped[2 * j] - c1;
        const float v = clipped[2 * j + 1] - c2;
        // The inverse matrix turns plane coordinates into steps along the incident face's axes.
        // These floats hide the box centers k1 and k2 inside the loop.
        const float k1 = m22 * u - m12 * v;
        const float k2 = -m21 * u + m11 * v;
        const SPM::V3d point = center + rb.Row(a1) * k1 + rb.Row(a2) * k2;
        const float pointDepth = sa[codeN] - SPM::V3d::Dot(normal2, point);
        // Points above the reference face are dropped. In the aligned example the incident face is
        // at 0.5 and the reference face at 1, so four contacts of depth 0.5 remain.
        if (pointDepth >= 0.0f) {
            IntersectionPoint contact;
            contact.point = pa + point;
            contact.normal = contactNormal;
            contact.depth = pointDepth;
            points.push_back(contact);
        }
    }
}

bool ComputeIntersection(const GeometricObject_ABC& a, const GeometricObject_ABC& b, IntersectionPoint& out)
{
    static IntersectionCalculator calculator;
    // A pair without an overload leaves the list alone, so without this the previous call's record
    // would be returned.
    calculator.Clear();
    a.Accept(calculator, b);
    if (calculator.GetNumIntersections() == 0)
        return false;
    out = calculator.GetIntersection(0);
    return true;
}

} // namespace CLN
