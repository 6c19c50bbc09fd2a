/*
 * Passes friend-service answers to the functions in the script table Meridel.FriendList. A friend
 * list also refreshes the population set of the hub's instance selection, in the same loop that
 * fills the table for the script.
 */
#include "library/dev/src/onlineframework/FriendRequestHandler.h"

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OnlineFramework {

namespace {

LuaPlus::LuaObject FriendListTable(OnlineClient* hub)
{
    // A missing hub gives a null state, so there is no table to find and the callers need no check
    // of their own.
    return FindLuaTable(hub ? hub->GetScriptState() : nullptr, {"Meridel", "FriendList"});
}

} // namespace

void FriendRequestHandler::HandleReply(unsigned int correlator, unsigned int replyCode)
{
    CallLuaField(FriendListTable(hub), OFW_LUA_SITE("Meridel.FriendList", "Reply", "Reply:"),
                 static_cast<double>(correlator), static_cast<double>(replyCode));
}

void FriendRequestHandler::HandleFriendList(unsigned int correlator, const std::vector<std::uint32_t>& ids)
{
    const LuaPlus::LuaObject friends = FriendListTable(hub);
    // Returning here also leaves the friends population set as it was. Past this point the hub
    // exists, since the table came from its state.
    if (!friends.IsTable() || !GetLuaField(friends, "ReplyFriendList").IsFunction())
        return;
    ZoneManagement::InstanceSelection& selection = hub->GetInstanceSelection();
    // Emptied first, so that friends absent from the new list do not stay in the set.
    selection.ClearFriendsPopulationSet();
    LuaPlus::LuaObject table;
    table.AssignNewTable(friends.GetState());
    for (const std::uint32_t id : ids) {
        selection.AddInFriendsPopulationSet(id);
        // Ids above 2^31 do not fit an int key.
        LuaPlus::LuaObject key;
        key.AssignNumber(friends.GetState(), id);
        LuaPlus::LuaObject value;
        value.AssignNumber(friends.GetState(), id);
        // Each id is both key and value: ids 5 and 9 give a table with 5 at key 5 and 9 at key 9.
        // Scripts can test for a friend by index, and a repeated id takes one entry.
        table.SetObject(key, value);
    }
    CallLuaField(friends, OFW_LUA_SITE("Meridel.FriendList", "ReplyFriendList", "ReplyFriendList:"),
                 static_cast<double>(correlator), table);
}

} // namespace OnlineFramework
