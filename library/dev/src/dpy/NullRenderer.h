/*
 * Implements the rendering interfaces without a graphics device. NullRenderer acts as the factory,
 * returning a new null object from each Create method, while Initialize installs the driver,
 * effect handler and sprite renderer. Loading and construction mostly report success so that setup
 * code carries on, whereas Begin returns false so that callers testing it skip their drawing.
 * Vertex and index buffers are the exception to doing nothing: they hold real memory that can be
 * locked and filled.
 */
#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/HardwareFont.h"
#include "library/dev/src/dpy/Light.h"
#include "library/dev/src/dpy/Query.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/Shader.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/SpriteRenderer.h"
#include "library/dev/src/dpy/VertexBuffer.h"

namespace DPY {

// The back end of runs without graphics output: every object can be made,
// filled and queried, nothing touches a device and nothing is drawn.

class NullDriver : public AbstractDriver
{
public:
    void SetRenderState(uint32_t, uint32_t) override {}
    // Returns 0 whatever was set before, so code that saves a state to restore it later gets 0
    // back.
    uint32_t GetRenderState(uint32_t) override { return 0; }
    void SetTexture(uint32_t, AbstractTexture*) override {}
    void SetTextureFromRenderTarget(uint32_t, AbstractRenderTarget*) override {}
    void SetTextureStageState(uint32_t, uint32_t, uint32_t) override {}
    void SetSamplerState(uint32_t, uint32_t, uint32_t) override {}
    void ResetShaders() override {}
    void SetDepthStencilSurface(AbstractRenderTarget*) override {}
    void SetRenderTarget(uint32_t, AbstractRenderTarget*) override {}
    void SetViewport(const SPM::Rectangle<int, int>&) override {}
    void SetScissorRect(const SPM::Rectangle<int, int>&) override {}
    // An empty default rectangle, not the one last passed to SetViewport.
    SPM::Rectangle<int, int> GetViewport() override { return SPM::Rectangle<int, int>(); }
    void ApplyCamera() override {}
    void SetWorldTransform(const SPM::Mtx4x3&) override {}
    void SetLight(uint32_t, AbstractLight*) override {}
    void EnableLight(uint32_t, bool) override {}
    void SetLightingEnabled(bool) override {}
    void SetShadowDirection(const SPM::V3d&) override {}
    void SetLightProjection(const SPM::Mtx4x4&) override {}
    void ApplyAmbientColour() override {}
    void SetColorVertexEnabled(bool) override {}
};

// Starts like every target: 0 x 0, format 14, and reads opaque black.
class NullRenderTarget : public AbstractRenderTarget
{
public:
    // Succeeds without recording the requested size or format, so the target's properties do not
    // change here.
    bool Construct(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, bool) override { return true; }
    bool CopyFrom(const AbstractRenderTarget&) override { return true; }
    uint32_t ReadPixel(uint32_t, uint32_t) override { return 0xFF000000u; }
};

// Always loaded, so never queued for loading; writes no file.
class NullTexture : public AbstractTexture
{
public:
    explicit NullTexture(const std::string& name) : AbstractTexture(name) {}

    bool IsLoaded() const override { return true; }
    bool NeedsLoading() const override { return false; }
    void ApplySamplerStates(uint32_t) override {}
    void ReleaseDeviceTexture() override {}
    bool IsValid() const override { return true; }
    // The loading and creating methods ignore their arguments and report success, so even null
    // data or a size of 0 is accepted.
    bool LoadFromImage(const Image&) override { return true; }
    bool CreateEmpty(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
    bool LoadFromFileInMemory(const void*, std::size_t, bool) override { return true; }
    bool CopyFromRenderTarget(AbstractRenderTarget*, Image*) override { return true; }
    bool LinkToRenderTarget(AbstractRenderTarget*) override { return true; }
    bool UpdateFromBuffer(const void*, std::size_t) override { return true; }
    // Returns true but leaves the image as the caller passed it, so its content must not be taken
    // for pixels that were read.
    bool ReadRegion(Image&, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
    // Unlike the other transfers, saving reports failure, so a caller does not go looking for a
    // result that was not produced.
    bool SaveRegionToFile(const std::string&, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    bool SaveRegionToMemory(const std::string&, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    eTextureType GetKind() const override { return eTextureType_2D; }

protected:
    void ApplyFilter(uint32_t) override {}
    void ApplyAddressMode(uint32_t) override {}
};

// The vertices live in a pointer-free block of the collected heap.
class NullVertexBuffer : public AbstractVertexBuffer
{
public:
    ~NullVertexBuffer() override;

    void SetStreamSource(StreamIndex) override {}
    void Render(PrimitiveType::Names, uint32_t, uint32_t) override {}
    void RenderIndexed(PrimitiveType::Names, uint32_t, uint32_t, uint32_t) override {}
    // The start of the block whatever is asked.
    void* Lock(uint32_t, uint32_t, uint32_t) override { return block; }
    // Lock hands out the block itself, so writes are already in place and nothing has to be copied
    // back.
    void Unlock() override {}
    // Allocates vertex count times stride bytes and returns false if that fails.
    bool ConstructBuffer() override;
    void ReleaseBuffer();

private:
    // Null until construction succeeds and again after a release; Lock returns null during that
    // time.
    void* block = nullptr;
};

// Index counterpart of the vertex buffer, holding 16-bit indices in its own block. A pointer from
// Lock is valid until the buffer is released, constructed again or destroyed.
class NullIndexBuffer : public AbstractIndexBuffer
{
public:
    ~NullIndexBuffer() override;

    void ReleaseBuffer() override;
    void SetIndices() override {}
    // Ignores its arguments and gives the first index, which suits callers that lock from 0, as
    // the archive code does.
    uint16_t* Lock(uint32_t, uint32_t, uint32_t) override { return block; }
    void Unlock() override {}
    bool ConstructBuffer() override;

private:
    uint16_t* block = nullptr;
};

// Both declaration steps are empty, so streams can be rebound without a device.
class NullStreamSourceHandler : public AbstractStreamSourceHandler
{
public:
    void ApplyStreamDeclaration() const override {}
    void UpdateStreamDeclaration() override {}
};

// Accepts any code, including null with size 0, and neither inspects nor keeps it.
class NullShader : public AbstractShader
{
public:
    bool Apply() override { return true; }
    bool Construct(const void*, std::size_t) override { return true; }
};

// Of the kind asked for; its one shader has an empty constant table.
class NullShadingEffect : public AbstractShadingEffect
{
public:
    explicit NullShadingEffect(uint32_t kind = eKind_Fixed) { SetKind(kind); }

    bool Begin(uint32_t) override { return true; }
    void End() override {}
    // Both getters return the same member, so pixel and vertex shader are one object. It lives as
    // long as the effect and must not be deleted by the caller.
    AbstractShader* GetPixelShader() const override { return &shader; }
    AbstractShader* GetVertexShader(uint32_t) const override { return &shader; }

private:
    // Mutable because the const getters hand out a non-const pointer to it.
    mutable NullShader shader;
};

// Compiles nothing and succeeds.
class NullShadingEffectHandler : public ShadingEffectHandler
{
public:
    bool CompileEffect(AbstractShadingEffect*, const std::string&, const std::string&) override { return true; }
    void UpdateMacros() override {}
};

class NullLight : public AbstractLight
{
public:
    void UpdateDeviceLight() override {}
};

// No work is submitted to a device, so the wait ends at once with success.
class NullQuery : public AbstractQuery
{
public:
    bool IssueAndWait() override { return true; }
};

class NullHardwareFont : public HardwareFont
{
public:
    explicit NullHardwareFont(const std::string& name) : HardwareFont(name) {}
    void DrawText(float, float, const std::string&) override {}
};

class NullSpriteRenderer : public AbstractSpriteRenderer
{
public:
    NullSpriteRenderer() : AbstractSpriteRenderer(false, false) {}
    // Sprites are dropped on arrival, which leaves Flush nothing to draw.
    void AddSprites(AbstractTexture*, const Sprite&) override {}
    void AddSprite(AbstractTexture*, const Sprite&) override {}
    void Flush() override {}
};

// Begin fails, so a frame never starts; presenting is reported as a lost
// device, so no housekeeping runs.
class NullRenderer : public AbstractRenderer
{
public:
    bool Initialize(SYS::Win32::Window* window, Screen& screen) override;
    // Drops the handle and passes a null window, which works because Initialize reads neither of
    // its parameters.
    bool InitializeWithHandle(void*, Screen& screen) override { return Initialize(nullptr, screen); }
    void ApplyDisplaySettings(const Screen&) override {}
    // The Create methods return plain new objects that the receiver must own. A buffer has no
    // memory until it has been constructed.
    AbstractIndexBuffer* CreateIndexBuffer() override { return new NullIndexBuffer; }
    AbstractVertexBuffer* CreateVertexBuffer() override { return new NullVertexBuffer; }
    // The second argument is ignored; the name alone reaches the texture.
    AbstractTexture* CreateTexture(const std::string& name, uint32_t) override { return new NullTexture(name); }
    AbstractRenderTarget* CreateRenderTarget() override { return new NullRenderTarget; }
    AbstractLight* CreateLight() override { return new NullLight; }
    AbstractShadingEffect* CreateShadingEffect(uint32_t kind) override { return new NullShadingEffect(kind); }
    AbstractStreamSourceHandler* CreateStreamSourceHandler() override { return new NullStreamSourceHandler; }
    AbstractQuery* CreateQuery() override { return new NullQuery; }
    HardwareFont* CreateHardwareFont(const std::string& name) override { return new NullHardwareFont(name); }
    // No error and an existing device are reported even though CheckDevice and Begin return false,
    // so object creation can go ahead while frames do not.
    uint32_t GetDeviceError() const override { return eDeviceError_None; }
    bool IsDeviceCreated() const override { return true; }
    SPM::V2d GetDesktopSize() const override { return SPM::V2d(); }
    bool CheckDevice() override { return false; }
    // A caller that budgets textures by this value sees no room at all.
    uint32_t GetAvailableTextureMemory() const override { return 0; }
    bool Begin() override { return false; }
    void End() override {}
    bool TryRestoreDevice() override { return false; }
    void RenderScreenAlignedQuad(float, float) override {}
    bool PresentImpl() override { return true; }
    void Clear(uint32_t, uint32_t) override {}
    // No back buffer: no file is written, so none is reported saved.
    bool SaveScreenshot(const std::string&) override { return false; }
};

} // namespace DPY
