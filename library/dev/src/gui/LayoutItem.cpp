#include "library/dev/src/gui/LayoutItem.h"

#include <algorithm>
#include <climits>

#include "library/dev/src/gui/Alignment.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Widget.h"

namespace GUI {

namespace {

constexpr int32_t kCentred = 2;

int32_t OffsetForAlignment(int32_t alignment, int32_t space, int32_t size)
{
    if (alignment == 1)
        return 0;
    const int64_t free = int64_t(space) - size;
    const int64_t offset = alignment == 3 ? free : free / 2;
    return static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}

} // namespace

LayoutItem::~LayoutItem()
{
    parent = nullptr;
    SetDocument(nullptr);
}

void LayoutItem::SetDocument(ParsedXML* value)
{
    ParsedXML::Replace(document, value);
}

void LayoutItem::ResetProperties()
{
    measuredWidth = 0;
    measuredHeight = 0;
    maximumWidth = kDefaultSizeLimit;
    maximumHeight = kDefaultSizeLimit;
    horizontalAlignment = 0;
    verticalAlignment = 0;
}

void LayoutItem::ReloadProperties()
{
    ResetProperties();
    ApplyProperties();
}

Layout* LayoutItem::GetLayout() const
{
    return Layout::IsLive(parent) ? dynamic_cast<Layout*>(parent) : nullptr;
}

void LayoutItem::MarkWidgetLayoutDirty(Widget* widget)
{
    // IsCollapsed covers the ancestors.
    if (widget && !widget->IsCollapsed())
        widget->MarkAsDirtyLayoutEvenIfCollapsed();
}

void LayoutItem::SetAlignment(const std::string& text)
{
    const AlignmentCodes codes = ParseAlignment(text);
    if (codes.horizontal != 0)
        horizontalAlignment = codes.horizontal;
    if (codes.vertical != 0)
        verticalAlignment = codes.vertical;
}

std::string LayoutItem::GetAlignmentAsString() const
{
    return AlignmentToString(GetEffectiveHorizontalAlignment(), GetEffectiveVerticalAlignment());
}

int32_t LayoutItem::GetEffectiveHorizontalAlignment() const
{
    for (const LayoutItem* item = this;; item = item->parent) {
        if (item->horizontalAlignment != 0)
            return item->horizontalAlignment;
        if (!item->parent || item->parent == item)
            return kCentred;
    }
}

int32_t LayoutItem::GetEffectiveVerticalAlignment() const
{
    for (const LayoutItem* item = this;; item = item->parent) {
        if (item->verticalAlignment != 0)
            return item->verticalAlignment;
        if (!item->parent || item->parent == item)
            return kCentred;
    }
}

int32_t LayoutItem::GetHorizontalOffset(int32_t space, int32_t size) const
{
    return OffsetForAlignment(GetEffectiveHorizontalAlignment(), space, size);
}

int32_t LayoutItem::GetVerticalOffset(int32_t space, int32_t size) const
{
    return OffsetForAlignment(GetEffectiveVerticalAlignment(), space, size);
}

} // namespace GUI
