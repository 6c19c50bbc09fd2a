#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/ServerNetworkInterface.h"
#include "library/dev/src/nfw/Client.h"

namespace NET {
class ClientNetworkInterface;
}

class ACE_Reactor;

namespace NFWTEST {

// A match server on 127.0.0.1 at a port the system chooses, answering from a
// table: Entry (69) → start-load (230); Ready (89) → StartingStatus (58) and
// Start (83); an Action (65) is echoed. Keep-alives (16) go out when asked
// and the client's answers are kept. After the client's Abort (219) it
// answers nothing more. It also stands in for the game server's lobby:
// Connect (129) → Connected (154, answering its correlator) and the avatar's
// information (157); Enter (239) → its reply; CreateGame (130) →
// CreateGameResult (145: 0, game 5); JoinGame (131) → JoinGameResult (147:
// 0, that game, the avatar as its player); StartGame (135) → StartGameResult
// (151: 0) and GameReady (146: "MSd", 1); ReturnedFromGame (143) → nothing.
// Messages under another service's code go to the lobby rows, which ignore
// what they do not know. Its handlers are queued: Pump drains them.
// StartBallMatch turns the match rows into those of a match of several
// clients, each on a stream of its own (below).
class MatchServerStub
{
public:
    // The match server's code that GameReady names. The match rows answer
    // messages under it or under none; any other code is the lobby's.
    static constexpr char kMatchServiceCode[] = "MSd";

    explicit MatchServerStub(ACE_Reactor* reactor);
    ~MatchServerStub();
    MatchServerStub(const MatchServerStub&) = delete;
    MatchServerStub& operator=(const MatchServerStub&) = delete;

    const ACE_INET_Addr& GetAddress() const { return address; }
    // The stream of the last client heard from; 0 before.
    std::uint32_t GetClientStream() const { return clientStream; }
    void HandleQueuedMessages() { server.HandleQueuedMessages(); }
    // A keep-alive to the client carrying that lag estimation.
    void SendKeepAlive(std::uint16_t lagEstimation);
    // The server's clock (ms): once set, StartingStatus and Start name a
    // start `leadMs` after its time instead of the fixed dates 5000 and
    // 123456, so a client on a synchronised clock takes the status as on time.
    void SetClock(std::function<std::uint64_t()> now, std::uint64_t leadMs);

    // One client of a ball match, by the order of its Entry.
    struct Player
    {
        std::uint32_t stream = 0;
        std::uint32_t avatarId = 0;
        bool ready = false;
        bool left = false;
    };
    // From now on a ball match of `players` clients: each Entry (69) is
    // answered to its client with this start-load body (230); once every
    // player is Ready (89), each gets StartingStatus (58) and Start (83)
    // naming its own avatar and the one start date; an Action (65) goes to
    // the other players, not back; an Abort (219) ends that player's part.
    // Entries past `players` get nothing.
    void StartBallMatch(std::size_t players, const std::string& startLoadBody);
    const std::vector<Player>& GetPlayers() const { return players; }
    // The host's later messages to every player still there: an in-game
    // status (128) with this body, the end of the game (33).
    void SendIngameStatus(const std::string& body);
    void SendGameFinished();
    // Actions passed from one player to the others.
    std::size_t relayedActions = 0;

    // --- Race rows: messages a test queues for the client ---
    // A message of that code and body to the last client heard from
    // (nothing before one was heard): Start, StartLoad, Action, Result,
    // GameFinished or in-game status bodies of a race module's own.
    void SendToClient(std::uint8_t code, const NET::Data& body) { Send(code, body); }
    // --- end of the race rows ---

    // Codes received, in order.
    std::vector<std::uint8_t> received;
    // sentDate of each keep-alive answer.
    std::vector<std::uint64_t> keepAliveAnswers;
    bool aborted = false;
    // The avatar the lobby's requests named; its name is the stub's.
    MESSAGE::GameServerService::AvatarInfo avatar;

private:
    friend class StubHandler;
    // `service`: the message's service code, empty without one.
    void OnMessage(std::uint32_t streamId, const std::string& service, std::uint8_t code, const NET::Data& body);
    void OnLobbyMessage(std::uint8_t code, const std::string& body);
    void Send(std::uint8_t code, const std::string& body);
    void Send(std::uint8_t code, const NET::Data& body);
    void SendTo(std::uint32_t stream, std::uint8_t code, const std::string& body);
    // The ball match's rows; false when the code is not one of them.
    bool OnBallMatchMessage(std::uint32_t streamId, std::uint8_t code, const std::string& body);
    Player* FindPlayer(std::uint32_t streamId);
    void SendToPlayers(std::uint8_t code, const std::string& body);
    // An answer to the request just read, under its correlator.
    void Answer(std::uint8_t code, const NET::Data& body);

    std::uint32_t lastCorrelator = 0;
    std::function<std::uint64_t()> clock;
    std::uint64_t startLead = 0;
    bool ballMatch = false;
    std::size_t expectedPlayers = 0;
    std::string startLoad;
    std::vector<Player> players;

    NET::ServerNetworkInterface server;
    ACE_INET_Addr address;
    std::uint32_t clientStream = 0;
};

// A match client on a TCP stream of the given interface to the server.
class TcpMatchClient : public NFW::Client::Client
{
public:
    TcpMatchClient(NET::ClientNetworkInterface& connection, const ACE_INET_Addr& server);
    ~TcpMatchClient() override;
    bool HasHeaderExtension() override { return false; }
    std::string GetHeaderExtension() override { return std::string(3, '\0'); }
    void InitializeConnection() override;

private:
    NET::ClientNetworkInterface& connection;
    ACE_INET_Addr server;
};

} // namespace NFWTEST
