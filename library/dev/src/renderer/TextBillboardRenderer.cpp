/*
 * Takes the billboards queued for a frame through two passes over one shared queue. The first
 * prepares each against the camera and reorders the queue by distance; the second draws it in that
 * order and empties it. A billboard added between the two is drawn without having been prepared or
 * sorted for this frame. Drawing swaps in a temporary camera and puts the former one back
 * afterwards.
 */
#include "library/dev/src/renderer/TextBillboardRenderer.h"

#include <algorithm>

#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/renderer/RenderLists.h"
#include "library/dev/src/renderer/TextBillboard.h"
#include "library/dev/src/spm/CameraNode.h"

namespace Renderer {

void MakeViewSpaceCamera(const SPM::CameraNode& camera, SPM::CameraNode& out)
{
    out.Reset(camera.GetFieldOfView(), camera.GetAspect());
    out.SetViewportSize(camera.GetViewportWidth(), camera.GetViewportHeight());
    out.SetNearFar(camera.GetNear(), camera.GetFar());
}

void TextBillboardRenderer::RemoveTextBillboard(TextBillboard* billboard)
{
    // Erases every entry equal to the pointer, so a billboard queued twice is gone after one call
    // and an unknown one changes nothing.
    queue.erase(std::remove(queue.begin(), queue.end(), billboard), queue.end());
}

void TextBillboardRenderer::PrepareTextBillboards(SPM::CameraNode& camera)
{
    if (queue.empty())
        return;
    for (TextBillboard* const billboard : queue)
        billboard->Prepare(camera, nameMinDistance, nameMidDistance, nameMaxDistance, fovFor3DTextScaleComputation);
    camera.GetNode().UpdateWorldMatrix();
    const SPM::V3d eye = camera.GetWorldMatrix().pos;
    keyed.clear();
    for (TextBillboard* const billboard : queue)
        keyed.emplace_back(BackToFrontKey(eye, billboard->GetSortPosition()), billboard);
    // Larger keys go first; being stable, the sort leaves billboards with equal keys in the order
    // they had in the queue.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        queue[i] = keyed[i].second;
}

void TextBillboardRenderer::RenderTextBillboards(SPM::CameraNode& camera)
{
    if (queue.empty())
        return;
    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
    SPM::CameraNode viewCamera;
    MakeViewSpaceCamera(camera, viewCamera);
    SPM::CameraNode* const savedCamera = quads->SetCamera(&viewCamera);
    {
        DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
        DPY::Helper::CullingStackChange culling(DPY::Helper::CullingStackChange::eCull_Clockwise);
        DPY::Helper::FogStackChange fog(0, 0xFF000000u, 0.0f, 0.0f, 0.0f);
        DPY::Helper::DepthTestStackChange depthTest(true);
        DPY::Helper::DepthWriteStackChange depthWrite(true);
        DPY::Helper::AlphaTestStackChange alphaTest(0);
        for (const TextBillboard* const billboard : queue)
            billboard->Draw();
        // Batched quads have to go out while this block's render states and the local view camera
        // still apply.
        quads->FlushRender();
        queue.clear();
    }
    quads->RestoreCamera(savedCamera);
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
}

} // namespace Renderer
