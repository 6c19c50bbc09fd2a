/*
 * Converts scene points to viewport pixels and back, and builds the view and projection matrices
 * of the same camera. Field of view, aspect and the node's world transform feed a screen matrix
 * that is rebuilt at each request; projecting multiplies by it and divides by distance, and
 * unprojecting reverses those steps with its inverse. Depth values use two coefficients that the
 * near and far setters refresh. The viewport size starts at zero, so it has to be set before
 * pixels are converted.
 */
#include "library/dev/src/spm/CameraNode.h"

#include <cmath>

namespace SPM {

CameraNode::CameraNode()
{
    Reset(60.0f, 1.3333334f);
    // Defined from the start so that a camera projects before any depth setter runs.
    SetDepthRange(nearDistance, farDistance);
}

// Reset halves the angle it is given, so the stored half angle is doubled first. The aspect has to
// arrive through Reset because CopyFrom leaves it out.
CameraNode::CameraNode(const CameraNode& other)
{
    Reset(2.0f * other.halfFieldOfView, other.aspect);
    CopyFrom(other);
}

CameraNode& CameraNode::operator=(const CameraNode& other)
{
    if (this != &other) {
        aspect = other.aspect;
        CopyFrom(other);
    }
    return *this;
}

void CameraNode::CopyFrom(const CameraNode& other)
{
    screenProjection = other.screenProjection;
    customProjection = other.customProjection;
    projectionType = other.projectionType;
    nearDistance = other.nearDistance;
    farDistance = other.farDistance;
    halfFieldOfView = other.halfFieldOfView;
    depthScale = other.depthScale;
    depthOffset = other.depthOffset;
    viewportWidth = other.viewportWidth;
    viewportHeight = other.viewportHeight;
    node = other.node;
    projectionLink = other.projectionLink;
    fixedAspect = other.fixedAspect;
}

bool CameraNode::Reset(float fieldOfView, float newAspect)
{
    screenProjection = Mtx4x3::Identity();
    node.SetLocalMatrix(Mtx4x3::Identity());
    nearDistance = 100.0f;
    farDistance = 2500.0f;
    projectionType = Perspective;
    fixedAspect = true;
    projectionLink = nullptr;
    aspect = newAspect;
    node.Clear();
    node.SetLocalMatrix(Mtx4x3::Identity());
    halfFieldOfView = fieldOfView * 0.5f;
    return true;
}

// With fixedAspect set, the ratio is stored now and a later SetAspect can override it; otherwise
// GetAspect divides the current size. 640 by 480 gives 1.3333 either way, and the height must not
// be zero.
void CameraNode::SetViewportSize(float width, float height)
{
    if (fixedAspect)
        aspect = width / height;
    viewportWidth = width;
    viewportHeight = height;
}

void CameraNode::SetNearFar(float n, float f)
{
    nearDistance = n;
    farDistance = f;
    SetDepthRange(n, f);
}

void CameraNode::SetNear(float n)
{
    nearDistance = n;
    SetDepthRange(n, farDistance);
}

void CameraNode::SetFar(float f)
{
    farDistance = f;
    SetDepthRange(nearDistance, f);
}

// Sets the two terms of depth = scale - offset / distance, which is 0 at n and 1 at f. For 100 and
// 2500 they are 1.04167 and 104.167, so distance 200 gets depth 0.52083. The two distances must
// differ.
void CameraNode::SetDepthRange(float n, float f)
{
    depthScale = f / (f - n);
    depthOffset = depthScale * n;
}

void CameraNode::SetCustomProjection(const Mtx4x4& m)
{
    projectionType = Custom;
    projectionLink = nullptr;
    customProjection = m;
}

float CameraNode::GetTanHalfFieldOfView() const
{
    return float(std::tan(halfFieldOfView * DegToRad));
}

Mtx4x4 CameraNode::GetProjectionMatrix() const
{
    if (projectionType == Custom)
        return customProjection;
    Mtx4x4 m = Mtx4x4::Zero();
    const float n = nearDistance, f = farDistance;
    switch (projectionType) {
    case Perspective:
    case MirroredPerspective: {
        const float c = 1.0f / GetTanHalfFieldOfView();
        const float a = GetAspect();
        m(0, 0) = projectionType == Perspective ? c / a : -c / a;
        m(1, 1) = c;
        // After the divide by w, which receives the distance, z runs from 0 at n to 1 at f.
        m(2, 2) = f / (f - n);
        m(2, 3) = 1.0f;
        m(3, 2) = -n * f / (f - n);
        break;
    }
    case Orthographic:
        m(0, 0) = 2.0f / viewportWidth;
        m(1, 1) = 2.0f / viewportHeight;
        m(2, 2) = 1.0f / (f - n);
        m(3, 2) = -n / (f - n);
        m(3, 3) = 1.0f;
        break;
    case FlippedOrthographic:
        m(0, 0) = -2.0f / viewportWidth;
        m(1, 1) = -2.0f / viewportHeight;
        m(2, 2) = 1.0f / (f - n);
        // The offsets put view point (0, 0) at (-1, 1) and (-width, height) at (1, -1).
        m(3, 0) = -1.0f;
        m(3, 1) = 1.0f;
        m(3, 2) = -n / (f - n);
        m(3, 3) = 1.0f;
        break;
    default:
        break;
    }
    return m;
}

Mtx4x3 CameraNode::GetViewMatrix()
{
    return Mtx4x3::BuildViewMatrix(node.GetWorldMatrix());
}

const Mtx4x3& CameraNode::GetScreenProjectionMatrix()
{
    const Mtx4x3& w = node.GetWorldMatrix();
    const float c = 1.0f / GetTanHalfFieldOfView();
    const float hx = -0.5f * c / GetAspect();
    const float hy = -0.5f * c;
    const V3d column0 = w.right * hx + w.at * 0.5f;
    const V3d column1 = w.up * hy + w.at * 0.5f;
    const V3d& column2 = w.at;
    Mtx4x3& s = screenProjection;
    s.right = V3d(column0.x, column1.x, column2.x);
    s.up = V3d(column0.y, column1.y, column2.y);
    s.at = V3d(column0.z, column1.z, column2.z);
    s.pos = V3d(-V3d::Dot(column0, w.pos), -V3d::Dot(column1, w.pos), -V3d::Dot(column2, w.pos));
    return s;
}

// Both limits are exclusive, and on failure only z is written. With a viewport 640 wide, q.x = 5
// at q.z = 10 lands on pixel 320.
bool CameraNode::ProjectPoint(const V3d& q, ProjectedPoint& out) const
{
    if (q.z <= nearDistance) {
        out.z = -1.0f;
        return false;
    }
    if (q.z >= farDistance) {
        out.z = -2.0f;
        return false;
    }
    out.r = 1.0f / q.z;
    out.x = viewportWidth * q.x * out.r;
    out.y = viewportHeight * q.y * out.r;
    out.z = depthScale - out.r * depthOffset;
    return true;
}

bool CameraNode::ProjectWorldPoint(const V3d& p, ProjectedPoint& out)
{
    return ProjectPoint(p * GetScreenProjectionMatrix(), out);
}

// Taking the matrix from the caller spares a rebuild per point when many points share one camera
// state.
bool CameraNode::ProjectWorldPoint(const V3d& p, const Mtx4x3& screen, ProjectedPoint& out) const
{
    return ProjectPoint(p * screen, out);
}

void CameraNode::UnprojectAtDistance(const V2d& pixel, float distance, const Mtx4x3& inverseScreen,
                                     V3d& out) const
{
    if (distance > 0.0f)
        out = V3d(pixel.x * distance / viewportWidth, pixel.y * distance / viewportHeight, distance);
    out = out * inverseScreen;
}

void CameraNode::UnprojectAtDistanceFromScreen(const V2d& pixel, float distance, const Mtx4x3& screen,
                                               V3d& out) const
{
    UnprojectAtDistance(pixel, distance, screen.GetInverse(), out);
}

void CameraNode::UnprojectAtDistance(const V2d& pixel, float distance, V3d& out)
{
    UnprojectAtDistance(pixel, distance, GetScreenProjectionMatrix().GetInverse(), out);
}

// Solves the depth equation for the reciprocal distance: depth 0 gives 1 / near and depth 1 gives
// 1 / far. The near distance must not be zero, since depthOffset is a divisor here.
V3d CameraNode::UnprojectDepth(const V2d& pixel, float depth, const Mtx4x3& inverseScreen) const
{
    const float r = (depthScale - depth) / depthOffset;
    const V3d q(pixel.x / (r * viewportWidth), pixel.y / (r * viewportHeight), 1.0f / r);
    return q * inverseScreen;
}

V3d CameraNode::UnprojectDepth(const V2d& pixel, float depth)
{
    return UnprojectDepth(pixel, depth, GetScreenProjectionMatrix().GetInverse());
}

void CameraNode::GetPickingRay(const V2d& pixel, V3d& nearPoint, V3d& direction)
{
    const Mtx4x3 inverse = GetScreenProjectionMatrix().GetInverse();
    UnprojectAtDistance(pixel, nearDistance, inverse, nearPoint);
    V3d farPoint;
    UnprojectAtDistance(pixel, farDistance, inverse, farPoint);
    direction = (farPoint - nearPoint).NormalizeFast();
}

void CameraNode::GetFrustumCorners(V3d corners[8]) const
{
    const Mtx4x3& m = node.GetLocalMatrix();
    const float t = GetTanHalfFieldOfView();
    const float a = GetAspect();
    const float distances[2] = {nearDistance, farDistance};
    for (int i = 0; i < 2; ++i) {
        // Half height, then half width, of the view at this distance: tangent 0.5, distance 100
        // and aspect 2 give 50 and 100.
        const float e = distances[i] * t;
        const float g = e * a;
        const V3d centre = m.pos + m.at * distances[i];
        const V3d u = m.up * e;
        const V3d r = m.right * g;
        corners[4 * i + 0] = centre + u + r;
        corners[4 * i + 1] = centre + u - r;
        corners[4 * i + 2] = centre - u - r;
        corners[4 * i + 3] = centre - u + r;
    }
}

} // namespace SPM
