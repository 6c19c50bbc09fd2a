#pragma once

#include <vector>

#include "gui/Widget.h"

namespace GUI {

class Layout;
class ParsedXML;

// One place in a layout.
class LayoutItem
{
public:
    virtual ~LayoutItem() = default;
    Layout* GetLayout() const { return layout; }
    void SetLayout(Layout* value) { layout = value; }

private:
    Layout* layout = nullptr;
};

// The item that places one widget; it records the widget's document.
class LayoutWidgetItem : public LayoutItem
{
public:
    explicit LayoutWidgetItem(Widget* widget);
    Widget* GetWidget() const { return widget; }
    ParsedXML* GetDocument() const { return document; }

private:
    Widget* widget;
    ParsedXML* document;
};

// Places the items of a container. The items belong to the layout until it
// gives one up.
class Layout : public AbstractResource
{
public:
    ~Layout() override;

    void AddItem(LayoutItem* item);
    // Forgets the item; the caller deletes it.
    void RemoveItem(LayoutItem* item);
    const std::vector<LayoutItem*>& GetItems() const { return items; }

private:
    std::vector<LayoutItem*> items;
};

} // namespace GUI
