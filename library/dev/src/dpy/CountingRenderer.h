#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/RenderTarget.h"

namespace DPY {

// The headless back end of tests and runs without a device: draws nothing,
// counts the calls so the frames can be seen, and keeps render states in a
// table so that scoped state changes can be checked.
class CountingDriver : public AbstractDriver
{
public:
    ~CountingDriver() override;

    void SetRenderState(uint32_t state, uint32_t value) override;
    uint32_t GetRenderState(uint32_t state) override;
    void SetTexture(uint32_t stage, AbstractTexture* texture) override;
    void SetTextureFromRenderTarget(uint32_t stage, AbstractRenderTarget* target) override;
    void SetTextureStageState(uint32_t, uint32_t, uint32_t) override {}
    void SetSamplerState(uint32_t, uint32_t, uint32_t) override {}
    void ResetShaders() override { ++resetShadersCount; }
    void SetDepthStencilSurface(AbstractRenderTarget* target) override { depthSurface = target; }
    void SetRenderTarget(uint32_t index, AbstractRenderTarget* target) override;
    void SetViewport(const SPM::Rectangle<int, int>& rectangle) override { viewport = rectangle; }
    void SetScissorRect(const SPM::Rectangle<int, int>&) override {}
    SPM::Rectangle<int, int> GetViewport() override { return viewport; }
    void ApplyCamera() override {}
    void SetWorldTransform(const SPM::Mtx4x3& world) override { worldTransform = world; }
    void SetLight(uint32_t, AbstractLight*) override {}
    void EnableLight(uint32_t, bool) override {}
    void SetLightingEnabled(bool) override {}
    void SetShadowDirection(const SPM::V3d&) override {}
    void SetLightProjection(const SPM::Mtx4x4&) override {}
    void SetShadowMatrices(const SPM::Mtx4x3& view, const SPM::Mtx4x4& projection,
                           const SPM::Mtx4x3& adjustment) override
    {
        shadowView = view;
        shadowProjection = projection;
        shadowAdjustment = adjustment;
        ++shadowMatrixCount;
    }
    void ApplyAmbientColour() override {}
    void SetColorVertexEnabled(bool) override {}

    AbstractRenderTarget* GetRenderTarget() const { return renderTarget; }
    AbstractRenderTarget* GetDepthStencilSurface() const { return depthSurface; }
    AbstractTexture* GetStageTexture(uint32_t stage) const { return stage < kStages ? stages[stage] : nullptr; }
    // The target whose texture a stage samples; a texture set on the stage
    // replaces it.
    AbstractRenderTarget* GetStageTarget(uint32_t stage) const
    {
        return stage < kStages ? stageTargets[stage] : nullptr;
    }
    uint32_t GetResetShadersCount() const { return resetShadersCount; }
    const SPM::Mtx4x3& GetWorldTransform() const { return worldTransform; }
    // The last shadow matrices given and how many times they were.
    const SPM::Mtx4x3& GetShadowView() const { return shadowView; }
    const SPM::Mtx4x4& GetShadowProjection() const { return shadowProjection; }
    const SPM::Mtx4x3& GetShadowAdjustment() const { return shadowAdjustment; }
    uint32_t GetShadowMatrixCount() const { return shadowMatrixCount; }

private:
    static const uint32_t kStates = 256;
    static const uint32_t kStages = 17;
    uint32_t states[kStates] = {};
    AbstractTexture* stages[kStages] = {};
    AbstractRenderTarget* stageTargets[kStages] = {};
    uint32_t resetShadersCount = 0;
    SPM::Mtx4x3 worldTransform;
    AbstractRenderTarget* renderTarget = nullptr;
    AbstractRenderTarget* depthSurface = nullptr;
    SPM::Rectangle<int, int> viewport;
    SPM::Mtx4x3 shadowView;
    SPM::Mtx4x4 shadowProjection;
    SPM::Mtx4x3 shadowAdjustment;
    uint32_t shadowMatrixCount = 0;
};

// No device: every target exists and reads opaque black, unless the
// counting renderer of the moment was told to make constructions or copies
// fail; it records the copies and mip generations.
class CountingRenderTarget : public AbstractRenderTarget
{
public:
    bool Construct(uint32_t type, uint32_t width, uint32_t height, uint32_t format, uint32_t multisampleType,
                   bool mipGeneration) override;
    bool CopyFrom(const AbstractRenderTarget& source) override { return StretchFrom(nullptr, source, nullptr); }
    bool StretchFrom(const RenderTargetRect*, const AbstractRenderTarget& source, const RenderTargetRect*) override;
    void GenerateMipMaps() override { ++mipGenerations; }
    uint32_t ReadPixel(uint32_t, uint32_t) override { return 0xFF000000u; }

    bool IsGeneratingMips() const { return generatesMips; }
    uint32_t GetMipGenerationCount() const { return mipGenerations; }

private:
    bool generatesMips = false;
    uint32_t mipGenerations = 0;
};

class CountingShadingEffect;

// Every load succeeds without pixels, so it always counts as loaded and is
// never queued.
class CountingTexture : public AbstractTexture
{
public:
    explicit CountingTexture(const std::string& name) : AbstractTexture(name) {}

    bool IsLoaded() const override { return true; }
    bool NeedsLoading() const override { return false; }
    bool LoadFromImage(const Image&) override { return true; }
    bool LoadFromFileInMemory(const void*, std::size_t, bool) override { return true; }
    bool LinkToRenderTarget(AbstractRenderTarget* target) override { return target != nullptr; }
};

class CountingRenderer;

// Keeps its vertices like the null buffer and counts the draws it is asked
// for on the core's counting renderer, the one of the moment: a buffer may
// outlive the renderer that made it (the quad renderer's lives on).
class CountingVertexBuffer : public NullVertexBuffer
{
public:

    void SetStreamSource(StreamIndex stream) override;
    void Render(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t firstVertex) override;
    void RenderIndexed(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t baseVertex,
                       uint32_t firstIndex) override;
};

// Counts declaration updates and applications.
class CountingStreamSourceHandler : public AbstractStreamSourceHandler
{
public:
    void ApplyStreamDeclaration() const override { ++applyCount; }
    void UpdateStreamDeclaration() override { ++updateCount; }

    uint32_t GetApplyCount() const { return applyCount; }
    uint32_t GetUpdateCount() const { return updateCount; }

private:
    mutable uint32_t applyCount = 0;
    uint32_t updateCount = 0;
};

class CountingRenderer : public AbstractRenderer
{
public:
    struct Draw
    {
        PrimitiveType::Names type = PrimitiveType::ePointList;
        uint32_t primitiveCount = 0;
        uint32_t firstVertex = 0;
        uint32_t firstIndex = 0;
        bool indexed = false;
        const AbstractVertexBuffer* buffer = nullptr;
        // Its place among the buffer and quad draws since the renderer was made.
        uint32_t sequence = 0;
    };

    bool Initialize(SYS::Win32::Window* window, Screen& screen) override;
    void ApplyDisplaySettings(const Screen& screen) override;
    AbstractIndexBuffer* CreateIndexBuffer() override { return new NullIndexBuffer; }
    AbstractVertexBuffer* CreateVertexBuffer() override { return new CountingVertexBuffer; }
    AbstractTexture* CreateTexture(const std::string& name, uint32_t kind) override;
    AbstractRenderTarget* CreateRenderTarget() override;
    AbstractLight* CreateLight() override { return new NullLight; }
    // Records the kind asked for; the effect draws nothing.
    // A CountingShadingEffect of that kind.
    AbstractShadingEffect* CreateShadingEffect(uint32_t kind) override;
    AbstractStreamSourceHandler* CreateStreamSourceHandler() override { return new CountingStreamSourceHandler; }
    AbstractQuery* CreateQuery() override { return new NullQuery; }
    HardwareFont* CreateHardwareFont(const std::string& name) override { return new NullHardwareFont(name); }
    uint32_t GetDeviceError() const override { return deviceError; }
    bool IsDeviceCreated() const override { return deviceError == eDeviceError_None; }
    SPM::V2d GetDesktopSize() const override { return desktopSize; }
    bool CheckDevice() override { return canRender; }

    bool Begin() override;
    void End() override;
    bool TryRestoreDevice() override;
    bool PresentImpl() override;
    void Clear(uint32_t color, uint32_t mode) override;
    // Recorded as a QuadDraw with what is bound, inside a scene only.
    void RenderScreenAlignedQuad(float marginX, float marginY) override;
    void LendLastFrame() override { ++lendCount; }
    // No back buffer to save.
    bool SaveScreenshot(const std::string&) override { return false; }

    void SetCanRender(bool value) { canRender = value; }
    // Stands for a device that could not be made: Initialize fails with it.
    void SetDeviceError(uint32_t code) { deviceError = code; }
    // Fire the device signals as a real loss and reset would.
    void SignalDeviceLost()
    {
        std::lock_guard<std::recursive_mutex> guard(GetDeviceSignalMutex());
        GetDeviceLostSignal()();
    }
    void SignalDeviceReset()
    {
        std::lock_guard<std::recursive_mutex> guard(GetDeviceSignalMutex());
        GetDeviceResetSignal()();
    }
    // (0, 0) unless told: there is no display mode to read.
    void SetDesktopSize(const SPM::V2d& size) { desktopSize = size; }
    // Called inside PresentImpl: lets a test act in the middle of a present.
    void SetPresentHook(void (*hook)(void*), void* context)
    {
        presentHook = hook;
        presentContext = context;
    }
    void ResetCounts();

    uint32_t GetClearCount() const { return clearCount; }
    uint32_t GetBeginCount() const { return beginCount; }
    uint32_t GetEndCount() const { return endCount; }
    uint32_t GetPresentCount() const { return presentCount; }
    // The presents that reached the window: all but the repeated pictures
    // presented right after SetSkipRepeatedPresent(true).
    uint32_t GetWindowPresentCount() const { return windowPresentCount; }
    void SetSkipRepeatedPresent(bool skip) override { skipRepeatedPresent = skip; }
    bool BeginProbeFrame() override;
    bool EndProbeFrame() override;
    // The probe frames begun.
    uint32_t GetProbeCount() const { return probeCount; }
    uint32_t GetLendCount() const { return lendCount; }
    // What the frames draw, as a drawing device would digest it; 0: no
    // signature at all (as a renderer that cannot tell).
    void SetDrawingDigest(uint64_t digest) { drawingDigest = digest; }
    FrameSignature GetPresentedFrameSignature() const override
    {
        return drawingDigest
                   ? FrameSignature{presentCount, drawingDigest, windowPresentCount, presentedDigested}
                   : FrameSignature{};
    }
    // As a drawing device: the frames after the next present go without
    // their digest, and count as no repeat.
    void SetFrameDigest(bool wanted) override { digestWanted = wanted; }
    bool IsFrameDigestWanted() const { return digestWanted; }
    uint32_t GetRestoreCount() const { return restoreCount; }
    uint32_t GetLastClearColor() const { return lastClearColor; }
    uint32_t GetLastClearMode() const { return lastClearMode; }
    uint32_t GetApplyDisplaySettingsCount() const { return applyCount; }
    uint32_t GetDrawCount() const { return drawCount; }
    const Draw& GetLastDraw() const { return lastDraw; }
    uint32_t GetStreamSourceCount() const { return streamSourceCount; }
    uint32_t GetLastEffectKind() const { return lastEffectKind; }
    void RecordDraw(const Draw& draw);

    // What a screen-aligned quad was drawn with.
    struct QuadDraw
    {
        AbstractRenderTarget* renderTarget = nullptr;
        AbstractRenderTarget* depthSurface = nullptr;
        SPM::Rectangle<int, int> viewport;
        AbstractRenderTarget* stageTargets[2] = {};
        AbstractTexture* stageTextures[2] = {};
        const CountingShadingEffect* effect = nullptr;
        // The effect's float uniforms as they stood.
        std::map<std::string, std::array<float, 4>> values;
        uint32_t sequence = 0;
        // The driver's render-state table, by state number.
        std::array<uint32_t, 256> renderStates{};
    };
    const std::vector<QuadDraw>& GetQuadDraws() const { return quadDraws; }
    void ClearQuadDraws() { quadDraws.clear(); }
    // The effect between its Begin and End.
    const CountingShadingEffect* GetCurrentEffect() const { return currentEffect; }
    void SetCurrentEffect(const CountingShadingEffect* effect) { currentEffect = effect; }

    // The target constructions from now on: the one after `successes` more
    // succeed fails (once).
    void FailTargetConstruction(uint32_t successes) { targetFailureIn = successes + 1; }
    // Returns whether this construction may succeed, counting it.
    bool TakeTargetConstruction();
    void SetTargetCopiesFail(bool value) { targetCopiesFail = value; }
    bool DoTargetCopiesFail() const { return targetCopiesFail; }
    // (source, destination) of every copy between targets.
    const std::vector<std::pair<const AbstractRenderTarget*, const AbstractRenderTarget*>>& GetTargetCopies() const
    {
        return targetCopies;
    }
    void RecordTargetCopy(const AbstractRenderTarget* source, const AbstractRenderTarget* destination)
    {
        targetCopies.emplace_back(source, destination);
    }
    void ClearTargetCopies() { targetCopies.clear(); }
    void RecordStreamSource() { ++streamSourceCount; }

private:
    bool canRender = true;
    uint32_t deviceError = eDeviceError_None;
    SPM::V2d desktopSize;
    void (*presentHook)(void*) = nullptr;
    void* presentContext = nullptr;
    uint32_t clearCount = 0;
    uint32_t beginCount = 0;
    uint32_t endCount = 0;
    uint32_t presentCount = 0;
    uint32_t windowPresentCount = 0;
    bool skipRepeatedPresent = false;
    // The frame drawn repeats the last presented digest.
    bool RepeatsPresented() const;
    bool probing = false;
    bool probePresented = false;
    bool probeRepeated = false;
    bool probeDiffers = false;
    uint32_t probeCount = 0;
    uint64_t presentedDigest = 0;
    bool digestWanted = true, digesting = true, presentedDigested = true;
    uint32_t lendCount = 0;
    uint64_t drawingDigest = 0;
    uint32_t restoreCount = 0;
    uint32_t lastClearColor = 0;
    uint32_t lastClearMode = 0;
    uint32_t applyCount = 0;
    uint32_t drawCount = 0;
    Draw lastDraw;
    uint32_t streamSourceCount = 0;
    uint32_t lastEffectKind = 0;
    std::vector<QuadDraw> quadDraws;
    uint32_t drawSequence = 0;
    const CountingShadingEffect* currentEffect = nullptr;
    uint32_t targetFailureIn = 0;
    bool targetCopiesFail = false;
    std::vector<std::pair<const AbstractRenderTarget*, const AbstractRenderTarget*>> targetCopies;
};

} // namespace DPY
