/*
 * Lays out a widget's text inside a target rectangle, tracks where its caret stands and draws the
 * result. Setters store a value and mark what went stale; Update then runs up to four stages in a
 * fixed order: lines, size, alignment, position. A stage marks the later ones that depend on it,
 * so that order must hold. The lines live in the text block with offsets relative to contentRect,
 * which the position stage shifts against targetRect to keep the caret in view. Caret indices run
 * through the lines as one sequence.
 */
#include "library/dev/src/gui/WidgetText.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/Alignment.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

namespace {

// No window handler counts as left to right.
bool IsGuiRightToLeft()
{
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    return gui && gui->IsRightToLeft();
}

// Sizes must not be negative: the cast to unsigned turns a width of -1 into 4294967295.
WidgetRect MakeTextRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    WidgetRect rectangle;
    rectangle.x = x;
    rectangle.y = y;
    rectangle.width = static_cast<uint32_t>(w);
    rectangle.height = static_cast<uint32_t>(h);
    return rectangle;
}

bool SameTextRect(const WidgetRect& a, const WidgetRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

WidgetText::WidgetText() : font(AbstractFont::GetDefaultFont()) {}

// Both strings must hold the same text: only the wide one is laid out, while the other is what
// GetUtf8Text hands out.
void WidgetText::StoreText(const std::u16string& wide, const std::string& utf8)
{
    text = wide;
    utf8Text = utf8;
    MarkLayoutDirty();
}

void WidgetText::SetText(const std::u16string& value)
{
    if (value == text)
        return;
    StoreText(value, SYS::Unicode::ToUtf8(value));
}

// Compares after decoding, so bytes that decode to the present text change nothing, not even
// utf8Text. New input keeps its bytes exactly as given, Latin-1 included.
void WidgetText::SetText(const std::string& value)
{
    std::u16string wide;
    SYS::Unicode::Utf8OrLatin1ToWide(value, wide);
    if (wide == text)
        return;
    StoreText(wide, value);
}

// The font is borrowed and must stay alive while it is set here. Setting the same font again still
// forces a full layout.
void WidgetText::SetFont(AbstractFont* value)
{
    if (!value)
        return;
    font = value;
    MarkLayoutDirty();
}

// Returns false and leaves the present font when there is no font handler or it has no font of
// that name.
bool WidgetText::SetFontByName(const std::string& name)
{
    FontHandler* const fonts = FontHandler::PeekInstance();
    AbstractFont* const found = fonts ? fonts->GetFont(name) : nullptr;
    if (!found)
        return false;
    SetFont(found);
    return true;
}

// A code of 0 leaves that axis as it was, so one axis can change alone.
void WidgetText::SetAlignment(const std::string& value)
{
    const AlignmentCodes codes = ParseAlignment(value);
    if (codes.horizontal != 0)
        SetHorizontalAlignment(codes.horizontal);
    if (codes.vertical != 0)
        SetVerticalAlignment(codes.vertical);
}

std::string WidgetText::GetAlignment() const
{
    return AlignmentToString(horizontalAlignment, verticalAlignment);
}

// The lines stay valid, because wrapping takes only the text, the font and the target width.
void WidgetText::SetHorizontalAlignment(int32_t value)
{
    if (value == horizontalAlignment)
        return;
    horizontalAlignment = value;
    sizeDirty = true;
    alignmentDirty = true;
}

void WidgetText::SetVerticalAlignment(int32_t value)
{
    if (value == verticalAlignment)
        return;
    verticalAlignment = value;
    sizeDirty = true;
    alignmentDirty = true;
}

// Alignment and position are not marked here, because RebuildLines marks them once it has run.
void WidgetText::SetWordWrap(bool value)
{
    if (value == wordWrap)
        return;
    wordWrap = value;
    sizeDirty = true;
    linesDirty = true;
}

void WidgetText::SetElide(bool value)
{
    if (value == elide)
        return;
    elide = value;
    sizeDirty = true;
    linesDirty = true;
}

// A mere move keeps the lines and only realigns; a new size also rebuilds them, since wrapping and
// eliding use the width. Update runs even for an unchanged rectangle, so changes pending from
// other setters take effect here.
void WidgetText::SetRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const WidgetRect rectangle = MakeTextRect(x, y, w, h);
    if (!SameTextRect(rectangle, targetRect)) {
        if (rectangle.width != targetRect.width || rectangle.height != targetRect.height) {
            linesDirty = true;
            sizeDirty = true;
        }
        alignmentDirty = true;
        targetRect = rectangle;
    }
    Update();
}

void WidgetText::SetCaretIndex(uint32_t index)
{
    if (index != caretIndex) {
        caretIndex = index;
        positionDirty = true;
    }
    Update();
}

void WidgetText::SetCaretRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const WidgetRect rectangle = MakeTextRect(x, y, w, h);
    if (!SameTextRect(rectangle, caretRect)) {
        caretRect = rectangle;
        positionDirty = true;
    }
    Update();
}

// Moves the target along with the content, because the position stage computes contentRect.x from
// targetRect.x and would otherwise undo the shift.
void WidgetText::Scroll(int32_t dx)
{
    contentRect.x += dx;
    targetRect.x += dx;
    alignmentDirty = true;
}

void WidgetText::Update()
{
    // Without a font the flags stay set, so the pending work is done after SetFont supplies one.
    if (!font)
        return;
    if (linesDirty)
        RebuildLines();
    if (sizeDirty)
        UpdateSize();
    // Align works within contentRect, so UpdateSize has to have set its size first.
    if (alignmentDirty) {
        block.Align(horizontalAlignment, verticalAlignment, *font, contentRect);
        alignmentDirty = false;
        positionDirty = true;
    }
    if (positionDirty)
        UpdatePosition();
}

void WidgetText::RebuildLines()
{
    if (wordWrap)
        block.SetWrappedText(text, *font, targetRect.width);
    else
        block.SetText(text, *font);
    block.MeasureVisualWidth(*font);
    if (elide)
        block.Elide(*font, targetRect.width);
    // Reordering comes after eliding so that it sees the shortened lines.
    block.ApplyBidi(*font);
    linesDirty = false;
    sizeDirty = true;
    alignmentDirty = true;
    positionDirty = true;
}

void WidgetText::UpdateSize()
{
    textWidth = static_cast<int32_t>(block.GetWidth());
    textHeight = block.GetHeight();
    // The content is at least as large as the target, which gives alignment its spare room: text
    // 120 wide in a target of 200 gives 200, while text 260 wide gives 260 and overflows.
    contentRect.width = std::max(targetRect.width, static_cast<uint32_t>(textWidth));
    contentRect.height = std::max(targetRect.height, static_cast<uint32_t>(textHeight));
    sizeDirty = false;
    alignmentDirty = true;
}

// A line number past the end gives the total of all lines.
uint32_t WidgetText::LengthBefore(std::size_t line) const
{
    uint32_t total = 0;
    const std::vector<TextLine>& lines = block.GetLines();
    for (std::size_t i = 0; i < line && i < lines.size(); ++i)
        total += static_cast<uint32_t>(GetLength(lines[i]));
    return total;
}

// A count past the end measures the whole line.
uint32_t WidgetText::PrefixWidth(const std::u16string& line, std::size_t count) const
{
    return font ? AbstractFont::GetTextWidth(line.substr(0, std::min(count, line.size())), *font) : 0;
}

void WidgetText::UpdateCaret()
{
    const std::vector<TextLine>& lines = block.GetLines();
    caretX = 0;
    caretLine = 0;
    caretColumn = static_cast<int32_t>(caretIndex);
    if (lines.empty())
        return;
    uint32_t total = 0;
    std::size_t line = lines.size() - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        total += static_cast<uint32_t>(GetLength(lines[i]));
        if (caretIndex < total) {
            line = i;
            break;
        }
    }
    caretLine = static_cast<int32_t>(line);
    // A caret past the end of the text stays at the end of the last line.
    const std::u16string& lineText = lines[line].text;
    // The subtraction cannot go below zero, because the chosen line starts at or before
    // caretIndex.
    caretColumn = static_cast<int32_t>(
        std::min<uint32_t>(caretIndex - LengthBefore(line), static_cast<uint32_t>(lineText.size())));
    if (lineText.empty() || !caretMode)
        return;
    const std::vector<int32_t>& map = block.GetVisualMaps()[line];
    const std::vector<uint8_t>& lineLevels = block.GetLevels()[line];
    // The caret is tied to the character before it, or at column 0 to the first one.
    const int32_t logical = caretColumn == 0 ? 0 : caretColumn - 1;
    // The map lists logical indices in visual order, so the place where an index is found is its
    // visual position.
    const auto found = std::find(map.begin(), map.end(), logical);
    const std::size_t visual = found == map.end() ? lineText.size() : std::size_t(found - map.begin());
    const bool rightToLeft =
        std::size_t(logical) < lineLevels.size() && (lineLevels[std::size_t(logical)] % 2) != 0;
    // An odd level means right to left, where a character ends on its left side. In a line of four
    // such characters with the map 3, 2, 1, 0, column 0 measures 4 characters and column 1
    // measures 3. Left to right, column 1 measures 1.
    const bool afterCharacter = caretColumn == 0 ? rightToLeft : !rightToLeft;
    caretX = static_cast<int32_t>(PrefixWidth(lineText, afterCharacter ? visual + 1 : visual));
}

void WidgetText::UpdatePosition()
{
    // Has to run first: the scrolling below reads caretX and uses caretLine as an index into the
    // current lines.
    UpdateCaret();
    positionDirty = false;
    const std::vector<TextLine>& lines = block.GetLines();
    if (lines.empty()) {
        caretX = 0;
        contentRect.x = targetRect.x;
        contentRect.y = targetRect.y;
        return;
    }
    int64_t dx = 0;
    const int64_t targetW = targetRect.width;
    // Only unwrapped, unelided text in caret mode scrolls sideways. With a target 100 wide and the
    // caret at 130, dx is -30, which puts the caret on the right edge.
    if (!wordWrap && !elide && targetW != 0 && caretMode) {
        if (!IsGuiRightToLeft()) {
            const int64_t c = caretX;
            if (c <= 0)
                dx = -c;
            else if (c >= targetW)
                dx = targetW - c;
        } else {
            // Right to left, caretX counts from the right end of the content. With a target at x 0
            // and 100 wide, content 250 wide and caretX 30, p is 220 and dx becomes -120, which
            // brings the caret to 100.
            const int64_t p = int64_t(targetRect.x) + contentRect.width - caretX;
            if (p <= targetRect.x)
                dx = targetRect.x - p;
            else if (p >= targetRect.x + targetW)
                dx = targetRect.x + targetW - p;
        }
    }
    int64_t dy = 0;
    const int64_t targetH = targetRect.height;
    const int64_t contentH = contentRect.height;
    // Text taller than the target scrolls to put the top of the caret's line in the middle, held
    // at both ends. For a target of 100 and content of 300, a line at 40 gives dy 0, one at 120
    // gives -70 and one at 280 gives -200.
    if (targetH < contentH && caretIndex > 0) {
        const int64_t lineY = lines[std::size_t(caretLine)].y;
        if (targetH / 2 >= lineY)
            dy = 0;
        else if (lineY + targetH / 2 < contentH)
            dy = targetH / 2 - lineY;
        else
            dy = targetH - contentH;
    }
    contentRect.x = static_cast<int32_t>(targetRect.x + dx);
    contentRect.y = static_cast<int32_t>(targetRect.y + dy);
}

// Lays out first so that the width belongs to the current text; without a font it stays at the
// last measured value.
int32_t WidgetText::GetTextWidth()
{
    Update();
    return textWidth;
}

int32_t WidgetText::GetTextHeight()
{
    Update();
    return textHeight;
}

bool WidgetText::IsElided()
{
    Update();
    return block.IsElided();
}

int32_t WidgetText::GetFontHeight() const
{
    return font ? font->GetHeight() : 0;
}

int32_t WidgetText::GetCaretX()
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    if (lines.empty())
        return caretX + contentRect.x;
    const TextLine& line = lines[std::size_t(caretLine)];
    // Right to left, the caret offset is taken off the right end of its line.
    if (IsGuiRightToLeft())
        return contentRect.x + line.x + static_cast<int32_t>(line.width) - caretX;
    return contentRect.x + line.x + caretX;
}

int32_t WidgetText::GetCaretY()
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    if (!lines.empty())
        return contentRect.y + lines[std::size_t(caretLine)].y;
    // No line yet: where the first line will stand under the alignment.
    const int64_t room = int64_t(contentRect.height) - (font ? font->GetLineSpacing() : 0);
    // With content 100 high and a line spacing of 20, room is 80: alignment 2 adds 40, a higher
    // value adds 80 and a lower one stays at the top.
    if (room <= 0 || verticalAlignment < 2)
        return contentRect.y;
    return int32_t(contentRect.y + (verticalAlignment == 2 ? room / 2 : room));
}

// Picks the line by the same rule as UpdateCaret: a boundary index starts the later line, and an
// index past the end falls on the last one.
uint32_t WidgetText::GetCaretLineStart()
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    if (lines.empty())
        return 0;
    uint32_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const uint32_t end = start + static_cast<uint32_t>(GetLength(lines[i]));
        if (caretIndex < end || i + 1 == lines.size())
            return start;
        start = end;
    }
    return start;
}

uint32_t WidgetText::GetCaretLineEnd()
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    uint32_t total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        total += static_cast<uint32_t>(GetLength(lines[i]));
        const bool last = i + 1 == lines.size();
        // On a line that is not the last, the end sits before the final character, because the
        // index after it already belongs to the next line. With lengths 6 and 5, caret 3 gives 5
        // and caret 8 gives 11. The zero check keeps total - 1 from wrapping.
        const uint32_t end = last || total == 0 ? total : total - 1;
        if (end >= caretIndex)
            return end;
    }
    return 0;
}

// Returns the index, counted through the whole text, of the character boundary nearest to x, where
// x starts at the left of the line. An unknown line or a missing font gives 0.
uint32_t WidgetText::IndexAtX(std::size_t line, int32_t x)
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    if (line >= lines.size() || !font)
        return 0;
    const uint32_t base = LengthBefore(line);
    const std::u16string& lineText = lines[line].text;
    const uint32_t length = static_cast<uint32_t>(lineText.size());
    // Past the right end, the caret goes after the last character only on the last line; elsewhere
    // it stops one earlier so that it stays on this line.
    if (int64_t(AbstractFont::GetTextWidth(lineText, *font)) < x)
        return line + 1 == lines.size() || length == 0 ? base + length : base + length - 1;
    int64_t left = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const int64_t advance = static_cast<int64_t>(font->GetCharAdvance(lineText[i]));
        // The middle of a character decides the side: with advances of 10, x 4 gives the index
        // before the first character and x 7 the one after it.
        const int64_t middle = left + advance / 2;
        if (left <= x && x <= middle)
            return base + i;
        if (middle < x && x <= left + advance)
            return base + i + 1;
        left += advance;
    }
    // A negative x matches no character and gives the start of the line.
    return base;
}

// Keeps the caret's horizontal offset while moving n lines down. Running off the bottom gives the
// end of the text, running off the top its start.
uint32_t WidgetText::IndexBelow(int32_t n)
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    const int64_t target = int64_t(caretLine) + n;
    if (lines.empty() || target >= int64_t(lines.size()))
        return static_cast<uint32_t>(text.size());
    if (target < 0)
        return 0;
    const int32_t x = static_cast<int32_t>(PrefixWidth(lines[std::size_t(caretLine)].text, std::size_t(caretColumn)));
    return IndexAtX(std::size_t(target), x);
}

// A negative n moves down instead, so both ends need their check here too.
uint32_t WidgetText::IndexAbove(int32_t n)
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    const int64_t target = int64_t(caretLine) - n;
    if (lines.empty() || target < 0)
        return 0;
    if (target >= int64_t(lines.size()))
        return static_cast<uint32_t>(text.size());
    const int32_t x = static_cast<int32_t>(PrefixWidth(lines[std::size_t(caretLine)].text, std::size_t(caretColumn)));
    return IndexAtX(std::size_t(target), x);
}

void WidgetText::PreloadGlyphs() const
{
    if (!font)
        return;
    // Measuring word by word in visual order loads every glyph the text needs.
    AbstractFont::GetMinimumWrapWidth(*font, text);
}

std::u16string WidgetText::Divide(int32_t availableHeight)
{
    Update();
    const std::vector<TextLine>& lines = block.GetLines();
    const float spacing = font ? static_cast<float>(font->GetLineSpacing()) : 0.0f;
    std::size_t kept = lines.size();
    // A spacing that is not positive cannot count lines: all of them stay.
    if (spacing > 0.0f) {
        const float count = std::ceil((spacing + static_cast<float>(availableHeight) - GetFontHeight()) / spacing);
        // The test comes before the cast, because converting a negative float to an unsigned type
        // is undefined.
        kept = count <= 0.0f ? 0 : std::min(lines.size(), static_cast<std::size_t>(count));
    }
    std::u16string keptText;
    std::u16string rest;
    for (std::size_t i = 0; i < lines.size(); ++i)
        (i < kept ? keptText : rest) += lines[i].text;
    if (keptText != text)
        StoreText(keptText, SYS::Unicode::ToUtf8(keptText));
    // Clearing the target makes SetRect see a changed size, so it marks the lines stale and lays
    // out the kept text in the same place.
    const WidgetRect target = targetRect;
    targetRect = WidgetRect();
    SetRect(target.x, target.y, static_cast<int32_t>(target.width), static_cast<int32_t>(target.height));
    return rest;
}

void WidgetText::Render(uint32_t colour)
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    // The area is computed in 64 bits, because 65536 by 65536 would wrap to 0 in 32 bits and the
    // text would be skipped.
    if ((gui && !gui->IsGuiDrawingOn()) || !font || text.empty() ||
        uint64_t(targetRect.width) * targetRect.height == 0)
        return;
    Update();
    font->PrepareText(text);
    // Update has to run before this test, since it may move or resize contentRect. Only content
    // that sticks out of the target needs a clip.
    const bool inside = contentRect.x >= targetRect.x && contentRect.y >= targetRect.y &&
                        int64_t(contentRect.x) + contentRect.width <= int64_t(targetRect.x) + targetRect.width &&
                        int64_t(contentRect.y) + contentRect.height <= int64_t(targetRect.y) + targetRect.height;
    if (inside || !gui) {
        AbstractFont::DrawTextLines(block.GetLines(), *font, contentRect.x, contentRect.y, colour);
        return;
    }
    WidgetRect clip = targetRect;
    clip.x += gui->GetDrawingOffsetX();
    clip.y += gui->GetDrawingOffsetY();
    // The returned rectangle must go back through PopClipRect, or later drawing stays clipped to
    // this text.
    const WidgetRect previous = gui->PushClipRect(clip);
    AbstractFont::DrawTextLines(block.GetLines(), *font, contentRect.x, contentRect.y, colour);
    gui->PopClipRect(previous);
}

// Text, caret index, caret mode and target rectangle survive. The new layout waits for the next
// Update.
void WidgetText::Reset()
{
    SetFont(AbstractFont::GetDefaultFont());
    SetHorizontalAlignment(1);
    SetVerticalAlignment(1);
    SetWordWrap(true);
    SetElide(false);
    caretX = 0;
}

} // namespace GUI
