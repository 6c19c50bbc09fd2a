/*
 * Holds the one club known for an avatar and the items worn in an inventory's equipment slots, and
 * carries changes to the local player over to the zone's Avatar. Clubs are keyed by avatar id but
 * equipment by inventory id, so code that starts from an avatar has to obtain its inventory id
 * first. Script handlers and C++ setters work on the same two maps. An avatarId of 0 means that no
 * avatar is selected, and the methods that test for it then leave the club cache alone.
 */
#include <cstdint>
#include <string>

#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/zonemanagement/Avatar.h"

// The club and equipment caches of the hub, used on the loop thread only.
namespace OnlineFramework {
namespace {

void SetField(lua_State* L, const char* key, const std::string& value)
{
    // The push moves the table down to index -2, which is where lua_setfield looks for it; that
    // call pops the value, so the stack ends as it began. Passing the size keeps zero bytes inside
    // the text.
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

} // namespace

// The pointer leads into clubCache itself, or is null without an entry. Finish with it before the
// entry is erased, and expect an overwrite of the entry to show through it.
const ZoneManagement::StringData* OnlineClient::FindClub(std::uint32_t id) const
{
    const auto found = clubCache.find(id);
    return found == clubCache.end() ? nullptr : &found->second;
}

int OnlineClient::LuaAddClub(lua_State* L)
{
    ZoneManagement::StringData club;
    club.id = CheckUnsigned(L, 2);
    club.name = LuaPlus::CheckString(L, 3);
    // Without a selected avatar the call ends here: arguments 2 and 3 have been read by then, 4 to
    // 10 are not looked at.
    if (avatarId == 0)
        return 0;
    club.texts.logo = LuaPlus::CheckString(L, 4);
    club.texts.logoColor = LuaPlus::CheckString(L, 5);
    club.texts.pattern = LuaPlus::CheckString(L, 6);
    club.texts.patternColor = LuaPlus::CheckString(L, 7);
    club.texts.shapeColor = LuaPlus::CheckString(L, 8);
    club.description = LuaPlus::CheckString(L, 9);
    club.presidentId = CheckUnsigned(L, 10);
    SYS_LOG_DEBUG(GetLogger(), "OnlineClient",
                  "AddClubLUA avatarId[%u] clubId[%u] clubName[%s] logo[%s] logoColor[%s] pattern[%s] "
                  "patternColor[%s] shapeColor[%s] description [%s]] presidentId[%u]",
                  avatarId, club.id, club.name.c_str(), club.texts.logo.c_str(), club.texts.logoColor.c_str(),
                  club.texts.pattern.c_str(), club.texts.patternColor.c_str(), club.texts.shapeColor.c_str(),
                  club.description.c_str(), club.presidentId);
    // The key is the avatar, not the club, so a second call overwrites the first.
    clubCache[avatarId] = club;
    // Replaces the avatar's club without leaving the old one.
    if (ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar())
        avatar->JoinClub(club);
    return 0;
}

// The result is keyed by club id: if avatar 5 has club 12, asking for 5 gives a table whose one
// key is 12. An avatar without an entry gets an empty table instead of nil, so a script can loop
// over the result either way.
int OnlineClient::LuaGetClubsOfAvatar(lua_State* L)
{
    const ZoneManagement::StringData* const club = FindClub(CheckUnsigned(L, 2));
    lua_createtable(L, 0, club ? 1 : 0);
    if (!club)
        return 1;
    // The key goes on the stack before the record, because lua_rawset at the end takes the value
    // from the top and the key from below it.
    lua_pushnumber(L, club->id);
    lua_createtable(L, 0, 9);
    SetField(L, "name", club->name);
    SetField(L, "description", club->description);
    SetField(L, "tag", std::string());
    SetField(L, "logo", club->texts.logo);
    SetField(L, "logoColor", club->texts.logoColor);
    SetField(L, "pattern", club->texts.pattern);
    SetField(L, "patternColor", club->texts.patternColor);
    SetField(L, "shapeColor", club->texts.shapeColor);
    lua_pushnumber(L, club->presidentId);
    lua_setfield(L, -2, "presidentId");
    lua_rawset(L, -3);
    return 1;
}

int OnlineClient::LuaRemoveClub(lua_State* L)
{
    // Scripts pass one number, used both as the cache's avatar-id key and as
    // the club id to leave; the two readings are kept as they are.
    const std::uint32_t number = CheckUnsigned(L, 2);
    if (avatarId == 0)
        return 0;
    // A number without an entry ends the call, so LeaveClub is not reached.
    const auto found = clubCache.find(number);
    if (found == clubCache.end())
        return 0;
    clubCache.erase(found);
    if (ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar())
        avatar->LeaveClub(number);
    return 0;
}

void OnlineClient::SetLocalAvatarClub(const ZoneManagement::StringData& club)
{
    if (avatarId == 0)
        return;
    ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar();
    if (avatar && avatar->HasSpawned()) {
        // This must be read before the cache is overwritten below; afterwards both ids would be
        // equal and the old club would not be left. Changing from club 12 to 15 leaves 12 and
        // joins 15, while 12 to 12 just joins again.
        const ZoneManagement::StringData* const old = FindClub(avatarId);
        if (old && old->id != club.id)
            avatar->LeaveClub(old->id);
        avatar->JoinClub(club);
    }
    // Stored for an avatar that has not spawned as well, although nothing was joined in that case.
    clubCache[avatarId] = club;
}

void OnlineClient::ClearLocalAvatarClub()
{
    if (avatarId == 0)
        return;
    const auto found = clubCache.find(avatarId);
    if (found == clubCache.end())
        return;
    // The erase has to come last, since the entry still supplies the id of the club to leave.
    ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar();
    if (avatar && avatar->HasSpawned())
        avatar->LeaveClub(found->second.id);
    clubCache.erase(found);
}

// Changes the cache and tells no Avatar; an id without an entry is ignored.
void OnlineClient::RemoveClubOfAvatar(std::uint32_t id)
{
    clubCache.erase(id);
}

void OnlineClient::SetEquipment(std::uint32_t inventoryId, const MESSAGE::InventoryService::EquippedItems& items)
{
    SYS_LOG_DEBUG(GetLogger(), "OnlineClient", "OFW::SetEquipment[%u]", inventoryId);
    // The new items are merged in, so slots missing from them keep what they had. Even an empty
    // set creates the entry, which matters because SetEquippedItem changes existing entries only.
    MESSAGE::InventoryService::EquippedItems& entry = equipmentCache[inventoryId];
    for (const auto& [slot, item] : items) {
        SYS_LOG_DEBUG(GetLogger(), "OnlineClient", "OFW::Slot[%d][%u][%lld]", item.id, item.typeId,
                      static_cast<long long>(item.durability));
        entry[slot] = item;
    }
}

void OnlineClient::RemoveEquipmentFromAvatar(std::uint32_t id)
{
    // The cache knows inventories, not avatars, so the id is translated first; 0 means that no
    // inventory is known and nothing is erased.
    const std::uint32_t inventoryId = avatarClient.GetCurrentInventoryId(id);
    if (inventoryId == 0) {
        SYS_LOG_WARN(GetLogger(), "OnlineClient", "Try Removing inventory cache from unknown avatar[%u]", id);
        return;
    }
    equipmentCache.erase(inventoryId);
}

// Returns a copy that does not follow later cache changes; an inventory without an entry yields an
// empty set.
MESSAGE::InventoryService::EquippedItems OnlineClient::GetEquipment(std::uint32_t inventoryId) const
{
    const auto found = equipmentCache.find(inventoryId);
    return found == equipmentCache.end() ? MESSAGE::InventoryService::EquippedItems() : found->second;
}

void OnlineClient::SetEquippedItem(std::uint32_t slot, std::uint32_t value, bool empty)
{
    const auto found = equipmentCache.find(GetInventoryId());
    if (found == equipmentCache.end())
        return;
    if (empty)
        value = 0;
    // A slot not seen before is created here, and an emptied one stays in the map as a zeroed
    // item. A value of 500 gives id 500 and typeId 500; with empty set, both are 0 whatever value
    // was passed.
    MESSAGE::InventoryService::ItemV2& item = found->second[slot];
    item.id = static_cast<std::int32_t>(value);
    item.typeId = value;
    item.durability = 0;
    if (ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar())
        avatar->GetEquipment() = found->second;
}

void OnlineClient::RefreshLocalAvatar(const MESSAGE::AvatarCharacteristicsMessage& record)
{
    ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar();
    if (!avatar)
        return;
    // A record about another avatar is skipped, but the equipment below is refreshed all the same.
    if (record.avatarId == avatar->GetAvatarId())
        avatar->GetCharacteristics() = record;
    avatar->GetEquipment() = GetEquipment(GetInventoryId());
}

std::uint32_t OnlineClient::GetInventoryId() const
{
    return avatarId == 0 ? 0 : avatarClient.GetCurrentInventoryId(avatarId);
}

int OnlineClient::LuaGetInventory(lua_State* L)
{
    const auto found = equipmentCache.find(CheckUnsigned(L, 2));
    lua_createtable(L, 0, 0);
    if (found == equipmentCache.end())
        return 1;
    // Slot numbers become the keys, so slots 2 and 7 come out as 2 and 7 and are not renumbered
    // from 1.
    for (const auto& [slot, item] : found->second) {
        lua_pushnumber(L, slot);
        lua_createtable(L, 0, 3);
        lua_pushnumber(L, item.typeId);
        lua_setfield(L, -2, "typeId");
        lua_pushnumber(L, item.id);
        lua_setfield(L, -2, "id");
        lua_pushnumber(L, static_cast<lua_Number>(item.durability));
        lua_setfield(L, -2, "durability");
        lua_rawset(L, -3);
    }
    return 1;
}

} // namespace OnlineFramework
