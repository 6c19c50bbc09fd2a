/*
 * Plays the server end of a match over loopback TCP. Handlers registered per code pass each packet
 * to OnMessage, which records the code and then echoes it, answers as the lobby, runs the ball
 * match or follows a fixed script for one client. Lobby and scripted replies go to the stream
 * heard from last, while a ball match keeps a player list and addresses each stream itself.
 * SetClock and StartBallMatch affect only messages handled after them.
 */
#include "library/dev/src/nfw/testing/MatchServerStub.h"

#include <utility>
#include <vector>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/nfw/KeepAliveMessages.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"

namespace NFWTEST {

// One instance serves one code and forwards the packet's entry to the stub, along with the session
// details a reply needs.
class StubHandler : public NET::MessageHandler
{
public:
    StubHandler(NET::NetworkInterface* owner, std::uint8_t code, MatchServerStub* stub)
        : NET::MessageHandler(owner, code, false)
        , stub(stub)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const NET::SessionLayer& session = message.GetSessionLayer();
        // Stored before OnMessage runs, because Answer reads it from there. A packet without a
        // correlator resets it to 0, so an earlier request's value is not reused.
        stub->lastCorrelator = session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
        const std::string service = session.HasFlag(NET::SessionLayer::kServiceCodeFlag) ? session.GetServiceCode() : "";
        // A packet without an entry is dropped and does not appear among the received codes.
        if (const NET::ApplicationLayer::Entry* const entry = message.GetEntry())
            stub->OnMessage(streamId, service, entry->first, entry->second);
    }

private:
    MatchServerStub* stub;
};

// Port 0 lets the system pick a free port. A code absent from the list below gets no StubHandler,
// so a new row in OnMessage needs its code added here as well.
MatchServerStub::MatchServerStub(ACE_Reactor* reactor)
    : server(reactor)
    , address(static_cast<u_short>(0), "127.0.0.1")
{
    avatar.name = "Stub";
    server.ListenTCP(address, 4, nullptr, nullptr);
    for (const std::uint8_t code : {69, 89, 65, 16, 219, 129, 239, 130, 131, 135, 143})
        server.AddMessageHandler(new StubHandler(&server, code, this));
}

MatchServerStub::~MatchServerStub()
{
    // Runs before the members are destroyed, so the streams close while the state the handlers
    // point to still exists.
    server.CloseAll();
}

void MatchServerStub::Send(std::uint8_t code, const std::string& body)
{
    // Stream 0 means no client has been heard from yet. After an abort the stub falls silent here,
    // though SendTo does not check this.
    if (clientStream == 0 || aborted)
        return;
    NET::Message message;
    message.GetApplicationLayer().AddMessage(code, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    server.PushMessageToStream(clientStream, message);
}

void MatchServerStub::Answer(std::uint8_t code, const NET::Data& body)
{
    if (clientStream == 0 || aborted)
        return;
    NET::Message message;
    message.GetApplicationLayer().AddMessage(code, body);
    // Ties the reply to the request handled last, so Answer belongs inside the handling of that
    // request.
    message.GetSessionLayer().SetCorrelator(lastCorrelator);
    server.PushResponseMessage(message, clientStream);
}

// Needs no earlier message and ignores the aborted flag; the ball match uses it to reach each
// player separately.
void MatchServerStub::SendTo(std::uint32_t stream, std::uint8_t code, const std::string& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(code, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    server.PushMessageToStream(stream, message);
}

void MatchServerStub::Send(std::uint8_t code, const NET::Data& body)
{
    if (clientStream == 0 || aborted)
        return;
    // The body is shared, not copied: the server encodes it as it is pushed.
    NET::Message message;
    message.GetApplicationLayer().AddMessage(code, body);
    server.PushMessageToStream(clientStream, message);
}

void MatchServerStub::OnLobbyMessage(std::uint8_t code, const std::string& body)
{
    using namespace MESSAGE::GameServerService;
    const NET::Data request(static_cast<unsigned int>(body.size()), body.data());
    switch (code) {
    case 129: {
        // The requested id is stored in the stub's avatar, so later lobby replies, such as the
        // room's player list, carry it too.
        GameServer::ReadRequestBody(request, avatar.id);
        // Two messages leave: the correlated reply first, then a plain push with the avatar.
        Answer(154, GameServer::RequestBody(0));
        Send(157, GameServer::RequestBody(0, avatar));
        break;
    }
    case 239: {
        GameServer::ReadRequestBody(request, avatar.id);
        EnterReply reply;
        reply.numberOfUsers = 1;
        reply.avatar = avatar;
        Answer(239, GameServer::RequestBody(0, reply));
        break;
    }
    case 130:
        Send(145, GameServer::RequestBody(2, std::int32_t(0), std::uint32_t(5), std::uint16_t(0), std::uint16_t(0)));
        break;
    case 131: {
        GameDescription game;
        GameServer::ReadRequestBody(request, game.id);
        std::vector<WaitingRoomPlayer> players(1);
        // Fills only the AvatarInfo part of the single player; the remaining fields keep their
        // defaults.
        static_cast<AvatarInfo&>(players[0]) = avatar;
        Send(147, GameServer::RequestBody(4, std::int32_t(0), game, players));
        break;
    }
    case 135:
        Send(151, GameServer::RequestBody(0, std::int32_t(0)));
        Send(146, GameServer::RequestBody(0, kMatchServiceCode[0], kMatchServiceCode[1], kMatchServiceCode[2],
                                          std::uint32_t(1)));
        break;
    default:
        break;
    }
}

void MatchServerStub::SendKeepAlive(std::uint16_t lagEstimation)
{
    NFW::Common::KeepAliveMessage keepAlive;
    // A fixed date: a client that returns it unchanged adds a 1 to keepAliveAnswers.
    keepAlive.sentDate = 1;
    keepAlive.lagEstimation = lagEstimation;
    const NET::Data body = NFW::Common::WriteKeepAlive(keepAlive);
    Send(NFW::Client::kKeepAliveMessage, std::string(body.GetBytes(), body.GetSize()));
}

// The lead is added to the clock's value when the match start is worked out. An empty function
// brings back the fixed times.
void MatchServerStub::SetClock(std::function<std::uint64_t()> now, std::uint64_t leadMs)
{
    clock = std::move(now);
    startLead = leadMs;
}

// Forgets the players and the relay count of a previous match; the clock and its lead stay.
void MatchServerStub::StartBallMatch(std::size_t count, const std::string& startLoadBody)
{
    ballMatch = true;
    expectedPlayers = count;
    startLoad = startLoadBody;
    players.clear();
    relayedActions = 0;
}

// The pointer goes into the vector, so it is valid only until the next player is added. It also
// finds players who have left.
MatchServerStub::Player* MatchServerStub::FindPlayer(std::uint32_t streamId)
{
    for (Player& player : players)
        if (player.stream == streamId)
            return &player;
    return nullptr;
}

void MatchServerStub::SendToPlayers(std::uint8_t code, const std::string& body)
{
    for (const Player& player : players)
        if (!player.left)
            SendTo(player.stream, code, body);
}

void MatchServerStub::SendIngameStatus(const std::string& body)
{
    SendToPlayers(NFW::Client::kIngameStatusMessage, body);
}

void MatchServerStub::SendGameFinished()
{
    SendToPlayers(NFW::Client::kGameFinishedMessage, BodyBuilder().U32(0).Bytes());
}

// True means the message is dealt with, even if it was ignored; false sends it on to the scripted
// rows, as happens with keep-alives.
bool MatchServerStub::OnBallMatchMessage(std::uint32_t streamId, std::uint8_t code, const std::string& body)
{
    Player* const player = FindPlayer(streamId);
    switch (code) {
    case NFW::Client::kEntryMessage: {
        // A second Entry on a stream, or one beyond the expected count, is swallowed without a
        // reply.
        if (player || players.size() >= expectedPlayers)
            return true;
        NFW::Common::EntryBody entry;
        try {
            NFW::Common::ReadEntry(Packet({{code, NET::Data(static_cast<unsigned int>(body.size()), body.data())}}),
                                   0, entry);
        } catch (const std::exception&) {
            // An undecodable Entry takes no place in the match.
            return true;
        }
        Player joined;
        joined.stream = streamId;
        joined.avatarId = entry.avatarId;
        players.push_back(joined);
        SendTo(streamId, NFW::Client::kStartLoadMessage, startLoad);
        return true;
    }
    case NFW::Client::kReadyMessage: {
        if (!player || player->left)
            return true;
        player->ready = true;
        // The start waits until all places are taken and each player is ready. With two expected,
        // the first Ready gets no answer and the second sets off both players.
        if (players.size() < expectedPlayers)
            return true;
        for (const Player& each : players)
            if (!each.ready)
                return true;
        // Computed once before the loop, so all players get the same instant: a clock at 10000
        // with a lead of 3000 gives 13000.
        const std::uint64_t start = clock ? clock() + startLead : 123456;
        const auto count = static_cast<std::uint32_t>(players.size());
        for (const Player& each : players) {
            // Five U32 values end at byte 20, so the U64 is padded to 24 and the body is 32 bytes.
            // The start body below needs no padding: 8 + 8 = 16.
            SendTo(each.stream, NFW::Client::kStartingStatusMessage,
                   BodyBuilder().U32(0).U32(count).U32(count).U32(0).U32(0).U64(start).Bytes());
            SendTo(each.stream, NFW::Client::kStartMessage, BodyBuilder().U32(0).U32(each.avatarId).U64(start).Bytes());
        }
        return true;
    }
    case NFW::Client::kActionMessage:
        if (!player || player->left)
            return true;
        for (const Player& other : players) {
            if (&other != player && !other.left) {
                SendTo(other.stream, NFW::Client::kActionMessage, body);
                // Counts copies and not actions: one action among three present players adds 2.
                ++relayedActions;
            }
        }
        return true;
    case NFW::Client::kAbortMessage:
        if (player)
            player->left = true;
        return true;
    default:
        return false;
    }
}

void MatchServerStub::OnMessage(std::uint32_t streamId, const std::string& service, std::uint8_t code,
                                const NET::Data& data)
{
    clientStream = streamId;
    // Recorded before the abort check, so codes arriving after an abort are still listed.
    received.push_back(code);
    if (aborted)
        return;
    // An echoed Action goes back as it came; only the other rows read the text.
    const bool echo = code == NFW::Client::kActionMessage && !ballMatch
                      && (service.empty() || service == kMatchServiceCode);
    if (echo) {
        Send(code, data);
        return;
    }
    // A string must not be built from a null pointer, even with length 0.
    const std::string body(data.GetBytes() ? data.GetBytes() : "", data.GetSize());
    // Another service's code is the lobby's; the lobby ignores what is not
    // its own (the avatar service's activity shares the Action's code).
    if (!service.empty() && service != kMatchServiceCode) {
        OnLobbyMessage(code, body);
        return;
    }
    if (ballMatch && OnBallMatchMessage(streamId, code, body))
        return;
    switch (code) {
    case NFW::Client::kEntryMessage:
        Send(NFW::Client::kStartLoadMessage, BodyBuilder().U32(0).U32(1).Bytes());
        break;
    case NFW::Client::kReadyMessage: {
        const std::uint64_t start = clock ? clock() + startLead : 0;
        // With a clock both bodies carry the same start. Without one they differ, 5000 here and
        // 123456 below, so a value read back shows which message it came from.
        Send(NFW::Client::kStartingStatusMessage,
             BodyBuilder().U32(0).U32(2).U32(2).U32(0).U32(0).U64(clock ? start : 5000).Bytes());
        Send(NFW::Client::kStartMessage, BodyBuilder().U32(0).U32(3).U64(clock ? start : 123456).Bytes());
        break;
    }
    case NFW::Client::kKeepAliveMessage: {
        NFW::Common::KeepAliveMessage answer;
        NFW::Common::ReadKeepAlive(NET::Data(static_cast<unsigned int>(body.size()), body.data()), answer);
        keepAliveAnswers.push_back(answer.sentDate);
        break;
    }
    case NFW::Client::kAbortMessage:
        // Reached only outside a ball match, where an abort marks one player instead.
        aborted = true;
        break;
    default:
        // Lobby codes sent without a service code end up here.
        OnLobbyMessage(code, body);
        break;
    }
}

// Opens nothing yet. The interface is kept by reference and must outlive this client.
TcpMatchClient::TcpMatchClient(NET::ClientNetworkInterface& connection, const ACE_INET_Addr& server)
    : connection(connection)
    , server(server)
{
}

TcpMatchClient::~TcpMatchClient()
{
    // While the interface, which the caller owns, is still there.
    UnregisterMessageHandlers();
}

void TcpMatchClient::InitializeConnection()
{
    // Connects only when the client asks for it; the result is the stream the client is bound to.
    SetConnection(&connection, connection.ConnectTCP(server, false, nullptr, 2000));
}

} // namespace NFWTEST
