#pragma once

#include <string>

namespace GUI {

class Widget;

// Applies a named style of the widget's class register to the widget; the
// XML factory gives one to every widget it creates.
class StyleApplier
{
public:
    virtual ~StyleApplier() = default;
    virtual void ApplyStyle(Widget& widget, const std::string& styleName) = 0;
};

} // namespace GUI
