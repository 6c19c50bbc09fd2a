#pragma once

#include <memory>
#include <string>

#include "arbor/src/client/BagItem.h"

namespace GUI {
class Container;
class Frame;
class Label;
class Widget;
} // namespace GUI

namespace Arbor {
namespace Client {

// The view of one item over a screen widget and its named children
// ("itemFrame", "qualityFrame", "itemBack", "selectedFrame", the optional
// "quantityContainer" with its "quantityLabel"). It owns its copy of the
// item, never the widgets.
class BagItemWidget
{
public:
    explicit BagItemWidget(GUI::Widget* widget, const std::string& name = std::string());
    virtual ~BagItemWidget();
    BagItemWidget(const BagItemWidget&) = delete;
    BagItemWidget& operator=(const BagItemWidget&) = delete;

    // Drops the item and shows the empty place.
    virtual void Clear();

    void SetSelected(bool value);
    bool IsSelected() const { return selected; }
    void SetItem(const BagItem& shown);
    void SetItemAndQuantity(const BagItem& shown);
    // The box is hidden below 2 and shows the count from 2 on.
    void UpdateQuantity();

    std::string GetName() const { return name; }
    const BagItem* GetItem() const { return item.get(); }
    BagItem* GetItem() { return item.get(); }
    bool HasItem() const { return item != nullptr; }
    GUI::Widget* GetViewWidget() const { return view; }

protected:
    bool selected = false;
    std::unique_ptr<BagItem> item;
    GUI::Widget* view;
    std::string name;
    GUI::Frame* itemFrame = nullptr;
    GUI::Frame* qualityFrame = nullptr;
    GUI::Frame* itemBack = nullptr;
    GUI::Frame* selectedFrame = nullptr;
    GUI::Container* quantityContainer = nullptr;
    GUI::Label* quantityLabel = nullptr;
};

} // namespace Client
} // namespace Arbor
