/*
 * Renders depth as seen from a directional light into a square map and binds that map for drawing
 * the scene. Build makes the two targets, fetches the depth effect, and sets up a device reset
 * handler and a texture linked to the colour target. For each map Begin clears it, fits the
 * orthographic light camera to the given points and redirects drawing, and End restores the
 * renderer's targets. Clearing empties the shadow stage, so BindForScene has to follow Begin and
 * End to put the texture and the light matrices in place.
 */
#include "library/dev/src/renderer/DepthShadowMap.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/RendererLog.h"

namespace Renderer {

namespace {

// Also the smallest depth extent used for the far plane, which is therefore never nearer than 150.
const float kLightNear = 50.0f;
// Linear minification and magnification, no mip filtering.
const uint32_t kShadowFilter = 17;
const uint32_t kClampAddressing = 3;

bool MapShadersUsable()
{
    DPY::Core* const core = DPY::Core::PeekInstance();
    return core && core->GetRenderer() && core->CanUseShaders();
}

// Display-layer formats: the back end maps them to its own.
uint32_t ChooseColorFormat(const DPY::HardwareCapabilities& caps)
{
    // A float format is chosen only when the hardware can blend into it, R32F before R16F;
    // otherwise the map falls back to A8R8G8B8.
    if (caps.CanAlphaBlendRenderTarget(DPY::TextureFormat::R32F))
        return DPY::TextureFormat::R32F;
    if (caps.CanAlphaBlendRenderTarget(DPY::TextureFormat::R16F))
        return DPY::TextureFormat::R16F;
    return DPY::TextureFormat::A8R8G8B8;
}

} // namespace

DepthShadowMap::~DepthShadowMap()
{
    ReleaseResources();
}

void DepthShadowMap::SetShadowColor(float r, float g, float b, float a)
{
    shadowColor[0] = r;
    shadowColor[1] = g;
    shadowColor[2] = b;
    shadowColor[3] = a;
}

bool DepthShadowMap::Build()
{
    // Starts from nothing, so a second Build looks the effect up again and a failed one leaves no
    // part behind.
    ReleaseResources();
    if (!MapShadersUsable())
        return false;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!depthEffect)
        depthEffect = renderer->GetShadingEffectHandler()->GetShadingEffect("DepthShadow");
    if (!depthEffect)
        return false;
    lightCamera = SPM::CameraNode();
    lightCamera.SetFixedAspect(true);
    lightCamera.SetAspect(1.0f);
    lightCamera.SetViewportSize(static_cast<float>(size), static_cast<float>(size));
    lightCamera.SetProjectionType(SPM::CameraNode::Orthographic);

    colorTarget.reset(renderer->CreateRenderTarget());
    depthSurface.reset(renderer->CreateRenderTarget());
    const bool colorMade = colorTarget && colorTarget->Construct(DPY::eRenderTarget_ColorTexture, size, size,
                                                                 ChooseColorFormat(renderer->GetHardwareCapabilities()),
                                                                 0, false);
    const bool depthMade =
        depthSurface &&
        depthSurface->Construct(DPY::eRenderTarget_DepthSurface, size, size, DPY::TextureFormat::D16, 0, false);
    if (!colorMade || !depthMade) {
        ReleaseResources();
        return false;
    }
    // Made only once both targets exist. A lost device drops just the texture, and a reset makes
    // it again over colorTarget.
    resetHandler.reset(new DPY::DeviceResetHandler<DepthShadowMap>(this, &DepthShadowMap::OnDeviceLost,
                                                                   &DepthShadowMap::OnDeviceReset));
    // Build returns true even if no texture could be linked; BindForScene then returns false.
    CreateShadowTexture();
    return true;
}

// The stage is recorded in the effect handler and in the driver, so both are emptied. Without a
// renderer this does nothing.
void DepthShadowMap::EmptyShadowStage()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return;
    if (DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler())
        handler->SetStageTexture(kShadowStage, nullptr);
    if (DPY::AbstractDriver* const driver = renderer->GetDriver())
        driver->SetTexture(kShadowStage, nullptr);
}

void DepthShadowMap::ReleaseResources()
{
    // The texture is linked to colorTarget and goes first. The reset handler goes next, so that
    // its callback cannot rebuild the texture on a target about to be freed.
    DeleteShadowTexture();
    resetHandler.reset();
    colorTarget.reset();
    depthSurface.reset();
    depthEffect = nullptr;
    EmptyShadowStage();
}

void DepthShadowMap::DeleteShadowTexture()
{
    // The stages must not keep a texture that is gone.
    if (shadowTexture)
        EmptyShadowStage();
    shadowTexture.reset();
}

void DepthShadowMap::CreateShadowTexture()
{
    if (!colorTarget || !MapShadersUsable())
        return;
    DeleteShadowTexture();
    shadowTexture.reset(DPY::Core::GetInstance()->CreateEmptyTexture("ShadowMapTexture", 0));
    if (shadowTexture && shadowTexture->LinkToRenderTarget(colorTarget.get())) {
        shadowTexture->SetAddressMode(kClampAddressing);
        shadowTexture->SetFilter(kShadowFilter);
        // Gives the new texture an unshadowed content until the first Begin. Clear empties the
        // stage, hence the BindForScene call below.
        Clear();
    } else {
        shadowTexture.reset();
    }
    BindForScene();
}

void DepthShadowMap::Clear()
{
    if (!colorTarget || !depthSurface)
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || !renderer->GetDriver())
        return;
    // The texture must not stay bound for sampling while its own target is drawn to.
    EmptyShadowStage();
    DPY::AbstractDriver* const driver = renderer->GetDriver();
    driver->SetRenderTarget(0, colorTarget.get());
    driver->SetDepthStencilSurface(depthSurface.get());
    renderer->Clear(0xFFFFFFFFu, DPY::eClear_Color | DPY::eClear_Depth);
    driver->BindDefaultRenderTargets();
}

bool DepthShadowMap::BindForScene()
{
    if (!shadowTexture)
        return false;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return false;
    if (DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler())
        handler->SetStageTexture(kShadowStage, shadowTexture.get());
    if (DPY::AbstractDriver* const driver = renderer->GetDriver()) {
        driver->SetTexture(kShadowStage, shadowTexture.get());
        // The matrices come from the last fit, so binding before the frame's Begin would pair the
        // map with an old camera.
        driver->SetShadowMatrices(lightCamera.GetViewMatrix(), lightCamera.GetProjectionMatrix(),
                                  GetTextureAdjustment());
    }
    return true;
}

bool DepthShadowMap::Begin(SPM::CameraNode& camera, const SPM::V3d& lightDirection,
                           const std::vector<SPM::V3d>& points)
{
    // Runs before the checks, so a failed fit leaves an unshadowed map instead of the last one
    // drawn.
    Clear();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!depthEffect || !renderer || !renderer->GetDriver() || !IsConstructed())
        return false;
    // The map stays cleared: nothing is shadowed.
    if (!FitLightCamera(camera, lightDirection, points))
        return false;
    DPY::AbstractDriver* const driver = renderer->GetDriver();
    driver->SetRenderTarget(0, colorTarget.get());
    driver->SetDepthStencilSurface(depthSurface.get());
    // For a size of 2048 this is 2046, which keeps the outer ring of texels at the cleared white.
    // With clamped addressing, lookups beyond the map then read as unshadowed.
    const int inner = static_cast<int>(size) - 2;
    driver->SetViewport(SPM::Rectangle<int, int>(1, 1, inner, inner));
    driver->SetCamera(&lightCamera);

    if (DPY::DPY_ShaderGlobalConstantStorage* const storage = DPY::DPY_ShaderGlobalConstantStorage::PeekInstance()) {
        const float side = static_cast<float>(size);
        const float mapSize[4] = {side, side, 1.0f / side, 1.0f / side};
        std::copy(mapSize, mapSize + 4, storage->GetData(DPY::DPY_ShaderGlobalConstantStorage::eShadowMapSize));
        std::copy(shadowColor, shadowColor + 4, storage->GetData(DPY::DPY_ShaderGlobalConstantStorage::eShadowColor));
        const float clips[4] = {lightCamera.GetNear(), lightCamera.GetFar(), 0.0f, 0.0f};
        std::copy(clips, clips + 4, storage->GetData(DPY::DPY_ShaderGlobalConstantStorage::eShadowClips));
    }
    if (DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler())
        handler->SetOverrideEffect(depthEffect);
    EmptyShadowStage();
    return true;
}

void DepthShadowMap::End()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return;
    if (DPY::AbstractDriver* const driver = renderer->GetDriver())
        driver->BindDefaultRenderTargets();
    if (DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler())
        handler->SetOverrideEffect(nullptr);
}

SPM::Mtx4x3 DepthShadowMap::GetTextureAdjustment() const
{
    // Maps -1..1 to 0..1 with y flipped, plus half a texel. For a size of 2048 the offset is about
    // 0.500244, so x = -1 becomes 0.000244 and x = 1 becomes 1.000244, while y = 1 lands at
    // 0.000244, the top.
    const float offset = 0.5f + 0.5f / static_cast<float>(size);
    SPM::Mtx4x3 m = SPM::Mtx4x3::Identity();
    m.right = SPM::V3d(0.5f, 0.0f, 0.0f);
    m.up = SPM::V3d(0.0f, -0.5f, 0.0f);
    m.at = SPM::V3d(0.0f, 0.0f, 1.0f);
    m.pos = SPM::V3d(offset, offset, 0.0f);
    return m;
}

bool DepthShadowMap::FitLightCamera(SPM::CameraNode& camera, const SPM::V3d& lightDirection,
                                    const std::vector<SPM::V3d>& points)
{
    camera.GetNode().UpdateWorldMatrix();
    const SPM::Mtx4x3& cameraWorld = camera.GetWorldMatrix();
    const SPM::V3d forward = cameraWorld.at.GetNormalized();
    const SPM::V3d at = lightDirection.GetNormalized();
    const SPM::V3d hint = std::fabs(SPM::V3d::Dot(forward, at)) > 0.99f ? SPM::V3d(0.0f, 1.0f, 0.0f) : forward;
    SPM::Mtx4x3 frame = SPM::Mtx4x3::Identity();
    frame.at = at;
    // The up axis below is the part of the hint that lies across the light, so with the camera's
    // forward as hint the map's vertical axis follows the view direction.
    frame.right = SPM::V3d::Cross(hint, at).GetNormalized();
    frame.up = SPM::V3d::Cross(at, frame.right);
    frame.pos = cameraWorld.pos;

    SPM::Mtx4x3 toLight = frame;
    toLight.InvertRigid();
    SPM::V3d low(0.0f, 0.0f, 0.0f);
    SPM::V3d high(0.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const SPM::V3d q = points[i] * toLight;
        // The first point sets both corners; starting from zero would stretch the box to the
        // frame's origin, the camera position.
        low = i == 0 ? q : SPM::V3d(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = i == 0 ? q : SPM::V3d(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    const SPM::V3d extent = high - low;
    // A flat region would give the light camera an infinite aspect.
    if (points.empty() || extent.x <= 0.0f || extent.y <= 0.0f)
        return false;
    // Steps back from the middle by the full depth extent. With an extent of 200 the points lie
    // 100 to 300 in front of the light camera, between near 50 and far 600.
    SPM::V3d centre = (high + low) * 0.5f;
    centre.z -= extent.z;
    frame.pos = centre * frame;

    lightCamera.SetLocalMatrix(frame);
    lightCamera.SetFixedAspect(true);
    lightCamera.SetAspect(extent.x / extent.y);
    lightCamera.SetViewportSize(extent.x, extent.y);
    const float farDistance = 3.0f * std::max(extent.z, kLightNear);
    lightCamera.SetNearFar(kLightNear, farDistance);
    return true;
}

void AddPointsFollowedAlongLight(std::vector<SPM::V3d>& points, const SPM::V3d& lightDirection, float castersTop)
{
    // A level light would divide by zero.
    if (std::fabs(lightDirection.y) <= 1e-6f)
        return;
    // Counted before the loop, because push_back grows the vector and the new points must not be
    // followed in turn.
    const std::size_t present = points.size();
    for (std::size_t i = 0; i < present; ++i) {
        const SPM::V3d q = points[i];
        // With a light y of -0.8, a point at height 0 and a top of 40, t is 50 and the added point
        // has height 40. Under a downward light, points at or above the top give no positive t and
        // add nothing.
        const float t = (q.y - castersTop) / lightDirection.y;
        if (t > 0.0001f)
            points.push_back(q - lightDirection * t);
    }
}

} // namespace Renderer
