/*
 * Holds the look of a scene (sky, fog, light, shadow, bloom, weather and shader parameters) and
 * can load it from an .env XML file, save it, copy it or blend it from two others. Loading goes
 * back to the defaults first, so a section missing from the file keeps them. Light direction and
 * the camera link go through setters that keep the light object in step with the stored fields.
 * Shader parameters are pushed to their effects when they are set or blended, and kept in a set
 * ordered by effect and name.
 */
#include "library/dev/src/renderer/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <vector>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/RendererLog.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/vfx/AbstractDefinition.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/XMLDocument.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace Renderer {

namespace {

// One divided by 255, so a channel byte of 255 becomes 1.0.
const float kByteToUnit = 0.003921569f;

bool ShadersUsable()
{
    // No renderer counts as no shaders, so a load without one reads just the sections that need
    // none.
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return renderer && renderer->GetHardwareCapabilities().CanUseShaders();
}

// Never returns null: without a renderer, or when it makes no light, a NullLight stands in. The
// rest of the class therefore uses the light without testing it.
DPY::AbstractLight* MakeLight()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractLight* const made = renderer ? renderer->CreateLight() : nullptr;
    return made ? made : new DPY::NullLight;
}

// The extension is added whatever the name holds, so callers pass it without one: "sky\dusk"
// becomes "sky/dusk.env".
std::string EnvFileName(const std::string& name)
{
    std::string path = name + ".env";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Alpha sits in the top byte, then red, green and blue. For 0x80FF0000 this gives red 1.0, green
// and blue 0.0 and alpha 128 / 255, about 0.502.
DPY::Colour4 UnpackColour(uint32_t argb)
{
    return DPY::Colour4{float((argb >> 16) & 0xFFu) * kByteToUnit, float((argb >> 8) & 0xFFu) * kByteToUnit,
                        float(argb & 0xFFu) * kByteToUnit, float(argb >> 24) * kByteToUnit};
}

uint32_t PackColour(const DPY::Colour4& c)
{
    return VFX::PackColorToARGB(c.red, c.green, c.blue, c.alpha);
}

// The factor is not clamped, so a t outside 0 to 1 runs past the two ends.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Works in double because subtracting unsigned values would wrap when b is below a, and a float
// can't hold every 32-bit value. From 3000 to 1000 at 0.25 the result is 3000 - 500 = 2500. The
// fraction is cut off, not rounded, and the clamp keeps the conversion defined when t lies outside
// 0 to 1.
uint32_t LerpUnsigned(uint32_t a, uint32_t b, float t)
{
    const double value = double(a) + (double(b) - double(a)) * double(t);
    return uint32_t(std::clamp(value, 0.0, 4294967295.0));
}

DPY::Colour4 LerpColour(const DPY::Colour4& a, const DPY::Colour4& b, float t)
{
    return DPY::Colour4{Lerp(a.red, b.red, t), Lerp(a.green, b.green, t), Lerp(a.blue, b.blue, t),
                        Lerp(a.alpha, b.alpha, t)};
}

// The channels are mixed one by one; mixing the packed numbers directly would let one channel
// spill into its neighbour.
uint32_t LerpPacked(uint32_t a, uint32_t b, float t)
{
    return PackColour(LerpColour(UnpackColour(a), UnpackColour(b), t));
}

// Every "param" of the section's "parameters" child, in document order.
std::vector<const XML::Element*> Params(const XML::Element& section)
{
    // The pointers refer to elements inside the document and last no longer than it does. A
    // section with no "parameters" child gives an empty list, which callers can loop over as
    // usual.
    std::vector<const XML::Element*> params;
    if (const XML::Element* const parameters = section.FindChild("parameters"))
        for (const XML::Element* param = parameters->FindChild("param"); param;
             param = param->FindNextSibling("param"))
            params.push_back(param);
    return params;
}

std::string ParamName(const XML::Element& param)
{
    std::string text;
    param.GetAttribute("name", text);
    return text;
}

std::string ParamValue(const XML::Element& param)
{
    std::string text;
    param.GetAttribute("value", text);
    return text;
}

// Two overloads, because some fields keep a packed colour and others four floats; the type of the
// field picks the right one.
void ReadColour(const XML::Element& param, uint32_t& colour)
{
    colour = GetColorByString(ParamValue(param));
}

void ReadColour(const XML::Element& param, DPY::Colour4& colour)
{
    colour = UnpackColour(GetColorByString(ParamValue(param)));
}

// The default stream precision keeps six significant digits, so 0.123456789 is written as
// 0.123457.
std::string FloatText(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Writes red, green, blue and alpha on a scale of 0 to 255, without rounding to whole bytes. The
// default ambient colour of 0.5, 0.5, 0.5, 1.0 comes out as "127.5 127.5 127.5 255".
std::string ColourText(const DPY::Colour4& c)
{
    return FloatText(c.red * 255.0f) + " " + FloatText(c.green * 255.0f) + " " + FloatText(c.blue * 255.0f) + " " +
           FloatText(c.alpha * 255.0f);
}

void AddParam(XML::Element& parameters, const std::string& name, const std::string& value)
{
    XML::Element* const param = parameters.AddChild("param");
    param->SetAttribute("name", name);
    param->SetAttribute("value", value);
}

// A kind of -1 (no number at all) uses no float.
uint32_t UsedFloats(int32_t kind)
{
    // Capped at four, the number of floats a parameter holds, so that loops bounded by this stay
    // inside the array.
    return kind > 0 ? uint32_t(std::min(kind, 4)) : 0;
}

} // namespace

EnvironmentParameter::EnvironmentParameter(const std::string& effectName, const std::string& name)
    : effectName(effectName), name(name)
{
}

// Values take no part in the order: two parameters with the same effect and name are the same
// entry even when their values differ. Blend relies on this to find the counterpart of a
// parameter. Entries of one effect end up next to each other, which WriteSections needs. std::less
// is used because a plain < on unrelated pointers has no guaranteed order.
bool EnvironmentParameterLess::operator()(const EnvironmentParameter& a, const EnvironmentParameter& b) const
{
    if (a.effect != b.effect)
        return std::less<const DPY::AbstractShadingEffect*>()(a.effect, b.effect);
    return a.name < b.name;
}

void EnvironmentParameter::ApplyToEffect() const
{
    // The effect stays null until a lookup has succeeded, and such a parameter has nowhere to go.
    if (!effect)
        return;
    if (kind == kTextureKind)
        effect->SetSamplerTexture(name, texture);
    else
        effect->SetConstant(name, values.data());
}

// Textures can't be mixed, so the target's replaces the own one once t is above 0.5; at exactly
// 0.5 the own one stays. For numbers, the own kind decides how many floats are mixed, not the
// target's.
void EnvironmentParameter::BlendToward(const EnvironmentParameter& target, float t)
{
    if (kind == kTextureKind) {
        if (t > 0.5f)
            texture = target.texture;
        return;
    }
    for (uint32_t i = 0; i < UsedFloats(kind); ++i)
        values[i] = Lerp(values[i], target.values[i], t);
}

// Gives the texture's name, empty when there is none, or the used floats with a space after each,
// the last one included: two floats 1 and 0.5 give "1 0.5 ".
std::string EnvironmentParameter::GetValueText() const
{
    if (kind == kTextureKind)
        return texture ? texture->GetName() : std::string();
    std::string text;
    for (uint32_t i = 0; i < UsedFloats(kind); ++i)
        text += FloatText(values[i]) + " ";
    return text;
}

// The light has to exist before Reset runs, since Reset writes its colours and direction.
Environment::Environment() : light(MakeLight())
{
    Reset();
}

Environment::~Environment() = default;

// Restores the defaults that a load starts from. The name is left alone. Any new setting needs its
// default here, or it would carry over from the previously loaded file.
void Environment::Reset()
{
    skyColor = 0;
    highlightColor = 0xFFFFFFFFu;
    agentDistance = 0;
    shadowDistance = 3000;
    fogEnabled = false;
    fogColor = 0xFFFFFFFFu;
    fogDensity = 0.0f;
    fogNear = 1.0f;
    fogFar = 1000.0f;
    ambientColor = DPY::Colour4{0.5f, 0.5f, 0.5f, 1.0f};
    light->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    light->SetBackColour(0.0f, 0.0f, 0.0f, 1.0f);
    // Goes through the setter so that the light receives the direction along with the field.
    SetLightDirection(SPM::V3d(1.0f, -1.0f, -1.0f));
    shadowColor = DPY::Colour4{0.0f, 0.0f, 0.0f, 1.0f};
    shadowEnabled = false;
    SetLinkedToCameraUp(false);
    bloomFilterColor = DPY::Colour4{0.4f, 0.4f, 0.4f, 1.0f};
    bloomPower = 1.0f;
    bloomBlurPassCount = 1;
    weatherDensity = 0.0f;
    weatherSpeed = 0.2f;
    weatherWidth = 0.1f;
    weatherHeight = 0.1f;
    weatherAlpha = 0.0f;
    weatherWind = 0.01f;
    weatherTexture = "Blob";
    shaderParameters.clear();
}

// The vector is kept as given, without being normalised. The field is the copy that CopyFrom,
// Blend and WriteSections read, so setting the direction on the light alone would be lost to them.
void Environment::SetLightDirection(const SPM::V3d& value)
{
    lightDirection = value;
    light->SetDirection(value);
    light->SetChanged(true);
}

// The light casts a shadow exactly when it is not linked. This is separate from shadowEnabled,
// which is not touched here.
void Environment::SetLinkedToCameraUp(bool value)
{
    linkedToCameraUp = value;
    light->SetCastsShadow(!value);
}

// Resets before looking for the file, so a missing one leaves a usable default environment and
// returns false. The name changes only after a successful read.
bool Environment::LoadFromXML(const std::string& newName)
{
    Reset();
    const std::string path = EnvFileName(newName);
    if (!SYS::MultiFileSystem::Instance().Exists(path)) {
        SYS_LOG_INFO(logger, "Environment", "Environment file %s not found, using default one", path.c_str());
        return false;
    }
    SYS_LOG_INFO(logger, "Environment", "Loading environment file %s ", path.c_str());
    std::unique_ptr<XML::Document> document;
    try {
        document.reset(XML::LoadXmlOrBinaryFile(path));
        if (!document)
            return false;
        // A document without a root element still counts as loaded, with the defaults in place.
        // Shader support is asked once and passed down, so all sections follow the same answer.
        if (const XML::Element* const root = document->GetRoot())
            ReadSections(*root, ShadersUsable());
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(logger, "Environment", "Error when loading Environment, an exception occurred : %s",
                      error.what());
        // Sections read before the exception keep their new values; there is no return to the
        // defaults at this point.
        return false;
    } catch (...) {
        SYS_LOG_ERROR(logger, "Environment", "Error when loading Environment, an exception occurred : %s",
                      "unknown exception");
        return false;
    }
    name = newName;
    return true;
}

// Without shaders, just the light direction, agent distance, sky and highlight are read. Fog,
// light colours, ambient, bloom, shadow, weather and shader parameters then keep what Reset gave
// them.
void Environment::ReadSections(const XML::Element& root, bool shaders)
{
    if (shaders)
        if (const XML::Element* const fog = root.FindChild("fog"))
            ReadFog(*fog);
    if (const XML::Element* const lightSection = root.FindChild("light"))
        ReadLight(*lightSection, shaders);
    if (const XML::Element* const agent = root.FindChild("agentDistance")) {
        const std::vector<const XML::Element*> params = Params(*agent);
        // Only the first param is looked at, and only when it bears the expected name. The sky and
        // highlight sections follow the same rule.
        if (!params.empty() && ParamName(*params.front()) == "Distance")
            XML::GetAttributeAs(params.front(), "value", agentDistance);
    }
    if (const XML::Element* const sky = root.FindChild("sky")) {
        const std::vector<const XML::Element*> params = Params(*sky);
        if (!params.empty() && ParamName(*params.front()) == "Color")
            ReadColour(*params.front(), skyColor);
    }
    if (const XML::Element* const highlight = root.FindChild("highlight")) {
        const std::vector<const XML::Element*> params = Params(*highlight);
        if (!params.empty() && ParamName(*params.front()) == "Color")
            ReadColour(*params.front(), highlightColor);
    }
    if (!shaders)
        return;
    if (const XML::Element* const bloom = root.FindChild("bloom"))
        ReadBloom(*bloom);
    if (const XML::Element* const shadow = root.FindChild("shadow"))
        ReadShadow(*shadow);
    if (const XML::Element* const weather = root.FindChild("weather"))
        ReadWeather(*weather);
    if (const XML::Element* const section = root.FindChild("shaders"))
        ReadShaders(*section);
}

// The params may come in any order. Unknown names are skipped, and when a name appears twice the
// later one wins.
void Environment::ReadFog(const XML::Element& section)
{
    for (const XML::Element* const param : Params(section)) {
        const std::string key = ParamName(*param);
        if (key == "Color")
            ReadColour(*param, fogColor);
        else if (key == "Enabled")
            param->GetAttribute("value", fogEnabled);
        else if (key == "NearDistance")
            XML::GetAttributeAs(param, "value", fogNear);
        else if (key == "FarDistance")
            XML::GetAttributeAs(param, "value", fogFar);
        else if (key == "Density")
            XML::GetAttributeAs(param, "value", fogDensity);
    }
}

void Environment::ReadLight(const XML::Element& section, bool shaders)
{
    const XML::Element* const directional = section.FindChild("directional");
    if (directional)
        if (const XML::Element* const dir = directional->FindChild("dir")) {
            // Fewer than three numbers keep the direction as it was.
            std::istringstream text(dir->GetText());
            SPM::V3d direction;
            if (text >> direction.x >> direction.y >> direction.z)
                SetLightDirection(direction);
        }
    // The direction has been read by now because it applies without shaders too; the colours that
    // follow do not.
    if (!shaders)
        return;
    if (directional)
        for (const XML::Element* const param : Params(*directional)) {
            const std::string key = ParamName(*param);
            // Read into a local first, because the light takes its colours as four separate floats
            // through its own setters.
            DPY::Colour4 colour;
            if (key == "FrontColor") {
                ReadColour(*param, colour);
                light->SetColour(colour.red, colour.green, colour.blue, colour.alpha);
            } else if (key == "BackColor") {
                ReadColour(*param, colour);
                light->SetBackColour(colour.red, colour.green, colour.blue, colour.alpha);
            }
        }
    if (const XML::Element* const ambient = section.FindChild("ambient"))
        for (const XML::Element* const param : Params(*ambient))
            if (ParamName(*param) == "Color")
                ReadColour(*param, ambientColor);
}

void Environment::ReadBloom(const XML::Element& section)
{
    for (const XML::Element* const param : Params(section)) {
        const std::string key = ParamName(*param);
        if (key == "FilterColor")
            ReadColour(*param, bloomFilterColor);
        else if (key == "Power")
            XML::GetAttributeAs(param, "value", bloomPower);
        else if (key == "BlurPassCount")
            XML::GetAttributeAs(param, "value", bloomBlurPassCount);
    }
}

void Environment::ReadShadow(const XML::Element& section)
{
    for (const XML::Element* const param : Params(section)) {
        const std::string key = ParamName(*param);
        if (key == "Color")
            ReadColour(*param, shadowColor);
        else if (key == "Enabled")
            param->GetAttribute("value", shadowEnabled);
        else if (key == "Distance")
            XML::GetAttributeAs(param, "value", shadowDistance);
        else if (key == "LinkedToCameraUp") {
            // Read into a local and passed to the setter, because writing the field directly would
            // leave the light's shadow casting out of step. It starts from the current value so
            // that the setter is given a defined one in any case.
            bool linked = linkedToCameraUp;
            param->GetAttribute("value", linked);
            SetLinkedToCameraUp(linked);
        }
    }
}

// The texture is stored by name; nothing is loaded here. Names are matched as in the fog section,
// with unknown ones skipped.
void Environment::ReadWeather(const XML::Element& section)
{
    for (const XML::Element* const param : Params(section)) {
        const std::string key = ParamName(*param);
        if (key == "Texture")
            weatherTexture = ParamValue(*param);
        else if (key == "Density")
            XML::GetAttributeAs(param, "value", weatherDensity);
        else if (key == "Speed")
            XML::GetAttributeAs(param, "value", weatherSpeed);
        else if (key == "Alpha")
            XML::GetAttributeAs(param, "value", weatherAlpha);
        else if (key == "Wind")
            XML::GetAttributeAs(param, "value", weatherWind);
        else if (key == "Width")
            XML::GetAttributeAs(param, "value", weatherWidth);
        else if (key == "Height")
            XML::GetAttributeAs(param, "value", weatherHeight);
    }
}

// One shader element can hold several params. Each is looked up and applied on its own, so a param
// that fails does not hold back the next.
void Environment::ReadShaders(const XML::Element& section)
{
    for (const XML::Element* shader = section.FindChild("shader"); shader; shader = shader->FindNextSibling("shader")) {
        std::string effectName;
        shader->GetAttribute("name", effectName);
        for (const XML::Element* const param : Params(*shader))
            SetShaderParameter(effectName, ParamName(*param), ParamValue(*param));
    }
}

// Finds the effect, then lets it decide how the text is read: as a texture name when the parameter
// is a sampler, otherwise as numbers. The result is pushed to the effect at once and recorded for
// later blending, copying and saving. An unknown effect is logged and leaves no record.
void Environment::SetShaderParameter(const std::string& effectName, const std::string& parameterName,
                                     const std::string& value)
{
    EnvironmentParameter parameter(effectName, parameterName);
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::ShadingEffectHandler* const handler = renderer ? renderer->GetShadingEffectHandler() : nullptr;
    // A missing renderer or handler ends up in the same error as an unknown effect name.
    parameter.effect = handler ? handler->GetShadingEffect(effectName) : nullptr;
    if (!parameter.effect) {
        SYS_LOG_ERROR(logger, "Environment", "Invalid Effect name %s", effectName.c_str());
        return;
    }
    if (parameter.effect->IsSamplerConstant(parameterName)) {
        parameter.kind = EnvironmentParameter::kTextureKind;
        // The renderer needs no test here: an effect was found, and it can only have come from the
        // renderer's handler.
        DPY::TextureHandler& textures = renderer->GetTextureHandler();
        // A texture already loaded under this name is shared. One that is known but not loaded
        // takes the creating path, like an unknown one.
        if (textures.FindTexture(value) && textures.IsTextureLoaded(value)) {
            parameter.texture = textures.GetTexture(value);
        } else {
            // The effect tells which kind of texture its sampler expects. If none can be created,
            // the parameter is still recorded, with a null texture.
            parameter.texture =
                DPY::Core::GetInstance()->CreateTexture({}, value, parameter.effect->GetSamplerTextureKind(parameterName));
            if (parameter.texture) {
                parameter.texture->RequestLoad();
                textures.AddTexture(value, parameter.texture);
            }
        }
    } else {
        float* const v = parameter.values.data();
        // sscanf returns how many numbers it converted, or -1 when the text ends before the first
        // one.
        const int count = std::sscanf(value.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]);
        // Three or more numbers are taken as a colour: the text is read again and the values
        // become channels from 0 to 1. "0.5 2" gives a count of 2 and stays as two plain floats.
        // The cast turns -1 into a huge unsigned number, so empty text takes this branch as well.
        if (unsigned(count) > 2u) {
            const DPY::Colour4 colour = UnpackColour(GetColorByString(value));
            parameter.values = {colour.red, colour.green, colour.blue, colour.alpha};
        }
        // The count is kept as the kind. A colour given as three numbers fills four values but has
        // kind 3, so blending and saving use the first three.
        parameter.kind = count;
    }
    parameter.ApplyToEffect();
    // Inserting alone would keep an existing entry with its old values, as the order ignores them;
    // the old one has to go first.
    shaderParameters.erase(parameter);
    shaderParameters.insert(parameter);
}

// Copies the settings into this environment's own light instead of sharing the other's. The name
// stays as it was. A new setting must be added here as well as in Reset and Blend.
void Environment::CopyFrom(const Environment& other)
{
    if (&other == this)
        return;
    skyColor = other.skyColor;
    highlightColor = other.highlightColor;
    agentDistance = other.agentDistance;
    shadowDistance = other.shadowDistance;
    fogEnabled = other.fogEnabled;
    fogColor = other.fogColor;
    fogDensity = other.fogDensity;
    fogNear = other.fogNear;
    fogFar = other.fogFar;
    ambientColor = other.ambientColor;
    const DPY::Colour4& front = other.light->GetColour();
    const DPY::Colour4& back = other.light->GetBackColour();
    light->SetColour(front.red, front.green, front.blue, front.alpha);
    light->SetBackColour(back.red, back.green, back.blue, back.alpha);
    // The setters bring this light up to date too, which assigning the two fields would not do.
    SetLightDirection(other.lightDirection);
    shadowColor = other.shadowColor;
    shadowEnabled = other.shadowEnabled;
    SetLinkedToCameraUp(other.linkedToCameraUp);
    bloomFilterColor = other.bloomFilterColor;
    bloomPower = other.bloomPower;
    bloomBlurPassCount = other.bloomBlurPassCount;
    weatherDensity = other.weatherDensity;
    weatherSpeed = other.weatherSpeed;
    weatherWidth = other.weatherWidth;
    weatherHeight = other.weatherHeight;
    weatherAlpha = other.weatherAlpha;
    weatherWind = other.weatherWind;
    weatherTexture = other.weatherTexture;
    // The entries are copied without being applied: the effects keep their current constants and
    // textures until something applies them.
    shaderParameters = other.shaderParameters;
}

// Mixes two environments into this one, with t = 0 giving the source and t = 1 the target. This
// one may itself be either of them, so no value may be overwritten before its last use. When it is
// the source, every call starts from the previous result, not from the original settings.
void Environment::Blend(const Environment& source, const Environment& target, float t)
{
    // Settings that have no middle value switch over as a whole: below 0.5 they come from the
    // source, from 0.5 on from the target.
    const Environment& discrete = t < 0.5f ? source : target;
    fogEnabled = discrete.fogEnabled;
    shadowEnabled = discrete.shadowEnabled;
    SetLinkedToCameraUp(discrete.linkedToCameraUp);
    weatherTexture = discrete.weatherTexture;

    agentDistance = LerpUnsigned(source.agentDistance, target.agentDistance, t);
    shadowDistance = LerpUnsigned(source.shadowDistance, target.shadowDistance, t);
    // Cut to a whole number, so going from 1 pass to 2 stays at 1 until t reaches 1.
    bloomBlurPassCount = LerpUnsigned(source.bloomBlurPassCount, target.bloomBlurPassCount, t);

    // A level without a sky colour has the game's background: nothing to blend from.
    skyColor = source.HasSkyColor() && target.HasSkyColor() ? LerpPacked(source.skyColor, target.skyColor, t)
                                                            : discrete.skyColor;
    highlightColor = LerpPacked(source.highlightColor, target.highlightColor, t);
    fogColor = LerpPacked(source.fogColor, target.fogColor, t);

    shadowColor = LerpColour(source.shadowColor, target.shadowColor, t);
    bloomPower = Lerp(source.bloomPower, target.bloomPower, t);
    bloomFilterColor = LerpColour(source.bloomFilterColor, target.bloomFilterColor, t);
    weatherDensity = Lerp(source.weatherDensity, target.weatherDensity, t);
    weatherSpeed = Lerp(source.weatherSpeed, target.weatherSpeed, t);
    weatherWind = Lerp(source.weatherWind, target.weatherWind, t);
    weatherAlpha = Lerp(source.weatherAlpha, target.weatherAlpha, t);
    weatherWidth = Lerp(source.weatherWidth, target.weatherWidth, t);
    weatherHeight = Lerp(source.weatherHeight, target.weatherHeight, t);
    fogDensity = Lerp(source.fogDensity, target.fogDensity, t);
    fogNear = Lerp(source.fogNear, target.fogNear, t);
    fogFar = Lerp(source.fogFar, target.fogFar, t);
    ambientColor = LerpColour(source.ambientColor, target.ambientColor, t);
    // Mixed into copies before the light is written, because that light may be the source's or the
    // target's own.
    const DPY::Colour4 front = LerpColour(source.light->GetColour(), target.light->GetColour(), t);
    const DPY::Colour4 back = LerpColour(source.light->GetBackColour(), target.light->GetBackColour(), t);
    light->SetColour(front.red, front.green, front.blue, front.alpha);
    light->SetBackColour(back.red, back.green, back.blue, back.alpha);

    // Close to either end the stored direction is taken as it is, free of rounding remains. In
    // between it is a straight mix without normalising, so the length can shrink: (1, 0, 0) and
    // (0, 1, 0) at 0.5 give (0.5, 0.5, 0), about 0.71 long.
    if (t <= 0.0001f)
        SetLightDirection(source.lightDirection);
    else if (t >= 0.9999f)
        SetLightDirection(target.lightDirection);
    else
        SetLightDirection(source.lightDirection + (target.lightDirection - source.lightDirection) * t);

    // Copied first: this environment may be the source or the target.
    EnvironmentParameterSet blended;
    for (const EnvironmentParameter& parameter : source.shaderParameters) {
        // Matches by effect and name. A parameter present on one side alone is left out of the
        // result, even at t = 0 or 1, and its effect keeps the value it was last given.
        const auto match = target.shaderParameters.find(parameter);
        if (match == target.shaderParameters.end())
            continue;
        // Entries of a set are const, so the mix is made on a copy. Its kind comes from the
        // source.
        EnvironmentParameter mixed = parameter;
        mixed.BlendToward(*match, t);
        mixed.ApplyToEffect();
        blended.insert(mixed);
    }
    shaderParameters.swap(blended);
}

// Failures are logged and not reported to the caller. The environment keeps its own name even when
// saved under another.
void Environment::SaveToXML(const std::string& newName) const
{
    const std::string path = EnvFileName(newName);
    SYS_LOG_INFO(logger, "Environment", "Saving environment file %s ", path.c_str());
    try {
        std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("environment", path));
        XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root) {
            SYS_LOG_ERROR(logger, "Environment", "Unable to create environment XML file");
            return;
        }
        WriteSections(*root);
        if (!document->Save(path))
            SYS_LOG_ERROR(logger, "Environment", "Unable to save environment file : '%s'", newName.c_str());
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(logger, "Environment", "Error saving Environment, an exception occurred : %s", error.what());
    }
}

// Writes what ReadSections looks for, so section and param names must stay the same in both. The
// sections are written whether or not shaders can be used.
void Environment::WriteSections(XML::Element& root) const
{
    const auto boolText = [](bool value) { return std::string(value ? "true" : "false"); };
    // Nine significant digits are enough to bring any float back unchanged, where FloatText keeps
    // six. The lambda is generic to take floats and whole numbers alike.
    const auto numberText = [](auto value) {
        std::ostringstream text;
        text.precision(9);
        text << value;
        return text.str();
    };

    XML::Element* const fog = root.AddChild("fog")->AddChild("parameters");
    AddParam(*fog, "Color", ColourText(UnpackColour(fogColor)));
    AddParam(*fog, "NearDistance", numberText(fogNear));
    AddParam(*fog, "FarDistance", numberText(fogFar));
    AddParam(*fog, "Density", numberText(fogDensity));
    AddParam(*fog, "Enabled", boolText(fogEnabled));

    XML::Element* const lightSection = root.AddChild("light");
    XML::Element* const directional = lightSection->AddChild("directional");
    directional->AddChild("dir")->SetText(FloatText(lightDirection.x) + " " + FloatText(lightDirection.y) + " " +
                                          FloatText(lightDirection.z));
    XML::Element* const lightParameters = directional->AddChild("parameters");
    AddParam(*lightParameters, "FrontColor", ColourText(light->GetColour()));
    AddParam(*lightParameters, "BackColor", ColourText(light->GetBackColour()));
    AddParam(*lightSection->AddChild("ambient")->AddChild("parameters"), "Color", ColourText(ambientColor));

    AddParam(*root.AddChild("agentDistance")->AddChild("parameters"), "Distance", numberText(agentDistance));
    // Without a sky colour the section is left out, so a later load keeps the default instead of
    // reading a colour.
    if (HasSkyColor())
        AddParam(*root.AddChild("sky")->AddChild("parameters"), "Color", ColourText(UnpackColour(skyColor)));
    AddParam(*root.AddChild("highlight")->AddChild("parameters"), "Color",
             ColourText(UnpackColour(highlightColor)));

    XML::Element* const bloom = root.AddChild("bloom")->AddChild("parameters");
    AddParam(*bloom, "Power", numberText(bloomPower));
    AddParam(*bloom, "BlurPassCount", numberText(bloomBlurPassCount));
    AddParam(*bloom, "FilterColor", ColourText(bloomFilterColor));

    XML::Element* const shadow = root.AddChild("shadow")->AddChild("parameters");
    AddParam(*shadow, "Color", ColourText(shadowColor));
    AddParam(*shadow, "Enabled", boolText(shadowEnabled));
    AddParam(*shadow, "Distance", numberText(shadowDistance));
    AddParam(*shadow, "LinkedToCameraUp", boolText(linkedToCameraUp));

    XML::Element* const weather = root.AddChild("weather")->AddChild("parameters");
    AddParam(*weather, "Density", numberText(weatherDensity));
    AddParam(*weather, "Speed", numberText(weatherSpeed));
    AddParam(*weather, "Alpha", numberText(weatherAlpha));
    AddParam(*weather, "Wind", numberText(weatherWind));
    AddParam(*weather, "Width", numberText(weatherWidth));
    AddParam(*weather, "Height", numberText(weatherHeight));
    AddParam(*weather, "Texture", weatherTexture);

    XML::Element* const shaders = root.AddChild("shaders");
    XML::Element* parameters = nullptr;
    const std::string* previous = nullptr;
    // Opens a new shader element when the effect name differs from the one before. This needs no
    // lookup because the set keeps the entries of an effect together: Glow/a, Glow/b, Water/c
    // would give two elements, the first with two params. The effects follow each other by
    // address, so their order in the file may change between runs.
    for (const EnvironmentParameter& parameter : shaderParameters) {
        if (!previous || *previous != parameter.effectName) {
            XML::Element* const shader = shaders->AddChild("shader");
            shader->SetAttribute("name", parameter.effectName);
            parameters = shader->AddChild("parameters");
            // Points into the set, which does not change during the loop, so the name stays valid
            // for the next comparison.
            previous = &parameter.effectName;
        }
        AddParam(*parameters, parameter.name, parameter.GetValueText());
    }
}

} // namespace Renderer
