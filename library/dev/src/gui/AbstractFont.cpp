/*
 * Measures, wraps and draws text from a font's character advances, height and line spacing.
 * Wrapping cuts the text into directional runs and then words, and fills each line as far as the
 * limit allows; line counts and heights come from the same routine, so they agree with the wrapped
 * lines. Words are measured in visual order, while the lines are returned in the order given, with
 * index maps and levels beside them. Drawing moves a pen along the characters, and in
 * right-to-left mode collects a line first and draws it from its end.
 */
#include "library/dev/src/gui/AbstractFont.h"

#include <algorithm>
#include <limits>

#include "library/dev/src/gui/BidiLayout.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Bidi.h"

namespace GUI {

namespace {

// One pointer shared by the whole program, null until set. Nothing here deletes the font.
AbstractFont* defaultFont = nullptr;

// Unicode direction overrides and the zero width no-break space: they steer the layout, so they
// take no width and are not drawn.
bool IsInvisible(char16_t c)
{
    return c == 0x202D || c == 0x202E || c == 0xFEFF;
}

bool IsWordBreak(char16_t c)
{
    switch (c) {
    case u'\t': case u'\n': case u'\r': case u' ': case u',': case u'.':
    case u'-': case u';': case u'?': case u'!': case 0:
        return true;
    default:
        return false;
    }
}

// Ranges of East Asian characters and symbols, whose text may be broken between any two
// characters; GetMinimumWrapWidth relies on this.
bool IsCjk(char16_t c)
{
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3200 && c <= 0x32FE) || (c >= 0x3300 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// The bidirectional layer's paragraph directions.
int ParagraphDirection()
{
    return BidiLayout::IsDrawingRightToLeft() ? 0 : 1;
}

std::u16string VisualForm(const std::u16string& text)
{
    std::u16string visual;
    std::vector<int32_t> indexMap;
    std::vector<uint8_t> levels;
    SYS::BidiReorder(text, ParagraphDirection(), visual, indexMap, levels);
    return visual;
}

// Keeps the three vectors parallel: entry n of each describes line n. The reordered text is
// discarded and the line is stored as given, so a caller needs the index map for visual positions.
struct LineCollector
{
    std::vector<std::u16string>& lines;
    std::vector<std::vector<int32_t>>& indexMaps;
    std::vector<std::vector<uint8_t>>& levels;

    void Add(const std::u16string& line)
    {
        std::u16string visual;
        indexMaps.emplace_back();
        levels.emplace_back();
        SYS::BidiReorder(line, ParagraphDirection(), visual, indexMaps.back(), levels.back());
        lines.push_back(line);
    }
};

} // namespace

const std::string& AbstractFont::GetName() const
{
    // The result is a reference, so the empty name must outlive the call.
    static const std::string none;
    return none;
}

void AbstractFont::SetDefaultFont(AbstractFont* font)
{
    defaultFont = font;
}

AbstractFont* AbstractFont::GetDefaultFont()
{
    return defaultFont;
}

uint32_t AbstractFont::GetTextWidth(const std::u16string& text, const AbstractFont& font)
{
    return GetTextWidth(text.data(), text.data() + text.size(), font);
}

uint32_t AbstractFont::GetTextWidth(const char16_t* begin, const char16_t* end, const AbstractFont& font)
{
    uint32_t width = 0;
    for (const char16_t* at = begin; at && at < end; ++at)
        if (!IsInvisible(*at))
            width += uint32_t(font.GetCharAdvance(*at));
    return width;
}

// The breaking character stays at the end of its word: "ab, c" gives "ab,", then " ", then "c". At
// least one character is consumed while text remains, so the callers' loops end.
std::size_t AbstractFont::NextWord(const std::u16string& text, std::size_t position, std::u16string& word)
{
    word.clear();
    while (position < text.size()) {
        const char16_t c = text[position++];
        word += c;
        if (IsWordBreak(c))
            break;
    }
    return position;
}

void AbstractFont::SplitTextInLines(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth,
                                    std::vector<std::u16string>& lines, std::vector<std::vector<int32_t>>& indexMaps,
                                    std::vector<std::vector<uint8_t>>& levels)
{
    lines.clear();
    indexMaps.clear();
    levels.clear();
    if (text.empty())
        return;
    // A width of 0 means no limit; lines then end only at newlines.
    const uint32_t limit = maxWidth ? maxWidth : std::numeric_limits<uint32_t>::max();
    LineCollector result{lines, indexMaps, levels};
    std::vector<std::u16string> runs;
    SYS::BidiSplitRuns(text, runs);
    std::u16string line;
    uint32_t lineWidth = 0;
    for (const std::u16string& run : runs) {
        std::u16string word;
        for (std::size_t position = 0; position < run.size();) {
            position = NextWord(run, position, word);
            const uint32_t width = GetTextWidth(VisualForm(word), font);
            // Added in 64 bits, since a limit near the 32-bit maximum would let the sum wrap and
            // seem to fit.
            if (uint64_t(lineWidth) + width <= limit) {
                line += word;
                lineWidth += width;
            } else if (width <= limit) {
                // The word fits on a line of its own, so it moves there whole. With limit 100, a
                // line at 70 and a word of 40, the new line starts at 40.
                result.Add(line);
                line = word;
                lineWidth = width;
            } else {
                // A word wider than a full line is cut between characters, starting in the room
                // left on the current line.
                for (const char16_t c : word) {
                    const uint32_t advance = uint32_t(font.GetCharAdvance(c));
                    // A character wider than the whole line still takes
                    // one of its own, without an empty line before it.
                    if (!line.empty() && uint64_t(lineWidth) + advance > limit) {
                        result.Add(line);
                        line.clear();
                        lineWidth = 0;
                    }
                    line += c;
                    lineWidth += advance;
                }
                // The loop also added the advances of invisible characters; measuring again leaves
                // them out.
                lineWidth = GetTextWidth(line, font);
            }
            // A newline ends a word, so it can only be the last character here. It stays at the
            // end of the line it closes, and DrawTextLines removes it.
            if (word.find(u'\n') != std::u16string::npos) {
                result.Add(line);
                line.clear();
                lineWidth = 0;
            }
        }
    }
    // Added even when empty, so "a" followed by a newline gives two lines, the second one empty.
    result.Add(line);
}

void AbstractFont::SplitTextInLines(std::vector<std::u16string>& lines, const AbstractFont& font,
                                    const std::u16string& text, uint32_t maxWidth)
{
    std::vector<std::vector<int32_t>> indexMaps;
    std::vector<std::vector<uint8_t>> levels;
    SplitTextInLines(text, font, maxWidth, lines, indexMaps, levels);
}

int32_t AbstractFont::GetLineCount(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth)
{
    std::vector<std::u16string> lines;
    SplitTextInLines(lines, font, text, maxWidth);
    return int32_t(lines.size());
}

int32_t AbstractFont::GetTextHeight(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth)
{
    const int32_t count = GetLineCount(text, font, maxWidth);
    // The last line counts with its height, the others with the spacing: 3 lines, spacing 18 and
    // height 15 give 51. Empty text has no lines but still gets the height of one.
    return count > 0 ? (count - 1) * font.GetLineSpacing() + font.GetHeight() : font.GetHeight();
}

int32_t AbstractFont::GetTextHeight(const char16_t* begin, const char16_t* end, const AbstractFont& font,
                                    uint32_t maxWidth)
{
    const std::u16string part = begin && begin < end ? std::u16string(begin, end) : std::u16string();
    return GetTextHeight(part, font, maxWidth);
}

// Finds the narrowest width at which no ordinary word has to be cut. A word with East Asian
// characters counts only with its widest character, as it may break anywhere.
uint32_t AbstractFont::GetMinimumWrapWidth(const AbstractFont& font, const std::u16string& text)
{
    uint32_t widest = 0;
    std::vector<std::u16string> runs;
    SYS::BidiSplitRuns(text, runs);
    for (const std::u16string& run : runs) {
        std::u16string word;
        for (std::size_t position = 0; position < run.size();) {
            position = NextWord(run, position, word);
            const std::u16string visual = VisualForm(word);
            uint32_t candidate = 0;
            if (std::any_of(visual.begin(), visual.end(), IsCjk)) {
                for (const char16_t c : visual)
                    candidate = std::max(candidate, uint32_t(font.GetCharAdvance(c)));
            } else {
                candidate = GetTextWidth(visual, font);
            }
            widest = std::max(widest, candidate);
        }
    }
    return widest;
}

// Centres a line in the view without scrolling past either end. With view 100 and content 300, a
// line at 40 gives 0, one at 150 gives -100, and one at 280 gives -200, where the content's end
// meets the view's.
int32_t AbstractFont::GetLineScrollOffset(int32_t viewHeight, int32_t lineTop, int32_t contentHeight)
{
    const int32_t half = viewHeight / 2;
    if (lineTop <= half)
        return 0;
    if (lineTop + half < contentHeight)
        return half - lineTop;
    return viewHeight - contentHeight;
}

namespace {

// The picking engine turns GUI drawing off: texts then draw nothing.
bool IsTextDrawingOn(const WindowHandler* gui)
{
    // Without a window handler there is no switch to consult, so text is drawn.
    return !gui || gui->IsGuiDrawingOn();
}

// A right-to-left run is drawn from its end: its first character lands at
// the right end of the span it advanced over.
void DrawPendingRun(const AbstractFont& font, std::u16string& run, int32_t penX, int32_t penY, uint32_t colour)
{
    // The pen stands past the run. Advances 10 and 8 from x = 100 leave it at 118, so the first
    // character lands at 108 and the second at 100.
    int32_t x = penX;
    for (const char16_t c : run) {
        x -= static_cast<int32_t>(font.GetCharAdvance(c));
        font.DrawChar(c, x, penY, colour);
    }
    run.clear();
}

} // namespace

void AbstractFont::DrawString(const AbstractFont& font, const char16_t* begin, const char16_t* end, int32_t x,
                              int32_t y, uint32_t colour)
{
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    if (!font.IsLoaded() || !begin || !IsTextDrawingOn(gui))
        return;
    const bool rightToLeft = gui && gui->IsRightToLeft();
    int32_t penX = x;
    int32_t penY = y;
    std::u16string pending;
    for (const char16_t* at = begin; at != end; ++at) {
        const char16_t c = *at;
        if (c == u'\n') {
            // The collected line must be drawn before the pen returns to x, because its right end
            // is the pen's current position.
            if (rightToLeft)
                DrawPendingRun(font, pending, penX, penY, colour);
            penX = x;
            penY += font.GetLineSpacing();
            continue;
        }
        if (IsInvisible(c))
            continue;
        if (rightToLeft)
            pending.push_back(c);
        else
            font.DrawChar(c, penX, penY, colour);
        // The pen also advances while characters are only being collected; that sum tells
        // DrawPendingRun where the line ends.
        penX += static_cast<int32_t>(font.GetCharAdvance(c));
    }
    // The last line has no newline to trigger its drawing.
    if (rightToLeft)
        DrawPendingRun(font, pending, penX, penY, colour);
}

void AbstractFont::DrawTextLines(const std::vector<TextLine>& lines, const AbstractFont& font, int32_t originX,
                                 int32_t originY, uint32_t colour)
{
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    if (!font.IsLoaded() || !IsTextDrawingOn(gui))
        return;
    // Declared outside the loop so that its buffer is reused from line to line.
    std::u16string stripped;
    for (const TextLine& line : lines) {
        // Drawn every frame shown: a line without breaks, nearly all of them,
        // is drawn as it is, with no copy.
        const std::u16string* text = &line.text;
        // DrawString would answer a newline by moving the pen down a line, but each line here has
        // its own position.
        if (line.text.find(u'\n') != std::u16string::npos) {
            stripped.clear();
            for (const char16_t c : line.text)
                if (c != u'\n')
                    stripped.push_back(c);
            text = &stripped;
        }
        const int32_t x = originX + line.x;
        const int32_t y = originY + line.y;
        if (gui) {
            WidgetRect visible;
            // The drawing offset is added only for the visibility test; DrawString gets the
            // position without it. The test trusts line.width, so a width set too small can make a
            // line vanish at the edge.
            visible.x = gui->GetDrawingOffsetX() + x;
            visible.y = gui->GetDrawingOffsetY() + y;
            visible.width = line.width;
            visible.height = font.GetHeight();
            if (!gui->IsRectVisible(visible))
                continue;
        }
        DrawString(font, text->data(), text->data() + text->size(), x, y, colour);
    }
}

} // namespace GUI
