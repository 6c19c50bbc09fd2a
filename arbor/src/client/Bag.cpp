/*
 * Backs the engine's Lua table "Bag": scripts register widgets as goods and drop zones, then
 * address them by name. RegisterLua comes first, because it makes both the slot manager and the
 * table that goods and zones receive; CreateDragAndDropper follows, and then the registrations
 * that need the dropper. The Lua entry points are free functions that read their arguments, look
 * up the good, slot or zone and pass the work on to it. Two vectors own the goods and zones, while
 * the name maps, the zone pointers and the dropper only get plain pointers to them.
 */
#include "arbor/src/client/Bag.h"

#include <lua.hpp>

#include "arbor/src/client/BagItemWidget.h"
#include "arbor/src/client/ClientLog.h"
#include "arbor/src/client/DropZones.h"
#include "arbor/src/client/Goods.h"
#include "arbor/src/client/ScreenParts.h"
#include "arbor/src/client/SlotManager.h"
#include "library/dev/src/gui/DragAndDropper.h"
#include "library/dev/src/gui/Root.h"
#include "platform/luaplus/LuaDispatch.h"

namespace Arbor {
namespace Client {

namespace {

// The dropper is created on the root and released again under this one name, so both calls must
// use the same constant.
const char* const kBagDropperName = "Bag";

} // namespace

Bag::Bag(const std::string& interfaceDirectory) : interfaceDirectory(interfaceDirectory) {}

// The release has to stay in the destructor's body: members are destroyed only after it, so the
// goods, zones and floating item whose pointers the dropper was given still exist at that moment.
Bag::~Bag()
{
    ReleaseDropper(root, kBagDropperName, dropper);
}

// Guards the registrations that hand something to the dropper. A call that comes too early is
// logged under its own name, and the caller then skips its work.
bool Bag::HasDropper(const char* operation) const
{
    if (!dropper)
        SYS_LOG_ERROR(GetLogger(), "Bag", "%s before CreateDragAndDropper: nothing registered", operation);
    return dropper != nullptr;
}

// Creates a good, keeps ownership and returns it with its exact type so that callers can file it
// by name. A draggable good needs the dropper, which callers check through HasDropper first. A
// good that is not draggable gets an empty Lua object and is not given to the dropper, so it can
// be made before one exists. A name registered twice makes a second good; the first stays owned
// here as long as the Bag lives, so pointers to it remain valid.
template <class Good>
Good* Bag::AddGood(const std::string& name, GUI::Widget* widget, bool draggable)
{
    goods.push_back(std::make_unique<Good>(widget, draggable ? table : LuaPlus::LuaObject(), name));
    // The vector stores the base type, and the element was made as a Good just above, so the cast
    // gives back its real type. Growth of the vector moves only the owning pointers, not the
    // goods.
    Good* const good = static_cast<Good*>(goods.back().get());
    if (draggable)
        dropper->AddDraggable(good);
    return good;
}

// The counterpart of AddGood for zones built from a widget and the Bag's table. It uses the
// dropper unchecked, so HasDropper must have succeeded before.
template <class Zone>
Zone* Bag::AddZone(GUI::Widget* widget)
{
    zones.push_back(std::make_unique<Zone>(widget, table));
    Zone* const zone = static_cast<Zone*>(zones.back().get());
    dropper->AddDropZone(zone);
    return zone;
}

void Bag::CreateDragAndDropper(const ScreenPlace& place)
{
    GUI::Widget* const widget =
        LoadFloatingWidget(place, ScreenPath(interfaceDirectory, "Bag.ui"), "DraggableItem");
    // A failed load returns before anything is changed, so an earlier dropper and its floating
    // item stay in place.
    if (!widget)
        return;
    // The old dropper was created on the old root with a pointer to the old floating item, so it
    // is released before either of them is replaced.
    ReleaseDropper(root, kBagDropperName, dropper);
    dragged = std::make_unique<DraggedGood>(widget);
    root = place.root;
    // Registrations add to the dropper that is current when they run, so those meant for this one
    // have to follow this call.
    dropper = root->CreateDragAndDropper(kBagDropperName, dragged.get());
}

// The zone kept here is the target of DropItemInSlot and holds the map from parts to slots. A
// second registration redirects both to the new zone.
void Bag::RegisterSlotDropZone(GUI::Widget* widget)
{
    if (HasDropper("RegisterSlotDropZone"))
        slotDropZone = AddZone<SlotDropZone>(widget);
}

// Slot goods come from the slot manager and not from the goods vector. Before RegisterLua has made
// the manager, the call does nothing.
void Bag::RegisterSlot(const std::string& name, GUI::Widget* widget)
{
    if (HasDropper("RegisterSlot") && slotManager)
        dropper->AddDraggable(slotManager->RegisterSlot(widget, name));
}

void Bag::RegisterUnequipDropZone(GUI::Widget* widget)
{
    if (!HasDropper("RegisterUnequipDropZone"))
        return;
    // This zone takes no Lua table, so it cannot go through AddZone, which passes one.
    zones.push_back(std::make_unique<UnequipDropZone>(widget));
    dropper->AddDropZone(zones.back().get());
}

// The latest registration of a name wins in the map, so lookups reach the new widget's good.
void Bag::RegisterBagGood(const std::string& name, GUI::Widget* widget)
{
    if (HasDropper("RegisterBagGood"))
        bagGoods[name] = AddGood<BagGood>(name, widget, true);
}

void Bag::RegisterTrashDropZone(GUI::Widget* widget)
{
    if (HasDropper("RegisterTrashDropZone"))
        AddZone<TrashDropZone>(widget);
}

void Bag::RegisterExchangeGood(const std::string& name, GUI::Widget* widget)
{
    if (!HasDropper("RegisterExchangeGood"))
        return;
    ExchangeGood* const good = AddGood<ExchangeGood>(name, widget, true);
    exchangeGoods[name] = good;
    // Only a zone that already exists receives the good, so the exchange drop zone has to be
    // registered before its goods.
    if (exchangeDropZone)
        exchangeDropZone->Goods()[name] = good;
}

void Bag::RegisterExchangeDropZone(GUI::Widget* widget)
{
    if (HasDropper("RegisterExchangeDropZone"))
        exchangeDropZone = AddZone<ExchangeDropZone>(widget);
}

// The partner's side is only displayed: its goods cannot be dragged, so no dropper is needed and
// no check is made.
void Bag::RegisterExchangePartnerGood(const std::string& name, GUI::Widget* widget)
{
    exchangePartnerGoods[name] = AddGood<ExchangeGood>(name, widget, false);
}

void Bag::RegisterHealthDropZone(GUI::Widget* widget)
{
    if (HasDropper("RegisterHealthDropZone"))
        AddZone<HealthDropZone>(widget)->SetHighPriority();
}

void Bag::RegisterPostalGood(const std::string& name, GUI::Widget* widget)
{
    if (!HasDropper("RegisterPostalGood"))
        return;
    PostalGood* const good = AddGood<PostalGood>(name, widget, true);
    // Postal goods have no name map in the Bag. The zone's map is the only one, so a good is found
    // by name only if the zone was registered before it.
    if (postalDropZone)
        postalDropZone->Goods()[name] = good;
}

void Bag::RegisterPostalDropZone(GUI::Widget* widget)
{
    if (HasDropper("RegisterPostalDropZone"))
        postalDropZone = AddZone<PostalDropZone>(widget);
}

void Bag::RegisterAuctionsDropZone(GUI::Widget* widget)
{
    if (HasDropper("RegisterAuctionsDropZone"))
        AddZone<AuctionsDropZone>(widget);
}

// The name stays in selectedItem, so a repeated call just clears the same good again.
void Bag::UnselectBagItem()
{
    if (BagGood* const good = FindBagGood(selectedItem))
        good->SetSelected(false);
}

// Keeps at most one good selected through this path: the previous one is cleared before the new
// one is set. Going from "a" to "b" clears "a" and then marks "b"; with an unknown name "a" is
// still cleared and nothing is marked.
void Bag::SetBagItemSelected(const std::string& name, bool selected)
{
    UnselectBagItem();
    if (BagGood* const good = FindBagGood(name))
        good->SetSelected(selected);
    // Remembered even when the flag is false or the name is unknown; the next UnselectBagItem then
    // looks up this name.
    selectedItem = name;
}

// Makes the same kind of move as a drag onto the slot zone, but started by a script. It needs both
// a registered good and a slot drop zone.
void Bag::DropItemInSlot(const std::string& name)
{
    if (BagGood* const good = FindBagGood(name))
        if (slotDropZone)
            slotDropZone->DropGood(good);
}

BagGood* Bag::FindBagGood(const std::string& name) const
{
    const auto found = bagGoods.find(name);
    return found == bagGoods.end() ? nullptr : found->second;
}

ExchangeGood* Bag::FindExchangeGood(const std::string& name) const
{
    const auto found = exchangeGoods.find(name);
    return found == exchangeGoods.end() ? nullptr : found->second;
}

ExchangeGood* Bag::FindExchangePartnerGood(const std::string& name) const
{
    const auto found = exchangePartnerGoods.find(name);
    return found == exchangePartnerGoods.end() ? nullptr : found->second;
}

namespace {

// Goes through the drop zone, which holds the postal goods by name; without a zone no name is
// found.
PostalGood* FindPostalGood(const Bag& bag, const std::string& name)
{
    PostalDropZone* const zone = bag.GetPostalDropZone();
    if (!zone)
        return nullptr;
    const auto found = zone->Goods().find(name);
    return found == zone->Goods().end() ? nullptr : found->second;
}

int32_t IntegerArgument(lua_State* L, int index)
{
    return LuaPlus::NumberTo<int32_t>(NumberArgument(L, index));
}

int64_t Int64Argument(lua_State* L, int index)
{
    return LuaPlus::NumberTo<int64_t>(NumberArgument(L, index));
}

// Like the other entry points here, it reads script arguments from stack index 2 on and returns
// the number of results left for Lua, which is zero.
int CreateBagDropperLua(Bag& bag, lua_State* L)
{
    bag.CreateDragAndDropper(ScreenPlaceArgument(L, 2));
    return 0;
}

// A registration of one widget argument.
template <void (Bag::*Register)(GUI::Widget*)>
int RegisterZoneLua(Bag& bag, lua_State* L)
{
    (bag.*Register)(WidgetArgument(L, 2));
    return 0;
}

// A registration of a name and a widget.
template <void (Bag::*Register)(const std::string&, GUI::Widget*)>
int RegisterGoodLua(Bag& bag, lua_State* L)
{
    // Read into a local first, because C++ does not fix the order in which a call's arguments are
    // evaluated; this way argument 2 is read before argument 3.
    const std::string name = StringArgument(L, 2);
    (bag.*Register)(name, WidgetArgument(L, 3));
    return 0;
}

// Fills a widget that need not be registered as a good. The view exists only for this call and its
// copy of the item goes with it, so the Bag keeps no record of what the widget shows.
int SetItemInfosOnBagWidgetLua(Bag&, lua_State* L)
{
    GUI::Widget* const widget = WidgetArgument(L, 2);
    const BagItem item = BagItem::FromLua(TableArgument(L, 3));
    BagItemWidget view(widget);
    view.SetItemAndQuantity(item);
    return 0;
}

// Empties only the zone's map from parts to slots; the slots stay with the manager, and
// SetSlotPart fills the map again.
int ClearSlotDropZoneMapLua(Bag& bag, lua_State*)
{
    if (SlotDropZone* const zone = bag.GetSlotDropZone())
        zone->Parts().clear();
    return 0;
}

int SetBagSlotPartLua(Bag& bag, lua_State* L)
{
    const std::string slot = StringArgument(L, 2);
    const std::string part = StringArgument(L, 3);
    const uint32_t typeId = LuaPlus::NumberTo<uint32_t>(NumberArgument(L, 4));
    const uint32_t id = LuaPlus::NumberTo<uint32_t>(NumberArgument(L, 5));
    SlotGood* const good = bag.GetSlotManager() ? bag.GetSlotManager()->SetSlotPart(slot, part, typeId, id) : nullptr;
    // The manager's slot is updated even without a drop zone, but the part is then not entered in
    // a map. A part entered twice points to the slot given last.
    if (good && bag.GetSlotDropZone())
        bag.GetSlotDropZone()->Parts()[part] = good;
    return 0;
}

int SetBagSlotItemLua(Bag& bag, lua_State* L)
{
    const std::string slot = StringArgument(L, 2);
    const LuaPlus::LuaObject item = TableArgument(L, 3);
    if (bag.GetSlotManager())
        bag.GetSlotManager()->SetSlotItem(slot, item);
    return 0;
}

int EmptyBagSlotItemLua(Bag& bag, lua_State* L)
{
    const std::string slot = StringArgument(L, 2);
    if (bag.GetSlotManager())
        bag.GetSlotManager()->EmptySlotItem(slot);
    return 0;
}

// Acts only on a slot that holds an item, so a call for an empty or unknown slot has no effect.
int GrabOutSlotItemLua(Bag& bag, lua_State* L)
{
    const std::string slot = StringArgument(L, 2);
    SlotGood* const good = bag.GetSlotManager() ? bag.GetSlotManager()->FindSlot(slot) : nullptr;
    if (good && good->HasItem())
        good->GrabOut(true);
    return 0;
}

int DropItemInSlotLua(Bag& bag, lua_State* L)
{
    bag.DropItemInSlot(StringArgument(L, 2));
    return 0;
}

// The arguments are read before the lookup, so a wrong argument shows up even when the name is not
// registered.
int SetBagItemLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const bool equippable = BooleanArgument(L, 3);
    const bool selected = BooleanArgument(L, 4);
    const bool front = BooleanArgument(L, 5);
    const BagItem item = BagItem::FromLua(TableArgument(L, 6));
    if (BagGood* const good = bag.FindBagGood(name))
        good->SetItem(equippable, selected, front, item);
    return 0;
}

int SetBonusSumLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const int32_t bonus = IntegerArgument(L, 3);
    if (BagGood* const good = bag.FindBagGood(name))
        good->SetBonusSum(bonus);
    return 0;
}

int UnselectBagItemLua(Bag& bag, lua_State*)
{
    bag.UnselectBagItem();
    return 0;
}

int SetBagItemSelectedLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    bag.SetBagItemSelected(name, BooleanArgument(L, 3));
    return 0;
}

int EmptyBagItemLua(Bag& bag, lua_State* L)
{
    if (BagGood* const good = bag.FindBagGood(StringArgument(L, 2)))
        good->Clear();
    return 0;
}

// Looks for the equipped item by its id, not by a slot name. The 64-bit id arrives as two 32-bit
// halves, each of which a double can hold exactly, whereas whole numbers above 2^53 may not be.
int DeleteItemLua(Bag& bag, lua_State* L)
{
    const uint64_t low = LuaPlus::NumberTo<uint32_t>(NumberArgument(L, 2));
    const uint64_t high = LuaPlus::NumberTo<uint32_t>(NumberArgument(L, 3));
    // Both halves are already 64 bits wide, which the shift by 32 requires. For example, low 5 and
    // high 2 give 2 * 4294967296 + 5 = 8589934597.
    const int64_t id = static_cast<int64_t>((high << 32) | low);
    SlotGood* const good = bag.GetSlotManager() ? bag.GetSlotManager()->FindSlotByItemId(id) : nullptr;
    if (good)
        good->GrabOut(false);
    return 0;
}

int SetPostalItemLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const bool front = BooleanArgument(L, 3);
    const BagItem item = BagItem::FromLua(TableArgument(L, 4));
    if (PostalGood* const good = FindPostalGood(bag, name))
        good->SetItem(front, item);
    return 0;
}

int EmptyPostalItemLua(Bag& bag, lua_State* L)
{
    if (PostalGood* const good = FindPostalGood(bag, StringArgument(L, 2)))
        good->Clear();
    return 0;
}

// SetExchangeItem and AddExchangePartnerItem: the number is the quantity.
template <ExchangeGood* (Bag::*Find)(const std::string&) const>
int SetExchangeLineLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const bool front = BooleanArgument(L, 3);
    BagItem item = BagItem::FromLua(TableArgument(L, 4));
    // The argument replaces whatever quantity the table carried: a stack of 10 offered with the
    // argument 3 is shown as 3.
    item.quantity = IntegerArgument(L, 5);
    if (ExchangeGood* const good = (bag.*Find)(name))
        good->SetItem(front, item);
    return 0;
}

// The finder given as template argument chooses the side, our own goods or the partner's, so one
// body serves both.
template <ExchangeGood* (Bag::*Find)(const std::string&) const>
int EmptyExchangeLineLua(Bag& bag, lua_State* L)
{
    if (ExchangeGood* const good = (bag.*Find)(StringArgument(L, 2)))
        good->Clear();
    return 0;
}

// The name is that of a bag good, the source of the move; the exchange zone takes the id and
// quantity and does the rest.
int DropItemInExchangeLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const int64_t id = Int64Argument(L, 3);
    const int32_t quantity = IntegerArgument(L, 4);
    BagGood* const good = bag.FindBagGood(name);
    if (good && bag.GetExchangeDropZone())
        bag.GetExchangeDropZone()->DropIn(good, id, quantity);
    return 0;
}

// Searches our own side of the exchange only; the partner's goods cannot be reached from here.
int GrabOutItemFromExchangeLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const int64_t id = Int64Argument(L, 3);
    const int32_t quantity = IntegerArgument(L, 4);
    if (ExchangeGood* const good = bag.FindExchangeGood(name))
        good->GrabOut(id, quantity);
    return 0;
}

int GrabOutItemFromPostalLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const int32_t quantity = IntegerArgument(L, 3);
    if (PostalGood* const good = FindPostalGood(bag, name))
        good->GrabOut(quantity);
    return 0;
}

// The source is again a bag good, whereas GrabOutItemFromPostal takes the name of a postal good.
int DropItemInPostalLua(Bag& bag, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const int32_t quantity = IntegerArgument(L, 3);
    BagGood* const good = bag.FindBagGood(name);
    if (good && bag.GetPostalDropZone())
        bag.GetPostalDropZone()->DropIn(good, quantity);
    return 0;
}

} // namespace

void Bag::RegisterLua(LuaPlus::LuaObject& engineTable)
{
    table = engineTable.CreateTable("Bag");
    LuaPlus::BindObject(table, this);
    // A null pointer that only tells the template its type; the object itself was attached to the
    // table by BindObject above.
    Bag* const self = nullptr;
    table.RegisterObjectFunctor("CreateDragAndDropper", self, &CreateBagDropperLua);
    table.RegisterObjectFunctor("RegisterSlotDropZone", self, &RegisterZoneLua<&Bag::RegisterSlotDropZone>);
    table.RegisterObjectFunctor("RegisterSlot", self, &RegisterGoodLua<&Bag::RegisterSlot>);
    table.RegisterObjectFunctor("RegisterUnequipDropZone", self, &RegisterZoneLua<&Bag::RegisterUnequipDropZone>);
    table.RegisterObjectFunctor("RegisterBagGood", self, &RegisterGoodLua<&Bag::RegisterBagGood>);
    table.RegisterObjectFunctor("RegisterTrashDropZone", self, &RegisterZoneLua<&Bag::RegisterTrashDropZone>);
    table.RegisterObjectFunctor("RegisterExchangeGood", self, &RegisterGoodLua<&Bag::RegisterExchangeGood>);
    table.RegisterObjectFunctor("RegisterExchangeDropZone", self, &RegisterZoneLua<&Bag::RegisterExchangeDropZone>);
    table.RegisterObjectFunctor("RegisterExchangePartnerGood", self,
                                &RegisterGoodLua<&Bag::RegisterExchangePartnerGood>);
    table.RegisterObjectFunctor("RegisterHealthDropZone", self, &RegisterZoneLua<&Bag::RegisterHealthDropZone>);
    table.RegisterObjectFunctor("RegisterPostalGood", self, &RegisterGoodLua<&Bag::RegisterPostalGood>);
    table.RegisterObjectFunctor("RegisterPostalDropZone", self, &RegisterZoneLua<&Bag::RegisterPostalDropZone>);
    table.RegisterObjectFunctor("RegisterAuctionsDropZone", self, &RegisterZoneLua<&Bag::RegisterAuctionsDropZone>);
    table.RegisterObjectFunctor("SetItemInfosOnBagWidget", self, &SetItemInfosOnBagWidgetLua);
    table.RegisterObjectFunctor("ClearSlotDropZoneMap", self, &ClearSlotDropZoneMapLua);
    table.RegisterObjectFunctor("SetSlotPart", self, &SetBagSlotPartLua);
    table.RegisterObjectFunctor("SetSlotItem", self, &SetBagSlotItemLua);
    table.RegisterObjectFunctor("EmptySlotItem", self, &EmptyBagSlotItemLua);
    table.RegisterObjectFunctor("GrabOutSlotItem", self, &GrabOutSlotItemLua);
    table.RegisterObjectFunctor("DropItemInSlot", self, &DropItemInSlotLua);
    table.RegisterObjectFunctor("SetBagItem", self, &SetBagItemLua);
    table.RegisterObjectFunctor("SetBonusSum", self, &SetBonusSumLua);
    table.RegisterObjectFunctor("UnselectBagItem", self, &UnselectBagItemLua);
    table.RegisterObjectFunctor("SetBagItemSelected", self, &SetBagItemSelectedLua);
    table.RegisterObjectFunctor("EmptyBagItem", self, &EmptyBagItemLua);
    table.RegisterObjectFunctor("DeleteItem", self, &DeleteItemLua);
    table.RegisterObjectFunctor("SetPostalItem", self, &SetPostalItemLua);
    table.RegisterObjectFunctor("EmptyPostalItem", self, &EmptyPostalItemLua);
    table.RegisterObjectFunctor("SetExchangeItem", self, &SetExchangeLineLua<&Bag::FindExchangeGood>);
    table.RegisterObjectFunctor("EmptyExchangeItem", self, &EmptyExchangeLineLua<&Bag::FindExchangeGood>);
    table.RegisterObjectFunctor("DropItemInExchange", self, &DropItemInExchangeLua);
    table.RegisterObjectFunctor("GrabOutItemFromExchange", self, &GrabOutItemFromExchangeLua);
    table.RegisterObjectFunctor("GrabOutItemFromPostal", self, &GrabOutItemFromPostalLua);
    table.RegisterObjectFunctor("DropItemInPostal", self, &DropItemInPostalLua);
    table.RegisterObjectFunctor("AddExchangePartnerItem", self, &SetExchangeLineLua<&Bag::FindExchangePartnerGood>);
    // This name and EmptyExchangePartnerItem run the same function, so a change to it affects
    // both.
    table.RegisterObjectFunctor("RemoveExchangePartnerItem", self,
                                &EmptyExchangeLineLua<&Bag::FindExchangePartnerGood>);
    table.RegisterObjectFunctor("EmptyExchangePartnerItem", self,
                                &EmptyExchangeLineLua<&Bag::FindExchangePartnerGood>);
    // Moved aside and not destroyed, because the dropper was given plain pointers to the old
    // manager's slots.
    if (slotManager)
        retiredManagers.push_back(std::move(slotManager));
    // Made last, since the manager is built on the new table.
    slotManager = std::make_unique<SlotManager>(table);
}

} // namespace Client
} // namespace Arbor
