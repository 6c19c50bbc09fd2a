/*
 * Converts property text to native values and back, and looks up sounds, fonts and textures by
 * name. The header's string policies call these functions; a parser that throws is caught in
 * SetByXml, which logs the text and leaves the property alone. The readers of child elements
 * instead catch and log bad numbers themselves, so their callers see only an unchanged value or a
 * default.
 */
#include "library/dev/src/gui/Registration.h"

#include <libintl.h>

#include <algorithm>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>

#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace GUI {

WidgetRect IntersectRectangles(const WidgetRect& a, const WidgetRect& b)
{
    // 64-bit sums keep x + width from overflowing near the 32-bit limits. Spans 0..10 and 20..25
    // give left 20 and right 10; the difference of -10 becomes width 0.
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    WidgetRect result;
    result.x = static_cast<int32_t>(left);
    result.y = static_cast<int32_t>(top);
    result.width = static_cast<uint32_t>(std::max<int64_t>(0, right - left));
    result.height = static_cast<uint32_t>(std::max<int64_t>(0, bottom - top));
    return result;
}

namespace Registration {

// One unit's pattern, whose first group captures the number, and the factor that number is
// multiplied by.
struct NumberWithUnitParser::Unit
{
    boost::regex pattern;
    uint32_t factor;
};

NumberWithUnitParser::NumberWithUnitParser(const std::vector<std::pair<std::string, uint32_t>>& unitList)
{
    // Digits before the point are optional but one must end the number: ".5s" matches, "5.s" does
    // not. The parser owns the units until its destructor deletes them.
    for (const auto& unit : unitList)
        units.push_back(new Unit{boost::regex("\\s*([-+]?[0-9]*\\.?[0-9]+)\\s*" + unit.first + "\\s*"), unit.second});
}

NumberWithUnitParser::~NumberWithUnitParser()
{
    for (Unit* unit : units)
        delete unit;
}

uint32_t NumberWithUnitParser::Parse(const std::string& text) const
{
    boost::smatch match;
    for (const Unit* unit : units) {
        // regex_match must cover the whole text, so "5ms" cannot be taken for seconds.
        if (!boost::regex_match(text, match, unit->pattern))
            continue;
        const double number = boost::lexical_cast<double>(match.str(1));
        // Zero and negative numbers with a unit give 0 instead of an error: "-3s" is 0.
        if (!(number > 0.0))
            return 0;
        // Saturates rather than converting an out-of-range float.
        const double milliseconds = number * unit->factor;
        // "1.5s" gives 1500, while "2000h" would be 7,200,000,000 and becomes 4,294,967,295.
        if (milliseconds >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
            return std::numeric_limits<uint32_t>::max();
        return static_cast<uint32_t>(milliseconds);
    }
    // lexical_cast accepts a minus sign for unsigned types and wraps the value, so only plain
    // digits get through. A count too large for 32 bits still throws in the cast.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw boost::bad_lexical_cast(typeid(std::string), typeid(uint32_t));
    return boost::lexical_cast<uint32_t>(text);
}

uint32_t ParseDurationInMs(const std::string& text)
{
    // Static, so the patterns are compiled once, on the first call.
    static const NumberWithUnitParser parser({{"h", 3600000u}, {"min", 60000u}, {"ms", 1u}, {"s", 1000u}});
    return parser.Parse(text);
}

bool ParseBool(const std::string& text)
{
    // The match is exact: "True" and "1" are false, and no text is reported as an error.
    return text == "true";
}

std::string QtFiveNames(const std::string& text)
{
    // Drops the middle name wherever three parts occur, so each flag in a list joined by "|" is
    // shortened. A two-part name has no match and stays as it is.
    static const boost::regex scope("(\\w+)::\\w+::(\\w+)");
    return boost::regex_replace(text, scope, "$1::$2");
}

uint32_t ParseOrientation(const std::string& text)
{
    // Shortened first, so "Qt::Orientation::Horizontal" counts as horizontal too.
    return QtFiveNames(text) == "Qt::Horizontal" ? eHorizontal : eVertical;
}

float ParseFloat(const std::string& text)
{
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    // stod stops at the first character it cannot use: "1.5x" gives 1.5 with 3 of 4 characters
    // used, which is refused here.
    if (used != text.size())
        throw std::invalid_argument("not a number: " + text);
    return static_cast<float>(value);
}

std::string FloatToString(float value)
{
    std::ostringstream out;
    // The classic locale writes a decimal point and no digit grouping, whatever the global locale
    // is.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

SND::AbstractSound* FindSoundByName(const std::string& name)
{
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    return sounds ? sounds->GetSoundOrNull(name) : nullptr;
}

AbstractFont* FindFontByName(const std::string& name)
{
    FontHandler* const fonts = FontHandler::PeekInstance();
    return fonts ? fonts->GetFont(name) : nullptr;
}

Texture* FindTextureByName(const std::string& name, bool requestLoad)
{
    if (requestLoad)
        return GetTexture(name);
    // "nil" is what TextureName writes for a null texture, so the two round-trip.
    if (name == "nil")
        return nullptr;
    TextureHandler* const handler = TextureHandler::PeekInstance();
    if (!handler)
        return nullptr;
    // The fallbacks run in order: a texture the handler finds, one it gets by name, then the
    // default. The manager's no-texture object is turned into null at the end.
    Texture* texture = handler->Find(name);
    if (!texture)
        texture = handler->Get(name);
    if (!texture)
        texture = TextureManager::GetDefaultTexture();
    return texture == TextureManager::GetNoTexture() ? nullptr : texture;
}

std::string TextureName(const Texture* texture)
{
    return texture ? texture->GetName() : std::string("nil");
}

std::string TranslateText(const std::string& text)
{
    return gettext(text.c_str());
}

uint32_t DefaultConvertStringPolicy<ColorTag>::FromString(const std::string& text)
{
    return GetColorByString(text);
}

std::string DefaultConvertStringPolicy<ColorTag>::ToString(uint32_t value)
{
    return GetStringByColor(value);
}

void ReportBadPropertyValue(const std::string& text, const std::exception& error)
{
    SYS_LOG_WARN(logger, "Registration", "Exception trying to read property value \"%s\": %s", text.c_str(),
                 error.what());
}

namespace {

// Returns true only when a number was stored; otherwise the value keeps what the caller put there.
bool ReadChildNumber(const XML::Element* element, const char* childName, uint32_t& value)
{
    const XML::Element* const child = element ? element->FindChild(childName) : nullptr;
    std::string text;
    if (!child || !child->GetText(text))
        return false;
    try {
        // A minus sign would wrap in the unsigned cast, so it is thrown into the same logging path
        // as other bad numbers.
        if (text.find('-') != std::string::npos)
            throw boost::bad_lexical_cast(typeid(std::string), typeid(uint32_t));
        value = boost::lexical_cast<uint32_t>(text);
        return true;
    } catch (const boost::bad_lexical_cast& error) {
        XML::LogBadLexicalCast(error, text);
        return false;
    }
}

int32_t ReadDirection(const XML::Element* element, const char* typeName, const char* stretchName)
{
    const bool hasType = element->FindChild(typeName) != nullptr;
    const bool hasStretch = element->FindChild(stretchName) != nullptr;
    if (!hasType && !hasStretch)
        return -1;
    uint32_t type = 0;
    uint32_t stretch = 0;
    ReadChildNumber(element, typeName, type);
    ReadChildNumber(element, stretchName, stretch);
    // Only bits 2 and 8 of the size type raise an absent stretch: type 7 with stretch 0 gives 1,
    // type 5 gives 0. A stretch above 0 is kept.
    if (stretch == 0 && (type & (2u | 8u)))
        stretch = 1;
    // Capped so that a huge stretch cannot turn negative and pass for the -1 that means missing.
    return static_cast<int32_t>(std::min<uint32_t>(stretch, std::numeric_limits<int32_t>::max()));
}

} // namespace

void ReadSizePolicy(const XML::Element* element, int32_t& horizontal, int32_t& vertical)
{
    // Set before the checks, so a null or differently named element still leaves both at -1.
    horizontal = -1;
    vertical = -1;
    if (!element || !element->IsNamed("sizepolicy"))
        return;
    horizontal = ReadDirection(element, "hsizetype", "horstretch");
    vertical = ReadDirection(element, "vsizetype", "verstretch");
}

void WriteSizePolicy(uint32_t horizontal, uint32_t vertical, XML::Element* element)
{
    if (!element || !element->IsNamed("sizepolicy"))
        return;
    // Only the stretches are written, not the size types.
    XML::SetText(element->AddChild("horstretch"), std::to_string(horizontal));
    XML::SetText(element->AddChild("verstretch"), std::to_string(vertical));
}

void ReadUnsignedChild(const XML::Element* element, const char* childName, uint32_t& value)
{
    ReadChildNumber(element, childName, value);
}

void ReadSignedChild(const XML::Element* element, const char* childName, int32_t& value)
{
    const XML::Element* const child = element ? element->FindChild(childName) : nullptr;
    std::string text;
    if (!child || !child->GetText(text))
        return;
    try {
        // A failed cast throws before the assignment, so the old value survives.
        value = boost::lexical_cast<int32_t>(text);
    } catch (const boost::bad_lexical_cast& error) {
        XML::LogBadLexicalCast(error, text);
    }
}

} // namespace Registration
} // namespace GUI
