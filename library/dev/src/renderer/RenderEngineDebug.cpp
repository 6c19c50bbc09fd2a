/*
 * Draws debugging overlays, each picked by a numbered flag of the shared batch renderer.
 * RenderEngine::DrawDebug returns at once when there is no batch renderer or no flag is set;
 * otherwise it goes through the overlays in turn and ends with the effect markers. The shadow
 * overlay relies on the focus points and focus volume being computed beforehand: DrawShadowHull
 * turns the points into the triangles of debugPolygons, which DrawFaces then outlines. Colour is a
 * state of the batch, so the frustum, the volumes and the effect spheres set theirs before adding
 * shapes.
 */
#include "library/dev/src/renderer/RenderEngine.h"

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/ConvexHullBuilder.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace Renderer {

namespace {

// These numbers are passed to the batch renderer's IsDebugFlagSet, so changing one here changes
// which switch turns its overlay on.
enum eDebugFlag : int
{
    eDebugFlag_Axes = 0,
    eDebugFlag_ShadowVolumes = 8,
    eDebugFlag_LightFrustum = 9,
    eDebugFlag_Partition = 10,
    eDebugFlag_EffectBounds = 12,
    eDebugFlag_EffectSpheres = 13,
    eDebugFlag_ModelNames = 18,
};

const uint32_t kLightFrustumColor = 0xFF1E821Eu;
// A single flag draws both the hull and the focus volume, so these two colours must differ for
// them to be told apart.
const uint32_t kHullColor = 0xFF0000FFu;
const uint32_t kShadowVolumeColor = 0xFFFF5FFFu;
const uint32_t kEffectMarkerColor = 0xFF00FF00u;
const float kAxesLength = 100.0f;
const float kNameColumn = 100.0f;
const float kNameStep = 20.0f;
const uint32_t kHullLimit = 4096;

void DrawFaces(DPY::BatchRenderer& batch, const std::vector<SPM::ConvexFace>& faces, uint32_t color)
{
    batch.SetColour(color);
    for (const SPM::ConvexFace& face : faces)
        batch.AddClosedPolyline(face.vertices);
}

void DrawEffectSphere(DPY::BatchRenderer& batch, const VFX::EffectElt* effect)
{
    if (effect)
        batch.AddSphere(effect->GetBounds().GetCenter(), effect->GetBounds().GetRadius());
}

} // namespace

// Leaves debugPolygons empty when there are no focus points or the hull cannot be built, so an
// earlier hull is not drawn again.
void RenderEngine::DrawShadowHull()
{
    debugPolygons.clear();
    const std::vector<SPM::V3d>& points = GetFocusPoints();
    if (points.empty())
        return;
    SPM::ConvexHullDesc desc;
    desc.vertexCount = uint32_t(points.size());
    // The description borrows the points' own storage, so the vector must stay unchanged until the
    // hull is built.
    desc.vertices = &points.front().x;
    desc.vertexStride = sizeof(SPM::V3d);
    desc.normalEpsilon = 0.001f;
    desc.skinWidth = 0.01f;
    desc.maxVertices = kHullLimit;
    desc.maxFaces = kHullLimit;
    SPM::ConvexHullResult result;
    SPM::ConvexHullBuilder builder;
    if (builder.CreateConvexHull(desc, result) != 0)
        return;
    const auto vertex = [&result](uint32_t index) {
        const float* const v = result.outputVertices + 3 * index;
        return SPM::V3d(v[0], v[1], v[2]);
    };
    // Testing i + 2 keeps an incomplete last triple from being read: with 7 indices, i takes 0 and
    // 3, and the seventh index is skipped.
    for (uint32_t i = 0; i + 2 < result.indexCount; i += 3) {
        SPM::ConvexFace face;
        face.vertices = {vertex(result.indices[i]), vertex(result.indices[i + 1]), vertex(result.indices[i + 2])};
        face.ComputeNormal();
        debugPolygons.push_back(std::move(face));
    }
    // Comes last because the vertex lambda reads result.outputVertices; by now the faces hold
    // their own coordinates.
    SPM::ConvexHullBuilder::ReleaseResult(result);
}

void RenderEngine::DrawDebug()
{
    DPY::BatchRenderer* const peeked = DPY::BatchRenderer::PeekInstance();
    if (!peeked || !peeked->IsAnyDebugFlagSet())
        return;
    DPY::BatchRenderer& batch = *peeked;
    DPY::AbstractDriver* const driver = DPY::CurrentRenderer() ? DPY::CurrentRenderer()->GetDriver() : nullptr;

    if (batch.IsDebugFlagSet(eDebugFlag_Axes))
        batch.AddAxes(SPM::Mtx4x3::Identity(), kAxesLength);

    if (batch.IsDebugFlagSet(eDebugFlag_LightFrustum)) {
        SPM::V3d corners[8];
        GetDepthShadowMap().GetLightCamera().GetFrustumCorners(corners);
        batch.SetColour(kLightFrustumColor);
        // Corners 0 to 3 are one end of the frustum, 4 to 7 the other. The modulo closes each ring
        // by joining its fourth corner to its first, and the last loop links the two ends, which
        // makes 12 edges.
        for (int i = 0; i < 4; ++i) {
            batch.AddLine(corners[i], corners[(i + 1) % 4]);
        }
        for (int i = 0; i < 4; ++i) {
            batch.AddLine(corners[4 + i], corners[4 + (i + 1) % 4]);
        }
        for (int i = 0; i < 4; ++i) {
            batch.AddLine(corners[i], corners[i + 4]);
        }
    }

    if (batch.IsDebugFlagSet(eDebugFlag_ShadowVolumes)) {
        DrawShadowHull();
        if (driver)
            driver->SetWorldTransform(SPM::Mtx4x3::Identity());
        DrawFaces(batch, debugPolygons, kHullColor);
        DrawFaces(batch, GetFocusVolume().faces, kShadowVolumeColor);
    }

    if (batch.IsDebugFlagSet(eDebugFlag_ModelNames)) {
        float y = kNameStep;
        for (const RenderEntry& entry : lists.GetGradualList()) {
            batch.AddText(SPM::V2d(kNameColumn, y), SYS::SymbolManager::Get().GetString(entry.model->GetName().GetIndex()));
            y += kNameStep;
        }
    }

    if (batch.IsDebugFlagSet(eDebugFlag_Partition) && SceneGraph::GetPartition()) {
        if (driver)
            driver->SetTexture(0, nullptr);
        SceneGraph::GetPartition()->DebugDraw();
    }

    GetWorldPlayer().DrawEffectMarkers();
}

void EffectPlayer::DrawEffectMarkers() const
{
    // Looks up the batch and tests the flags itself, so it does not depend on the checks in
    // DrawDebug. Either effect flag shows the same spheres.
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!batch ||
        (!batch->IsDebugFlagSet(eDebugFlag_EffectBounds) && !batch->IsDebugFlagSet(eDebugFlag_EffectSpheres)))
        return;
    const uint32_t previous = batch->GetColour();
    batch->SetColour(kEffectMarkerColor);
    for (const auto& entry : GetNodeEffects())
        DrawEffectSphere(*batch, entry.second);
    for (const auto& entry : GetWorldEffects())
        DrawEffectSphere(*batch, entry.second);
    batch->SetColour(previous);
}

} // namespace Renderer
