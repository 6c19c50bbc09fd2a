#pragma once

#include <cstdint>
#include <memory>

#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/Mtx4x4.h"
#include "library/dev/src/spm/Rectangle.h"
#include "library/dev/src/spm/V3d.h"

namespace DPY {

class AbstractLight;
class AbstractRenderTarget;
class AbstractTexture;
class Image;
class Screen;

// The device states of the back end, keyed by Direct3D render-state
// numbers, with the frame buffer's targets, the cameras and the last frame
// kept as a texture.
class AbstractDriver
{
public:
    AbstractDriver();
    // Deletes the debug camera copy, the last-frame texture and its image;
    // the frame-buffer targets belong to the back end.
    virtual ~AbstractDriver();
    AbstractDriver(const AbstractDriver&) = delete;
    AbstractDriver& operator=(const AbstractDriver&) = delete;

    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(uint32_t state) = 0;
    virtual void UnbindAllTextures() {}
    virtual void SetTexture(uint32_t stage, AbstractTexture* texture) = 0;
    // No texture on the stage, its operations left as they are: for a caller
    // that sets them next (SetTexture(stage, nullptr) also disables it).
    virtual void UnbindTexture(uint32_t stage) { SetTexture(stage, nullptr); }
    virtual void SetTextureFromRenderTarget(uint32_t stage, AbstractRenderTarget* target) = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual void ResetShaders() = 0;
    // How many times a state was sent to the device through this driver: two
    // equal readings mean no state changed between them. 0: not counted.
    virtual uint64_t GetStateChanges() const { return 0; }
    virtual void SetDepthStencilSurface(AbstractRenderTarget* target) = 0;
    virtual void SetRenderTarget(uint32_t index, AbstractRenderTarget* target) = 0;
    virtual void SetViewport(const SPM::Rectangle<int, int>& rectangle) = 0;
    virtual void SetScissorRect(const SPM::Rectangle<int, int>& rectangle) = 0;
    // Scissor test off.
    virtual void ClearScissorRect() {}
    virtual SPM::Rectangle<int, int> GetViewport() = 0;
    virtual void ApplyCamera() = 0;
    virtual void SetWorldTransform(const SPM::Mtx4x3& world) = 0;
    virtual void SetLight(uint32_t index, AbstractLight* light) = 0;
    virtual void EnableLight(uint32_t index, bool enable) = 0;
    virtual void SetLightingEnabled(bool enable) = 0;
    virtual void SetShadowDirection(const SPM::V3d& direction) = 0;
    virtual void SetLightProjection(const SPM::Mtx4x4& projection) = 0;
    // The light's view and projection and the texture adjustment for the
    // scene shaders' shadow lookups.
    virtual void SetShadowMatrices(const SPM::Mtx4x3&, const SPM::Mtx4x4&, const SPM::Mtx4x3&) {}
    virtual void ApplyAmbientColour() = 0;
    virtual void SetColorVertexEnabled(bool enable) = 0;
    virtual void SetProjection(const SPM::Mtx4x4&) {}
    virtual void GetProjection(SPM::Mtx4x4&) {}

    // Sizes the default camera and (re)constructs the frame buffer's colour
    // and depth targets for the screen, then binds them.
    void InitDefaultRenderTarget(const Screen& screen);
    // Depth target, then colour target 0, each when present.
    void BindDefaultRenderTargets();
    void UseDefaultCamera() { SetCamera(&defaultCamera); }
    void SetCamera(SPM::CameraNode* camera);
    SPM::CameraNode* GetCamera() const { return camera; }
    SPM::CameraNode& GetDefaultCamera() { return defaultCamera; }
    void SetAmbientColour(uint32_t argb);
    uint32_t GetAmbientColour() const { return ambientColour; }

    // "LastFrameBackBufferAsTexture", made on first call; from then on each
    // present copies the frame into it until ReleaseLastFrameTexture.
    AbstractTexture* GetLastFrameTexture();
    void UpdateLastFrameTexture();
    void ReleaseLastFrameTexture();

    AbstractRenderTarget* GetFrameBufferColourTarget() const { return frameBufferColour; }
    AbstractRenderTarget* GetFrameBufferDepthTarget() const { return frameBufferDepth; }
    void SetFrameBufferTargets(AbstractRenderTarget* colour, AbstractRenderTarget* depth)
    {
        frameBufferColour = colour;
        frameBufferDepth = depth;
    }

    // Stored by the level engine's debug camera toggle; owned from then on.
    SPM::CameraNode* GetDebugCameraCopy() const { return debugCameraCopy.get(); }
    void SetDebugCameraCopy(SPM::CameraNode* copy) { debugCameraCopy.reset(copy); }
    bool IsDebugCameraOn() const { return debugCameraOn; }
    void SetDebugCameraOn(bool value) { debugCameraOn = value; }

    uint32_t GetCurrentVertexFormat() const { return currentVertexFormat; }
    void SetCurrentVertexFormat(uint32_t fvf) { currentVertexFormat = fvf; }
    const SPM::Mtx4x4& GetProjectionMatrix() const { return projection; }
    const SPM::Mtx4x4& GetViewMatrix() const { return view; }

protected:
    void StoreProjection(const SPM::Mtx4x4& value) { projection = value; }
    void StoreView(const SPM::Mtx4x4& value) { view = value; }

private:
    AbstractRenderTarget* frameBufferColour = nullptr;
    AbstractRenderTarget* frameBufferDepth = nullptr;
    std::unique_ptr<AbstractTexture> lastFrameTexture;
    std::unique_ptr<Image> lastFrameImage;
    SPM::CameraNode defaultCamera;
    SPM::CameraNode* camera = nullptr;
    std::unique_ptr<SPM::CameraNode> debugCameraCopy;
    bool debugCameraOn = false;
    uint32_t ambientColour = 0xFFFFFFFFu;
    uint32_t currentVertexFormat = 0;
    SPM::Mtx4x4 projection = SPM::Mtx4x4::Zero();
    SPM::Mtx4x4 view = SPM::Mtx4x4::Zero();
};

} // namespace DPY
