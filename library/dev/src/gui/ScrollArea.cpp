#include "library/dev/src/gui/ScrollArea.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LayoutGrid.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Slider.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/gui/Container.h"

namespace GUI {

namespace {

bool ReadBarPolicy(const std::string& text, ScrollArea::BarPolicy& policy)
{
    const XMLVocabulary& words = XMLVocabulary::Get();
    if (text == words.scrollBarAsNeeded)
        policy = ScrollArea::AsNeeded;
    else if (text == words.scrollBarAlwaysOn)
        policy = ScrollArea::AlwaysOn;
    else if (text == words.scrollBarAlwaysOff)
        policy = ScrollArea::AlwaysOff;
    else
        return false;
    return true;
}

int32_t ClampOffset(int32_t wanted, uint32_t content, uint32_t visible)
{
    const int64_t limit = int64_t(content) - int64_t(visible);
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(wanted, 0), limit));
}

int ScrollAreaSetOffsetLua(ScrollArea& area, lua_State* L)
{
    if (Slider* const vertical = area.GetVerticalSlider())
        vertical->SetValue(static_cast<float>(luaL_checknumber(L, 3)));
    if (Slider* const horizontal = area.GetHorizontalSlider())
        horizontal->SetValue(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

int ScrollAreaGetOffsetLua(ScrollArea& area, lua_State* L)
{
    area.RecomputeLayoutIfDirty();
    lua_pushnumber(L, area.GetOffsetX());
    lua_pushnumber(L, area.GetOffsetY());
    return 2;
}

int ScrollAreaGetVerticalSliderLua(ScrollArea& area, lua_State* L)
{
    area.RecomputeLayoutIfDirty();
    PushWidgetToLua(L, area.GetVerticalSlider());
    return 1;
}

int ScrollAreaGetHorizontalSliderLua(ScrollArea& area, lua_State* L)
{
    area.RecomputeLayoutIfDirty();
    PushWidgetToLua(L, area.GetHorizontalSlider());
    return 1;
}

int ScrollAreaScrollPageLua(ScrollArea& area, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "bad argument");
    const float pages = static_cast<float>(lua_tonumber(L, 2));
    if (Slider* const vertical = area.GetVerticalSlider()) {
        area.RecomputeLayoutIfDirty();
        vertical->SetValue(vertical->GetValue() + vertical->GetPageStep() * pages);
    }
    return 0;
}

} // namespace

ScrollArea::ScrollArea()
{
    grid = new LayoutGrid;
    SetScrollable(true);
    ConnectXYMouseButton(XMLVocabulary::Get().mouseWheelSignal,
                         [this](Widget*, int32_t, int32_t, int32_t amount) { OnMouseWheel(amount); });
}

// The outer container owns the grid and the bars.
ScrollArea::~ScrollArea()
{
    barConnections.clear();
    grid = nullptr;
}

void ScrollArea::PreReadProperties(ParsedXML* document, const XML::Element* element)
{
    Widget::PreReadProperties(document, element);
    if (!element)
        return;
    std::string text;
    if (element->GetAttribute("vbarpolicy", text))
        SetVerticalBarPolicy(text);
    if (element->GetAttribute("hbarpolicy", text))
        SetHorizontalBarPolicy(text);
}

void ScrollArea::SetVerticalBarPolicy(const std::string& text)
{
    ReadBarPolicy(text, verticalBarPolicy);
}

void ScrollArea::SetHorizontalBarPolicy(const std::string& text)
{
    BarPolicy policy = horizontalBarPolicy;
    if (ReadBarPolicy(text, policy))
        SetHorizontalBarPolicy(policy);
}

void ScrollArea::SetHorizontalBarPolicy(BarPolicy policy)
{
    horizontalBarPolicy = policy;
    if (verticalBarWidget)
        UpdateVerticalBar();
    if (horizontalBarWidget)
        UpdateHorizontalBar();
}

Slider* ScrollArea::FindSlider(Widget* root)
{
    return root ? root->Find<Slider>(".*") : nullptr;
}

void ScrollArea::DropBar(bool vertical)
{
    Widget*& barWidget = vertical ? verticalBarWidget : horizontalBarWidget;
    Widget* const old = barWidget;
    barWidget = nullptr;
    (vertical ? verticalSlider : horizontalSlider) = nullptr;
    // Leaves its container and the grid; a Lua table of it then refuses use.
    delete old;
}

bool ScrollArea::ReadBar(ParsedXML* context, const XML::Element* value, bool vertical)
{
    if ((vertical ? verticalBarPolicy : horizontalBarPolicy) == AlwaysOff) {
        DropBar(vertical);
        return false;
    }
    if (!context || !value || !value->IsNamed("widget"))
        return false;
    Widget* const made = context->PrivateCreateWidget(value, this);
    if (!made)
        return false;
    made->StyleApplied();
    made->CopyChangeCounter(*this);
    Slider* const slider = FindSlider(made);
    if (!slider) {
        DropBar(vertical);
        delete made;
        return false;
    }
    if (Slider* const old = vertical ? verticalSlider : horizontalSlider) {
        const float span = old->GetMaxValue() - old->GetMinValue();
        const float moved = old->GetValue() - old->GetMinValue();
        const float fraction = std::fabs(span) > 0.001f ? moved / span : moved;
        slider->SetValue(slider->GetMinValue() + (slider->GetMaxValue() - slider->GetMinValue()) * fraction);
        if (vertical)
            slider->SetStep(old->GetSingleStep());
    }
    DropBar(vertical);
    (vertical ? verticalBarWidget : horizontalBarWidget) = made;
    (vertical ? verticalSlider : horizontalSlider) = slider;
    if (vertical)
        grid->AddWidgetAt(made, 1, 0, 1, 0);
    else
        grid->AddWidgetAt(made, 0, 1, 0, 1);
    const XMLVocabulary& words = XMLVocabulary::Get();
    barConnections.emplace_back(slider->Connect(words.changedSignal, [this, vertical](Widget* sender) {
        if (vertical)
            OnVerticalSliderChanged(sender);
        else
            OnHorizontalSliderChanged(sender);
    }));
    // A bar or slider deleted from outside is forgotten.
    auto forget = [this, vertical](Widget* gone) {
        Widget*& barWidget = vertical ? verticalBarWidget : horizontalBarWidget;
        Slider*& barSlider = vertical ? verticalSlider : horizontalSlider;
        if (gone == barWidget)
            barWidget = nullptr;
        if (gone == barSlider || !barWidget)
            barSlider = nullptr;
    };
    barConnections.emplace_back(made->Connect(words.destroyedSignal, forget));
    if (slider != made)
        barConnections.emplace_back(slider->Connect(words.destroyedSignal, forget));
    return true;
}

bool ScrollArea::ReadVerticalBar(ParsedXML* context, ScrollArea* area, const XML::Element* value)
{
    return area && area->ReadBar(context, value, true);
}

bool ScrollArea::ReadHorizontalBar(ParsedXML* context, ScrollArea* area, const XML::Element* value)
{
    return area && area->ReadBar(context, value, false);
}

void ScrollArea::ApplyOffset(int32_t x, int32_t y)
{
    const WidgetRect visible = GetEffectiveGeometry();
    const int32_t clampedX = ClampOffset(x, contentWidth, visible.width);
    const int32_t clampedY = ClampOffset(y, contentHeight, visible.height);
    if (clampedX == offsetX && clampedY == offsetY)
        return;
    offsetX = clampedX;
    offsetY = clampedY;
    if (GetContentOffsetX() != -clampedX || GetContentOffsetY() != -clampedY)
        SetContentOffset(-clampedX, -clampedY);
    if (verticalBarWidget)
        UpdateVerticalBar();
    if (horizontalBarWidget)
        UpdateHorizontalBar();
    NotifyChanged();
}

void ScrollArea::UpdateBar(bool vertical)
{
    Slider* const slider = vertical ? verticalSlider : horizontalSlider;
    if (!slider)
        return;
    const WidgetRect geometry = GetEffectiveGeometry();
    const float content = static_cast<float>(vertical ? contentHeight : contentWidth);
    const uint32_t visible = vertical ? geometry.height : geometry.width;
    slider->SetMaxValue(content - static_cast<float>(visible));
    slider->SetPageStep(static_cast<float>(visible));
    Widget* const barWidget = vertical ? verticalBarWidget : horizontalBarWidget;
    if ((vertical ? verticalBarPolicy : horizontalBarPolicy) == AsNeeded && barWidget)
        barWidget->SetCollapsed((vertical ? contentHeight : contentWidth) <= visible);
}

void ScrollArea::UpdateVerticalBar()
{
    UpdateBar(true);
}

void ScrollArea::UpdateHorizontalBar()
{
    UpdateBar(false);
}

void ScrollArea::OnVerticalSliderChanged(Widget*)
{
    if (verticalSlider)
        ApplyOffset(offsetX, static_cast<int32_t>(std::lrint(verticalSlider->GetValue())));
}

void ScrollArea::OnHorizontalSliderChanged(Widget*)
{
    if (horizontalSlider)
        ApplyOffset(static_cast<int32_t>(std::lrint(horizontalSlider->GetValue())), offsetY);
}

void ScrollArea::OnMouseWheel(int32_t amount)
{
    if (verticalSlider)
        verticalSlider->OnMouseWheel(amount);
    else if (horizontalSlider)
        horizontalSlider->OnMouseWheel(amount);
}

void ScrollArea::ComputeWidth(uint32_t maximumWidth)
{
    Container::ComputeWidth(maximumWidth);
    contentWidth = GetGeometry().width;
    // Scrolling lets the area shrink; without a bar it grows to its content.
    if (horizontalBarPolicy != AlwaysOff)
        SetClampedWidth(GetMinimumWidth());
}

void ScrollArea::ComputeHeight(uint32_t maximumHeight)
{
    Container::ComputeHeight(maximumHeight);
    contentHeight = GetGeometry().height;
    if (verticalBarPolicy != AlwaysOff)
        SetClampedHeight(GetMinimumHeight());
}

void ScrollArea::SetWidthIfStretchable(uint32_t width)
{
    Widget::SetWidthIfStretchable(width);
    const uint32_t visible = GetGeometry().width;
    contentWidth = std::max(contentWidth, visible);
    SetClampedWidth(contentWidth);
    Container::SetWidthIfStretchable(contentWidth);
    SetClampedWidth(visible);
}

void ScrollArea::SetHeightIfStretchable(uint32_t height)
{
    Widget::SetHeightIfStretchable(height);
    const uint32_t visible = GetGeometry().height;
    contentHeight = std::max(contentHeight, visible);
    SetClampedHeight(contentHeight);
    Container::SetHeightIfStretchable(contentHeight);
    SetClampedHeight(visible);
}

void ScrollArea::FinishLayout()
{
    Container::FinishLayout();
}

// The content is not told: only the bars follow the new sizes.
void ScrollArea::LayoutRecomputed()
{
    if (verticalBarWidget)
        UpdateVerticalBar();
    if (horizontalBarWidget)
        UpdateHorizontalBar();
}

void ScrollArea::SetParent(Widget* value)
{
    Widget::SetParent(value);
    // The outer container deletes the grid before its children.
    if (grid && Layout::IsLive(grid))
        grid->SetOwner(value);
}

// Through the factory's register: the bars are made again, keeping their
// place; the content and the layout are not re-styled.
void ScrollArea::ApplyStyleLayers()
{
    Widget::ApplyStyleLayers();
    if (horizontalBarWidget)
        horizontalBarWidget->ApplyStyleLayers();
    if (verticalBarWidget)
        verticalBarWidget->ApplyStyleLayers();
}

// The hardware viewport only when the scrolled content does not fit.
void ScrollArea::Draw()
{
    const WidgetRect own = GetGlobalRect();
    const WidgetRect effective = GetEffectiveGeometry();
    const WidgetRect viewport{own.x, own.y, effective.width, effective.height};
    const WidgetRect clip{own.x + GetContentOffsetX(), own.y + GetContentOffsetY(), effective.width,
                          effective.height};
    const WidgetRect bounds = ComputeChildrenScreenBounds();
    const bool inside = bounds.x >= viewport.x && bounds.y >= viewport.y &&
                        int64_t(bounds.x) + bounds.width <= int64_t(viewport.x) + viewport.width &&
                        int64_t(bounds.y) + bounds.height <= int64_t(viewport.y) + viewport.height;
    RenderChildren(clip, viewport, !inside);
}

void ScrollArea::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    Container::RegisterClassLuaMethods(methods);
    LuaMethods::RegisterRaw<ScrollArea>(methods, "SetOffset", &ScrollAreaSetOffsetLua);
    LuaMethods::RegisterRaw<ScrollArea>(methods, "GetOffset", &ScrollAreaGetOffsetLua);
    LuaMethods::RegisterRaw<ScrollArea>(methods, "GetVerticalSlider", &ScrollAreaGetVerticalSliderLua);
    LuaMethods::RegisterRaw<ScrollArea>(methods, "GetHorizontalSlider", &ScrollAreaGetHorizontalSliderLua);
    LuaMethods::RegisterRaw<ScrollArea>(methods, "ScrollPage", &ScrollAreaScrollPageLua);
}

ScrollAreaFactory* ScrollAreaFactory::Instance()
{
    ContainerRegister* const base = ContainerRegister::Instance();
    static ScrollAreaFactory* built = nullptr;
    if (!built) {
        built = new ScrollAreaFactory(base);
        built->SetName(XMLVocabulary::Get().qScrollArea);
        built->AddProperty<ScrollArea>("vbar", &ScrollArea::ReadVerticalBar, nullptr);
        built->AddProperty<ScrollArea>("hbar", &ScrollArea::ReadHorizontalBar, nullptr);
    }
    built->EnterIntoWidgetRegister();
    if (WidgetRegister* const classes = WidgetRegister::PeekInstance())
        classes->RegisterFactory(built->GetName(), static_cast<XMLAbstractFactory<Widget>*>(built));
    return built;
}

Widget* ScrollAreaFactory::Create(ParsedXML* context, Container* parent, const XML::Element* element)
{
    if (!element)
        return nullptr;
    Container* const outer = new Container;
    if (parent)
        outer->SetParent(parent);
    outer->SetDocument(context);
    StyleNewContainer(context, outer);

    ScrollArea* const area = new ScrollArea;
    area->SetParent(outer);
    area->SetDocument(context);
    area->SetStyleApplier(new ObjectStyleApplier<ScrollArea, ScrollAreaFactory>(area, this));
    area->PreReadProperties(context, element);
    area->SetElement(element);
    if (implementation::AbstractStyle* const category = area->GetStyleCategory())
        category->Apply(context, area);
    if (implementation::AbstractStyle* const style = area->GetStyle())
        style->Apply(context, area);
    ReadProperties(context, area, element);
    ContainerFactory::ReadChildren(context, *area, *element);

    outer->SetHStretch(area->GetHStretch());
    outer->SetVStretch(area->GetVStretch());
    outer->SetLayout(area->GetGrid());
    area->GetGrid()->AddWidgetAt(area, 0, 0, 0, 0);
    return outer;
}

} // namespace GUI
