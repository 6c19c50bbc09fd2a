#pragma once

#include <memory>
#include <vector>

#include "msg/inventory/InventoryClient.h"

namespace OnlineFramework {

// The inventory service's answers to the script side.
class InventoryRequestHandler : public Inventory::Client::RequestHandler
{
public:
    void RequestError(unsigned int correlator, unsigned int errorCode) override;
    void RequestTimeout(unsigned int correlator) override;
    void ReplyGetEquippedItemsByAvatar(unsigned int correlator, unsigned int ownerValue,
                                       MESSAGE::InventoryService::EquippedItems& items) override;
    void ReplyGetEquippedItemsByEquipmentId(unsigned int correlator, unsigned int ownerValue,
                                            MESSAGE::InventoryService::EquippedItems& items) override;
    void ReplyGetVehicles(unsigned int correlator, const std::vector<Inventory::Vehicle>& vehicles) override;
    void ReplyCreateVehicle(unsigned int correlator, const Inventory::Vehicle& vehicle) override;
};

// Made before the message client, which takes the handler at construction.
struct InventoryRequestHandlerHolder
{
    std::unique_ptr<InventoryRequestHandler> ownRequestHandler = std::make_unique<InventoryRequestHandler>();
};

// The inventory message client of the hub, with the request handler it makes.
class InventoryClient : private InventoryRequestHandlerHolder, public Inventory::Client::InventoryClient
{
public:
    InventoryClient() : Inventory::Client::InventoryClient(ownRequestHandler.get()) {}

    InventoryRequestHandler& GetRequestHandler() const { return *ownRequestHandler; }
};

} // namespace OnlineFramework
