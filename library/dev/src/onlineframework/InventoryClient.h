#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "javanet/InventoryService.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/inventory/InventoryClient.h"

struct lua_State;

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

// The message-layer inventory's answers to the functions of
// Client.InventoryService. Per request it keeps what tells an error reply
// of a failure from one of success (equip, unequip) and which requests
// report errors as a table. Of its back-end face only the error, the
// time-out and the unequip success are used, from its own RequestError and
// RequestTimeout.
class InventoryRequestHandler : public Inventory::Client::RequestHandler,
                                public JavaNET::InventoryService::InventoryServiceResponseHandler
{
public:
    // The hub's equipment store (OnlineClient::SetEquipment).
    using EquipmentSink = std::function<void(std::uint32_t id, const MESSAGE::InventoryService::EquippedItems&)>;

    void RequestError(unsigned int correlator, unsigned int errorCode) override;
    void RequestTimeout(unsigned int correlator) override;
    void ReplyGetEquippedItemsByAvatar(unsigned int correlator, unsigned int avatarId,
                                       MESSAGE::InventoryService::EquippedItems& items) override;
    void ReplyGetEquippedItemsByEquipmentId(unsigned int correlator, unsigned int equipmentId,
                                            MESSAGE::InventoryService::EquippedItems& items) override;
    void ReplyGetVehicles(unsigned int correlator, const std::vector<Inventory::Vehicle>& vehicles) override;
    void ReplyCreateVehicle(unsigned int correlator, const Inventory::Vehicle& vehicle) override;
    void ReplyGetActiveVehicle(unsigned int correlator, const Inventory::Vehicle& vehicle) override;
    void ReplyCountOwnedItemByTypeId(unsigned int correlator, unsigned int count) override;
    void ReplyCreateItem(unsigned int correlator, const MESSAGE::InventoryService::ItemInfo& item) override;
    virtual void ReplyEquipSlot(unsigned int correlator);

    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
    void UnequipSlotsByCode(unsigned int correlator) override;

    // What the Lua methods record.
    void AddAvatarEquipmentRequest(unsigned int correlator, const std::string& activity);
    void AddEquipmentIdRequest(unsigned int correlator) { equipmentIdRequests.insert(correlator); }
    void AddEquipRequest(unsigned int correlator) { equipRequests.insert(correlator); }
    void AddUnequipRequest(unsigned int correlator) { unequipRequests.insert(correlator); }
    void AddCreateItemRequest(unsigned int correlator) { createItemRequests.insert(correlator); }
    std::size_t CountPendingRequests() const;

    void SetEquipmentSink(EquipmentSink sink) { equipmentSink = std::move(sink); }
    // The state whose Client.InventoryService holds the callbacks; null: none.
    void SetLuaState(LuaPlus::LuaState* luaState) { state = luaState; }
    LuaPlus::LuaState* GetLuaState() const { return state; }

private:
    void ForgetRequest(unsigned int correlator);

    LuaPlus::LuaState* state = nullptr;
    EquipmentSink equipmentSink;
    std::map<unsigned int, std::string> avatarEquipmentRequests;
    std::set<unsigned int> equipmentIdRequests;
    std::set<unsigned int> equipRequests;
    std::set<unsigned int> unequipRequests;
    std::set<unsigned int> createItemRequests;
};

// Made before the message client, which takes the handler at construction.
struct InventoryRequestHandlerHolder
{
    std::unique_ptr<InventoryRequestHandler> ownRequestHandler = std::make_unique<InventoryRequestHandler>();
};

// "InventoryService" in "Client": equipment, vehicles, item creation and
// slots over the main connection; each method returns the request id.
class InventoryClient : private InventoryRequestHandlerHolder,
                        public Inventory::Client::InventoryClient,
                        public virtual LuaPlus::Bound
{
public:
    InventoryClient() : Inventory::Client::InventoryClient(ownRequestHandler.get()) {}

    InventoryRequestHandler& GetRequestHandler() const { return *ownRequestHandler; }

    void RegisterLua(LuaPlus::LuaObject& parent);
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    void ResetScriptReferences();

private:
    LuaPlus::LuaObject luaTable;
};

} // namespace OnlineFramework
