/*
 * Owns an ordered list of child widgets and carries the tree's passes through it: sizing, global
 * geometry, hover, style, change signals, animation and drawing. Later children lie on top: they
 * are drawn last and tested for hover first. The compute passes set flags telling whether the
 * container has a fixed size, and the stretch and finish passes read them, so the compute passes
 * must run before those. Handlers may change the list in the middle of a pass, so passes that can
 * trigger them either copy it and check that each child is still held, or walk it by index.
 */
#include "library/dev/src/gui/Container.h"

#include <algorithm>
#include <stdexcept>

#include <boost/container/small_vector.hpp>

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WidgetSignalTables.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/sys/Log.h"

namespace GUI {

namespace {

const char* const kWindowOpenedSignal = "window_opened()";
const char* const kWindowClosedSignal = "window_closed()";
constexpr uint32_t kContainerDisabledColor = 0xFFFFFFFFu;
// A script's count reserves no more than this ahead; the array grows on.
constexpr std::size_t kReserveAhead = 4096;

// The layout's passes take int32 sizes; the widget's are unsigned.
int32_t ContainerLayoutSize(uint32_t size)
{
    // Without the limit, a maximum of UINT32_MAX would become -1 in the cast.
    return static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
}

bool HasDirtyFlag(const Widget& widget)
{
    // A clean widget may still have a dirty descendant, so both flags count; a fixed-size
    // container uses this to skip children with nothing to lay out.
    return widget.IsLayoutDirty() || widget.HasDirtyChild();
}

bool Holds(const std::vector<Widget*>& list, const Widget* widget)
{
    // Pointers are compared but not followed, which lets a loop over a copied list ask about a
    // child that a handler has destroyed meanwhile.
    return std::find(list.begin(), list.end(), widget) != list.end();
}

// A widget and its descendants lose their hover; the child lists are
// copied, and a widget a handler took out meanwhile is skipped.
void UnhoverSubtree(Widget& widget)
{
    widget.SetHovered(false);
    const std::vector<Widget*>* const live = widget.GetChildren();
    if (!live)
        return;
    const std::vector<Widget*> copy = *live;
    // The list is fetched anew for each child, because unhovering the previous one may have
    // changed it.
    for (Widget* const child : copy)
        if (const std::vector<Widget*>* const current = widget.GetChildren(); current && Holds(*current, child))
            UnhoverSubtree(*child);
}

uint32_t ClampedDifference(uint32_t size, int32_t offset)
{
    // A size of 100 with offset 30 leaves 70, with offset 120 it leaves 0, and with offset -20 it
    // gives 120. The 64-bit difference cannot wrap on the way.
    const int64_t rest = int64_t(size) - offset;
    return static_cast<uint32_t>(std::clamp<int64_t>(rest, 0, UINT32_MAX));
}

// Restore what drawing changed in the window handler, also when a child's
// drawing throws.
class ClipRestorer
{
public:
    // A null handler is accepted: nothing is saved then, and the destructor leaves the clip alone.
    explicit ClipRestorer(WindowHandler* gui) : gui(gui), saved(gui ? gui->GetClipRect() : WidgetRect()) {}
    ~ClipRestorer()
    {
        if (gui)
            gui->SetClipRect(saved);
    }
    ClipRestorer(const ClipRestorer&) = delete;
    ClipRestorer& operator=(const ClipRestorer&) = delete;

private:
    WindowHandler* gui;
    WidgetRect saved;
};

class ViewportRestorer
{
public:
    explicit ViewportRestorer(WindowHandler& gui) : gui(gui), saved(gui.GetViewport()) {}
    ~ViewportRestorer() { gui.SetViewport(saved); }
    ViewportRestorer(const ViewportRestorer&) = delete;
    ViewportRestorer& operator=(const ViewportRestorer&) = delete;
    const WidgetRect& GetSaved() const { return saved; }

private:
    WindowHandler& gui;
    WidgetRect saved;
};

// Switches the handler to left to right for its lifetime. The destructor sets right to left
// without looking at the earlier value, so create this only while the handler draws right to left.
class LeftToRightScope
{
public:
    explicit LeftToRightScope(WindowHandler& gui) : gui(gui) { gui.SetRightToLeft(false); }
    ~LeftToRightScope() { gui.SetRightToLeft(true); }
    LeftToRightScope(const LeftToRightScope&) = delete;
    LeftToRightScope& operator=(const LeftToRightScope&) = delete;

private:
    WindowHandler& gui;
};

// Left and top the larger, right and bottom edges the smaller; false when
// the overlap has no area.
bool IntersectViewports(const WidgetRect& a, const WidgetRect& b, WidgetRect& result)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    // The edges are summed in 64 bits so that a large width cannot overflow. Spans 0 to 100 and 60
    // to 140 overlap from 60 to 100, a width of 40.
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (right - left <= 0 || bottom - top <= 0)
        return false;
    result = WidgetRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<uint32_t>(right - left),
                        static_cast<uint32_t>(bottom - top)};
    return true;
}

// Lua methods.
int GetLayoutLua(Container& container, lua_State* L)
{
    Layout::PushToLua(L, container.GetLayout());
    return 1;
}

int InsertLua(Container& container, lua_State* L)
{
    Widget* const widget = GetWidgetArgument(L, 2);
    if (!widget)
        return 0;
    // Without a number as third argument the widget goes to the end, which is how the same
    // function also serves as "Add".
    std::size_t position = container.GetNumberOfChildren();
    if (lua_type(L, 3) == LUA_TNUMBER)
        position = LuaPlus::NumberTo<std::size_t>(lua_tonumber(L, 3));
    container.Insert(position, widget);
    // The re-style's visibility and collapse signals come at the release.
    widget->BeginChanges();
    widget->Restyle();
    widget->StyleApplied();
    widget->EndChanges();
    return 0;
}

// The widget is taken out but stays alive, and this container no longer frees it; "Delete" is the
// variant that does.
int RemoveLua(Container& container, lua_State* L)
{
    Widget* const widget = GetWidgetArgument(L, 2);
    if (!widget)
        return 0;
    container.Remove(widget);
    widget->DisconnectAllSignals();
    return 0;
}

int DeleteLua(Container& container, lua_State* L)
{
    Widget* const widget = GetWidgetArgument(L, 2);
    if (!widget)
        return 0;
    container.Remove(widget);
    widget->DisconnectAllSignals();
    // A root's content is part of its root, never freed alone.
    if (dynamic_cast<implementation::RootContainer*>(widget))
        return 0;
    // Freed after the signal being emitted returns, when there is one.
    delete widget;
    return 0;
}

int ReserveLua(Container& container, lua_State* L)
{
    const lua_Number count = LuaPlus::CheckNumber(L, 2);
    container.Reserve(LuaPlus::NumberTo<std::size_t>(count));
    return 0;
}

} // namespace

void SetHeldHidden(Widget& child, bool held)
{
    if (child.IsHiddenByExclusiveContent() == held)
        return;
    // Visibility is compared before and after the hold changes. A child that was already hidden
    // for another reason records the hold, but focus, hover and signal are left alone.
    const bool before = child.IsVisible();
    child.SetHiddenByExclusiveContent(held);
    if (before == child.IsVisible())
        return;
    if (!child.IsVisible())
        child.SetFocused(false);
    // Focus and the widget under the mouse are settled before the signal goes out, so its handlers
    // find the new state.
    if (Root* const root = child.GetRoot())
        root->UpdateWidgetUnderMouse();
    child.NotifyVisibilityChanged();
}

Container::Container()
{
    SetDisabledColorIfNotSetByUser(kContainerDisabledColor);
}

Container::~Container()
{
    // The layout goes while the children are still alive, and its pointer is cleared because the
    // removals below still run on this container.
    delete layout;
    layout = nullptr;
    DestroyChildren();
    std::vector<Widget*>().swap(children);
}

void Container::DestroyChildren()
{
    // The last child is read afresh on each turn, so children added or removed by handlers are
    // covered. A child's own children go first, and it is taken out before it is deleted, so the
    // root hears of the removal while the widget still exists.
    while (!children.empty()) {
        Widget* const child = children.back();
        child->DestroyChildren();
        Remove(child);
        // A child that would not leave is not deleted twice.
        if (!children.empty() && children.back() == child)
            children.pop_back();
        delete child;
    }
}

void Container::TellRootOfInsertion(Widget* child)
{
    // The root is asked of the topmost ancestor. When this container has no parent, or that
    // ancestor has no root, nobody is told.
    Widget* top = GetParent();
    if (!top)
        return;
    while (top->GetParent())
        top = top->GetParent();
    if (Root* const root = top->GetRoot())
        root->OnWidgetInserted(child);
}

// The plain variant of Insert: it neither moves a child already held nor detaches one from an
// earlier parent, so the child should come without another parent. A position past the end
// appends.
void Container::InsertAt(std::size_t position, Widget* child)
{
    if (!child || child == this || Holds(children, child))
        return;
    position = std::min(position, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
    child->SetParent(this);
    TellRootOfInsertion(child);
}

// There are three cases. A child already in the list is moved, one whose parent link points here
// but is missing from the list is only added to it, and one from elsewhere leaves its old parent
// first. A position past the end means the last place.
void Container::Insert(std::size_t position, Widget* child)
{
    if (!child)
        return;
    if (child == this) {
        SYS_LOG_ERROR(logger, "Container", "Trying to insert '%s' in itself", GetName().c_str());
        return;
    }
    Widget* const oldParent = child->GetParent();
    if (oldParent == this) {
        const auto found = std::find(children.begin(), children.end(), child);
        if (found == children.end()) {
            position = std::min(position, children.size());
            children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
            TellRootOfInsertion(child);
            return;
        }
        const std::size_t from = static_cast<std::size_t>(found - children.begin());
        // The child itself counts among the children, so the last place is one less than their
        // number: position 5 among 3 children becomes 2.
        const std::size_t to = std::min(position, children.size() - 1);
        if (from == to)
            return;
        SYS_LOG_WARN(logger, "Container",
                     "Moving a widget within container '%s': the widget's parent was already set; widget=%s",
                     GetName().c_str(), child->GetName().c_str());
        // The rotation shifts the children in between by one and keeps their order. In A B C D,
        // moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
        if (from < to)
            std::rotate(children.begin() + static_cast<std::ptrdiff_t>(from),
                        children.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                        children.begin() + static_cast<std::ptrdiff_t>(to) + 1);
        else
            std::rotate(children.begin() + static_cast<std::ptrdiff_t>(to),
                        children.begin() + static_cast<std::ptrdiff_t>(from),
                        children.begin() + static_cast<std::ptrdiff_t>(from) + 1);
        TellRootOfInsertion(child);
        return;
    }
    if (oldParent)
        child->DetachFromParent();
    // The limit is applied after the detaching, whose hooks may have changed this list.
    position = std::min(position, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
    child->SetParent(this);
    // Also after a move from another parent: the root's removal hook let go
    // of a dragged widget, which its insertion hook takes back.
    TellRootOfInsertion(child);
}

// Takes out a direct child without deleting it; from then on the caller has to free it or insert
// it elsewhere. A null pointer or another container's child is ignored.
void Container::Remove(Widget* child)
{
    if (!child || child->GetParent() != this)
        return;
    // The root is told while the child is still linked to its parent and the root can be reached
    // from it.
    if (Root* const root = child->GetRoot())
        root->OnWidgetRemoved(child);
    // With the link cleared first, a Remove reached again during the detaching returns at the
    // parent check above.
    child->SetParent(nullptr);
    child->DetachFromParent();
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    // The departed child may have been the animated one.
    for (Widget* ancestor = this; ancestor; ancestor = ancestor->GetParent())
        if (Container* const container = dynamic_cast<Container*>(ancestor))
            container->MarkAnimatedChildrenStateUnknown();
    MarkAsDirtyLayout();
}

// Takes ownership of the layout; null leaves the container without one. Passing the current layout
// returns early, since going on would delete the very object being set.
void Container::SetLayout(Layout* value)
{
    if (value == layout)
        return;
    // Owned: a replaced layout goes, and its items with it.
    const bool hadLayout = layout != nullptr;
    delete layout;
    layout = value;
    // A first layout is always attached, a replacement only when it does not yet name this
    // container as its owner.
    if (layout && (!hadLayout || layout->GetOwner() != this)) {
        layout->SetOwner(this);
        layout->AttachToLayoutWithoutRecompute(layout);
    }
    if (!IsCollapsed())
        MarkAsDirtyLayoutEvenIfCollapsed();
    for (Widget* ancestor = this; ancestor; ancestor = ancestor->GetParent())
        if (Container* const container = dynamic_cast<Container*>(ancestor))
            container->MarkAnimatedChildrenStateUnknown();
}

void Container::BringToTop(Widget* child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
    // The end of the list is the front: it is drawn last and tested for hover first. Only the
    // order changes, so the parent link stays and the root is not told.
    children.erase(found);
    children.push_back(child);
}

void Container::PushToBack(Widget* child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
    children.erase(found);
    children.insert(children.begin(), child);
}

void Container::Reserve(std::size_t count)
{
    // A count over the limit throws before any memory is taken. A permitted count of 5000 with 10
    // children present reserves room for 4106.
    if (count > kMaximumChildren)
        throw std::length_error("vector::reserve");
    children.reserve(std::min(count, children.size() + kReserveAhead));
}

void Container::SetExclusiveContent(bool value)
{
    // The mark keeps ResetToDefaults from undoing the value. The children are not touched here;
    // their holds change when the rule is next applied or cleared.
    exclusiveContentSetByUser = true;
    exclusiveContent = value;
}

void Container::UseHardwareViewport(bool value)
{
    hardwareViewportSetByUser = true;
    hardwareViewport = value;
}

// Puts a hold on the children other than the given one. It does not lift a hold the given child
// may already have.
void Container::HideOtherChildren(Widget* shown)
{
    const DeferredFreeScope deferral;
    const std::vector<Widget*> copy = children;
    for (Widget* const child : copy)
        if (child != shown && Holds(children, child) && !child->IsHiddenByExclusiveContent())
            SetHeldHidden(*child, true);
}

void Container::ApplyExclusiveRule()
{
    const DeferredFreeScope deferral;
    const std::vector<Widget*> copy = children;
    bool shownFound = false;
    for (Widget* const child : copy) {
        if (!Holds(children, child))
            continue;
        // The first child visible in itself is shown and the others are held, including visible
        // ones after it. With children hidden, visible, visible, the second is shown; if none is
        // visible, each is held.
        const bool shown = !shownFound && child->IsSelfVisible();
        shownFound = shownFound || shown;
        SetHeldHidden(*child, !shown);
    }
}

void Container::ClearExclusiveHolds()
{
    const DeferredFreeScope deferral;
    const std::vector<Widget*> copy = children;
    for (Widget* const child : copy)
        if (Holds(children, child))
            SetHeldHidden(*child, false);
}

void Container::SetContentOffset(int32_t x, int32_t y)
{
    if (x == contentOffsetX && y == contentOffsetY)
        return;
    contentOffsetX = x;
    contentOffsetY = y;
    // The offset moves the children but not the container's own rectangle, so the global positions
    // below have to be worked out again.
    MarkGlobalGeometryDirty();
    if (Widget* const parent = GetParent())
        parent->MarkAsDirtyUpToRoot();
}

void Container::OpenWindow()
{
    // Visibility changes before the signal, so handlers of the opening find the window already
    // shown.
    SetVisibility(true);
    Call(kWindowOpenedSignal);
}

void Container::CloseWindow()
{
    SetVisibility(false);
    Call(kWindowClosedSignal);
}

void Container::UnhoverChildren()
{
    UnhoverSubtree(*this);
}

void Container::UpdateHover(int32_t x, int32_t y)
{
    const DeferredFreeScope deferral;
    const bool wasHovered = IsHovered();
    Widget::UpdateHover(x, y);
    const WidgetRect& own = GetGlobalRect();
    // The point comes in relative to the parent's origin, while the rectangles are global. Taking
    // off this origin and adding the parent's makes it relative to this container: x 50 with the
    // parent at 100 and this at 130 gives 20 for the children.
    int32_t childX = x - (own.x + contentOffsetX);
    int32_t childY = y - (own.y + contentOffsetY);
    // A container parent also shifts its content, so its offset is added; another kind of widget
    // contributes only its rectangle.
    if (Container* const parent = GetParentContainer()) {
        const WidgetRect& parentRect = parent->GetGlobalRect();
        childX += parentRect.x + parent->GetContentOffsetX();
        childY += parentRect.y + parent->GetContentOffsetY();
    } else if (Widget* const parentWidget = GetParent()) {
        childX += parentWidget->GetGlobalRect().x;
        childY += parentWidget->GetGlobalRect().y;
    }
    // Once the mouse is outside, the children are not tested one by one. The subtree is cleared
    // only on the change, not on each later update.
    if (!IsHovered()) {
        if (wasHovered)
            UnhoverSubtree(*this);
        return;
    }
    const std::vector<Widget*> copy = children;
    // From the end of the list, so the topmost child gets the hover first.
    for (auto at = copy.rbegin(); at != copy.rend(); ++at) {
        Widget* const child = *at;
        if (!Holds(children, child))
            continue;
        const bool childWasHovered = child->IsHovered();
        child->UpdateHover(childX, childY);
        // The search goes on below a child that is not hovered or does not block its siblings, so
        // several overlapping children can be hovered at once.
        if (!Holds(children, child) || !child->IsHovered() || !child->IsBlockingHoverToSiblings())
            continue;
        // Its lower siblings lost their hover when it was first taken.
        if (childWasHovered)
            return;
        // The hover was taken just now, so the siblings beneath may still have theirs from the
        // previous update and lose it here.
        for (auto lower = at + 1; lower != copy.rend(); ++lower)
            if (Holds(children, *lower))
                UnhoverSubtree(**lower);
        return;
    }
}

void Container::UpdateGlobalGeometry()
{
    const GlobalGeometryUpdate updating(*this);
    // The own rectangle is renewed before the children's, which are placed relative to it.
    Widget::UpdateGlobalGeometry();
    for (Widget* const child : children)
        child->UpdateGlobalGeometry();
}

void Container::Restyle()
{
    if (layout)
        layout->ReloadProperties();
    Widget::Restyle();
}

void Container::ResetToDefaults()
{
    // Stretch, exclusive content and viewport use go back to their defaults only where the user
    // has not set them.
    if (!IsStretchSetByUser()) {
        const bool wasStretched = GetHStretch() != 0 || GetVStretch() != 0;
        SetStretchIfNotSetByUser(0, 0);
        if (wasStretched && !IsCollapsed())
            MarkAsDirtyLayoutEvenIfCollapsed();
    }
    if (!exclusiveContentSetByUser)
        exclusiveContent = false;
    if (!hardwareViewportSetByUser)
        hardwareViewport = false;
    Widget::ResetToDefaults();
    // After the base reset, which restores the widget colours.
    SetDisabledColorIfNotSetByUser(kContainerDisabledColor);
    if (layout)
        layout->ResetProperties();
    // This comes last, when the flag is settled. With the rule off, holds left by an earlier style
    // are lifted, so no child stays hidden by them.
    if (exclusiveContent)
        ApplyExclusiveRule();
    else
        ClearExclusiveHolds();
}

void Container::StyleApplied()
{
    Widget::StyleApplied();
    for (Widget* const child : children)
        child->StyleApplied();
}

void Container::ComputeWidth(uint32_t maximumWidth)
{
    if (IsCollapsed())
        return;
    const WidgetRect& own = GetGeometry();
    // Without a layout, and with minimum, maximum and current width equal, the children cannot
    // change the width. Only dirty ones are then measured, and the result stays 0, which the clamp
    // raises to the fixed width.
    childrenSizeThemselvesH = !layout && own.width == GetMinimumWidth() && own.width == GetMaximumWidth();
    int64_t result = 0;
    if (childrenSizeThemselvesH) {
        for (Widget* const child : children)
            if (HasDirtyFlag(*child))
                child->ComputeWidth(GetMaximumWidth());
    } else {
        if (layout)
            result = std::max<int32_t>(0, layout->ComputeWidth(ContainerLayoutSize(std::min(GetMaximumWidth(), maximumWidth))));
        for (Widget* const child : children) {
            // A child with a layout item has been measured through the layout above; counting it
            // again would use its position from the previous pass.
            if (child->GetLayoutItem())
                continue;
            child->ComputeWidth(GetMaximumWidth());
            const WidgetRect placed = child->GetEffectiveGeometry();
            // The width reaches to the furthest right edge: children at 40 with width 60 and at 10
            // with width 120 give 130.
            result = std::max<int64_t>(result, int64_t(placed.x) + placed.width);
        }
    }
    SetClampedWidth(static_cast<uint32_t>(std::min<int64_t>(result, UINT32_MAX)));
}

void Container::ComputeHeight(uint32_t maximumHeight)
{
    if (IsCollapsed())
        return;
    const WidgetRect& own = GetGeometry();
    // Height is judged apart from width, so a container fixed in one direction still measures its
    // children fully in the other.
    childrenSizeThemselvesV = !layout && own.height == GetMinimumHeight() && own.height == GetMaximumHeight();
    int64_t result = 0;
    if (childrenSizeThemselvesV) {
        for (Widget* const child : children)
            if (HasDirtyFlag(*child))
                child->ComputeHeight(GetMaximumHeight());
    } else {
        if (layout)
            result =
                std::max<int32_t>(0, layout->ComputeHeight(ContainerLayoutSize(std::max(GetMaximumHeight(), maximumHeight))));
        for (Widget* const child : children) {
            if (child->GetLayoutItem())
                continue;
            child->ComputeHeight(GetMaximumHeight());
            const WidgetRect placed = child->GetEffectiveGeometry();
            result = std::max<int64_t>(result, int64_t(placed.y) + placed.height);
        }
    }
    SetClampedHeight(static_cast<uint32_t>(std::min<int64_t>(result, UINT32_MAX)));
}

void Container::SetWidthIfStretchable(uint32_t width)
{
    if (IsCollapsed())
        return;
    if (GetHStretch() > 0)
        SetClampedWidth(width);
    // Read after the clamping, so the children share the width really in effect, also when this
    // container does not stretch and the offered one was ignored.
    const uint32_t effective = GetEffectiveGeometry().width;
    if (childrenSizeThemselvesH) {
        for (Widget* const child : children)
            if (HasDirtyFlag(*child))
                child->SetWidthIfStretchable(effective);
        return;
    }
    // A child outside the layout is offered the room from its left edge to the container's right
    // one: 260 for a child at 40 in a width of 300.
    for (Widget* const child : children)
        if (!child->GetLayoutItem())
            child->SetWidthIfStretchable(ClampedDifference(effective, child->GetGeometry().x));
    if (layout)
        layout->SetHorizontalGeometry(0, ContainerLayoutSize(effective));
}

void Container::SetHeightIfStretchable(uint32_t height)
{
    if (IsCollapsed())
        return;
    if (GetVStretch() > 0)
        SetClampedHeight(height);
    // As with the width, the children get the height in effect after the clamping and not the one
    // offered.
    const uint32_t effective = GetEffectiveGeometry().height;
    if (childrenSizeThemselvesV) {
        for (Widget* const child : children)
            if (HasDirtyFlag(*child))
                child->SetHeightIfStretchable(effective);
        return;
    }
    for (Widget* const child : children)
        if (!child->GetLayoutItem())
            child->SetHeightIfStretchable(ClampedDifference(effective, child->GetGeometry().y));
    if (layout)
        layout->SetVerticalGeometry(0, ContainerLayoutSize(effective));
}

void Container::FinishLayout()
{
    Widget::FinishLayout();
    // One fixed direction is enough to limit the finish to dirty children, even though the other
    // direction's pass visited them all.
    const bool onlyDirty = childrenSizeThemselvesH || childrenSizeThemselvesV;
    for (Widget* const child : children)
        if (!onlyDirty || HasDirtyFlag(*child))
            child->FinishLayout();
}

void Container::LayoutRecomputed()
{
    if (IsCollapsed())
        return;
    for (Widget* const child : children)
        child->LayoutRecomputed();
}

void Container::ApplyStyleLayers()
{
    Widget::ApplyStyleLayers();
    if (layout)
        layout->ApplyProperties();
    for (Widget* const child : children)
        child->ApplyStyleLayers();
}

void Container::BeginChanges()
{
    Widget::BeginChanges();
    for (Widget* const child : children)
        child->BeginChanges();
}

// Slots run from here may delete children: walk the live list.
void Container::EndChanges()
{
    const EmissionGuard guard(*this);
    Widget::EndChanges();
    // Walked by index against the current size, since a handler that adds or removes children
    // would invalidate an iterator.
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->EndChanges();
}

void Container::CopyChangeCounter(const Widget& other)
{
    Widget::CopyChangeCounter(other);
    for (Widget* const child : children)
        child->CopyChangeCounter(other);
}

void Container::Draw()
{
    const WidgetRect& own = GetGlobalRect();
    const WidgetRect effective = GetEffectiveGeometry();
    // The content offset shifts the clip together with the children. The same area serves as
    // viewport, which is applied only when hardwareViewport is set.
    const WidgetRect area{own.x + contentOffsetX, own.y + contentOffsetY, effective.width, effective.height};
    RenderChildren(area, area, false);
}

// Draws the children in list order inside the clip, and inside a narrowed viewport when the
// container or the caller asks for one. Clip and viewport are put back on every way out; without a
// window handler the children are drawn with neither set.
void Container::RenderChildren(const WidgetRect& clip, const WidgetRect& viewportRect, bool forceViewport)
{
    const DeferredFreeScope deferral;
    WindowHandler* const gui = WindowHandler::PeekInstance();
    const ClipRestorer clipRestorer(gui);
    if (gui)
        gui->SetClipRect(clip);
    // A child's drawing may remove children. The copy is on the stack: each
    // container makes one every frame drawn.
    const boost::container::small_vector<Widget*, 16> copy(children.begin(), children.end());
    if ((!hardwareViewport && !forceViewport) || !gui) {
        for (Widget* const child : copy)
            if (Holds(children, child))
                RenderChild(child);
        return;
    }
    const ViewportRestorer viewportRestorer(*gui);
    const WidgetRect& saved = viewportRestorer.GetSaved();
    WidgetRect narrowed;
    // The new viewport is cut to the current one, so a nested container cannot draw outside its
    // ancestors. Without an overlap nothing would show, and the children are skipped.
    if (saved.width == 0 || saved.height == 0 || !IntersectViewports(saved, viewportRect, narrowed))
        return;
    gui->SetViewport(narrowed);
    for (Widget* const child : copy)
        if (Holds(children, child))
            RenderChild(child);
}

void Container::RenderChild(Widget* child)
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    if (!child->IsReversingLocalX()) {
        child->RenderIfVisible();
        return;
    }
    // The child mirrors itself: its subtree is drawn left to right inside
    // the mirrored clip of this container.
    const ClipRestorer clipRestorer(gui);
    const LeftToRightScope leftToRight(*gui);
    const WidgetRect& own = GetGlobalRect();
    const uint32_t width = GetEffectiveGeometry().width;
    WidgetRect mirrored = own;
    // The distance from the left screen edge becomes the distance from the right one: on a screen
    // 800 wide, a container 200 wide at 50 is clipped at 550.
    mirrored.x = static_cast<int32_t>(int64_t(gui->GetScreenWidth()) - width - own.x);
    gui->SetClipRect(mirrored);
    child->RenderIfVisible();
}

// Gives the smallest rectangle around the children's global ones: x 10 with width 50 and x 40 with
// width 60 give x 10 and width 90.
WidgetRect Container::ComputeChildrenScreenBounds()
{
    uint32_t minX = UINT32_MAX;
    uint32_t minY = UINT32_MAX;
    uint32_t maxRight = 0;
    uint32_t maxBottom = 0;
    for (Widget* const child : children) {
        const WidgetRect& rect = child->GetGlobalRect();
        minX = std::min(minX, static_cast<uint32_t>(rect.x));
        minY = std::min(minY, static_cast<uint32_t>(rect.y));
        maxRight = std::max(maxRight, static_cast<uint32_t>(rect.x) + rect.width);
        maxBottom = std::max(maxBottom, static_cast<uint32_t>(rect.y) + rect.height);
    }
    return WidgetRect{static_cast<int32_t>(minX), static_cast<int32_t>(minY), maxRight - minX, maxBottom - minY};
}

void Container::UpdateAnimatedChildrenState() const
{
    // One child with slots settles the answer. Child containers answer from a cached state of
    // their own, so a change deep in the tree has to reset the state of each container above it,
    // as Remove does.
    animatedChildrenState = eNoAnimatedChild;
    for (const Widget* const child : children)
        if (child->HasAnimationSlots()) {
            animatedChildrenState = eAnimatedChild;
            return;
        }
}

void Container::AnimateSelf(float seconds)
{
    if (animatedChildrenState == eAnimatedChildrenUnknown)
        UpdateAnimatedChildrenState();
    // Without an animated child the whole subtree is skipped, and the layout's animation with it.
    if (animatedChildrenState != eAnimatedChild)
        return;
    const DeferredFreeScope deferral;
    if (layout)
        layout->Animate(seconds);
    const std::vector<Widget*> copy = children;
    // Children with a layout item are left to the layout's Animate above, so their time is not
    // advanced twice.
    for (Widget* const child : copy)
        if (Holds(children, child) && !child->GetLayoutItem())
            child->Animate(seconds);
}

bool Container::HasAnimationSlots() const
{
    if (animatedChildrenState == eAnimatedChildrenUnknown)
        UpdateAnimatedChildrenState();
    // The container's own slots count too, so its parent does not skip it when only the container
    // itself is animated.
    return animatedChildrenState == eAnimatedChild || Widget::HasAnimationSlots();
}

void Container::StateChanged()
{
    Widget::StateChanged();
    for (Widget* const child : children)
        child->StateChanged();
}

void Container::NotifyVisibilityChanged()
{
    const EmissionGuard guard(*this);
    Widget::NotifyVisibilityChanged();
    // A child hidden by itself stays hidden whatever its container does, so nothing changed for it
    // or its subtree.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->IsSelfVisible())
            children[i]->NotifyVisibilityChanged();
}

void Container::NotifyCollapsedChanged()
{
    const EmissionGuard guard(*this);
    Widget::NotifyCollapsedChanged();
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->NotifyCollapsedChanged();
}

void Container::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    Widget::RegisterClassLuaMethods(methods);
    using namespace LuaMethods;
    RegisterRaw<Container>(methods, "GetLayout", &GetLayoutLua);
    RegisterRaw<Container>(methods, "Insert", &InsertLua);
    // "Add" and "InsertNoLayout" share the function of "Insert" and so also accept a position.
    RegisterRaw<Container>(methods, "Add", &InsertLua);
    RegisterRaw<Container>(methods, "InsertNoLayout", &InsertLua);
    RegisterRaw<Container>(methods, "Remove", &RemoveLua);
    RegisterRaw<Container>(methods, "Delete", &DeleteLua);
    RegisterRaw<Container>(methods, "Reserve", &ReserveLua);
    // "Clear" deletes the children, while "Remove" leaves the widget alive.
    Register(methods, "Clear", &Container::DestroyChildren);
    Register(methods, "GetNumberOfChildren", &Container::GetNumberOfChildren);
    Register(methods, "OpenWindow", &Container::OpenWindow);
    Register(methods, "CloseWindow", &Container::CloseWindow);
}

} // namespace GUI
