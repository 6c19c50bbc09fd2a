/*
 * Decides which dragged goods the zones of the inventory screens take, and turns a drop into a
 * change of the display, a callback on the owner's Lua table, or both. CanBeDroppedIn answers
 * whether a good fits, Drop acts on it and DisplayAsHovered sets the hint on the dragged view. The
 * trash, exchange, health and postal drops find their good through SourceGood, while the slot,
 * unequip and auction drops cast the grabbed widget. For a stack, the exchange and postal zones
 * first have the script ask for a quantity, and DropIn then fills a line with it.
 */
#include "arbor/src/client/DropZones.h"

#include "arbor/src/client/ClientLog.h"
#include "arbor/src/client/Goods.h"
#include "arbor/src/client/ScreenParts.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Widget.h"

namespace Arbor {
namespace Client {

namespace {

const char* const kHealthPart = "HealthItem";

// Null for a null item as well as for another kind of dragged item, so callers need one test for
// both.
DraggedGood* AsDraggedGood(GUI::DraggedItem* item)
{
    return dynamic_cast<DraggedGood*>(item);
}

// {id, typeId, quality, quantity} of a line.
LuaPlus::LuaObject LineTable(const LuaPlus::LuaObject& owner, int64_t id, const BagItem& item, int32_t quantity)
{
    LuaPlus::LuaObject table = NewTable(owner);
    // Numbers go to the script as doubles, so ids are exact up to 2^53 = 9007199254740992.
    table.SetNumber("id", static_cast<double>(id));
    table.SetNumber("typeId", static_cast<double>(item.typeId));
    table.SetNumber("quality", item.quality);
    table.SetNumber("quantity", quantity);
    return table;
}

// The line showing the item of that id, else the first empty one.
template <class Line>
Line* TargetLine(const std::map<std::string, Line*>& lines, int64_t id)
{
    // A full pass for the id comes before any empty line is considered. With "a" empty and "b"
    // showing id 7, id 7 gives "b" and id 9 gives "a"; a single pass would split item 7 over two
    // lines.
    for (const auto& entry : lines)
        if (entry.second->GetItem() && entry.second->GetItem()->id == id)
            return entry.second;
    // First means first in the map's order, which compares the names as text: "line10" comes
    // before "line2".
    for (const auto& entry : lines)
        if (!entry.second->GetItem())
            return entry.second;
    // Every line shows some other item; both DropIn methods then leave without calling the script.
    return nullptr;
}

} // namespace

SlotDropZone::SlotDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner) : DropZone(widget), owner(owner) {}

// A result other than null also proves that the good and its item exist, and the callers use both
// without testing them again.
SlotGood* SlotDropZone::TargetOf(const DraggableGood* good) const
{
    if (!good || !good->GetItem())
        return nullptr;
    const auto found = parts.find(good->GetItem()->slotPart);
    return found == parts.end() ? nullptr : found->second;
}

bool SlotDropZone::CanBeDroppedIn(GUI::DraggedItem* item)
{
    DraggableGood* const good = SourceGood(item);
    if (!TargetOf(good) || !good->CanGoToSlot())
        return false;
    // An item for the health part is accepted even when it is not equippable.
    return good->IsEquippable() || good->GetItem()->slotPart == kHealthPart;
}

void SlotDropZone::Drop(GUI::DraggedItem*, GUI::DraggableWidget* grabbed)
{
    // A grabbed widget that is no DraggableGood becomes null here; TargetOf then finds no target
    // and DropGood returns at once.
    Reported([this, grabbed] { DropGood(dynamic_cast<DraggableGood*>(grabbed)); });
}

void SlotDropZone::DropGood(DraggableGood* good)
{
    SlotGood* const target = TargetOf(good);
    if (!target || !good->IsEquippable())
        return;
    BagItem* const item = good->GetItem();
    // No question is needed when the item is already bound, or when its behaviour differs from the
    // enumeration's zero value.
    const bool settled = item->isBound || item->bindingBehaviour != JavaNET::InventoryService::BindingBehaviour{};
    if (settled) {
        target->SetItem(*item);
        item->installed = true;
        // RefreshEquipped reads the installed flag, so the flag has to be set before this call.
        // Goods other than a BagGood have no equipped frame to refresh.
        if (BagGood* const bagGood = dynamic_cast<BagGood*>(good))
            bagGood->RefreshEquipped();
    }
    // Otherwise the script asks the player to accept the binding first.
    if (!HasCallback(owner, "DropInSlotCallback"))
        return;
    LuaPlus::LuaObject table = NewTable(owner);
    table.SetNumber("slotTypeId", target->GetSlotTypeId());
    table.SetNumber("slotId", target->GetSlotId());
    table.SetNumber("itemTypeId", static_cast<double>(item->typeId));
    table.SetNumber("itemId", static_cast<double>(item->id));
    // An unbound item with the zero behaviour sends true, and in that case the slot has not been
    // filled above.
    table.SetBoolean("askAboutBindingBehaviour", !settled);
    CallOwner(owner, "DropInSlotCallback", table);
}

void SlotDropZone::DisplayAsHovered(bool hovered, GUI::DraggedItem* item)
{
    DraggableGood* const good = SourceGood(item);
    SlotGood* const target = TargetOf(good);
    if (!target)
        return;
    // On leaving, hovered is false and SetComparison drops the arrow whatever the sum; on
    // entering, the sign of the sum picks it.
    if (good->CanGoToSlot())
        if (DraggedGood* const dragged = AsDraggedGood(item))
            dragged->SetComparison(good->GetBonusSum(), hovered);
    target->RefreshSlotFrame();
}

void UnequipDropZone::Drop(GUI::DraggedItem*, GUI::DraggableWidget* grabbed)
{
    // CanBeDroppedIn accepts everything, so the choice is made here: a good that does not come
    // from a slot is left as it is.
    if (SlotGood* const slot = dynamic_cast<SlotGood*>(grabbed))
        Reported([slot] { slot->GrabOut(true); });
}

void UnequipDropZone::DisplayAsHovered(bool hovered, GUI::DraggedItem* item)
{
    DraggedGood* const dragged = AsDraggedGood(item);
    DraggableGood* const good = dragged ? dragged->GetSource() : nullptr;
    if (!good) {
        // Both the item and its widget may be null at this point, and the %s of the log line must
        // still get a real string.
        const GUI::Widget* const widget = item ? item->GetWidget() : nullptr;
        SYS_LOG_ERROR(GetLogger(), "UnequipDropZone", "No grabbed good for DraggedItem %s ! Should not happen!",
                      widget ? widget->GetName().c_str() : "");
        return;
    }
    if (dynamic_cast<ExchangeGood*>(good))
        dragged->SetFromExchange(hovered);
    if (!good->IsTransactionGood())
        dragged->SetUnequip(hovered);
}

TrashDropZone::TrashDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner) : DropZone(widget), owner(owner)
{
    trashFrame = widget ? widget->Find<GUI::Frame>("trashFrame") : nullptr;
}

bool TrashDropZone::CanBeDroppedIn(GUI::DraggedItem* item)
{
    const DraggableGood* const good = SourceGood(item);
    return good && good->GetItem() && good->GetItem()->isSellable;
}

void TrashDropZone::Drop(GUI::DraggedItem* item, GUI::DraggableWidget*)
{
    const DraggableGood* const good = SourceGood(item);
    if (!good || !good->GetItem())
        return;
    // The ids are copied out first, so the lambda holds plain values and does not depend on the
    // good or its item while the script runs.
    const double typeId = static_cast<double>(good->GetItem()->typeId);
    const double id = static_cast<double>(good->GetItem()->id);
    // The type id goes first here, whereas UseHealthItem gets the id first.
    Reported([this, typeId, id] { CallOwner(owner, "DropInTrashCallback", typeId, id); });
}

void TrashDropZone::DisplayAsHovered(bool hovered, GUI::DraggedItem* item)
{
    if (DraggedGood* const dragged = AsDraggedGood(item))
        dragged->SetExclamation(hovered);
    // The zone's own picture changes with the hover even when the item is not a DraggedGood.
    ShowPicture(trashFrame, hovered ? "DeleteItem_Zone_Hover" : "DeleteItem_Zone_Normal");
}

ExchangeDropZone::ExchangeDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner)
    : DropZone(widget), owner(owner)
{
}

bool ExchangeDropZone::CanBeDroppedIn(GUI::DraggedItem* item)
{
    const DraggableGood* const good = SourceGood(item);
    return good && good->CanBeTraded();
}

void ExchangeDropZone::Drop(GUI::DraggedItem* item, GUI::DraggableWidget*)
{
    DraggableGood* const good = SourceGood(item);
    Reported([this, good] { DropGood(good); });
}

void ExchangeDropZone::DropGood(DraggableGood* good)
{
    if (!good || !good->GetItem())
        return;
    const BagItem& item = *good->GetItem();
    // A quantity of 0 or 1 is dropped at once as one unit. From 2 on nothing moves yet: the script
    // is asked, and the chosen quantity comes in through DropIn.
    if (item.quantity < 2)
        DropIn(good, item.id, 1);
    else
        CallOwner(owner, "AskForQuantityToExchangeCallBack", static_cast<double>(item.typeId),
                  static_cast<double>(item.id), good->GetName());
}

void ExchangeDropZone::DropIn(DraggableGood* good, int64_t id, int32_t quantity)
{
    // Tested again because DropIn is also called with the player's answer, and the good may have
    // been cleared or bound since the question.
    if (!good || !good->GetItem() || !good->CanBeTraded())
        return;
    ExchangeGood* const target = TargetLine(goods, good->GetItem()->id);
    if (!target)
        return;
    // Dropping 2 on a line that already shows 3 of the item gives 5; on an empty line it gives 2.
    const int32_t total = quantity + (target->GetItem() ? target->GetItem()->quantity : 0);
    // The total is written to a copy, so the dragged good keeps its own quantity.
    BagItem shown(*good->GetItem());
    shown.quantity = total;
    target->SetItem(good->IsFrontShown(), shown);
    // The script gets the line's new total, not the quantity just added. The table carries the id
    // passed in, while the line was searched by the id of the good's own item.
    if (HasCallback(owner, "DropInCallback"))
        CallOwner(owner, "DropInCallback", target->GetName(), LineTable(owner, id, shown, total));
}

void ExchangeDropZone::DisplayAsHovered(bool hovered, GUI::DraggedItem* item)
{
    const DraggableGood* const good = SourceGood(item);
    // SourceGood finds a good only in a DraggedGood, so the cast below cannot give null once good
    // is set.
    if (good && good->CanBeTraded())
        AsDraggedGood(item)->SetToExchange(hovered);
}

HealthDropZone::HealthDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner) : DropZone(widget), owner(owner)
{
}

bool HealthDropZone::CanBeDroppedIn(GUI::DraggedItem* item)
{
    const DraggableGood* const good = SourceGood(item);
    return good && good->GetItem() && good->GetItem()->slotPart == kHealthPart;
}

void HealthDropZone::Drop(GUI::DraggedItem* item, GUI::DraggableWidget*)
{
    const DraggableGood* const good = SourceGood(item);
    if (!good || !good->GetItem())
        return;
    // Copied out for the same reason as in the trash zone: the lambda needs no pointer to the
    // good.
    const double id = static_cast<double>(good->GetItem()->id);
    const double typeId = static_cast<double>(good->GetItem()->typeId);
    Reported([this, id, typeId] { CallOwner(owner, "UseHealthItem", id, typeId); });
}

PostalDropZone::PostalDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner) : DropZone(widget), owner(owner)
{
}

bool PostalDropZone::CanBeDroppedIn(GUI::DraggedItem* item)
{
    const DraggableGood* const good = SourceGood(item);
    return good && good->CanGoToPostal();
}

void PostalDropZone::Drop(GUI::DraggedItem* item, GUI::DraggableWidget*)
{
    DraggableGood* const good = SourceGood(item);
    Reported([this, good] { DropGood(good); });
}

void PostalDropZone::DropGood(DraggableGood* good)
{
    if (!good || !good->GetItem())
        return;
    const BagItem& item = *good->GetItem();
    // The same split as in the exchange: one unit goes straight to DropIn, a stack waits for the
    // script's question.
    if (item.quantity < 2)
        DropIn(good, 1);
    else
        CallOwner(owner, "AskForQuantityToAttachCallback", static_cast<double>(item.typeId),
                  static_cast<double>(item.id), good->GetName());
}

void PostalDropZone::DropIn(DraggableGood* good, int32_t quantity)
{
    if (!good || !good->GetItem() || !good->CanGoToPostal())
        return;
    PostalGood* const target = TargetLine(goods, good->GetItem()->id);
    if (!target)
        return;
    // Attaching 1 to a line that shows 4 gives 5, and SetItem then replaces the line's item with
    // one of that quantity.
    const int32_t total = quantity + (target->GetItem() ? target->GetItem()->quantity : 0);
    BagItem shown(*good->GetItem());
    shown.quantity = total;
    target->SetItem(false, shown);
    // Unlike the exchange callback, this one gets the table alone, without the name of the line.
    if (HasCallback(owner, "PostalDropInCallback"))
        CallOwner(owner, "PostalDropInCallback", LineTable(owner, shown.id, shown, total));
}

void PostalDropZone::DisplayAsHovered(bool hovered, GUI::DraggedItem* item)
{
    const DraggableGood* const good = SourceGood(item);
    if (good && good->CanGoToPostal())
        AsDraggedGood(item)->SetToPostal(hovered);
}

AuctionsDropZone::AuctionsDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner)
    : DropZone(widget), owner(owner)
{
}

bool AuctionsDropZone::CanBeDroppedIn(GUI::DraggedItem* item)
{
    const DraggableGood* const good = SourceGood(item);
    return good && good->CanBeTraded();
}

void AuctionsDropZone::Drop(GUI::DraggedItem*, GUI::DraggableWidget* grabbed)
{
    const DraggableGood* const good = dynamic_cast<DraggableGood*>(grabbed);
    // The item is read below without a test of its own, which relies on CanBeTraded being false
    // for a good without an item, as BagGood's is. Nothing changes on the screen here; the script
    // gets the whole drop.
    if (!good || !good->CanBeTraded() || !HasCallback(owner, "DropItemInAuctions"))
        return;
    const BagItem& item = *good->GetItem();
    Reported([this, &item] {
        LuaPlus::LuaObject table = NewTable(owner);
        table.SetNumber("id", static_cast<double>(item.id));
        table.SetBoolean("isBound", item.isBound);
        table.SetBoolean("installed", item.installed);
        CallOwner(owner, "DropItemInAuctions", table);
    });
}

} // namespace Client
} // namespace Arbor
