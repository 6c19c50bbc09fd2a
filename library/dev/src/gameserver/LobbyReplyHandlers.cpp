/*
 * Turns each lobby reply into a call on the client's listener methods. ReplyFrame::HandleMessage
 * does the shared part: it finds the message's entry, runs BeforeDecoding, picks the correlator,
 * opens the body and passes the stream to the subclass's Decode. Decode reads the fields in wire
 * order, so moving one read shifts those after it. The handlers share the client's current game
 * id: entering a game sets it, a kick or a move to a tournament clears it, and waiting-room events
 * are checked against it.
 */
#include "library/dev/src/gameserver/LobbyReplyHandlers.h"

#include <vector>

#include "library/dev/src/gameserver/GameServerLog.h"
#include "library/dev/src/gameserver/GameServerRecords.h"

namespace GameServer {

using MESSAGE::GameServerService::AccessDeniedInfo;
using MESSAGE::GameServerService::AvatarInfo;
using MESSAGE::GameServerService::Enumeration;
using MESSAGE::GameServerService::GameDescription;
using MESSAGE::GameServerService::GameOptions;
using MESSAGE::GameServerService::SearchReplyInformation;
using MESSAGE::GameServerService::TournamentEndedInformation;
using MESSAGE::GameServerService::GameState;
using MESSAGE::GameServerService::GameUpdate;
using MESSAGE::GameServerService::MatchingTicket;
using MESSAGE::GameServerService::MissingRequirement;
using MESSAGE::GameServerService::WaitingRoomEvent;
using MESSAGE::GameServerService::WaitingRoomPlayer;

ReplyFrame::ReplyFrame(NET::NetworkInterface* owner_, std::uint8_t code, std::uint8_t queueFlag_)
    : NET::MessageHandler(owner_, code, queueFlag_, false)
{
}

void ReplyFrame::HandleMessage(unsigned int, const NET::RefCountedMessage& message)
{
    // Nothing is rolled back on a throw: a game id set before the listener threw stays set.
    try {
        const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
        // Without an entry even BeforeDecoding is skipped, so such a kick message leaves the
        // current game id as it was.
        if (!entry)
            return;
        BeforeDecoding();
        const NET::SessionLayer& session = message.GetSessionLayer();
        // Decode sees 0 both for a header without a correlator and for one that carries the value
        // 0.
        const std::uint32_t correlator =
            session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
        NET::Serializer::IArchive ar(entry->second);
        if (versioned)
            NET::Serializer::ReadVersion(ar);
        Decode(correlator, ar);
    } catch (const std::exception&) {
        // A reply that does not decode, or a listener that threw: dropped.
    }
}

LobbyReplyHandler::LobbyReplyHandler(NET::NetworkInterface* owner_, std::uint8_t code, std::uint8_t queueFlag_,
                                     GameServerClient* client)
    : ReplyFrame(owner_, code, queueFlag_)
    , client(client)
{
}

namespace {

// An access-denied record follows these results from version 2 on.
AccessDeniedInfo DeniedInfoIf(bool present, NET::Serializer::IArchive& ar)
{
    // The record stays default-built and the stream does not move unless both conditions hold.
    // With result 37 at version 1 the listener gets a blank record, since a read would ask for
    // bytes that version does not send.
    AccessDeniedInfo info;
    if (present && ar.version >= 2)
        ar & info;
    return info;
}

std::int32_t ReadEnumeration(NET::Serializer::IArchive& ar)
{
    std::int32_t value = 0;
    Enumeration(ar, value);
    return value;
}

} // namespace

void CreateGameResultHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    // The result decides what the rest of the body holds, so it is read before anything else.
    const std::int32_t result = ReadEnumeration(ar);
    if (result == 0) {
        std::uint32_t gameId = 0;
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        ar & gameId & first & second;
        // Set first: an event the listener brings about is already accepted.
        client->SetCurrentGameId(gameId);
        client->OnGameCreated(gameId, first, second);
        return;
    }
    // Result codes are numbered per reply: here only 37 and 38 bring a record, while a join uses
    // 73 and 74. Result 36 would reach the listener with a blank one.
    const AccessDeniedInfo info = DeniedInfoIf(result == 37 || result == 38, ar);
    client->OnGameCreationFailed(result, info);
}

void GameReadyHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    // The characters are read one at a time, and the explicit length 3 below makes the string
    // three long even if one of them is zero.
    char code[4] = {0, 0, 0, 0};
    std::uint32_t number = 0;
    ar & code[0] & code[1] & code[2] & number;
    client->OnGameStarted(std::string(code, 3), number);
}

void JoinResultHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    const std::int32_t result = ReadEnumeration(ar);
    if (result == 0) {
        GameDescription game;
        std::vector<WaitingRoomPlayer> players;
        ar & game & players;
        // Set only once game and players are both decoded, so a truncated body keeps the previous
        // id, and before the listener, which may already cause events for the new room.
        client->SetCurrentGameId(game.id);
        client->OnGameJoined(game, players);
        return;
    }
    const AccessDeniedInfo info = DeniedInfoIf(result == 73 || result == 74, ar);
    client->OnGameJoinFailed(result, info);
}

void GameListHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    // The whole list is decoded before the call, so the listener does not get half a list when an
    // entry fails.
    std::vector<GameDescription> games;
    ar & games;
    client->OnGameListed(games);
}

void UpdateWaitingRoomHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    WaitingRoomEvent event;
    ar & event;
    SYS_LOG_DEBUG(GetLogger(), "LobbyReplyHandlers", "Avatar[%u] Event on waiting room[%u]", client->GetAvatarId(),
                  event.waitingRoomId);
    // Late events of a room already left end here. With current id 12, an event for room 15 is
    // logged and dropped; after a kick has reset the id to 0, so is one for room 12.
    if (event.waitingRoomId != client->GetCurrentGameId()) {
        SYS_LOG_WARN(GetLogger(), "LobbyReplyHandlers",
                     "Receive Event[%d] from another waiting room[%u] current is [%u] discarded", event.kind,
                     event.waitingRoomId, client->GetCurrentGameId());
        return;
    }
    // Each kind passes on only the fields that belong to it. An unknown kind is ignored without a
    // log line.
    switch (event.kind) {
    case WaitingRoomEvent::kStateChanged: client->OnGameStateChanged(event.state); break;
    case WaitingRoomEvent::kNewRoomMaster: client->OnNewRoomMaster(event.avatarId); break;
    case WaitingRoomEvent::kAvatarReady: client->OnAvatarReady(event.avatarId, event.ready); break;
    case WaitingRoomEvent::kAvatarJoined: client->OnAvatarJoined(event.player); break;
    case WaitingRoomEvent::kAvatarLeft: client->OnAvatarLeft(event.avatarId, event.text); break;
    case WaitingRoomEvent::kTeamChanged: client->OnPlayerChangedTeam(event.avatarId, event.team); break;
    case WaitingRoomEvent::kPositionChanged: client->OnPlayerChangedPosition(event.avatarId, event.position); break;
    case WaitingRoomEvent::kSpectatorsChanged: client->OnNumberOfSpectatorsChanged(event.numberOfSpectators); break;
    default: break;
    }
}

void MoveToGameHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    GameDescription game;
    std::vector<WaitingRoomPlayer> players;
    ar & game & players;
    // This message has no result code: once the body decodes, the move counts as done and the id
    // changes before the listener hears of it.
    client->SetCurrentGameId(game.id);
    client->OnMoveToGame(game, players);
}

void MoveToTournamentHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    // BeforeDecoding has already reset the game id to 0, so the listener runs with no current
    // game.
    std::vector<WaitingRoomPlayer> players;
    ar & players;
    client->OnMoveToTournament(players);
}

void UpdateGameListHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    // Kind 1 carries a full description, 2 only an id, 3 an id and the new state. For another kind
    // the rest of the body stays unread and no listener is called.
    const std::int32_t kind = ReadEnumeration(ar);
    if (kind == 1) {
        GameDescription game;
        ar & game;
        client->OnGameAdded(game);
    } else if (kind == 2) {
        std::uint32_t gameId = 0;
        ar & gameId;
        client->OnGameRemoved(gameId);
    } else if (kind == 3) {
        std::uint32_t gameId = 0;
        GameState state;
        ar & gameId & state;
        client->OnGameUpdated(gameId, GameUpdate(state));
    }
}

void StartGameResultHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    // A failure here has no access-denied record at any version; the bare code is all the listener
    // gets.
    const std::int32_t result = ReadEnumeration(ar);
    if (result == 0)
        client->OnStartGameSucceeded();
    else
        client->OnStartGameFailed(result);
}

void NumberOfUsersHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t count = 0;
    ar & count;
    client->OnNumberOfUsersUpdated(count);
}

void KickedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    const std::int32_t reason = ReadEnumeration(ar);
    // Reason 3 has its own body and its own listener method; the return keeps OnKicked from being
    // called as well.
    if (reason == 3) {
        std::vector<MissingRequirement> requirements;
        ar & requirements;
        client->OnKickedForMissingRequirements(requirements);
        return;
    }
    const AccessDeniedInfo info = DeniedInfoIf(reason == 7, ar);
    // Reason 255 is only logged here. OnKicked still runs with it, so a listener has to cope with
    // that value.
    if (reason == 255)
        SYS_LOG_ERROR(GetLogger(), "LobbyReplyHandlers", "Kick Message: Invalid Kick Reason.");
    client->OnKicked(reason, info);
}

void ConnectedHandler::Decode(std::uint32_t correlator, NET::Serializer::IArchive&)
{
    // Only the correlator matters, but the frame has still read the version word, as this handler
    // leaves `versioned` true.
    client->ConfirmConnection(correlator);
}

void AvatarInfoHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    AvatarInfo info;
    ar & info;
    // Confirmed after decoding, so a broken body confirms nothing, and before the listener, which
    // can then rely on the confirmation.
    client->ConfirmAvatarInfo();
    client->OnAvatarInfo(info);
}

void MatchingTicketHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    MatchingTicket ticket;
    ar & ticket;
    client->OnInstantMatchTicketReceived(ticket);
}

void MatchingResultHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    // The ticket comes ahead of the result and is present for success and failure alike.
    MatchingTicket ticket;
    ar & ticket;
    const std::int32_t result = ReadEnumeration(ar);
    // Safe to call before the branch: result 0 matches neither code, so nothing more is read on
    // success.
    const AccessDeniedInfo info = DeniedInfoIf(result == 151 || result == 152, ar);
    if (result == 0)
        client->OnInstantMatchSucceeded(ticket);
    else
        client->OnInstantMatchFailed(ticket, result, info);
}

void TeamIdHandler::Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar)
{
    std::uint32_t teamId = 0;
    ar & teamId;
    // The correlator is only passed on; unlike ReplyHandler, this one does not end a request
    // timer.
    client->OnSelectedTeamId(correlator, teamId);
}

void ReplyHandler::Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar)
{
    std::uint32_t value = 0;
    // Decoded before the timer is cancelled: a reply that fails here leaves the request waiting.
    ar & value;
    client->CancelRequestTimer(correlator);
    client->OnReply(correlator, value);
}

void JoinTournamentResultHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    const std::int32_t result = ReadEnumeration(ar);
    // A failure body ends after the optional record, which only 132 brings; the player list and
    // start value exist for result 0 alone.
    if (result != 0) {
        const AccessDeniedInfo info = DeniedInfoIf(result == 132, ar);
        client->OnJoinTournamentFailed(result, info);
        return;
    }
    std::vector<WaitingRoomPlayer> players;
    if (ar.version >= 3) {
        ar & players;
    } else {
        // Old servers list bare avatars: team 0, position 0, not ready.
        std::vector<AvatarInfo> avatars;
        ar & avatars;
        for (const AvatarInfo& avatar : avatars) {
            players.emplace_back();
            // The cast assigns just the avatar part of the new player and leaves its other members
            // at their defaults. Three avatars thus become three players in the same order.
            static_cast<AvatarInfo&>(players.back()) = avatar;
        }
    }
    // Follows the list in both layouts, so it is read after the branches meet again.
    std::int64_t startValue = 0;
    ar & startValue;
    client->OnJoinTournamentSucceeded(players, startValue);
}

void TournamentEndedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    TournamentEndedInformation information;
    ar & information;
    client->OnTournamentEnded(information);
}

void UpdateTournamentStatusHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::int32_t kind = ReadEnumeration(ar);
    // Values outside 1 to 4 are folded into 5. Kinds 0 and 9 both end up there and, like kind 1,
    // reach no listener.
    if (kind < 1 || kind > 4)
        kind = 5;
    // Sits ahead of the fields of every kind, so it must be read to bring the stream to them.
    std::uint16_t common = 0;
    ar & common;
    if (kind == 2) {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        ar & first & second;
        client->OnTournamentUnterminatedMatches(first, second);
    } else if (kind == 3 || kind == 4) {
        // Kinds 3 and 4 have the same layout, one 64-bit value, and differ only in the listener
        // method called.
        std::uint64_t value = 0;
        ar & value;
        if (kind == 3)
            client->OnTournamentNextRoundTimer(value);
        else
            client->OnTournamentStartRoundTimer(value);
    }
}

void SearchReplyMessageHandler::Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar)
{
    SearchReplyInformation information;
    ar & information;
    client->OnSearchReply(correlator, information);
}

void NoResultMessageHandler::Decode(std::uint32_t correlator, NET::Serializer::IArchive&)
{
    // The archive is not touched; the correlator is all that tells the listener which search came
    // back empty.
    client->OnNoResult(correlator, NET::Empty());
}

void SearchInfoUpdatedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t value = 0;
    ar & value;
    client->OnSearchInfoUpdated(value);
}

void GameOptionsUpdatedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    GameOptions options;
    std::uint32_t gameId = 0;
    ar & options;
    // The id was added behind the options in version 6. From a version 5 sender it stays 0, which
    // the listener has to take as no game named.
    if (ar.version >= 6)
        ar & gameId;
    client->OnGameOptionsUpdated(gameId, options);
}

} // namespace GameServer
