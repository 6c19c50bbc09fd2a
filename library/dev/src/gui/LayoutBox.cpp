/*
 * Arranges items one after another in a row or column, and deletes the items still in the list at
 * the end. One algorithm serves both directions: the Axis argument picks an item's width or height
 * calls, and mainAxis decides whether items are lined up along that axis or all get the same span.
 * Measuring must come before placing, because PlaceMainAxis compares its room with the
 * neededMainSize that MeasureMainAxis stored. Too little room shortens the later items; spare room
 * goes to items with stretch or, if there are none, to alignment.
 */
#include "library/dev/src/gui/LayoutBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/xml/Document.h"

namespace GUI {

namespace {

// Sums and differences of outside values (margins, spacing) are taken in
// 64 bits and brought back into range rather than wrapped.
int32_t SaturateBoxSize(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A negative size counts as a huge one, so -1 is greater than 100. A negative available size
// therefore never starts the second pass in MeasureMainAxis.
bool BoxSizeUnsignedGreater(int64_t left, int64_t right)
{
    return static_cast<uint32_t>(SaturateBoxSize(left)) > static_cast<uint32_t>(SaturateBoxSize(right));
}

} // namespace

// ---------------------------------------------------------------------------
// LinearLayout

LinearLayout::~LinearLayout()
{
    while (!items.empty()) {
        // The item leaves the list before its deletion, so code running during the delete does not
        // meet a dangling entry.
        LayoutItem* const item = items.back();
        items.pop_back();
        delete item;
    }
}

// The layout takes ownership, and the destructor deletes every entry, so an item must not be added
// twice. Null is ignored.
void LinearLayout::AddItem(LayoutItem* item)
{
    if (!item)
        return;
    item->AttachToLayout(this);
    MarkOwnerDirty();
    items.push_back(item);
}

void LinearLayout::AddItemWithoutRecompute(LayoutItem* item)
{
    if (!item)
        return;
    item->AttachToLayoutWithoutRecompute(this);
    items.push_back(item);
}

void LinearLayout::InsertItemAt(uint32_t index, LayoutItem* item)
{
    if (!item)
        return;
    item->AttachToLayout(this);
    MarkOwnerDirty();
    const std::size_t at = std::min<std::size_t>(index, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
}

void LinearLayout::RemoveItem(LayoutItem* item)
{
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    MarkOwnerDirty();
}

// The index counts in the list without the item: moving A to 1 in A, B, C leaves B, C and then
// gives B, A, C. An item not yet in the list is inserted.
void LinearLayout::MoveItem(LayoutItem* item, uint32_t index)
{
    RemoveItem(item);
    InsertItemAt(index, item);
}

void LinearLayout::ReadItems(ParsedXML& document, Widget* itemOwner, const XML::Element* layoutElement)
{
    if (!layoutElement)
        return;
    Container* const container = dynamic_cast<Container*>(itemOwner);
    for (const XML::Element* child = layoutElement->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->IsNamed("item"))
            document.CreateLayoutItem(child, this, container);
}

void LinearLayout::ResetProperties()
{
    Layout::ResetProperties();
    for (LayoutItem* const item : items)
        item->ResetProperties();
}

void LinearLayout::ApplyProperties()
{
    ApplyOwnProperties();
    for (LayoutItem* const item : items)
        item->ApplyProperties();
}

void LinearLayout::ReloadProperties()
{
    ResetProperties();
    ApplyOwnProperties();
    // A reloading widget may leave its layout; walk a copy.
    const std::vector<LayoutItem*> copy = items;
    // An item that an earlier reload took out of the list may be gone, so the address is looked up
    // before it is used.
    for (LayoutItem* const item : copy)
        if (std::find(items.begin(), items.end(), item) != items.end())
            item->ReloadProperties();
}

// ---------------------------------------------------------------------------
// LayoutBox

void LayoutBox::ResetProperties()
{
    // Calling the Layout version leaves the items out of this reset. The needed size is 0 until
    // MeasureMainAxis runs again, so placing must wait for a new measurement.
    Layout::ResetProperties();
    neededMainSize = 0;
}

void LayoutBox::ApplyProperties()
{
    ApplyOwnProperties();
}

void LayoutBox::AddWidget(Widget* widget)
{
    AddItem(new LayoutWidgetItem(widget));
}

void LayoutBox::AddWidgetWithoutRecompute(Widget* widget)
{
    AddItemWithoutRecompute(new LayoutWidgetItem(widget));
}

int32_t LayoutBox::Measure(LayoutItem& item, Axis axis, int32_t available)
{
    return axis == Axis::eHorizontal ? item.ComputeWidth(available) : item.ComputeHeight(available);
}

int32_t LayoutBox::Place(LayoutItem& item, Axis axis, int32_t position, int32_t size)
{
    return axis == Axis::eHorizontal ? item.SetHorizontalGeometry(position, size)
                                     : item.SetVerticalGeometry(position, size);
}

int32_t LayoutBox::MeasuredSize(const LayoutItem& item, Axis axis)
{
    return axis == Axis::eHorizontal ? item.GetMeasuredWidth() : item.GetMeasuredHeight();
}

int32_t LayoutBox::Stretch(const LayoutItem& item, Axis axis)
{
    return axis == Axis::eHorizontal ? item.GetHorizontalStretch() : item.GetVerticalStretch();
}

// Two visible items with spacing 10, no margins and 100 available are both offered 90. If they
// take 70 and 50, the box needs 130, which is 30 too much, so a second pass offers them 40 and 20;
// if they accept, the result is 70. An empty box needs 0, without its margins.
int32_t LayoutBox::MeasureMainAxis(Axis axis, int32_t available)
{
    const std::vector<LayoutItem*>& items = GetItems();
    if (items.empty())
        return 0;
    int64_t visible = 0;
    for (const LayoutItem* const item : items)
        if (!item->IsCollapsed())
            ++visible;
    int64_t overhead = int64_t(GetMainStartMargin()) + GetMainEndMargin();
    if (visible > 0)
        overhead += (visible - 1) * GetSpacing();
    overhead = std::max<int64_t>(SaturateBoxSize(overhead), 0);

    std::vector<int32_t> sizes(items.size(), 0);
    int64_t sum = 0;
    const int32_t offered = SaturateBoxSize(int64_t(available) - overhead);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i]->IsCollapsed())
            continue;
        sizes[i] = Measure(*items[i], axis, offered);
        sum += sizes[i];
    }
    int64_t needed = std::max<int64_t>(sum, 0) + overhead;
    if (BoxSizeUnsignedGreater(needed, available)) {
        // Every item is asked to give up the whole deficit.
        const int64_t deficit = needed - available;
        sum = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // An item no larger than the deficit is offered 0. Items may answer with more than
            // offered, so the new sum can still exceed the available size.
            const int32_t again =
                BoxSizeUnsignedGreater(sizes[i], deficit) ? SaturateBoxSize(int64_t(sizes[i]) - deficit) : 0;
            sum += Measure(*items[i], axis, again);
        }
        needed = std::max<int64_t>(sum, 0) + overhead;
    }
    neededMainSize = SaturateBoxSize(needed);
    return neededMainSize;
}

// The largest item decides: sizes 40 and 60 with cross margins of 5 and 5 give 70. Items are
// offered the full available size, and the margins are added afterwards.
int32_t LayoutBox::MeasureCrossAxis(Axis axis, int32_t available)
{
    const std::vector<LayoutItem*>& items = GetItems();
    if (items.empty())
        return 0;
    uint32_t largest = 0;
    for (LayoutItem* const item : items)
        largest = std::max(largest, static_cast<uint32_t>(Measure(*item, axis, available)));
    const int64_t margins = std::max<int64_t>(int64_t(GetCrossStartMargin()) + GetCrossEndMargin(), 0);
    return SaturateBoxSize(int64_t(static_cast<int32_t>(largest)) + margins);
}

int32_t LayoutBox::PlaceCrossAxis(Axis axis, int32_t position, int32_t size)
{
    const std::vector<LayoutItem*>& items = GetItems();
    if (items.empty())
        return size;
    const int32_t inner =
        SaturateBoxSize(std::max<int64_t>(int64_t(size) - GetCrossStartMargin() - GetCrossEndMargin(), 0));
    const int32_t start = SaturateBoxSize(int64_t(position) + GetCrossStartMargin());
    // The copy keeps the loop valid if placing a widget changes the item list.
    const std::vector<LayoutItem*> copy = items;
    for (LayoutItem* const item : copy)
        Place(*item, axis, start, inner);
    return size;
}

// Offers items their measured sizes and shortens those that would run past the end: without
// margins and spacing, sizes of 70 and 50 in a room of 100 become 70 and 30. The cursor advances
// by the size an item really used.
void LayoutBox::PlaceSequentially(Axis axis, int32_t start, int32_t size)
{
    const int64_t startMargin = GetMainStartMargin();
    int64_t cursor = int64_t(start) + startMargin;
    int64_t extent = 0;
    const std::vector<LayoutItem*> copy = GetItems();
    for (LayoutItem* const item : copy) {
        if (item->IsCollapsed())
            continue;
        int64_t wanted = MeasuredSize(*item, axis);
        int32_t placed = 0;
        // A measured size of 0 needs no placing, but its spacing still applies, as it did when
        // measuring.
        if (wanted != 0) {
            if (BoxSizeUnsignedGreater(startMargin + wanted + extent, size))
                wanted = BoxSizeUnsignedGreater(size, startMargin + extent) ? int64_t(size) - extent - startMargin : 0;
            placed = Place(*item, axis, SaturateBoxSize(cursor), SaturateBoxSize(wanted));
        }
        extent = cursor + placed - start;
        cursor += int64_t(placed) + GetSpacing();
    }
}

// Finds the room that one unit of stretch is worth. Sizes 100 and 20, both with stretch 1, need
// 120; in a room of 180 the spare 60 and both sizes form a pool of 180, so the unit is 90. The
// first item already exceeds 90 and drops out, which leaves 60 + 20 = 80 for the second. The final
// sizes are 100 and 80.
float LayoutBox::ComputeStretchUnit(Axis axis, int32_t size) const
{
    const int64_t extra = int64_t(size) - neededMainSize;
    if (extra <= 0)
        return 0.0f;
    const std::vector<LayoutItem*>& items = GetItems();
    int64_t pool = extra;
    uint32_t total = 0;
    for (const LayoutItem* const item : items) {
        const int32_t stretch = Stretch(*item, axis);
        if (stretch >= 1) {
            pool += MeasuredSize(*item, axis);
            total += static_cast<uint32_t>(stretch);
        }
    }
    if (total == 0)
        return 0.0f;
    float unit = static_cast<float>(pool) / static_cast<float>(total);
    // Items whose size exceeds their share drop out until none does.
    for (;;) {
        // Another pass follows only if the total fell, that is, if an item dropped out, so the
        // loop is bound to end.
        const uint32_t previous = total;
        total = 0;
        pool = extra;
        for (const LayoutItem* const item : items) {
            const int32_t stretch = Stretch(*item, axis);
            if (stretch == 0)
                continue;
            const int32_t measured = MeasuredSize(*item, axis);
            if (static_cast<float>(stretch) * unit > static_cast<float>(measured)) {
                total += static_cast<uint32_t>(stretch);
                pool += measured;
            }
        }
        // With no item left to share the pool, the last unit stands, which avoids dividing by 0.
        if (total == 0)
            return unit;
        unit = static_cast<float>(pool) / static_cast<float>(total);
        if (total >= previous)
            return unit;
    }
}

int32_t LayoutBox::PlaceMainAxis(Axis axis, int32_t position, int32_t size)
{
    const std::vector<LayoutItem*>& items = GetItems();
    if (items.empty())
        return size;
    if (!BoxSizeUnsignedGreater(size, neededMainSize)) {
        PlaceSequentially(axis, position, size);
        return size;
    }
    int64_t totalStretch = 0;
    for (const LayoutItem* const item : items)
        totalStretch += Stretch(*item, axis);
    if (totalStretch == 0) {
        // The items move as one block: a need of 60 in a room of 100 leaves 40 for the alignment.
        const int32_t offset = axis == Axis::eHorizontal ? GetHorizontalOffset(size, neededMainSize)
                                                         : GetVerticalOffset(size, neededMainSize);
        PlaceSequentially(axis, SaturateBoxSize(int64_t(position) + offset), size);
        return size;
    }
    const float unit = ComputeStretchUnit(axis, size);
    int64_t cursor = int64_t(position) + GetMainStartMargin();
    const std::vector<LayoutItem*> copy = items;
    for (LayoutItem* const item : copy) {
        if (item->IsCollapsed())
            continue;
        const float product = static_cast<float>(Stretch(*item, axis)) * unit;
        // The limit is tested before the cast because converting a float too large for uint32_t is
        // undefined. Rounding down keeps the shares within the pool.
        const uint32_t share = product >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(std::floor(product));
        // The measured size is the lower bound; an item without stretch has a share of 0 and keeps
        // its measured size.
        const uint32_t given = std::max(static_cast<uint32_t>(MeasuredSize(*item, axis)), share);
        const int32_t givenSize = SaturateBoxSize(static_cast<int32_t>(given));
        if (givenSize > 0)
            Place(*item, axis, SaturateBoxSize(cursor), givenSize);
        // Advances by the size given and ignores what Place returned, so an item that uses less
        // leaves a gap in its slot; PlaceSequentially closes such gaps.
        cursor += int64_t(givenSize) + GetSpacing();
    }
    return size;
}

// ---------------------------------------------------------------------------
// Both axes of a box; LayoutVBox, LayoutHBox

int32_t LayoutBox::MeasureAlong(Axis axis, int32_t available)
{
    return axis == mainAxis ? MeasureMainAxis(axis, available) : MeasureCrossAxis(axis, available);
}

int32_t LayoutBox::PlaceAlong(Axis axis, int32_t position, int32_t size)
{
    return axis == mainAxis ? PlaceMainAxis(axis, position, size) : PlaceCrossAxis(axis, position, size);
}

int32_t LayoutBox::ComputeWidth(int32_t available)
{
    const int32_t width = MeasureAlong(Axis::eHorizontal, available);
    SetMeasuredSize(width, GetMeasuredHeight());
    return width;
}

int32_t LayoutBox::ComputeHeight(int32_t available)
{
    const int32_t height = MeasureAlong(Axis::eVertical, available);
    SetMeasuredSize(GetMeasuredWidth(), height);
    return height;
}

int32_t LayoutBox::SetHorizontalGeometry(int32_t x, int32_t width)
{
    return PlaceAlong(Axis::eHorizontal, x, width);
}

int32_t LayoutBox::SetVerticalGeometry(int32_t y, int32_t height)
{
    return PlaceAlong(Axis::eVertical, y, height);
}

LayoutVBox::LayoutVBox() : LayoutBox(Axis::eVertical)
{
    // Inside another box, a column thus asks for spare height but not for spare width; LayoutHBox
    // does the reverse.
    SetVerticalStretch(1);
}

LayoutHBox::LayoutHBox() : LayoutBox(Axis::eHorizontal)
{
    SetHorizontalStretch(1);
}

} // namespace GUI
