#include "dpy/Driver.h"

namespace DPY {

void AbstractDriver::BindDefaultRenderTargets()
{
    if (frameBufferDepth)
        SetDepthStencilSurface(frameBufferDepth);
    if (frameBufferColour)
        SetRenderTarget(0, frameBufferColour);
}

} // namespace DPY
