/*
 * Gives tests a lobby client that records what its listener is told, plus a harness that binds it
 * to a recording network interface and a manual clock. A request made on the lobby goes out
 * through the recording interface and can be read back with Sent, while a server answer goes in
 * through Receive and comes out as a listener call, written as text into `calls`. The public
 * record members keep the structured data handed over with those calls. Bind has to run before
 * requests can go out, and the clock and the interface must live longer than the lobby that uses
 * them.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gameserver/GameServerClient.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace GSTEST {

// A lobby client whose listener operations each write one line
// ("OnGameCreated(5,1,2)") into `calls`.
class RecordingLobby : public GameServer::GameServerClient
{
public:
    // The client tests expect id 7 in the body of an Enter, so a different default has to be
    // matched there.
    explicit RecordingLobby(std::uint32_t avatarId = 7) : GameServerClient(avatarId) {}

    void OnGamesCounted(std::uint32_t count) override;
    void OnGameAddedOrRemoved(std::uint32_t number, bool flag) override;
    void OnGamesMainInformationReceived(
        const std::vector<MESSAGE::GameServerService::GameListedMainInformation>& games) override;
    void OnGameMainInformationUpdated(std::uint32_t gameId,
                                      const MESSAGE::GameServerService::GameListedMainDynamicInformation&) override;
    void OnGameAdvancedInformationReceived(std::uint32_t gameId,
                                           const MESSAGE::GameServerService::GameListedAdvancedInformation&) override;
    void OnGameAdvancedInformationUpdated(
        std::uint32_t gameId, const MESSAGE::GameServerService::GameListedAdvancedDynamicInformation&) override;
    void OnGameMonitoringInformationReceived(std::uint32_t gameId,
                                             const MESSAGE::GameServerService::MatchStatus&) override;
    void OnGameWatchReply(std::uint32_t correlator, const std::uint32_t& value) override;
    void OnGameWatchConfiguration(std::uint32_t correlator,
                                  const MESSAGE::GameServerService::GameWatchConfiguration&) override;
    // The join and open events have a record member below (`playerJoin`, `gameOpen`). Leave and
    // close have none, so a test can check those two only through their lines in `calls`.
    void OnGameWatchEventPlayerJoin(const MESSAGE::GameServerService::GameWatchEventPlayerJoin&) override;
    void OnGameWatchEventPlayerLeave(const MESSAGE::GameServerService::GameWatchEventPlayerLeave&) override;
    void OnGameWatchEventGameOpen(const MESSAGE::GameServerService::GameWatchEventGameOpen&) override;
    void OnGameWatchEventGameClose(const MESSAGE::GameServerService::GameWatchEventGameClose&) override;

    void OnSelectedTeamId(std::uint32_t correlator, const std::uint32_t& teamId) override;
    // The line holds the correlator and then the value: a reply of 4 to request 1 gives
    // "OnReply(1,4)".
    void OnReply(std::uint32_t correlator, const std::uint32_t& value) override;
    // The correlator is the one that came with the server's reply, so a reply fed in without one
    // is noted as "OnConnected(0)".
    void OnConnected(std::uint32_t correlator) override;
    // Carries the correlator of the Connect that got no answer, so a test that connects twice can
    // tell which wait ran out: "OnConnectTimeout(2)" is the second.
    void OnConnectTimeout(std::uint32_t correlator) override;
    // The line puts the name after the bracket: id 7 with the name "Mia" gives
    // "OnAvatarInfo(7)Mia".
    void OnAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info) override;
    void OnAvatarInfoTimeout() override;
    void OnNumberOfUsersUpdated(std::uint32_t count) override;
    void OnGameListed(const std::vector<MESSAGE::GameServerService::GameDescription>& games) override;
    void OnGameAdded(const MESSAGE::GameServerService::GameDescription& game) override;
    void OnGameRemoved(std::uint32_t gameId) override;
    void OnGameUpdated(std::uint32_t gameId, MESSAGE::GameServerService::GameUpdate update) override;
    void OnGameCreated(std::uint32_t gameId, std::uint16_t first, std::uint16_t second) override;
    void OnGameCreationFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnGameJoined(const MESSAGE::GameServerService::GameDescription& game,
                      const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) override;
    void OnGameJoinFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnGameStarted(const std::string& serviceCode, std::uint32_t number) override;
    void OnKicked(std::int32_t reason, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnKickedForMissingRequirements(
        const std::vector<MESSAGE::GameServerService::MissingRequirement>& requirements) override;
    void OnAvatarJoined(const MESSAGE::GameServerService::WaitingRoomPlayer& player) override;
    void OnAvatarLeft(std::uint32_t avatarId, const std::string& text) override;
    void OnPlayerChangedTeam(std::uint32_t avatarId, std::uint8_t team) override;
    void OnPlayerChangedPosition(std::uint32_t avatarId, std::uint8_t position) override;
    void OnNewRoomMaster(std::uint32_t avatarId) override;
    void OnGameStateChanged(MESSAGE::GameServerService::GameStateKind state) override;
    void OnAvatarReady(std::uint32_t avatarId, bool ready) override;
    void OnNumberOfSpectatorsChanged(std::uint16_t count) override;
    void OnStartGameSucceeded() override;
    void OnStartGameFailed(std::int32_t result) override;
    void OnMoveAvatarsSucceeded() override;
    void OnMoveAvatarsFailed() override;
    void OnKickAvatarSucceeded() override;
    void OnKickAvatarFailed() override;
    void OnJoinTournamentSucceeded(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players,
                                   std::int64_t startValue) override;
    void OnJoinTournamentFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnMoveToGame(const MESSAGE::GameServerService::GameDescription& game,
                      const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) override;
    void OnMoveToTournament(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) override;
    void OnTournamentEnded(const MESSAGE::GameServerService::TournamentEndedInformation&) override;
    void OnTournamentUnterminatedMatches(std::uint16_t first, std::uint16_t second) override;
    void OnTournamentNextRoundTimer(std::uint64_t value) override;
    void OnTournamentStartRoundTimer(std::uint64_t value) override;
    void OnInstantMatchTicketReceived(const MESSAGE::GameServerService::MatchingTicket& ticket) override;
    void OnInstantMatchSucceeded(const MESSAGE::GameServerService::MatchingTicket& ticket) override;
    void OnInstantMatchFailed(const MESSAGE::GameServerService::MatchingTicket& ticket, std::int32_t result,
                              const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnNoResult(std::uint32_t correlator, const NET::Empty&) override;
    void OnSearchReply(std::uint32_t correlator,
                       const MESSAGE::GameServerService::SearchReplyInformation& information) override;
    void OnSearchInfoUpdated(const std::uint32_t& value) override;
    void OnGameOptionsUpdated(std::uint32_t gameId, const MESSAGE::GameServerService::GameOptions& options) override;
    void OnSearchAbort(const MESSAGE::GameServerService::SearchAbortMessage&) override;
    void OnSearchCancel(const MESSAGE::GameServerService::SearchCancelMessage&) override;
    // The line shows the correlator, the number of users and the avatar's id, so 12 users and
    // avatar 7 in answer to request 4 give "OnEnterReply(4,12,7)".
    void OnEnterReply(std::uint32_t correlator, const MESSAGE::GameServerService::EnterReply& reply) override;
    void OnLeaveReply(std::uint32_t correlator) override;
    // With `enterAgainOnTimeout` set, this calls back into the client while the client is still
    // delivering the time-out, so a new wait is added during the call.
    void OnRequestTimeout(std::uint32_t correlator) override;

    using GameServerClient::SetConnected;

    // Lines stand in the order of the calls. Tests compare the whole vector, so lines left by a
    // set-up step must be cleared first, and an unexpected extra call makes the comparison fail.
    std::vector<std::string> calls;
    // The last records handed over.
    std::vector<MESSAGE::GameServerService::GameDescription> games;
    // Four operations pass a list of players: OnGameJoined, OnJoinTournamentSucceeded,
    // OnMoveToGame and OnMoveToTournament. The lines in `calls` tell which of them ran.
    std::vector<MESSAGE::GameServerService::WaitingRoomPlayer> players;
    // A single record, not a list: a second update replaces the first, while `calls` still has a
    // line for both.
    MESSAGE::GameServerService::GameUpdate update;
    MESSAGE::GameServerService::AvatarInfo avatar;
    std::vector<MESSAGE::GameServerService::GameListedMainInformation> mainInformation;
    MESSAGE::GameServerService::GameListedMainDynamicInformation mainDynamic;
    MESSAGE::GameServerService::GameListedAdvancedInformation advanced;
    MESSAGE::GameServerService::GameListedAdvancedDynamicInformation advancedDynamic;
    MESSAGE::GameServerService::MatchStatus matchStatus;
    MESSAGE::GameServerService::GameWatchConfiguration watchConfiguration;
    MESSAGE::GameServerService::GameWatchEventPlayerJoin playerJoin;
    MESSAGE::GameServerService::GameWatchEventGameOpen gameOpen;
    MESSAGE::GameServerService::TournamentEndedInformation tournamentEnded;
    MESSAGE::GameServerService::GameOptions gameOptions;
    // A listener that sends Enter again from OnRequestTimeout.
    bool enterAgainOnTimeout = false;
    // Every listener operation throws after writing its line.
    bool throwing = false;

private:
    void Note(std::string line);
};

// The recording interface (process-wide reactor replaced by a manual clock)
// outlives the lobby, which is bound to it on stream 1.
struct LobbyConnection
{
    // Declared before `recording`, which is built from this clock's reactor. Members are destroyed
    // in reverse order, so the reactor is still there when the interface goes away.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface recording{clock.GetReactor()};
};

// The order of the bases matters. LobbyConnection is constructed first and destroyed last, so the
// interface exists for the whole life of the client that points to it. With the bases swapped, the
// client would be torn down after its interface.
class BoundLobby : public LobbyConnection, public RecordingLobby
{
public:
    // Public so that a test can call Initialize again on the same stream and watch what a second
    // binding does to pending waits.
    static constexpr std::uint32_t kStream = 1;

    // With `bind` false the lobby stays without a connection until Bind is called. Requests are
    // then refused: those that return a correlator give 0, and nothing reaches `recording`.
    explicit BoundLobby(bool bind = true);
    // Stream 1 made known, then the lobby initialized on it.
    void Bind();

    // A packet of one entry from the server, with a correlator when non-zero,
    // through the receive path and the queue.
    bool Receive(std::uint8_t code, const std::string& body, std::uint32_t correlator = 0);
    // Returns a new vector on every call. A reference to one of its packets is valid only while
    // the caller keeps that vector, so store the result before taking one.
    std::vector<NETTEST::SentPacket> Sent() const { return recording.GetSent(); }
};

} // namespace GSTEST
