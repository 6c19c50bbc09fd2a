/*
 * Gives buttons their checked state, state textures, padded caption and size, and exposes them to
 * Lua and XML. A click runs through the first "clicked()" connection to OnClicked, SwitchChecked
 * and StoreChecked, which notifies on a real change; that connection is blocked while the button
 * is not checkable. Several properties have two setters: the one for program or Lua raises a
 * set-by-user flag, and the one for styles then does nothing. In layout the width must be computed
 * before the height, which reuses the horizontal margin and the resulting width. FinishLayout then
 * places the caption in the final rectangle.
 */
#include "library/dev/src/gui/AbstractButton.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/Alignment.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

namespace {

// A huge padding must not wrap the wanted size round to a small one.
uint32_t SaturatedAdd(uint32_t a, uint32_t b)
{
    // The test subtracts instead of adding, so it cannot overflow itself. With a = 4294967290 the
    // room left is 5, so b = 10 gives the maximum and not 4.
    return b > std::numeric_limits<uint32_t>::max() - a ? std::numeric_limits<uint32_t>::max() : a + b;
}

uint32_t SaturatedDouble(uint32_t a)
{
    return SaturatedAdd(a, a);
}

// Text form of a font property is the font's name; a null font is written as an empty name.
struct ButtonFontConversion
{
    static AbstractFont* FromString(const std::string& text) { return Registration::FindFontByName(text); }
    static std::string ToString(const AbstractFont* font) { return font ? font->GetName() : std::string(); }
};

struct ButtonPaddingConversion
{
    static uint32_t FromString(const std::string& text)
    {
        std::size_t end = 0;
        // std::stoul throws when there are no digits, so an empty text never reaches the text[0]
        // test below.
        const unsigned long value = std::stoul(text, &end);
        // std::stoul stops quietly at trailing characters and turns a leading minus into a large
        // unsigned value, so both are tested here. "12px" ends at 2 of 4 characters and is
        // refused. The range test matters where unsigned long has 64 bits.
        if (end != text.size() || text[0] == '-' || value > std::numeric_limits<uint32_t>::max())
            throw std::invalid_argument("not an unsigned number");
        return uint32_t(value);
    }
    static std::string ToString(uint32_t value) { return std::to_string(value); }
};

// Index 2 is the first argument after the button itself. The type must be exactly a string: a
// number, which Lua would willingly convert, raises an argument error.
int ButtonSetFontLua(AbstractButton& button, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 2, "bad argument");
    button.SetFontByName(lua_tostring(L, 2));
    return 0;
}

// The setter is a template argument, so each instantiation is a plain function that can be
// registered with Lua.
template <void (AbstractButton::*Setter)(const Texture*)>
int ButtonTextureLua(AbstractButton& button, lua_State* L)
{
    LuaPlus::LuaObject value(LuaPlus::LuaState::CastState(L), 2);
    // A value that yields no texture is ignored: the button keeps its texture, and the set-by-user
    // flag stays as it was.
    if (const Texture* const texture = LuaToTexture(value))
        (button.*Setter)(texture);
    return 0;
}

int ButtonGetTextLengthLua(AbstractButton& button, lua_State* L)
{
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    lua_pushnumber(L, button.GetTextLength());
    return 1;
}

} // namespace

AbstractButton::AbstractButton()
{
    // The first connection of "clicked()": it runs before every later handler.
    clickConnection =
        ConnectMouseButton(XMLVocabulary::Get().clickedSignal, [this](Widget*, int32_t) { OnClicked(); });
    // The false leaves the new block disengaged; SetCheckableDefault at the end of the constructor
    // engages it, so a new button does not toggle when clicked.
    clickBlock = boost::signals2::shared_connection_block(clickConnection, false);
    if (!IsStretchSetByUser())
        SetStretchIfNotSetByUser(0, 0);
    captionLayout.SetHorizontalAlignment(2);
    captionLayout.SetVerticalAlignment(2);
    captionLayout.SetWordWrap(false);
    captionLayout.SetElide(true);
    SetFocusable(true);
    SetPressable(true);
    SetCheckableDefault();
}

// The click handler captures this, so it is disconnected before the button's members are
// destroyed.
AbstractButton::~AbstractButton()
{
    clickBlock.unblock();
    clickConnection.disconnect();
}

// Blocking leaves the connection in its slot. Disconnecting and connecting again would put it
// behind the handlers added since, and they would then see the old checked state.
void AbstractButton::BlockClicks(bool blocked)
{
    if (blocked)
        clickBlock.block();
    else
        clickBlock.unblock();
}

// Makes the button not checkable unless the program has chosen. A checked state set by the program
// is kept even so, which means that checked can be true while checkable is false.
void AbstractButton::SetCheckableDefault()
{
    if (checkableSetByUser)
        return;
    checkable = false;
    if (!checkedSetByUser)
        StoreChecked(false);
    BlockClicks(true);
}

// The other methods change checked through here. An equal value returns early, so listeners are
// notified only of real changes, and the value is stored first, so they read the new one.
void AbstractButton::StoreChecked(bool value)
{
    if (value == checked)
        return;
    checked = value;
    NotifyChanged();
}

void AbstractButton::SetCheckable(bool value)
{
    checkableSetByUser = true;
    checkable = value;
    if (!value) {
        // Turning checkable off also counts as the program's decision to uncheck, so a style's
        // later "checked" value is ignored.
        checkedSetByUser = true;
        StoreChecked(false);
    }
    BlockClicks(!value);
}

void AbstractButton::SetCheckableIfNotCheckedByUser(bool value)
{
    // The guard is checkableSetByUser, whatever the method's name suggests. checkedSetByUser only
    // decides whether turning checkable off also unchecks the button.
    if (checkableSetByUser)
        return;
    checkable = value;
    if (!value && !checkedSetByUser)
        StoreChecked(false);
    BlockClicks(!value);
}

// Checking a button that is not checkable stores false but still raises the flag. SetChecked(true)
// followed by SetCheckable(true) therefore leaves it unchecked, so checkable has to be set first.
void AbstractButton::SetChecked(bool value)
{
    checkedSetByUser = true;
    StoreChecked(value && checkable);
}

// The same order holds for styles: a "checked" value of true has an effect only once checkable is
// true.
void AbstractButton::SetCheckedIfNotCheckedByUser(bool value)
{
    if (!checkedSetByUser)
        StoreChecked(value && checkable);
}

void AbstractButton::Check()
{
    checkedSetByUser = true;
    StoreChecked(checkable);
}

void AbstractButton::Uncheck()
{
    checkedSetByUser = true;
    StoreChecked(false);
}

void AbstractButton::SwitchChecked()
{
    checkedSetByUser = true;
    // On a button that is not checkable this can only give false, whatever the state was.
    StoreChecked(!checked && checkable);
}

// The connection calls this through the virtual function, so a derived button can replace the
// toggling. Handlers of "clicked()" that run later already see the new state.
void AbstractButton::OnClicked()
{
    SwitchChecked();
}

void AbstractButton::SetPressedTexture(const Texture* texture)
{
    if (!pressedTextureSetByUser)
        pressedTexture = texture;
}

void AbstractButton::SetCheckedTexture(const Texture* texture)
{
    if (!checkedTextureSetByUser)
        checkedTexture = texture;
}

// Raises the flag even for null, which removes the texture for good as far as SetPressedTexture is
// concerned. The Lua path does not get here with null.
void AbstractButton::SetPressedTextureByUser(const Texture* texture)
{
    pressedTexture = texture;
    pressedTextureSetByUser = true;
}

void AbstractButton::SetCheckedTextureByUser(const Texture* texture)
{
    checkedTexture = texture;
    checkedTextureSetByUser = true;
}

const Texture* AbstractButton::GetCurrentTexture() const
{
    // A disabled button that is held down, or one without a pressed texture, falls back to the
    // frame's choice.
    if (IsPressed() && IsEnabled() && pressedTexture)
        return pressedTexture;
    return Frame::GetCurrentTexture();
}

void AbstractButton::SetFontIfNotSetByUser(AbstractFont* font)
{
    // A null font is ignored, so the caption keeps the font it has.
    if (!fontSetByUser && font)
        captionLayout.SetFont(font);
}

void AbstractButton::SetFontByName(const std::string& fontName)
{
    captionLayout.SetFontByName(fontName);
    fontSetByUser = true;
}

// Changes wideCaption and the layout's text together, since GetWideText reads the one and GetText
// the other. A collapsed button takes the text but requests no layout.
void AbstractButton::StoreCaption(const std::u16string& wide)
{
    wideCaption = wide;
    captionLayout.SetText(wide);
    if (!IsCollapsed())
        MarkAsDirtyLayout();
}

void AbstractButton::SetText(const std::string& value)
{
    // An unchanged text skips the conversion and the new layout, but the flag below is raised all
    // the same.
    if (value != GetText()) {
        std::u16string wide;
        SYS::Unicode::Utf8OrLatin1ToWide(value, wide);
        wideCaption = wide;
        captionLayout.SetText(value);
        if (!IsCollapsed())
            MarkAsDirtyLayout();
    }
    textSetByUser = true;
}

void AbstractButton::SetTextIfNotSetByUser(const std::string& value)
{
    if (textSetByUser || value == GetText())
        return;
    SetText(value);
    // SetText has just raised the flag. Without clearing it, the next text from a style would be
    // ignored.
    textSetByUser = false;
}

void AbstractButton::SetWideText(const std::u16string& value)
{
    if (value != wideCaption)
        StoreCaption(value);
    textSetByUser = true;
}

void AbstractButton::SetWideTextIfNotSetByUser(const std::u16string& value)
{
    if (textSetByUser || value == wideCaption)
        return;
    // StoreCaption leaves the flag alone, so unlike the UTF-8 variant nothing has to be cleared
    // here.
    StoreCaption(value);
}

void AbstractButton::SetTextAlignmentIfNotSetByUser(const std::string& alignment)
{
    if (alignmentSetByUser)
        return;
    captionLayout.SetAlignment(alignment);
    // The layout parses the string; the parsed values are copied back so that
    // GetTextAlignmentAsString can report them.
    horizontalAlignment = captionLayout.GetHorizontalAlignment();
    verticalAlignment = captionLayout.GetVerticalAlignment();
}

void AbstractButton::SetTextAlignment(const std::string& alignment)
{
    // Lowering the flag first lets the shared setter run. Otherwise a second call from the program
    // would be ignored.
    alignmentSetByUser = false;
    SetTextAlignmentIfNotSetByUser(alignment);
    alignmentSetByUser = true;
}

std::string AbstractButton::GetTextAlignmentAsString() const
{
    // The constructor centres the caption in the layout without touching these two fields, so a
    // button with default alignment reports an empty string.
    if (horizontalAlignment == 0 && verticalAlignment == 0)
        return std::string();
    return AlignmentToString(horizontalAlignment, verticalAlignment);
}

// Only the horizontal part changes; the flag still shields both parts from a style.
void AbstractButton::AlignTextRight()
{
    captionLayout.SetHorizontalAlignment(3);
    horizontalAlignment = 3;
    alignmentSetByUser = true;
}

// Insets the geometry by a margin on each side. With x = 10, width 100 and a margin of 8 the text
// starts at 18 and is 84 wide.
WidgetRect AbstractButton::GetTextRect()
{
    WidgetRect rectangle = GetEffectiveGeometry();
    const uint32_t h = isPaddingWidth ? horizontalTextMargin : 0;
    const uint32_t v = isPaddingHeight ? verticalTextMargin : 0;
    rectangle.x = int32_t(int64_t(rectangle.x) + std::min<uint32_t>(h, kMaximumSize));
    rectangle.y = int32_t(int64_t(rectangle.y) + std::min<uint32_t>(v, kMaximumSize));
    // The subtraction is capped at the width itself. With width 10 and margin 8 the result is 0,
    // where 10 - 16 would wrap to a huge unsigned value.
    rectangle.width -= std::min(SaturatedDouble(h), rectangle.width);
    rectangle.height -= std::min(SaturatedDouble(v), rectangle.height);
    return rectangle;
}

void AbstractButton::PlaceText(const WidgetRect* rectangle)
{
    const WidgetRect place = rectangle ? *rectangle : GetTextRect();
    captionLayout.SetRect(place.x, place.y, int32_t(place.width), int32_t(place.height));
}

void AbstractButton::RenderText()
{
    // Drawn at the global rectangle: the text rectangle moved there.
    WidgetRect place = GetTextRect();
    const WidgetRect& global = GetGlobalRect();
    const WidgetRect local = GetEffectiveGeometry();
    // Local x = 10, text x = 18 and global x = 110 give 118: the margin of 8 is kept inside the
    // global rectangle.
    place.x = int32_t(int64_t(place.x) + global.x - local.x);
    place.y = int32_t(int64_t(place.y) + global.y - local.y);
    // This leaves the caption layout at global coordinates until a layout step calls PlaceText
    // without a rectangle. It happens for a collapsed button too, where only the drawing is
    // skipped.
    PlaceText(&place);
    if (IsCollapsed())
        return;
    captionLayout.Render(GetTextColor());
}

void AbstractButton::RenderTextures(const WidgetRect& rectangle)
{
    const uint32_t colour = GetCurrentColor();
    RenderTexture(GetCurrentTexture(), rectangle, colour);
    if (!checked)
        return;
    // The hover overlay replaces the checked one only when it is set. With neither texture a
    // checked button looks like an unchecked one.
    const Texture* const overlay = IsHovered() && hoverCheckedTexture ? hoverCheckedTexture : checkedTexture;
    if (overlay)
        RenderTexture(overlay, rectangle, colour);
}

void AbstractButton::Draw()
{
    RenderTextures(GetGlobalRect());
}

// Sets the caption rectangle to the room available before asking for the text width, because the
// layout measures within that rectangle. The margins must already be up to date.
uint32_t AbstractButton::MeasureTextWidth(uint32_t maximumWidth)
{
    const AbstractFont* const font = captionLayout.GetFont();
    const uint32_t h = isPaddingWidth ? horizontalTextMargin : 0;
    const uint32_t v = isPaddingHeight ? verticalTextMargin : 0;
    const WidgetRect geometry = GetEffectiveGeometry();
    // The comparison guards the subtraction: maximum 200 with margin 10 leaves 180, while maximum
    // 15 leaves 0 and does not wrap.
    const uint32_t width = maximumWidth > SaturatedDouble(h) ? maximumWidth - SaturatedDouble(h) : 0;
    const uint32_t height = GetMaximumHeight() > SaturatedDouble(v) ? GetMaximumHeight() - SaturatedDouble(v) : 0;
    captionLayout.SetRect(int32_t(int64_t(geometry.x) + std::min<uint32_t>(h, kMaximumSize)),
                          int32_t(int64_t(geometry.y) + std::min<uint32_t>(v, kMaximumSize)),
                          int32_t(std::min<uint32_t>(width, kMaximumSize)),
                          int32_t(std::min<uint32_t>(height, kMaximumSize)));
    if (!font)
        return 0;
    // A negative width is raised to 0 before the cast, which would turn it into a huge one.
    return uint32_t(std::max(captionLayout.GetTextWidth(), 0));
}

uint32_t AbstractButton::ComputeWantedWidth(uint32_t maximumWidth)
{
    const uint32_t blockWidth = GetTextureBlockWidth();
    // The margin must be stored before MeasureTextWidth, which reads it. It is the larger of
    // texture block and padding, so the text clears both.
    horizontalTextMargin = std::max(blockWidth, padding);
    const uint32_t text = MeasureTextWidth(maximumWidth);
    const uint32_t margins = SaturatedDouble(horizontalTextMargin);
    // With block 6, padding 10 and text 50 the margin is 10 and the button wants 70. Without width
    // padding it wants the larger of 50 and 20, so 50.
    uint32_t wanted = isPaddingWidth ? SaturatedAdd(text, margins) : std::max(text, margins);
    // A texture without blocks sets a minimum with its full width; one with blocks has already
    // counted through the margin.
    if (blockWidth == 0)
        wanted = std::max(wanted, GetTextureWidth());
    return wanted;
}

void AbstractButton::ComputeWidth(uint32_t maximumWidth)
{
    SetClampedWidth(ComputeWantedWidth(maximumWidth));
    // Placed after the width is stored, since GetTextRect derives the text's width from the
    // geometry.
    PlaceText();
}

uint32_t AbstractButton::MeasureTextHeight(uint32_t width)
{
    const AbstractFont* const font = captionLayout.GetFont();
    // No caption, no line: a caption-less button (a map's marker) keeps the
    // height it was given, as its width does.
    const uint32_t line = font && !GetWideText().empty() ? font->GetHeight() : 0;
    uint32_t text = line;
    // Only a button that may stretch vertically wraps its caption; others stay on one line.
    if (GetVStretch() > 0) {
        captionLayout.SetWordWrap(true);
        // GetTextHeight takes width 0 as unlimited, so a button with no room left keeps the
        // single-line height.
        if (width > 0 && font)
            text = uint32_t(std::max(AbstractFont::GetTextHeight(GetWideText(), *font, width), 0));
    } else {
        captionLayout.SetWordWrap(false);
    }
    PlaceText();
    return text;
}

void AbstractButton::ComputeHeight(uint32_t)
{
    const uint32_t blockHeight = GetTextureBlockHeight();
    verticalTextMargin = std::max(blockHeight, padding);
    // Relies on ComputeWidth having run: a width of 120 with a stored margin of 10 wraps the text
    // at 100.
    const uint32_t geometryWidth = GetEffectiveGeometry().width;
    const uint32_t margins = isPaddingWidth ? SaturatedDouble(horizontalTextMargin) : 0;
    const uint32_t text = MeasureTextHeight(geometryWidth > margins ? geometryWidth - margins : 0);
    const uint32_t verticalMargins = SaturatedDouble(verticalTextMargin);
    uint32_t height = isPaddingHeight ? SaturatedAdd(text, verticalMargins) : std::max(text, verticalMargins);
    if (blockHeight == 0)
        height = std::max(height, GetTextureHeight());
    SetClampedHeight(height);
}

void AbstractButton::FinishLayout()
{
    Frame::FinishLayout();
    // The caption was last placed before SetClampedHeight stored the new height, so it is placed
    // again with the final geometry.
    PlaceText();
}

void AbstractButton::ResetCaptionLayout()
{
    captionLayout.Reset();
    captionLayout.SetHorizontalAlignment(2);
    captionLayout.SetVerticalAlignment(2);
    captionLayout.SetWordWrap(false);
    captionLayout.SetElide(false);
    captionLayout.Scroll(0);
}

void AbstractButton::ResetToDefaults()
{
    Frame::ResetToDefaults();
    // Lua-set textures go too: a re-style starts from the style alone.
    pressedTexture = nullptr;
    checkedTexture = nullptr;
    hoverCheckedTexture = nullptr;
    padding = 0;
    horizontalTextMargin = 0;
    verticalTextMargin = 0;
    isPaddingWidth = true;
    isPaddingHeight = true;
    if (!IsStretchSetByUser())
        SetStretchIfNotSetByUser(0, 0);
    ResetCaptionLayout();
    SetFocusable(true);
    SetPressable(true);
    SetCheckableDefault();
    // SetCheckableDefault returns early when the program chose checkable. This call still drops a
    // checked state that came from a style.
    if (!checkedSetByUser)
        StoreChecked(false);
}

void AbstractButton::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    Frame::RegisterClassLuaMethods(methods);
    LuaMethods::Register(methods, "IsCheckable", &AbstractButton::IsCheckable);
    LuaMethods::Register(methods, "SetCheckable", &AbstractButton::SetCheckable);
    LuaMethods::Register(methods, "SwitchChecked", &AbstractButton::SwitchChecked);
    LuaMethods::Register(methods, "IsChecked", &AbstractButton::IsChecked);
    LuaMethods::Register(methods, "SetChecked", &AbstractButton::SetChecked);
    LuaMethods::Register(methods, "Check", &AbstractButton::Check);
    LuaMethods::Register(methods, "Uncheck", &AbstractButton::Uncheck);
    LuaMethods::Register(methods, "Text", &AbstractButton::GetText);
    LuaMethods::Register(methods, "GetText", &AbstractButton::GetText);
    LuaMethods::Register(methods, "SetText", &AbstractButton::SetText);
    LuaMethods::Register(methods, "SetTextAlignment", &AbstractButton::SetTextAlignment);
    // Raw methods receive the Lua state itself, needed here to test argument types, convert a
    // texture or push the result.
    LuaMethods::RegisterRaw<AbstractButton>(methods, "SetFont", &ButtonSetFontLua);
    LuaMethods::RegisterRaw<AbstractButton>(methods, "SetPressedTexture",
                                            &ButtonTextureLua<&AbstractButton::SetPressedTextureByUser>);
    LuaMethods::RegisterRaw<AbstractButton>(methods, "SetCheckedTexture",
                                            &ButtonTextureLua<&AbstractButton::SetCheckedTextureByUser>);
    LuaMethods::RegisterRaw<AbstractButton>(methods, "GetTextLength", &ButtonGetTextLengthLua);
}

void AbstractButton::RegisterXMLProperties()
{
    static bool registered = false;
    // Later calls return at once, so no property is added twice.
    if (registered)
        return;
    registered = true;
    using namespace Registration;
    using B = AbstractButton;
    AbstractButtonRegister& r = *AbstractButtonRegister::Instance();
    // The policy object is passed only for its type, from which the two functions for reading and
    // writing XML are taken.
    auto add = [&r](const char* name, auto policy) {
        using P = decltype(policy);
        r.AddProperty<B>(name, &P::SetByXml, &P::WriteToXml);
    };
    // XML goes through the setters that respect the set-by-user flags, so applying a style does
    // not overwrite a texture chosen from Lua.
    add("pressedTexture",
        GuiBasePropertyPolicy<B, Texture, &B::SetPressedTexture, &B::GetPressedTexture, ePixmapKind>());
    add("checkedTexture",
        GuiBasePropertyPolicy<B, Texture, &B::SetCheckedTexture, &B::GetCheckedTexture, ePixmapKind>());
    add("hoverCheckedTexture",
        GuiBasePropertyPolicy<B, Texture, &B::SetHoverCheckedTexture, &B::GetHoverCheckedTexture, ePixmapKind>());
    add("font", GuiBasePropertyPolicy<B, AbstractFont, &B::SetFontIfNotSetByUser, &B::GetFont, eFontKind,
                                      GuiBasePropertyStringPolicy<B, AbstractFont, &B::SetFontIfNotSetByUser,
                                                                  &B::GetFont, ButtonFontConversion>>());
    add("isPaddingWidth", GuiBasePropertyPolicy<B, bool, &B::SetPaddingWidth, &B::IsPaddingWidth, eBoolKind>());
    add("isPaddingHeight", GuiBasePropertyPolicy<B, bool, &B::SetPaddingHeight, &B::IsPaddingHeight, eBoolKind>());
    add("alignment", GuiBasePropertyPolicy<B, AlignmentTag, &B::SetTextAlignmentIfNotSetByUser,
                                           &B::GetTextAlignmentAsString, eSetKind>());
    add("text", GuiBasePropertyPolicy<B, TranslatableStringTag, &B::SetTextIfNotSetByUser, &B::GetText,
                                      eStringKind>());
    add("padding", GuiBasePropertyPolicy<B, uint32_t, &B::SetPadding, &B::GetPadding, eNumberKind,
                                         GuiBasePropertyStringPolicy<B, uint32_t, &B::SetPadding, &B::GetPadding,
                                                                     ButtonPaddingConversion>>());
    add("checkable", GuiBasePropertyPolicy<B, bool, &B::SetCheckableIfNotCheckedByUser, &B::IsCheckable,
                                           eBoolKind>());
    add("checked", GuiBasePropertyPolicy<B, bool, &B::SetCheckedIfNotCheckedByUser, &B::IsChecked, eBoolKind>());
    add("updateSizeAfterText", GuiBasePropertyPolicy<B, bool, &B::SetUpdateSizeAfterText,
                                                     &B::GetUpdateSizeAfterText, eBoolKind>());
}

void Button::Draw()
{
    RenderTextures(GetGlobalRect());
    RenderText();
}

namespace {

// Two blocks, one for each side, are the extent of a texture with blocks: block 6 gives 12.
// Otherwise the texture's own size counts, and no texture gives 0.
uint32_t ToolButtonExtent(const Texture* texture, bool horizontal)
{
    if (!texture)
        return 0;
    const TextureProperties* const properties = texture->GetProperties();
    const uint32_t block = properties ? (horizontal ? properties->GetBlockWidth() : properties->GetBlockHeight()) : 0;
    if (block > 0)
        return SaturatedDouble(block);
    return horizontal ? texture->GetWidth() : texture->GetHeight();
}

} // namespace

// Caption and padding play no part in the size. The current texture may be the pressed one, so a
// layout made while the button is held can give another size.
void ToolButton::ComputeWidth(uint32_t)
{
    SetClampedWidth(ToolButtonExtent(GetCurrentTexture(), true));
}

void ToolButton::ComputeHeight(uint32_t)
{
    SetClampedHeight(ToolButtonExtent(GetCurrentTexture(), false));
}

} // namespace GUI
