#pragma once

#include <vector>

#include "gui/Widget.h"

namespace GUI {

class Container;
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

// Stands for empty room in a layout; screen files name it "GUI::Spacer".
class LayoutSpacerItem : public LayoutItem, public AbstractResource
{
};

// Places the items of a container; a layout can itself be an item of
// another. The items belong to the layout until it gives one up.
class Layout : public AbstractResource, public LayoutItem
{
public:
    ~Layout() override;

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
