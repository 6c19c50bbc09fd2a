#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace GUI {
class Widget;
}

namespace Arbor {
namespace Client {

class SlotGood;

// The equipment slots of one screen by name. A name registered again points
// at the new slot; the old one stays on screen, no longer reachable.
class SlotManager
{
public:
    explicit SlotManager(const LuaPlus::LuaObject& owner);
    virtual ~SlotManager();

    SlotGood* RegisterSlot(GUI::Widget* widget, const std::string& name);
    SlotGood* FindSlot(const std::string& name) const;
    SlotGood* SetSlotPart(const std::string& name, const std::string& partName, uint32_t slotTypeId, uint32_t slotId);
    void SetSlotItem(const std::string& name, const LuaPlus::LuaObject& itemTable);
    void EmptySlotItem(const std::string& name);
    // The first slot in name order showing the item.
    SlotGood* FindSlotByItemId(int64_t id) const;
    const std::map<std::string, SlotGood*>& Slots() const { return slots; }

private:
    std::map<std::string, SlotGood*> slots;
    LuaPlus::LuaObject owner;
    // Every slot made, also those whose name went to a later one.
    std::vector<std::unique_ptr<SlotGood>> made;
};

// A display-only slot panel with its own Lua table ("Shop", "Auctions").
class SlotEquipmentView : public virtual LuaPlus::Bound
{
public:
    explicit SlotEquipmentView(const std::string& name);
    virtual ~SlotEquipmentView();

    // parent[name] with "__object" and the methods; a new manager each time.
    void RegisterLuaMethods(LuaPlus::LuaObject& parent);
    const std::string& GetName() const { return name; }
    SlotManager* GetManager() const { return manager.get(); }
    const LuaPlus::LuaObject& GetTable() const { return table; }

private:
    std::string name;
    LuaPlus::LuaObject table;
    std::unique_ptr<SlotManager> manager;
};

} // namespace Client
} // namespace Arbor
