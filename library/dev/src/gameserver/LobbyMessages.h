#pragma once

#include <cstdint>

namespace GameServer {
namespace Lobby {

// One-byte codes of the lobby's messages ("[GS] ..."), for the client and
// the stand-in alike. A code that means one thing going out and another
// coming in has a name for each direction.
enum MessageCode : std::uint8_t
{
    kSearchGame = 16,
    kCancelSearch = 17,
    kUpdateGameOptions = 18,
    kGameOptionsUpdated = 105,
    kSearchCancel = 127,
    kConnect = 129,
    kCreateGame = 130,
    kJoinGame = 131,
    kListGames = 132,
    kLeaveGame = 133,
    kPlayerReady = 134,
    kStartGame = 135,
    kDisconnect = 136,
    kChangeTeam = 137,
    kKickPlayer = 138,
    kInstantMatch = 139,
    kJoinTournament = 142,
    kReturnedFromGame = 143,
    kCreateGameResult = 145,
    kGameReady = 146,
    kJoinGameResult = 147,
    kGameList = 148,
    kUpdateGameList = 149,
    kUpdateWaitingRoom = 150,
    kStartGameResult = 151,
    kNumberOfUsers = 152,
    kReJoinTournament = 153,
    kKicked = 153,
    kConnected = 154,
    kAvatarInformation = 157,
    kJoinTournamentResult = 158,
    kMoveToGame = 159,
    kMoveToTournament = 160,
    kMatchingTicket = 161,
    kTournamentEnded = 163,
    kUpdateTournamentStatus = 164,
    kCancelReservation = 165,
    kReply = 165,
    kGetSelectedTeamId = 166,
    kSearchInfoUpdated = 187,
    kSearchAbort = 192,
    kLeave = 227,
    kSearchReply = 228,
    kNoResult = 229,
    kEnter = 239,
};

} // namespace Lobby
} // namespace GameServer
