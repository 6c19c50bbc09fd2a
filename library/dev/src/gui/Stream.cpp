/*
 * Draws text, numbers, vectors and textures at a moving cursor. The overloads for strings, numbers
 * and vectors reduce to the UTF-16 one, which draws and moves the cursor right. Each output can
 * raise the height of the current line, and NewLine spends that height to move down and clears it,
 * so output has to come before the line break that follows it.
 */
#include "library/dev/src/gui/Stream.h"

#include <algorithm>

#include <boost/format.hpp>

#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

Stream::Stream(int32_t x, int32_t y)
    : originX(x), cursorX(x), cursorY(y), font(AbstractFont::GetDefaultFont())
{
}

Stream::~Stream()
{
    // Without a window handler the flush still happens; it is skipped when there is no font or
    // when a handler reports GUI drawing off.
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    if (!font || (gui && !gui->IsGuiDrawingOn()))
        return;
    if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
}

void Stream::SetDebugFont()
{
    FontHandler* const fonts = FontHandler::PeekInstance();
    if (AbstractFont* const debug = fonts ? fonts->GetFont("DebugFont") : nullptr)
        font = debug;
}

void Stream::RaiseLineHeight(uint32_t own)
{
    // Zero is a valid override and only negative values mean none. The maximum keeps a taller item
    // already on the line from being overlapped by the next line.
    lineHeight = std::max(lineHeight, lineHeightOverride >= 0 ? static_cast<uint32_t>(lineHeightOverride) : own);
}

void Stream::NewLine()
{
    cursorY += static_cast<int32_t>(lineHeight);
    cursorX = originX;
    lineHeight = 0;
}

Stream& Stream::operator<<(char16_t c)
{
    if (!font)
        return *this;
    // Raised before the line feed test, so a lone feed on an empty line still moves down by a full
    // line.
    RaiseLineHeight(font->GetHeight());
    AbstractFont::DrawString(*font, &c, &c + 1, cursorX, cursorY, colour);
    if (c == u'\n') {
        NewLine();
        return *this;
    }
    // The glyph's own width, not its advance: debug columns stay tight.
    const SPM::V2d glyphMin = font->GetGlyphSourceMin(c);
    const SPM::V2d glyphMax = font->GetGlyphSourceMax(c);
    cursorX += advanceOverride >= 0 ? advanceOverride : static_cast<int32_t>(glyphMax.x - glyphMin.x);
    return *this;
}

Stream& Stream::operator<<(const std::u16string& text)
{
    if (!font)
        return *this;
    const int64_t feeds = std::count(text.begin(), text.end(), u'\n');
    // A font of height 16 and spacing 20 gives 16 + 2 * 20 = 56 for a text with two feeds. Feeds
    // inside a string only raise the line height; cursorY stays until NewLine.
    RaiseLineHeight(static_cast<uint32_t>(font->GetHeight() + feeds * font->GetLineSpacing()));
    AbstractFont::DrawString(*font, text.data(), text.data() + text.size(), cursorX, cursorY, colour);
    cursorX += static_cast<int32_t>(AbstractFont::GetTextWidth(text, *font));
    return *this;
}

Stream& Stream::operator<<(const std::string& text)
{
    std::u16string wide;
    SYS::Unicode::Utf8OrLatin1ToWide(text, wide);
    return *this << wide;
}

Stream& Stream::operator<<(const char* text)
{
    // The null test comes first because building a std::string from a null pointer is undefined.
    return text ? *this << std::string(text) : *this;
}

Stream& Stream::operator<<(SYS::Symbol symbol)
{
    return *this << symbol.ToString();
}

Stream& Stream::operator<<(float value)
{
    return *this << (boost::format("%|.1f|") % value).str();
}

Stream& Stream::operator<<(const SPM::V2d& value)
{
    // The pieces go through the string and number overloads in turn, so (1, 2) comes out as
    // "(1.0,2.0)".
    return *this << "(" << value.x << "," << value.y << ")";
}

Stream& Stream::operator<<(const SPM::V3d& value)
{
    return *this << "(" << value.x << "," << value.y << "," << value.z << ")";
}

Stream& Stream::operator<<(const Texture* texture)
{
    if (!texture || !font)
        return *this;
    // Raised directly, so a line height override does not apply to textures.
    lineHeight = std::max(lineHeight, texture->GetHeight());
    texture->Render(cursorX, cursorY, static_cast<int32_t>(texture->GetWidth()),
                    static_cast<int32_t>(texture->GetHeight()), colour);
    cursorX += static_cast<int32_t>(texture->GetWidth());
    return *this;
}

} // namespace GUI
