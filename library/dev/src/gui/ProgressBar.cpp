/*
 * Draws a frame with a bar over it whose length follows a value between a minimum and a maximum.
 * Changes to these three go through UpdateFill, which keeps the share as a fill from 0 to 1, and
 * Draw turns that into pixels and texture coordinates. Plain setters mark a property as set by the
 * user; the IfNotSetByUser variants, used for XML, and ResetToDefaults leave marked ones alone.
 * Lua gets the plain setters, so a script's choice outranks the document's.
 */
#include "library/dev/src/gui/ProgressBar.h"

#include <algorithm>

#include "library/dev/src/gui/FrameTextureSet.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaState.h"

namespace GUI {

namespace {

// The bar is argument 1 and the texture argument 2. An argument that yields no texture is ignored,
// so a script cannot clear the bar's texture this way.
int ProgressBarSetBarTextureLua(ProgressBar& bar, lua_State* L)
{
    LuaPlus::LuaObject argument(LuaPlus::LuaState::CastState(L), 2);
    if (const Texture* const texture = LuaToTexture(argument))
        bar.SetBarTexture(texture);
    return 0;
}

} // namespace

ProgressBar::ProgressBar()
{
    SetStretchIfNotSetByUser(1, 0);
}

void ProgressBar::SetValue(float newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    // Before the notification, so a listener that reacts to it finds the fill up to date.
    UpdateFill();
    NotifyChanged();
    valueSetByUser = true;
}

void ProgressBar::SetValueIfNotSetByUser(float newValue)
{
    if (newValue == value || valueSetByUser)
        return;
    value = newValue;
    UpdateFill();
    NotifyChanged();
}

// Unlike SetValue, a change of range sends no notification; it only recomputes the fill.
void ProgressBar::SetMinimum(float newValue)
{
    minimum = newValue;
    UpdateFill();
    minimumSetByUser = true;
}

void ProgressBar::SetMinValueIfNotSetByUser(float newValue)
{
    if (minimumSetByUser)
        return;
    minimum = newValue;
    UpdateFill();
}

void ProgressBar::SetMaximum(float newValue)
{
    maximum = newValue;
    UpdateFill();
    maximumSetByUser = true;
}

void ProgressBar::SetMaxValueIfNotSetByUser(float newValue)
{
    if (maximumSetByUser)
        return;
    maximum = newValue;
    UpdateFill();
}

// The texture lives in the current texture set, not in the bar itself. Without a set the call
// stores nothing, and GetBarTexture gives null.
void ProgressBar::StoreBarTexture(const Texture* texture)
{
    if (FrameTextureSet* const set = GetCurrentTextureSet())
        set->SetBarTexture(texture);
}

void ProgressBar::SetBarTexture(const Texture* texture)
{
    StoreBarTexture(texture);
    barTextureSetByUser = true;
}

void ProgressBar::SetBarTextureIfNotSetByUser(const Texture* texture)
{
    if (!barTextureSetByUser)
        StoreBarTexture(texture);
}

const Texture* ProgressBar::GetBarTexture() const
{
    const FrameTextureSet* const set = GetCurrentTextureSet();
    return set ? set->GetBarTexture() : nullptr;
}

void ProgressBar::UpdateFill()
{
    // In double: 30 of 100 through a float inverse is 0.29999998, which
    // truncates to 29 pixels of 100.
    const double span = double(maximum) - double(minimum);
    // An empty or inverted range takes the value's distance as it is.
    const double scale = span >= 0.0001 ? 1.0 / span : 1.0;
    // For 30 in 0 to 100 this gives 0.3. For 50.25 in 50 to 50 the scale is 1 and the result 0.25.
    // For 30 in the inverted range 100 to 0 it is -70, which becomes 0 below.
    const double f = (double(value) - double(minimum)) * scale;
    // NaN compares false both ways and would pass a clamp.
    fill = f >= 0.0 ? static_cast<float>(std::min(f, 1.0)) : 0.0f;
}

// Writes the fields directly, so no user mark is set and no listener is notified. Orientation and
// direction carry no mark and are reset in any case.
void ProgressBar::ResetToDefaults()
{
    Frame::ResetToDefaults();
    if (!barTextureSetByUser)
        StoreBarTexture(nullptr);
    if (!minimumSetByUser)
        minimum = 0.0f;
    if (!maximumSetByUser)
        maximum = 100.0f;
    if (!valueSetByUser)
        value = 0.0f;
    orientation = 1;
    reversed = false;
    // Once, after all three inputs have their final values.
    UpdateFill();
    SetHStretch(1);
    SetVStretch(0);
}

void ProgressBar::Draw()
{
    Frame::Draw();
    // Written as a negation so that a NaN value also stops here, with just the frame drawn.
    if (!(value > minimum))
        return;
    // Drawn in screen coordinates, as the frame under it.
    const WidgetRect geometry = GetGlobalRect();
    WidgetRect bar = geometry;
    const bool horizontal = orientation == 1;
    if (horizontal) {
        // Truncates to whole pixels: width 200 at fill 0.25 gives 50. Reversed, with x at 10, the
        // bar starts at 10 + 200 - 50 = 160. The 64-bit sum keeps a negative x from turning into a
        // large unsigned number.
        const uint32_t length = static_cast<uint32_t>(double(geometry.width) * fill);
        bar.width = length;
        if (reversed)
            bar.x = static_cast<int32_t>(int64_t(geometry.x) + geometry.width - length);
    } else {
        // Here the plain direction is the one anchored at the far edge: y 5, height 80 and fill
        // 0.25 give length 20 and y 65. Reversed, the bar stays at the frame's y.
        const uint32_t length = static_cast<uint32_t>(double(geometry.height) * fill);
        bar.height = length;
        if (!reversed)
            bar.y = static_cast<int32_t>(int64_t(geometry.y) + geometry.height - length);
    }
    // Zero stands for no colour of its own, and the frame's current colour is used.
    const uint32_t colour = barColour != 0 ? barColour : GetCurrentColor();
    const Texture* const texture = GetBarTexture();
    const TextureProperties* const properties = texture ? texture->GetProperties() : nullptr;
    // Only the block size along the bar counts. No texture or no properties gives 1 and so leads
    // to RenderTexture; a size of 0 leads to the cropped drawing further down.
    const uint32_t block = !properties ? 1 : horizontal ? properties->GetBlockWidth() : properties->GetBlockHeight();
    if (!texture || block != 0) {
        // A nine-patch along the bar keeps its borders stretched whole.
        RenderTexture(texture, bar, colour);
        return;
    }
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    const bool rightToLeft = gui && gui->IsRightToLeft();
    // The texture is cropped to the filled share instead of being squeezed into it, so the picture
    // is uncovered as the value grows.
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
    if (horizontal) {
        // At fill 0.25 a plain left-to-right bar shows 0 to 0.25 of the texture and a reversed one
        // 0.75 to 1. Right-to-left swaps the two, to agree with the later mirroring.
        if (reversed == rightToLeft)
            x1 = fill;
        else
            x0 = 1.0f - fill;
    } else if (!reversed) {
        // Matches the bar's place at the far edge: at fill 0.25 it shows 0.75 to 1 of the
        // texture's height.
        y0 = 1.0f - fill;
    } else {
        y1 = fill;
    }
    // Positions are mirrored for right-to-left when the quad is drawn.
    texture->RenderPart(x0, y0, x1, y1, colour, bar.x, bar.y, static_cast<int32_t>(bar.width),
                        static_cast<int32_t>(bar.height));
}

// Several names share one method, for example "GetValue" and "Value", or "SetMaximum" and
// "SetMaxValue"; a change to the method affects both.
void ProgressBar::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    Frame::RegisterClassLuaMethods(methods);
    LuaMethods::Register(methods, "SetValue", &ProgressBar::SetValue);
    LuaMethods::Register(methods, "GetValue", &ProgressBar::GetValue);
    LuaMethods::Register(methods, "Value", &ProgressBar::GetValue);
    LuaMethods::Register(methods, "SetMinimum", &ProgressBar::SetMinimum);
    LuaMethods::Register(methods, "GetMinimum", &ProgressBar::MinValue);
    LuaMethods::Register(methods, "SetMaximum", &ProgressBar::SetMaximum);
    LuaMethods::Register(methods, "SetMaxValue", &ProgressBar::SetMaximum);
    LuaMethods::Register(methods, "GetMaximum", &ProgressBar::MaxValue);
    LuaMethods::Register(methods, "MaxValue", &ProgressBar::MaxValue);
    // Registered raw because its argument must first be converted by LuaToTexture.
    LuaMethods::RegisterRaw<ProgressBar>(methods, "SetBarTexture", &ProgressBarSetBarTextureLua);
}

// Adds each property to the shared factory once; later calls return at the static flag.
void ProgressBar::RegisterXMLProperties()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using namespace Registration;
    using P = ProgressBar;
    ProgressBarFactory& factory = *ProgressBarFactory::Instance();
    using BarPolicy = GuiBasePropertyPolicy<P, const Texture*, &P::SetBarTextureIfNotSetByUser, &P::GetBarTexture,
                                            ePixmapKind,
                                            GuiBasePropertyStringPolicy<P, const Texture*, &P::SetBarTextureIfNotSetByUser,
                                                                        &P::GetBarTexture, DefaultConvertStringPolicy<Texture>>>;
    factory.AddProperty<P>("barTexture", &BarPolicy::SetByXml, &BarPolicy::WriteToXml);
    using MinPolicy = GuiBasePropertyPolicy<P, FloatNumberOrDoubleTag, &P::SetMinValueIfNotSetByUser, &P::MinValue,
                                            eDoubleKind>;
    // Reading uses the setter that respects the user mark, so a minimum set by code or script
    // survives loading. Value, maximum and texture work alike, while orientation, direction and
    // colour use plain setters.
    factory.AddProperty<P>("minimum", &MinPolicy::SetByXml, &MinPolicy::WriteToXml);
    using MaxPolicy = GuiBasePropertyPolicy<P, FloatNumberOrDoubleTag, &P::SetMaxValueIfNotSetByUser, &P::MaxValue,
                                            eDoubleKind>;
    factory.AddProperty<P>("maximum", &MaxPolicy::SetByXml, &MaxPolicy::WriteToXml);
    using ValuePolicy = GuiBasePropertyPolicy<P, FloatNumberOrDoubleTag, &P::SetValueIfNotSetByUser, &P::GetValue,
                                              eDoubleKind>;
    factory.AddProperty<P>("value", &ValuePolicy::SetByXml, &ValuePolicy::WriteToXml);
    using OrientationPolicy =
        GuiBasePropertyPolicy<P, OrientationTag, &P::SetOrientation, &P::GetOrientation, eEnumKind>;
    factory.AddProperty<P>("orientation", &OrientationPolicy::SetByXml, &OrientationPolicy::WriteToXml);
    using ReversedPolicy = GuiBasePropertyPolicy<P, bool, &P::SetReversed, &P::GetReversed, eBoolKind>;
    factory.AddProperty<P>("reversed", &ReversedPolicy::SetByXml, &ReversedPolicy::WriteToXml);
    // The fill's own colour, so that a screen can set it apart from the frame's.
    using BarColourPolicy = GuiBasePropertyPolicy<P, ColorTag, &P::SetBarColor, &P::GetBarColor, eStringKind>;
    factory.AddProperty<P>("barColor", &BarColourPolicy::SetByXml, &BarColourPolicy::WriteToXml);
}

} // namespace GUI
