// Bitmap font descriptors are data files: any text reads into a font whose
// glyphs all answer their metrics.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/gui/BitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GUI::BitmapFont font("Fuzz", nullptr);
    if (!font.Load(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    float total = 0.0f;
    for (uint32_t code = 0; code < 300; ++code) {
        const char16_t c = char16_t(code);
        total += font.GetCharAdvance(c) + font.GetCharWidth(c) + font.GetCharHeight(c) + font.GetCharTopOffset(c);
        total += font.GetGlyphSourceMin(c).x + font.GetGlyphSourceMax(c).y;
    }
    return total < 0.0f && font.GetHeight() == 0 ? 1 : 0;
}
