#include "dpy/Core.h"

#include "sys/Log.h"

namespace DPY {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.DPY");

void NullRenderer::Clear(uint32_t color, uint32_t mode)
{
    ++clearCount;
    lastClearColor = color;
    lastClearMode = mode;
}

bool NullRenderer::BeginRender()
{
    ++beginCount;
    return canRender;
}

void NullRenderer::EndRender()
{
    ++endCount;
}

bool NullRenderer::Present(bool)
{
    ++presentCount;
    return true;
}

void NullRenderer::ResetCounts()
{
    clearCount = beginCount = endCount = presentCount = 0;
}

Core::Core() : renderer(new NullRenderer) {}

Core::~Core()
{
    delete renderer;
}

void Core::SetRenderer(AbstractRenderer* value)
{
    if (value == renderer)
        return;
    delete renderer;
    renderer = value;
}

void Core::SetAPI(int kind, bool)
{
    if (kind != eAPI_Null)
        SYS_LOG_WARN(logger, "Core", "Renderer %d not available, using the null renderer", kind);
    delete renderer;
    renderer = new NullRenderer;
}

} // namespace DPY
