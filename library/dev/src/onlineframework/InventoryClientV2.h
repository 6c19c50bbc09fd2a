#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "javanet/InventoryService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The tables the inventory's callbacks receive. Bonus maps of kinds 3 to 8
// are keyed by bonus type, the others by activity; dates in whole seconds.
LuaPlus::LuaObject InventoryItemTable(LuaPlus::LuaState* state, const JavaNET::InventoryService::Item& item);
LuaPlus::LuaObject InventoryGoodTable(LuaPlus::LuaState* state, const JavaNET::InventoryService::Good& good);
LuaPlus::LuaObject InventorySlotTable(LuaPlus::LuaState* state, const JavaNET::InventoryService::Slot& slot);
// The avatar bimap's name of an activity; 0 is "All", an unknown id "".
std::string InventoryActivityName(std::int32_t activityId);

// The back-end inventory's answers go to functions of the "Inventory" table.
class InventoryClientHandlerV2 : public JavaNET::InventoryService::InventoryServiceResponseHandler,
                                 public TableCallbacks
{
public:
    void GetItemsBySlotCategory(unsigned int correlator,
                                const std::vector<JavaNET::InventoryService::Item>& result) override;
    void GetAllSlotsByOwnerAndActivity(unsigned int correlator,
                                       const std::vector<JavaNET::InventoryService::Slot>& result) override;
    // The items of an avatar creation: the creation that asked for them goes out.
    void GetCreatedFlaggedItems(unsigned int correlator,
                                const std::vector<JavaNET::InventoryService::PoolEntry>& result) override;
    void EquipItemOnSlotById(unsigned int correlator) override;
    void UnequipSlotById(unsigned int correlator) override;
    void GetBagContentByOwnerAndType(unsigned int correlator,
                                     const std::vector<JavaNET::InventoryService::Good>& result) override;
    void CountBagContentByOwnerAndType(unsigned int correlator, const std::int32_t& result) override;
    void CalculateResellPrice(unsigned int correlator, const JavaNET::InventoryService::Amount& result) override;
    void UseConsumableGood(unsigned int correlator) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using InventoryClientHandlerContainer = BackEndClientHandlerContainer<InventoryClientHandlerV2>;

// "Inventory" in "Client": slots, items, bags, prices and consumables of the
// back end, with the bag types of the avatar bimap.
class InventoryClientV2
    : public BackEndClient<JavaNET::InventoryService::InventoryService,
                           JavaNET::InventoryService::InventoryServiceResponseHandler, InventoryClientHandlerV2>
{
public:
    explicit InventoryClientV2(const char* tableName = "Inventory") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    // The section "BagType" of the bimap file; nothing when it has none.
    void ReadBagTypes(const std::string& bimapFile);
    const std::map<std::string, unsigned int>& GetBagTypes() const { return bagTypes; }
    // False when the name has no bag type.
    bool FindBagType(const std::string& name, unsigned int& id) const;

    int GetBagTypeMapLUA(lua_State* L);

private:
    std::map<std::string, unsigned int> bagTypes;
};

} // namespace OnlineFramework
