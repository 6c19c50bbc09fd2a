#pragma once

#include <vector>

#include "gui/LayoutItem.h"
#include "gui/Widget.h"

namespace GUI {

class Container;
class Layout;
class ParsedXML;

// The item that places one widget; it records the widget's document.
class LayoutWidgetItem : public LayoutItem
{
public:
    explicit LayoutWidgetItem(Widget* widget);
    Widget* GetWidget() const { return widget; }

    void Animate(float) override {}
    int32_t GetHorizontalStretch() const override { return 0; }
    int32_t GetVerticalStretch() const override { return 0; }
    int32_t ComputeWidth(int32_t) override { return GetMeasuredWidth(); }
    int32_t ComputeHeight(int32_t) override { return GetMeasuredHeight(); }

private:
    Widget* widget;
};

// Stands for empty room in a layout; screen files name it "GUI::Spacer".
class LayoutSpacerItem : public LayoutItem, public AbstractResource
{
public:
    void Animate(float) override {}
    int32_t GetHorizontalStretch() const override { return 0; }
    int32_t GetVerticalStretch() const override { return 0; }
    int32_t ComputeWidth(int32_t) override { return GetMeasuredWidth(); }
    int32_t ComputeHeight(int32_t) override { return GetMeasuredHeight(); }
};

// Places the items of a container; a layout can itself be an item of
// another. The items belong to the layout until it gives one up.
class Layout : public AbstractResource, public LayoutItem
{
public:
    ~Layout() override;

    void Animate(float seconds) override
    {
        for (LayoutItem* item : items)
            item->Animate(seconds);
    }
    int32_t GetHorizontalStretch() const override { return 0; }
    int32_t GetVerticalStretch() const override { return 0; }
    int32_t ComputeWidth(int32_t) override { return GetMeasuredWidth(); }
    int32_t ComputeHeight(int32_t) override { return GetMeasuredHeight(); }
    // What an item tells its layout with NotifyParent; the layout decides.
    virtual void ItemNotification(LayoutItem*, int32_t) {}

    void AddItem(LayoutItem* item);
    // From a screen file: a widget's item also puts the widget into the
    // layout's container.
    virtual void AddItem(LayoutItem* item, const XML::Element* itemElement);
    Container* GetContainer() const { return container; }
    void SetContainer(Container* value) { container = value; }
    // Forgets the item; the caller deletes it.
    void RemoveItem(LayoutItem* item);
    const std::vector<LayoutItem*>& GetItems() const { return items; }

private:
    std::vector<LayoutItem*> items;
    Container* container = nullptr;
};

} // namespace GUI
