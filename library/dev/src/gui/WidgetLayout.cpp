/*
 * Keeps a widget's size limits and stretch factors, and decides when its layout must be computed
 * again. Setters only store values and raise flags: layoutDirty on the widget itself,
 * hasDirtyChild on its ancestors. RecomputeLayoutIfDirty later climbs to the highest flagged
 * ancestor and lays out from there. The SetByUser flags let explicit values win over the
 * IfNotSetByUser setters.
 */
#include "library/dev/src/gui/Widget.h"

#include <algorithm>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Time.h"

namespace GUI {

namespace {

// Loggers are looked up once: every mark tests the level first.
const SYS::LoggerPtr& ProfilingLogger()
{
    static const SYS::LoggerPtr profiling = SYS::Log::GetLogger("Quarrow.GUI.Profiling");
    return profiling;
}

double totalLayoutMilliseconds = 0.0;

// The maximum wins when the limits cross: value 50 with minimum 80 and maximum 60 is raised to 80,
// then cut to 60.
uint32_t Clamp(uint32_t value, uint32_t minimum, uint32_t maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

bool ParentCollapsed(const Widget& widget)
{
    return widget.GetParent() && widget.GetParent()->IsCollapsed();
}

// -1, 0 or 1: where a size lies against a reference.
int Side(uint32_t size, uint32_t reference)
{
    return size < reference ? -1 : (size == reference ? 0 : 1);
}

} // namespace

void Widget::SetMinimumSize(uint32_t width, uint32_t height)
{
    if (width != minimumWidth || height != minimumHeight) {
        minimumWidth = width;
        minimumHeight = height;
        SizeConstraintsChanged();
    }
    // Set even when the size did not change, so a later SetMinimumSizeIfNotSetByUser cannot
    // replace it.
    minimumSizeSetByUser = true;
}

void Widget::SetMinimumSizeIfNotSetByUser(uint32_t width, uint32_t height)
{
    if (minimumSizeSetByUser || (width == minimumWidth && height == minimumHeight))
        return;
    minimumWidth = width;
    minimumHeight = height;
    SizeConstraintsChanged();
}

void Widget::SetMinWidth(uint32_t width)
{
    if (width != minimumWidth) {
        minimumWidth = width;
        SizeConstraintsChanged();
    }
    minimumSizeSetByUser = true;
}

void Widget::SetMinHeight(uint32_t height)
{
    if (height != minimumHeight) {
        minimumHeight = height;
        SizeConstraintsChanged();
    }
    minimumSizeSetByUser = true;
}

void Widget::ChangeSize(int32_t dw, int32_t dh)
{
    if (dw == 0 && dh == 0)
        return;
    const WidgetRect effective = GetEffectiveGeometry();
    // A negative delta works through unsigned wraparound: 100 plus -30 gives 70. A result of
    // exactly 0 becomes 1 below. The outcome is stored as the minimum size and so counts as set by
    // the user.
    uint32_t width = effective.width + static_cast<uint32_t>(dw);
    uint32_t height = effective.height + static_cast<uint32_t>(dh);
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    SetMinimumSize(width, height);
}

void Widget::SetMaximumSize(uint32_t width, uint32_t height)
{
    if (width == maximumWidth && height == maximumHeight)
        return;
    maximumWidth = width;
    maximumHeight = height;
    SizeConstraintsChanged();
}

void Widget::SetMaxWidth(uint32_t width)
{
    SetMaximumSize(width, maximumHeight);
}

void Widget::SetMaxHeight(uint32_t height)
{
    SetMaximumSize(maximumWidth, height);
}

void Widget::SetHStretch(uint32_t factor)
{
    // Capped before the comparison, so asking for 300 on a widget already at 255 marks nothing
    // dirty.
    factor = std::min<uint32_t>(factor, 255);
    if (factor != hStretch) {
        hStretch = factor;
        if (!IsCollapsed())
            MarkAsDirtyLayoutEvenIfCollapsed();
    }
    stretchSetByUser = true;
}

void Widget::SetVStretch(uint32_t factor)
{
    factor = std::min<uint32_t>(factor, 255);
    if (factor != vStretch) {
        vStretch = factor;
        if (!IsCollapsed())
            MarkAsDirtyLayoutEvenIfCollapsed();
    }
    stretchSetByUser = true;
}

void Widget::SetStretchIfNotSetByUser(uint32_t h, uint32_t v)
{
    if (stretchSetByUser)
        return;
    h = std::min<uint32_t>(h, 255);
    v = std::min<uint32_t>(v, 255);
    if (h == hStretch && v == vStretch)
        return;
    hStretch = h;
    vStretch = v;
    if (!IsCollapsed())
        MarkAsDirtyLayoutEvenIfCollapsed();
}

void Widget::SetClampedWidth(uint32_t w)
{
    geometry.width = Clamp(w, minimumWidth, maximumWidth);
}

void Widget::SetClampedHeight(uint32_t h)
{
    geometry.height = Clamp(h, minimumHeight, maximumHeight);
}

void Widget::SetWidthIfStretchable(uint32_t width)
{
    // A factor of 0 means the width is not negotiable and the proposal is ignored; otherwise it is
    // taken within the size limits.
    if (hStretch != 0)
        SetClampedWidth(width);
}

void Widget::SetHeightIfStretchable(uint32_t height)
{
    if (vStretch != 0)
        SetClampedHeight(height);
}

// The widget is flagged whatever its collapsed state; the ancestors are then flagged by
// MarkAsDirtyParent, which has its own stopping rules.
void Widget::MarkAsDirtyLayoutEvenIfCollapsed()
{
    if (!layoutDirty)
        SYS_LOG_TRACE(ProfilingLogger(), "Widget_ABC", "Marking '%s' as dirty", name.c_str());
    layoutDirty = true;
    if (parent)
        parent->MarkAsDirtyParent();
}

void Widget::MarkAsDirtyLayout()
{
    if (collapsed || ParentCollapsed(*this))
        return;
    MarkAsDirtyLayoutEvenIfCollapsed();
}

void Widget::MarkAsDirtyParent()
{
    Widget* widget = this;
    for (;;) {
        if (!widget->hasDirtyChild)
            SYS_LOG_DEBUG(ProfilingLogger(), "Widget_ABC", "Marking '%s' as having dirty child", widget->name.c_str());
        // Flagged before the stop conditions are tested, so the container where the climb ends
        // knows about the change too.
        widget->hasDirtyChild = true;
        if (widget->collapsed || !widget->parent || ParentCollapsed(*widget))
            return;
        // A fixed-size container keeps its descendants' changes to itself.
        if (widget->IsWidthFixed() && widget->IsHeightFixed())
            return;
        widget = widget->parent;
    }
}

void Widget::SizeConstraintsChanged()
{
    if (collapsed || ParentCollapsed(*this))
        return;
    const uint32_t width = geometry.width;
    const uint32_t height = geometry.height;
    const uint32_t imposedWidth = Clamp(width, minimumWidth, maximumWidth);
    const uint32_t imposedHeight = Clamp(height, minimumHeight, maximumHeight);
    if (width == imposedWidth && height == imposedHeight && !layoutItem) {
        // A size already within the new limits needs no layout, except on an axis that does not
        // stretch and lies above its minimum. Width 120 with minimum 100 and hStretch 0 goes on to
        // the marking; with hStretch 1, and the height at its minimum, the method returns.
        const bool mayGrow = (minimumWidth < imposedWidth && hStretch == 0) ||
                             (minimumHeight < imposedHeight && vStretch == 0);
        if (!mayGrow)
            return;
    }
    if (!parent) {
        MarkAsDirtyLayoutEvenIfCollapsed();
        return;
    }
    if (layoutItem) {
        MarkAsDirtyLayoutEvenIfCollapsed();
        return;
    }
    // Finds the nearest ancestor with a layout item, or the topmost widget if none has one.
    Widget* absorber = parent;
    while (!absorber->layoutItem && absorber->parent)
        absorber = absorber->parent;
    if (absorber->IsWidthFixed() && absorber->IsHeightFixed()) {
        const WidgetRect area = absorber->GetEffectiveGeometry();
        // Inside a fixed-size absorber, a change that stays on the same side of its size on both
        // axes is kept local. Against an area 200 wide, going from 150 to 180 is -1 both times and
        // flags only this widget and its parent; going from 150 to 220 turns -1 into 1 and is
        // marked upwards.
        if (Side(width, area.width) == Side(imposedWidth, area.width) &&
            Side(height, area.height) == Side(imposedHeight, area.height)) {
            layoutDirty = true;
            parent->hasDirtyChild = true;
            return;
        }
    }
    MarkAsDirtyLayout();
}

// Looks upwards only: a flag on the widget or on an ancestor counts, however many clean widgets
// lie between.
bool Widget::HasDirtyLayout() const
{
    for (const Widget* widget = this; widget; widget = widget->parent)
        if (widget->layoutDirty || widget->hasDirtyChild)
            return true;
    return false;
}

void Widget::RecomputeLayoutNow()
{
    if (!IsCollapsed()) {
        SYS::RealTimeStopWatch watch;
        watch.Start();
        SYS_LOG_DEBUG(ProfilingLogger(), "Widget_ABC", "Recomputing '%s' layout...", name.c_str());
        // Width is computed and stored before height, so the height step already runs with the new
        // width in place.
        ComputeWidth(maximumWidth);
        SetWidthIfStretchable(GetEffectiveGeometry().width);
        ComputeHeight(maximumHeight);
        SetHeightIfStretchable(GetEffectiveGeometry().height);
        FinishLayout();
        const double elapsed = watch.GetElapsed();
        totalLayoutMilliseconds += elapsed;
        SYS_LOG_DEBUG(ProfilingLogger(), "Widget_ABC", "'%s' layout recomputed in %fms (total %fms)", name.c_str(),
                      elapsed, totalLayoutMilliseconds);
    }
    // Also reached by a collapsed widget, which skips the computation but must not stay dirty. The
    // flags are cleared before LayoutRecomputed, so marks made during that call survive.
    layoutDirty = false;
    hasDirtyChild = false;
    LayoutRecomputed();
}

void Widget::RecomputeLayoutIfDirty()
{
    Widget* top = this;
    // HasDirtyLayout tests all ancestors, so the climb passes through clean parents and ends at
    // the highest flagged one.
    while (top->parent && top->parent->HasDirtyLayout())
        top = top->parent;
    if (!top->layoutDirty && !top->hasDirtyChild)
        return;
    top->RecomputeLayoutNow();
    // LayoutRecomputed may have marked the widget again. One more pass is made, not a loop, so
    // widgets that keep marking themselves cannot hang the caller.
    if (top->layoutDirty || top->hasDirtyChild)
        top->RecomputeLayoutNow();
}

void Widget::FinishLayout()
{
    RefreshColors();
    layoutDirty = false;
    hasDirtyChild = false;
}

} // namespace GUI
