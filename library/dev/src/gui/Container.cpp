#include "gui/Container.h"

#include <algorithm>

#include "gui/GuiLog.h"
#include "gui/Layout.h"
#include "gui/WidgetSignalTables.h"
#include "gui/WindowHandler.h"
#include "sys/Log.h"

namespace GUI {

namespace {

void CollectAnimated(const Widget& widget, std::vector<Widget*>& found)
{
    if (const std::vector<Widget*>* const children = widget.GetChildren()) {
        for (Widget* const child : *children) {
            if (child->IsSetAsAnimated())
                found.push_back(child);
            CollectAnimated(*child, found);
        }
    }
}

} // namespace

Container::Container() = default;

Container::~Container()
{
    DestroyChildren();
    delete layout;
}

void Container::DestroyChildren()
{
    while (!children.empty()) {
        Widget* const child = children.back();
        child->DestroyChildren();
        child->RemoveFromParent();
        // A child that did not leave (its removal failed) must not be
        // deleted twice.
        if (!children.empty() && children.back() == child)
            children.pop_back();
        delete child;
    }
}

void Container::Insert(std::size_t position, Widget* child)
{
    if (!child) {
        SYS_LOG_ERROR(logger, "Container", "Trying to insert a null widget in '%s'", GetName().c_str());
        return;
    }
    if (child == this) {
        SYS_LOG_ERROR(logger, "Container", "Trying to insert '%s' in itself", GetName().c_str());
        return;
    }
    if (child->GetParent())
        child->DetachFromParent();
    position = std::min(position, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
    child->SetParent(this);
    MarkAsDirtyLayout();
    if (Root* const root = GetRoot())
        root->OnWidgetInserted(child);
}

void Container::Remove(Widget* child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
    if (Root* const root = GetRoot())
        root->OnWidgetRemoved(child);
    children.erase(found);
    child->SetParent(nullptr);
    MarkAsDirtyLayout();
}

void Container::SetLayout(Layout* value)
{
    if (value == layout)
        return;
    delete layout;
    layout = value;
    MarkAsDirtyLayoutEvenIfCollapsed();
}

void Container::BringToTop(Widget* child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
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

void Container::HideOtherChildren(Widget* shown)
{
    const EmissionGuard guard(*this);
    for (std::size_t i = 0; i < children.size(); ++i) {
        Widget* const child = children[i];
        if (child == shown || child->IsHiddenByExclusiveContent())
            continue;
        const bool wasVisible = child->IsVisible();
        child->SetHiddenByExclusiveContent(true);
        if (!wasVisible)
            continue;
        child->SetFocused(false);
        if (Root* const root = GetRoot())
            root->UpdateWidgetUnderMouse();
        child->NotifyVisibilityChanged();
    }
}

void Container::SetChildOrigin(int32_t x, int32_t y)
{
    childOriginX = x;
    childOriginY = y;
    MarkGlobalGeometryDirty();
}

const std::vector<Widget*>& Container::GetAnimatedDescendants()
{
    if (animatedDescendantsDirty) {
        animatedDescendants.clear();
        CollectAnimated(*this, animatedDescendants);
        animatedDescendantsDirty = false;
    }
    return animatedDescendants;
}

void Container::UnhoverChildren()
{
    for (Widget* const child : children) {
        child->SetHovered(false);
        if (Container* const container = dynamic_cast<Container*>(child))
            container->UnhoverChildren();
    }
}

void Container::UpdateHover(int32_t x, int32_t y)
{
    Widget::UpdateHover(x, y);
    if (!IsHovered()) {
        UnhoverChildren();
        return;
    }
    const int32_t childX = x - GetGeometry().x - childOriginX;
    const int32_t childY = y - GetGeometry().y - childOriginY;
    bool blocked = false;
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        Widget* const widget = *child;
        if (blocked) {
            widget->SetHovered(false);
            if (Container* const container = dynamic_cast<Container*>(widget))
                container->UnhoverChildren();
            continue;
        }
        const bool wasHovered = widget->IsHovered();
        widget->UpdateHover(childX, childY);
        if (widget->IsHovered() && widget->IsBlockingHoverToSiblings()) {
            // The siblings below lost their hover when it was first taken.
            if (wasHovered)
                break;
            blocked = true;
        }
    }
}

void Container::UpdateGlobalGeometry()
{
    Widget::UpdateGlobalGeometry();
    for (Widget* const child : children)
        child->MarkGlobalGeometryDirty();
}

void Container::StyleApplied()
{
    Widget::StyleApplied();
    for (Widget* const child : children)
        child->StyleApplied();
}

void Container::ComputeWidth(uint32_t)
{
    // The children's pass runs inside the container's.
    for (Widget* const child : children)
        if (child->IsLayoutDirty() || child->HasDirtyChild())
            child->RecomputeLayoutNow();
    SetClampedWidth(GetMinimumWidth());
}

void Container::ComputeHeight(uint32_t)
{
    SetClampedHeight(GetMinimumHeight());
}

void Container::ApplyStyleLayers()
{
    Widget::ApplyStyleLayers();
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
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->RenderChild();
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

} // namespace GUI
