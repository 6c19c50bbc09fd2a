/*
 * Turns each listener call into a line of text in calls, so that a test can compare what the lobby
 * reported and in which order. Callbacks with larger data also copy it into a member, where the
 * test can look at the fields. BoundLobby ties this listener to a recording network: Receive
 * injects a packet, runs the queued messages, and the handlers then decode the body and call the
 * methods here. Data is stored before Note is called, because Note can be told to throw.
 */
#include "library/dev/src/gameserver/testing/RecordingLobby.h"

#include <sstream>
#include <stdexcept>

#include "library/dev/src/net/Message.h"

namespace GSTEST {

using namespace MESSAGE::GameServerService;

namespace {

// Writes a call as name(a,b,c). The unary plus promotes small types, so an 8-bit team prints as a
// number and not as a character, and a bool prints as 0 or 1: Line("OnAvatarReady", 7, true) gives
// "OnAvatarReady(7,1)". A std::string has no unary plus, so callers add text after the line.
template <class... Values>
std::string Line(const char* name, const Values&... values)
{
    std::ostringstream out;
    out << name << '(';
    // Empty for the first value and a comma from then on, so there is no leading or trailing
    // comma.
    const char* separator = "";
    ((out << separator << +values, separator = ","), ...);
    out << ')';
    return out.str();
}

// Callers append this after the closing bracket, so a refused join reads like
// "OnGameJoinFailed(3){12,4}", with the avatar id before the verification type.
std::string Denied(const AccessDeniedInfo& info)
{
    return "{" + std::to_string(info.avatarId) + "," + std::to_string(info.verificationType) + "}";
}

} // namespace

// Records the line first and throws afterwards, so a test of a failing listener can still see that
// the call took place.
void RecordingLobby::Note(std::string line)
{
    calls.push_back(std::move(line));
    if (throwing)
        throw std::runtime_error("listener failure");
}

void RecordingLobby::OnGamesCounted(std::uint32_t count) { Note(Line("OnGamesCounted", count)); }
void RecordingLobby::OnGameAddedOrRemoved(std::uint32_t number, bool flag)
{
    Note(Line("OnGameAddedOrRemoved", number, flag));
}
void RecordingLobby::OnGamesMainInformationReceived(const std::vector<GameListedMainInformation>& list)
{
    mainInformation = list;
    // Just the size goes into the line; the records themselves are in mainInformation.
    Note(Line("OnGamesMainInformationReceived", list.size()));
}
void RecordingLobby::OnGameMainInformationUpdated(std::uint32_t gameId,
                                                  const GameListedMainDynamicInformation& information)
{
    mainDynamic = information;
    Note(Line("OnGameMainInformationUpdated", gameId));
}
void RecordingLobby::OnGameAdvancedInformationReceived(std::uint32_t gameId,
                                                       const GameListedAdvancedInformation& information)
{
    advanced = information;
    Note(Line("OnGameAdvancedInformationReceived", gameId));
}
void RecordingLobby::OnGameAdvancedInformationUpdated(std::uint32_t gameId,
                                                      const GameListedAdvancedDynamicInformation& information)
{
    advancedDynamic = information;
    Note(Line("OnGameAdvancedInformationUpdated", gameId));
}
void RecordingLobby::OnGameMonitoringInformationReceived(std::uint32_t gameId, const MatchStatus& status)
{
    // Filled from two replies: the one with the status alone and the one with a game's advanced
    // information. The latter leaves two lines in calls, the advanced information first.
    matchStatus = status;
    Note(Line("OnGameMonitoringInformationReceived", gameId));
}
void RecordingLobby::OnGameWatchReply(std::uint32_t correlator, const std::uint32_t& value)
{
    Note(Line("OnGameWatchReply", correlator, value));
}
void RecordingLobby::OnGameWatchConfiguration(std::uint32_t correlator, const GameWatchConfiguration& configuration)
{
    watchConfiguration = configuration;
    Note(Line("OnGameWatchConfiguration", correlator));
}
void RecordingLobby::OnGameWatchEventPlayerJoin(const GameWatchEventPlayerJoin& event)
{
    playerJoin = event;
    Note(Line("OnGameWatchEventPlayerJoin", event.gameId));
}
void RecordingLobby::OnGameWatchEventPlayerLeave(const GameWatchEventPlayerLeave& event)
{
    // Just the game id is kept of this event, whereas a join event is also stored whole.
    Note(Line("OnGameWatchEventPlayerLeave", event.gameId));
}
void RecordingLobby::OnGameWatchEventGameOpen(const GameWatchEventGameOpen& event)
{
    gameOpen = event;
    Note(Line("OnGameWatchEventGameOpen", event.gameId));
}
void RecordingLobby::OnGameWatchEventGameClose(const GameWatchEventGameClose& event)
{
    Note(Line("OnGameWatchEventGameClose", event.gameId));
}

void RecordingLobby::OnSelectedTeamId(std::uint32_t correlator, const std::uint32_t& teamId)
{
    Note(Line("OnSelectedTeamId", correlator, teamId));
}
void RecordingLobby::OnReply(std::uint32_t correlator, const std::uint32_t& value)
{
    Note(Line("OnReply", correlator, value));
}
void RecordingLobby::OnConnected(std::uint32_t correlator) { Note(Line("OnConnected", correlator)); }
void RecordingLobby::OnConnectTimeout(std::uint32_t correlator) { Note(Line("OnConnectTimeout", correlator)); }
void RecordingLobby::OnAvatarInfo(const AvatarInfo& info)
{
    avatar = info;
    // The name follows the closing bracket, as in "OnAvatarInfo(12)name", because Line takes no
    // strings.
    Note(Line("OnAvatarInfo", info.id) + info.name);
}
void RecordingLobby::OnAvatarInfoTimeout() { Note("OnAvatarInfoTimeout()"); }
void RecordingLobby::OnNumberOfUsersUpdated(std::uint32_t count) { Note(Line("OnNumberOfUsersUpdated", count)); }
void RecordingLobby::OnGameListed(const std::vector<GameDescription>& list)
{
    games = list;
    Note(Line("OnGameListed", list.size()));
}
void RecordingLobby::OnGameAdded(const GameDescription& game)
{
    // A single game replaces the whole list, so tests look in games for it just as after
    // OnGameListed. What an earlier call stored there is gone.
    games = {game};
    Note(Line("OnGameAdded", game.id));
}
void RecordingLobby::OnGameRemoved(std::uint32_t gameId) { Note(Line("OnGameRemoved", gameId)); }
void RecordingLobby::OnGameUpdated(std::uint32_t gameId, GameUpdate value)
{
    update = value;
    // Of the update, the line shows the state as a number and the two counts; the whole value is
    // in update.
    Note(Line("OnGameUpdated", gameId, static_cast<std::int32_t>(value.state), value.numberOfPlayers,
              value.numberOfSpectators));
}
void RecordingLobby::OnGameCreated(std::uint32_t gameId, std::uint16_t first, std::uint16_t second)
{
    // The current game id is taken at the moment of the call. The line thus shows whether the
    // lobby had already changed it when the listener was told, an order that tests can check.
    Note(Line("OnGameCreated", gameId, first, second, GetCurrentGameId()));
}
void RecordingLobby::OnGameCreationFailed(std::int32_t result, const AccessDeniedInfo& info)
{
    Note(Line("OnGameCreationFailed", result) + Denied(info));
}
void RecordingLobby::OnGameJoined(const GameDescription& game, const std::vector<WaitingRoomPlayer>& list)
{
    games = {game};
    players = list;
    // Game id, number of players and the lobby's current game id at that moment, in this order.
    Note(Line("OnGameJoined", game.id, list.size(), GetCurrentGameId()));
}
void RecordingLobby::OnGameJoinFailed(std::int32_t result, const AccessDeniedInfo& info)
{
    Note(Line("OnGameJoinFailed", result) + Denied(info));
}
void RecordingLobby::OnGameStarted(const std::string& serviceCode, std::uint32_t number)
{
    // The length after the slash makes an empty code or trailing blanks visible: "abc" with number
    // 7 gives "OnGameStarted(abc/3,7)".
    Note("OnGameStarted(" + serviceCode + "/" + std::to_string(serviceCode.size()) + "," + std::to_string(number) +
         ")");
}
void RecordingLobby::OnKicked(std::int32_t reason, const AccessDeniedInfo& info)
{
    Note(Line("OnKicked", reason) + Denied(info));
}
void RecordingLobby::OnKickedForMissingRequirements(const std::vector<MissingRequirement>& requirements)
{
    std::string values;
    // Each requirement becomes a group of three numbers with nothing between groups, like
    // "{1,2,3}{4,5,6}". An empty list leaves "OnKickedForMissingRequirements()".
    for (const MissingRequirement& requirement : requirements)
        values += "{" + std::to_string(requirement.values[0]) + "," + std::to_string(requirement.values[1]) + "," +
                  std::to_string(requirement.values[2]) + "}";
    Note("OnKickedForMissingRequirements(" + values + ")");
}
void RecordingLobby::OnAvatarJoined(const WaitingRoomPlayer& player)
{
    // The list is replaced by the one player who joined; it is not a running list of who is in the
    // room.
    players = {player};
    Note(Line("OnAvatarJoined", player.id, player.team, player.position));
}
void RecordingLobby::OnAvatarLeft(std::uint32_t avatarId, const std::string& text)
{
    Note(Line("OnAvatarLeft", avatarId) + text);
}
void RecordingLobby::OnPlayerChangedTeam(std::uint32_t avatarId, std::uint8_t team)
{
    Note(Line("OnPlayerChangedTeam", avatarId, team));
}
void RecordingLobby::OnPlayerChangedPosition(std::uint32_t avatarId, std::uint8_t position)
{
    Note(Line("OnPlayerChangedPosition", avatarId, position));
}
void RecordingLobby::OnNewRoomMaster(std::uint32_t avatarId) { Note(Line("OnNewRoomMaster", avatarId)); }
void RecordingLobby::OnGameStateChanged(GameStateKind state)
{
    Note(Line("OnGameStateChanged", static_cast<std::int32_t>(state)));
}
void RecordingLobby::OnAvatarReady(std::uint32_t avatarId, bool ready) { Note(Line("OnAvatarReady", avatarId, ready)); }
void RecordingLobby::OnNumberOfSpectatorsChanged(std::uint16_t count)
{
    Note(Line("OnNumberOfSpectatorsChanged", count));
}
void RecordingLobby::OnStartGameSucceeded() { Note("OnStartGameSucceeded()"); }
void RecordingLobby::OnStartGameFailed(std::int32_t result) { Note(Line("OnStartGameFailed", result)); }
void RecordingLobby::OnMoveAvatarsSucceeded() { Note("OnMoveAvatarsSucceeded()"); }
void RecordingLobby::OnMoveAvatarsFailed() { Note("OnMoveAvatarsFailed()"); }
void RecordingLobby::OnKickAvatarSucceeded() { Note("OnKickAvatarSucceeded()"); }
void RecordingLobby::OnKickAvatarFailed() { Note("OnKickAvatarFailed()"); }
void RecordingLobby::OnJoinTournamentSucceeded(const std::vector<WaitingRoomPlayer>& list, std::int64_t startValue)
{
    players = list;
    // The number of players comes first, then the start value as it was received.
    Note(Line("OnJoinTournamentSucceeded", list.size(), startValue));
}
void RecordingLobby::OnJoinTournamentFailed(std::int32_t result, const AccessDeniedInfo& info)
{
    Note(Line("OnJoinTournamentFailed", result) + Denied(info));
}
void RecordingLobby::OnMoveToGame(const GameDescription& game, const std::vector<WaitingRoomPlayer>& list)
{
    games = {game};
    players = list;
    Note(Line("OnMoveToGame", game.id, list.size(), GetCurrentGameId()));
}
void RecordingLobby::OnMoveToTournament(const std::vector<WaitingRoomPlayer>& list)
{
    players = list;
    // No game comes with this call, so the line shows the current game id the lobby has at that
    // point beside the number of players.
    Note(Line("OnMoveToTournament", list.size(), GetCurrentGameId()));
}
void RecordingLobby::OnTournamentEnded(const TournamentEndedInformation& information)
{
    tournamentEnded = information;
    // Just the rank is in the line; the rest of the result is in tournamentEnded.
    Note(Line("OnTournamentEnded", information.avatarRank));
}
void RecordingLobby::OnTournamentUnterminatedMatches(std::uint16_t first, std::uint16_t second)
{
    Note(Line("OnTournamentUnterminatedMatches", first, second));
}
void RecordingLobby::OnTournamentNextRoundTimer(std::uint64_t value) { Note(Line("OnTournamentNextRoundTimer", value)); }
void RecordingLobby::OnTournamentStartRoundTimer(std::uint64_t value)
{
    Note(Line("OnTournamentStartRoundTimer", value));
}
void RecordingLobby::OnInstantMatchTicketReceived(const MatchingTicket& ticket)
{
    Note(Line("OnInstantMatchTicketReceived", ticket.ticket));
}
void RecordingLobby::OnInstantMatchSucceeded(const MatchingTicket& ticket)
{
    Note(Line("OnInstantMatchSucceeded", ticket.ticket));
}
void RecordingLobby::OnInstantMatchFailed(const MatchingTicket& ticket, std::int32_t result,
                                          const AccessDeniedInfo& info)
{
    Note(Line("OnInstantMatchFailed", ticket.ticket, result) + Denied(info));
}
// The reply has no content, so the correlator is all there is to record.
void RecordingLobby::OnNoResult(std::uint32_t correlator, const NET::Empty&) { Note(Line("OnNoResult", correlator)); }
void RecordingLobby::OnSearchReply(std::uint32_t correlator, const SearchReplyInformation& information)
{
    const auto& v = information.values;
    // The first five values are written out one by one, in the order they have in the reply.
    Note(Line("OnSearchReply", correlator, v[0], v[1], v[2], v[3], v[4]));
}
void RecordingLobby::OnSearchInfoUpdated(const std::uint32_t& value) { Note(Line("OnSearchInfoUpdated", value)); }
void RecordingLobby::OnGameOptionsUpdated(std::uint32_t gameId, const GameOptions& options)
{
    gameOptions = options;
    Note(Line("OnGameOptionsUpdated", gameId));
}
void RecordingLobby::OnSearchAbort(const SearchAbortMessage&) { Note("OnSearchAbort()"); }
void RecordingLobby::OnSearchCancel(const SearchCancelMessage&) { Note("OnSearchCancel()"); }
void RecordingLobby::OnEnterReply(std::uint32_t correlator, const EnterReply& reply)
{
    // The one callback here that runs the base class's version, and it does so first. What the
    // client itself does on entering is therefore done before the line is recorded, and even if
    // Note throws.
    GameServerClient::OnEnterReply(correlator, reply);
    avatar = reply.avatar;
    Note(Line("OnEnterReply", correlator, reply.numberOfUsers, reply.avatar.id));
}
void RecordingLobby::OnLeaveReply(std::uint32_t correlator) { Note(Line("OnLeaveReply", correlator)); }
void RecordingLobby::OnRequestTimeout(std::uint32_t correlator)
{
    // Lets a test send a new request from inside the timeout callback, which checks that the
    // client copes with being called again at that point. It comes before Note, so it happens even
    // when the listener is set to throw.
    if (enterAgainOnTimeout)
        Enter(GetGameServerCode());
    Note(Line("OnRequestTimeout", correlator));
}

// With bind false the lobby is left unattached until Bind is called. That gives a caller the
// chance to look at the interface's handlers before and after binding.
BoundLobby::BoundLobby(bool bind)
{
    if (bind)
        Bind();
}

// Adds the stream before Initialize is given its number. The address is the one Receive injects
// from, so change both together.
void BoundLobby::Bind()
{
    recording.AddStream(kStream, NETTEST::LoopbackAddress(9));
    Initialize(&recording, kStream);
}

// Plays one reply through the receive path and returns what Inject reported, which says nothing
// about how a queued handler fared afterwards. A correlator of 0 means none: the session header
// then gets no correlator, so a reply that carries an explicit 0 can't be made with this method.
bool BoundLobby::Receive(std::uint8_t code, const std::string& body, std::uint32_t correlator)
{
    NET::Message packet = NETTEST::PacketOf(code, body);
    if (correlator)
        packet.GetSessionLayer().SetCorrelator(correlator);
    const bool read = recording.Inject(kStream, NETTEST::LoopbackAddress(9), packet);
    // Runs the handlers that were queued before returning, so a test can look at calls right after
    // Receive.
    recording.HandleQueuedMessages();
    return read;
}

} // namespace GSTEST
