#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/DeviceResetHandler.h"
#include "library/dev/src/dpy/Driver.h"

namespace DPY {

class AbstractRenderer;

// The Direct3D 9 device states outside the shaders. Render, sampler and
// texture-stage states are cached, so a value equal to the cached one costs
// no device call; the transforms, lights and ambient colour it sets are
// mirrored into the global shader constants. Every cached state is set again
// after a device reset.
class D3D9Driver : public AbstractDriver
{
public:
    static constexpr uint32_t kCachedStages = 8;
    static constexpr uint32_t kSamplerTypes = 14;
    static constexpr uint32_t kStageTypes = 28;
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;

    // Follows the renderer's device resets.
    explicit D3D9Driver(AbstractRenderer& renderer);
    ~D3D9Driver() override;

    void SetRenderState(uint32_t state, uint32_t value) override;
    uint32_t GetRenderState(uint32_t state) override;
    void UnbindAllTextures() override;
    void SetTexture(uint32_t stage, AbstractTexture* texture) override;
    void UnbindTexture(uint32_t stage) override;
    void SetTextureFromRenderTarget(uint32_t stage, AbstractRenderTarget* target) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    void ResetShaders() override;
    uint64_t GetStateChanges() const override { return stateChanges; }
    void SetDepthStencilSurface(AbstractRenderTarget* target) override;
    void SetRenderTarget(uint32_t index, AbstractRenderTarget* target) override;
    void SetViewport(const SPM::Rectangle<int, int>& rectangle) override;
    void SetScissorRect(const SPM::Rectangle<int, int>& rectangle) override;
    // Scissor test off.
    void ClearScissorRect() override;
    SPM::Rectangle<int, int> GetViewport() override;
    void ApplyCamera() override;
    // World matrix 0.
    void SetWorldTransform(const SPM::Mtx4x3& world) override;
    void SetWorldTransform(uint32_t transform, const SPM::Mtx4x3& matrix);
    void SetLight(uint32_t index, AbstractLight* light) override;
    void EnableLight(uint32_t index, bool enable) override;
    void SetLightingEnabled(bool enable) override;
    void SetShadowDirection(const SPM::V3d& direction) override;
    // "g_mViewToLightProj" = inverse(view) x the given light projection.
    void SetLightProjection(const SPM::Mtx4x4& projection) override;
    void SetLightProjection(const SPM::Mtx4x3& lightView, const SPM::Mtx4x4& lightProjection, const SPM::Mtx4x3& bias);
    void SetShadowMatrices(const SPM::Mtx4x3& lightView, const SPM::Mtx4x4& lightProjection,
                           const SPM::Mtx4x3& adjustment) override
    {
        SetLightProjection(lightView, lightProjection, adjustment);
    }
    void ApplyAmbientColour() override;
    void SetColorVertexEnabled(bool enable) override;
    void SetProjection(const SPM::Mtx4x4& projection) override;
    void GetProjection(SPM::Mtx4x4& projection) override;

    // After a device reset: textures unbound, every cached state set again.
    void ReapplyStates();
    void OnDeviceLost() {}

    bool IsResetHandlerConnected() const { return resetHandler && resetHandler->IsConnected(); }

private:
    bool ApplyRenderState(uint32_t state, uint32_t value);
    bool ApplySamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    bool ApplyTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    void BindTexture(uint32_t stage, void* deviceTexture, AbstractTexture* texture, const char* failure);
    const uint32_t* CachedRenderState(uint32_t state) const;
    void CacheRenderState(uint32_t state, uint32_t value);

    // Every Direct3D 9 render state has a number below this: an array looked
    // at on each of the hundreds of sets a frame, the rare others in a map.
    static constexpr uint32_t kIndexedRenderStates = 256;
    uint32_t samplerStates[kCachedStages][kSamplerTypes];
    uint32_t stageStates[kCachedStages][kStageTypes];
    uint32_t renderStates[kIndexedRenderStates] = {};
    std::bitset<kIndexedRenderStates> renderStatesKnown;
    std::map<uint32_t, uint32_t> otherRenderStates;
    AbstractTexture* currentTextures[kCachedStages] = {};
    // Stages the device is known to have no texture on: each untextured
    // body's effect unbinds stage 0 again.
    std::bitset<kCachedStages> unbound;
    // The texture-coordinate transforms (TEXTURE0 on), which each fixed
    // effect's Begin sets, nearly always to the matrix already there.
    SPM::Mtx4x3 textureTransforms[kCachedStages];
    std::bitset<kCachedStages> textureTransformsKnown;
    uint64_t stateChanges = 1;
    std::unique_ptr<DeviceResetHandler<D3D9Driver>> resetHandler;
};

// Between the display layer's matrices and the device's.
D3D9::Matrix ToDeviceMatrix(const SPM::Mtx4x4& m);
SPM::Mtx4x4 FromDeviceMatrix(const D3D9::Matrix& m);
// a x b as the device multiplies them.
SPM::Mtx4x4 MultiplyAsDevice(const SPM::Mtx4x4& a, const SPM::Mtx4x4& b);

} // namespace DPY
