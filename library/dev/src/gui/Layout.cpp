#include "gui/Layout.h"

#include <algorithm>

#include "gui/Container.h"

namespace GUI {

LayoutWidgetItem::LayoutWidgetItem(Widget* widget) : widget(widget)
{
    SetDocument(widget ? widget->GetDocument() : nullptr);
}

Layout::~Layout()
{
    for (LayoutItem* item : items) {
        item->SetLayout(nullptr);
        if (LayoutWidgetItem* const widgetItem = dynamic_cast<LayoutWidgetItem*>(item))
            if (widgetItem->GetWidget())
                widgetItem->GetWidget()->ForgetLayoutItem(item);
        delete item;
    }
}

void Layout::AddItem(LayoutItem* item)
{
    if (!item)
        return;
    item->SetLayout(this);
    items.push_back(item);
}

void Layout::AddItem(LayoutItem* item, const XML::Element*)
{
    LayoutWidgetItem* const widgetItem = dynamic_cast<LayoutWidgetItem*>(item);
    Widget* const widget = widgetItem ? widgetItem->GetWidget() : nullptr;
    // Inserting first: a widget changing parent drops its layout item.
    if (widget && container) {
        const std::vector<Widget*>* const children = container->GetChildren();
        if (!children || std::find(children->begin(), children->end(), widget) == children->end())
            container->Insert(widget);
    }
    if (widget)
        widget->SetLayoutItem(widgetItem);
    AddItem(item);
}

void Layout::RemoveItem(LayoutItem* item)
{
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        return;
    items.erase(found);
    item->SetLayout(nullptr);
}

} // namespace GUI
