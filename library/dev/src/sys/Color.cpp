/*
 * Turns colour text into packed 32-bit words and does arithmetic on four-float colours.
 * GetColorByString tries the notations in a fixed order: hexadecimal by hand, decimal fields, a
 * name, then fractions, where text that fits nothing is logged and becomes white. The order
 * matters because some text fits several notations. Float channels go through Channel and Pack,
 * which wrap rather than clamp, so callers keep them in [0, 1] if they want no surprises.
 */
#include "library/dev/src/sys/Color.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <utility>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/sys/Regex.h"

namespace {

const std::uint32_t white = 0xFFFFFFFFu;

struct NamedColor
{
    const char* name;
    std::uint32_t color;
};

// Compared in order, by exact case. A new name must be alphanumeric, must not begin with "random"
// and must not be six to eight hexadecimal digits, or the lookup never gets to it.
const NamedColor namedColors[] = {
    {"black", 0xFF000000u},  {"white", 0xFFFFFFFFu},   {"gray", 0xFF7F7F7Fu},   {"grey", 0xFF7F7F7Fu},
    {"red", 0xFFFF0000u},    {"green", 0xFF00FF00u},   {"blue", 0xFF0000FFu},   {"yellow", 0xFFFFFF57u},
    {"orange", 0xFFFF8A00u}, {"brown", 0xFF96410Fu},   {"cyan", 0xFF57FFFFu},   {"pink", 0xFFFF5FFFu},
    {"magenta", 0xFFFF57FFu}, {"desert", 0xFFA28D68u}, {"transparent", 0x00000000u},
};

// A half goes to the even neighbour in the default rounding mode: 0.5 gives 127.5 and then 128.
// The mask wraps values out of range: 2.0 gives 510 (0x1FE) and leaves 0xFE.
std::uint32_t Channel(float value)
{
    return std::uint32_t(std::lrint(value * 255.0f)) & 0xFFu;
}

// The masks keep an oversized field from spilling into its neighbour: a decimal 300 (0x12C) is
// stored as 0x2C.
std::uint32_t Pack(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
{
    return ((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
}

// Decimal or fractional fields separated by white space, a trailing 'f'
// ignored; the patterns have already checked their shape.
template <class Number, class Convert>
int ReadFields(const std::string& text, Number* fields, Convert convert)
{
    std::istringstream stream(text);
    std::string token;
    int count = 0;
    // The bound protects the callers' four-element arrays. Fields the text does not have keep the
    // value the caller preset.
    while (count < 4 && stream >> token) {
        if (!token.empty() && token.back() == 'f')
            token.pop_back();
        fields[count++] = convert(token);
    }
    return count;
}

std::uint32_t FromDecimal(const std::string& text)
{
    // The preset alpha makes three-field text opaque: "255 128 0" gives 0xFFFF8000.
    std::uint32_t fields[4] = {0, 0, 0, 0xFF};
    ReadFields(text, fields, [](const std::string& token) { return std::uint32_t(std::strtoul(token.c_str(), nullptr, 10)); });
    return Pack(fields[0], fields[1], fields[2], fields[3]);
}

// Digits after the prefix seed a local generator, so "random42" draws from seed 42 and leaves the
// shared generator alone. With no digits, or with a rest that is not a 32-bit number, as in
// "random1a", the shared generator is used.
std::uint32_t RandomColor(const std::string& name)
{
    static const SYS::Regex prefix("^random[^0-9]*");
    const std::string seedText = prefix.ReplaceFirst(name, "");
    SYS::RndGenerator seeded;
    SYS::RndGenerator* generator = &SYS::GetRndGenerator();
    if (!seedText.empty()) {
        std::uint32_t seed = 0;
        if (boost::conversion::try_lexical_convert(seedText, seed)) {
            seeded.Seed(seed);
            generator = &seeded;
        }
    }
    const float hue = float(generator->Rand(36000)) / 36000.0f * 360.0f;
    // Saturation and value are moved into the upper half of their range, which avoids dull or dark
    // colours: a draw of 0 gives 0.5 and one of 128 gives 0.75.
    const float saturation = float(generator->Rand(256)) / 256.0f * 0.5f + 0.5f;
    const float value = float(generator->Rand(256)) / 256.0f * 0.5f + 0.5f;
    return SYS::HsvToColor(hue, saturation, value, 1.0f);
}

std::uint32_t FromName(const std::string& name)
{
    // On a name shorter than six characters compare takes what is there, so no length check is
    // needed. An unknown name gives white without a log entry.
    if (name.compare(0, 6, "random") == 0)
        return RandomColor(name);
    for (const NamedColor& named : namedColors)
        if (name == named.name)
            return named.color;
    return white;
}

// The bounds of the text without its leading and trailing white space, in
// the sense of the current global locale.
std::pair<std::size_t, std::size_t> TrimmedBounds(const std::string& text)
{
    const std::locale locale;
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(locale);
    std::size_t begin = 0;
    std::size_t end = text.size();
    // On blank text this loop runs up to end and the next one does nothing, which leaves an empty
    // range.
    while (begin < end && ctype.is(std::ctype_base::space, text[begin]))
        ++begin;
    while (end > begin && ctype.is(std::ctype_base::space, text[end - 1]))
        --end;
    return {begin, end};
}

std::string Trimmed(const std::string& text)
{
    const auto bounds = TrimmedBounds(text);
    return text.substr(bounds.first, bounds.second - bounds.first);
}

// Gives -1 for any other character, which ReadHexadecimal takes as "not this notation".
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first notation, "^[0-9a-fA-F]{6,8}$", checked by hand: it is by far the
// most frequent one and must cost no allocation and no regular expression.
bool ReadHexadecimal(const char* text, std::size_t length, std::uint32_t& color)
{
    // The length check also means the shifts below cannot overflow: eight digits of four bits just
    // fill the word. The output is left untouched on failure.
    if (length < 6 || length > 8)
        return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return false;
        // Seven digits leave the top four bits zero: "1234567" becomes 0x01234567, with an alpha
        // of 1.
        value = (value << 4) | std::uint32_t(digit);
    }
    // Exactly six digits are opaque; seven or eight carry their own alpha.
    color = length == 6 ? (value | 0xFF000000u) : value;
    return true;
}

// The patterns come in pairs because a trailing 'f' is accepted only where every field has a
// point. "1.f 0.f 0.f" and "1 0.5 0" both pass, but "1.f 0 0" fits neither pattern and gives
// white. "1.0 0.5 0 1" becomes 0xFFFF8000.
std::uint32_t FromFractions(const std::string& trimmed)
{
    static const SYS::Regex fourWithPoint(
        "^[01]\\.[0-9]*f?\\s+[01]\\.[0-9]*f?\\s+[01]\\.[0-9]*f?\\s+[01]\\.[0-9]*f?$");
    static const SYS::Regex four("^[01](\\.[0-9]*)?\\s+[01](\\.[0-9]*)?\\s+[01](\\.[0-9]*)?\\s+[01](\\.[0-9]*)?$");
    static const SYS::Regex threeWithPoint("^[01]\\.[0-9]*f?\\s+[01]\\.[0-9]*f?\\s+[01]\\.[0-9]*f?$");
    static const SYS::Regex three("^[01](\\.[0-9]*)?\\s+[01](\\.[0-9]*)?\\s+[01](\\.[0-9]*)?$");

    const bool hasAlpha = fourWithPoint.Matches(trimmed) || four.Matches(trimmed);
    if (hasAlpha || threeWithPoint.Matches(trimmed) || three.Matches(trimmed)) {
        float fields[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        ReadFields(trimmed, fields, [](const std::string& token) { return std::strtof(token.c_str(), nullptr); });
        return hasAlpha ? SYS::PackColor(fields[0], fields[1], fields[2], fields[3])
                        : SYS::PackColor(fields[0], fields[1], fields[2]);
    }
    SYS_LOG_ERROR(SYS::SysLogger(), "Rgba", "GetColorByString receive unknown value '%s', returning white", trimmed.c_str());
    return white;
}

} // namespace

std::uint32_t GetColorByString(const std::string& text)
{
    static const SYS::Regex fourDecimals("^[0-9]{1,3}\\s+[0-9]{1,3}\\s+[0-9]{1,3}\\s+[0-9]{1,3}$");
    static const SYS::Regex threeDecimals("^[0-9]{1,3}\\s+[0-9]{1,3}\\s+[0-9]{1,3}$");
    static const SYS::Regex name("^[0-9a-zA-Z]*$");

    // The hexadecimal attempt works on bounds within the caller's string; the trimmed copy is made
    // only after it fails.
    const auto bounds = TrimmedBounds(text);
    std::uint32_t color;
    if (ReadHexadecimal(text.data() + bounds.first, bounds.second - bounds.first, color))
        return color;
    const std::string trimmed = text.substr(bounds.first, bounds.second - bounds.first);
    if (fourDecimals.Matches(trimmed) || threeDecimals.Matches(trimmed))
        return FromDecimal(trimmed);
    // The pattern also accepts empty text, so a blank string ends in FromName and gives white
    // without an error in the log.
    if (name.Matches(trimmed))
        return FromName(trimmed);
    return FromFractions(trimmed);
}

// Whole numbers mean something else here: "1 1 1" is white, while GetColorByString takes it as
// decimal fields and gives 0xFF010101.
std::uint32_t GetColorByString01(const std::string& text)
{
    return FromFractions(Trimmed(text));
}

std::string GetStringByColor(std::uint32_t color)
{
    // Eight digits and the terminator. The zero padding matters for reading back: with eight
    // digits GetColorByString returns the same word, alpha included.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(color));
    return text;
}

namespace SYS {

std::uint32_t PackColor(float red, float green, float blue, float alpha)
{
    return Pack(Channel(red), Channel(green), Channel(blue), Channel(alpha));
}

std::uint32_t PackColor(float red, float green, float blue)
{
    return Pack(Channel(red), Channel(green), Channel(blue), 0xFFu);
}

// Splits the hue circle into six sectors of 60 degrees. Hue 90 with full saturation and value is
// at position 1.5, so sector 1 with f = 0.5, p = 0 and q = 0.5; the channels are (0.5, 1, 0), and
// with alpha 1 the word is 0xFF80FF00.
std::uint32_t HsvToColor(float hue, float saturation, float value, float alpha)
{
    // Without saturation the colour is a grey and the hue has no effect.
    if (saturation == 0.0f)
        return PackColor(value, value, value, alpha);
    const float sectorPosition = hue / 60.0f;
    const float sector = std::floor(sectorPosition);
    const float f = sectorPosition - sector;
    // Across a sector p stays at the lowest level, q falls from value to p and t rises from p to
    // value.
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    // Compared as a float: a huge or non-finite hue must not reach an integer cast.
    if (sector == 0.0f)
        return PackColor(value, t, p, alpha);
    if (sector == 1.0f)
        return PackColor(q, value, p, alpha);
    if (sector == 2.0f)
        return PackColor(p, value, t, alpha);
    if (sector == 3.0f)
        return PackColor(p, q, value, alpha);
    if (sector == 4.0f)
        return PackColor(t, p, value, alpha);
    // Sector 5, and also the branch for a hue outside [0, 360) or not a number.
    return PackColor(value, p, q, alpha);
}

// The operators do not clamp, and they treat alpha like the other channels; Lerp depends on this,
// as its difference may be negative.
Rgba& Rgba::operator+=(const Rgba& other)
{
    r += other.r;
    g += other.g;
    b += other.b;
    a += other.a;
    return *this;
}

Rgba& Rgba::operator-=(const Rgba& other)
{
    r -= other.r;
    g -= other.g;
    b -= other.b;
    a -= other.a;
    return *this;
}

Rgba& Rgba::operator*=(float factor)
{
    r *= factor;
    g *= factor;
    b *= factor;
    a *= factor;
    return *this;
}

Rgba Rgba::operator+(const Rgba& other) const
{
    Rgba sum(*this);
    return sum += other;
}

Rgba Rgba::operator-(const Rgba& other) const
{
    Rgba difference(*this);
    return difference -= other;
}

Rgba Rgba::operator*(float factor) const
{
    Rgba product(*this);
    return product *= factor;
}

// t is not limited: 0.5 between 0.2 and 0.6 gives 0.4, and a t above 1 goes past the end colour.
Rgba Rgba::Lerp(const Rgba& from, const Rgba& to, float t)
{
    return from + (to - from) * t;
}

void Rgba::Lerp(const Rgba& to, float t)
{
    *this = Lerp(*this, to, t);
}

namespace {

std::string Join(float r, float g, float b, float a)
{
    std::ostringstream text;
    // The classic locale keeps the point as decimal separator whatever the global locale is.
    text.imbue(std::locale::classic());
    text << r << ' ' << g << ' ' << b << ' ' << a;
    return text.str();
}

bool InUnitRange(float channel)
{
    // Both comparisons are false for NaN, so it is rejected without a test of its own.
    return channel >= 0.0f && channel <= 1.0f;
}

} // namespace

std::string Rgba::ToString() const
{
    return Join(r * 255.0f, g * 255.0f, b * 255.0f, a * 255.0f);
}

std::string Rgba::ToRawString() const
{
    return Join(r, g, b, a);
}

bool Rgba::IsValid() const
{
    return InUnitRange(r) && InUnitRange(g) && InUnitRange(b) && InUnitRange(a);
}

// Alpha is inverted too, so an opaque colour becomes fully transparent.
void Rgba::Invert()
{
    r = 1.0f - r;
    g = 1.0f - g;
    b = 1.0f - b;
    a = 1.0f - a;
}

} // namespace SYS
