/*
 * Gives the optional notifications empty bodies, so a listener overrides just those it cares about
 * and the others are dropped without a log line or an error. The pure virtual calls have no body
 * here, so a concrete listener must supply them.
 */
#include "library/dev/src/groupclient/RequestHandler.h"

namespace Group {

// Defined out of line, which on Itanium ABI compilers also makes this the one place where the
// vtable is emitted.
RequestHandler::~RequestHandler() = default;

// An override whose signature differs from these would leave the empty body in use, so listeners
// should mark theirs with override to let the compiler catch it.
void RequestHandler::HandleJoinGroup(std::uint32_t) {}
void RequestHandler::HandleLeaveGroup(std::uint32_t) {}
void RequestHandler::HandleGroupList(const std::vector<std::uint32_t>&) {}
void RequestHandler::HandleGroupDisband() {}
void RequestHandler::HandleBeginSearch(std::uint32_t, std::uint32_t, std::uint8_t, std::uint16_t, std::uint16_t) {}
void RequestHandler::HandleCancelSearch(std::uint32_t) {}
void RequestHandler::HandleJoinGame(const JoinGame&) {}
void RequestHandler::HandleInvitation(std::uint32_t, std::string) {}
void RequestHandler::HandleInvitationTimeout(std::uint32_t) {}
void RequestHandler::HandleInvitationCancelled(std::uint32_t) {}
void RequestHandler::HandleInvitationDeclined(std::uint32_t) {}
void RequestHandler::HandleClubNotifyAvatarKicked(std::uint32_t) {}
void RequestHandler::HandleClubNotifyAvatarLeft(std::uint32_t) {}
void RequestHandler::HandleClubNotifyAvatarStatusChanged(std::uint32_t) {}
void RequestHandler::HandleClubNotifyInfoChanged(std::uint8_t) {}
void RequestHandler::HandleClubServicePointsUpdated(const ClubServicePointsUpdatedMessage&) {}
void RequestHandler::HandleTGClubInfo(std::uint32_t, std::uint32_t, const std::string&) {}
void RequestHandler::HandleTGTournamentInvitation(std::uint32_t, std::uint32_t) {}
void RequestHandler::HandleTGGameInvitation(const TGGameInvitation&) {}
void RequestHandler::HandleGroupAvatarCacheUpdated(std::uint32_t) {}
void RequestHandler::HandleTGNotification(const TGNotification&) {}
void RequestHandler::HandleBusy(const std::uint32_t&) {}
void RequestHandler::HandleClubMemberConnect(const ClubMemberConnect&) {}
void RequestHandler::HandleClubMemberDisconnect(const ClubMemberDisconnect&) {}

} // namespace Group
