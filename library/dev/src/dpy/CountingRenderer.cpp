#include "dpy/CountingRenderer.h"

#include "dpy/Screen.h"
#include "dpy/ShadingEffectHandler.h"

namespace DPY {

CountingDriver::~CountingDriver()
{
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
    return state < kStates ? states[state] : 0;
}

void CountingDriver::SetTexture(uint32_t stage, AbstractTexture* texture)
{
    if (stage < kStages)
        stages[stage] = texture;
}

void CountingDriver::SetRenderTarget(uint32_t index, AbstractRenderTarget* target)
{
    if (index == 0)
        renderTarget = target;
}

bool CountingRenderer::Initialize(SYS::Win32::Window*, Screen& screen)
{
    if (deviceError != eDeviceError_None)
        return false;
    if (!GetDriver()) {
        SetDriver(new CountingDriver);
        GetDriver()->InitDefaultRenderTarget(screen);
    }
    if (!GetShadingEffectHandler())
        SetShadingEffectHandler(new NullShadingEffectHandler);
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
    return new NullShadingEffect(kind);
}

void CountingRenderer::RecordDraw(const Draw& draw)
{
    ++drawCount;
    lastDraw = draw;
}

namespace {

CountingRenderer* CurrentCountingRenderer()
{
    const Core* const core = Core::PeekInstance();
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
    return canRender;
}

bool CountingRenderer::PresentImpl()
{
    ++presentCount;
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

void CountingRenderer::ResetCounts()
{
    clearCount = beginCount = endCount = presentCount = applyCount = restoreCount = drawCount = 0;
    streamSourceCount = 0;
}

} // namespace DPY
