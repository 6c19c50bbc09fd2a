#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Symbol.h"

namespace GUI {

class AbstractFont;
class Texture;

// Immediate text output with a cursor, for on-screen debug lines. Nothing
// is drawn and nothing moves while there is no font; destroying the stream
// flushes what it drew.
class Stream
{
public:
    Stream(int32_t x, int32_t y);
    virtual ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void SetFont(AbstractFont* value) { font = value; }
    AbstractFont* GetFont() const { return font; }
    // "DebugFont" from the font handler; the current font when there is none.
    void SetDebugFont();
    void SetColor(uint32_t value) { colour = value; }
    uint32_t GetColor() const { return colour; }
    void SetLineHeight(int32_t value) { lineHeightOverride = value; }
    void ResetLineHeight() { lineHeightOverride = -1; }
    void SetAdvance(int32_t value) { advanceOverride = value; }
    void ResetAdvance() { advanceOverride = -1; }
    int32_t GetX() const { return cursorX; }
    int32_t GetY() const { return cursorY; }
    uint32_t GetLineHeight() const { return lineHeight; }

    void NewLine();
    Stream& operator<<(char16_t c);
    Stream& operator<<(char c) { return *this << static_cast<char16_t>(static_cast<unsigned char>(c)); }
    Stream& operator<<(const std::u16string& text);
    // UTF-8, else Latin-1; a null C string outputs nothing.
    Stream& operator<<(const std::string& text);
    Stream& operator<<(const char* text);
    Stream& operator<<(SYS::Symbol symbol);
    // One decimal.
    Stream& operator<<(float value);
    Stream& operator<<(double value) { return *this << static_cast<float>(value); }
    Stream& operator<<(const SPM::V2d& value);
    Stream& operator<<(const SPM::V3d& value);
    // At its pixel size; a null texture outputs nothing.
    Stream& operator<<(const Texture* texture);

private:
    void RaiseLineHeight(uint32_t own);

    int32_t originX;
    int32_t cursorX;
    int32_t cursorY;
    uint32_t lineHeight = 0;
    AbstractFont* font;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t lineHeightOverride = -1;
    int32_t advanceOverride = -1;
};

} // namespace GUI
