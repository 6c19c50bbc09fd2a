#include "onlineframework/InventoryClient.h"

namespace OnlineFramework {

void InventoryRequestHandler::RequestError(unsigned int, unsigned int)
{
}

void InventoryRequestHandler::RequestTimeout(unsigned int)
{
}

void InventoryRequestHandler::ReplyGetEquippedItemsByAvatar(unsigned int, unsigned int,
                                                            MESSAGE::InventoryService::EquippedItems&)
{
}

void InventoryRequestHandler::ReplyGetEquippedItemsByEquipmentId(unsigned int, unsigned int,
                                                                 MESSAGE::InventoryService::EquippedItems&)
{
}

void InventoryRequestHandler::ReplyGetVehicles(unsigned int, const std::vector<Inventory::Vehicle>&)
{
}

void InventoryRequestHandler::ReplyCreateVehicle(unsigned int, const Inventory::Vehicle&)
{
}

} // namespace OnlineFramework
