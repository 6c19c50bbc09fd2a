/*
 * Connects widgets to the tree of layouts that sizes and positions them, and holds the state
 * layouts share: margins, spacing, stretch, style and owner. A layout measures an item first and
 * then hands it a slot; a widget item passes both steps to its widget and reports the size really
 * used. Attaching runs downwards: a layout takes over its parent's owner, then its widget items
 * move their widgets into that owner's container. Widget and item point at each other, so a change
 * to the link has to treat both ends.
 */
#include "library/dev/src/gui/Layout.h"

#include <algorithm>
#include <climits>
#include <set>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LayoutRegister.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/xml/Document.h"

namespace GUI {

namespace {

constexpr int32_t kLayoutStretchLimit = 255;

// The unsigned comparison reads -1 as 4294967295, so negative values land on the upper limit and
// not on 0: -1 and 300 both give 255, 40 stays 40.
int32_t ClampLayoutStretch(int32_t value)
{
    return static_cast<uint32_t>(value) > static_cast<uint32_t>(kLayoutStretchLimit) ? kLayoutStretchLimit : value;
}

unsigned AddressForLog(const void* pointer)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

// Container::Insert and Remove drop the widget's layout item; the item
// keeps its link across the move.
void MoveWidgetKeepingItem(LayoutWidgetItem* item, Widget* widget, Container& target, bool relayout)
{
    const bool linked = widget->GetLayoutItem() == item;
    // With the link lifted, the container finds no item to drop while the widget changes parents.
    if (linked)
        widget->ForgetLayoutItem(item);
    if (relayout) {
        target.Insert(widget);
    } else {
        if (widget->GetParent() && widget->GetParent() != &target)
            widget->DetachFromParent();
        target.InsertAt(target.GetNumberOfChildren(), widget);
    }
    if (linked)
        widget->SetLayoutItem(item);
}

// Plain addresses, compared only; the layouts are deleted explicitly.
std::set<const LayoutItem*>& LiveLayouts()
{
    // Allocated once and never freed, so a layout destroyed during program exit can still erase
    // itself from the set.
    static std::set<const LayoutItem*>* const live = new std::set<const LayoutItem*>;
    return *live;
}

} // namespace

// ---------------------------------------------------------------------------
// LayoutWidgetItem

LayoutWidgetItem::LayoutWidgetItem(Widget* value)
{
    SetWidget(value);
}

LayoutWidgetItem::~LayoutWidgetItem()
{
    if (widget) {
        SYS_LOG_DEBUG(logger, "Layout_ABC", "Deleted layout item with widget named '%s' with pointer=0x%x",
                      widget->GetName().c_str(), AddressForLog(this));
        // The widget outlives its item, so its link must not dangle; a link that already names
        // another item is left alone.
        if (widget->GetLayoutItem() == this)
            widget->SetLayoutItem(nullptr);
        widget = nullptr;
    } else {
        SYS_LOG_DEBUG(logger, "Layout_ABC", "Deleted layout item without widget with pointer=0x%x",
                      AddressForLog(this));
    }
    SetParentLayout(nullptr);
}

// Null just unlinks the old widget. Otherwise the item that held the new widget forgets it before
// the link is made, so that two items do not both place it. If this item already sits in a layout
// with an owner container, the widget moves there.
void LayoutWidgetItem::SetWidget(Widget* value)
{
    if (widget && widget->GetLayoutItem() == this)
        widget->SetLayoutItem(nullptr);
    widget = value;
    if (!widget)
        return;
    SetDocument(widget->GetDocument());
    if (LayoutWidgetItem* const previous = widget->GetLayoutItem(); previous && previous != this)
        previous->ForgetWidget(widget);
    widget->SetLayoutItem(this);
    if (Container* const owner = GetOwnerContainer())
        MoveWidgetKeepingItem(this, widget, *owner, true);
}

Container* LayoutWidgetItem::GetOwnerContainer() const
{
    const Layout* const layout = GetLayout();
    return layout ? layout->GetOwnerContainer() : nullptr;
}

// Does nothing if the widget has another parent by now. The link is lifted around Remove, so the
// item keeps its widget and can be attached to a layout again.
void LayoutWidgetItem::DetachFromOwner(Layout& layout)
{
    Container* const owner = layout.GetOwnerContainer();
    if (!owner || !widget || widget->GetParent() != owner)
        return;
    const bool linked = widget->GetLayoutItem() == this;
    if (linked)
        widget->ForgetLayoutItem(this);
    owner->Remove(widget);
    if (linked)
        widget->SetLayoutItem(this);
}

void LayoutWidgetItem::Animate(float seconds)
{
    if (widget)
        widget->Animate(seconds);
}

int32_t LayoutWidgetItem::GetHorizontalStretch() const
{
    return !widget || IsCollapsed() ? 0 : static_cast<int32_t>(widget->GetHStretch());
}

int32_t LayoutWidgetItem::GetVerticalStretch() const
{
    return !widget || IsCollapsed() ? 0 : static_cast<int32_t>(widget->GetVStretch());
}

int32_t LayoutWidgetItem::ComputeWidth(int32_t available)
{
    // Clearing the width first makes a missing or collapsed widget leave 0 instead of the size
    // from an earlier pass. The height stays, as ComputeHeight measures it separately.
    SetMeasuredSize(0, GetMeasuredHeight());
    if (!widget || IsCollapsed())
        return 0;
    widget->ComputeWidth(static_cast<uint32_t>(available));
    const int32_t width = static_cast<int32_t>(widget->GetEffectiveGeometry().width);
    SetMeasuredSize(width, GetMeasuredHeight());
    return width;
}

int32_t LayoutWidgetItem::ComputeHeight(int32_t available)
{
    SetMeasuredSize(GetMeasuredWidth(), 0);
    if (!widget || IsCollapsed())
        return 0;
    widget->ComputeHeight(static_cast<uint32_t>(available));
    const int32_t height = static_cast<int32_t>(widget->GetEffectiveGeometry().height);
    SetMeasuredSize(GetMeasuredWidth(), height);
    return height;
}

// Lets the widget divide itself and wraps each piece in an item that names this one as its source,
// by which ReleaseIfCutFrom later recognises it. The pieces get the same parent layout, but they
// are only returned in the vector, not entered in the parent's item list.
void LayoutWidgetItem::Cut(int32_t lineOrigin, int32_t position, int32_t top, int32_t lineWidth,
                           std::vector<LayoutItem*>& pieces)
{
    if (!widget)
        return;
    std::vector<Widget*> pieceWidgets;
    widget->Divide(lineOrigin, position, top, lineWidth, pieceWidgets);
    for (Widget* const piece : pieceWidgets) {
        LayoutWidgetCutItem* const item = new LayoutWidgetCutItem(piece, this);
        item->SetDocument(piece ? piece->GetDocument() : nullptr);
        if (LayoutItem* const parent = GetParentLayout())
            item->AttachToLayoutWithoutRecompute(parent);
        pieces.push_back(item);
    }
}

bool LayoutWidgetItem::IsCuttable() const
{
    return widget && widget->CanBeDivided();
}

void LayoutWidgetItem::SetItemVisible(bool visible)
{
    if (widget)
        widget->SetVisibility(visible);
}

// Both ends of the link are cleared before the removal, so the container finds no item to drop;
// the item lives on without a widget.
void LayoutWidgetItem::ReleaseWidget()
{
    Widget* const released = widget;
    widget = nullptr;
    if (!released)
        return;
    if (released->GetLayoutItem() == this)
        released->ForgetLayoutItem(this);
    if (Container* const container = released->GetParentContainer())
        container->Remove(released);
}

bool LayoutWidgetItem::ReleaseIfCutFrom(LayoutItem* piece)
{
    if (!piece || piece->GetCutSource() != this)
        return false;
    piece->ReleaseWidget();
    return true;
}

namespace {

// A place and an alignment offset from a hostile file can leave int32.
int32_t ItemPositionSum(int32_t position, int32_t offset)
{
    // The 64-bit sum cannot overflow: 2147483600 + 100 gives 2147483647, not a negative position.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(position) + offset, INT32_MIN, INT32_MAX));
}

} // namespace

// Offers the slot to the widget, then aligns the width it settled on within that slot: a fixed
// widget of 60 in a slot of 100 leaves 40 to the alignment. Returns the width used, also for a
// widget whose position the user has set and which therefore is not moved.
int32_t LayoutWidgetItem::SetHorizontalGeometry(int32_t x, int32_t width)
{
    if (!widget || IsCollapsed())
        return 0;
    widget->SetWidthIfStretchable(static_cast<uint32_t>(std::max(width, 0)));
    const WidgetRect rect = widget->GetEffectiveGeometry();
    const int32_t used = static_cast<int32_t>(rect.width);
    if (widget->IsPositionSetByUser())
        return used;
    // The y coordinate is passed back unchanged, because the vertical pass sets it on its own.
    widget->SetPositionIfNotSetByUser(ItemPositionSum(x, GetHorizontalOffset(width, used)), widget->GetGeometry().y);
    return used;
}

int32_t LayoutWidgetItem::SetVerticalGeometry(int32_t y, int32_t height)
{
    if (!widget || IsCollapsed())
        return 0;
    widget->SetHeightIfStretchable(static_cast<uint32_t>(std::max(height, 0)));
    const WidgetRect rect = widget->GetEffectiveGeometry();
    const int32_t used = static_cast<int32_t>(rect.height);
    if (widget->IsPositionSetByUser())
        return used;
    widget->SetPositionIfNotSetByUser(widget->GetGeometry().x, ItemPositionSum(y, GetVerticalOffset(height, used)));
    return used;
}

// An item without a widget does not count as collapsed, so methods that need the widget test for
// both.
bool LayoutWidgetItem::IsCollapsed() const
{
    return widget && widget->IsSelfCollapsed();
}

void LayoutWidgetItem::ResetProperties()
{
    LayoutItem::ResetProperties();
    if (widget)
        widget->ResetToDefaults();
}

void LayoutWidgetItem::ApplyProperties()
{
    if (widget)
        widget->ApplyStyleLayers();
}

// The reset comes first, so that values from an earlier style do not linger when the new one omits
// them.
void LayoutWidgetItem::ReloadProperties()
{
    if (!widget)
        return;
    ResetProperties();
    ApplyProperties();
}

// The parent has to be set first, since GetOwnerContainer finds the container through the layout.
void LayoutWidgetItem::AttachToLayout(LayoutItem* layout)
{
    SetParentLayout(layout);
    if (widget)
        if (Container* const owner = GetOwnerContainer())
            MoveWidgetKeepingItem(this, widget, *owner, true);
}

void LayoutWidgetItem::AttachToLayoutWithoutRecompute(LayoutItem* layout)
{
    SetParentLayout(layout);
    if (widget)
        if (Container* const owner = GetOwnerContainer())
            MoveWidgetKeepingItem(this, widget, *owner, false);
}

// ---------------------------------------------------------------------------
// LayoutSpacerItem

void LayoutSpacerItem::SetStretch(int32_t value)
{
    stretch = ClampLayoutStretch(value);
}

// Earlier results are cleared first, so an element without these attributes ends up with no style.
// A name that is empty or cannot be found is logged and leaves null, and reading continues.
void LayoutSpacerItem::PreReadProperties(ParsedXML* document, const XML::Element* element)
{
    style = nullptr;
    styleCategory = nullptr;
    if (!element)
        return;
    const std::string path = document ? document->GetFileName() : std::string();
    std::string value;
    if (element->GetAttribute("styleName", value)) {
        style = document && !value.empty() ? document->FindStyle(value) : nullptr;
        if (!style) {
            SYS_LOG_ERROR(logger, "Layout_ABC", "Spacer; path=%s: Cannot find style \"%s\"; check the styleName",
                          path.c_str(), value.c_str());
            SYS_LOG_ERROR(logger, "Layout_ABC", "corresponding XML element: %s", element->GetXml().c_str());
        }
    }
    if (element->GetAttribute("styleCategory", value)) {
        styleCategory = document && !value.empty() ? document->FindStyleCategory(value) : nullptr;
        if (!styleCategory) {
            SYS_LOG_ERROR(logger, "Layout_ABC", "Spacer; path=%s: Cannot find style category \"%s\"", path.c_str(),
                          value.c_str());
            SYS_LOG_ERROR(logger, "Layout_ABC", "corresponding XML element: %s", element->GetXml().c_str());
        }
    }
}

// ---------------------------------------------------------------------------
// Layout

Layout::Layout()
{
    EnterLive(this);
}

Layout::~Layout()
{
    LeaveLive(this);
    owner = nullptr;
    SetParentLayout(nullptr);
}

void Layout::EnterLive(const LayoutItem* layout)
{
    LiveLayouts().insert(layout);
}

void Layout::LeaveLive(const LayoutItem* layout)
{
    LiveLayouts().erase(layout);
}

// Compares the address without reading through it, so a parent link that has outlived its layout
// can be checked here before it is used.
bool Layout::IsLive(const LayoutItem* item)
{
    return item && LiveLayouts().count(item) != 0;
}

void Layout::Animate(float seconds)
{
    for (uint32_t i = 0; i < GetSize(); ++i)
        if (LayoutItem* const item = GetItem(i))
            item->Animate(seconds);
}

void Layout::LoadItems(ParsedXML& document, Widget* itemOwner, const XML::Element* element)
{
    ReadItems(document, itemOwner, element);
}

// Writes these fields directly and not through the setters, which would mark the owner dirty for
// each changed value.
void Layout::ResetProperties()
{
    LayoutItem::ResetProperties();
    leftMargin = 0;
    rightMargin = 0;
    topMargin = 0;
    bottomMargin = 0;
    spacing = 0;
    horizontalStretch = 0;
    verticalStretch = 0;
}

void Layout::ApplyProperties()
{
    ApplyOwnProperties();
}

// The order sets the precedence: the style runs after its category, and ApplyOwnPropertiesThrough
// reads the element last, so the most specific source has the final word.
void Layout::ApplyCategoryAndStyle()
{
    ParsedXML* const document = GetDocument();
    if (styleCategory)
        styleCategory->Apply(document, this);
    if (style)
        style->Apply(document, this);
}

void Layout::ApplyOwnProperties()
{
    ApplyOwnPropertiesThrough(*LayoutXMLRegister::Instance(), this);
}

// The owner must be known before the items are attached, because widget items ask this layout for
// the container to move into. Nested layouts repeat the step for their own items. A parent that is
// not a Layout leaves the owner unchanged.
void Layout::AttachToLayout(LayoutItem* layout)
{
    SetParentLayout(layout);
    if (Layout* const parent = dynamic_cast<Layout*>(layout))
        owner = parent->GetOwner();
    for (uint32_t i = 0; i < GetSize(); ++i)
        if (LayoutItem* const item = GetItem(i))
            item->AttachToLayout(this);
}

// Takes over the owner for this layout alone; unlike in AttachToLayout, the items are not visited.
void Layout::AttachToLayoutWithoutRecompute(LayoutItem* layout)
{
    SetParentLayout(layout);
    if (Layout* const parent = dynamic_cast<Layout*>(layout))
        owner = parent->GetOwner();
}

void Layout::AddItemFromXml(LayoutItem* item, const XML::Element*)
{
    AddItemWithoutRecompute(item);
}

Container* Layout::GetOwnerContainer() const
{
    return dynamic_cast<Container*>(owner);
}

// Attaching the layout to itself makes the lookup in AttachToLayout yield the owner just set, and
// the pass over the items then moves their widgets into the new container.
void Layout::SetOwnerAndAttach(Widget* value)
{
    owner = value;
    AttachToLayout(this);
}

void Layout::MarkOwnerDirty() const
{
    MarkWidgetLayoutDirty(owner);
}

// An unchanged value returns early to spare the owner a needless relayout; the other setters do
// the same.
void Layout::SetLeftMargin(int32_t value)
{
    if (leftMargin == value)
        return;
    leftMargin = value;
    MarkOwnerDirty();
}

void Layout::SetRightMargin(int32_t value)
{
    if (rightMargin == value)
        return;
    rightMargin = value;
    MarkOwnerDirty();
}

void Layout::SetTopMargin(int32_t value)
{
    if (topMargin == value)
        return;
    topMargin = value;
    MarkOwnerDirty();
}

void Layout::SetBottomMargin(int32_t value)
{
    if (bottomMargin == value)
        return;
    bottomMargin = value;
    MarkOwnerDirty();
}

void Layout::SetMargin(int32_t value)
{
    SetLeftMargin(value);
    SetRightMargin(value);
    SetTopMargin(value);
    SetBottomMargin(value);
}

void Layout::SetSpacing(int32_t value)
{
    if (spacing == value)
        return;
    spacing = value;
    MarkOwnerDirty();
}

// Clamping comes before the comparison: with 255 stored, a request for 300 counts as unchanged and
// marks nothing.
void Layout::SetHorizontalStretch(int32_t value)
{
    value = ClampLayoutStretch(value);
    if (horizontalStretch == value)
        return;
    horizontalStretch = value;
    MarkOwnerDirty();
}

void Layout::SetVerticalStretch(int32_t value)
{
    value = ClampLayoutStretch(value);
    if (verticalStretch == value)
        return;
    verticalStretch = value;
    MarkOwnerDirty();
}

void Layout::PreReadProperties(ParsedXML* document, const XML::Element* element)
{
    style = nullptr;
    styleCategory = nullptr;
    styleName.clear();
    styleCategoryName.clear();
    if (!element)
        return;
    const std::string path = document ? document->GetFileName() : std::string();
    std::string value;
    if (element->GetAttribute("styleName", value)) {
        // Stored before the lookup, so GetStyleName still tells what the element asked for when no
        // such style exists.
        styleName = value;
        style = document && !value.empty() ? document->FindStyle(value) : nullptr;
        if (!style) {
            SYS_LOG_ERROR(logger, "Layout_ABC", "Layout; path %s: Cannot find style \"%s\"; check the styleName",
                          path.c_str(), value.c_str());
            SYS_LOG_ERROR(logger, "Layout_ABC", "corresponding XML element: %s", element->GetXml().c_str());
        }
    }
    if (element->GetAttribute("styleCategory", value)) {
        styleCategoryName = value;
        styleCategory = document && !value.empty() ? document->FindStyleCategory(value) : nullptr;
        if (!styleCategory) {
            SYS_LOG_ERROR(logger, "Layout_ABC", "Layout; path: %s: Cannot find style category \"%s\"", path.c_str(),
                          value.c_str());
            SYS_LOG_ERROR(logger, "Layout_ABC", "corresponding XML element: %s", element->GetXml().c_str());
        }
    }
}

} // namespace GUI
