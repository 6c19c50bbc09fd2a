/*
 * Arranges items on an ellipse in a measuring pass and a placing pass, each run separately for the
 * two axes, and exposes the ring's settings to Lua and XML. MeasureRing() finds how far the items
 * reach on either side of the ring's centre and stores the centre's distance from the content
 * edge. PlaceRing() reads that distance and the items' measured sizes, so measuring has to come
 * first. Both step through the same angles and share RingOffset(), which keeps measured and placed
 * positions in agreement. Lua and XML change the settings through plain setters, so a new value
 * shows only after the next measuring and placing.
 */
#include "library/dev/src/gui/LayoutCircular.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LayoutRegister.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace GUI {

namespace {

// Nearest, ties to even; NaN (an infinite span or offset) gives 0 and
// values past the int32 range stop at its ends.
int32_t RoundRingOffset(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // The bound is 2 to the power 31 because INT32_MAX has no exact float value; anything below it
    // fits the cast.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    // nearbyint() follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int32_t>(std::nearbyint(value));
}

int32_t ClampRingExtent(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// The radius along an axis is that axis's spacing plus the layout's common spacing, added in 64
// bits so that two large values cannot overflow. Angles are in degrees. With a radius of 100,
// angle 0 gives (0, -100), the top, and angle 90 gives (100, 0), the right, since y grows
// downwards.
int32_t LayoutCircular::RingOffset(RingAxis axis, float angle) const
{
    const float radians = static_cast<float>(static_cast<double>(angle) * 0.017453292519943295);
    if (axis == RingAxis::eHorizontal) {
        const float radius = static_cast<float>(int64_t{horizontalSpacing} + GetSpacing());
        const float product = radius * std::sin(radians);
        return RoundRingOffset(product);
    }
    const float radius = static_cast<float>(int64_t{verticalSpacing} + GetSpacing());
    const float product = -radius * std::cos(radians);
    return RoundRingOffset(product);
}

// Measures the items along one axis and stores both the result and the centre for PlaceRing(). A
// lone 20 pixel item at angle 0 on a radius of 100 reaches from -110 to -90 vertically; the centre
// counts as content too, so the height is 110 and centreY is 110.
int32_t LayoutCircular::MeasureRing(RingAxis axis, int32_t available)
{
    const uint32_t count = GetSize();
    // The span is divided by the count, not by the gaps, so that a full circle does not put the
    // last item on the first. Four items over 360 degrees stand at 0, 90, 180 and 270; two items
    // over 180 stand at 0 and 90. With no items the loop never uses the step.
    const float step = span / static_cast<float>(count);
    float angle = offset;
    // Starting both bounds at 0 keeps the centre inside the extent, so the stored centre is never
    // negative.
    int64_t low = 0;
    int64_t high = 0;
    for (uint32_t i = 0; i < count; ++i, angle += step) {
        LayoutItem* const item = GetItem(i);
        if (!item)
            continue;
        const uint32_t size = static_cast<uint32_t>(axis == RingAxis::eHorizontal ? item->ComputeWidth(available)
                                                                                   : item->ComputeHeight(available));
        const int64_t half = size / 2;
        const int64_t centre = RingOffset(axis, angle);
        low = std::min(low, centre - half);
        high = std::max(high, centre + half);
    }
    // The longer side is used for both: a reach of -110 to 40 becomes -110 to 110, which puts the
    // centre in the middle of the content.
    if (symmetric) {
        const int64_t extent = std::max(-low, high);
        low = -extent;
        high = extent;
    }
    const int64_t margins = axis == RingAxis::eHorizontal ? int64_t{GetLeftMargin()} + GetRightMargin()
                                                          : int64_t{GetTopMargin()} + GetBottomMargin();
    // Margins that add up to less than zero do not shrink the measured size.
    const int32_t result = ClampRingExtent(high - low + std::max<int64_t>(margins, 0));
    if (axis == RingAxis::eHorizontal) {
        // Each pass updates its own axis and hands the other axis's measured size back unchanged,
        // so the passes do not erase each other's result.
        centreX = ClampRingExtent(-low);
        SetMeasuredSize(result, GetMeasuredHeight());
    } else {
        centreY = ClampRingExtent(-low);
        SetMeasuredSize(GetMeasuredWidth(), result);
    }
    return result;
}

// Gives each item its measured size, centred on its ring position, and returns the sum of what the
// items report. With position 10, left margin 5, centreX 50 and no alignment offset the origin is
// 65; a 20 pixel item whose ring offset is 40 then starts at 65 + 40 - 10 = 95.
int32_t LayoutCircular::PlaceRing(RingAxis axis, int32_t position, int32_t size)
{
    const uint32_t count = GetSize();
    if (count == 0)
        return 0;
    const bool horizontal = axis == RingAxis::eHorizontal;
    // Alignment compares the given size with the one MeasureRing() recorded, which already
    // includes the margins.
    const int32_t alignment =
        horizontal ? GetHorizontalOffset(size, GetMeasuredWidth()) : GetVerticalOffset(size, GetMeasuredHeight());
    const int64_t origin =
        int64_t{position} + (horizontal ? int64_t{GetLeftMargin()} + centreX : int64_t{GetTopMargin()} + centreY) +
        alignment;
    const float step = span / static_cast<float>(count);
    float angle = offset;
    int64_t used = 0;
    for (uint32_t i = 0; i < count; ++i, angle += step) {
        LayoutItem* const item = GetItem(i);
        if (!item)
            continue;
        const int32_t itemSize = horizontal ? item->GetMeasuredWidth() : item->GetMeasuredHeight();
        // Half the size is rounded down as in MeasureRing(), and the sum stays in 64 bits until it
        // is clamped.
        const int32_t start =
            ClampRingExtent(origin + RingOffset(axis, angle) - int64_t{static_cast<uint32_t>(itemSize) / 2});
        used += horizontal ? item->SetHorizontalGeometry(start, itemSize) : item->SetVerticalGeometry(start, itemSize);
    }
    return ClampRingExtent(used);
}

int32_t LayoutCircular::ComputeWidth(int32_t available)
{
    return MeasureRing(RingAxis::eHorizontal, available);
}

int32_t LayoutCircular::ComputeHeight(int32_t available)
{
    return MeasureRing(RingAxis::eVertical, available);
}

int32_t LayoutCircular::SetHorizontalGeometry(int32_t x, int32_t width)
{
    return PlaceRing(RingAxis::eHorizontal, x, width);
}

int32_t LayoutCircular::SetVerticalGeometry(int32_t y, int32_t height)
{
    return PlaceRing(RingAxis::eVertical, y, height);
}

namespace {

// The cast gives null both for a missing layout and for a layout of another class, so either one
// ends in the same Lua argument error.
LayoutCircular& CheckCircularSelf(lua_State* L)
{
    LayoutCircular* const circle = dynamic_cast<LayoutCircular*>(Layout::GetFromLua(L, 1));
    if (!circle)
        LuaPlus::ThrowObjectExpected<LayoutCircular>(L, 1);
    return *circle;
}

lua_Number CircularNumberArgument(lua_State* L)
{
    // lua_type() is stricter than lua_isnumber(): a numeric string such as "90" is refused.
    if (lua_type(L, 2) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    return lua_tonumber(L, 2);
}

// Truncated toward zero; beyond the int32 range (NaN included) clamped.
int32_t CircularSpacingArgument(lua_State* L)
{
    const lua_Number value = CircularNumberArgument(L);
    // Written as a negated test so that NaN is caught here and gives INT32_MIN; with a plain "<="
    // it would pass both range checks and reach the cast, which is undefined for it.
    if (!(value > -2147483648.0))
        return value > 0 ? INT32_MAX : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

int CircularGetSpan(lua_State* L)
{
    lua_pushnumber(L, CheckCircularSelf(L).GetSpan());
    return 1;
}

int CircularSetSpan(lua_State* L)
{
    LayoutCircular& circle = CheckCircularSelf(L);
    circle.SetSpan(static_cast<float>(CircularNumberArgument(L)));
    return 0;
}

int CircularGetOffset(lua_State* L)
{
    lua_pushnumber(L, CheckCircularSelf(L).GetOffset());
    return 1;
}

int CircularSetOffset(lua_State* L)
{
    LayoutCircular& circle = CheckCircularSelf(L);
    circle.SetOffset(static_cast<float>(CircularNumberArgument(L)));
    return 0;
}

int CircularGetHSpacing(lua_State* L)
{
    lua_pushnumber(L, CheckCircularSelf(L).GetHorizontalSpacing());
    return 1;
}

int CircularSetHSpacing(lua_State* L)
{
    LayoutCircular& circle = CheckCircularSelf(L);
    circle.SetHSpacing(CircularSpacingArgument(L));
    return 0;
}

int CircularGetVSpacing(lua_State* L)
{
    lua_pushnumber(L, CheckCircularSelf(L).GetVerticalSpacing());
    return 1;
}

int CircularSetVSpacing(lua_State* L)
{
    LayoutCircular& circle = CheckCircularSelf(L);
    circle.SetVSpacing(CircularSpacingArgument(L));
    return 0;
}

} // namespace

void LayoutCircular::RegisterLuaMethods(LuaPlus::LuaObject& methods)
{
    // The base layout's methods only: a ring has no "InsertItem".
    Layout::RegisterLuaMethods(methods);
    // The symmetric flag has no Lua method here; it is set through the "sizeSymetric" property
    // below.
    methods.Register("GetSpan", &LuaPlus::Guarded<&CircularGetSpan>);
    methods.Register("SetSpan", &LuaPlus::Guarded<&CircularSetSpan>);
    methods.Register("GetOffset", &LuaPlus::Guarded<&CircularGetOffset>);
    methods.Register("SetOffset", &LuaPlus::Guarded<&CircularSetOffset>);
    methods.Register("GetHSpacing", &LuaPlus::Guarded<&CircularGetHSpacing>);
    methods.Register("SetHSpacing", &LuaPlus::Guarded<&CircularSetHSpacing>);
    methods.Register("GetVSpacing", &LuaPlus::Guarded<&CircularGetVSpacing>);
    methods.Register("SetVSpacing", &LuaPlus::Guarded<&CircularSetVSpacing>);
}

namespace {

using CircularLayoutRegister = LayoutRegister<LayoutCircular, LayoutXMLRegister>;

} // namespace

// An explicit specialisation must be declared before any use that would instantiate the general
// one; the definition follows once the property types exist.
template <>
CircularLayoutRegister* CircularLayoutRegister::Instance();

namespace {

using namespace Registration;

template <auto Setter, auto Getter>
using CircularNumberProperty = GuiBasePropertyPolicy<
    LayoutCircular, int32_t, Setter, Getter, eNumberKind,
    GuiBasePropertyStringPolicy<LayoutCircular, int32_t, Setter, Getter, LayoutIntegerConversion>>;

template <auto Setter, auto Getter>
using CircularAngleProperty = GuiBasePropertyPolicy<LayoutCircular, FloatNumberOrDoubleTag, Setter, Getter, eDoubleKind>;

// Exactly "true" turns it on; any other text off.
struct CircularExactBoolConversion
{
    static bool FromString(const std::string& text) { return text == "true"; }
    static std::string ToString(bool value) { return value ? "true" : "false"; }
};

using CircularSymmetricProperty = GuiBasePropertyPolicy<
    LayoutCircular, bool, &LayoutCircular::SetSymetric, &LayoutCircular::IsSymetric, eBoolKind,
    GuiBasePropertyStringPolicy<LayoutCircular, bool, &LayoutCircular::SetSymetric, &LayoutCircular::IsSymetric,
                                CircularExactBoolConversion>>;

template <class Policy>
void AddCircularProperty(CircularLayoutRegister& classRegister, const char* propertyName)
{
    classRegister.AddProperty<LayoutCircular>(propertyName, &Policy::SetByXml, &Policy::WriteToXml);
}

} // namespace

// Builds the register on the first call and keeps it for the life of the program. The parent
// register is fetched first because the constructor takes it. Enter() runs on every call, not only
// on the one that builds.
template <>
CircularLayoutRegister* CircularLayoutRegister::Instance()
{
    static CircularLayoutRegister* built = nullptr;
    if (!built) {
        built = new CircularLayoutRegister(LayoutXMLRegister::Instance());
        built->SetName(XMLVocabulary::Get().circularLayout);
        CircularLayoutRegister& r = *built;
        AddCircularProperty<
            CircularNumberProperty<&LayoutCircular::SetHSpacing, &LayoutCircular::GetHorizontalSpacing>>(r,
                                                                                                       "hspacing");
        AddCircularProperty<CircularNumberProperty<&LayoutCircular::SetVSpacing, &LayoutCircular::GetVerticalSpacing>>(
            r, "vspacing");
        // The spelling is the property name XML has to use, so correcting it here would stop
        // existing files from matching.
        AddCircularProperty<CircularSymmetricProperty>(r, "sizeSymetric");
        AddCircularProperty<CircularAngleProperty<&LayoutCircular::SetSpan, &LayoutCircular::GetSpan>>(r, "span");
        AddCircularProperty<CircularAngleProperty<&LayoutCircular::SetOffset, &LayoutCircular::GetOffset>>(r,
                                                                                                         "offset");
    }
    built->Enter();
    return built;
}

// Called for its side effect: fetching the instance builds and enters the register.
void LayoutCircular::RegisterXMLClass()
{
    CircularLayoutRegister::Instance();
}

} // namespace GUI
