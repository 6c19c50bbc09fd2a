/*
 * Draws one widget under a scissor rectangle and flushes the batched quads while that rectangle
 * still applies.
 */
#include "library/dev/src/gui/WidgetClipping.h"

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/Widget.h"

namespace GUI {

void DrawWidgetClipped(Widget& widget, const SPM::Rectangle<int, int>& clip)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (driver)
        driver->SetScissorRect(clip);
    widget.RenderIfVisible();
    // Quads still waiting in the batch would otherwise be drawn after the scissor is cleared, and
    // so unclipped.
    if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
    if (driver)
        driver->ClearScissorRect();
}

} // namespace GUI
