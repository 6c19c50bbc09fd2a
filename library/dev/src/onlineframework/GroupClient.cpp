/*
 * Links the group service with the script table "Group" in both directions. The methods ending in
 * LUA pass a script's call to the service client, and the Handle methods take the client's events,
 * bring the member list or the hub's club up to date, and then call the script. Group events use
 * the functions stored in the callbacks, other events look up a function in the "Group" table, and
 * most answers with a correlator go to global functions. While the client is disabled, some events
 * are dropped, club notifications are queued until a flush, and invitations are answered as busy.
 */
#include "library/dev/src/onlineframework/GroupClient.h"

#include <algorithm>
#include <utility>

#include "library/dev/src/onlineframework/BackEndClient.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OnlineFramework {

namespace {

// The default time-out of an invitation the script gives none for, in ms.
constexpr double kDefaultInvitationTimeout = 60000;

// A site says where the function is found, in the "Group" table or among the globals. The name is
// passed on as a plain pointer, so the text behind it has to live until the call is over.
#define OFW_GROUP_SITE(name) OFW_LUA_SITE("Group", name, nullptr)
#define OFW_GROUP_GLOBAL_SITE(name) OFW_LUA_SITE("_G", name, nullptr)

} // namespace

GroupClient::GroupClient(OnlineClient& hub_) : hub(hub_)
{
    // The client gets this object's address, so the object must stay in its place for as long as
    // events can arrive.
    client.SetListener(this);
}

void GroupClient::RegisterLua(LuaPlus::LuaObject& clientTable)
{
    // The table is kept because later events look up their functions in it and ScriptState takes
    // the script state from it.
    luaTable = RegisterClientTable(clientTable, "Group", this);
    LuaPlus::LuaObject& t = luaTable;
    t.RegisterObjectDirect("UpdateClub", this, &GroupClient::UpdateClubLUA);
    t.RegisterObjectDirect("ClubCreate", this, &GroupClient::ClubCreateLUA);
    t.RegisterObjectDirect("GetClubCreationInfos", this, &GroupClient::GetClubCreationInfosLUA);
    t.RegisterObjectDirect("GetAvatarClubIds", this, &GroupClient::GetAvatarClubIdsLUA);
    t.RegisterObjectDirect("JoinClub", this, &GroupClient::JoinClubLUA);
    t.RegisterObjectDirect("RemoveInvitation", this, &GroupClient::RemoveInvitationLUA);
    t.RegisterObjectDirect("GroupGet", this, &GroupClient::GroupGetLUA);
    // Methods registered as functors read their arguments from the Lua stack themselves and push
    // their own result. This allows optional arguments here and in "TGInviteForGame", and a table
    // built in the caller's state in "GetMembers".
    t.RegisterObjectFunctor("SendInvitation", &GroupClient::SendInvitationLUA);
    t.RegisterObjectDirect("CancelInvitation", this, &GroupClient::CancelInvitationLUA);
    t.RegisterObjectDirect("AcceptInvitation", this, &GroupClient::AcceptInvitationLUA);
    t.RegisterObjectDirect("DeclineInvitation", this, &GroupClient::DeclineInvitationLUA);
    t.RegisterObjectDirect("GroupLeave", this, &GroupClient::GroupLeaveLUA);
    t.RegisterObjectDirect("GroupKick", this, &GroupClient::GroupKickLUA);
    t.RegisterObjectDirect("GroupDisband", this, &GroupClient::GroupDisbandLUA);
    t.RegisterObjectDirect("SetGroupJoinCallback", this, &GroupClient::SetGroupJoinCallbackLUA);
    t.RegisterObjectDirect("SetGroupLeaveCallback", this, &GroupClient::SetGroupLeaveCallbackLUA);
    t.RegisterObjectDirect("SetGroupListCallback", this, &GroupClient::SetGroupListCallbackLUA);
    t.RegisterObjectDirect("SetGroupDisbandCallback", this, &GroupClient::SetGroupDisbandCallbackLUA);
    t.RegisterObjectDirect("SetInvitationCallback", this, &GroupClient::SetInvitationCallbackLUA);
    t.RegisterObjectDirect("SetInvitationCancelCallback", this, &GroupClient::SetInvitationCancelCallbackLUA);
    t.RegisterObjectDirect("SetInvitationDeclineCallback", this, &GroupClient::SetInvitationDeclineCallbackLUA);
    t.RegisterObjectDirect("SetInvitationTimeoutCallback", this, &GroupClient::SetInvitationTimeoutCallbackLUA);
    t.RegisterObjectDirect("ClubNotifyAvatarKicked", this, &GroupClient::ClubNotifyAvatarKickedLUA);
    t.RegisterObjectDirect("ClubNotifyAvatarLeft", this, &GroupClient::ClubNotifyAvatarLeftLUA);
    t.RegisterObjectDirect("ClubNotifyAvatarStatusChanged", this, &GroupClient::ClubNotifyAvatarStatusChangedLUA);
    t.RegisterObjectDirect("ClubNotifyInfoChanged", this, &GroupClient::ClubNotifyInfoChangedLUA);
    t.RegisterObjectDirect("HasGroup", this, &GroupClient::HasGroupLUA);
    t.RegisterObjectDirect("IsGroupLeader", this, &GroupClient::IsGroupLeaderLUA);
    t.RegisterObjectFunctor("GetMembers", &GroupClient::GetMembersLUA);
    t.RegisterObjectDirect("FlushClubNotif", this, &GroupClient::FlushClubNotifLUA);
    t.RegisterObjectDirect("GetTGClubInfo", this, &GroupClient::GetTGClubInfoLUA);
    t.RegisterObjectDirect("TGInviteForTournament", this, &GroupClient::TGInviteForTournamentLUA);
    t.RegisterObjectFunctor("TGInviteForGame", &GroupClient::TGInviteForGameLUA);
    t.RegisterObjectDirect("TGNotify", this, &GroupClient::TGNotifyLUA);
    t.RegisterObjectDirect("TGNotifyLeader", this, &GroupClient::TGNotifyLeaderLUA);
    t.RegisterObjectDirect("Enable", this, &GroupClient::EnableLUA);
    t.RegisterObjectDirect("Disable", this, &GroupClient::DisableLUA);
    t.RegisterObjectDirect("IsEnabled", this, &GroupClient::IsEnabledLUA);
}

std::uint32_t GroupClient::RequestAvatarClubIds(std::uint32_t avatarId)
{
    return client.GetAvatarClubIds(avatarId);
}

void GroupClient::ResetCallbacks()
{
    // The slots stay and only their contents go. From then on a group invitation is answered as
    // busy again, because its slot holds no function.
    for (LuaPlus::LuaObject& callback : callbacks)
        callback.Reset();
}

void GroupClient::ResetScriptReferences()
{
    // Both kinds of reference into the script state are let go here. RegisterLua has to fill the
    // table again before events can find their functions in it.
    ResetCallbacks();
    luaTable.Reset();
}

bool GroupClient::IsGroupLeader() const
{
    // HasGroup comes first because front() on an empty vector is undefined. With members 7 and 9
    // and the local avatar 7 the answer is true; with 7 alone it is false, since one member makes
    // no group.
    return HasGroup() && members.front() == hub.GetAvatarId();
}

void GroupClient::QueueClubNotification(const char* name, std::uint32_t value)
{
    // The name is copied into the entry, so the caller's text need not outlive this call. Equal
    // events are not merged: two kicks of the same id give two entries.
    pendingClubNotifications.push_back(PendingClubNotification{name, value});
}

void GroupClient::FlushClubNotifications()
{
    // Taken out first: a function that disables the client again queues
    // into a fresh list, never into the one being walked.
    std::vector<PendingClubNotification> pending;
    pending.swap(pendingClubNotifications);
    // The entries run in the order they arrived, whether the client is enabled or not. The site's
    // name points into the entry, which lives in the local list until the loop ends.
    for (const PendingClubNotification& entry : pending)
        CallLuaField(luaTable, OFW_GROUP_SITE(entry.name.c_str()), entry.value);
}

void GroupClient::ClubNotification(const char* name, std::uint32_t value)
{
    // A new event does not flush the queue: if older ones are still held back when the client is
    // enabled again, the new one reaches the script before them.
    if (enabled)
        CallLuaField(luaTable, OFW_GROUP_SITE(name), value);
    else
        QueueClubNotification(name, value);
}

LuaPlus::LuaObject GroupClient::MemberArray(LuaPlus::LuaState* state, const std::vector<std::uint32_t>& ids) const
{
    LuaPlus::LuaObject array;
    if (!state)
        return array;
    // The size only reserves room; the entries come from the loop below. Ids 7 and 9 become [1] =
    // 7 and [2] = 9, so the leader stays at index 1.
    array.AssignNewTable(state, static_cast<int>(ids.size()));
    int index = 1;
    for (const std::uint32_t id : ids)
        array.SetNumber(index++, id);
    return array;
}

// Events.

void GroupClient::HandleClubs(std::uint32_t correlator, std::uint32_t avatarId,
                              const std::vector<ZoneManagement::StringData>& clubs)
{
    // Only an answer about the local avatar changes the hub; one about another avatar just goes to
    // the script. This comes before the check of the script state, so the hub is right even
    // without scripts, and the script's function already finds the new club there. An empty list
    // means no club, and of several the first one counts.
    if (avatarId == hub.GetAvatarId()) {
        if (clubs.empty())
            hub.ClearLocalAvatarClub();
        else
            hub.SetLocalAvatarClub(clubs.front());
    }
    LuaPlus::LuaState* const state = ScriptState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    for (const ZoneManagement::StringData& club : clubs) {
        // Keyed by the id as a number: ids past 2^31 stay positive.
        LuaPlus::LuaObject key;
        key.AssignNumber(state, club.id);
        LuaPlus::LuaObject entry;
        entry.AssignNewTable(state);
        // The texts are passed with their lengths, so they are not cut at a zero byte.
        entry.SetString("name", club.name.c_str(), static_cast<int>(club.name.size()));
        entry.SetString("tag", club.tag.c_str(), static_cast<int>(club.tag.size()));
        entry.SetString("description", club.description.c_str(), static_cast<int>(club.description.size()));
        entry.SetNumber("presidentId", club.presidentId);
        entry.SetString("logo", club.texts.logo.c_str(), static_cast<int>(club.texts.logo.size()));
        entry.SetString("logoColor", club.texts.logoColor.c_str(), static_cast<int>(club.texts.logoColor.size()));
        entry.SetString("pattern", club.texts.pattern.c_str(), static_cast<int>(club.texts.pattern.size()));
        entry.SetString("patternColor", club.texts.patternColor.c_str(),
                        static_cast<int>(club.texts.patternColor.size()));
        entry.SetString("shapeColor", club.texts.shapeColor.c_str(), static_cast<int>(club.texts.shapeColor.size()));
        entry.SetNumber("points", club.points);
        // If two clubs came with the same id, the later entry would replace the earlier one, as a
        // table holds one value for a key.
        table.SetObject(key, entry);
    }
    // The call is made for an empty list too, with an empty table, and it does not depend on the
    // client being enabled. The avatar id comes last and tells the script whose clubs these are.
    CallLuaPath(state, {}, OFW_GROUP_GLOBAL_SITE("GroupHandleClubs"), correlator, table, avatarId);
}

void GroupClient::HandleReply(std::uint32_t correlator, std::uint32_t code)
{
    // An answer with a correlator belongs to a request somebody is waiting for, so it goes through
    // while disabled as well.
    CallLuaPath(ScriptState(), {}, OFW_GROUP_GLOBAL_SITE("GroupHandleReply"), correlator, code);
}

void GroupClient::HandleId(std::uint32_t correlator, std::uint32_t id)
{
    CallLuaPath(ScriptState(), {}, OFW_GROUP_GLOBAL_SITE("GroupHandleId"), correlator, id);
}

void GroupClient::HandleClubCreationInfo(std::uint32_t correlator, std::int32_t value1, std::int32_t value2,
                                         bool flag1, bool flag2)
{
    // The two numbers and two flags are handed on in the order they came, so the script's function
    // must take them in that order after the correlator.
    CallLuaPath(ScriptState(), {}, OFW_GROUP_GLOBAL_SITE("GroupHandleCreationInfos"), correlator, value1, value2,
                flag1, flag2);
}

void GroupClient::HandleTimeout(std::uint32_t correlator)
{
    CallLuaPath(ScriptState(), {}, OFW_GROUP_GLOBAL_SITE("GroupHandleTimeout"), correlator);
}

// Membership changes count while disabled too: the queries stay right while
// the interface does not listen.

void GroupClient::HandleJoinGroup(std::uint32_t avatarId)
{
    // The newcomer goes to the end, because the first place marks the leader. Into an empty list
    // it comes first. The list changes before the callback runs, so a script asking "GetMembers"
    // there sees the new member.
    members.push_back(avatarId);
    if (enabled)
        CallLuaFunction(callbacks[kGroupJoin], OFW_GROUP_SITE("GroupJoinCallback"), avatarId);
}

void GroupClient::HandleLeaveGroup(std::uint32_t avatarId)
{
    // When the local avatar leaves, the whole group is gone for it; when another leaves, only that
    // id is taken out. From 7, 9, 12 the leaving of 7 gives 9, 12 and makes 9 the leader. If 12
    // then leaves, 9 remains alone and HasGroup turns false.
    if (avatarId == hub.GetAvatarId()) {
        members.clear();
    } else {
        const auto found = std::find(members.begin(), members.end(), avatarId);
        // An id that is not in the list must not reach erase, which may not be given end(). The
        // callback below runs for it all the same.
        if (found != members.end())
            members.erase(found);
    }
    if (enabled)
        CallLuaFunction(callbacks[kGroupLeave], OFW_GROUP_SITE("GroupLeaveCallback"), avatarId);
}

void GroupClient::HandleGroupList(const std::vector<std::uint32_t>& memberIds)
{
    // The list is replaced, not merged, and its order is kept, so the first id received is the
    // leader from now on.
    members = memberIds;
    // The slot is checked before the call because its state is used to build the table of members.
    if (enabled && callbacks[kGroupList].IsFunction())
        CallLuaFunction(callbacks[kGroupList], OFW_GROUP_SITE("GroupListCallback"),
                        MemberArray(callbacks[kGroupList].GetState(), memberIds));
}

void GroupClient::HandleGroupDisband()
{
    // The list is emptied before the callback, so a script that asks "HasGroup" inside it gets
    // false.
    members.clear();
    if (enabled)
        CallLuaFunction(callbacks[kGroupDisband], OFW_GROUP_SITE("GroupDisbandCallback"));
}

void GroupClient::HandleBeginSearch(std::uint32_t first, std::uint32_t second, std::uint8_t third,
                                    std::uint16_t fourth, std::uint16_t fifth)
{
    // The function is looked up by name in the "Group" table at each event, so a script can define
    // or replace it at any time without a setter.
    if (enabled)
        CallLuaField(luaTable, OFW_GROUP_SITE("HandleBeginSearch"), first, second, third, fourth, fifth);
}

void GroupClient::HandleCancelSearch(std::uint32_t value)
{
    if (enabled)
        CallLuaField(luaTable, OFW_GROUP_SITE("HandleCancelSearch"), value);
}

void GroupClient::HandleJoinGame(const Group::JoinGame& joinGame)
{
    // This event does not depend on the client being enabled, unlike the two search events above.
    // The script gets the record's fields as six separate arguments in this order.
    CallLuaField(luaTable, OFW_GROUP_SITE("HandleJoinGame"), joinGame.avatarId, joinGame.activity, joinGame.gameId,
                 joinGame.official, joinGame.stake, joinGame.stakeInRealMoney);
}

void GroupClient::HandleInvitation(std::uint32_t avatarId, std::string name)
{
    // An invitation nobody shows is declined as busy at once: the inviter
    // does not wait for its time-out.
    if (enabled && callbacks[kInvitation].IsFunction())
        CallLuaFunction(callbacks[kInvitation], OFW_GROUP_SITE("InvitationCallback"), avatarId, name);
    else
        client.SendBusy(avatarId);
}

void GroupClient::HandleInvitationTimeout(std::uint32_t avatarId)
{
    // An invitation's end is dropped while disabled, not queued: only events that go through
    // ClubNotification are held back.
    if (enabled)
        CallLuaFunction(callbacks[kInvitationTimeout], OFW_GROUP_SITE("InvitationTimeoutCallback"), avatarId);
}

void GroupClient::HandleInvitationCancelled(std::uint32_t avatarId)
{
    if (enabled)
        CallLuaFunction(callbacks[kInvitationCancel], OFW_GROUP_SITE("InvitationCancelCallback"), avatarId);
}

void GroupClient::HandleInvitationDeclined(std::uint32_t avatarId)
{
    if (enabled)
        CallLuaFunction(callbacks[kInvitationDecline], OFW_GROUP_SITE("InvitationDeclineCallback"), avatarId);
}

void GroupClient::HandleClubNotifyAvatarKicked(std::uint32_t kickedId)
{
    // Held back, the kick runs only the script later: the hub keeps the club.
    if (enabled && kickedId == hub.GetAvatarId())
        hub.ClearLocalAvatarClub();
    // This comes after the change to the hub, so a function called right away already finds the
    // club gone. When the kicked avatar is another one, the hub is left alone and only the script
    // is told.
    ClubNotification("HandleClubNotifyAvatarKicked", kickedId);
}

void GroupClient::HandleClubNotifyAvatarLeft(std::uint32_t leaverId)
{
    ClubNotification("HandleClubNotifyAvatarLeft", leaverId);
}

void GroupClient::HandleClubNotifyAvatarStatusChanged(std::uint32_t avatarId)
{
    ClubNotification("HandleClubNotifyAvatarStatusChanged", avatarId);
}

void GroupClient::HandleClubNotifyInfoChanged(std::uint8_t infoType)
{
    // The one-byte type is widened to the 32 bits that the queue stores for each event.
    ClubNotification("HandleClubNotifyInfoChanged", infoType);
}

void GroupClient::HandleClubServicePointsUpdated(const Group::ClubServicePointsUpdatedMessage& message)
{
    // The change and the final value both go to the script, so it can show the difference without
    // keeping the old value. The call does not wait for the client to be enabled.
    CallLuaField(luaTable, OFW_GROUP_SITE("HandleClubServicePointsUpdated"), message.clubId,
                 message.servicePointsDelta, message.servicePointsFinal);
}

void GroupClient::HandleTGClubInfo(std::uint32_t correlator, std::uint32_t clubId, const std::string& clubName)
{
    // Unlike the other answers with a correlator, this one is passed on only while enabled.
    if (enabled)
        CallLuaPath(ScriptState(), {}, OFW_GROUP_GLOBAL_SITE("GroupHandleTGClubInfo"), correlator, clubId, clubName);
}

void GroupClient::HandleTGTournamentInvitation(std::uint32_t activityId, std::uint32_t tournamentId)
{
    // The script's function has another name than the event: it is "HandleJoinTournament" that has
    // to exist in "Group".
    if (enabled)
        CallLuaField(luaTable, OFW_GROUP_SITE("HandleJoinTournament"), activityId, tournamentId);
}

void GroupClient::HandleTGGameInvitation(const Group::TGGameInvitation& message)
{
    // As with a group invitation, the sender gets a busy answer at once when the interface does
    // not listen.
    if (!enabled) {
        client.SendBusy(message.senderId);
        return;
    }
    LuaPlus::LuaState* const state = ScriptState();
    if (!state)
        return;
    // The details of the game travel together in one table, which comes last, after the sender,
    // the activity and the stake values as plain arguments.
    LuaPlus::LuaObject game;
    game.AssignNewTable(state);
    game.SetNumber("gameMode", message.gameMode);
    game.SetString("gameName", message.gameName.c_str(), static_cast<int>(message.gameName.size()));
    game.SetString("gameMap", message.gameMap.c_str(), static_cast<int>(message.gameMap.size()));
    game.SetBoolean("password", message.password);
    game.SetNumber("gameId", message.gameId);
    CallLuaField(luaTable, OFW_GROUP_SITE("HandleTGGameInvitation"), message.senderId, message.activityId,
                 message.official, message.stake, message.stakeInRealMoney, game);
}

void GroupClient::HandleGroupAvatarCacheUpdated(std::uint32_t avatarId)
{
    // This event concerns the group's avatars, yet it is held back while disabled in the same way
    // as the club events, and in the same queue.
    ClubNotification("HandleGroupAvatarCacheUpdated", avatarId);
}

void GroupClient::HandleTGNotification(const Group::TGNotification& message)
{
    // A notification that arrives while disabled is lost to the script, as it does not enter the
    // queue.
    if (enabled)
        CallLuaField(luaTable, OFW_GROUP_SITE("HandleTGNotification"), message.senderId, message.notif,
                     message.value);
}

void GroupClient::HandleBusy(const std::uint32_t& senderId)
{
    // A busy answer is passed on even while disabled, so an invitation sent earlier still gets its
    // outcome.
    CallLuaField(luaTable, OFW_GROUP_SITE("HandleBusy"), senderId);
}

void GroupClient::HandleClubMemberConnect(const Group::ClubMemberConnect& message)
{
    // Connects and disconnects of club members are neither queued nor held back; the script gets
    // both whether enabled or not.
    CallLuaField(luaTable, OFW_GROUP_SITE("HandleClubMemberConnect"), message.clubId, message.id);
}

void GroupClient::HandleClubMemberDisconnect(const Group::ClubMemberDisconnect& message)
{
    CallLuaField(luaTable, OFW_GROUP_SITE("HandleClubMemberDisconnect"), message.clubId, message.id);
}

// Methods of "Group".

std::uint32_t GroupClient::UpdateClubLUA(std::uint32_t clubId)
{
    // The client's number goes back to the script as it is. The same holds for the other methods
    // here that only pass a call on.
    return client.UpdateClub(clubId);
}

std::uint32_t GroupClient::ClubCreateLUA(std::string first, std::string second)
{
    return client.ClubCreate(first, second);
}

std::uint32_t GroupClient::GetClubCreationInfosLUA()
{
    return client.GetClubCreationInfos();
}

std::uint32_t GroupClient::GetAvatarClubIdsLUA(std::uint32_t avatarId)
{
    return client.GetAvatarClubIds(avatarId);
}

std::uint32_t GroupClient::JoinClubLUA(std::uint32_t clubId)
{
    return client.JoinClub(clubId);
}

std::uint32_t GroupClient::RemoveInvitationLUA(std::uint32_t clubId)
{
    return client.RemoveInvitation(clubId);
}

void GroupClient::GroupGetLUA()
{
    client.GroupGet();
}

int GroupClient::SendInvitationLUA(lua_State* L)
{
    // In a call such as Group:SendInvitation(...) index 1 holds the table itself, so the script's
    // first argument is at index 2.
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const std::string text = CheckText(L, 3);
    // A missing or nil fourth value gives the default: Group:SendInvitation(7, "Hi") goes out with
    // 60000 ms, one minute.
    const std::uint32_t timeout = LuaPlus::NumberTo<std::uint32_t>(LuaPlus::OptNumber(L, 4, kDefaultInvitationTimeout));
    lua_pushnumber(L, client.SendInvitation(avatarId, text, timeout));
    // The returned number tells Lua how many values were pushed as results.
    return 1;
}

std::uint32_t GroupClient::CancelInvitationLUA(std::uint32_t avatarId)
{
    return client.CancelInvitation(avatarId);
}

std::uint32_t GroupClient::AcceptInvitationLUA(std::uint32_t avatarId)
{
    return client.AcceptInvitation(avatarId);
}

std::uint32_t GroupClient::DeclineInvitationLUA(std::uint32_t avatarId)
{
    return client.DeclineInvitation(avatarId);
}

std::uint32_t GroupClient::GroupLeaveLUA()
{
    // The members go before the service has answered, so "HasGroup" is false at once. When
    // HandleLeaveGroup later arrives for the local avatar, it clears an empty list, which does no
    // harm.
    members.clear();
    return client.GroupLeave();
}

std::uint32_t GroupClient::GroupKickLUA(std::uint32_t avatarId)
{
    // The member list stays as it is here; the kicked avatar goes out of it when HandleLeaveGroup
    // reports it.
    return client.GroupKick(avatarId);
}

std::uint32_t GroupClient::GroupDisbandLUA()
{
    // Here too the members stay until the service's event comes: HandleGroupDisband is what
    // empties the list.
    return client.GroupDisband();
}

void GroupClient::SetGroupJoinCallbackLUA(LuaPlus::LuaObject function)
{
    // The new function takes the place of the earlier one, so each event has at most one callback
    // of this kind.
    callbacks[kGroupJoin] = std::move(function);
}

void GroupClient::SetGroupLeaveCallbackLUA(LuaPlus::LuaObject function)
{
    callbacks[kGroupLeave] = std::move(function);
}

void GroupClient::SetGroupListCallbackLUA(LuaPlus::LuaObject function)
{
    // As long as no function is set here, a received list still updates the members but no table
    // is built for it.
    callbacks[kGroupList] = std::move(function);
}

void GroupClient::SetGroupDisbandCallbackLUA(LuaPlus::LuaObject function)
{
    callbacks[kGroupDisband] = std::move(function);
}

void GroupClient::SetInvitationCallbackLUA(LuaPlus::LuaObject function)
{
    // Until a function is set here, every group invitation is answered as busy, even while the
    // client is enabled.
    callbacks[kInvitation] = std::move(function);
}

void GroupClient::SetInvitationCancelCallbackLUA(LuaPlus::LuaObject function)
{
    callbacks[kInvitationCancel] = std::move(function);
}

void GroupClient::SetInvitationDeclineCallbackLUA(LuaPlus::LuaObject function)
{
    callbacks[kInvitationDecline] = std::move(function);
}

void GroupClient::SetInvitationTimeoutCallbackLUA(LuaPlus::LuaObject function)
{
    callbacks[kInvitationTimeout] = std::move(function);
}

std::uint32_t GroupClient::ClubNotifyAvatarKickedLUA(std::uint32_t value)
{
    return client.ClubNotifyAvatarKicked(value);
}

std::uint32_t GroupClient::ClubNotifyAvatarLeftLUA(std::uint32_t value)
{
    return client.ClubNotifyAvatarLeft(value);
}

std::uint32_t GroupClient::ClubNotifyAvatarStatusChangedLUA(std::uint32_t value)
{
    return client.ClubNotifyAvatarStatusChanged(value);
}

// Only the low eight bits survive the cast: 255 stays 255, while 256 becomes 0 and 300 becomes 44.
std::uint32_t GroupClient::ClubNotifyInfoChangedLUA(std::uint32_t value)
{
    // The info type travels as one byte.
    return client.ClubNotifyInfoChanged(static_cast<std::uint8_t>(value));
}

bool GroupClient::HasGroupLUA()
{
    return HasGroup();
}

bool GroupClient::IsGroupLeaderLUA()
{
    return IsGroupLeader();
}

int GroupClient::GetMembersLUA(lua_State* L)
{
    // The table is made in the calling state and pushed on its own stack. Without members the
    // script gets an empty table, and changing the table does not touch the list kept here.
    MemberArray(LuaPlus::LuaState::CastState(L), members).Push(L);
    return 1;
}

void GroupClient::FlushClubNotifLUA()
{
    FlushClubNotifications();
}

std::uint32_t GroupClient::GetTGClubInfoLUA(std::uint32_t clubId)
{
    return client.GetTGClubInfo(clubId);
}

std::uint32_t GroupClient::TGInviteForTournamentLUA(std::uint32_t first, std::uint32_t second)
{
    return client.TGInviteForTournament(first, second);
}

int GroupClient::TGInviteForGameLUA(lua_State* L)
{
    // Activity, official flag and the two stake values are required; the five details of the game
    // from index 6 on are optional. The sender is not among the arguments.
    Group::TGGameInvitation invitation;
    invitation.activityId = CheckUnsigned(L, 2);
    invitation.official = CheckBoolean(L, 3);
    invitation.stake = CheckUnsigned(L, 4);
    invitation.stakeInRealMoney = CheckUnsigned(L, 5);
    invitation.gameMode = LuaPlus::NumberTo<std::uint32_t>(LuaPlus::OptNumber(L, 6, 0));
    // Missing and nil count the same, so a script can pass nil for the name and still give a map
    // after it. The check has to come before CheckText, which is meant for a required argument.
    invitation.gameName = lua_isnoneornil(L, 7) ? std::string() : CheckText(L, 7);
    invitation.gameMap = lua_isnoneornil(L, 8) ? std::string() : CheckText(L, 8);
    invitation.password = lua_isnoneornil(L, 9) ? false : CheckBoolean(L, 9);
    invitation.gameId = LuaPlus::NumberTo<std::uint32_t>(LuaPlus::OptNumber(L, 10, 0));
    lua_pushnumber(L, client.TGInviteForGame(invitation));
    return 1;
}

std::uint32_t GroupClient::TGNotifyLUA(std::uint32_t first, std::uint32_t second)
{
    return client.TGNotify(first, second);
}

std::uint32_t GroupClient::TGNotifyLeaderLUA(std::uint32_t first, std::uint32_t second)
{
    return client.TGNotifyLeader(first, second);
}

void GroupClient::EnableLUA()
{
    // Enabling runs none of the held-back notifications; the script has to call "FlushClubNotif"
    // for them.
    Enable();
}

void GroupClient::DisableLUA()
{
    // The member list goes on following the service's events while disabled, so "HasGroup" and
    // "IsGroupLeader" can be asked at any time.
    Disable();
}

bool GroupClient::IsEnabledLUA()
{
    return IsEnabled();
}

} // namespace OnlineFramework
