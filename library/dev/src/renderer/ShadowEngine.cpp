#include "renderer/ShadowEngine.h"

#include "dpy/Core.h"

namespace Renderer {

ShadowEngine::ShadowEngine()
{
    if (DPY::Core* const core = DPY::Core::PeekInstance())
        enabled = core->GetGraphicConfiguration().UsesDepthShadows();
}

} // namespace Renderer
