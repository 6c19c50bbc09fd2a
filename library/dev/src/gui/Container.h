#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/dev/src/gui/Widget.h"

namespace GUI {

class Layout;

// A widget with ordered children, drawn in list order (the last on top,
// hit-tested first), and optionally a layout that places the children that
// have a layout item. It owns its children and its layout. With exclusive
// content only the first child whose own visible flag is set is shown; with a
// hardware viewport its children are drawn through a viewport narrowed to it.
class Container : public Widget
{
public:
    static constexpr std::size_t kMaximumChildren = 1073741823;

    Container();
    ~Container() override;

    // Widget overrides, in slot order.
    void DestroyChildren() override;
    const std::vector<Widget*>* GetChildren() const override { return &children; }
    void UpdateHover(int32_t x, int32_t y) override;
    void UpdateGlobalGeometry() override;
    void Restyle() override;
    void ResetToDefaults() override;
    void StyleApplied() override;
    void SetWidthIfStretchable(uint32_t width) override;
    void SetHeightIfStretchable(uint32_t height) override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void ApplyStyleLayers() override;
    void BeginChanges() override;
    void EndChanges() override;
    void CopyChangeCounter(const Widget& other) override;
    void Draw() override;
    void AnimateSelf(float seconds) override;
    void FinishLayout() override;
    void LayoutRecomputed() override;
    void StateChanged() override;
    void NotifyVisibilityChanged() override;
    void NotifyCollapsedChanged() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "Container"; }
    bool HasAnimationSlots() const override;

    // Inserts a widget, or moves it within this container, or takes it from
    // another parent.
    void Insert(std::size_t position, Widget* child);
    void Insert(Widget* child) { Insert(children.size(), child); }
    // For a widget in no list yet (trees being built): no detaching.
    void InsertAt(std::size_t position, Widget* child);
    // Gives the child back to the caller (not deleted); nothing for a widget
    // of another parent.
    void Remove(Widget* child);
    void SetLayout(Layout* value);
    Layout* GetLayout() const { return layout; }
    void BringToTop(Widget* child);
    void PushToBack(Widget* child);
    std::size_t GetNumberOfChildren() const { return children.size(); }
    // Throws std::length_error above kMaximumChildren.
    void Reserve(std::size_t count);

    void SetExclusiveContent(bool value);
    bool IsExclusiveContent() const { return exclusiveContent; }
    void UseHardwareViewport(bool value);
    bool IsUsingHardwareViewport() const { return hardwareViewport; }
    // Showing one child of an exclusive container holds the others hidden.
    void HideOtherChildren(Widget* shown);

    // Where the children's positions start (scrolling moves it).
    int32_t GetContentOffsetX() const { return contentOffsetX; }
    int32_t GetContentOffsetY() const { return contentOffsetY; }
    void SetContentOffset(int32_t x, int32_t y);

    // Draws the children with the clip replaced, and through the viewport
    // narrowed to the rectangle when the container asks for it or forced.
    void RenderChildren(const WidgetRect& clip, const WidgetRect& viewportRect, bool forceViewport);
    void RenderChild(Widget* child);
    WidgetRect ComputeChildrenScreenBounds();

    void OpenWindow();
    void CloseWindow();

    // Set unknown whenever a descendant's parent, animation or a layout
    // changes; recomputed at the next use.
    enum AnimatedChildrenState : int32_t
    {
        eNoAnimatedChild = 0,
        eAnimatedChild = 1,
        eAnimatedChildrenUnknown = 2,
    };
    void MarkAnimatedChildrenStateUnknown() { animatedChildrenState = eAnimatedChildrenUnknown; }
    int32_t GetAnimatedChildrenState() const { return animatedChildrenState; }
    void UpdateAnimatedChildrenState() const;

    // The container and all its descendants set not hovered.
    void UnhoverChildren();

private:
    void ApplyExclusiveRule();
    void ClearExclusiveHolds();
    void TellRootOfInsertion(Widget* child);

    Layout* layout = nullptr;
    std::vector<Widget*> children;
    int32_t contentOffsetX = 0;
    int32_t contentOffsetY = 0;
    bool exclusiveContent = false;
    bool hardwareViewport = false;
    bool exclusiveContentSetByUser = false;
    bool hardwareViewportSetByUser = false;
    bool childrenSizeThemselvesH = false;
    bool childrenSizeThemselvesV = false;
    mutable int32_t animatedChildrenState = eNoAnimatedChild;
};

// A child's hold-visibility flag changed the way the container rules do:
// the focus, the widget under the mouse and the visibility signal follow
// when the child's visibility changed.
void SetHeldHidden(Widget& child, bool held);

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
