/*
 * Defines the listener interface that receives decoded group messages as plain values or as
 * message structs. Clubs, replies, ids, club creation info and time-outs are pure virtual, so a
 * listener has to deal with them; the rest default to doing nothing. Calls that take a correlator
 * name the request they belong to, while the others are events that stand alone.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/groupclient/GroupMessages.h"
#include "library/dev/src/zonemanagement/StringData.h"

namespace Group {

// Where everything the group service says goes, decoded.
class RequestHandler
{
public:
    // Virtual, so that a listener may be deleted through a RequestHandler pointer.
    virtual ~RequestHandler();

    // The avatarId is 0 when the list came at version 0. A listener that keeps the records should
    // copy them, as the reference promises nothing beyond the call.
    virtual void HandleClubs(std::uint32_t correlator, std::uint32_t avatarId,
                             const std::vector<ZoneManagement::StringData>& clubs) = 0;
    virtual void HandleReply(std::uint32_t correlator, std::uint32_t code) = 0;
    // A repeated id message is delivered again, so the same correlator can turn up here more than
    // once.
    virtual void HandleId(std::uint32_t correlator, std::uint32_t id) = 0;
    virtual void HandleClubCreationInfo(std::uint32_t correlator, std::int32_t value1, std::int32_t value2, bool flag1,
                                        bool flag2) = 0;
    // Not the last word on a request: a late reply with the same correlator still reaches
    // HandleReply afterwards.
    virtual void HandleTimeout(std::uint32_t correlator) = 0;
    virtual void HandleJoinGroup(std::uint32_t avatarId);
    virtual void HandleLeaveGroup(std::uint32_t avatarId);
    virtual void HandleGroupList(const std::vector<std::uint32_t>& memberIds);
    // The value carried by GroupDisbandMessage is not passed on.
    virtual void HandleGroupDisband();
    virtual void HandleBeginSearch(std::uint32_t first, std::uint32_t second, std::uint8_t third, std::uint16_t fourth,
                                   std::uint16_t fifth);
    virtual void HandleCancelSearch(std::uint32_t value);
    // Fields that an older body lacks hold their defaults, so a stake of 0 may mean either none or
    // not sent.
    virtual void HandleJoinGame(const JoinGame& joinGame);
    // The name is passed by value, so an override may move it into its own storage.
    virtual void HandleInvitation(std::uint32_t avatarId, std::string name);
    virtual void HandleInvitationTimeout(std::uint32_t avatarId);
    virtual void HandleInvitationCancelled(std::uint32_t avatarId);
    virtual void HandleInvitationDeclined(std::uint32_t avatarId);
    virtual void HandleClubNotifyAvatarKicked(std::uint32_t kickedId);
    virtual void HandleClubNotifyAvatarLeft(std::uint32_t leaverId);
    virtual void HandleClubNotifyAvatarStatusChanged(std::uint32_t avatarId);
    virtual void HandleClubNotifyInfoChanged(std::uint8_t infoType);
    virtual void HandleClubServicePointsUpdated(const ClubServicePointsUpdatedMessage& message);
    virtual void HandleTGClubInfo(std::uint32_t correlator, std::uint32_t clubId, const std::string& clubName);
    virtual void HandleTGTournamentInvitation(std::uint32_t activityId, std::uint32_t tournamentId);
    virtual void HandleTGGameInvitation(const TGGameInvitation& message);
    virtual void HandleGroupAvatarCacheUpdated(std::uint32_t avatarId);
    virtual void HandleTGNotification(const TGNotification& message);
    virtual void HandleBusy(const std::uint32_t& senderId);
    virtual void HandleClubMemberConnect(const ClubMemberConnect& message);
    virtual void HandleClubMemberDisconnect(const ClubMemberDisconnect& message);
};

} // namespace Group
