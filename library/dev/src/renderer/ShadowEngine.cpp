#include "renderer/ShadowEngine.h"

#include "dpy/Core.h"

namespace Renderer {

ShadowEngine::ShadowEngine()
{
    if (const DPY::Core* const core = DPY::Core::PeekInstance())
        enabled = const_cast<DPY::Core*>(core)->GetGraphicConfiguration().UsesDepthShadows();
}

} // namespace Renderer
