#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/Widget.h"

namespace GUI {

// Characters of a line, and the same less a final line feed.
std::size_t GetLength(const TextLine& line);
std::size_t GetLengthWithoutLineFeed(const TextLine& line);

// The lines of one text, top first, with the bidirectional maps of each
// line once it is in visual order. The font that measures is never owned.
class TextBlock
{
public:
    virtual ~TextBlock() = default;

    void Clear();
    void AddLine(const std::u16string& text, const AbstractFont& font);
    // Split at line feeds (dropped); a last empty piece adds no line.
    void SetText(const std::u16string& text, const AbstractFont& font);
    // Wrapped by the font; lines keep their separators, and a text ending
    // in a line feed ends with an empty line.
    void SetWrappedText(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth);
    // Cuts characters from the end until the text fits; returns its width.
    static uint32_t TruncateToWidth(std::u16string& text, const AbstractFont& font, uint32_t maxWidth);
    // Lines wider than the width are cut and end in the ellipsis.
    void Elide(const AbstractFont& font, uint32_t maxWidth);
    // The widest line in visual order; the lines stay as they are.
    void MeasureVisualWidth(const AbstractFont& font);
    // Each line into visual order, keeping its maps.
    void ApplyBidi(const AbstractFont& font);
    // Places each line in the rectangle; alignments 1 left or top, 2 centre, 3 right or bottom.
    void Align(int32_t horizontal, int32_t vertical, const AbstractFont& font, const WidgetRect& rectangle);

    const std::vector<TextLine>& GetLines() const { return lines; }
    uint32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool IsElided() const { return elided; }
    const std::vector<std::vector<int32_t>>& GetVisualMaps() const { return visualMaps; }
    const std::vector<std::vector<uint8_t>>& GetLevels() const { return levels; }

    // The ellipsis: "..." through the translations, once.
    static const std::u16string& GetEllipsis();

private:
    std::vector<TextLine> lines;
    uint32_t width = 0;
    int32_t height = 0;
    bool elided = false;
    std::vector<std::vector<int32_t>> visualMaps;
    std::vector<std::vector<uint8_t>> levels;
};

} // namespace GUI
