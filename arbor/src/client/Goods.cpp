/*
 * Implements the goods of the bag, the equipment slots, the exchange and the mail, and the view
 * that follows a drag. A good shows its own copy of an item, and the SetItem and Clear methods
 * keep the extra frames in step with it. Dropping an exchange or mail line runs OnDropped, DropOut
 * and GrabOut: a single unit leaves at once, a stack first has the script ask for a quantity.
 * GrabOut calls the script while the line still has its item, then shortens or clears the line.
 * DraggedGood stores the hover hints as separate flags, and its setters redraw one status picture
 * from them.
 */
#include "arbor/src/client/Goods.h"

#include "arbor/src/client/ScreenParts.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Widget.h"

namespace Arbor {
namespace Client {

DraggableGood::DraggableGood(GUI::Widget* widget, const LuaPlus::LuaObject& owner, const std::string& name)
    : DraggableWidget(widget), BagItemWidget(widget, name), owner(owner)
{
    // A good is a panel of frames: it takes the presses that start its drags
    // itself, as a button does.
    if (widget)
        widget->SetPressable(true);
    itemFront = widget ? widget->Find("itemFront") : nullptr;
    Collapse(itemFront, true);
}

void DraggableGood::SetItem(bool front, const BagItem& shown)
{
    frontShown = front;
    SetItemAndQuantity(shown);
    if (itemFront)
        itemFront->SetCollapsed(!IsFrontShown());
}

void DraggableGood::Clear()
{
    BagItemWidget::Clear();
    Collapse(itemFront, true);
}

// Needs an item, so callers test for one first. The quantity is a parameter because ExchangeGood
// reports the remainder before its item changes.
LuaPlus::LuaObject DraggableGood::ItemTable(int64_t id, int32_t quantity) const
{
    LuaPlus::LuaObject table = NewTable(owner);
    table.SetNumber("id", static_cast<double>(id));
    table.SetNumber("typeId", static_cast<double>(item->typeId));
    table.SetNumber("quality", item->quality);
    table.SetNumber("quantity", quantity);
    return table;
}

SlotGood::SlotGood(GUI::Widget* widget, const LuaPlus::LuaObject& owner, const std::string& name)
    : DraggableGood(widget, owner, name)
{
    slotFrame = widget ? widget->Find<GUI::Frame>("slotFrame") : nullptr;
}

void SlotGood::RefreshQuality()
{
    if (!item)
        return;
    const std::string quality = QualityTextureSet(item->quality);
    ShowTextureSet(qualityFrame, quality);
    ShowTextureSet(itemBack, quality);
}

// The part stored here is also written into each item placed later, so it should be set before
// SetItem.
void SlotGood::SetSlotPart(const std::string& part, uint32_t typeId, uint32_t id)
{
    partName = part;
    slotTypeId = typeId;
    slotId = id;
    RefreshSlotFrame();
}

void SlotGood::SetItem(const BagItem& shown)
{
    // Works on a copy, so the caller's item keeps its own part. The slot's part replaces the
    // copy's, and SlotDropZone later finds a target by that part.
    BagItem placed(shown);
    placed.slotPart = partName;
    BagItemWidget::SetItem(placed);
    RefreshSlotFrame();
    Collapse(itemBack, false);
}

void SlotGood::Clear()
{
    DraggableGood::Clear();
    Collapse(itemBack, true);
    // Comes after the item is dropped, because the frame's texture depends on whether there is
    // one.
    RefreshSlotFrame();
}

void SlotGood::GrabOut(bool moved)
{
    // The script is told before Clear, while the item's ids can still be read.
    if (item && HasCallback(owner, "GrabOutEquippedSlotCallback")) {
        LuaPlus::LuaObject table = NewTable(owner);
        table.SetNumber("slotTypeId", slotTypeId);
        table.SetNumber("slotId", slotId);
        table.SetNumber("typeId", static_cast<double>(item->typeId));
        table.SetNumber("id", static_cast<double>(item->id));
        CallOwner(owner, "GrabOutEquippedSlotCallback", table, moved);
    }
    // Tested again, since the callback runs script code that can empty this slot.
    if (item)
        item->installed = false;
    Clear();
}

void SlotGood::RefreshSlotFrame()
{
    ShowTextureSet(slotFrame, "Slot" + (item ? std::string("Empty") : partName));
}

BagGood::BagGood(GUI::Widget* widget, const LuaPlus::LuaObject& owner, const std::string& name)
    : DraggableGood(widget, owner, name)
{
    if (widget) {
        boundFrame = widget->Find<GUI::Frame>("boundFrame");
        equippedFrame = widget->Find<GUI::Frame>("equippedFrame");
    }
    Collapse(boundFrame, true);
    Collapse(equippedFrame, true);
}

bool BagGood::CanBeTraded() const
{
    // False without an item, so a caller that gets true may read the item directly.
    return item && !item->isBound && !item->installed;
}

bool BagGood::CanGoToPostal() const
{
    // A mail takes only what could also be traded: neither bound nor installed.
    if (!CanBeTraded())
        return false;
    // The script opens the mail by setting the flag to false: nil is full.
    const LuaPlus::LuaObject full = owner.IsTable() ? owner.GetByName("_postalIsFull") : LuaPlus::LuaObject();
    return full.IsBoolean() && !full.GetBoolean();
}

void BagGood::SetItem(bool isEquippable, bool isSelected, bool front, const BagItem& shown)
{
    SetSelected(isSelected);
    DraggableGood::SetItem(front, shown);
    equippable = isEquippable;
    bool showBound = false;
    // Read after DraggableGood::SetItem has stored the new item. The frame needs both a bound item
    // and a flag that is really true; a missing or non-boolean flag hides it.
    if (item->isBound && owner.IsTable()) {
        const LuaPlus::LuaObject flag = owner.GetByName("_mustShowBoundFrame");
        showBound = flag.IsBoolean() && flag.GetBoolean();
    }
    Collapse(boundFrame, !showBound);
    RefreshEquipped();
    // Clear collapses the whole view, so a place that is filled again has to be opened here.
    Collapse(view, false);
}

void BagGood::RefreshEquipped()
{
    // Also called by SlotDropZone once it has marked the item as installed, so it reads the flag
    // afresh and copes with an empty good.
    Collapse(equippedFrame, !(item && item->installed));
}

void BagGood::Clear()
{
    DraggableGood::Clear();
    if (view) {
        view->SetCollapsed(true);
        view->SetAnimated(false);
    }
}

void ExchangeGood::OnDropped()
{
    // Goes through Reported as the zones' Drop methods do; DropOut called directly does not.
    Reported([this] { DropOut(); });
}

void ExchangeGood::DropOut()
{
    if (!item)
        return;
    if (item->quantity > 1)
        CallOwner(owner, "AskForQuantityToRetireCallBack", name);
    else
        GrabOut(item->id, 1);
}

void ExchangeGood::GrabOut(int64_t id, int32_t quantity)
{
    if (!item)
        return;
    // Taking 2 out of 5 leaves 3: the script gets a table with quantity 3 and, apart from it, the
    // 2 taken.
    const int32_t remaining = item->quantity - quantity;
    if (HasCallback(owner, "GrabOutExchangeSlotCallback"))
        CallOwner(owner, "GrabOutExchangeSlotCallback", name, ItemTable(id, remaining), quantity);
    if (remaining > 0) {
        // A separate copy, so that SetItem is not given a reference to the very item it replaces.
        // When nothing remains, or more was taken than was there, the line is cleared instead.
        BagItem rest(*item);
        rest.quantity = remaining;
        DraggableGood::SetItem(frontShown, rest);
    } else {
        Clear();
    }
}

void ExchangeGood::Clear()
{
    DraggableGood::Clear();
    if (view)
        view->SetTooltip(std::string());
}

void PostalGood::OnDropped()
{
    Reported([this] { DropOut(); });
}

void PostalGood::DropOut()
{
    if (!item)
        return;
    // The question is put only for 2 or more; without the callback a stack stays where it is.
    if (item->quantity < 2)
        GrabOut(1);
    else if (HasCallback(owner, "AskForQuantityToDetachCallback"))
        CallOwner(owner, "AskForQuantityToDetachCallback", name, ItemTable(item->id, item->quantity));
}

void PostalGood::GrabOut(int32_t quantity)
{
    if (!item)
        return;
    const int32_t old = item->quantity;
    // Lowered before the callback, so the table built from the item carries the remainder:
    // detaching 2 of 5 reports 3.
    item->quantity = old - quantity;
    if (HasCallback(owner, "GrabOutPostalSlotCallback"))
        CallOwner(owner, "GrabOutPostalSlotCallback", name, ItemTable(item->id, item->quantity), quantity);
    // Compares with the saved quantity, since the item's own is already the remainder. Taking 3 of
    // 3 clears the line; taking 1 of 3 shows it again with 2.
    if (quantity == old) {
        Clear();
    } else if (old - quantity > 0) {
        BagItem rest(*item);
        DraggableGood::SetItem(false, rest);
    }
}

DraggedGood::DraggedGood(GUI::Widget* widget) : DraggedItem(widget)
{
    if (!widget)
        return;
    itemFrame = widget->Find<GUI::Frame>("itemFrame");
    dropStatusFrame = widget->Find<GUI::Frame>("dropStatusFrame");
    itemFront = widget->Find<GUI::Widget>("itemFront");
    qualityFrame = widget->Find<GUI::Frame>("qualityFrame");
}

void DraggedGood::StartDrag(GUI::DraggableWidget* grabbed)
{
    // Becomes null when the grabbed widget is not a good. That replaces the source of the previous
    // drag, and the zones test for it through SourceGood.
    source = dynamic_cast<DraggableGood*>(grabbed);
    if (!source || !source->GetItem())
        return;
    ShowPicture(itemFrame, source->GetItem()->textureName);
    ShowTextureSet(qualityFrame, QualityTextureSet(source->GetItem()->quality));
}

void DraggedGood::SetEnabled(bool value)
{
    droppable = value;
    Colour(itemFront, value ? "4400FF00" : "44FF0000");
    // The status depends on droppable too, so the picture is redrawn along with the colour.
    RefreshStatus();
}

void DraggedGood::SetExclamation(bool value)
{
    exclamation = value;
    RefreshStatus();
}

void DraggedGood::SetSwap(bool value)
{
    swap = value;
    RefreshStatus();
}

void DraggedGood::SetUnequip(bool value)
{
    unequip = value;
    RefreshStatus();
}

void DraggedGood::SetToExchange(bool value)
{
    toExchange = value;
    RefreshStatus();
}

void DraggedGood::SetFromExchange(bool value)
{
    fromExchange = value;
    RefreshStatus();
}

void DraggedGood::SetToPostal(bool value)
{
    toPostal = value;
    RefreshStatus();
}

void DraggedGood::SetComparison(int32_t bonus, bool hovered)
{
    if (!hovered)
        comparison = eNoComparison;
    else
        comparison = bonus < 0 ? eWorse : (bonus == 0 ? eEqual : eBetter);
    RefreshStatus();
}

std::string DraggedGood::StatusPicture() const
{
    // The order of the tests is the priority of the hints. A view that cannot be dropped shows
    // none of them, and an exclamation hides a swap or a comparison.
    if (!droppable)
        return "Transparent";
    if (exclamation)
        return "Icon_Exclamation";
    if (swap)
        return "TwoArrow_Yellow";
    // A comparison wins over the flags below: with eBetter and unequip both set, the green arrow
    // is shown. Without a comparison the later tests decide.
    switch (comparison) {
    case eBetter:
        return "Icon_UpArrow_Green";
    case eWorse:
        return "Icon_DownArrow_Red";
    case eEqual:
        return "Icon_DownArrow_White";
    default:
        break;
    }
    if (unequip)
        return "Icon_UpArrow_White";
    if (toExchange)
        return "Icon_DownArrow_White";
    if (fromExchange)
        return "Icon_UpArrow_White";
    return "Transparent";
}

void DraggedGood::RefreshStatus()
{
    ShowPicture(dropStatusFrame, StatusPicture());
}

DraggableGood* SourceGood(GUI::DraggedItem* item)
{
    // Null stands both for an item that is no DraggedGood and for one without a source, so one
    // test covers the two.
    DraggedGood* const dragged = dynamic_cast<DraggedGood*>(item);
    return dragged ? dragged->GetSource() : nullptr;
}

} // namespace Client
} // namespace Arbor
