/*
 * Shows one item in a widget's child frames: picture, quality, background, selection and count.
 * The constructor finds the children; SetItem then fills them from a copy of the item, and Clear
 * returns them to the empty look.
 */
#include "arbor/src/client/BagItemWidget.h"

#include "arbor/src/client/ScreenParts.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Label.h"

namespace Arbor {
namespace Client {

BagItemWidget::BagItemWidget(GUI::Widget* widget, const std::string& name) : view(widget), name(name)
{
    if (!view)
        return;
    itemFrame = view->Find<GUI::Frame>("itemFrame");
    qualityFrame = view->Find<GUI::Frame>("qualityFrame");
    itemBack = view->Find<GUI::Frame>("itemBack");
    selectedFrame = view->Find<GUI::Frame>("selectedFrame");
    // Optional: not every screen counts its items.
    quantityContainer = dynamic_cast<GUI::Container*>(view->Find("quantityContainer"));
    // The label is searched inside the container, so a screen without the container has no count
    // at all.
    if (quantityContainer)
        quantityLabel = quantityContainer->Find<GUI::Label>("quantityLabel");
    Collapse(quantityContainer, true);
}

BagItemWidget::~BagItemWidget() = default;

// Leaves the selection as it is; only SetSelected changes that.
void BagItemWidget::Clear()
{
    item.reset();
    ShowPicture(itemFrame, "Transparent");
    ShowTextureSet(itemBack, "EMPTY");
    Collapse(qualityFrame, true);
    Collapse(quantityContainer, true);
}

void BagItemWidget::SetSelected(bool value)
{
    selected = value;
    ShowTextureSet(selectedFrame, value ? "SELECTED" : "NOT_SELECTED");
}

// The new copy is complete before the old one is freed. The count is not refreshed here;
// SetItemAndQuantity does both.
void BagItemWidget::SetItem(const BagItem& shown)
{
    item = std::make_unique<BagItem>(shown);
    ShowPicture(itemFrame, item->textureName);
    Collapse(qualityFrame, false);
    const std::string quality = QualityTextureSet(item->quality);
    ShowTextureSet(qualityFrame, quality);
    ShowTextureSet(itemBack, quality);
}

void BagItemWidget::SetItemAndQuantity(const BagItem& shown)
{
    SetItem(shown);
    UpdateQuantity();
}

void BagItemWidget::UpdateQuantity()
{
    if (!item || !quantityContainer)
        return;
    // A single item needs no number: quantity 1 or less hides the container, while 2 shows "2".
    if (item->quantity < 2) {
        quantityContainer->SetCollapsed(true);
        return;
    }
    quantityContainer->SetCollapsed(false);
    if (quantityLabel)
        quantityLabel->SetText(std::to_string(item->quantity));
}

} // namespace Client
} // namespace Arbor
