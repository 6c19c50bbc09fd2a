#include "gui/WidgetClipping.h"

#include "dpy/Core.h"
#include "dpy/Driver.h"
#include "dpy/Immediate2dQuad.h"
#include "gui/Widget.h"

namespace GUI {

void DrawWidgetClipped(Widget& widget, const SPM::Rectangle<int, int>& clip)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (driver)
        driver->SetScissorRect(clip);
    widget.RenderIfVisible();
    if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
    if (driver)
        driver->ClearScissorRect();
}

} // namespace GUI
