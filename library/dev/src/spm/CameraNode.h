#pragma once

#include "library/dev/src/spm/Mtx4x4.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/spm/V2d.h"

namespace SPM {

// A point projected to the viewport: pixel x and y, depth value z (or the
// code -1 too near, -2 too far) and the reciprocal view distance r.
struct ProjectedPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float r = 0.0f;
};

// The projection object of a camera, placed in the scene by its node.
class CameraNode
{
public:
    enum ProjectionType : int32_t
    {
        Perspective = 1,
        Orthographic = 2,
        FlippedOrthographic = 3,
        MirroredPerspective = 4,
        Custom = 5,
    };

    CameraNode();
    CameraNode(const CameraNode& other);
    CameraNode& operator=(const CameraNode& other);

    bool Reset(float fieldOfView, float aspect);

    void SetFieldOfView(float degrees) { halfFieldOfView = degrees * 0.5f; }
    float GetFieldOfView() const { return 2.0f * halfFieldOfView; }
    float GetHalfFieldOfView() const { return halfFieldOfView; }
    void SetAspect(float a) { aspect = a; }
    // The aspect field with fixed aspect, else viewport width / height.
    float GetAspect() const { return fixedAspect ? aspect : viewportWidth / viewportHeight; }
    void SetFixedAspect(bool flag) { fixedAspect = flag; }
    bool IsFixedAspect() const { return fixedAspect; }
    void SetViewportSize(float width, float height);
    float GetViewportWidth() const { return viewportWidth; }
    float GetViewportHeight() const { return viewportHeight; }

    void SetNearFar(float n, float f);
    void SetNear(float n);
    void SetFar(float f);
    void SetDepthRange(float n, float f);
    float GetNear() const { return nearDistance; }
    float GetFar() const { return farDistance; }
    float GetDepth(float reciprocalDistance) const { return depthScale - depthOffset * reciprocalDistance; }

    void SetProjectionType(int32_t type) { projectionType = type; }
    int32_t GetProjectionType() const { return projectionType; }
    void SetCustomProjection(const Mtx4x4& m);
    const void* GetProjectionLink() const { return projectionLink; }
    void SetProjectionLink(const void* link) { projectionLink = link; }

    Mtx4x4 GetProjectionMatrix() const;
    Mtx4x3 GetViewMatrix();
    // Maps a world point p to (s w, v w, w): w the distance in front of the
    // camera, s and v from 0 to 1 across the view. Also cached.
    const Mtx4x3& GetScreenProjectionMatrix();

    bool ProjectPoint(const V3d& q, ProjectedPoint& out) const;
    bool ProjectWorldPoint(const V3d& p, ProjectedPoint& out);
    bool ProjectWorldPoint(const V3d& p, const Mtx4x3& screenProjection, ProjectedPoint& out) const;

    // `out` holds the projection-space point on entry when distance <= 0.
    void UnprojectAtDistance(const V2d& pixel, float distance, const Mtx4x3& inverseScreen, V3d& out) const;
    void UnprojectAtDistanceFromScreen(const V2d& pixel, float distance, const Mtx4x3& screenProjection,
                                       V3d& out) const;
    void UnprojectAtDistance(const V2d& pixel, float distance, V3d& out);
    V3d UnprojectDepth(const V2d& pixel, float depth, const Mtx4x3& inverseScreen) const;
    V3d UnprojectDepth(const V2d& pixel, float depth);
    void GetPickingRay(const V2d& pixel, V3d& nearPoint, V3d& direction);
    // Near top-right, top-left, bottom-left, bottom-right, then the far four;
    // from the local transform, without updating the node.
    void GetFrustumCorners(V3d corners[8]) const;

    TNode& GetNode() { return node; }
    const TNode& GetNode() const { return node; }
    const Mtx4x3& GetLocalMatrix() const { return node.GetLocalMatrix(); }
    void SetLocalMatrix(const Mtx4x3& m) { node.SetLocalMatrix(m); }
    const Mtx4x3& GetWorldMatrix() { return node.GetWorldMatrix(); }

private:
    void CopyFrom(const CameraNode& other);
    float GetTanHalfFieldOfView() const;

    Mtx4x3 screenProjection;
    Mtx4x4 customProjection;
    int32_t projectionType = Perspective;
    float nearDistance = 100.0f;
    float farDistance = 2500.0f;
    float halfFieldOfView = 30.0f;
    float aspect = 1.3333334f;
    float depthScale = 0.0f;
    float depthOffset = 0.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    TNode node;
    const void* projectionLink = nullptr;
    bool fixedAspect = true;
};

} // namespace SPM
