/*
 * Keeps a screen's equipment slots under names and lets Lua fill and empty them through a view's
 * table. A script call arrives with the view as its object; the functor reads the arguments and
 * hands them to the view's current manager, which finds the slot by name. A name that was not
 * registered is passed over without a report. RegisterLuaMethods has to come first, since it makes
 * both the table and the manager.
 */
#include "arbor/src/client/SlotManager.h"

#include <lua.hpp>

#include "arbor/src/client/BagItem.h"
#include "arbor/src/client/Goods.h"
#include "arbor/src/client/ScreenParts.h"
#include "platform/luaplus/LuaDispatch.h"

namespace Arbor {
namespace Client {

SlotManager::SlotManager(const LuaPlus::LuaObject& owner) : owner(owner) {}

SlotManager::~SlotManager()
{
    // The map holds bare pointers into made, so it is emptied before the slots are destroyed with
    // the members.
    slots.clear();
}

SlotGood* SlotManager::RegisterSlot(GUI::Widget* widget, const std::string& name)
{
    // made owns the slot and the map only borrows it. When made grows it moves the unique_ptrs,
    // not the slots, so pointers returned earlier stay valid.
    made.push_back(std::make_unique<SlotGood>(widget, owner, name));
    slots[name] = made.back().get();
    return made.back().get();
}

SlotGood* SlotManager::FindSlot(const std::string& name) const
{
    const auto found = slots.find(name);
    return found == slots.end() ? nullptr : found->second;
}

SlotGood* SlotManager::SetSlotPart(const std::string& name, const std::string& partName, uint32_t slotTypeId,
                                   uint32_t slotId)
{
    SlotGood* const slot = FindSlot(name);
    // An unknown name changes nothing, and the null result tells the caller so.
    if (slot)
        slot->SetSlotPart(partName, slotTypeId, slotId);
    return slot;
}

void SlotManager::SetSlotItem(const std::string& name, const LuaPlus::LuaObject& itemTable)
{
    if (SlotGood* const slot = FindSlot(name))
        slot->SetItem(BagItem::FromLua(itemTable));
}

void SlotManager::EmptySlotItem(const std::string& name)
{
    if (SlotGood* const slot = FindSlot(name))
        slot->Clear();
}

SlotGood* SlotManager::FindSlotByItemId(int64_t id) const
{
    // An empty slot is skipped by the null test before its id is read. A slot whose name was
    // registered again is not in the map and is not found.
    for (const auto& entry : slots)
        if (entry.second->GetItem() && entry.second->GetItem()->id == id)
            return entry.second;
    return nullptr;
}

namespace {

SlotManager* ViewManager(SlotEquipmentView& view)
{
    // Null until RegisterLuaMethods has run, which is why the functors test it.
    return view.GetManager();
}

int RegisterViewSlotLua(SlotEquipmentView& view, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    GUI::Widget* const widget = WidgetArgument(L, 3);
    if (SlotManager* const manager = ViewManager(view))
        manager->RegisterSlot(widget, name);
    return 0;
}

uint32_t SlotNumber(lua_State* L, int index)
{
    return LuaPlus::NumberTo<uint32_t>(NumberArgument(L, index));
}

int SetViewSlotPartLua(SlotEquipmentView& view, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const std::string part = StringArgument(L, 3);
    const uint32_t typeId = SlotNumber(L, 4);
    const uint32_t id = SlotNumber(L, 5);
    if (SlotManager* const manager = ViewManager(view))
        manager->SetSlotPart(name, part, typeId, id);
    return 0;
}

int SetViewSlotItemLua(SlotEquipmentView& view, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const LuaPlus::LuaObject item = TableArgument(L, 3);
    if (SlotManager* const manager = ViewManager(view))
        manager->SetSlotItem(name, item);
    return 0;
}

int EmptyViewSlotItemLua(SlotEquipmentView& view, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    if (SlotManager* const manager = ViewManager(view))
        manager->EmptySlotItem(name);
    return 0;
}

} // namespace

SlotEquipmentView::SlotEquipmentView(const std::string& name) : name(name) {}

SlotEquipmentView::~SlotEquipmentView() = default;

void SlotEquipmentView::RegisterLuaMethods(LuaPlus::LuaObject& parent)
{
    table = parent.CreateTable(name.c_str());
    LuaPlus::BindObject(table, this);
    // Null is enough here, as it only gives the functors their object type; the view itself was
    // bound to the table just above.
    SlotEquipmentView* const self = nullptr;
    table.RegisterObjectFunctor("RegisterSlot", self, &RegisterViewSlotLua);
    table.RegisterObjectFunctor("SetSlotPart", self, &SetViewSlotPartLua);
    table.RegisterObjectFunctor("SetSlotItem", self, &SetViewSlotItemLua);
    table.RegisterObjectFunctor("EmptySlotItem", self, &EmptyViewSlotItemLua);
    // A second call destroys the former manager with its slots, so slot pointers from before it
    // must not be kept.
    manager = std::make_unique<SlotManager>(table);
}

} // namespace Client
} // namespace Arbor
