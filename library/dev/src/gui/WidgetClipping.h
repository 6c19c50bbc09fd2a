#pragma once

#include "library/dev/src/spm/Rectangle.h"

namespace GUI {

class Widget;

// The widget and its children drawn only inside the screen rectangle
// (scissor), then the GUI's quad batch drawn before the scissor goes.
void DrawWidgetClipped(Widget& widget, const SPM::Rectangle<int, int>& clip);

} // namespace GUI
