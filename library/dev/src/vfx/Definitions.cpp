/*
 * Turns time-keyed colours, sizes and texture rectangles into option sections and back, blends
 * between keys, and does the same storage job for rotation settings. The colour, size and texture
 * definitions hand their slide to two shared templates, ReadSlide and WriteSlide, together with a
 * scheme that supplies the key names, messages and value converters. Key times run from 0 to 1,
 * and a valid slide has its first key at exactly 0. The option object's current section is shared
 * state: the code moves it while working, and a guard puts it back. Texture names are resolved
 * through the renderer's texture handler while the texture subsection is being read.
 */
#include "library/dev/src/vfx/Definitions.h"

#include <array>
#include <cmath>
#include <functional>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace VFX {

// The static local is created on the first call and the reference stays valid afterwards, so
// callers may use it without setting anything up.
const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.VFX");
    return logger;
}

// Takes channels in the range 0 to 1 and limits anything outside it. For example red 1, green 0.5,
// blue 0, alpha 1 gives 0xFFFF8000, since 127.5 rounds to 128. The limiting must come before the
// shifts, because a channel above 255 would spill into its neighbour.
uint32_t PackColorToARGB(float red, float green, float blue, float alpha)
{
    const auto channel = [](float value) {
        const float scaled = value * 255.0f;
        // NaN compares false and ends up 0.
        const float limited = scaled > 255.0f ? 255.0f : (scaled >= 0.0f ? scaled : 0.0f);
        // Ties to even, as the FPU rounds.
        return static_cast<uint32_t>(std::lrint(limited));
    };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

namespace {

// The tolerance is relative to the first argument, so swapping the arguments can change the answer
// near the limit. With a at 100, b may differ by about 0.001; with a at 0 the substitute divisor
// avoids a division by zero and leaves room for only about 1e-10. NaN compares as not close.
bool ScalarClose(float a, float b)
{
    const float divisor = a == 0.0f ? 0.00001f : a;
    return std::fabs((b - a) / divisor) <= 0.00001f;
}

} // namespace

bool IsTolerantlyEqual(const SPM::V2d& a, const SPM::V2d& b)
{
    return ScalarClose(a.x, b.x) && ScalarClose(a.y, b.y);
}

bool IsTolerantlyEqual(const UVs& a, const UVs& b)
{
    return IsTolerantlyEqual(a.start, b.start) && IsTolerantlyEqual(a.end, b.end);
}

namespace {

// The keys and texts of one slide's subsection.
struct Message
{
    // Chooses the log level in Report: error when true, warning when false.
    bool error;
    const char* text;
};

// What differs between the kinds of slide, so that one reader and one writer can serve them. The
// scheme functions below fill it by position, so a field added or moved here has to be matched in
// each of them.
template <class T>
struct SlideScheme
{
    const char* suffix;
    const char* midSuffix;
    bool hasEnd; // colour and size; these also fold two equal keys into one
    const char* startKey;
    const char* startInterpolationKey;
    const char* endKey;
    const char* endTimeKey;
    const char* countKey;
    const char* midValueKey;
    const char* midTimeKey;
    const char* midInterpolationKey;
    Message noSubsection, endBeyond, midBeyond, midMissing, invalidRead, invalidWrite, subsectionNotSaved,
        midNotSaved;
    std::function<T(SYS_Option&, const char*)> readValue;
    std::function<void(SYS_Option&, const char*, const T&)> writeValue;
    // Called by ReadSlide only when hasEnd is set; a scheme without an end key may leave it empty.
    std::function<bool(const T&, const T&)> equal;
};

void Report(const Message& message)
{
    if (message.error)
        SYS_LOG_ERROR(Logger(), "Definitions", "%s", message.text);
    else
        SYS_LOG_WARN(Logger(), "Definitions", "%s", message.text);
}

// A missing key counts as 1 and so gives Linear; any number other than 0 does as well.
eInterp ReadInterpolation(SYS_Option& option, const char* key)
{
    return option.Get(key, uint32_t(1)) == 0 ? Hold : Linear;
}

// Times past the end are pulled back to 1 and reported with the caller's message, so 1.5 is stored
// as 1. Values below 0 pass through unchanged.
float ReadTime(SYS_Option& option, const char* key, float defaultValue, const Message& beyond)
{
    float time = option.Get(key, defaultValue);
    if (time > 1.0f) {
        time = 1.0f;
        Report(beyond);
    }
    return time;
}

// Puts the component's section back on every way out.
class SectionGuard
{
public:
    // Remembers the section current at construction, so it has to be created before the first
    // change of section.
    explicit SectionGuard(SYS_Option& option) : option(option), name(option.GetSectionName()) {}
    ~SectionGuard() { option.SetSection(name); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;
    // The base for building subsection names; it stays the component's section even after the
    // option has moved on.
    const std::string& GetName() const { return name; }

private:
    SYS_Option& option;
    std::string name;
};

// `afterStart` runs once the key at time 0 is in; false stops the read.
template <class T>
bool ReadSlide(std::map<float, Key<T>>& slide, AbstractDefinition<T>& definition, SYS_Option& option,
               const SlideScheme<T>& scheme, const std::function<bool()>& afterStart = {})
{
    // Holds for the early returns too, so a failed read still leaves the option in the component's
    // section.
    SectionGuard guard(option);
    const std::string subsection = guard.GetName() + scheme.suffix;
    // Leaves before the slide is cleared, so a missing subsection keeps the keys already there.
    // Later failures do not: they return false with whatever was read up to that point.
    if (!option.SetSection(subsection)) {
        Report(scheme.noSubsection);
        return false;
    }
    // The callers pass the definition's own slide, which is why keys can be added through the
    // definition and then checked here through the map.
    slide.clear();
    const T start = scheme.readValue(option, scheme.startKey);
    definition.AddValueToTimeSlide(0.0f, start, ReadInterpolation(option, scheme.startInterpolationKey));
    if (afterStart && !afterStart())
        return false;
    // The end key goes in before the middle ones; the map orders keys by time, so the order of
    // insertion does not decide their order in the slide.
    if (scheme.hasEnd) {
        const T end = scheme.readValue(option, scheme.endKey);
        definition.AddValueToTimeSlide(ReadTime(option, scheme.endTimeKey, 1.0f, scheme.endBeyond), end, Hold);
    }
    // Must be read before the loop, which moves the option into the sections of the middle keys.
    const uint32_t count = option.Get(scheme.countKey, uint32_t(0));
    for (uint32_t k = 0; k < count; ++k) {
        // Built from the full subsection name each time, so the middle sections are siblings: a
        // component section "A" gives "A/ColorDef/MidColor0", then "A/ColorDef/MidColor1".
        if (!option.SetSection(subsection + scheme.midSuffix + std::to_string(k))) {
            Report(scheme.midMissing);
            return false;
        }
        const T value = scheme.readValue(option, scheme.midValueKey);
        const float time = ReadTime(option, scheme.midTimeKey, 0.0f, scheme.midBeyond);
        definition.AddValueToTimeSlide(time, value, ReadInterpolation(option, scheme.midInterpolationKey));
    }
    // WriteSlide stores a single key as equal start and end values with end time 1, and this folds
    // the pair back into one key at 0. A slide with middle keys is left alone even if its values
    // are all equal.
    if (scheme.hasEnd && slide.size() == 2 && scheme.equal(slide.begin()->second.value, slide.rbegin()->second.value))
        slide.erase(std::prev(slide.end()));
    // Only a report: the keys are kept and the read still succeeds. WriteSlide, in contrast,
    // refuses a slide in this state.
    if (!slide.empty() && (slide.begin()->first != 0.0f || slide.rbegin()->first > 1.0f))
        Report(scheme.invalidRead);
    return true;
}

template <class T>
bool WriteSlide(const std::map<float, Key<T>>& slide, const AbstractDefinition<T>& definition, SYS_Option& option,
                bool timed, const SlideScheme<T>& scheme, const std::function<void()>& afterStart = {})
{
    SectionGuard guard(option);
    // Checked before the subsection is opened, so a refused slide writes nothing.
    if (!slide.empty() && (slide.begin()->first != 0.0f || slide.rbegin()->first > 1.0f)) {
        Report(scheme.invalidWrite);
        return false;
    }
    const std::string subsection = guard.GetName() + scheme.suffix;
    if (!option.UseSection(subsection)) {
        Report(scheme.subsectionNotSaved);
        return false;
    }
    // An emptied slide is written as its default value.
    const Key<T> fallback{definition.DefaultValue(), Hold};
    // Both choices are const objects of the same type, so these references bind directly to the
    // map's key or to the fallback, without a copy.
    const Key<T>& first = slide.empty() ? fallback : slide.begin()->second;
    const Key<T>& last = slide.empty() ? fallback : slide.rbegin()->second;
    // Without timing the slide is stored as a constant holding its last value. A colour slide from
    // 0xFFFFFFFF at 0 to 0x00FFFFFF at 1 is then written with 0x00FFFFFF as both start and end and
    // no middle keys, and reads back as one key.
    if (timed) {
        scheme.writeValue(option, scheme.startKey, first.value);
        // A lone key in a slide without an end has nothing to blend towards, so it is stored as
        // Hold.
        const bool alone = !scheme.hasEnd && slide.size() < 2;
        option.Set(scheme.startInterpolationKey, uint32_t(alone ? Hold : first.interpolation));
    } else {
        scheme.writeValue(option, scheme.startKey, last.value);
        option.Set(scheme.startInterpolationKey, uint32_t(Hold));
    }
    // Runs while the subsection is still current, so what it sets lands beside the start key,
    // where the matching callback of ReadSlide looks for it.
    if (afterStart)
        afterStart();
    if (scheme.hasEnd) {
        scheme.writeValue(option, scheme.endKey, last.value);
        option.Set(scheme.endTimeKey, slide.size() < 2 ? 1.0f : slide.rbegin()->first);
    }
    // Keys already stored under the start and end names are not counted as middle keys. Four timed
    // colour keys give a count of 2, four timed texture keys a count of 3.
    const std::size_t outer = scheme.hasEnd ? 2 : 1;
    const uint32_t count = timed && slide.size() > outer ? static_cast<uint32_t>(slide.size() - outer) : 0;
    // Written ahead of the loop because the loop changes the current section. If a middle section
    // then fails to open, the count already stored is larger than the number of sections written.
    option.Set(scheme.countKey, count);
    auto key = slide.begin();
    for (uint32_t k = 0; k < count; ++k) {
        // Advancing first skips the start key; the count ends the loop before the end key where
        // the scheme has one.
        ++key;
        if (!option.UseSection(subsection + scheme.midSuffix + std::to_string(k))) {
            Report(scheme.midNotSaved);
            return false;
        }
        scheme.writeValue(option, scheme.midValueKey, key->second.value);
        option.Set(scheme.midInterpolationKey, uint32_t(key->second.interpolation));
        option.Set(scheme.midTimeKey, key->first);
    }
    return true;
}

// Stored order is red, green, blue, alpha, while the packed word has alpha on top: 255, 128, 0, 64
// becomes 0x40FF8000.
uint32_t ReadColor(SYS_Option& option, const char* key)
{
    // Red, green, blue, alpha; anything short of four numbers is 0.
    const std::array<uint8_t, 4> rgba = option.Get(key, std::array<uint8_t, 4>{0, 0, 0, 0});
    return uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

// The inverse of ReadColor; each cast keeps the low byte of the shifted word.
void WriteColor(SYS_Option& option, const char* key, const uint32_t& argb)
{
    option.Set(key, std::array<uint8_t, 4>{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
}

SPM::V2d ReadSize(SYS_Option& option, const char* key)
{
    static const float defaults[2] = {100.0f, 100.0f};
    float values[2];
    option.Get(key, values, 2, defaults);
    return SPM::V2d(values[0], values[1]);
}

void WriteV2d(SYS_Option& option, const char* key, const SPM::V2d& value)
{
    const float values[2] = {value.x, value.y};
    option.Set(key, values, 2);
}

// Numbers not given keep the default.
SPM::V2d ReadCoordinate(SYS_Option& option, const char* key, const SPM::V2d& defaultValue)
{
    float values[2] = {defaultValue.x, defaultValue.y};
    option.Read(key, SYS_OPTION_FLOAT_ARRAY, values, 2);
    return SPM::V2d(values[0], values[1]);
}

// Ignores the key it is given, since a rectangle takes two fixed keys in the current section. A
// missing pair of coordinates falls back to the matching corner of the full 0 to 1 rectangle.
UVs ReadUVs(SYS_Option& option, const char*)
{
    return UVs(ReadCoordinate(option, "startCoordinate", SPM::V2d(0.0f, 0.0f)),
               ReadCoordinate(option, "endCoordinate", SPM::V2d(1.0f, 1.0f)));
}

void WriteUVs(SYS_Option& option, const char*, const UVs& value)
{
    WriteV2d(option, "startCoordinate", value.start);
    WriteV2d(option, "endCoordinate", value.end);
}

// Built once on first use, as are the other two schemes, and returned by reference for the rest of
// the program.
const SlideScheme<uint32_t>& ColorScheme()
{
    static const SlideScheme<uint32_t> scheme{
        "/ColorDef", "/MidColor", true, "startColor", "startColorInterpolation", "endColor", "endColorTime",
        "numMidColor", "color", "time", "midColorInterpolation",
        {false, "Problème lors du chargement de la color definition !"},
        {false, "La position de la dernière couleur d'un VFX component est > 1.0 !"},
        {false, "le temp d'un midColor est > 1.0 !"},
        {false, "Problème lors du chargement d'un midColor !"},
        {false, "La color definition d'un VFX component est invalide !"},
        {false, "La color definition d'un VFX component est invalide, ne sera pas sauvegardée !"},
        {true, "Problème lors de la sauvegarde d'une color definition !"},
        {true, "Problème lors de la sauvegarde d'un MidColor !"},
        ReadColor, WriteColor, [](const uint32_t& a, const uint32_t& b) { return a == b; }};
    return scheme;
}

const SlideScheme<SPM::V2d>& SizeScheme()
{
    static const SlideScheme<SPM::V2d> scheme{
        "/SizeDef", "/MidSize", true, "startSize", "startSizeInterpolation", "endSize", "endSizeTime",
        "numMidSize", "size", "time", "midSizeInterpolation",
        {true, "Il n'y a pas de size definition !"},
        {false, "La position de la dernière taille d'un VFX component est > 1.0 !"},
        {false, "le temp d'un midSize est > 1.0 !"},
        {true, "Le nombre de MidSize de la size definition ne correspond pas au nombre dans le vfa !"},
        {false, "Le size def d'un VFX component est invalide !"},
        {false, "La size definition d'un VFX component est invalide, ne sera pas sauvegardée !"},
        {true, "Problème lors de la sauvegarde d'une size definition !"},
        {true, "Problème lors de la sauvegarde d'un MidSize !"},
        ReadSize, WriteV2d,
        [](const SPM::V2d& a, const SPM::V2d& b) { return IsTolerantlyEqual(a, b); }};
    return scheme;
}

// With hasEnd false neither template consults the end keys, the endBeyond message or the equality
// test. Every key after the first is therefore a numbered MidUVs section, including the last one.
const SlideScheme<UVs>& TextureScheme()
{
    static const SlideScheme<UVs> scheme{
        "/TextureDef", "/MidUVs", false, "", "firstCoordinateInterpolation", "", "", "numMidUVs", "", "midUVTime",
        "midUVInterpolation",
        {true, "Il n'y a pas de texture definition !"},
        {false, ""},
        {false, "le temp d'un midUV est > 1.0 !"},
        {true, "Le nombre de MidUVs de la texture definition ne correspond pas au nombre dans le vfa !"},
        {false, "La texture def d'un VFX component est invalide !"},
        {true, "La texture definition d'un VFX component est invalide, ne sera pas sauvegardée !"},
        {false, "Un problème a eu lieu lors de l'écriture de la texture definition !"},
        {false, "Un problème a eu lieu lors de l'écriture d'un MidUV !"},
        ReadUVs, WriteUVs, {}};
    return scheme;
}

// The factor is not limited, so values outside 0 to 1 extrapolate.
float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}

SPM::V2d Lerp(const SPM::V2d& a, const SPM::V2d& b, float f)
{
    return SPM::V2d(Lerp(a.x, b.x, f), Lerp(a.y, b.y, f));
}

} // namespace

// White that fades out: the colour channels match at both ends and just alpha changes, so a factor
// of 0.5 gives 0x80FFFFFF.
void ColorDefinition::SetDefault()
{
    AddValueToTimeSlide(0.0f, 0xFFFFFFFFu, Linear);
    AddValueToTimeSlide(1.0f, 0x00FFFFFFu, Hold);
}

bool ColorDefinition::ReadAsciiSubsection(SYS_Option& option)
{
    return ReadSlide(slide, *this, option, ColorScheme());
}

bool ColorDefinition::WriteAsciiSubsection(SYS_Option& option, bool timed) const
{
    return WriteSlide(slide, *this, option, timed, ColorScheme());
}

// Blends each channel on its own; blending the packed words as numbers would carry from one
// channel into the next. Alpha is interpolated separately and does not weight the colours.
uint32_t ColorDefinition::Interpolate(const uint32_t& a, const uint32_t& b, float factor) const
{
    const auto channel = [](uint32_t word, int shift) { return float((word >> shift) & 0xFFu) / 255.0f; };
    return PackColorToARGB(Lerp(channel(a, 16), channel(b, 16), factor), Lerp(channel(a, 8), channel(b, 8), factor),
                           Lerp(channel(a, 0), channel(b, 0), factor), Lerp(channel(a, 24), channel(b, 24), factor));
}

void SizeDefinition2D::SetDefault()
{
    AddValueToTimeSlide(0.0f, SPM::V2d(100.0f, 100.0f), Hold);
}

bool SizeDefinition2D::ReadAsciiSubsection(SYS_Option& option)
{
    return ReadSlide(slide, *this, option, SizeScheme());
}

bool SizeDefinition2D::WriteAsciiSubsection(SYS_Option& option, bool timed) const
{
    return WriteSlide(slide, *this, option, timed, SizeScheme());
}

// True when each key is exactly square, with no tolerance. Both axes blend with the same factor,
// so sizes between square keys are square too. An empty slide also counts as simple.
bool SizeDefinition2D::IsSimple() const
{
    for (const auto& key : slide)
        if (key.second.value.x != key.second.value.y)
            return false;
    return true;
}

SPM::V2d SizeDefinition2D::Interpolate(const SPM::V2d& a, const SPM::V2d& b, float factor) const
{
    return Lerp(a, b, factor);
}

void TextureDefinition::SetDefault()
{
    texture = nullptr;
    textureName.clear();
    AddValueToTimeSlide(0.0f, UVs(), Hold);
}

bool TextureDefinition::ReadAsciiSubsection(SYS_Option& option)
{
    // Without a handler instance the directory list is empty, but the file check in AskTexture
    // still covers the texture handler's own search paths.
    EffectDefinitionHandler* const handler = EffectDefinitionHandler::PeekInstance();
    return ReadAsciiSubsection(handler ? handler->GetEffectMapSearchPaths() : std::vector<SYS::Uri>(), option);
}

bool TextureDefinition::ReadAsciiSubsection(const std::vector<SYS::Uri>& directories, SYS_Option& option)
{
    // Runs with the texture subsection current. A missing name key keeps the name the definition
    // already has. Returning false ends the read with just the first rectangle in the slide, so
    // the middle rectangles are not read when there is no texture.
    return ReadSlide(slide, *this, option, TextureScheme(), [&] {
        const std::string name = option.GetString("textureName", textureName);
        if (SetTexture(directories, name))
            return true;
        // An empty name fails the read as well, but without this warning.
        if (!name.empty())
            SYS_LOG_WARN(Logger(), "Definitions", "La texture associé au FX component n'a pas été trouvé !");
        return false;
    });
}

bool TextureDefinition::WriteAsciiSubsection(SYS_Option& option, bool timed) const
{
    // Saves the name and not the state of the texture, so a name whose texture could not be found
    // is still written out.
    return WriteSlide(slide, *this, option, timed, TextureScheme(),
                      [&] { option.SetString("textureName", textureName); });
}

// True for a single key covering the default rectangle, within tolerance. Unlike the size test, an
// empty slide is not simple here.
bool TextureDefinition::IsSimple() const
{
    return slide.size() == 1 && IsTolerantlyEqual(slide.begin()->second.value, UVs());
}

UVs TextureDefinition::Interpolate(const UVs& a, const UVs& b, float factor) const
{
    return UVs(Lerp(a.start, b.start, factor), Lerp(a.end, b.end, factor));
}

// Accepts null, which clears the texture and logs the name. The filter is set on the texture
// object itself, so it applies to whoever else uses that object.
void TextureDefinition::UseTexture(DPY::AbstractTexture* found, const std::string& name)
{
    texture = found;
    if (!texture) {
        SYS_LOG_ERROR(Logger(), "Definitions", "Effect: texture \"%s\" not found\n", name.c_str());
        return;
    }
    // Bilinear, no mip filtering.
    texture->SetFilter(17);
}

namespace {

// Gives null while there is no core or no renderer, which AskTexture and ReloadTexture both handle
// as texture not found.
DPY::TextureHandler* GetTextureHandler()
{
    DPY::Core* const core = DPY::Core::PeekInstance();
    return core && core->GetRenderer() ? &core->GetRenderer()->GetTextureHandler() : nullptr;
}

DPY::AbstractTexture* AskTexture(const std::vector<SYS::Uri>& directories, const std::string& name)
{
    DPY::TextureHandler* const handler = GetTextureHandler();
    if (!handler)
        return nullptr;
    // The display layer registers an empty texture for a name it finds no
    // file for; unless a loader or the placeholder stands in, that is none.
    const DPY::Core* const core = DPY::Core::PeekInstance();
    // The core needs no null test, because a handler was obtained through it just above. The
    // registered textures are tried first and the two file searches come last, so the files are
    // not searched for a name already known.
    if (!handler->FindTexture(name) && !handler->GetTextureLoader() && !core->IsUsingCheckerForMissingTextures()
        && DPY::Core::FindTextureFile(name, directories).ToString().empty()
        && DPY::Core::FindTextureFile(name, handler->GetSearchPaths()).ToString().empty())
        return nullptr;
    DPY::AbstractTexture* const found = handler->GetTexture(directories, name);
    if (found && !found->IsLoaded())
        found->RequestLoad();
    return found;
}

} // namespace

// The name is stored before the lookup and kept if that fails. An empty name drops the texture and
// returns false without logging an error.
bool TextureDefinition::SetTexture(const std::vector<SYS::Uri>& directories, const std::string& name)
{
    textureName = name;
    if (name.empty()) {
        texture = nullptr;
        return false;
    }
    UseTexture(AskTexture(directories, name), name);
    return texture != nullptr;
}

void TextureDefinition::ReloadTexture(const std::string& name)
{
    textureName = name;
    if (name.empty()) {
        texture = nullptr;
        return;
    }
    DPY::TextureHandler* const handler = GetTextureHandler();
    // A texture already registered under the name is used directly, with no directories involved;
    // AskTexture is the fallback. No result is returned, so a failure shows as a null texture and
    // a logged error.
    DPY::AbstractTexture* found = handler ? handler->FindTexture(name) : nullptr;
    if (!found)
        found = AskTexture({SYS::Uri("")}, name);
    UseTexture(found, name);
}

bool RotationSettings::Read(SYS_Option& option)
{
    SectionGuard guard(option);
    // A component without this section is not an error and keeps its current settings. Write joins
    // the name in the same way, and the two must stay alike for saved settings to be found.
    if (!option.SetSection(guard.GetName() + "RotateDef"))
        return true;
    const std::string type = option.GetString("rotateType", std::string());
    // A missing or unknown type gives None, and the four numbers then keep their earlier values.
    rotateType = type == "rotate2d" ? Rotate2d : (type == "rotate2dFix" ? Rotate2dFix : None);
    if (rotateType != None) {
        rotateStart = option.Get("rotateStart", 0.0f);
        rotateStartBias = option.Get("rotateStartBias", 0.0f);
        rotateEnd = option.Get("rotateEnd", 0.0f);
        rotateEndBias = option.Get("rotateEndBias", 0.0f);
    }
    return true;
}

bool RotationSettings::Write(SYS_Option& option) const
{
    SectionGuard guard(option);
    if (!option.UseSection(guard.GetName() + "RotateDef"))
        return true;
    if (rotateType == Rotate2d)
        option.SetString("rotateType", "rotate2d");
    else if (rotateType == Rotate2dFix)
        option.SetString("rotateType", "rotate2dFix");
    // For None no key is written; Read takes a missing type as None, so nothing more is needed to
    // restore it.
    if (rotateType != None) {
        option.Set("rotateStart", rotateStart);
        option.Set("rotateStartBias", rotateStartBias);
        option.Set("rotateEnd", rotateEnd);
        option.Set("rotateEndBias", rotateEndBias);
    }
    return true;
}

} // namespace VFX
