/*
 * Serves as a back end that records what it is asked to do, so that callers can inspect the calls
 * afterwards. Buffers and render targets find the renderer through Core, so their calls are
 * recorded only while a CountingRenderer is installed there. Buffer draws and screen quads share
 * one sequence counter, which keeps their relative order. Presents compare drawing digests to tell
 * repeated pictures from new ones, with probe frames handled apart.
 */
#include "library/dev/src/dpy/CountingRenderer.h"

#include "library/dev/src/dpy/CountingShadingEffect.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"

namespace DPY {

CountingDriver::~CountingDriver()
{
    // The targets are freed here and then set to null, so the base part, destroyed next, doesn't
    // hold freed pointers.
    delete GetFrameBufferColourTarget();
    delete GetFrameBufferDepthTarget();
    SetFrameBufferTargets(nullptr, nullptr);
}

void CountingDriver::SetRenderState(uint32_t state, uint32_t value)
{
    if (state < kStates)
        states[state] = value;
}

uint32_t CountingDriver::GetRenderState(uint32_t state)
{
    // A state beyond the table reads as 0, whatever was set, because SetRenderState drops such
    // writes.
    return state < kStates ? states[state] : 0;
}

void CountingDriver::SetTexture(uint32_t stage, AbstractTexture* texture)
{
    if (stage < kStages) {
        // A stage holds either a texture or a render target. Setting one clears the other, so a
        // recorded quad shows only the latest binding.
        stages[stage] = texture;
        stageTargets[stage] = nullptr;
    }
}

void CountingDriver::SetTextureFromRenderTarget(uint32_t stage, AbstractRenderTarget* target)
{
    if (stage < kStages) {
        stages[stage] = nullptr;
        stageTargets[stage] = target;
    }
}

void CountingDriver::SetRenderTarget(uint32_t index, AbstractRenderTarget* target)
{
    // Only target 0 is remembered; other indices are accepted without effect.
    if (index == 0)
        renderTarget = target;
}

bool CountingRenderer::Initialize(SYS::Win32::Window*, Screen& screen)
{
    // A preset device error makes creation fail before anything is built.
    if (deviceError != eDeviceError_None)
        return false;
    // Each part is made only when missing, so a second Initialize keeps the existing objects and
    // what they have recorded.
    if (!GetDriver()) {
        SetDriver(new CountingDriver);
        GetDriver()->InitDefaultRenderTarget(screen);
    }
    if (!GetShadingEffectHandler())
        SetShadingEffectHandler(new CountingShadingEffectHandler);
    if (!GetSpriteRenderer())
        SetSpriteRenderer(new NullSpriteRenderer);
    return true;
}

void CountingRenderer::ApplyDisplaySettings(const Screen&)
{
    ++applyCount;
}

AbstractTexture* CountingRenderer::CreateTexture(const std::string& name, uint32_t)
{
    return new CountingTexture(name);
}

AbstractShadingEffect* CountingRenderer::CreateShadingEffect(uint32_t kind)
{
    lastEffectKind = kind;
    return new CountingShadingEffect(kind);
}

void CountingRenderer::RecordDraw(const Draw& draw)
{
    ++drawCount;
    lastDraw = draw;
    // Set after the copy, which would otherwise overwrite the number with the caller's.
    lastDraw.sequence = ++drawSequence;
}

namespace {

CountingRenderer* CurrentCountingRenderer()
{
    const Core* const core = Core::PeekInstance();
    // Null when there is no core or another kind of renderer is installed; the callers then skip
    // recording.
    return core ? dynamic_cast<CountingRenderer*>(core->GetRenderer()) : nullptr;
}

} // namespace

void CountingVertexBuffer::SetStreamSource(StreamIndex)
{
    if (CountingRenderer* const renderer = CurrentCountingRenderer())
        renderer->RecordStreamSource();
}

void CountingVertexBuffer::Render(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t firstVertex)
{
    CountingRenderer::Draw draw;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.firstVertex = firstVertex;
    draw.buffer = this;
    if (CountingRenderer* const renderer = CurrentCountingRenderer())
        renderer->RecordDraw(draw);
}

void CountingVertexBuffer::RenderIndexed(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t baseVertex,
                                         uint32_t firstIndex)
{
    CountingRenderer::Draw draw;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    // For indexed draws firstVertex holds the base vertex; the indexed flag tells the two meanings
    // apart.
    draw.firstVertex = baseVertex;
    draw.firstIndex = firstIndex;
    draw.indexed = true;
    draw.buffer = this;
    if (CountingRenderer* const renderer = CurrentCountingRenderer())
        renderer->RecordDraw(draw);
}

AbstractRenderTarget* CountingRenderer::CreateRenderTarget()
{
    return new CountingRenderTarget;
}

bool CountingRenderer::Begin()
{
    // Called first to clear the frame-ended flag. beginCount also counts the attempts refused
    // below, where the scene isn't opened.
    AbstractRenderer::Begin();
    ++beginCount;
    if (!canRender)
        return false;
    SetSceneOpen(true);
    return true;
}

void CountingRenderer::End()
{
    ++endCount;
    SetSceneOpen(false);
}

bool CountingRenderer::TryRestoreDevice()
{
    ++restoreCount;
    // Nothing is repaired here: the answer just follows canRender.
    return canRender;
}

bool CountingRenderer::BeginProbeFrame()
{
    probing = true;
    probePresented = probeRepeated = false;
    // Must read digesting before the next line turns it on: a probe begun while digests were off
    // counts as different when it is presented.
    probeDiffers = !digesting;
    digesting = true;
    ++probeCount;
    return true;
}

bool CountingRenderer::EndProbeFrame()
{
    // The probe may end after its present or before it. After it, the verdict PresentImpl stored
    // is used once; before it, the digests are compared now and a difference is kept for the
    // coming present.
    if (probePresented) {
        probePresented = false;
        return probeRepeated;
    }
    if (!probing)
        return false;
    if (RepeatsPresented())
        return true;
    probeDiffers = true;
    return false;
}

bool CountingRenderer::RepeatsPresented() const
{
    // Two frames match only if something was presented, both were digested and the digests are
    // equal. A digest of 0 never matches.
    return presentCount > 0 && digesting && presentedDigested && drawingDigest != 0 &&
           drawingDigest == presentedDigest;
}

bool CountingRenderer::PresentImpl()
{
    // A probe never raises windowPresentCount. A repeated one still counts as a present; a
    // differing one counts as neither and leaves presentedDigest alone, so the real frame is
    // compared with the last presented picture.
    if (probing) {
        probing = false;
        probePresented = true;
        probeRepeated = !probeDiffers && RepeatsPresented();
        if (probeRepeated)
            ++presentCount;
        skipRepeatedPresent = false;
        digesting = digestWanted;
        return false;
    }
    // Compared before presentedDigest is overwritten below, or the frame would match itself. The
    // skip request lasts for one present: three presents with one skipped repeat give a
    // presentCount of 3 and a windowPresentCount of 2.
    const bool repeat = skipRepeatedPresent && RepeatsPresented();
    skipRepeatedPresent = false;
    ++presentCount;
    if (!repeat)
        ++windowPresentCount;
    presentedDigest = drawingDigest;
    presentedDigested = digesting;
    digesting = digestWanted;
    // The hook runs last and so sees the updated counts. Probe frames return earlier and don't
    // reach it.
    if (presentHook)
        presentHook(presentContext);
    return false;
}

void CountingRenderer::Clear(uint32_t color, uint32_t mode)
{
    ++clearCount;
    lastClearColor = color;
    lastClearMode = mode;
}

void CountingRenderer::RenderScreenAlignedQuad(float, float)
{
    // Quads drawn outside an open scene leave no record.
    if (!canRender || !IsSceneOpen())
        return;
    CountingDriver* const driver = dynamic_cast<CountingDriver*>(GetDriver());
    QuadDraw draw;
    // The driver's state is noted at the time of the draw, since later calls change it. With
    // another driver type these fields keep their defaults.
    if (driver) {
        draw.renderTarget = driver->GetRenderTarget();
        draw.depthSurface = driver->GetDepthStencilSurface();
        draw.viewport = driver->GetViewport();
        for (uint32_t stage = 0; stage < 2; ++stage) {
            draw.stageTargets[stage] = driver->GetStageTarget(stage);
            draw.stageTextures[stage] = driver->GetStageTexture(stage);
        }
        for (uint32_t state = 0; state < draw.renderStates.size(); ++state)
            draw.renderStates[state] = driver->GetRenderState(state);
    }
    draw.sequence = ++drawSequence;
    draw.effect = currentEffect;
    if (currentEffect)
        draw.values = currentEffect->GetLastValues();
    quadDraws.push_back(draw);
}

bool CountingRenderer::TakeTargetConstruction()
{
    if (targetFailureIn == 0)
        return true;
    // Counts down to a single failure: with 3, two constructions succeed, the third reaches 0 and
    // fails, and later ones succeed because 0 means no failure is due.
    return --targetFailureIn != 0;
}

bool CountingRenderTarget::Construct(uint32_t type, uint32_t width, uint32_t height, uint32_t format,
                                     uint32_t multisampleType, bool mipGeneration)
{
    CountingRenderer* const renderer = CurrentCountingRenderer();
    // A refused construction returns before Store, so the target keeps its earlier description.
    // Without a counting renderer none is refused.
    if (renderer && !renderer->TakeTargetConstruction())
        return false;
    Store(type, width, height, format, multisampleType);
    generatesMips = mipGeneration;
    return true;
}

bool CountingRenderTarget::StretchFrom(const RenderTargetRect*, const AbstractRenderTarget& source,
                                       const RenderTargetRect*)
{
    CountingRenderer* const renderer = CurrentCountingRenderer();
    // With no renderer to record it, the copy still reports success.
    if (!renderer)
        return true;
    if (renderer->DoTargetCopiesFail())
        return false;
    renderer->RecordTargetCopy(&source, this);
    return true;
}

void CountingRenderer::ResetCounts()
{
    // drawSequence and quadDraws are not reset, so sequence numbers go on rising. With
    // presentCount at 0, RepeatsPresented answers false until the next counted present.
    clearCount = beginCount = endCount = presentCount = windowPresentCount = probeCount = lendCount = applyCount = restoreCount = drawCount = 0;
    streamSourceCount = 0;
}

} // namespace DPY
