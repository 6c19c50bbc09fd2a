/*
 * Sends inventory and vehicle requests and turns their replies into listener callbacks. Each
 * request draws a new correlator, goes out through Request and starts a timer under that number.
 * AfterConnect adds the reply handlers to the network interface; they find the client again for
 * each message, hand the decoded reply to its listener, and do nothing more if the client is gone.
 * The callback carries the correlator, by which the caller matches it to the value the request
 * returned.
 */
#include "library/dev/src/msg/inventory/InventoryClient.h"

#include "library/dev/src/msg/inventory/InvLog.h"
#include "library/dev/src/net/ClientNetworkInterface.h"

namespace Inventory {
namespace Client {

namespace {

// Indexed by error code, so the order carries the meaning: a text put in the middle would shift
// the code of all that follow. The last entry is code 27.
const char* const kInventoryErrorTexts[] = {
    "Succeeded",
    "Generic error",
    "Unknown inventory",
    "Unknown avatar error",
    "Unknown inventory type error",
    "Unknown vehicle error",
    "Unknown vehicle type error",
    "Invalid vehicle name",
    "Invalid slot type",
    "Invalid item type",
    "No available item",
    "Too high item level",
    "Unequipable item",
    "Invalid category code",
    "Invalid activity code",
    "Item not found",
    "Inventory type not found",
    "Invalid inventory code",
    "Wrong inventory",
    "Wrong number of slots",
    "Wrong number of items",
    "Invalid item",
    "No category",
    "BackOffice",
    "ItemType is an abomination",
    "Sponsor already exists",
    "Slot not found",
    "Not Connected",
};

// The request an equipped-items reply answers is named in the session header.
unsigned int SessionCorrelator(const NET::RefCountedMessage& message)
{
    // Without the flag the result is 0, and the listener then sees correlator 0.
    const NET::SessionLayer& session = message.GetSessionLayer();
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

} // namespace

// This and the next two callbacks have empty bodies, so a listener that never makes these requests
// need not override them.
void RequestHandler::ReplyGetActiveVehicle(unsigned int, const Inventory::Vehicle&)
{
}

void RequestHandler::ReplyCountOwnedItemByTypeId(unsigned int, unsigned int)
{
}

void RequestHandler::ReplyCreateItem(unsigned int, const MESSAGE::InventoryService::ItemInfo&)
{
}

const char* GetErrorString(unsigned int code)
{
    // The count follows the table. With 28 texts, code 27 gives "Not Connected" and code 28 the
    // fallback.
    const unsigned int known = sizeof kInventoryErrorTexts / sizeof kInventoryErrorTexts[0];
    return code < known ? kInventoryErrorTexts[code] : "Unknown error received";
}

InventoryClient::InventoryClient(RequestHandler* listener_)
    : MESSAGE::BaseClient("INV", 74, listener_)
    , listener(listener_)
{
    SetClientLogger(Inventory::GetLogger());
}

InventoryClient::~InventoryClient() = default;

// A null interface gets no handlers. The client keeps no pointer to the handlers it creates here,
// and the stream id goes unused because streams are judged message by message.
void InventoryClient::AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int)
{
    if (!networkInterface)
        return;
    networkInterface->AddMessageHandler(new EquippedItemsByAvatarMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new EquippedItemsByEquipmentIdMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new VehiclesMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new VehicleMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new CountItemMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new ItemMessageHandler(networkInterface, this));
}

// Common path of the requests below. The record must carry its correlator, as that number names
// the timer and is returned to the caller. A GetVehicles call that draws 7 sends command 75 to
// VEH, starts timer 7 and returns 7.
template <class T>
unsigned int InventoryClient::Request(char command, const char* service, const T& record)
{
    SendCommand(command, record, service);
    AddRequestTimer(record.correlator, GetRequestTimeout());
    return record.correlator;
}

unsigned int InventoryClient::GetEquippedItemsByAvatar(unsigned int avatarId, const std::string& code)
{
    return Request(63, "INV", MESSAGE::InventoryService::GetEquippedItemsByAvatarMessage(NextCorrelator(), avatarId,
                                                                                          code));
}

unsigned int InventoryClient::GetEquippedItemsByEquipmentId(unsigned int equipmentId)
{
    return Request(71, "INV",
                   MESSAGE::InventoryService::GetEquippedItemsByEquipmentIdMessage(NextCorrelator(), equipmentId));
}

unsigned int InventoryClient::GetVehicles(unsigned int ownerId)
{
    return Request(75, "VEH", MESSAGE::InventoryService::GetVehiclesMessage(NextCorrelator(), ownerId));
}

// Sends the same record type as GetVehicles; the command, 6 instead of 75, tells the two apart,
// and the reply goes to VehicleMessageHandler.
unsigned int InventoryClient::GetActiveVehicle(unsigned int ownerId)
{
    return Request(6, "VEH", MESSAGE::InventoryService::GetVehiclesMessage(NextCorrelator(), ownerId));
}

// The record's last argument is fixed to false. The command is 49, while the handler that calls
// ReplyCreateItem filters on 77.
unsigned int InventoryClient::CreateItem(const std::string& itemCode)
{
    return Request(49, "INV", MESSAGE::InventoryService::CreateItemMessage(NextCorrelator(), itemCode, false));
}

unsigned int InventoryClient::CreateItemsByType(unsigned int first, unsigned int second)
{
    return Request(50, "INV", MESSAGE::InventoryService::CreateItemsByTypeMessage(NextCorrelator(), first, second));
}

// No handler added in AfterConnect filters on 51, 52, 54 or 55, so the equip and unequip requests
// have no reply callback of their own.
unsigned int InventoryClient::EquipSlotByCodeAndItemType(const std::string& slotCode, const std::string& itemType)
{
    return Request(51, "INV",
                   MESSAGE::InventoryService::EquipSlotByCodeAndItemTypeMessage(NextCorrelator(), slotCode, itemType));
}

unsigned int InventoryClient::UnequipSlotByCode(const std::string& slotCode)
{
    return Request(52, "INV", MESSAGE::InventoryService::UnequipSlotByCodeMessage(NextCorrelator(), slotCode));
}

unsigned int InventoryClient::EquipSlotByIdAndItemType(unsigned int slotId, unsigned int itemTypeId)
{
    return Request(54, "INV",
                   MESSAGE::InventoryService::EquipSlotByIdAndItemTypeMessage(NextCorrelator(), slotId, itemTypeId));
}

unsigned int InventoryClient::UnequipSlotById(unsigned int slotId)
{
    return Request(55, "INV", MESSAGE::InventoryService::UnequipSlotByIdMessage(NextCorrelator(), slotId));
}

unsigned int InventoryClient::CountOwnedItemByTypeId(unsigned int itemTypeId)
{
    return Request(53, "INV", MESSAGE::InventoryService::CountOwnedItemByTypeIdMessage(NextCorrelator(), itemTypeId));
}

// client_ is dereferenced, so it must not be null. Only its handle is stored, which lets the
// handler outlive the client.
InventoryReplyHandler::InventoryReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter,
                                             InventoryClient* client_, const char* catalogueName_)
    : NET::MessageHandler(owner, filter, 0, false)
    , client(client_->GetHandle())
    , catalogueName(catalogueName_)
{
}

// Gives null once the client is gone. The lock ends with this statement, so the pointer does not
// keep the client alive: use it at once and do not store it.
InventoryClient* InventoryReplyHandler::GetClient() const
{
    return static_cast<InventoryClient*>(client.lock().get());
}

// On null the handlers return before they touch a timer or the listener, so a refused reply cannot
// end a pending request.
InventoryClient* InventoryReplyHandler::Admit(unsigned int streamId) const
{
    return static_cast<InventoryClient*>(MESSAGE::AdmitReply(client, streamId, catalogueName));
}

// A missing listener is logged and the callback skipped; the callers have removed the request's
// timer by then.
RequestHandler* InventoryReplyHandler::ListenerOf(const InventoryClient& target)
{
    RequestHandler* const listener = target.GetListener();
    if (!listener)
        SYS_LOG_ERROR(Inventory::GetLogger(), "InventoryClient", "Request Handler NULL");
    return listener;
}

// With the prefix "VehicleMessage" and the error text "Read Failed: U32", the line reads
// "VehicleMessage [Read Failed: U32]".
void InventoryReplyHandler::LogFailure(const char* prefix, const std::exception& error) const
{
    SYS_LOG_ERROR(Inventory::GetLogger(), "InventoryClient", "%s [%s]", prefix, error.what());
}

EquippedItemsByAvatarMessageHandler::EquippedItemsByAvatarMessageHandler(NET::NetworkInterface* owner,
                                                                         InventoryClient* client_)
    : InventoryReplyHandler(owner, 63, client_, "[Inventory] GetEquippedItemsByAvatar")
{
}

// The correlator comes from the session header, so the timer is removed before the body is read.
// If decoding then fails, the failure is logged and the listener gets no reply callback.
void EquippedItemsByAvatarMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    InventoryClient* const target = Admit(streamId);
    if (!target)
        return;
    const unsigned int correlator = SessionCorrelator(message);
    target->RemoveRequestTimer(correlator);
    try {
        MESSAGE::InventoryService::EquippedItemsReply reply;
        message.Read(reply);
        // The callback takes a non-const reference to this local copy: the listener may change it,
        // but must not keep the reference.
        MESSAGE::InventoryService::EquippedItems items(reply.items.begin(), reply.items.end());
        if (RequestHandler* const listener = ListenerOf(*target))
            listener->ReplyGetEquippedItemsByAvatar(correlator, reply.ownerValue, items);
    } catch (const std::exception& error) {
        LogFailure("EquippedItemsByAvatarMessageHandler", error);
    }
}

EquippedItemsByEquipmentIdMessageHandler::EquippedItemsByEquipmentIdMessageHandler(NET::NetworkInterface* owner,
                                                                                   InventoryClient* client_)
    : InventoryReplyHandler(owner, 71, client_, "[Inventory] GetEquippedItemsByEquipmentId")
{
}

// Same steps and reply record as the by-avatar handler; the type, the callback and the log texts
// differ, so a change to one usually concerns both.
void EquippedItemsByEquipmentIdMessageHandler::HandleMessage(unsigned int streamId,
                                                             const NET::RefCountedMessage& message)
{
    InventoryClient* const target = Admit(streamId);
    if (!target)
        return;
    const unsigned int correlator = SessionCorrelator(message);
    target->RemoveRequestTimer(correlator);
    try {
        MESSAGE::InventoryService::EquippedItemsReply reply;
        message.Read(reply);
        MESSAGE::InventoryService::EquippedItems items(reply.items.begin(), reply.items.end());
        if (RequestHandler* const listener = ListenerOf(*target))
            listener->ReplyGetEquippedItemsByEquipmentId(correlator, reply.ownerValue, items);
    } catch (const std::exception& error) {
        LogFailure("EquippedItemsByEquipmentIdMessageHandler", error);
    }
}

VehiclesMessageHandler::VehiclesMessageHandler(NET::NetworkInterface* owner, InventoryClient* client_)
    : MESSAGE::BaseMessageHandler<MESSAGE::InventoryService::VehiclesMessage>(owner, 75, client_,
                                                                              "[Inventory] GetVehicles")
{
}

// Receives the record already decoded, so it has no Admit, Read or try block of its own. The
// client is still looked up and may be null.
void VehiclesMessageHandler::DoHandleMessage(unsigned int, const MESSAGE::InventoryService::VehiclesMessage& message)
{
    const InventoryClient* const target = static_cast<InventoryClient*>(GetClient());
    if (!target)
        return;
    RequestHandler* const listener = target->GetListener();
    if (!listener) {
        SYS_LOG_ERROR(Inventory::GetLogger(), "InventoryClient", "Request Handler NULL");
        return;
    }
    listener->ReplyGetVehicles(message.correlator, message.vehicles);
}

VehicleMessageHandler::VehicleMessageHandler(NET::NetworkInterface* owner, InventoryClient* client_)
    : InventoryReplyHandler(owner, 6, client_, "[Inventory] GetActiveVehicle")
{
}

// Here the correlator is in the body, so the timer can be removed only after a successful Read. A
// body that fails to decode leaves the timer running.
void VehicleMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    InventoryClient* const target = Admit(streamId);
    if (!target)
        return;
    try {
        MESSAGE::InventoryService::VehicleMessage reply;
        message.Read(reply);
        target->RemoveRequestTimer(reply.correlator);
        // The callback runs inside the try block, so a standard exception thrown by the listener
        // is logged like a decoding failure and goes no further.
        if (RequestHandler* const listener = ListenerOf(*target))
            listener->ReplyGetActiveVehicle(reply.correlator, reply.vehicle);
    } catch (const std::exception& error) {
        LogFailure("VehicleMessage", error);
    }
}

CountItemMessageHandler::CountItemMessageHandler(NET::NetworkInterface* owner, InventoryClient* client_)
    : InventoryReplyHandler(owner, 118, client_, "[Inventory] CountItem")
{
}

// The request went out as command 53, the reply comes as type 118. A body with correlator 5 and
// count 3 removes timer 5 and calls ReplyCountOwnedItemByTypeId(5, 3).
void CountItemMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    InventoryClient* const target = Admit(streamId);
    if (!target)
        return;
    try {
        MESSAGE::InventoryService::CountItemMessage reply;
        message.Read(reply);
        target->RemoveRequestTimer(reply.correlator);
        if (RequestHandler* const listener = ListenerOf(*target))
            listener->ReplyCountOwnedItemByTypeId(reply.correlator, reply.count);
    } catch (const std::exception& error) {
        LogFailure("CountItemMessage", error);
    }
}

ItemMessageHandler::ItemMessageHandler(NET::NetworkInterface* owner, InventoryClient* client_)
    : InventoryReplyHandler(owner, 77, client_, "[Inventory] Item")
{
}

// Keeps the order read, remove timer, call listener, since the correlator is known only after the
// read. The item passed on lives in the local reply, so a listener must copy what it wants to
// keep.
void ItemMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    InventoryClient* const target = Admit(streamId);
    if (!target)
        return;
    try {
        MESSAGE::InventoryService::ItemMessage reply;
        message.Read(reply);
        target->RemoveRequestTimer(reply.correlator);
        if (RequestHandler* const listener = ListenerOf(*target))
            listener->ReplyCreateItem(reply.correlator, reply.item);
    } catch (const std::exception& error) {
        LogFailure("ItemMessage", error);
    }
}

} // namespace Client
} // namespace Inventory
