#pragma once

#include <vector>

#include "library/dev/src/renderer/DepthShadowMap.h"
#include "library/dev/src/renderer/RenderLists.h"
#include "library/dev/src/spm/ConvexPolyhedron.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace SPM {
class CameraNode;
}

namespace Renderer {

class Environment;

// The shadow casters of the frame, the region the depth map must cover and
// the map itself.
class ShadowEngine
{
public:
    static constexpr float kCasterMargin = 200.0f;

    // Enabled as the graphic configuration's shadow switch says.
    ShadowEngine();
    virtual ~ShadowEngine() = default;
    ShadowEngine(const ShadowEngine&) = delete;
    ShadowEngine& operator=(const ShadowEngine&) = delete;

    bool IsShadowEngineEnabled() const { return enabled; }
    // On builds the map when needed; off releases it.
    void SetShadowEngineEnabled(bool value);
    bool ConstructDepthShadowMap();
    bool IsDepthShadowMapConstructed() const { return constructed; }
    void SetShadowColor(float r, float g, float b, float a) { depthShadowMap.SetShadowColor(r, g, b, a); }

    // The shadow pass: the shadow list drawn into the map (or the map
    // cleared), then the map bound for the scene.
    void RenderShadows(SPM::CameraNode& camera, const WLD::ElementList& seen, const Environment& environment,
                       RenderList& shadowList);
    // False (map cleared) when the seen elements or the clipped region are
    // empty.
    bool ComputeFocusPoints(SPM::CameraNode& camera, const WLD::ElementList& seen, const SPM::V3d& lightDirection);

    WLD::ElementList& GetShadowCasters() { return casters; }
    const WLD::ElementList& GetShadowCasters() const { return casters; }
    const std::vector<SPM::V3d>& GetFocusPoints() const { return focusPoints; }
    const SPM::ConvexPolyhedron& GetFocusVolume() const { return focusVolume; }
    DepthShadowMap& GetDepthShadowMap() { return depthShadowMap; }

private:
    void DrawShadowList(SPM::CameraNode& camera, const WLD::ElementList& seen, const Environment& environment,
                        RenderList& shadowList);

    WLD::ElementList casters;
    SPM::ConvexPolyhedron focusVolume;
    std::vector<SPM::V3d> focusPoints;
    DepthShadowMap depthShadowMap;
    bool enabled = false;
    bool constructed = false;
};

} // namespace Renderer
