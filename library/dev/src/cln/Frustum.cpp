/*
 * Builds six-plane culling volumes from a camera and sorts spheres, point sets and boxes against
 * them. A point is on the inner side of a plane when its dot product with the normal is at least
 * the plane distance, and both builders and all tests rely on that sign. One builder follows the
 * camera's own pyramid and also sets the bounding sphere; the other wraps the camera's corners
 * along a given direction. Box tests try the sphere first and look at corners only when that is
 * undecided.
 */
#include "library/dev/src/cln/Frustum.h"

#include <cmath>
#include <limits>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/GeometricPairVisitor.h"
#include "library/dev/src/spm/CameraNode.h"

namespace CLN {

namespace {

// The plane through (p, b, q): normal (p - b) x (q - b), normalized fast.
SPM::Plane PlaneFromPoints(const SPM::V3d& p, const SPM::V3d& b, const SPM::V3d& q)
{
    SPM::Plane plane;
    // The shared point b goes first. Swapping p and q would turn the normal around and make the
    // inner side the outer one.
    plane.SetFromPoints(b, p, q);
    return plane;
}

// The aspect field itself, whatever the fixed-aspect flag says (the camera
// answers the effective aspect only).
float GetStoredAspect(SPM::CameraNode& camera)
{
    const bool fixed = camera.IsFixedAspect();
    // The getter answers the stored field only while the flag is on, so the flag is raised for the
    // read and then put back as it was.
    camera.SetFixedAspect(true);
    const float aspect = camera.GetAspect();
    camera.SetFixedAspect(fixed);
    return aspect;
}

} // namespace

CLN_DEFINE_DISPATCH(Frustum)

Volume_ABC* Frustum::Clone() const
{
    return new Frustum(*this);
}

Volume_ABC* Frustum::CloneVolume() const
{
    Frustum* const copy = new Frustum;
    *copy = *this;
    return copy;
}

bool Frustum::Contains(const SPM::V3d& point) const
{
    // Written as a negated >= so that a NaN coordinate fails instead of passing.
    for (const SPM::Plane& plane : planes)
        if (!(SPM::V3d::Dot(plane.normal, point) >= plane.distance))
            return false;
    return true;
}

void Frustum::BuildFromCamera(SPM::CameraNode& camera)
{
    const SPM::Mtx4x3& world = camera.GetWorldMatrix();
    const SPM::V3d right = world.right;
    const SPM::V3d up = world.up;
    const SPM::V3d at = world.at;
    const SPM::V3d position = world.pos;

    const float aspect = GetStoredAspect(camera);
    // The factor is pi/180: the camera's half angle is in degrees. At 45 degrees, distance 1 and
    // aspect 2, the half height is 1 and the half width 2.
    const float tangent = float(std::tan(camera.GetHalfFieldOfView() * 0.017453292519943295));
    const float distances[2] = {camera.GetNear(), camera.GetFar()};
    // Corner order on both rectangles, as (right, up) signs. The plane triples below depend on it
    // for normals that point inward.
    const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    SPM::V3d corners[2][4];
    SPM::V3d nearCenter;
    for (int k = 0; k < 2; ++k) {
        const float d = distances[k];
        const SPM::V3d center = position + at * d;
        if (k == 0)
            nearCenter = center;
        const float halfHeight = tangent * d;
        const float halfWidth = halfHeight * aspect;
        for (int c = 0; c < 4; ++c)
            corners[k][c] = center + right * (signs[c][0] * halfWidth) + up * (signs[c][1] * halfHeight);
    }
    const SPM::V3d(&n)[4] = corners[0];
    const SPM::V3d(&f)[4] = corners[1];
    planes[0] = PlaneFromPoints(n[1], n[2], f[2]);
    planes[1] = PlaneFromPoints(n[3], n[0], f[0]);
    planes[2] = PlaneFromPoints(n[0], n[1], f[0]);
    planes[3] = PlaneFromPoints(n[2], n[3], f[3]);
    planes[4] = PlaneFromPoints(n[3], n[1], n[0]);
    planes[5] = PlaneFromPoints(f[0], f[1], f[3]);

    // The point of the view axis equally far from the near and far corners.
    const SPM::V3d middle = (n[0] + f[0]) * 0.5f;
    const SPM::V3d diagonal = f[0] - n[0];
    // Solves for the axis point on the plane that halves the edge n[0]-f[0] at a right angle. Near
    // 1, far 3, 45 degrees and aspect 1 give s = 5, so the center is 6 from the camera and
    // sqrt(27) from both corners. Near and far must differ, or the divisor is zero.
    const float s = SPM::V3d::Dot(middle - nearCenter, diagonal) / SPM::V3d::Dot(at, diagonal);
    const SPM::V3d center = nearCenter + at * s;
    // One corner is enough for the radius, since the other seven are equally far from the center
    // by symmetry.
    boundingSphere.Set(center, SPM::V3d::Distance(n[0], center));
}

void Frustum::BuildFromCameraAndDirection(SPM::CameraNode& camera, const SPM::V3d& direction)
{
    const SPM::Mtx4x3& world = camera.GetWorldMatrix();
    // The direction must not be parallel to the camera's up axis, where the cross product vanishes
    // and gives no side axis.
    const SPM::V3d side = SPM::V3d::Cross(world.up, direction).NormalizeFast();
    const SPM::V3d up = SPM::V3d::Cross(direction, side);

    SPM::V3d corners[8];
    camera.GetFrustumCorners(corners);
    const float big = std::numeric_limits<float>::max();
    // The limits start reversed so that the first corner replaces them. No minimum is kept along
    // the direction because plane 4 leaves that side open.
    float minSide = big, maxSide = -big, minUp = big, maxUp = -big, maxAlong = -big;
    for (const SPM::V3d& corner : corners) {
        const float s = SPM::V3d::Dot(corner, side);
        const float u = SPM::V3d::Dot(corner, up);
        const float a = SPM::V3d::Dot(corner, direction);
        minSide = std::fmin(minSide, s);
        maxSide = std::fmax(maxSide, s);
        minUp = std::fmin(minUp, u);
        maxUp = std::fmax(maxUp, u);
        maxAlong = std::fmax(maxAlong, a);
    }
    planes[0] = SPM::Plane(side, minSide);
    // An upper limit becomes a >= test by negating both normal and distance: side . p <= 5 is
    // stored as -side . p >= -5.
    planes[1] = SPM::Plane(-side, -maxSide);
    planes[2] = SPM::Plane(up, minUp);
    planes[3] = SPM::Plane(-up, -maxUp);
    planes[4] = SPM::Plane(direction, -big); // passed by everything
    planes[5] = SPM::Plane(-direction, -maxAlong);
}

int32_t Frustum::ClassifySphere(const Frustum& frustum, const Sphere& sphere)
{
    const SPM::V3d& center = sphere.GetCenter();
    const float reach = sphere.GetRadius() + 0.0001f;
    int32_t result = 1;
    for (const SPM::Plane& plane : frustum.planes) {
        const float distance = SPM::V3d::Dot(plane.normal, center) - plane.distance;
        // A crossing is only noted, because a later plane may still reject the sphere. With reach
        // 2, distance -1.5 crosses, -3 ends the test as outside, and 5 changes nothing.
        if (std::fabs(distance) <= reach)
            result = 2;
        else if (distance < 0.0f)
            return 0;
    }
    return result;
}

int32_t Frustum::ClassifyPoints(const SPM::V3d (&points)[8], const Frustum& frustum)
{
    bool allClear = true;
    for (const SPM::Plane& plane : frustum.planes) {
        int inFront = 0;
        for (const SPM::V3d& point : points)
            if (SPM::V3d::Dot(plane.normal, point) >= plane.distance)
                ++inFront;
        // Eight points behind one plane prove the set is outside. Points outside but split among
        // several planes still come back as 2, so 2 means "not excluded" rather than a sure
        // overlap.
        if (inFront == 0)
            return 0;
        if (inFront != 8)
            allClear = false;
    }
    return allClear ? 1 : 2;
}

int32_t Frustum::ClassifyBox(const Frustum& frustum, const AABox& box)
{
    const int32_t bySphere = ClassifySphere(frustum, box.GetBoundingSphere());
    // Outside and inside are taken as final; only a crossing sphere pays for the tighter corner
    // test, which can still turn the answer into 0 or 1.
    if (bySphere != 2)
        return bySphere;
    SPM::V3d corners[8];
    box.GetCorners(corners);
    return ClassifyPoints(corners, frustum);
}

} // namespace CLN
