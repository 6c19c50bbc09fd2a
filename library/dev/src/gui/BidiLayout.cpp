/*
 * Puts a line of text into display order through the system's bidirectional reorder, asking the
 * window handler for the base direction at each call.
 */
#include "library/dev/src/gui/BidiLayout.h"

#include <cstdint>
#include <vector>

#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Bidi.h"

namespace GUI {

namespace {

const int kBidiRightToLeft = 0;
const int kBidiLeftToRight = 1;

} // namespace

bool BidiLayout::IsDrawingRightToLeft()
{
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    return gui && gui->IsRightToLeft();
}

std::u16string BidiLayout::Reorder(const std::u16string& text)
{
    std::u16string visual;
    // The reorder also fills these two, which are dropped here.
    std::vector<int32_t> indexMap;
    std::vector<uint8_t> levels;
    SYS::BidiReorder(text, IsDrawingRightToLeft() ? kBidiRightToLeft : kBidiLeftToRight, visual, indexMap, levels);
    return visual;
}

} // namespace GUI
