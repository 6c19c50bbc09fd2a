/*
 * Stands in for real content when a layout is tested. The Compute methods answer with the
 * constructor's size whatever space is offered, and the geometry methods accept what they are
 * given; both note their arguments in public fields that a test reads afterwards.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/gui/LayoutItem.h"

namespace GUI::Testing {

// An item of a fixed size that records where its layout put it.
class FixedLayoutItem : public LayoutItem
{
public:
    FixedLayoutItem(int32_t width, int32_t height, int32_t horizontalStretch = 0, int32_t verticalStretch = 0)
        : width(width), height(height), horizontalStretch(horizontalStretch), verticalStretch(verticalStretch)
    {
    }

    void Animate(float) override {}
    int32_t GetHorizontalStretch() const override { return horizontalStretch; }
    int32_t GetVerticalStretch() const override { return verticalStretch; }
    int32_t ComputeWidth(int32_t available) override
    {
        lastAvailableWidth = available;
        // Passes the other dimension back unchanged, so width and height can be measured in either
        // order.
        SetMeasuredSize(width, GetMeasuredHeight());
        return width;
    }
    int32_t ComputeHeight(int32_t available) override
    {
        lastAvailableHeight = available;
        SetMeasuredSize(GetMeasuredWidth(), height);
        return height;
    }
    int32_t SetHorizontalGeometry(int32_t position, int32_t size) override
    {
        x = position;
        placedWidth = size;
        // Returns the size handed in, not the item's own: an item of width 50 given 80 records and
        // reports 80.
        return size;
    }
    int32_t SetVerticalGeometry(int32_t position, int32_t size) override
    {
        y = position;
        placedHeight = size;
        return size;
    }

    int32_t width;
    int32_t height;
    int32_t horizontalStretch;
    int32_t verticalStretch;
    // From here on, -1 means that the layout has not made the call yet; 0 is a real position.
    int32_t x = -1;
    int32_t y = -1;
    int32_t placedWidth = -1;
    int32_t placedHeight = -1;
    int32_t lastAvailableWidth = -1;
    int32_t lastAvailableHeight = -1;
};

} // namespace GUI::Testing
