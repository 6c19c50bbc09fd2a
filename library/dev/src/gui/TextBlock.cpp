/*
 * Splits text into lines, measures them and gives each a position inside a rectangle. A block is
 * filled by SetText or SetWrappedText, may then be elided and reordered for right-to-left scripts,
 * and is aligned last, since Align relies on the final line widths. Elide belongs before
 * ApplyBidi: it cuts at the end of the stored text, which after reordering is the visual end and
 * no longer the reading end.
 */
#include "library/dev/src/gui/TextBlock.h"

#include <algorithm>

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Bidi.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

namespace {

// Paragraph direction of the reordering: right to left while the GUI draws so.
int BlockBaseDirection()
{
    // Without a window handler the direction is left to right.
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    return gui && gui->IsRightToLeft() ? 0 : 1;
}

int32_t AlignedOffset(int32_t alignment, int32_t room)
{
    // Alignment 2 centres, 3 moves to the far edge, and other values stay at the start. Room of 11
    // centres at 5; negative room is clamped to 0, so oversized content starts at the near edge.
    int32_t offset = 0;
    if (alignment == 2)
        offset = room / 2;
    else if (alignment == 3)
        offset = room;
    return std::max(offset, 0);
}

} // namespace

std::size_t GetLength(const TextLine& line)
{
    return line.text.size();
}

std::size_t GetLengthWithoutLineFeed(const TextLine& line)
{
    // The empty test guards back(), which is undefined on an empty string. "ab" with a feed gives
    // 2; only one final feed is left out.
    return !line.text.empty() && line.text.back() == u'\n' ? line.text.size() - 1 : line.text.size();
}

const std::u16string& TextBlock::GetEllipsis()
{
    // Translated on the first call and kept from then on.
    static const std::u16string ellipsis = [] {
        std::u16string wide;
        SYS::Unicode::Utf8OrLatin1ToWide(Registration::TranslateText("..."), wide);
        return wide;
    }();
    return ellipsis;
}

void TextBlock::Clear()
{
    lines.clear();
    visualMaps.clear();
    levels.clear();
    width = 0;
    height = 0;
    elided = false;
}

void TextBlock::AddLine(const std::u16string& text, const AbstractFont& font)
{
    TextLine line;
    line.text = text;
    line.width = AbstractFont::GetTextWidth(text, font);
    height += lines.empty() ? font.GetHeight() : font.GetLineSpacing();
    width = std::max(width, line.width);
    lines.push_back(line);
}

void TextBlock::SetText(const std::u16string& text, const AbstractFont& font)
{
    Clear();
    std::size_t start = 0;
    // Feeds are dropped from the lines. Two feeds in a row give an empty line between them, but a
    // final feed adds no line after it, unlike in SetWrappedText.
    for (std::size_t feed = text.find(u'\n'); feed != std::u16string::npos; feed = text.find(u'\n', start)) {
        AddLine(text.substr(start, feed - start), font);
        start = feed + 1;
    }
    if (start < text.size())
        AddLine(text.substr(start), font);
}

void TextBlock::SetWrappedText(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth)
{
    std::vector<std::u16string> wrapped;
    AbstractFont::SplitTextInLines(wrapped, font, text, maxWidth);
    // After a final line feed wrapping ends with an empty line; an empty
    // text has none.
    if (!wrapped.empty() && !wrapped.back().empty() && wrapped.back().back() == u'\n')
        wrapped.emplace_back();
    Clear();
    for (const std::u16string& line : wrapped)
        AddLine(line, font);
}

uint32_t TextBlock::TruncateToWidth(std::u16string& text, const AbstractFont& font, uint32_t maxWidth)
{
    // Signed and wide, so subtracting advances may pass below zero. With advances of 10, a text 50
    // wide cut to 35 loses two characters and returns 30.
    int64_t textWidth = AbstractFont::GetTextWidth(text, font);
    while (textWidth > int64_t(maxWidth) && !text.empty()) {
        textWidth -= static_cast<int64_t>(font.GetCharAdvance(text.back()));
        text.pop_back();
    }
    return static_cast<uint32_t>(std::max<int64_t>(textWidth, 0));
}

void TextBlock::Elide(const AbstractFont& font, uint32_t maxWidth)
{
    if (maxWidth >= width)
        return;
    std::u16string ellipsis = GetEllipsis();
    // The ellipsis is itself cut to maxWidth first, because the room left for text is an unsigned
    // difference.
    const uint32_t ellipsisWidth = TruncateToWidth(ellipsis, font, maxWidth);
    const uint32_t room = maxWidth - ellipsisWidth;
    width = 0;
    for (TextLine& line : lines) {
        if (line.width > maxWidth) {
            // With maxWidth 100 and an ellipsis of 12, room is 88: a line of 130 with advances of
            // 10 is cut to 80 and ends 92 wide.
            const uint32_t kept = TruncateToWidth(line.text, font, room);
            line.text += ellipsis;
            line.width = ellipsisWidth + kept;
            elided = true;
        }
        width = std::max(width, line.width);
    }
}

void TextBlock::MeasureVisualWidth(const AbstractFont& font)
{
    // Sets only the block width, as it would be after reordering; the lines, their own widths and
    // the maps stay untouched, so ApplyBidi can still run on the original text.
    const int direction = BlockBaseDirection();
    width = 0;
    for (const TextLine& line : lines) {
        std::u16string visual;
        std::vector<int32_t> map;
        std::vector<uint8_t> lineLevels;
        SYS::BidiReorder(line.text, direction, visual, map, lineLevels);
        width = std::max(width, AbstractFont::GetTextWidth(visual, font));
    }
}

void TextBlock::ApplyBidi(const AbstractFont& font)
{
    const int direction = BlockBaseDirection();
    width = 0;
    visualMaps.clear();
    levels.clear();
    for (TextLine& line : lines) {
        std::u16string visual;
        std::vector<int32_t> map;
        std::vector<uint8_t> lineLevels;
        SYS::BidiReorder(line.text, direction, visual, map, lineLevels);
        // The reading order is replaced here, so a second call would reorder text that is already
        // visual. One map and one level list are pushed per line, even an empty one, to keep their
        // indices equal to the line's.
        line.text = visual;
        line.width = AbstractFont::GetTextWidth(line.text, font);
        visualMaps.push_back(map);
        levels.push_back(lineLevels);
        width = std::max(width, line.width);
    }
}

void TextBlock::Align(int32_t horizontal, int32_t vertical, const AbstractFont& font, const WidgetRect& rectangle)
{
    // Subtracted in 64 bits because the sizes are unsigned and the text may exceed the rectangle.
    // A block 56 high centred in 100 starts at 22, and with spacing 20 its lines stand at 22, 42
    // and 62. Offsets are relative to the rectangle, whose own position is not added.
    int32_t y = AlignedOffset(vertical, static_cast<int32_t>(int64_t(rectangle.height) - height));
    for (TextLine& line : lines) {
        line.x = AlignedOffset(horizontal, static_cast<int32_t>(int64_t(rectangle.width) - line.width));
        line.y = y;
        y += font.GetLineSpacing();
    }
}

} // namespace GUI
