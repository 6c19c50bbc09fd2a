#pragma once

#include "gui/Widget.h"

namespace GUI {

// Base of buttons, check boxes, radio buttons and tool buttons; the Lua
// method "ButtonIterator" visits the widgets of this class.
class AbstractButton : public Widget
{
};

} // namespace GUI
