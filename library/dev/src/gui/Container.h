#pragma once

#include <cstddef>
#include <vector>

#include "gui/Widget.h"

namespace GUI {

class Layout;

// A widget with children, drawn in list order (the last on top). It owns
// its children and its layout. Until layouts place them, its size is its
// minimum size within its maximum.
class Container : public Widget
{
public:
    Container();
    ~Container() override;

    void DestroyChildren() override;
    const std::vector<Widget*>* GetChildren() const override { return &children; }
    void UpdateHover(int32_t x, int32_t y) override;
    void UpdateGlobalGeometry() override;
    void StyleApplied() override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void ApplyStyleLayers() override;
    void BeginChanges() override;
    void EndChanges() override;
    void CopyChangeCounter(const Widget& other) override;
    void Draw() override;
    void StateChanged() override;
    void NotifyVisibilityChanged() override;
    void NotifyCollapsedChanged() override;
    const char* GetLuaClassName() const override { return "Container"; }

    // Takes ownership; the widget leaves its previous parent. A position
    // past the end appends.
    void Insert(std::size_t position, Widget* child);
    void Insert(Widget* child) { Insert(children.size(), child); }
    // Gives the child back to the caller (not deleted).
    void Remove(Widget* child);
    void SetLayout(Layout* value);
    Layout* GetLayout() const { return layout; }
    void BringToTop(Widget* child);
    void PushToBack(Widget* child);

    // With exclusive content, showing one child hides all the others.
    void SetExclusiveContent(bool value) { exclusiveContent = value; }
    bool HasExclusiveContent() const { return exclusiveContent; }
    void HideOtherChildren(Widget* shown);

    // Where the children's positions start (scrolling moves it).
    int32_t GetChildOriginX() const { return childOriginX; }
    int32_t GetChildOriginY() const { return childOriginY; }
    void SetChildOrigin(int32_t x, int32_t y);

    // The animated descendants, rebuilt on demand after a mark.
    void MarkAnimatedDescendantsDirty() { animatedDescendantsDirty = true; }
    bool AreAnimatedDescendantsDirty() const { return animatedDescendantsDirty; }
    const std::vector<Widget*>& GetAnimatedDescendants();

    // Children's hover cleared, recursively.
    void UnhoverChildren();

private:
    std::vector<Widget*> children;
    std::vector<Widget*> animatedDescendants;
    Layout* layout = nullptr;
    int32_t childOriginX = 0;
    int32_t childOriginY = 0;
    bool exclusiveContent = false;
    bool animatedDescendantsDirty = true;
};

namespace implementation {

// The top container of a root's content.
class RootContainer : public Container
{
public:
    explicit RootContainer(Root* root) : root(root) {}
    Root* GetRoot() const override { return root; }

private:
    Root* root;
};

} // namespace implementation

} // namespace GUI
