#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "server/CannedData.h"
#include "server/Service.h"

namespace BriskServer {

class SessionTable;
class World;

// The game servers' lobbies and the matches they start: waiting rooms of a
// sport, their players and, once started, the match host that relays what
// the players send, each within its session's relay budget. The host plays
// nothing of the game itself: a race's finish times are held against its
// own clock; another match's result is taken from the room master alone,
// and in a sport whose every client reports (tennis) only once every player
// still in reports the same end. A match also ends once all have left; a
// player dropped by the host (a flood, a closed stream) loses it to the team
// still in.
class GameHost
{
public:
    static const std::size_t kLongestText = 1024;
    static const std::size_t kMostStatistics = 64;
    // Results a player may send in one match; beyond, refused unread.
    static constexpr std::uint32_t kMostResults = 4;
    // What a relayed message adds to a receiver's output besides its body.
    static constexpr std::size_t kRelayOverhead = 72;

    GameHost(const CannedData& data, SessionTable& sessions, std::int64_t clockOffsetMs)
        : data(data)
        , sessions(sessions)
        , clockOffset(clockOffsetMs)
    {
    }

    // Requests under a game-server code of lobby.json.
    Replies HandleLobby(Session& session, const Request& request);
    // Requests under a match code.
    Replies HandleMatch(Session& session, const Request& request);
    // The keep-alives due by `now` (the local clock).
    Replies Tick(std::uint64_t now);
    // The session's stream closed: out of its lobby and room; a started
    // match ends for the others.
    Replies Forget(std::uint32_t sessionId);
    // No lobby member, no room (the fuzz target's fresh start).
    void Clear();

    // The synchronised clock the clients read from the clock server.
    std::uint64_t ServerClock() const;
    // The room of the session; 0 when none.
    std::uint32_t RoomOf(std::uint32_t sessionId) const;

private:
    struct Player
    {
        std::uint32_t sessionId = 0;
        MESSAGE::GameServerService::WaitingRoomPlayer info;
        bool entered = false;
        bool matchReady = false;
        bool left = false;
        std::uint16_t lag = 0;
        bool answeredKeepAlive = false;
        // Above the lobby's authorised ping at its last answer.
        bool lagging = false;
        std::uint32_t actionsSent = 0;
        // A race's finish time as the host judged it once its result came;
        // negative before.
        double raceSeconds = -1.0;
        // The end its last result reported, and how many it sent.
        std::uint32_t results = 0;
        bool reported = false;
        std::int32_t endReason = 0;
        std::uint32_t winningTeam = 0;
        // The room master's last result as it goes to the players, and how
        // long after the start it came.
        NET::Data resultBody;
        std::uint64_t resultSinceStartMs = 0;
    };
    struct Room
    {
        std::uint32_t id = 0;
        const LobbySport* sport = nullptr;
        MESSAGE::GameServerService::GameOptions options;
        bool hasPassword = false;
        std::string password;
        std::uint32_t master = 0;
        std::vector<Player> players;
        bool started = false;
        bool ended = false;
        bool keepingAlive = false;
        std::uint64_t nextKeepAlive = 0;
        // Server clock of the last keep-alive sent: an answer's round trip
        // starts there.
        std::uint64_t keepAliveDate = 0;
        // Server clock of the start the players were given: no result
        // before it.
        std::uint64_t startDate = 0;
        std::uint64_t nextLagReport = 0;
        std::map<std::uint32_t, NFW::Common::GameStatistics> statistics;
    };

    Replies Enter(Session& session, const Request& request);
    Replies Connect(Session& session, const Request& request);
    Replies List(const Request& request);
    Replies Create(Session& session, const Request& request);
    Replies Join(Session& session, const Request& request);
    Replies LeaveRoom(std::uint32_t sessionId, bool ended);
    Replies Start(Session& session);
    Replies RelayChat(Session& session, const Request& request, bool inMatch);

    Replies Entry(Session& session, Room& room, const Request& request);
    Replies Ready(Session& session, Room& room);
    Replies Result(Session& session, Room& room, const Request& request);
    // The room master's result once the reports it needs agree with it;
    // nothing before.
    Replies TakeAgreedResult(Room& room);
    // Relayed messages of `bytes` from the session, within its budget;
    // false, with the session's close in `replies`, once it is over it.
    bool WithinBudget(Session& session, std::size_t bytes, Replies& replies) const;
    // A race ends once every player still in it has finished: each finish
    // goes to the others as it comes.
    Replies RaceResult(Session& session, Room& room, const Request& request);
    // The ranking and the end once every racer still in has finished; nothing before.
    Replies EndRaceIfAllFinished(Room& room);
    // The time a race's result claims, against the time its result took
    // from the start date to come (`sinceStartMs`) less the racer's lag: the
    // claim when it could be true, else the host's own measure.
    double JudgeFinish(const Room& room, const Player& racer, double claimed, std::uint64_t sinceStartMs) const;
    void NoteLag(const Room& room, Player& player);
    void ReportLags(const Room& room) const;
    Replies EndMatch(Room& room, const NET::Data& result);
    Replies Abort(std::uint32_t sessionId, Room& room, const NET::Data* body);

    MESSAGE::GameServerService::AvatarInfo InfoOf(const Session& session) const;
    MESSAGE::GameServerService::GameDescription Describe(const Room& room) const;
    std::vector<MESSAGE::GameServerService::WaitingRoomPlayer> PlayersOf(const Room& room) const;
    Room* FindRoom(std::uint32_t id);
    Player* FindPlayer(Room& room, std::uint32_t sessionId);
    // To every player of the room but `except` (0: to all).
    Replies ToPlayers(const Room& room, std::uint32_t except, std::uint8_t type, const NET::Data& body,
                      const std::string& code) const;
    Replies RoomEvent(const Room& room, std::uint32_t except,
                      const MESSAGE::GameServerService::WaitingRoomEvent& event) const;

    const CannedData& data;
    SessionTable& sessions;
    std::int64_t clockOffset;
    // Lobby members: session id to its game-server code.
    std::map<std::uint32_t, std::string> lobbyOf;
    std::map<std::uint32_t, Room> rooms;
    std::map<std::uint32_t, std::uint32_t> roomOf;
    // The match code of the match each session was last in, once it ended or
    // the session left it: what the client had already sent then still comes.
    std::map<std::uint32_t, std::string> pastMatchOf;
    std::uint32_t nextRoomId = 1;
};

// The game servers' lobbies, under every game-server code of lobby.json.
class LobbyService : public Service
{
public:
    explicit LobbyService(GameHost& host) : host(host) {}
    std::string GetCode() const override { return "SSc"; }
    bool NeedsSelectedAvatar() const override { return true; }
    bool ServesCode(const std::string& code) const override;
    Replies Handle(Session& session, const Request& request) override { return host.HandleLobby(session, request); }

private:
    GameHost& host;
};

// The match host, under every match code; other requests under these codes
// are the monitoring service, not served.
class MatchService : public Service
{
public:
    // `world`, when given: a player who enters its match leaves the city's
    // zone, so that no one there sees it standing while it plays.
    explicit MatchService(GameHost& host, World* world = nullptr) : host(host), world(world) {}
    std::string GetCode() const override { return "MSc"; }
    bool NeedsSelectedAvatar() const override { return true; }
    bool ServesCode(const std::string& code) const override;
    Replies Handle(Session& session, const Request& request) override;

private:
    GameHost& host;
    World* world;
};

} // namespace BriskServer
