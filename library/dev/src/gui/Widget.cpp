/*
 * Implements what widgets have in common: their place in the tree, visibility and other states,
 * geometry, hit testing, rendering and change signals. Setters store a value and mark caches
 * dirty; positions and layouts are recomputed when they are next read or rendered, with global
 * places derived from the parent's. Signals may run handlers that delete widgets, so memory and
 * signal tables retired during an emission are held back until the outermost one ends. All of it
 * shares unguarded globals and must stay on the loop thread.
 */
#include "library/dev/src/gui/Widget.h"

#include <algorithm>
#include <new>

#include <boost/regex.hpp>

#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/StyleApplier.h"
#include "library/dev/src/gui/WidgetSignalTables.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/sys/Log.h"

namespace GUI {

namespace {

// Loop thread only, like every widget operation.
int emissionDepth = 0;
// Raw memory of widgets whose destructors have already run, and signal tables already
// disconnected; both wait here for the outermost emission to end.
std::vector<void*> deferredBlocks;
std::vector<Widget::SignalTables*> deferredTables;

// Edges are computed in 64 bits so that position plus size cannot overflow. Rectangles that only
// touch do not intersect: x 0 with width 10 against x 10 gives left 10 and right 10.
bool Intersects(const WidgetRect& a, const WidgetRect& b)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return left < right && top < bottom;
}

} // namespace

void* Widget::operator new(std::size_t size)
{
    return ::operator new(size);
}

// The destructor has run by now; only the release of the block is postponed, so that code further
// up the stack of a running emission does not touch memory that has been handed back to the heap.
void Widget::operator delete(void* memory)
{
    if (emissionDepth > 0)
        deferredBlocks.push_back(memory);
    else
        ::operator delete(memory);
}

void Widget::EnterEmission()
{
    ++emissionDepth;
}

void Widget::LeaveEmission()
{
    if (--emissionDepth > 0)
        return;
    // The lists are moved into locals first, since deleting a table can destroy slots that retire
    // more objects and would otherwise change a list while it is walked.
    std::vector<SignalTables*> tables;
    tables.swap(deferredTables);
    std::vector<void*> blocks;
    blocks.swap(deferredBlocks);
    for (SignalTables* const table : tables)
        delete table;
    for (void* const block : blocks)
        ::operator delete(block);
}

// Disconnecting happens at once, so no further slots are reached, while the table itself survives
// as long as an emission may still be iterating over it.
void Widget::RetireSignalTables(SignalTables* tables)
{
    tables->DisconnectAll();
    if (emissionDepth > 0)
        deferredTables.push_back(tables);
    else
        delete tables;
}

void Widget::SetDocument(ParsedXML* value)
{
    ParsedXML::Replace(document, value);
}

Widget::Widget() : signals(new SignalTables)
{
    // A text colour that is not set is taken from the widget's general colours.
    textColorSet.SetFallback(&colorSet);
}

Widget::~Widget()
{
    if (inSignal)
        SYS_LOG_WARN(logger, "Widget_ABC", "Deleting %s widget while still in a signal. Memory corruption ahead!",
                     name.c_str());
    // Sent while the widget still has its parent, name and signal tables, so handlers can inspect
    // it. The tables are retired near the end because this call needs them.
    Call(XMLVocabulary::Get().destroyedSignal);
    RemoveFromParent();
    SetDocument(nullptr);
    InvalidateLuaTable();
    SYS_LOG_DEBUG(logger, "Widget_ABC", "Deleted widget named '%s' with pointer=0x%x", name.c_str(),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    animation.DisconnectAll();
    delete hitTest;
    delete styleApplier;
    hitTest = nullptr;
    RetireSignalTables(signals);
    signals = nullptr;
    luaTable.Reset();
}

Container* Widget::GetParentContainer() const
{
    return dynamic_cast<Container*>(parent);
}

// This version answers null for the topmost widget itself, so a tree has a root only if its top
// widget overrides the method. A widget in a detached tree therefore gets null.
Root* Widget::GetRoot() const
{
    const Widget* top = this;
    while (top->parent)
        top = top->parent;
    return top == this ? nullptr : top->GetRoot();
}

void Widget::SetParent(Widget* value)
{
    if (value == parent)
        return;
    // Stored before the marking below, which climbs from the new parent.
    parent = value;
    MarkAnimatedDescendantsDirty();
    if (!collapsed && (!value || !value->IsCollapsed()))
        MarkAsDirtyLayoutEvenIfCollapsed();
    globalGeometryDirty = true;
    if (value)
        value->MarkAsDirtyUpToRoot();
}

// Despite the name, it is the ancestor containers that are marked: what they remember about having
// animated children may no longer hold.
void Widget::MarkAnimatedDescendantsDirty()
{
    for (Widget* ancestor = parent; ancestor; ancestor = ancestor->parent)
        if (Container* const container = dynamic_cast<Container*>(ancestor))
            container->MarkAnimatedChildrenStateUnknown();
}

void Widget::DetachFromParent()
{
    if (layoutItem) {
        LayoutWidgetItem* const item = layoutItem;
        // Cleared before the layout is told, so that a call back into this widget during the
        // removal does not find an item about to be deleted. The widget deletes the item itself.
        layoutItem = nullptr;
        if (Layout* const layout = item->GetLayout())
            layout->RemoveItem(item);
        delete item;
    }
    if (Container* const container = GetParentContainer())
        container->Remove(this);
}

void Widget::RemoveFromParent()
{
    // The root must be looked up and told first; once the widget is detached, the climb through
    // the parents no longer reaches it.
    if (Root* const root = GetRoot())
        root->OnWidgetRemoved(this);
    DetachFromParent();
}

void Widget::MoveToRoot()
{
    // Remembered before detaching for the same reason. A widget without a root simply ends up
    // detached.
    Root* const root = GetRoot();
    DetachFromParent();
    if (root)
        root->GetContent().Insert(this);
}

void Widget::BringToTop()
{
    if (Container* const container = GetParentContainer())
        container->BringToTop(this);
}

void Widget::PushToBack()
{
    if (Container* const container = GetParentContainer())
        container->PushToBack(this);
}

// Depth first, starting with the widget itself, so a focused parent wins over a focused
// descendant.
Widget* Widget::FindFocusedChild()
{
    if (focused)
        return this;
    if (const std::vector<Widget*>* const children = GetChildren())
        for (Widget* const child : *children)
            if (Widget* const found = child->FindFocusedChild())
                return found;
    return nullptr;
}

void Widget::SetLayoutItem(LayoutWidgetItem* item)
{
    if (item == layoutItem)
        return;
    layoutItem = item;
    if (!IsCollapsed())
        MarkAsDirtyLayoutEvenIfCollapsed();
}

// The comparison keeps an outdated item from clearing the one that replaced it.
void Widget::ForgetLayoutItem(LayoutItem* item)
{
    if (layoutItem == item)
        layoutItem = nullptr;
}

Widget* Widget::Find(const std::string& pattern)
{
    return FindMatching(pattern, [](Widget*) { return true; }, false);
}

Widget* Widget::FindMatching(const std::string& pattern, const std::function<bool(Widget*)>& accept,
                             bool reportMissing)
{
    Widget* found = nullptr;
    try {
        const boost::regex expression(pattern, boost::regex::perl);
        std::vector<Widget*> pending{this};
        while (!pending.empty()) {
            Widget* const widget = pending.back();
            pending.pop_back();
            // The whole name has to match: "But" does not find "Button", but "But.*" does.
            if (boost::regex_match(widget->GetName(), expression) && accept(widget)) {
                found = widget;
                break;
            }
            // Children are pushed in reverse so the first one is popped first. With children A and
            // B, A and its whole subtree are visited before B.
            if (const std::vector<Widget*>* const children = widget->GetChildren())
                pending.insert(pending.end(), children->rbegin(), children->rend());
        }
    } catch (const std::exception&) {
        // A malformed pattern is reported even when the caller did not ask for missing widgets to
        // be reported.
        ReportWidgetError("Widget::Find failed on pattern " + pattern);
        return nullptr;
    }
    if (!found && reportMissing)
        ReportWidgetError("Widget::Find failed on pattern " + pattern);
    return found;
}

bool Widget::IsVisible() const
{
    for (const Widget* widget = this; widget; widget = widget->parent)
        if (!widget->visible || widget->hiddenByExclusiveContent)
            return false;
    return true;
}

bool Widget::IsEnabled() const
{
    for (const Widget* widget = this; widget; widget = widget->parent)
        if (!widget->enabled)
            return false;
    return true;
}

bool Widget::IsCollapsed() const
{
    for (const Widget* widget = this; widget; widget = widget->parent)
        if (widget->collapsed)
            return true;
    return false;
}

void Widget::SetVisibility(bool value)
{
    // Set even if the value does not change, because from now on SetVisibleIfNotSetByUser must
    // leave the widget alone.
    visibleSetByUser = true;
    SetVisible(value);
}

void Widget::SetVisibilityAndNotify(bool value)
{
    const bool before = IsVisible();
    SetVisibility(value);
    // SetVisible already notifies when the effective visibility changes, so the signal is sent
    // here only in the other case. The caller gets a notification either way.
    if (IsVisible() == before)
        Call(XMLVocabulary::Get().visibilityChangedSignal);
}

void Widget::SetVisibleIfNotSetByUser(bool value)
{
    if (!visibleSetByUser)
        SetVisible(value);
}

// Effective visibility depends on the ancestors as well, so the notification compares IsVisible
// before and after instead of the stored flag. Showing a child under a hidden parent changes the
// flag but sends nothing.
void Widget::SetVisible(bool value)
{
    // A handler may delete this widget, and its members are read again after the notification, so
    // freeing the memory is deferred to the end of the call.
    const DeferredFreeScope deferral;
    // Taken before the exclusive mark is cleared, so that a child shown this
    // way reports it as its siblings report being hidden.
    const bool before = IsVisible();
    // A widget hidden by its exclusive container may have its own flag still true; clearing the
    // mark must then continue instead of returning as unchanged.
    if (value && hiddenByExclusiveContent)
        hiddenByExclusiveContent = false;
    else if (visible == value)
        return;
    visible = value;
    if (before != IsVisible()) {
        if (!IsVisible())
            SetFocused(false);
        if (Root* const root = GetRoot())
            root->UpdateWidgetUnderMouse();
        NotifyVisibilityChanged();
    }
    Container* const container = GetParentContainer();
    // The flag is read again because a handler may have hidden the widget in the meantime, and its
    // siblings should not be hidden for it then.
    if (value && container && container->IsExclusiveContent() && visible)
        container->HideOtherChildren(this);
}

void Widget::StoreEnabled(bool value)
{
    if (enabled == value)
        return;
    enabled = value;
    StateChanged();
    if (Root* const root = GetRoot())
        root->UpdateWidgetUnderMouse();
}

void Widget::SetEnabled(bool value)
{
    enabledSetByUser = true;
    StoreEnabled(value);
}

// Does not set the user mark, so defaults can be applied repeatedly until someone calls
// SetEnabled.
void Widget::SetEnabledIfNotSetByUser(bool value)
{
    if (!enabledSetByUser)
        StoreEnabled(value);
}

void Widget::StoreCollapsed(bool value)
{
    if (collapsed == value)
        return;
    const DeferredFreeScope deferral;
    collapsed = value;
    NotifyCollapsedChanged();
    MarkAsDirtyLayoutEvenIfCollapsed();
}

void Widget::SetCollapsed(bool value)
{
    collapsedSetByUser = true;
    StoreCollapsed(value);
}

void Widget::SetCollapsedIfNotSetByUser(bool value)
{
    if (!collapsedSetByUser)
        StoreCollapsed(value);
}

bool Widget::IsReversingLocalX() const
{
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    return reverseLocalX && gui && gui->IsRightToLeft();
}

void Widget::SetPosition(int32_t x, int32_t y)
{
    geometry.x = x;
    geometry.y = y;
    positionSetByUser = true;
    globalGeometryDirty = true;
    MarkAsDirtyUpToRoot();
}

void Widget::SetStyleApplier(StyleApplier* value)
{
    // Without this test, passing the current applier would delete it and then keep the dangling
    // pointer. The widget owns the applier.
    if (value == styleApplier)
        return;
    delete styleApplier;
    styleApplier = value;
}

// Automatic placement leaves positionSetByUser alone, so it can move the widget again later; one
// SetPosition call ends that.
void Widget::SetPositionIfNotSetByUser(int32_t x, int32_t y)
{
    if (positionSetByUser)
        return;
    geometry.x = x;
    geometry.y = y;
    globalGeometryDirty = true;
    MarkAsDirtyUpToRoot();
}

void Widget::SetX(int32_t x)
{
    SetPosition(x, geometry.y);
}

void Widget::SetY(int32_t y)
{
    SetPosition(geometry.x, y);
}

void Widget::Translate(int32_t dx, int32_t dy)
{
    // A zero shift returns early and so does not count as a position set by the user.
    if (dx == 0 && dy == 0)
        return;
    SetPosition(geometry.x + dx, geometry.y + dy);
}

void Widget::MarkAsDirtyUpToRoot()
{
    // Only the ancestors are marked. GetGlobalRect looks for a dirty ancestor, so siblings may
    // also refresh at their next read.
    for (Widget* ancestor = parent; ancestor; ancestor = ancestor->parent)
        ancestor->globalGeometryDirty = true;
}

WidgetRect Widget::GetEffectiveGeometry() const
{
    return IsCollapsed() ? WidgetRect() : geometry;
}

// These getters finish a pending layout first, so reading a size can trigger a layout pass.
int32_t Widget::GetX()
{
    RecomputeLayoutIfDirty();
    return GetEffectiveGeometry().x;
}

int32_t Widget::GetY()
{
    RecomputeLayoutIfDirty();
    return GetEffectiveGeometry().y;
}

uint32_t Widget::GetWidth()
{
    RecomputeLayoutIfDirty();
    return GetEffectiveGeometry().width;
}

uint32_t Widget::GetHeight()
{
    RecomputeLayoutIfDirty();
    return GetEffectiveGeometry().height;
}

void Widget::UpdateGlobalGeometry()
{
    // While this is active, GetGlobalRect returns the stored rectangle, so a layout that asks for
    // this widget's place does not recurse into the update.
    const GlobalGeometryUpdate updating(*this);
    if (collapsed) {
        globalRect = WidgetRect();
        globalGeometryDirty = false;
        return;
    }
    if (HasDirtyLayout())
        RecomputeLayoutIfDirty();
    int32_t x = geometry.x;
    int32_t y = geometry.y;
    if (Container* const container = GetParentContainer()) {
        const WidgetRect& parentRect = container->GetGlobalRect();
        x += container->GetContentOffsetX() + parentRect.x;
        y += container->GetContentOffsetY() + parentRect.y;
        // Mirrors the widget inside its container. With a parent at x 100 of width 400, no content
        // offset, and a widget at x 10 of width 50, x becomes 100 + 400 - 50 - 10 = 440 instead of
        // 110: 10 from the right edge rather than the left.
        if (IsReversingLocalX())
            x = parentRect.x + container->GetContentOffsetX() +
                static_cast<int32_t>(container->GetEffectiveGeometry().width) -
                static_cast<int32_t>(geometry.width) - geometry.x;
    } else if (parent) {
        const WidgetRect& parentRect = parent->GetGlobalRect();
        x += parentRect.x;
        y += parentRect.y;
    }
    const WidgetRect moved{x, y, geometry.width, geometry.height};
    const bool changed = moved.x != globalRect.x || moved.y != globalRect.y || moved.width != globalRect.width ||
                         moved.height != globalRect.height;
    globalRect = moved;
    globalGeometryDirty = false;
    // Descendants cached their place from the old one: they follow at their
    // next read (the ancestor's own mark is already cleared).
    if (changed)
        if (const std::vector<Widget*>* const children = GetChildren())
            for (Widget* const child : *children)
                if (child)
                    child->globalGeometryDirty = true;
}

const WidgetRect& Widget::GetGlobalRect()
{
    // An ancestor that moved is dirty while its descendants are not yet, and
    // a pending layout may move the widget.
    bool stale = globalGeometryDirty || HasDirtyLayout();
    for (const Widget* ancestor = parent; ancestor && !stale; ancestor = ancestor->parent)
        stale = ancestor->globalGeometryDirty;
    if (stale && !updatingGlobalGeometry)
        UpdateGlobalGeometry();
    return globalRect;
}

int32_t Widget::GlobalPositionX()
{
    return GetGlobalRect().x;
}

int32_t Widget::GlobalPositionY()
{
    return GetGlobalRect().y;
}

void Widget::GlobalToLocal(int32_t& x, int32_t& y)
{
    const int32_t globalX = x;
    if (Container* const container = GetParentContainer()) {
        const WidgetRect& parentRect = container->GetGlobalRect();
        x -= container->GetContentOffsetX() + parentRect.x;
        y -= container->GetContentOffsetY() + parentRect.y;
    } else if (parent) {
        x -= parent->GetGlobalRect().x;
        y -= parent->GetGlobalRect().y;
    }
    x -= geometry.x;
    y -= geometry.y;
    // A mirrored widget does not start at geometry.x, so x is measured from its real left edge: in
    // the 440 example above, global 450 becomes local 10.
    if (IsReversingLocalX())
        x = globalX - GetGlobalRect().x;
}

void Widget::GetMousePositionInWidget(int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance()) {
        x = devices->GetMouse().GetX();
        y = devices->GetMouse().GetY();
    }
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    // The pointer is mirrored too: on a screen 1280 wide, x 200 becomes 1080 before the widget's
    // place is subtracted.
    if (gui && gui->IsRightToLeft())
        x = static_cast<int32_t>(gui->GetScreenWidth()) - x;
    const WidgetRect& rect = GetGlobalRect();
    x -= rect.x;
    y -= rect.y;
}

bool Widget::IsInsideLocal(int32_t x, int32_t y) const
{
    const WidgetRect effective = GetEffectiveGeometry();
    // The casts cover negative coordinates as well: -1 becomes 4294967295, which is beyond any
    // real width. A collapsed widget has size 0 and contains no point.
    if (static_cast<uint32_t>(x) >= effective.width || static_cast<uint32_t>(y) >= effective.height)
        return false;
    return !hitTest || (*hitTest)(this, x, y);
}

bool Widget::IsInsideGlobal(int32_t x, int32_t y)
{
    GlobalToLocal(x, y);
    return IsInsideLocal(x, y);
}

void Widget::SetHitTest(const HitTest& test)
{
    delete hitTest;
    // An empty function removes the test, so the stored one can be called without a further check.
    hitTest = test ? new HitTest(test) : nullptr;
}

bool Widget::IsDrawable() const
{
    const WidgetRect effective = GetEffectiveGeometry();
    // The area is computed in 64 bits, since 65536 * 65536 would wrap to 0 in 32. The top byte of
    // the colour is its alpha, so fully transparent widgets are skipped. Ancestors' visibility
    // flags are not consulted.
    return visible && !hiddenByExclusiveContent && uint64_t(effective.width) * effective.height != 0 &&
           (colorSet.GetEffectiveColor() >> 24) != 0;
}

void Widget::RenderIfVisible()
{
    if (!visible)
        return;
    if (layoutDirty || hasDirtyChild) {
        RecomputeLayoutNow();
        // The first pass can leave something dirty again; one repeat is allowed, and anything
        // still dirty waits for a later frame rather than looping here.
        if (layoutDirty || hasDirtyChild)
            RecomputeLayoutNow();
    }
    if (!IsDrawable())
        return;
    const WidgetRect& rect = GetGlobalRect();
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    if (gui && !gui->IsRectVisible(rect))
        return;
    // Nothing is drawn for a widget lying wholly outside its parent, even if it is on screen.
    if (parent && !Intersects(rect, parent->GetGlobalRect()))
        return;
    Draw();
}

void Widget::RenderChild()
{
    RenderIfVisible();
}

void Widget::DrawColouredRectangle(uint32_t colour, const WidgetRect& rectangle)
{
    WidgetRect screen = rectangle;
    if (const WindowHandler* const gui = WindowHandler::PeekInstance())
        screen = gui->MapRectToScreen(rectangle);
    DPY::Immediate2dQuad quad;
    quad.SetPosition(static_cast<float>(screen.x), static_cast<float>(screen.y),
                     static_cast<float>(int64_t(screen.x) + screen.width),
                     static_cast<float>(int64_t(screen.y) + screen.height));
    quad.SetColour(colour);
    RenderParameters::Submit(quad);
}

void Widget::BeginChanges()
{
    ++changeCounter;
}

// Batches nest: after two BeginChanges calls the first EndChanges goes from 2 to 1 and stays
// quiet, and the second goes from 1 to 0 and sends what is pending.
void Widget::EndChanges()
{
    const int32_t before = changeCounter--;
    if (before == 1)
        FlushPendingSignals();
}

void Widget::FlushPendingSignals()
{
    const DeferredFreeScope deferral;
    // Forced to 0, so calling this directly also closes any nested batch, and handlers run below
    // signal at once instead of queueing.
    changeCounter = 0;
    FlushPendingStateSignals();
    FlushPendingChangedSignal();
}

void Widget::FlushPendingStateSignals()
{
    if (pendingVisibilitySignal) {
        // Each flag is cleared before its signal, so a handler that flushes again does not send
        // the same one twice.
        pendingVisibilitySignal = false;
        Call(XMLVocabulary::Get().visibilityChangedSignal);
    }
    if (pendingCollapseSignal) {
        pendingCollapseSignal = false;
        Call(XMLVocabulary::Get().switchCollapsedSignal);
    }
}

void Widget::FlushPendingChangedSignal()
{
    if (pendingChangedSignal) {
        pendingChangedSignal = false;
        Call(XMLVocabulary::Get().changedSignal);
    }
}

void Widget::CopyChangeCounter(const Widget& other)
{
    // Only the nesting depth is copied; pending signals stay with the widget that collected them.
    changeCounter = other.changeCounter;
}

void Widget::StateChanged()
{
    RefreshColors();
}

void Widget::NotifyVisibilityChanged()
{
    const EmissionGuard guard(*this);
    if (changeCounter > 0) {
        // Toggled rather than set, so two changes in one batch cancel out: hiding and showing
        // again ends where it began and sends nothing.
        pendingVisibilitySignal = !pendingVisibilitySignal;
    } else {
        pendingVisibilitySignal = false;
        Call(XMLVocabulary::Get().visibilityChangedSignal);
    }
}

void Widget::NotifyCollapsedChanged()
{
    const EmissionGuard guard(*this);
    if (changeCounter > 0) {
        pendingCollapseSignal = !pendingCollapseSignal;
    } else {
        pendingCollapseSignal = false;
        Call(XMLVocabulary::Get().switchCollapsedSignal);
    }
}

void Widget::NotifyChanged()
{
    if (changeCounter > 0) {
        // Set, not toggled: three changes in one batch still produce one changed signal, because
        // there is no opposite change to cancel them.
        pendingChangedSignal = true;
        return;
    }
    pendingChangedSignal = false;
    Call(XMLVocabulary::Get().changedSignal);
}

void Widget::ReportWidgetError(const std::string& message) const
{
    std::string text;
    try {
        text = message + "; WidgetName='" + name + "'";
    } catch (...) {
        // If joining the text with the name throws, a shorter message without the name is logged
        // instead.
        text = message + "[Widget may be invalid]";
    }
    SYS_LOG_ERROR(logger, "Widget_ABC", "%s", text.c_str());
}

} // namespace GUI
