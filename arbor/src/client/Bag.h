#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace GUI {
class DragAndDropper;
class DropZone;
class Root;
class Widget;
} // namespace GUI

namespace Arbor {
namespace Client {

class BagGood;
class DraggableGood;
class DraggedGood;
class ExchangeDropZone;
class ExchangeGood;
class PostalDropZone;
class SlotDropZone;
class SlotManager;
struct ScreenPlace;

// The registry behind the inventory, shop, exchange, postal and auction
// screens (Lua `GameEngine.Bag`): the scripts register their widgets as goods
// and drop zones, then fill, select, empty and move items by name. It owns
// the goods, the zones, the floating item and the equipment slots' manager.
class Bag : public virtual LuaPlus::Bound
{
public:
    // `interfaceDirectory`: the data folder registered as "Interface".
    explicit Bag(const std::string& interfaceDirectory);
    virtual ~Bag();
    Bag(const Bag&) = delete;
    Bag& operator=(const Bag&) = delete;

    // engine.Bag with its functions, then the slot manager.
    void RegisterLua(LuaPlus::LuaObject& engineTable);

    // The Lua functions' work; a name that is not registered does nothing.
    void CreateDragAndDropper(const ScreenPlace& place);
    void RegisterSlotDropZone(GUI::Widget* widget);
    void RegisterSlot(const std::string& name, GUI::Widget* widget);
    void RegisterUnequipDropZone(GUI::Widget* widget);
    void RegisterBagGood(const std::string& name, GUI::Widget* widget);
    void RegisterTrashDropZone(GUI::Widget* widget);
    void RegisterExchangeGood(const std::string& name, GUI::Widget* widget);
    void RegisterExchangeDropZone(GUI::Widget* widget);
    void RegisterExchangePartnerGood(const std::string& name, GUI::Widget* widget);
    void RegisterHealthDropZone(GUI::Widget* widget);
    void RegisterPostalGood(const std::string& name, GUI::Widget* widget);
    void RegisterPostalDropZone(GUI::Widget* widget);
    void RegisterAuctionsDropZone(GUI::Widget* widget);
    void UnselectBagItem();
    void SetBagItemSelected(const std::string& name, bool selected);
    void DropItemInSlot(const std::string& name);

    GUI::DragAndDropper* GetDragAndDropper() const { return dropper; }
    DraggedGood* GetDraggedGood() const { return dragged.get(); }
    SlotManager* GetSlotManager() const { return slotManager.get(); }
    BagGood* FindBagGood(const std::string& name) const;
    ExchangeGood* FindExchangeGood(const std::string& name) const;
    ExchangeGood* FindExchangePartnerGood(const std::string& name) const;
    SlotDropZone* GetSlotDropZone() const { return slotDropZone; }
    ExchangeDropZone* GetExchangeDropZone() const { return exchangeDropZone; }
    PostalDropZone* GetPostalDropZone() const { return postalDropZone; }
    const std::string& GetSelectedItem() const { return selectedItem; }
    const LuaPlus::LuaObject& GetTable() const { return table; }

private:
    // False (logged) before CreateDragAndDropper made the dropper.
    bool HasDropper(const char* operation) const;
    template <class Good>
    Good* AddGood(const std::string& name, GUI::Widget* widget, bool draggable);
    template <class Zone>
    Zone* AddZone(GUI::Widget* widget);

    std::string interfaceDirectory;
    GUI::DragAndDropper* dropper = nullptr;
    GUI::Root* root = nullptr;
    std::unique_ptr<DraggedGood> dragged;
    std::unique_ptr<SlotManager> slotManager;
    // Managers of an earlier registration: their slots stay with the dropper.
    std::vector<std::unique_ptr<SlotManager>> retiredManagers;
    std::map<std::string, BagGood*> bagGoods;
    std::map<std::string, ExchangeGood*> exchangeGoods;
    std::map<std::string, ExchangeGood*> exchangePartnerGoods;
    SlotDropZone* slotDropZone = nullptr;
    ExchangeDropZone* exchangeDropZone = nullptr;
    PostalDropZone* postalDropZone = nullptr;
    std::string selectedItem;
    LuaPlus::LuaObject table;
    std::vector<std::unique_ptr<DraggableGood>> goods;
    std::vector<std::unique_ptr<GUI::DropZone>> zones;
};

} // namespace Client
} // namespace Arbor
