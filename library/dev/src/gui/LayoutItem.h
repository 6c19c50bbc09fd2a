#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "platform/luaplus/LuaKind.h"

namespace XML {
class Element;
}

namespace GUI {

class Layout;
class ParsedXML;
class Widget;

// The base of every layout item (widget items, spacers, layouts): the sizes
// of the first layout pass, the parent link and the two alignments, which
// inherit from the parent layouts.
class LayoutItem : public virtual LuaPlus::Bound
{
public:
    static constexpr int32_t kDefaultSizeLimit = 6666;

    LayoutItem() = default;
    LayoutItem(const LayoutItem&) = delete;
    LayoutItem& operator=(const LayoutItem&) = delete;

    // Virtual interface, in slot order.
    virtual ~LayoutItem();
    virtual void DetachFromOwner(Layout&) {}
    virtual void Animate(float seconds) = 0;
    virtual int32_t GetHorizontalStretch() const = 0;
    virtual int32_t GetVerticalStretch() const = 0;
    virtual void LoadItems(ParsedXML&, Widget*, const XML::Element*) {}
    virtual void FirstSpareHook(int32_t) {}
    virtual void SecondSpareHook(int32_t) {}
    virtual int32_t ComputeWidth(int32_t maximumWidth) = 0;
    virtual int32_t ComputeHeight(int32_t maximumHeight) = 0;
    virtual void Cut(int32_t, int32_t, int32_t, int32_t, std::vector<LayoutItem*>&) {}
    virtual LayoutItem* GetCutSource() const { return nullptr; }
    virtual bool IsCuttable() const { return false; }
    virtual void SetItemVisible(bool) {}
    virtual void ReleaseWidget() {}
    virtual bool ReleaseIfCutFrom(LayoutItem*) { return false; }
    // Returns the room used.
    virtual int32_t SetHorizontalGeometry(int32_t, int32_t width) { return width; }
    virtual int32_t SetVerticalGeometry(int32_t, int32_t height) { return height; }
    virtual bool IsCollapsed() const { return false; }
    virtual void ResetProperties();
    virtual void ApplyProperties() {}
    virtual void ReloadProperties();
    virtual void AttachToLayout(LayoutItem* layout) { parent = layout; }
    virtual void AttachToLayoutWithoutRecompute(LayoutItem* layout) { parent = layout; }

    // Marks the widget's layout dirty unless it or an ancestor is collapsed.
    static void MarkWidgetLayoutDirty(Widget* widget);

    // The layout holding the item; a top layout points to itself.
    LayoutItem* GetParentLayout() const { return parent; }
    void SetParentLayout(LayoutItem* value) { parent = value; }
    // The parent as a layout (a top layout answers itself).
    Layout* GetLayout() const;

    int32_t GetMeasuredWidth() const { return measuredWidth; }
    int32_t GetMeasuredHeight() const { return measuredHeight; }
    void SetMeasuredSize(int32_t width, int32_t height)
    {
        measuredWidth = width;
        measuredHeight = height;
    }
    int32_t GetMaximumWidth() const { return maximumWidth; }
    int32_t GetMaximumHeight() const { return maximumHeight; }
    void SetMaximumSize(int32_t width, int32_t height)
    {
        maximumWidth = width;
        maximumHeight = height;
    }
    const XML::Element* GetElement() const { return element; }
    void SetElement(const XML::Element* value) { element = value; }
    ParsedXML* GetDocument() const { return document; }
    // The item holds its file (ParsedXML::Hold).
    void SetDocument(ParsedXML* value);

    // Alignment codes: 0 inherit, 1 left or top, 2 centre, 3 right or
    // bottom; other values are kept and place as centred.
    void SetHorizontalAlignment(int32_t value) { horizontalAlignment = value; }
    void SetVerticalAlignment(int32_t value) { verticalAlignment = value; }
    int32_t GetHorizontalAlignment() const { return horizontalAlignment; }
    int32_t GetVerticalAlignment() const { return verticalAlignment; }
    // Qt alignment names; each axis given is stored.
    void SetAlignment(const std::string& text);
    std::string GetAlignmentAsString() const;
    // The own code, else the first non-zero one up the parents; centre at
    // the top.
    int32_t GetEffectiveHorizontalAlignment() const;
    int32_t GetEffectiveVerticalAlignment() const;
    // Where an item of the size starts in the space; negative when it does not fit.
    int32_t GetHorizontalOffset(int32_t space, int32_t size) const;
    int32_t GetVerticalOffset(int32_t space, int32_t size) const;

private:
    int32_t measuredWidth = 0;
    int32_t measuredHeight = 0;
    int32_t maximumWidth = kDefaultSizeLimit;
    int32_t maximumHeight = kDefaultSizeLimit;
    LayoutItem* parent = nullptr;
    const XML::Element* element = nullptr;
    ParsedXML* document = nullptr;
    int32_t horizontalAlignment = 0;
    int32_t verticalAlignment = 0;
};

} // namespace GUI
