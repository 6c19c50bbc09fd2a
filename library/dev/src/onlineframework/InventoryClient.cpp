/*
 * Links the scripts' Client.InventoryService table with the message-layer inventory, in both
 * directions. A script call runs one of the Typed functions, which sends the request and, for most
 * kinds, records its correlator in the request handler. The reply comes back to that handler,
 * which builds Lua tables from it and calls a function of the same service table by name. The
 * recorded kind decides how an error reply or a time-out is reported. RegisterLua gives the
 * handler its Lua state, and ResetScriptReferences takes it away again.
 */
#include "library/dev/src/onlineframework/InventoryClient.h"

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/BackEndClient.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace {

const char* const kInventoryServicePlace = "Client.InventoryService";

// A function of Client.InventoryService, looked up at the call.
template <class... A>
bool CallInventoryService(LuaPlus::LuaState* state, const char* name, const A&... args)
{
    // The result matters to the HandleReply step of RequestError; the other callers drop it.
    return CallLuaPath(state, {"Client", "InventoryService"}, OFW_LUA_SITE(kInventoryServicePlace, name, nullptr),
                       args...);
}

// Looks without calling, so that RequestError can tell a missing function from one that fails.
bool HasInventoryServiceFunction(LuaPlus::LuaState* state, const char* name)
{
    const LuaPlus::LuaObject table = FindLuaTable(state, {"Client", "InventoryService"});
    return table.IsTable() && table.GetByName(name).IsFunction();
}

// Needs a live state: the callers test theirs for null before they build a table.
LuaPlus::LuaObject NewInventoryServiceTable(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    return table;
}

// Keyed by the reply's unsigned key, which may pass 2^31.
LuaPlus::LuaObject EquipmentTable(LuaPlus::LuaState* state, const MESSAGE::InventoryService::EquippedItems& items)
{
    LuaPlus::LuaObject table = NewInventoryServiceTable(state);
    for (const auto& entry : items) {
        LuaPlus::LuaObject item = NewInventoryServiceTable(state);
        item.SetNumber("typeId", entry.second.typeId);
        item.SetNumber("id", entry.second.id);
        item.SetNumber("durability", static_cast<double>(entry.second.durability));
        LuaPlus::LuaObject key;
        // A number object serves as the key because a signed index could not hold it: 3000000000
        // would turn into -1294967296.
        key.AssignNumber(state, entry.first);
        table.SetObject(key, item);
    }
    return table;
}

// The properties come last: one named like a field replaces it.
LuaPlus::LuaObject VehicleTable(LuaPlus::LuaState* state, const Inventory::Vehicle& vehicle)
{
    LuaPlus::LuaObject table = NewInventoryServiceTable(state);
    // Cut to 32 bits and stored as signed, so 4294967295 reaches the scripts as -1.
    table.SetInteger("typeId", static_cast<int>(static_cast<std::uint32_t>(vehicle.typeId)));
    table.SetString("name", vehicle.name.c_str(), static_cast<int>(vehicle.name.size()));
    table.SetNumber("id", vehicle.id);
    table.SetNumber("inventoryId", vehicle.inventoryId);
    table.SetInteger("durability", vehicle.durability);
    // Values go in as strings, so a property named "durability" leaves a string where the number
    // was.
    for (const auto& property : vehicle.properties)
        table.SetString(property.first.c_str(), property.second.c_str(), static_cast<int>(property.second.size()));
    return table;
}

} // namespace

void InventoryRequestHandler::AddAvatarEquipmentRequest(unsigned int correlator, const std::string& activity)
{
    // The activity is kept because the reply does not carry it, and ReplyGetEquippedItemsByAvatar
    // needs it to choose whether the sink is called. A repeated correlator replaces the earlier
    // activity.
    avatarEquipmentRequests[correlator] = activity;
}

std::size_t InventoryRequestHandler::CountPendingRequests() const
{
    // Vehicle requests and item counts are not recorded, so they are missing from this sum.
    return avatarEquipmentRequests.size() + equipmentIdRequests.size() + equipRequests.size() +
           unequipRequests.size() + createItemRequests.size();
}

// Erasing an absent id does nothing, so the caller need not know which of the three sets holds it.
// The two equipment queries are not covered; RequestTimeout drops those itself.
void InventoryRequestHandler::ForgetRequest(unsigned int correlator)
{
    equipRequests.erase(correlator);
    unequipRequests.erase(correlator);
    createItemRequests.erase(correlator);
}

void InventoryRequestHandler::ReplyGetEquippedItemsByAvatar(unsigned int correlator, unsigned int avatarId,
                                                            MESSAGE::InventoryService::EquippedItems& items)
{
    // The avatar's own look: the hub applies it before the scripts hear of it.
    const auto found = avatarEquipmentRequests.find(correlator);
    // An unrecorded correlator skips the sink, yet the scripts still get the reply. With a record,
    // "Identity" or an empty activity feeds the sink, while another one, say "Race", is just
    // erased.
    if (found != avatarEquipmentRequests.end()) {
        if ((found->second == "Identity" || found->second.empty()) && equipmentSink)
            equipmentSink(avatarId, items);
        avatarEquipmentRequests.erase(found);
    }
    // The equipment table is an argument, built before the call is entered, so the state has to be
    // tested out here.
    if (state)
        CallInventoryService(state, "ReplyGetEquippedItemsByAvatar", correlator, avatarId,
                             EquipmentTable(state, items));
    SYS_LOG_DEBUG(GetLogger(), "InventoryRequestHandler", "LUA function ReplyGetEquippedItemsByAvatar called");
}

void InventoryRequestHandler::ReplyGetEquippedItemsByEquipmentId(unsigned int correlator, unsigned int equipmentId,
                                                                 MESSAGE::InventoryService::EquippedItems& items)
{
    // This record only feeds the pending count; the reply is passed on the same way without it.
    equipmentIdRequests.erase(correlator);
    if (state)
        CallInventoryService(state, "ReplyGetEquippedItemsByEquipmentId", correlator, equipmentId,
                             EquipmentTable(state, items));
    SYS_LOG_DEBUG(GetLogger(), "InventoryRequestHandler", "LUA function ReplyGetEquippedItemsByEquipmentId called");
}

void InventoryRequestHandler::ReplyGetVehicles(unsigned int correlator, const std::vector<Inventory::Vehicle>& vehicles)
{
    if (!state)
        return;
    LuaPlus::LuaObject list = NewInventoryServiceTable(state);
    // Raised before use, since Lua lists start at 1: three vehicles get the keys 1, 2 and 3. With
    // no vehicles the scripts receive an empty table.
    int index = 0;
    for (const Inventory::Vehicle& vehicle : vehicles)
        list.SetObject(++index, VehicleTable(state, vehicle));
    CallInventoryService(state, "ReplyGetVehicles", correlator, list);
}

void InventoryRequestHandler::ReplyCreateVehicle(unsigned int correlator, const Inventory::Vehicle& vehicle)
{
    if (state)
        CallInventoryService(state, "ReplyCreateVehicle", correlator, VehicleTable(state, vehicle));
}

void InventoryRequestHandler::ReplyGetActiveVehicle(unsigned int correlator, const Inventory::Vehicle& vehicle)
{
    if (state)
        CallInventoryService(state, "ReplyGetActiveVehicle", correlator, VehicleTable(state, vehicle));
}

void InventoryRequestHandler::ReplyCountOwnedItemByTypeId(unsigned int correlator, unsigned int count)
{
    CallInventoryService(state, "ReplyCountOwnedItemByTypeId", correlator, count);
}

void InventoryRequestHandler::ReplyCreateItem(unsigned int correlator, const MESSAGE::InventoryService::ItemInfo& item)
{
    // Erased ahead of the state test, so the request is closed even when no script can be told.
    createItemRequests.erase(correlator);
    if (!state)
        return;
    LuaPlus::LuaObject table = NewInventoryServiceTable(state);
    table.SetNumber("id", item.id);
    table.SetString("code", item.code.c_str(), static_cast<int>(item.code.size()));
    table.SetBoolean("installed", item.installed);
    CallInventoryService(state, "CreateItemSuccess", correlator, table);
}

// Runs from RequestError when an equip request comes back with code 0, by which time its record is
// gone. Equipping by slot code and by slot id both end in this one script function.
void InventoryRequestHandler::ReplyEquipSlot(unsigned int correlator)
{
    CallInventoryService(state, "ReplyEquipSlotByCodeAndItemCode", correlator);
}

// Reports a finished unequip and sends nothing itself; RequestError calls it for code 0, whether
// the slot was named by code or by id.
void InventoryRequestHandler::UnequipSlotsByCode(unsigned int correlator)
{
    CallInventoryService(state, "ReplyUnequipSlotByCode", correlator);
}

// Packs the failure into one table. A create request failing with code 5 arrives as errorType 0,
// errorCode 5 and the error text in details.
void InventoryRequestHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                          const std::string& details)
{
    if (!state)
        return;
    LuaPlus::LuaObject report = NewInventoryServiceTable(state);
    report.SetInteger("errorType", errorType);
    report.SetInteger("errorCode", errorCode);
    report.SetString("details", details.c_str(), static_cast<int>(details.size()));
    CallInventoryService(state, "HandleError", correlator, report);
}

void InventoryRequestHandler::HandleTimeout(unsigned int correlator)
{
    CallInventoryService(state, "HandleTimeout", correlator);
}

// Code 0 is success for equip and unequip only; every other request takes
// the reply as a failure.
void InventoryRequestHandler::RequestError(unsigned int correlator, unsigned int errorCode)
{
    // A failing "HandleReply" ends the error reply here: the request stays.
    if (HasInventoryServiceFunction(state, "HandleReply") &&
        !CallInventoryService(state, "HandleReply", correlator, errorCode))
        return;
    // Reached when the scripts have no "HandleReply" or when it succeeded, so a script that
    // defines it hears of the same reply a second time below.
    const int code = static_cast<int>(errorCode);
    const char* const text = Inventory::Client::GetErrorString(errorCode);
    // erase returns how many ids it removed, so each test finds the kind and closes the request in
    // one step. Take equip request 12: the create set gives 0, the equip set gives 1, then code 0
    // leads to ReplyEquipSlot(12) and code 7 to HandleError(12, 0, 7, text).
    if (createItemRequests.erase(correlator) != 0) {
        HandleError(correlator, 0, code, text);
    } else if (equipRequests.erase(correlator) != 0) {
        if (errorCode == 0)
            ReplyEquipSlot(correlator);
        else
            HandleError(correlator, 0, code, text);
    } else if (unequipRequests.erase(correlator) != 0) {
        if (errorCode == 0)
            UnequipSlotsByCode(correlator);
        else
            HandleError(correlator, 0, code, text);
    } else {
        // What remains are the equipment queries and the requests that were not recorded. Scripts
        // get the bare code for these, not a table.
        equipmentIdRequests.erase(correlator);
        avatarEquipmentRequests.erase(correlator);
        CallInventoryService(state, "RequestError", correlator, errorCode);
    }
}

void InventoryRequestHandler::RequestTimeout(unsigned int correlator)
{
    // The equipment queries are dropped up front, since they take the plain "RequestTimeout" path
    // below, as vehicle requests do.
    avatarEquipmentRequests.erase(correlator);
    equipmentIdRequests.erase(correlator);
    // Uses count, not erase, so the record is still there while HandleTimeout runs; ForgetRequest
    // removes it afterwards.
    if (equipRequests.count(correlator) != 0 || unequipRequests.count(correlator) != 0 ||
        createItemRequests.count(correlator) != 0) {
        HandleTimeout(correlator);
        ForgetRequest(correlator);
    } else {
        CallInventoryService(state, "RequestTimeout", correlator);
    }
}

namespace {

// The typed methods: exact Lua types, numbers truncated to 32 bits.
unsigned int GetEquippedItemsByAvatarTyped(InventoryClient& client, std::uint32_t avatarId, std::string activity)
{
    // The correlator exists only once the request is sent, so recording comes second. It has to
    // happen before the reply is handled, or the activity is not found.
    const unsigned int correlator = client.GetEquippedItemsByAvatar(avatarId, activity);
    client.GetRequestHandler().AddAvatarEquipmentRequest(correlator, activity);
    return correlator;
}

unsigned int GetEquippedItemsByEquipmentIdTyped(InventoryClient& client, std::uint32_t equipmentId)
{
    const unsigned int correlator = client.GetEquippedItemsByEquipmentId(equipmentId);
    client.GetRequestHandler().AddEquipmentIdRequest(correlator);
    return correlator;
}

unsigned int GetVehiclesTyped(InventoryClient& client, std::uint32_t id)
{
    // Not recorded: the reply handler needs nothing from the request, and an error or time-out
    // goes to the scripts by the plain functions.
    return client.GetVehicles(id);
}

unsigned int GetActiveVehicleTyped(InventoryClient& client, std::uint32_t id)
{
    return client.GetActiveVehicle(id);
}

// The first number is part of the scripts' call, not of the request.
unsigned int CreateItemTyped(InventoryClient& client, std::int32_t, std::string itemCode)
{
    const unsigned int correlator = client.CreateItem(itemCode);
    // The record sends a later failure through HandleError, as a table, instead of the plain
    // "RequestError" function.
    client.GetRequestHandler().AddCreateItemRequest(correlator);
    return correlator;
}

unsigned int EquipSlotByCodeAndItemCodeTyped(InventoryClient& client, std::string slotCode, std::string itemCode)
{
    const unsigned int correlator = client.EquipSlotByCodeAndItemType(slotCode, itemCode);
    // Without this record a reply with code 0 would reach the scripts as "RequestError", although
    // the item was equipped.
    client.GetRequestHandler().AddEquipRequest(correlator);
    return correlator;
}

unsigned int EquipSlotByIdAndItemTypeTyped(InventoryClient& client, std::uint32_t slotId, std::uint32_t itemType)
{
    const unsigned int correlator = client.EquipSlotByIdAndItemType(slotId, itemType);
    client.GetRequestHandler().AddEquipRequest(correlator);
    return correlator;
}

unsigned int UnequipSlotByCodeTyped(InventoryClient& client, std::string slotCode)
{
    const unsigned int correlator = client.UnequipSlotByCode(slotCode);
    // Kept apart from the equip ids because success is announced through a different script
    // function.
    client.GetRequestHandler().AddUnequipRequest(correlator);
    return correlator;
}

unsigned int UnequipSlotByIdTyped(InventoryClient& client, std::uint32_t slotId)
{
    const unsigned int correlator = client.UnequipSlotById(slotId);
    client.GetRequestHandler().AddUnequipRequest(correlator);
    return correlator;
}

unsigned int CountOwnedItemByTypeIdTyped(InventoryClient& client, std::uint32_t typeId)
{
    // The answer brings the count along with the correlator, so there is nothing to remember here.
    return client.CountOwnedItemByTypeId(typeId);
}

} // namespace

void InventoryClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    // The table is kept in a member so that ResetScriptReferences can drop it later.
    luaTable = RegisterClientTable(parent, "InventoryService", this);
    // The Typed functions are free functions; the client bound here arrives as their first
    // argument, and the script's own arguments follow.
    luaTable.RegisterObjectDirect("GetEquippedItemsByAvatar", this, &GetEquippedItemsByAvatarTyped);
    luaTable.RegisterObjectDirect("GetEquippedItemsByEquipmentId", this, &GetEquippedItemsByEquipmentIdTyped);
    luaTable.RegisterObjectDirect("GetVehicles", this, &GetVehiclesTyped);
    luaTable.RegisterObjectDirect("GetActiveVehicle", this, &GetActiveVehicleTyped);
    luaTable.RegisterObjectDirect("CreateItem", this, &CreateItemTyped);
    luaTable.RegisterObjectDirect("EquipSlotByCodeAndItemCode", this, &EquipSlotByCodeAndItemCodeTyped);
    luaTable.RegisterObjectDirect("EquipSlotByIdAndItemType", this, &EquipSlotByIdAndItemTypeTyped);
    luaTable.RegisterObjectDirect("UnequipSlotByCode", this, &UnequipSlotByCodeTyped);
    luaTable.RegisterObjectDirect("UnequipSlotById", this, &UnequipSlotByIdTyped);
    luaTable.RegisterObjectDirect("CountOwnedItemByTypeId", this, &CountOwnedItemByTypeIdTyped);
    // Has to follow the table's registration, as the state is read from it. Replies thus go to the
    // same Lua state that the requests came from.
    GetRequestHandler().SetLuaState(luaTable.GetState());
}

// Call it before the Lua state is closed, because the table refers into that state and the handler
// holds a bare pointer to it. Afterwards replies still clear their records and feed the equipment
// sink, but no Lua tables are built for them. A new RegisterLua restores both references.
void InventoryClient::ResetScriptReferences()
{
    luaTable.Reset();
    GetRequestHandler().SetLuaState(nullptr);
}

} // namespace OnlineFramework
