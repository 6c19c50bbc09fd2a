#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/msg/inventory/InventoryMessages.h"
#include "library/dev/src/net/MessageHandler.h"

namespace Inventory {
namespace Client {

// The typed replies of the inventory client; error replies and time-outs
// come through the base listener.
class RequestHandler : public MESSAGE::BaseRequestHandler
{
public:
    virtual void ReplyGetEquippedItemsByAvatar(unsigned int correlator, unsigned int ownerValue,
                                               MESSAGE::InventoryService::EquippedItems& items) = 0;
    virtual void ReplyGetEquippedItemsByEquipmentId(unsigned int correlator, unsigned int ownerValue,
                                                    MESSAGE::InventoryService::EquippedItems& items) = 0;
    virtual void ReplyGetVehicles(unsigned int correlator, const std::vector<Inventory::Vehicle>& vehicles) = 0;
    virtual void ReplyCreateVehicle(unsigned int correlator, const Inventory::Vehicle& vehicle) = 0;
    virtual void ReplyGetActiveVehicle(unsigned int correlator, const Inventory::Vehicle& vehicle);
    virtual void ReplyCountOwnedItemByTypeId(unsigned int correlator, unsigned int count);
    virtual void ReplyCreateItem(unsigned int correlator, const MESSAGE::InventoryService::ItemInfo& item);
};

// The inventory service "INV" (and the vehicle service "VEH" for the two
// vehicle requests); error replies are type 74.
class InventoryClient : public MESSAGE::BaseClient
{
public:
    explicit InventoryClient(RequestHandler* listener = nullptr);
    ~InventoryClient() override;

    void AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int streamId) override;

    unsigned int GetEquippedItemsByAvatar(unsigned int avatarId, const std::string& code);
    unsigned int GetEquippedItemsByEquipmentId(unsigned int equipmentId);
    unsigned int GetVehicles(unsigned int ownerId);
    unsigned int GetActiveVehicle(unsigned int ownerId);
    unsigned int CreateItem(const std::string& itemCode);
    unsigned int CreateItemsByType(unsigned int first, unsigned int second);
    unsigned int EquipSlotByCodeAndItemType(const std::string& slotCode, const std::string& itemType);
    unsigned int UnequipSlotByCode(const std::string& slotCode);
    unsigned int EquipSlotByIdAndItemType(unsigned int slotId, unsigned int itemTypeId);
    unsigned int UnequipSlotById(unsigned int slotId);
    unsigned int CountOwnedItemByTypeId(unsigned int itemTypeId);

    RequestHandler* GetListener() const { return listener; }

private:
    template <class T>
    unsigned int Request(char command, const char* service, const T& record);

    RequestHandler* listener;
};

// The text of an inventory result code; "Unknown error received" past 27.
const char* GetErrorString(unsigned int code);

// A reply handler of the inventory client: queued, and bound to the client
// through its handle and to the stream the client was bound to.
class InventoryReplyHandler : public NET::MessageHandler
{
public:
    InventoryReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter, InventoryClient* client,
                          const char* catalogueName);

    // Null once the client is gone.
    InventoryClient* GetClient() const;

protected:
    // Null when the message is to be dropped (client gone, foreign stream).
    InventoryClient* Admit(unsigned int streamId) const;
    // The listener, or null after an ERROR "Request Handler NULL".
    static RequestHandler* ListenerOf(const InventoryClient& client);
    void LogFailure(const char* prefix, const std::exception& error) const;

    std::weak_ptr<MESSAGE::BaseClient> client;
    std::string catalogueName;
};

class EquippedItemsByAvatarMessageHandler : public InventoryReplyHandler
{
public:
    EquippedItemsByAvatarMessageHandler(NET::NetworkInterface* owner, InventoryClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class EquippedItemsByEquipmentIdMessageHandler : public InventoryReplyHandler
{
public:
    EquippedItemsByEquipmentIdMessageHandler(NET::NetworkInterface* owner, InventoryClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class VehiclesMessageHandler : public MESSAGE::BaseMessageHandler<MESSAGE::InventoryService::VehiclesMessage>
{
public:
    VehiclesMessageHandler(NET::NetworkInterface* owner, InventoryClient* client);
    void DoHandleMessage(unsigned int streamId, const MESSAGE::InventoryService::VehiclesMessage& message) override;
};

class VehicleMessageHandler : public InventoryReplyHandler
{
public:
    VehicleMessageHandler(NET::NetworkInterface* owner, InventoryClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class CountItemMessageHandler : public InventoryReplyHandler
{
public:
    CountItemMessageHandler(NET::NetworkInterface* owner, InventoryClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class ItemMessageHandler : public InventoryReplyHandler
{
public:
    ItemMessageHandler(NET::NetworkInterface* owner, InventoryClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Inventory
