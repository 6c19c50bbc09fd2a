/*
 * Turns the inventory service's answers into Lua tables for script callbacks, and gives scripts
 * typed functions that send the requests. A script call passes through a typed function to the
 * client and gets a correlator back; the answer later reaches the handler method of the same
 * request, which hands its result to Lua with that correlator. Answers that need a table are
 * dropped when there is no Lua state. The created-items answer calls no script: it completes a
 * pending avatar creation instead. Bag names are resolved through a map that ReadBagTypes has to
 * fill before the bag functions can send anything.
 */
#include "library/dev/src/onlineframework/InventoryClientV2.h"

#include <algorithm>

#include <lua.hpp>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/OptionToStdMapReader.h"

namespace OnlineFramework {

namespace {

using JavaNET::InventoryService::ItemRecord;

// Tables are nested with SetObject, so all the tables of one answer are built on the same state.
LuaPlus::LuaObject NewInventoryTable(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    return table;
}

// The bonus types of the buff-like kinds.
const char* BonusFieldName(std::int32_t bonusType)
{
    // The position is the bonus type: 1 is xpBuffActivity, 6 is characsBuffGain. The names also
    // steer BonusTable, which looks for "Activity" in them, so renaming an entry can change how
    // its value is written.
    static const char* const kNames[] = {"healthPoints",        "xpBuffActivity",   "xpBuffGain", "goldBuffActivity",
                                         "goldBuffGain",        "characsBuffActivity", "characsBuffGain"};
    // The 7 must follow the size of kNames. Types such as -1 or 7 give "default", and several of
    // them in one record share that single field, where the last one written stays.
    return bonusType >= 0 && bonusType < 7 ? kNames[bonusType] : "default";
}

// Writes a field per bonus; the record's kind decides what the key means. For kind 3, key 3 with
// value 0 gives goldBuffActivity = "All", and key 4 with value 10 gives goldBuffGain = 10. For
// kind 2, key 0 with value 10 gives All = 10.
template <class Record>
LuaPlus::LuaObject BonusTable(LuaPlus::LuaState* state, const ItemRecord<Record>& record)
{
    LuaPlus::LuaObject bonuses = NewInventoryTable(state);
    const std::int32_t kind = static_cast<std::int32_t>(record.kind);
    const bool byBonusType = kind >= 3 && kind <= 8;
    for (const auto& [key, value] : record.bonuses) {
        // Here the key is an activity id and the value a plain number. Ids without a name come out
        // as "" and so land in the same field.
        if (!byBonusType) {
            bonuses.SetNumber(InventoryActivityName(key).c_str(), value);
            continue;
        }
        const std::string field = BonusFieldName(key);
        // In the Activity fields the value is itself an activity id, so it goes out as a name; the
        // other fields carry the number as it is.
        if (field.find("Activity") != std::string::npos) {
            const std::string activity = InventoryActivityName(value);
            bonuses.SetString(field.c_str(), activity.c_str(), static_cast<int>(activity.size()));
        } else {
            bonuses.SetNumber(field.c_str(), value);
        }
    }
    return bonuses;
}

// The service's milliseconds, truncated toward zero.
double Seconds(std::int64_t milliseconds)
{
    // The integer division comes before the cast, so fractions never reach Lua: 1999 gives 1 and
    // -1999 gives -1.
    return static_cast<double>(milliseconds / 1000);
}

// The fields items and goods share, in their order.
template <class Record>
LuaPlus::LuaObject RecordTable(LuaPlus::LuaState* state, const ItemRecord<Record>& record, bool item)
{
    LuaPlus::LuaObject table = NewInventoryTable(state);
    // A double holds whole numbers exactly up to 2 to the power of 53, which bounds the ids a
    // script can hand back unchanged.
    table.SetNumber("id", static_cast<double>(record.id));
    table.SetNumber("typeId", static_cast<double>(record.typeId));
    // Only the order of these two writes differs; items and goods end up with the same two fields.
    if (item) {
        table.SetBoolean("installed", record.installed);
        table.SetNumber("quantity", record.quantity);
    } else {
        table.SetNumber("quantity", record.quantity);
        table.SetBoolean("installed", record.installed);
    }
    table.SetNumber("quality", record.quality);
    // The record's fields hold milliseconds in spite of their names; only the Lua fields are in
    // seconds.
    table.SetNumber("acquisitionDateInS", Seconds(record.acquisitionDateInS));
    table.SetNumber("expirationDateInS", Seconds(record.expirationDateInS));
    table.SetBoolean("isSellable", record.isSellable);
    table.SetBoolean("isBound", record.isBound);
    // Set for a record without bonuses too, which then has an empty table here and not nil.
    table.SetObject("bonuses", BonusTable(state, record));
    return table;
}

// Builds the Lua array of a list answer; convert makes one element from one record. An empty
// vector gives an empty table, so a callback can iterate over it without a nil check.
template <class Record, class Convert>
LuaPlus::LuaObject ListTable(LuaPlus::LuaState* state, const std::vector<Record>& records, Convert convert)
{
    LuaPlus::LuaObject list = NewInventoryTable(state);
    // The increment comes before the use, so the first record gets index 1 as Lua arrays expect,
    // and three records fill 1 to 3.
    int index = 0;
    for (const Record& record : records)
        list.SetObject(++index, convert(state, record));
    return list;
}

} // namespace

std::string InventoryActivityName(std::int32_t activityId)
{
    // Answered before the bimap is fetched, so 0 has its name even while there is no bimap; the
    // other ids give "" then.
    if (activityId == 0)
        return "All";
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    return bimap ? bimap->GetActivityName(static_cast<std::uint32_t>(activityId)) : std::string();
}

LuaPlus::LuaObject InventoryItemTable(LuaPlus::LuaState* state, const JavaNET::InventoryService::Item& item)
{
    // The shared fields come first, and the item's own field is added to the same table. Slots
    // reuse the finished table for their equipped item.
    LuaPlus::LuaObject table = RecordTable(state, item, true);
    // Outside 0 to 2 the behaviour has no name: no field then.
    static const char* const kBehaviours[] = {"WHEN_EQUIPPED", "WHEN_RECEIVED", "NEVER"};
    // Compared as a number so that it can index the names: 1 gives WHEN_RECEIVED, while for 3 a
    // script reads nil.
    const std::int32_t behaviour = static_cast<std::int32_t>(item.bindingBehaviour);
    if (behaviour >= 0 && behaviour <= 2)
        table.SetString("bindingBehaviour", kBehaviours[behaviour]);
    return table;
}

LuaPlus::LuaObject InventoryGoodTable(LuaPlus::LuaState* state, const JavaNET::InventoryService::Good& good)
{
    return RecordTable(state, good, false);
}

LuaPlus::LuaObject InventorySlotTable(LuaPlus::LuaState* state, const JavaNET::InventoryService::Slot& slot)
{
    LuaPlus::LuaObject table = NewInventoryTable(state);
    table.SetNumber("id", slot.id);
    table.SetNumber("typeId", slot.typeId);
    table.SetString("type", slot.type.c_str(), static_cast<int>(slot.type.size()));
    // Set for every slot, whatever item it carries, so a script cannot recognise an empty slot by
    // a nil here.
    table.SetObject("equippedItem", InventoryItemTable(state, slot.equippedItem));
    return table;
}

void InventoryClientHandlerV2::GetItemsBySlotCategory(unsigned int correlator,
                                                      const std::vector<JavaNET::InventoryService::Item>& result)
{
    // The tables are built on this state, so without one the answer ends here; the slot and bag
    // lists follow the same rule.
    if (LuaPlus::LuaState* const state = GetCallbackTable().GetState())
        CallBack(OFW_LUA_SITE("", "getItemsBySlotCategoryCallback", "GetItemsBySlotCategory:"), correlator,
                 ListTable(state, result, &InventoryItemTable));
}

void InventoryClientHandlerV2::GetAllSlotsByOwnerAndActivity(unsigned int correlator,
                                                             const std::vector<JavaNET::InventoryService::Slot>& result)
{
    if (LuaPlus::LuaState* const state = GetCallbackTable().GetState())
        CallBack(OFW_LUA_SITE("", "getAllSlotsByOwnerAndActivityCallback", "GetAllSlotsByOwnerAndActivity:"),
                 correlator, ListTable(state, result, &InventorySlotTable));
}

// Second half of an avatar creation: the message and the chosen items wait in the avatar client
// until this answer says which items are flagged.
void InventoryClientHandlerV2::GetCreatedFlaggedItems(unsigned int correlator,
                                                      const std::vector<JavaNET::InventoryService::PoolEntry>& result)
{
    OnlineClient* const hub = OnlineClient::PeekInstance();
    if (!hub)
        return;
    AvatarClient& avatars = hub->GetAvatarClient();
    // Once, for the latest creation only: a repeat would create a second avatar.
    if (!avatars.TakePendingCreation(correlator))
        return;
    // A local copy, so the ids appended below do not pile up in the pending message.
    MESSAGE::AvatarCreateMessage message = avatars.GetPendingCreateMessage();
    // Only the chosen items the back end flagged for the creation.
    for (const std::int32_t item : avatars.GetPendingCreateItems()) {
        // The order is that of the choice, not of the answer: with 5, 9 and 12 chosen and 12 and 5
        // flagged, 5 and 12 are sent and 9 is dropped.
        const bool flagged = std::any_of(result.begin(), result.end(),
                                         [item](const JavaNET::InventoryService::PoolEntry& entry) { return entry.id == item; });
        if (flagged)
            message.itemIds.push_back(item);
    }
    message.referenceId = avatars.GetPendingCreateVehicleId();
    const unsigned int sent = avatars.CreateAvatar(message);
    if (sent == 0)
        SYS_LOG_WARN(GetLogger(), "InventoryClientV2", "Avatar creation not sent: the avatar service is not connected");
    // Set in both cases, so after a failed send the avatar handler is given 0.
    avatars.GetAvatarRequestHandler().SetCreateAvatarCorrelator(sent);
}

// The answer carries no data, so the correlator is all a script has to match it to its request.
void InventoryClientHandlerV2::EquipItemOnSlotById(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "equipItemOnSlotByIdCallback", "EquipItemOnSlotById:"), correlator);
}

void InventoryClientHandlerV2::UnequipSlotById(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "unequipSlotByIdCallback", "UnequipSlotById:"), correlator);
}

// Bag contents are goods, so their tables have no bindingBehaviour, unlike those of items.
void InventoryClientHandlerV2::GetBagContentByOwnerAndType(unsigned int correlator,
                                                           const std::vector<JavaNET::InventoryService::Good>& result)
{
    if (LuaPlus::LuaState* const state = GetCallbackTable().GetState())
        CallBack(OFW_LUA_SITE("", "getBagContentCallback", "GetBagContentByOwnerAndType:"), correlator,
                 ListTable(state, result, &InventoryGoodTable));
}

// A plain number needs no table, so no Lua state is looked up here.
void InventoryClientHandlerV2::CountBagContentByOwnerAndType(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "countBagContentCallback", "CountBagContentByOwnerAndType:"), correlator, result);
}

void InventoryClientHandlerV2::CalculateResellPrice(unsigned int correlator,
                                                    const JavaNET::InventoryService::Amount& result)
{
    // Fetched first because the amount goes out as a table with both currencies in it.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    LuaPlus::LuaObject amount = NewInventoryTable(state);
    amount.SetNumber("gold", result.gold);
    amount.SetNumber("credit", result.credit);
    CallBack(OFW_LUA_SITE("", "calculateResellPriceCallback", "CalculateResellPrice:"), correlator, amount);
}

void InventoryClientHandlerV2::UseConsumableGood(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "useConsumableGoodCallback", "UseConsumableGood:"), correlator);
}

// One callback serves the errors of all inventory requests; the correlator tells which one failed.
// Timeouts have a callback of their own.
void InventoryClientHandlerV2::HandleError(unsigned int correlator, int errorType, int errorCode,
                                           const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "inventoryError", "InventoryError:"), correlator, errorType, errorCode, details);
}

void InventoryClientHandlerV2::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "inventoryTimeout", "InventoryTimeout:"), correlator);
}

void InventoryClientV2::ReadBagTypes(const std::string& bimapFile)
{
    // Cleared first, so a failed reading leaves no bag types instead of those of the previous
    // file.
    bagTypes.clear();
    SYS_Option option;
    // The order matters: Read works on the selected section, so it may run only after the file is
    // loaded and SetSection has succeeded.
    if (!bimapFile.empty() && option.Load(bimapFile) && option.SetSection("BagType"))
        SYS_OptionToStdMapReader<std::string, unsigned int>::Read(option, bagTypes);
}

// On a miss id keeps its old value, so callers have to test the result and not the id.
bool InventoryClientV2::FindBagType(const std::string& name, unsigned int& id) const
{
    const auto found = bagTypes.find(name);
    if (found == bagTypes.end())
        return false;
    id = found->second;
    return true;
}

// Makes a new table at each call, so a script that changes it does not alter bagTypes. The
// returned 1 is the number of values pushed, as Lua expects of a C function.
int InventoryClientV2::GetBagTypeMapLUA(lua_State* L)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    for (const auto& [name, id] : bagTypes)
        table.SetNumber(name.c_str(), id);
    table.Push(L);
    return 1;
}

namespace {

// The typed methods: exact Lua types; 64-bit ids whole.
unsigned int GetAllSlotsTyped(InventoryClientV2& client, std::int32_t owner, std::string activity)
{
    // The last argument is fixed at true; scripts cannot choose it.
    return client.GetAllSlotsByOwnerAndActivity(owner, activity, true);
}

unsigned int GetItemsBySlotCategoryTyped(InventoryClientV2& client, std::int32_t owner, std::string category)
{
    return client.GetItemsBySlotCategory(owner, category);
}

unsigned int EquipItemOnSlotByIdTyped(InventoryClientV2& client, std::int32_t owner, std::int32_t slot,
                                      std::int64_t item)
{
    return client.EquipItemOnSlotById(owner, slot, item);
}

unsigned int UnequipSlotByIdV2Typed(InventoryClientV2& client, std::int32_t owner, std::int32_t slot)
{
    return client.UnequipSlotById(owner, slot);
}

// An unknown bag sends nothing: 0.
unsigned int GetBagContentTyped(InventoryClientV2& client, std::int32_t owner, std::string bag, std::int32_t third,
                                std::int32_t fourth)
{
    // The service takes the numeric type, so the name is resolved here first; bagType means
    // something only after FindBagType has returned true.
    unsigned int bagType = 0;
    if (!client.FindBagType(bag, bagType))
        return 0;
    return client.GetBagContentByOwnerAndType(owner, static_cast<std::int32_t>(bagType), third, fourth);
}

unsigned int CountBagContentTyped(InventoryClientV2& client, std::int32_t owner, std::string bag)
{
    unsigned int bagType = 0;
    if (!client.FindBagType(bag, bagType))
        return 0;
    return client.CountBagContentByOwnerAndType(owner, static_cast<std::int32_t>(bagType));
}

unsigned int CalculateResellPriceTyped(InventoryClientV2& client, std::int64_t item)
{
    return client.CalculateResellPrice(item);
}

unsigned int UseConsumableGoodTyped(InventoryClientV2& client, std::int32_t owner, std::int64_t good)
{
    return client.UseConsumableGood(owner, good);
}

} // namespace

// Scripts see shorter names for the bag calls: GetBagContent ends in GetBagContentByOwnerAndType,
// whose answer arrives at getBagContentCallback.
void InventoryClientV2::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    // The typed functions are free functions with the client as first parameter; this fills it,
    // and the script's arguments fill the rest.
    table.RegisterObjectDirect("GetAllSlotsByOwnerAndActivity", this, &GetAllSlotsTyped);
    table.RegisterObjectDirect("GetItemsBySlotCategory", this, &GetItemsBySlotCategoryTyped);
    table.RegisterObjectDirect("EquipItemOnSlotById", this, &EquipItemOnSlotByIdTyped);
    table.RegisterObjectDirect("UnequipSlotById", this, &UnequipSlotByIdV2Typed);
    table.RegisterObjectDirect("GetBagContent", this, &GetBagContentTyped);
    table.RegisterObjectDirect("CountBagContent", this, &CountBagContentTyped);
    table.RegisterObjectDirect("CalculateResellPrice", this, &CalculateResellPriceTyped);
    table.RegisterObjectDirect("UseConsumableGood", this, &UseConsumableGoodTyped);
    // Registered in another way because it is a member that works on the raw lua_State and pushes
    // its result itself.
    table.RegisterObjectFunctor("GetBagTypeMap", &InventoryClientV2::GetBagTypeMapLUA);
    AdoptTable(table);
}

} // namespace OnlineFramework
