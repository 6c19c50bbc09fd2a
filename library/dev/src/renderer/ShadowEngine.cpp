/*
 * Renders the frame's shadow casters into a depth map and binds that map for the scene.
 * RenderShadows drives the pass: DrawShadowList settles the light direction, ComputeFocusPoints
 * narrows the camera frustum to the region that matters, and the shadow list is drawn between the
 * map's Begin and End. When there is nothing to draw, the map is cleared instead, so old shadows
 * do not linger. The map is built on demand, and the flags "enabled" and "constructed" record
 * separately whether shadows are wanted and whether the map exists.
 */
#include "library/dev/src/renderer/ShadowEngine.h"

#include <cfloat>

#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/renderer/Environment.h"
#include "library/dev/src/renderer/RendererLog.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/wld/AbstractTreeElement.h"

namespace Renderer {

namespace {

const size_t kFocusPolygonRoom = 32;
const size_t kFocusPointRoom = 128;
const uint32_t kShadowAlphaReference = 250;

void EnclosingBox(const WLD::ElementList& elements, SPM::V3d& low, SPM::V3d& high)
{
    // Starts inverted, so the first element's bounds replace both corners. An empty list leaves
    // the box inverted.
    low = SPM::V3d(FLT_MAX, FLT_MAX, FLT_MAX);
    high = SPM::V3d(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const WLD::AbstractTreeElement* element : elements)
        element->ExtendAABB(low, high);
}

} // namespace

ShadowEngine::ShadowEngine()
{
    focusVolume.faces.reserve(kFocusPolygonRoom);
    focusPoints.reserve(kFocusPointRoom);
    // Only the wish is read here; the map itself is built later by ConstructDepthShadowMap.
    if (DPY::Core* const core = DPY::Core::PeekInstance())
        enabled = core->GetGraphicConfiguration().UsesDepthShadows();
}

bool ShadowEngine::ConstructDepthShadowMap()
{
    DPY::Core* const core = DPY::Core::PeekInstance();
    // Can be called repeatedly: a map already built is kept, and a missing core, renderer or
    // shader support returns false without logging. After a failed build, the next call tries
    // again.
    if (!constructed && core && core->GetRenderer() && core->CanUseShaders()) {
        constructed = depthShadowMap.Build();
        if (!constructed)
            SYS_LOG_ERROR(logger, "ShadowEngine", "Unable to ConstructDepthShadowMap");
    }
    return constructed;
}

void ShadowEngine::SetShadowEngineEnabled(bool value)
{
    if (value) {
        // The switch stays off if the map cannot be built, so a caller should read
        // IsShadowEngineEnabled afterwards.
        enabled = ConstructDepthShadowMap();
        return;
    }
    enabled = false;
    depthShadowMap.ReleaseResources();
    constructed = false;
}

void ShadowEngine::RenderShadows(SPM::CameraNode& camera, const WLD::ElementList& seen,
                                 const Environment& environment, RenderList& shadowList)
{
    if (!enabled)
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!driver)
        return;
    driver->SetCamera(&camera);
    if (environment.IsShadowEnabled())
        DrawShadowList(camera, seen, environment, shadowList);
    else
        depthShadowMap.Clear();
    // Set again because the shadow pass may have left the driver with another camera, and the
    // scene is drawn next.
    driver->SetCamera(&camera);
    if (ConstructDepthShadowMap())
        depthShadowMap.BindForScene();
}

void ShadowEngine::DrawShadowList(SPM::CameraNode& camera, const WLD::ElementList& seen,
                                  const Environment& environment, RenderList& shadowList)
{
    if (shadowList.empty()) {
        depthShadowMap.Clear();
        return;
    }
    SPM::V3d light = environment.GetLightDirection();
    if (environment.IsLinkedToCameraUp()) {
        // The up vector is read from the world matrix, so the matrix has to be current first. The
        // driver is given the replaced direction as well.
        camera.GetNode().UpdateWorldMatrix();
        light = -camera.GetWorldMatrix().up;
        if (DPY::AbstractDriver* const driver = DPY::CurrentRenderer()->GetDriver())
            driver->SetShadowDirection(light);
    }
    if (!enabled || (!constructed && !ConstructDepthShadowMap()))
        return;
    if (!ComputeFocusPoints(camera, seen, light))
        return;
    if (!depthShadowMap.Begin(camera, light, focusPoints))
        return;
    {
        DPY::Helper::DepthTestStackChange depthTest(true);
        DPY::Helper::DepthWriteStackChange depthWrite(true);
        DPY::Helper::AlphaTestStackChange alphaTest(kShadowAlphaReference);
        DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
        DPY::Helper::FogStackChange fog(0, 0xFF000000u, 0.0f, 0.0f, 0.0f);
        // Reorders the caller's list in place, so that instances of one model are drawn one after
        // another.
        SortByModelName(shadowList);
        for (const RenderEntry& entry : shadowList) {
            DPY::Helper::ConstColorStackChange colour(entry.color);
            entry.model->Render();
        }
    }
    depthShadowMap.End();
}

bool ShadowEngine::ComputeFocusPoints(SPM::CameraNode& camera, const WLD::ElementList& seen,
                                      const SPM::V3d& lightDirection)
{
    focusPoints.clear();
    if (seen.empty()) {
        depthShadowMap.Clear();
        return false;
    }
    SPM::V3d seenLow;
    SPM::V3d seenHigh;
    EnclosingBox(seen, seenLow, seenHigh);
    SPM::V3d corners[8];
    camera.GetFrustumCorners(corners);
    focusVolume.faces.clear();
    focusVolume.SetFromCorners(corners);
    // ClipByBox takes the high corner first. This cut keeps the part of the frustum that holds
    // seen elements; the next one keeps what lies near casters.
    focusVolume.ClipByBox(seenHigh, seenLow);

    SPM::V3d castersLow;
    SPM::V3d castersHigh;
    EnclosingBox(casters, castersLow, castersHigh);
    const SPM::V3d margin(kCasterMargin, kCasterMargin, kCasterMargin);
    // The margin widens the box on each side: casters spanning 0 to 50 on an axis are clipped at
    // -200 and 250.
    focusVolume.ClipByBox(castersHigh + margin, castersLow - margin);
    focusVolume.GetVertices(focusPoints);
    if (focusPoints.empty()) {
        depthShadowMap.Clear();
        return false;
    }
    // Runs after the test for emptiness, since there must be points to follow along the light. It
    // is given the casters' top without the margin.
    AddPointsFollowedAlongLight(focusPoints, lightDirection, castersHigh.y);
    return true;
}

} // namespace Renderer
