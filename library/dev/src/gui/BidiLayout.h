#pragma once

#include <string>

namespace GUI {

// Display order of a line of text in the GUI's current direction.
class BidiLayout
{
public:
    // Right to left when the window handler says so, else left to right.
    static bool IsDrawingRightToLeft();
    static std::u16string Reorder(const std::u16string& text);
};

} // namespace GUI
