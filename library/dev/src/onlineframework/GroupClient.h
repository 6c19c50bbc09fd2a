/*
 * Declares the class that stands between the group service client and the scripts. Events enter
 * through the overridden Handle methods, which first update the stored members and then call into
 * Lua, at once, later or not at all, depending on the enabled flag. Requests take the other way,
 * from a function of the script table through a private method to the client. RegisterLua has to
 * run before scripts can be reached, because the table it stores also supplies the script state.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "library/dev/src/groupclient/Client.h"
#include "library/dev/src/groupclient/RequestHandler.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace OnlineFramework {

// A forward declaration is enough here because the class only holds a reference; the source file
// includes the full type for its calls.
class OnlineClient;

// The scripts' side of the group and club service: the table "Group" of
// "Client", the members of the local avatar's group, eight script callbacks
// and the club notifications held back while the interface does not listen.
// It owns the service client and is its listener.
class GroupClient : public Group::RequestHandler, public virtual LuaPlus::Bound
{
public:
    // A club event received while disabled: the function of "Group" to call
    // at the next "FlushClubNotif", with its value.
    struct PendingClubNotification
    {
        // An own copy of the text, since the entry can outlive the caller's string.
        std::string name;
        // One number fits all queued events: an avatar id for most of them, the info type for a
        // change of the club.
        std::uint32_t value = 0;
    };

    // Which of the eight callbacks.
    enum Callback : std::size_t
    {
        // The enumerators are the indexes into the callbacks array, counted from 0.
        kGroupJoin,
        kGroupLeave,
        kGroupList,
        kGroupDisband,
        kInvitation,
        kInvitationCancel,
        kInvitationDecline,
        kInvitationTimeout,
        // Must stay last: it follows index 7, so its value 8 is the size of the array. A new
        // callback belongs above it.
        kCallbackCount
    };

    // The hub is kept by reference and must outlive this object.
    explicit GroupClient(OnlineClient& hub);
    // Copying is ruled out because the client inside is given the address of this very object as
    // its listener.
    GroupClient(const GroupClient&) = delete;
    GroupClient& operator=(const GroupClient&) = delete;

    // Fills the field "Group" of the table (reused when it is one).
    void RegisterLua(LuaPlus::LuaObject& clientTable);
    // The clubs of that avatar; the answer comes back as HandleClubs.
    std::uint32_t RequestAvatarClubIds(std::uint32_t avatarId);
    void ResetCallbacks();
    // The callbacks and the table.
    void ResetScriptReferences();

    // The client belongs to this object, so the reference ends with it.
    Group::Client& GetGroupClient() { return client; }
    // This is the live list, not a copy: the next join, leave or list event changes what the
    // reference shows and may invalidate its iterators.
    const std::vector<std::uint32_t>& GetMembers() const { return members; }
    // Empties the list without a call to the script and without a request to the service.
    void ClearMembers() { members.clear(); }
    // A single entry does not count: sizes 0 and 1 give false, 2 gives true.
    bool HasGroup() const { return members.size() >= 2; }
    // Compares the first member with the hub's avatar id, and is false without a group.
    bool IsGroupLeader() const;
    bool IsEnabled() const { return enabled; }
    void Enable() { enabled = true; }
    void Disable() { enabled = false; }
    // The events still waiting, oldest first. During a flush the list is already empty, because
    // the entries are taken out before the first call.
    const std::vector<PendingClubNotification>& GetPendingClubNotifications() const { return pendingClubNotifications; }
    void QueueClubNotification(const char* name, std::uint32_t value);
    void FlushClubNotifications();
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    // The index is not checked, so kCallbackCount itself must not be passed.
    const LuaPlus::LuaObject& GetCallback(Callback which) const { return callbacks[which]; }

    // The service's events.
    void HandleClubs(std::uint32_t correlator, std::uint32_t avatarId,
                     const std::vector<ZoneManagement::StringData>& clubs) override;
    void HandleReply(std::uint32_t correlator, std::uint32_t code) override;
    void HandleId(std::uint32_t correlator, std::uint32_t id) override;
    void HandleClubCreationInfo(std::uint32_t correlator, std::int32_t value1, std::int32_t value2, bool flag1,
                                bool flag2) override;
    void HandleTimeout(std::uint32_t correlator) override;
    void HandleJoinGroup(std::uint32_t avatarId) override;
    void HandleLeaveGroup(std::uint32_t avatarId) override;
    void HandleGroupList(const std::vector<std::uint32_t>& memberIds) override;
    void HandleGroupDisband() override;
    void HandleBeginSearch(std::uint32_t first, std::uint32_t second, std::uint8_t third, std::uint16_t fourth,
                           std::uint16_t fifth) override;
    void HandleCancelSearch(std::uint32_t value) override;
    void HandleJoinGame(const Group::JoinGame& joinGame) override;
    // The name is only handed to the script; an invitation does not change the member list.
    void HandleInvitation(std::uint32_t avatarId, std::string name) override;
    void HandleInvitationTimeout(std::uint32_t avatarId) override;
    void HandleInvitationCancelled(std::uint32_t avatarId) override;
    void HandleInvitationDeclined(std::uint32_t avatarId) override;
    void HandleClubNotifyAvatarKicked(std::uint32_t kickedId) override;
    void HandleClubNotifyAvatarLeft(std::uint32_t leaverId) override;
    void HandleClubNotifyAvatarStatusChanged(std::uint32_t avatarId) override;
    void HandleClubNotifyInfoChanged(std::uint8_t infoType) override;
    void HandleClubServicePointsUpdated(const Group::ClubServicePointsUpdatedMessage& message) override;
    void HandleTGClubInfo(std::uint32_t correlator, std::uint32_t clubId, const std::string& clubName) override;
    void HandleTGTournamentInvitation(std::uint32_t activityId, std::uint32_t tournamentId) override;
    void HandleTGGameInvitation(const Group::TGGameInvitation& message) override;
    void HandleGroupAvatarCacheUpdated(std::uint32_t avatarId) override;
    void HandleTGNotification(const Group::TGNotification& message) override;
    void HandleBusy(const std::uint32_t& senderId) override;
    void HandleClubMemberConnect(const Group::ClubMemberConnect& message) override;
    void HandleClubMemberDisconnect(const Group::ClubMemberDisconnect& message) override;

private:
    // The methods of "Group".
    std::uint32_t UpdateClubLUA(std::uint32_t clubId);
    std::uint32_t ClubCreateLUA(std::string first, std::string second);
    std::uint32_t GetClubCreationInfosLUA();
    std::uint32_t GetAvatarClubIdsLUA(std::uint32_t avatarId);
    std::uint32_t JoinClubLUA(std::uint32_t clubId);
    std::uint32_t RemoveInvitationLUA(std::uint32_t clubId);
    void GroupGetLUA();
    // The int is the count of results on the Lua stack, not the request's number, which is pushed
    // there. The same holds for the other methods that take a lua_State.
    int SendInvitationLUA(lua_State* L);
    std::uint32_t CancelInvitationLUA(std::uint32_t avatarId);
    std::uint32_t AcceptInvitationLUA(std::uint32_t avatarId);
    std::uint32_t DeclineInvitationLUA(std::uint32_t avatarId);
    std::uint32_t GroupLeaveLUA();
    std::uint32_t GroupKickLUA(std::uint32_t avatarId);
    std::uint32_t GroupDisbandLUA();
    void SetGroupJoinCallbackLUA(LuaPlus::LuaObject function);
    void SetGroupLeaveCallbackLUA(LuaPlus::LuaObject function);
    void SetGroupListCallbackLUA(LuaPlus::LuaObject function);
    void SetGroupDisbandCallbackLUA(LuaPlus::LuaObject function);
    void SetInvitationCallbackLUA(LuaPlus::LuaObject function);
    void SetInvitationCancelCallbackLUA(LuaPlus::LuaObject function);
    void SetInvitationDeclineCallbackLUA(LuaPlus::LuaObject function);
    void SetInvitationTimeoutCallbackLUA(LuaPlus::LuaObject function);
    std::uint32_t ClubNotifyAvatarKickedLUA(std::uint32_t value);
    std::uint32_t ClubNotifyAvatarLeftLUA(std::uint32_t value);
    std::uint32_t ClubNotifyAvatarStatusChangedLUA(std::uint32_t value);
    std::uint32_t ClubNotifyInfoChangedLUA(std::uint32_t value);
    bool HasGroupLUA();
    bool IsGroupLeaderLUA();
    int GetMembersLUA(lua_State* L);
    void FlushClubNotifLUA();
    std::uint32_t GetTGClubInfoLUA(std::uint32_t clubId);
    std::uint32_t TGInviteForTournamentLUA(std::uint32_t first, std::uint32_t second);
    int TGInviteForGameLUA(lua_State* L);
    std::uint32_t TGNotifyLUA(std::uint32_t first, std::uint32_t second);
    std::uint32_t TGNotifyLeaderLUA(std::uint32_t first, std::uint32_t second);
    void EnableLUA();
    void DisableLUA();
    bool IsEnabledLUA();

    // A new table of the ids from index 1; nil without a script state.
    LuaPlus::LuaObject MemberArray(LuaPlus::LuaState* state, const std::vector<std::uint32_t>& ids) const;
    // Can be null, so code that builds a table has to check it first.
    LuaPlus::LuaState* ScriptState() const { return luaTable.GetState(); }
    // A club event: called now when enabled, else held back under its name.
    void ClubNotification(const char* name, std::uint32_t value);

    // Declared first, so it is built before the other fields and destroyed after them.
    Group::Client client;
    OnlineClient& hub;
    // Starts as true, so events reach the scripts without a first call of "Enable".
    bool enabled = true;
    LuaPlus::LuaObject luaTable;
    // The first is the leader.
    std::vector<std::uint32_t> members;
    // Holds events in their order of arrival; only FlushClubNotifications takes them out. Enabling
    // or resetting the callbacks leaves them here.
    std::vector<PendingClubNotification> pendingClubNotifications;
    // One slot for each Callback value, filled by the setters of "Group" and emptied by
    // ResetCallbacks.
    std::array<LuaPlus::LuaObject, kCallbackCount> callbacks;
};

} // namespace OnlineFramework
