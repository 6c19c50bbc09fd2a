/*
 * Keeps a text in UTF-8 and 16-bit form, lays it out and asks for a new widget layout when its
 * measured size changes. The plain setters mark a value as set by the user; after that the
 * IfNotSetByUser setters, which the XML properties use, leave it alone. Word wrap follows the
 * vertical stretch and is reapplied before the text is measured or placed. For text flowing over
 * several lines, Divide creates one label per line and FillPiece consumes the text piece by piece.
 */
#include "library/dev/src/gui/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/format.hpp>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

// Measures the layout when created and again when destroyed, and marks the widget layout dirty if
// the change in between made a difference. The change has to happen inside the guard's scope.
class Label::TextSizeGuard
{
public:
    explicit TextSizeGuard(Label& label) : label(label)
    {
        WidgetText& layout = label.textLayout;
        layout.Update();
        width = layout.GetTextWidth();
        height = layout.GetTextHeight();
        font = layout.GetFont();
    }
    ~TextSizeGuard()
    {
        WidgetText& layout = label.textLayout;
        layout.Update();
        // Elided text counts as changed even at equal size, since it did not fit its rectangle and
        // may need more room.
        const bool changed = layout.GetTextWidth() != width || layout.GetTextHeight() != height ||
                             layout.GetFont() != font || layout.IsElided();
        const Widget* const parent = label.GetParent();
        // A collapsed label, or one in a collapsed parent, does not ask for a layout. Just the
        // direct parent is looked at.
        if (changed && !label.IsSelfCollapsed() && !(parent && parent->IsCollapsed()))
            label.MarkAsDirtyLayout();
    }
    TextSizeGuard(const TextSizeGuard&) = delete;
    TextSizeGuard& operator=(const TextSizeGuard&) = delete;

private:
    Label& label;
    int32_t width;
    int32_t height;
    const AbstractFont* font;
};

namespace {

// Fonts are written back by name.
struct LabelFontConversion
{
    static AbstractFont* FromString(const std::string& text) { return Registration::FindFontByName(text); }
    static std::string ToString(const AbstractFont* font) { return font ? font->GetName() : std::string(); }
};

int LabelClearLua(Label& label, lua_State*)
{
    // Goes through SetText, so clearing a shown text counts as a user's choice and a later XML
    // text does not replace it.
    label.SetText(std::string());
    return 0;
}

int LabelSetFontLua(Label& label, lua_State* L)
{
    // A number is refused here, although Lua would convert it to a string.
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 2, "bad argument");
    label.SetFontByName(lua_tostring(L, 2));
    return 0;
}

int LabelSetTextXOffsetLua(Label& label, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "bad argument");
    // Truncated towards zero, so 7.9 moves by 7 and -7.9 by -7.
    const double offset = std::trunc(lua_tonumber(L, 2));
    // Out of range or not a number: no move rather than an undefined one.
    if (!(std::fabs(offset) <= double(std::numeric_limits<int32_t>::max())))
        return 0;
    label.SetTextXOffset(int32_t(offset));
    return 0;
}

int LabelGetTextLengthLua(Label& label, lua_State* L)
{
    lua_pushnumber(L, label.GetTextLength());
    return 1;
}

} // namespace

Label::Label()
{
    textLayout.SetElide(true);
    ApplyWordWrapRule();
}

void Label::ApplyWordWrapRule()
{
    // A label that may stretch vertically wraps, others do not. Callers reapply this before
    // measuring, so that a stretch changed in between is taken up.
    textLayout.SetWordWrap(GetVStretch() > 0);
}

void Label::PlaceText()
{
    const WidgetRect rectangle = GetEffectiveGeometry();
    textLayout.SetRect(rectangle.x, rectangle.y, int32_t(rectangle.width), int32_t(rectangle.height));
}

void Label::SetText(const std::string& value)
{
    // An equal text changes nothing, not even textSetByUser.
    if (value == text)
        return;
    // Lowered so that the shared setter below does not turn the user's own value away, then raised
    // to protect the new text.
    textSetByUser = false;
    SetTextPropertyIfNotSetByUser(value);
    textSetByUser = true;
}

void Label::SetTextPropertyIfNotSetByUser(const std::string& value)
{
    if (textSetByUser || value == text)
        return;
    std::u16string wide;
    SYS::Unicode::Utf8OrLatin1ToWide(value, wide);
    // The bytes are stored as given beside the wide form, so that setting the same value again
    // compares equal and does no work.
    StoreWideText(wide, value);
}

void Label::SetWideTextPropertyIfNotSetByUser(const std::u16string& value)
{
    if (textSetByUser || value == wideText)
        return;
    StoreWideText(value, SYS::Unicode::ToUtf8(value));
}

void Label::StoreWideText(const std::u16string& wide, const std::string& utf8)
{
    {
        // The inner block ends the guard before NotifyChanged, so the layout is already marked
        // dirty, where needed, when the change is announced.
        const TextSizeGuard guard(*this);
        text = utf8;
        wideText = wide;
        // The wrap mode has to be right before the text goes in, as the guard measures the result
        // at the end of the block.
        ApplyWordWrapRule();
        textLayout.SetText(wideText);
        PlaceText();
    }
    NotifyChanged();
}

void Label::SetAlignment(const std::string& alignment)
{
    // The same lowering and raising of the flag as in SetText, but without an early exit for an
    // equal value.
    alignmentSetByUser = false;
    SetAlignmentIfNotSetByUser(alignment);
    alignmentSetByUser = true;
}

void Label::SetAlignmentIfNotSetByUser(const std::string& alignment)
{
    // No TextSizeGuard is used from here on: a new alignment places the text again without
    // requesting a widget layout.
    if (alignmentSetByUser)
        return;
    textLayout.SetAlignment(alignment);
    ApplyWordWrapRule();
    textLayout.SetText(wideText);
    PlaceText();
}

// The flag is raised even when the font is the one already in use, which shields it from a later
// SetFontIfNotSetByUser.
void Label::SetFont(AbstractFont* font)
{
    {
        const TextSizeGuard guard(*this);
        textLayout.SetFont(font);
    }
    fontSetByUser = true;
}

void Label::SetFontIfNotSetByUser(AbstractFont* font)
{
    if (fontSetByUser)
        return;
    const TextSizeGuard guard(*this);
    textLayout.SetFont(font);
}

void Label::SetFontByName(const std::string& fontName)
{
    {
        const TextSizeGuard guard(*this);
        textLayout.SetFontByName(fontName);
    }
    fontSetByUser = true;
}

// Shifts the widget from its current position and scrolls the text by the same amount. An offset
// of 0 leaves the position untouched, but still reaches Scroll.
void Label::SetTextXOffset(int32_t dx)
{
    if (dx != 0) {
        const WidgetRect& geometry = GetGeometry();
        // Added in 64 bits, because a large offset could overflow a 32-bit sum.
        SetPosition(int32_t(int64_t(geometry.x) + dx), geometry.y);
    }
    textLayout.Scroll(dx);
}

void Label::ComputeWidth(uint32_t maximumWidth)
{
    ApplyWordWrapRule();
    uint32_t width = 0;
    // A wrapping label asks for just the smallest width it can wrap in and gains its room in
    // height; without a font it asks for 0. Others are laid out in the width on offer and
    // measured.
    if (GetVStretch() > 0) {
        if (const AbstractFont* const font = textLayout.GetFont())
            width = AbstractFont::GetMinimumWrapWidth(*font, wideText);
    } else {
        const WidgetRect rectangle = GetEffectiveGeometry();
        textLayout.SetRect(rectangle.x, rectangle.y, int32_t(std::min<uint32_t>(maximumWidth, kMaximumSize)),
                           int32_t(GetMaximumHeight()));
        // A negative measure is raised to 0 first, since -1 cast to unsigned would ask for
        // 4294967295 pixels.
        width = uint32_t(std::max(textLayout.GetTextWidth(), 0));
    }
    // A text measuring 120 with 80 on offer asks for 80.
    SetClampedWidth(std::min(width, maximumWidth));
}

// Has to run after the width is settled: a wrapping label is laid out in its current width to find
// its height. Other labels are measured in the rectangle the layout already has.
void Label::ComputeHeight(uint32_t maximumHeight)
{
    ApplyWordWrapRule();
    if (GetVStretch() > 0) {
        const WidgetRect rectangle = GetEffectiveGeometry();
        textLayout.SetRect(rectangle.x, rectangle.y, int32_t(GetGeometry().width),
                           int32_t(std::min(maximumHeight, GetMaximumHeight())));
    }
    const uint32_t height = uint32_t(std::max(textLayout.GetTextHeight(), 0));
    SetClampedHeight(std::min(height, maximumHeight));
}

void Label::SetWidthIfStretchable(uint32_t width)
{
    ApplyWordWrapRule();
    const WidgetRect rectangle = GetEffectiveGeometry();
    textLayout.SetRect(rectangle.x, rectangle.y, int32_t(std::min<uint32_t>(width, kMaximumSize)),
                       int32_t(GetMaximumHeight()));
    // The label first takes the width its text needs within the offer, and the text is placed in
    // that. The base class gets the full offer last and so has the final word on the width.
    SetClampedWidth(uint32_t(std::max(textLayout.GetTextWidth(), 0)));
    ApplyWordWrapRule();
    textLayout.SetText(wideText);
    PlaceText();
    Widget::SetWidthIfStretchable(width);
}

void Label::Draw()
{
    // The layout is moved to the global rectangle before rendering, because PlaceText leaves it at
    // the effective geometry.
    const WidgetRect rectangle = GetGlobalRect();
    textLayout.SetRect(rectangle.x, rectangle.y, int32_t(rectangle.width), int32_t(rectangle.height));
    textLayout.Render(GetTextColor());
}

void Label::FinishLayout()
{
    // The base class goes first, so that the text is placed in the geometry it leaves behind.
    Widget::FinishLayout();
    ApplyWordWrapRule();
    textLayout.SetText(wideText);
    PlaceText();
}

void Label::ResetToDefaults()
{
    // The widget's own reset does not run here.
    if (!textSetByUser && !fontSetByUser && !alignmentSetByUser)
        return;
    // What the user set is read out before Reset and put back afterwards. Values that came through
    // the IfNotSetByUser setters are not restored to the layout. The label's own strings and flags
    // stay as they are.
    const std::string shown = textLayout.GetUtf8Text();
    AbstractFont* const font = textLayout.GetFont();
    const int32_t horizontal = textLayout.GetHorizontalAlignment();
    const int32_t vertical = textLayout.GetVerticalAlignment();
    textLayout.Reset();
    if (textSetByUser)
        textLayout.SetText(shown);
    if (fontSetByUser && font)
        textLayout.SetFont(font);
    if (alignmentSetByUser) {
        textLayout.SetHorizontalAlignment(horizontal);
        textLayout.SetVerticalAlignment(vertical);
    }
}

// The first piece fills what is left of a line already used up to a point, later ones start at 0
// with the whole line. With lineWidth 300, used 120 and x0 0, the first is 180 wide at x 120 and
// the next 300 wide at x 0. The pieces are added to the caller's vector and not deleted here.
void Label::Divide(int32_t x0, int32_t used, int32_t y, int32_t lineWidth, std::vector<Widget*>& pieces)
{
    if (lineWidth == 0)
        return;
    const uint32_t maximumHeight = GetMaximumHeight();
    int counter = 1;
    auto pieceName = [this, &counter] { return (boost::format("Divided label %1% %2%") % GetName() % counter++).str(); };

    Label* piece = new Label;
    piece->SetName(pieceName());
    std::u16string remaining = piece->FillPiece(*this, wideText, uint32_t(std::max(lineWidth - used, 0)),
                                                maximumHeight, x0 + used, y);
    piece->SetHStretch(1);
    pieces.push_back(piece);
    // Ends because FillPiece takes at least one character off the remaining text on each call.
    while (!remaining.empty()) {
        piece = new Label;
        piece->SetName(pieceName());
        remaining = piece->FillPiece(*this, remaining, uint32_t(std::max(lineWidth, 0)), maximumHeight, 0, y);
        // Replaces the stretch FillPiece chose: a piece with a successor stretches over the rest
        // of its line, the last one does not.
        piece->SetHStretch(remaining.empty() ? 0 : 1);
        pieces.push_back(piece);
    }
}

// Makes this label the first line of the remaining text, with the source's font and colours, and
// returns what is left over.
std::u16string Label::FillPiece(const Label& source, const std::u16string& remaining, uint32_t width,
                                uint32_t maximumHeight, int32_t x, int32_t y)
{
    // A minimum size would keep the piece from being as narrow as the space left on the line.
    if (!IsMinimumSizeSetByUser() && (GetMinimumWidth() != 0 || GetMinimumHeight() != 0))
        SetMinimumSizeIfNotSetByUser(0, 0);
    textLayout.SetWordWrap(true);
    SetHStretch(0);
    SetVStretch(0);
    SetClampedWidth(width);
    SetClampedHeight(maximumHeight);

    std::vector<std::u16string> lines;
    if (const AbstractFont* const font = source.GetFont())
        AbstractFont::SplitTextInLines(lines, *font, remaining, width);
    // Without a font no line can be measured, so the whole remaining text goes into this piece.
    wideText = lines.empty() ? remaining : lines.front();
    // Taken before the line end is stripped, so that the stripped characters are skipped in the
    // rest as well. At least 1, so that an empty first line still makes progress.
    const std::size_t cut = std::max<std::size_t>(wideText.size(), 1);
    bool endsWithLineFeed = false;
    // The size test keeps an empty line from being indexed. For a first line "ab\r\n" cut is 4:
    // the label shows "ab" and the rest starts after the line feed.
    if (cut <= wideText.size() && wideText[cut - 1] == u'\n') {
        endsWithLineFeed = true;
        wideText.erase(cut - 1, 1);
        if (cut > 2 && wideText[cut - 2] == u'\r')
            wideText.erase(cut - 2, 1);
    }
    std::u16string rest = cut < remaining.size() ? remaining.substr(cut) : std::u16string();

    text = SYS::Unicode::ToUtf8(wideText);
    // Marks the text as the user's, so that XML text does not replace it and ResetToDefaults puts
    // it back. SetFont below does the same for the font.
    textSetByUser = true;
    SetHStretch(endsWithLineFeed ? 1 : 0);
    SetVStretch(0);
    SetFont(source.GetFont());
    CopyColors(source);
    if (!IsPositionSetByUser())
        SetPositionIfNotSetByUser(x, y);
    textLayout.SetText(wideText);
    PlaceText();
    return rest;
}

void Label::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    LuaMethods::Register(methods, "SetText", &Label::SetText);
    LuaMethods::Register(methods, "GetText", &Label::GetText);
    LuaMethods::RegisterRaw<Label>(methods, "Clear", &LabelClearLua);
    // Another name for GetText.
    LuaMethods::Register(methods, "Text", &Label::GetText);
    LuaMethods::Register(methods, "SetAlignment", &Label::SetAlignment);
    LuaMethods::RegisterRaw<Label>(methods, "SetFont", &LabelSetFontLua);
    LuaMethods::RegisterRaw<Label>(methods, "SetTextXOffset", &LabelSetTextXOffsetLua);
    LuaMethods::RegisterRaw<Label>(methods, "GetTextLength", &LabelGetTextLengthLua);
}

void Label::RegisterXMLProperties()
{
    // Keeps a second call from adding the properties again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using namespace Registration;
    LabelFactory& factory = *LabelFactory::Instance();
    using FontPolicy = GuiBasePropertyPolicy<
        Label, AbstractFont, &Label::SetFontIfNotSetByUser, &Label::GetFont, eFontKind,
        GuiBasePropertyStringPolicy<Label, AbstractFont, &Label::SetFontIfNotSetByUser, &Label::GetFont,
                                    LabelFontConversion>>;
    // These properties use the IfNotSetByUser setters, so a font, text or alignment already set by
    // code outlasts the XML value.
    factory.AddProperty<Label>("font", &FontPolicy::SetByXml, &FontPolicy::WriteToXml);
    using TextPolicy = GuiBasePropertyPolicy<Label, TranslatableStringTag, &Label::SetTextPropertyIfNotSetByUser,
                                             &Label::GetText, eStringKind>;
    factory.AddProperty<Label>("text", &TextPolicy::SetByXml, &TextPolicy::WriteToXml);
    using AlignmentPolicy = GuiBasePropertyPolicy<Label, AlignmentTag, &Label::SetAlignmentIfNotSetByUser,
                                                  &Label::GetAlignmentAsString, eSetKind>;
    factory.AddProperty<Label>("alignment", &AlignmentPolicy::SetByXml, &AlignmentPolicy::WriteToXml);
    using SizePolicy = GuiBasePropertyPolicy<Label, bool, &Label::SetUpdateSizeAfterText,
                                             &Label::GetUpdateSizeAfterText, eBoolKind>;
    factory.AddProperty<Label>("updateSizeAfterText", &SizePolicy::SetByXml, &SizePolicy::WriteToXml);
}

} // namespace GUI
