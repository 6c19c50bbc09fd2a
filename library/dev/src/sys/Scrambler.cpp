/*
 * Turns each UTF-16 unit into two randomised units, one for its low byte and one for its high
 * byte, and back. ScrambleByte writes the table index it used into the unit itself, so
 * UnscrambleUnit needs no other state. The joined text holds all low-byte units before all
 * high-byte ones; unscrambling cuts it in the middle and pairs the halves by position.
 */
#include "library/dev/src/sys/Scrambler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Unicode.h"

namespace SYS {

namespace {

// The halves of a text being scrambled or unscrambled, kept off the scanned heap.
using Units = std::basic_string<char16_t, std::char_traits<char16_t>, PointerFreeAllocator<char16_t>>;

// Any eight values serve; distinct high nibbles make every byte scramble
// within three tries.
const uint8_t ScrambleTable[8] = {0x3A, 0x5C, 0x96, 0xE1, 0x2F, 0x78, 0xC4, 0xB7};

// The low byte carries the index k and the upper nibble of v, the high byte the lower nibble of v
// and filler from the previous try. For x = 0x41 and k = 0, v is 0x43 and t is 0x3A, which gives
// low 0x0E, high 0x0A and the unit 0x0A0E.
char16_t ScrambleByte(uint8_t x)
{
    const uint8_t v = static_cast<uint8_t>(x + 2);
    unsigned k = static_cast<unsigned>(std::rand()) % 8;
    uint8_t previousHigh = 0;
    for (;;) {
        const uint8_t t = ScrambleTable[k];
        const uint8_t low = static_cast<uint8_t>((((v >> 4) ^ t) & 0x0F) | (k << 4));
        const uint8_t high = static_cast<uint8_t>((((v & 0x0F) << 4) | (previousHigh >> 4)) ^ t);
        k = (k + 1) % 8;
        // A zero byte would end the joined text early for code that reads it as a C string, so the
        // next table entry is tried.
        if (low != 0 && high != 0)
            return static_cast<char16_t>((high << 8) | low);
        previousHigh = high;
    }
}

uint8_t UnscrambleUnit(char16_t unit)
{
    const uint8_t low = static_cast<uint8_t>(unit & 0xFF);
    const uint8_t high = static_cast<uint8_t>(unit >> 8);
    // The scrambler only writes 0 to 7 here; the mask keeps foreign bytes in the table.
    const uint8_t t = ScrambleTable[(low >> 4) & 0x07];
    // The filler nibble is dropped here. 0x0A0E selects entry 0, yields the nibbles 4 and 3, and
    // 0x43 less 2 is 0x41 again.
    const uint8_t v = static_cast<uint8_t>((((low ^ t) & 0x0F) << 4) | (((high ^ t) >> 4) & 0x0F));
    return static_cast<uint8_t>(v - 2);
}

template <class UnitString>
void AppendUnits(const UnitString& units, std::string& bytes)
{
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
}

Units ReadUnits(const std::string& bytes, std::size_t begin, std::size_t end)
{
    Units units;
    for (std::size_t i = begin; i + 1 < end; i += 2)
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                              (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return units;
}

template <class UnitString>
void ScrambleInto(const std::u16string& text, UnitString& a, UnitString& b)
{
    // Both outputs are emptied before the text is read, so neither may be the same string as the
    // text.
    a.clear();
    b.clear();
    for (const char16_t unit : text) {
        a.push_back(ScrambleByte(static_cast<uint8_t>(unit & 0xFF)));
        b.push_back(ScrambleByte(static_cast<uint8_t>(unit >> 8)));
    }
}

template <class UnitString>
std::string Join(const UnitString& a, const UnitString& b)
{
    std::string joined;
    joined.reserve(2 * (a.size() + b.size()));
    AppendUnits(a, joined);
    AppendUnits(b, joined);
    return joined;
}

} // namespace

void ScrambleToHalves(const std::u16string& text, std::u16string& a, std::u16string& b) { ScrambleInto(text, a, b); }

std::string JoinHalves(const std::u16string& a, const std::u16string& b) { return Join(a, b); }

std::string ScrambleText(const std::u16string& text)
{
    Units a, b;
    ScrambleInto(text, a, b);
    return Join(a, b);
}

std::u16string UnscrambleToWide(const std::string& joined)
{
    const std::size_t half = joined.size() / 2;
    const Units a = ReadUnits(joined, 0, half);
    const Units b = ReadUnits(joined, half, joined.size());
    std::u16string text;
    // Damaged input can give uneven halves: 7 bytes split into 3 and 4, which hold one and two
    // units, so one is decoded.
    const std::size_t count = std::min(a.size(), b.size());
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        text.push_back(static_cast<char16_t>((UnscrambleUnit(b[i]) << 8) | UnscrambleUnit(a[i])));
    return text;
}

std::string UnscrambleText(const std::string& joined) { return Unicode::ToUtf8(UnscrambleToWide(joined)); }

} // namespace SYS
