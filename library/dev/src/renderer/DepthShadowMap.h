#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/dev/src/dpy/DeviceResetHandler.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace DPY {
class AbstractRenderTarget;
class AbstractShadingEffect;
class AbstractTexture;
} // namespace DPY

namespace Renderer {

// The depth map seen from the directional light: its light camera, its
// targets, the texture over the colour target and the depth effect.
class DepthShadowMap
{
public:
    static const uint32_t kShadowStage = 5;

    DepthShadowMap() = default;
    ~DepthShadowMap();
    DepthShadowMap(const DepthShadowMap&) = delete;
    DepthShadowMap& operator=(const DepthShadowMap&) = delete;

    // False when shaders are not usable, "DepthShadow" is missing or a
    // target cannot be made; nothing is kept then.
    bool Build();
    void ReleaseResources();
    // Opaque white, the greatest depth: nothing shadowed.
    void Clear();
    // The shadow texture on stage 5, made first when missing.
    bool BindForScene();
    void CreateShadowTexture();
    void DeleteShadowTexture();

    // Clears, fits the light camera, makes the map's targets current with a
    // one-texel border and sets the depth effect as override. False when
    // there is no depth effect or the region is flat across the light.
    bool Begin(SPM::CameraNode& camera, const SPM::V3d& lightDirection, const std::vector<SPM::V3d>& points);
    // The renderer's own targets again and no override.
    void End();
    // Fits the orthographic light camera to the points seen along the light.
    // False, camera untouched, for a region of no width or height.
    bool FitLightCamera(SPM::CameraNode& camera, const SPM::V3d& lightDirection, const std::vector<SPM::V3d>& points);
    // Row-vector matrix from light projection space into texture space.
    SPM::Mtx4x3 GetTextureAdjustment() const;

    SPM::CameraNode& GetLightCamera() { return lightCamera; }
    uint32_t GetSize() const { return size; }
    const float* GetShadowColor() const { return shadowColor; }
    void SetShadowColor(float r, float g, float b, float a);
    DPY::AbstractTexture* GetShadowTexture() const { return shadowTexture.get(); }
    DPY::AbstractRenderTarget* GetColorTarget() const { return colorTarget.get(); }
    DPY::AbstractRenderTarget* GetDepthSurface() const { return depthSurface.get(); }
    DPY::AbstractShadingEffect* GetDepthEffect() const { return depthEffect; }
    bool IsConstructed() const { return colorTarget && depthSurface; }
    bool IsDeviceResetHandled() const { return resetHandler != nullptr; }

private:
    void OnDeviceLost() { DeleteShadowTexture(); }
    void OnDeviceReset() { CreateShadowTexture(); }
    void EmptyShadowStage();

    SPM::CameraNode lightCamera;
    uint32_t size = 2048;
    float shadowColor[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    DPY::AbstractShadingEffect* depthEffect = nullptr;
    std::unique_ptr<DPY::AbstractTexture> shadowTexture;
    std::unique_ptr<DPY::AbstractRenderTarget> depthSurface;
    std::unique_ptr<DPY::AbstractRenderTarget> colorTarget;
    std::unique_ptr<DPY::DeviceResetHandler<DepthShadowMap>> resetHandler;
};

// Appends to `points` each present point below the casters' top height
// followed back along the light up to that height; a light nearly level adds
// none.
void AddPointsFollowedAlongLight(std::vector<SPM::V3d>& points, const SPM::V3d& lightDirection, float castersTop);

} // namespace Renderer
