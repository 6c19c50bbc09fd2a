/*
 * Picks by colour: each candidate's position in the candidate set becomes a grey level, and the
 * pixel read under the pointer is turned back into that position. CollectPickables fills the set
 * and hands out the greys, BeginPicking binds the targets and opens the render, and
 * ReadPickingResult closes it and reduces the set to the hit or to nothing. The set must not
 * change between collecting and reading, or the positions no longer match the greys.
 * GetPickedElement is meaningful only after the read.
 */
#include "library/dev/src/renderer/PickingEngine.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/gui/WidgetClipping.h"
#include "library/dev/src/renderer/RendererLog.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/wld/AbstractTreeElement.h"

namespace Renderer {

namespace {

const uint32_t kPickingColorFormat = 1;
const uint32_t kPickingDepthFormat = 8;
const uint32_t kInterfaceAlphaReference = 1;

DPY::AbstractDriver* PickingDriver()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return renderer ? renderer->GetDriver() : nullptr;
}

} // namespace

PickingEngine::~PickingEngine()
{
    candidates.clear();
    interfaceRoots.clear();
}

void PickingEngine::InitPickingEngine(uint32_t newWidth, uint32_t newHeight)
{
    SYS_LOG_INFO(logger, "PickingEngine", "Initializing PickingEngine");
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (renderer) {
        // The effect and targets of an earlier call are kept, and the targets are constructed
        // again at the given size, so this can be called again when the size changes.
        if (!pickingEffect && renderer->GetShadingEffectHandler())
            pickingEffect = renderer->GetShadingEffectHandler()->GetShadingEffect("Picking");
        if (!colorTarget)
            colorTarget.reset(renderer->CreateRenderTarget());
        if (!depthTarget)
            depthTarget.reset(renderer->CreateRenderTarget());
        if (colorTarget)
            colorTarget->Construct(DPY::eRenderTarget_ColorTexture, newWidth, newHeight, kPickingColorFormat, 0,
                                   false);
        if (depthTarget)
            depthTarget->Construct(DPY::eRenderTarget_DepthSurface, newWidth, newHeight, kPickingDepthFormat, 0,
                                   false);
    }
    SYS_LOG_INFO(logger, "PickingEngine", "PickingEngine Initialized");
}

void PickingEngine::CollectPickables(WLD::AbstractSpatialPartitioning* partition, SPM::CameraNode& camera)
{
    candidates.clear();
    if (!partition || !IsPointerInside())
        return;
    SPM::V3d origin;
    SPM::V3d direction;
    camera.GetPickingRay(SPM::V2d(x, y), origin, direction);
    partition->Pick(candidates, CLN::Segment(origin, direction, kSegmentLength));
    // Counts accepted candidates only. If the second of three refuses the layer it is erased, and
    // the third gets index 1, which is then also its position in the set.
    uint32_t index = 0;
    for (auto candidate = candidates.begin(); candidate != candidates.end();) {
        if (candidate->second->AddToRenderLayer(kPickingLayer, int32_t(IndexToColor(index)))) {
            ++index;
            ++candidate;
        } else {
            candidate = candidates.erase(candidate);
        }
    }
}

bool PickingEngine::BeginPicking(float pointerX, float pointerY, float screenWidth, float screenHeight,
                                 bool renderInterface)
{
    // Stored before the checks, so even a call that returns false gives the next CollectPickables
    // a pointer position for its ray.
    x = pointerX;
    y = pointerY;
    width = screenWidth;
    height = screenHeight;
    rendered = false;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = PickingDriver();
    // The driver test also covers the renderer, because PickingDriver returns null when there is
    // none; it has to come before CheckDevice.
    if (candidates.empty() || !driver || !colorTarget || !depthTarget || !renderer->CheckDevice() ||
        !IsPointerInside())
        return false;
    if (!renderer->BeginRender())
        return false;
    // Set only after BeginRender succeeded, so that ReadPickingResult calls EndRender just for a
    // render that was opened.
    rendered = true;
    driver->SetDepthStencilSurface(depthTarget.get());
    driver->SetRenderTarget(0, colorTarget.get());
    renderer->ClearAll(kBackgroundColor);
    // The override stays on for all later draws until ReadPickingResult removes it, so a
    // successful BeginPicking must be followed by that call.
    if (DPY::ShadingEffectHandler* const effects = renderer->GetShadingEffectHandler())
        effects->SetOverrideEffect(pickingEffect);

    // Starts three pixels before the pointer, but not below 0. For x = 100.7 the square begins at
    // 97 and covers 97 to 102, with the pointer's pixel 100 inside it. For x = 638.5 on a target
    // 640 wide it begins at 635 and its width is cut to 5.
    const int32_t x0 = std::max(int32_t(std::trunc(x - 3.0f)), 0);
    const int32_t y0 = std::max(int32_t(std::trunc(y - 3.0f)), 0);
    if (renderInterface)
        DrawInterface(x0, y0);
    // Never negative: a pointer past the target's edge gives an empty square.
    const int32_t squareWidth = std::max(std::min(kSquareSize, int32_t(colorTarget->GetWidth()) - x0), 0);
    const int32_t squareHeight = std::max(std::min(kSquareSize, int32_t(colorTarget->GetHeight()) - y0), 0);
    if (restrictToPointer)
        driver->SetScissorRect(SPM::Rectangle<int, int>(x0, y0, squareWidth, squareHeight));
    return rendered;
}

// Widgets use the background colour, so a pixel showing one reads back as no hit. The roots are
// raw pointers that this class does not own, so a widget must be removed from the set before it is
// destroyed.
void PickingEngine::DrawInterface(int32_t x0, int32_t y0)
{
    DPY::Helper::ConstColorStackChange colour(kBackgroundColor);
    DPY::Helper::DepthTestStackChange depthTest(true);
    DPY::Helper::DepthWriteStackChange depthWrite(true);
    DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
    DPY::Helper::AlphaTestStackChange alphaTest(kInterfaceAlphaReference);
    DPY::Helper::FogStackChange fog(0, 0xFF000000u, 0.0f, 0.0f, 0.0f);
    const SPM::Rectangle<int, int> square(x0, y0, kSquareSize, kSquareSize);
    for (GUI::Widget* const root : interfaceRoots)
        GUI::DrawWidgetClipped(*root, square);
}

// Unless a candidate is hit, this leaves the set empty, also when BeginPicking returned false.
// Calling it a second time without a new BeginPicking drops the picked element too.
void PickingEngine::ReadPickingResult()
{
    if (rendered) {
        rendered = false;
        DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
        DPY::AbstractDriver* const driver = PickingDriver();
        if (driver) {
            driver->ClearScissorRect();
            if (DPY::ShadingEffectHandler* const effects = renderer->GetShadingEffectHandler())
                effects->SetOverrideEffect(nullptr);
            renderer->EndRender();
            driver->BindDefaultRenderTargets();
            if (renderer->CheckDevice() && IsPointerInside()) {
                const uint32_t pixel = colorTarget->ReadPixel(uint32_t(std::trunc(x)), uint32_t(std::trunc(y)));
                if (pixel != kBackgroundColor) {
                    // The three colour channels are equal, so one is enough: 0xFF050505 gives
                    // index 5.
                    const uint32_t index = (pixel >> 16) & 0xFFu;
                    if (index < candidates.size()) {
                        auto picked = std::next(candidates.begin(), index);
                        // Copied first, because clearing the set destroys the entry that the
                        // iterator points to.
                        const WLD::PickResult::value_type entry = *picked;
                        candidates.clear();
                        candidates.insert(entry);
                        return;
                    }
                }
            }
        }
    }
    candidates.clear();
}

WLD::AbstractTreeElement* PickingEngine::GetPickedElement() const
{
    return candidates.empty() ? nullptr : candidates.begin()->second;
}

uint32_t PickingEngine::IndexToColor(uint32_t index)
{
    if (index > 255)
        SYS_LOG_WARN(logger, "PickingEngine",
                     "Picking will not render all objects, more than 256 pickable elts under mouse");
    // Multiplying by 0x010101 repeats the index in each colour byte under full alpha, so index 5
    // becomes 0xFF050505.
    return 0xFF000000u + (index % 256) * 0x010101u;
}

} // namespace Renderer
