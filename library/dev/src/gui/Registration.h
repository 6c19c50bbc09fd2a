#pragma once

#include <type_traits>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Document.h"

namespace SND { class AbstractSound; }

namespace GUI {

class AbstractFont;
class ParsedXML;
class Texture;
struct WidgetRect;

// The overlap of two rectangles; an empty one keeps the corner (left, top)
// with a zero width or height.
WidgetRect IntersectRectangles(const WidgetRect& a, const WidgetRect& b);

namespace Registration {

// Value types of property readers that share a native type.
struct DurationInMsTag {};
struct ColorTag {};
struct TranslatableStringTag {};
// A "set" text handed on unparsed: the class's alignment setter reads it.
struct AlignmentTag {};
// "Qt::Horizontal" or, for any other text, vertical.
struct OrientationTag {};
// A float read from a "number" or a "double" element alike.
struct FloatNumberOrDoubleTag {};
// A texture whose display texture is not asked to load when it is read (a
// texture set's slot: the set asks for its textures when it is used).
struct LazyTextureTag {};

enum Orientation : uint32_t
{
    eVertical = 0,
    eHorizontal = 1,
};

// Value-element kinds, the index into the vocabulary's tags.
enum ValueKind
{
    eStringKind = 0,
    eFontKind = 1,
    ePixmapKind = 2,
    eSoundKind = 3,
    eSetKind = 4,
    eEnumKind = 5,
    eBoolKind = 6,
    eNumberKind = 7,
    eDoubleKind = 8,
};

// Numbers followed by a unit ("1.5s", " 2 min "), tried unit by unit in
// order; without a unit the text is an unsigned count. Anything else throws.
class NumberWithUnitParser
{
public:
    explicit NumberWithUnitParser(const std::vector<std::pair<std::string, uint32_t>>& units);
    ~NumberWithUnitParser();
    NumberWithUnitParser(const NumberWithUnitParser&) = delete;
    NumberWithUnitParser& operator=(const NumberWithUnitParser&) = delete;
    uint32_t Parse(const std::string& text) const;

private:
    struct Unit;
    std::vector<Unit*> units;
};

// Milliseconds from "h", "min", "ms", "s" or a plain count.
uint32_t ParseDurationInMs(const std::string& text);
bool ParseBool(const std::string& text);
SND::AbstractSound* FindSoundByName(const std::string& name);
// The font handler's font of that name, made on first use; null without one.
AbstractFont* FindFontByName(const std::string& name);
// The texture of that name as GetTexture gives it ("nil" none, the default
// texture for an unknown name); its display texture asked to load or not.
Texture* FindTextureByName(const std::string& name, bool requestLoad);
std::string TextureName(const Texture* texture);
std::string TranslateText(const std::string& text);

template <class V>
struct DefaultConvertStringPolicy;

template <>
struct DefaultConvertStringPolicy<bool>
{
    static bool FromString(const std::string& text) { return ParseBool(text); }
    static std::string ToString(bool value) { return value ? "true" : "false"; }
};

template <>
struct DefaultConvertStringPolicy<DurationInMsTag>
{
    static uint32_t FromString(const std::string& text) { return ParseDurationInMs(text); }
    static std::string ToString(uint32_t value) { return std::to_string(value) + "ms"; }
};

template <>
struct DefaultConvertStringPolicy<ColorTag>
{
    static uint32_t FromString(const std::string& text);
    static std::string ToString(uint32_t value);
};

template <>
struct DefaultConvertStringPolicy<TranslatableStringTag>
{
    static std::string FromString(const std::string& text) { return TranslateText(text); }
    static std::string ToString(const std::string& value) { return value; }
};

// Qt 6 scoped names ("Qt::AlignmentFlag::AlignLeft") in their Qt 5 form
// ("Qt::AlignLeft"); other text unchanged.
std::string QtFiveNames(const std::string& text);

template <>
struct DefaultConvertStringPolicy<AlignmentTag>
{
    static std::string FromString(const std::string& text) { return QtFiveNames(text); }
    static std::string ToString(const std::string& value) { return value; }
};

uint32_t ParseOrientation(const std::string& text);
float ParseFloat(const std::string& text);
std::string FloatToString(float value);

template <>
struct DefaultConvertStringPolicy<OrientationTag>
{
    static uint32_t FromString(const std::string& text) { return ParseOrientation(text); }
    static std::string ToString(uint32_t value) { return value == eHorizontal ? "Qt::Horizontal" : "Qt::Vertical"; }
};

template <>
struct DefaultConvertStringPolicy<float>
{
    static float FromString(const std::string& text) { return ParseFloat(text); }
    static std::string ToString(float value) { return FloatToString(value); }
};

template <>
struct DefaultConvertStringPolicy<FloatNumberOrDoubleTag> : DefaultConvertStringPolicy<float>
{
};

template <>
struct DefaultConvertStringPolicy<SND::AbstractSound>
{
    static SND::AbstractSound* FromString(const std::string& text) { return FindSoundByName(text); }
    // Sounds are not written back by name.
    static std::string ToString(const SND::AbstractSound*) { return std::string(); }
};

template <>
struct DefaultConvertStringPolicy<AbstractFont>
{
    static AbstractFont* FromString(const std::string& text) { return FindFontByName(text); }
    // Fonts are not written back by name.
    static std::string ToString(const AbstractFont*) { return std::string(); }
};

template <>
struct DefaultConvertStringPolicy<Texture>
{
    static Texture* FromString(const std::string& text) { return FindTextureByName(text, true); }
    static std::string ToString(const Texture* texture) { return TextureName(texture); }
};

template <>
struct DefaultConvertStringPolicy<LazyTextureTag>
{
    static Texture* FromString(const std::string& text) { return FindTextureByName(text, false); }
    static std::string ToString(const Texture* texture) { return TextureName(texture); }
};

template <class T, class V, auto Setter, auto Getter, class ConvertPolicy = DefaultConvertStringPolicy<V>>
struct GuiBasePropertyStringPolicy
{
    static bool SetByString(const std::string& text, T& object)
    {
        if (text.empty())
            return false;
        (object.*Setter)(ConvertPolicy::FromString(text));
        return false;
    }
    static std::string GetAsString(T& object) { return ConvertPolicy::ToString((object.*Getter)()); }
};

// Texture properties ("pixmap"): GUI::Texture, or LazyTextureTag.
template <class T, class V, auto Setter, auto Getter>
using TexturePropertyStringPolicy = GuiBasePropertyStringPolicy<T, V, Setter, Getter>;

void ReportBadPropertyValue(const std::string& text, const std::exception& error);

template <class T, class V, auto Setter, auto Getter, int Kind,
          class StringPolicy = GuiBasePropertyStringPolicy<T, V, Setter, Getter>>
struct GuiBasePropertyPolicy
{
    static bool SetByXml(ParsedXML*, T* object, const XML::Element* value)
    {
        if (!object || !value || !IsKindOf(value))
            return false;
        std::string text;
        if (!value->GetText(text) || text.empty())
            return false;
        try {
            return StringPolicy::SetByString(text, *object);
        } catch (const std::exception& error) {
            ReportBadPropertyValue(text, error);
            return false;
        }
    }
    static void WriteToXml(T* object, XML::Element* element)
    {
        if (!object || !element)
            return;
        const std::string text = StringPolicy::GetAsString(*object);
        if (XML::Element* const child = element->AddChild(XMLVocabulary::Get().valueTags[Kind]))
            child->SetText(text);
    }
    // The joined float reader takes a "number" element where a "double" one
    // is registered, and the other way round.
    static bool IsKindOf(const XML::Element* value)
    {
        const auto& tags = XMLVocabulary::Get().valueTags;
        if (value->IsNamed(tags[Kind]))
            return true;
        if constexpr (std::is_same_v<V, FloatNumberOrDoubleTag>)
            return value->IsNamed(tags[eNumberKind]) || value->IsNamed(tags[eDoubleKind]);
        return false;
    }
};

// The stretch of each direction of a "sizepolicy" element: -1 when both of
// its children are missing (or the tag differs), else the stretch, raised to
// 1 for an expanding or ignored size type with no stretch.
void ReadSizePolicy(const XML::Element* element, int32_t& horizontal, int32_t& vertical);
void WriteSizePolicy(uint32_t horizontal, uint32_t vertical, XML::Element* element);
// An unsigned or signed number from a child's text; a missing child or a bad
// number (logged) leaves the value.
void ReadUnsignedChild(const XML::Element* element, const char* childName, uint32_t& value);
void ReadSignedChild(const XML::Element* element, const char* childName, int32_t& value);

} // namespace Registration
} // namespace GUI
