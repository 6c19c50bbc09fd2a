/*
 * Runs the sports' waiting rooms and the matches that grow out of them, relaying between players
 * rather than simulating play. HandleLobby serves the lobby codes and fills rooms and roomOf;
 * Start turns a room into a match, after which HandleMatch takes its players' messages under the
 * match code. Entry must come before Ready, and the last Ready fixes the start date that results
 * are measured against. Tick sends the keep-alives, and EndMatch erases the room. Methods return
 * the messages to send, and Forget clears a closed session from the maps.
 */
#include "server/GameHost.h"

#include <algorithm>

#include <cryptopp/misc.h>
#include <cryptopp/sha.h>

#include "racqel/src/common/MatchResult.h"
#include "library/dev/src/gameserver/LobbyMessages.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/nfw/AvatarCharacteristics.h"
#include "library/dev/src/nfw/KeepAliveMessages.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "server/ServerLog.h"
#include "server/Session.h"
#include "server/StartLoadWriters.h"
#include "server/ZoneServices.h"

namespace BriskServer {

namespace {

namespace GS = MESSAGE::GameServerService;
namespace L = GameServer::Lobby;
using GameServer::ReadRequestBody;
using GameServer::RequestBody;

// The same number serves chat under lobby codes and under match codes; RelayChat's inMatch tells
// the two apart.
const std::uint8_t kLobbyChatLine = 99;

// Creation and join results the stand-in gives.
const std::int32_t kAlreadyInWaitingRoom = 35;
// Create also gives this when the sport has all the rooms it may have and when one of the texts is
// too long.
const std::int32_t kSportClosed = 39;
const std::int32_t kWrongPassword = 66;
const std::int32_t kGameFull = 67;
const std::int32_t kGameStarted = 69;
// Join also gives this to a spectator, to a session already in a room and for a game of another
// sport.
const std::int32_t kUnknownGame = 70;
// Start also gives this to a session in no room and for a game that has already started.
const std::int32_t kNotRoomMaster = 97;
const std::int32_t kPlayerNotReady = 98;

// Checks the shape only: with first 'S', "SSt" passes while "MSt", "SST" and "SStx" do not.
// Whether a sport with that code exists is a separate question.
bool IsCode(const std::string& code, char first)
{
    return code.size() == 3 && code[0] == first && code[1] == 'S' && code[2] >= 'a' && code[2] <= 'z';
}

// An event to a stream, never under the request's correlator.
// Bodies that carry a game's options are written at the version whose
// options hold every field the client reads (the real-money stake from 5,
// the fixed level from 6); older ones make the client log an ERROR.
constexpr unsigned int kGameRecordsVersion = 6;

Reply EventTo(std::uint32_t streamId, std::uint8_t type, const NET::Data& body, const std::string& code)
{
    Reply reply;
    reply.type = type;
    reply.body = body;
    reply.streamId = streamId;
    reply.serviceCode = code;
    reply.uncorrelated = true;
    return reply;
}

// The answer on the request's stream, under its correlator when it has one.
Reply Answer(std::uint8_t type, const NET::Data& body)
{
    Reply reply;
    reply.type = type;
    reply.body = body;
    return reply;
}

// Equal texts in a time that does not depend on where they differ, nor
// on their lengths beyond the digest.
bool SamePassword(const std::string& given, const std::string& kept)
{
    // One hash object serves both texts because CalculateDigest leaves it restarted. The digests
    // have one fixed size, so the comparison covers the same number of bytes for any pair of
    // passwords.
    CryptoPP::SHA256 hash;
    CryptoPP::byte a[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::byte b[CryptoPP::SHA256::DIGESTSIZE];
    hash.CalculateDigest(a, reinterpret_cast<const CryptoPP::byte*>(given.data()), given.size());
    hash.CalculateDigest(b, reinterpret_cast<const CryptoPP::byte*>(kept.data()), kept.size());
    return CryptoPP::VerifyBufsEqual(a, b, sizeof(a));
}

NET::Data Payload(const Request& request)
{
    return request.body;
}

// Sports whose every client sends the match's end, not only the room
// master's: the host, which cannot score their play from the relayed
// events, takes a result only when the reports agree.
bool EveryClientReports(const std::string& writer)
{
    return writer == "tennis";
}

} // namespace

// Takes any code of the lobby shape, even one no sport has; HandleLobby then looks the sport up
// and logs the miss.
bool LobbyService::ServesCode(const std::string& code) const
{
    return IsCode(code, 'S');
}

bool MatchService::ServesCode(const std::string& code) const
{
    return IsCode(code, 'M');
}

Replies MatchService::Handle(Session& session, const Request& request)
{
    Replies replies = host.HandleMatch(session, request);
    // Without a world there is no zone to leave, and the host's replies are the whole answer.
    if (!world || request.type != NFW::Client::kEntryMessage)
        return replies;
    // The entry taken (its start-load comes back): the player is in the
    // match now, the city's others hear of its exit. It spawns again when
    // back from the sport.
    const bool entered = std::any_of(replies.begin(), replies.end(), [&session](const Reply& reply) {
        return reply.streamId == session.id && reply.type == NFW::Client::kStartLoadMessage;
    });
    // A refused entry returns no start-load, so that player stays visible in its zone.
    if (entered) {
        const Replies left = world->Leave(session.id);
        replies.insert(replies.end(), left.begin(), left.end());
    }
    return replies;
}

// The clock for dates that clients see or that are compared with such dates. Timers inside the
// host, such as nextKeepAlive, use NET::GetTime() without the offset, and the two must not be
// mixed.
std::uint64_t GameHost::ServerClock() const
{
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(NET::GetTime()) + clockOffset);
}

// 0 means no room. Ids are handed out from 1, so the result can go straight into FindRoom, which
// then gives null.
std::uint32_t GameHost::RoomOf(std::uint32_t sessionId) const
{
    const auto found = roomOf.find(sessionId);
    return found == roomOf.end() ? 0 : found->second;
}

void GameHost::Clear()
{
    lobbyOf.clear();
    rooms.clear();
    roomOf.clear();
    pastMatchOf.clear();
    nextRoomId = 1;
}

// The pointer is good only until the room is erased, which LeaveRoom does for the last player and
// EndMatch does for everyone.
GameHost::Room* GameHost::FindRoom(std::uint32_t id)
{
    const auto found = rooms.find(id);
    return found == rooms.end() ? nullptr : &found->second;
}

// Points into the room's own list, so adding or removing players may leave it pointing at another
// player or at nothing.
GameHost::Player* GameHost::FindPlayer(Room& room, std::uint32_t sessionId)
{
    for (Player& player : room.players)
        if (player.sessionId == sessionId)
            return &player;
    return nullptr;
}

GS::AvatarInfo GameHost::InfoOf(const Session& session) const
{
    GS::AvatarInfo info;
    info.id = session.avatar;
    // An avatar without a canned record still gets its id; the other fields keep their defaults.
    if (const CannedAvatar* const avatar = data.FindAvatar(session.avatar)) {
        info.name = avatar->characteristics.name;
        info.sportLevel = avatar->characteristics.level;
        info.sportProgression = avatar->characteristics.levelProgression;
        info.sportRankingPoints = avatar->characteristics.rankingPoints;
    }
    return info;
}

std::vector<GS::WaitingRoomPlayer> GameHost::PlayersOf(const Room& room) const
{
    std::vector<GS::WaitingRoomPlayer> players;
    for (const Player& player : room.players)
        players.push_back(player.info);
    return players;
}

GS::GameDescription GameHost::Describe(const Room& room) const
{
    GS::GameDescription game;
    game.options = room.options;
    game.id = room.id;
    game.state.state = room.started ? GS::GameStateKind::Playing : GS::GameStateKind::WaitingRoom;
    // The room stores its master as a session id, while clients are shown a player, hence the
    // search.
    for (const Player& player : room.players)
        if (player.sessionId == room.master)
            game.state.owner = player.info;
    game.state.numberOfPlayers = static_cast<std::uint32_t>(room.players.size());
    // The flag only: the password itself never leaves the room.
    game.state.passwordRequired = room.hasPassword;
    return game;
}

// Players who left a running match stay in the list with `left` set, so they are filtered out
// here. Callers pass 0 as `except` when nobody is to be left out, which means the player who
// caused an event receives it too.
Replies GameHost::ToPlayers(const Room& room, std::uint32_t except, std::uint8_t type, const NET::Data& body,
                            const std::string& code) const
{
    Replies replies;
    for (const Player& player : room.players)
        if (player.sessionId != except && !player.left)
            replies.push_back(EventTo(player.sessionId, type, body, code));
    return replies;
}

// Waiting-room events travel under the sport's lobby code, not its match code. The room id is
// filled in here, so callers set only the fields that belong to their kind of event.
Replies GameHost::RoomEvent(const Room& room, std::uint32_t except, const GS::WaitingRoomEvent& event) const
{
    GS::WaitingRoomEvent withRoom = event;
    withRoom.waitingRoomId = room.id;
    return ToPlayers(room, except, L::kUpdateWaitingRoom, RequestBody(1, withRoom), room.sport->code);
}

Replies GameHost::HandleLobby(Session& session, const Request& request)
{
    if (session.relay.IsExceeded())
        return {};
    // The cases below rely on this check: Create looks the sport up again and uses it without
    // testing for null.
    const LobbySport* const sport = data.lobby.FindByCode(request.serviceCode);
    if (!sport) {
        SYS_LOG_INFO(GetLogger(), "GameHost", "not served: %s command %u", DescribeCode(request.serviceCode).c_str(),
                     unsigned(request.type));
        return {};
    }
    switch (request.type) {
    case L::kEnter:
        return Enter(session, request);
    case L::kConnect:
        return Connect(session, request);
    case L::kListGames:
        return List(request);
    case L::kCreateGame:
        return Create(session, request);
    case L::kJoinGame:
        return Join(session, request);
    case L::kPlayerReady: {
        bool ready = false;
        ReadRequestBody(request.body, ready);
        Room* const room = FindRoom(RoomOf(session.id));
        Player* const player = room ? FindPlayer(*room, session.id) : nullptr;
        if (!player || room->started) {
            SYS_LOG_WARN(GetLogger(), "GameHost", "ready from stream %u refused: in no waiting room", session.id);
            return {};
        }
        player->info.ready = ready;
        GS::WaitingRoomEvent event;
        event.kind = GS::WaitingRoomEvent::kAvatarReady;
        event.avatarId = session.avatar;
        event.ready = ready;
        // The sender is told as well, so its own ready mark comes back to it as an event.
        return RoomEvent(*room, 0, event);
    }
    case L::kChangeTeam: {
        std::int32_t kind = 0;
        std::uint8_t team = 0;
        std::uint8_t position = 0;
        ReadRequestBody(request.body, kind, team, position);
        Room* const room = FindRoom(RoomOf(session.id));
        Player* const player = room ? FindPlayer(*room, session.id) : nullptr;
        // The kind chooses which of the two numbers counts: 0 takes the team, 1 the position. The
        // other is read and ignored, and any further kind is refused before the player is changed.
        if (!player || room->started || (kind != 0 && kind != 1)) {
            SYS_LOG_WARN(GetLogger(), "GameHost", "team change from stream %u refused", session.id);
            return {};
        }
        GS::WaitingRoomEvent event;
        event.avatarId = session.avatar;
        if (kind == 0) {
            event.kind = GS::WaitingRoomEvent::kTeamChanged;
            event.team = team;
            player->info.team = team;
        } else {
            event.kind = GS::WaitingRoomEvent::kPositionChanged;
            event.position = position;
            player->info.position = position;
        }
        return RoomEvent(*room, 0, event);
    }
    case L::kLeaveGame:
        return LeaveRoom(session.id, false);
    case L::kStartGame:
        return Start(session);
    case L::kLeave: {
        // Leaves the room first, so the players who stay hear of it; without a room this gives an
        // empty list and only the answer below goes out.
        Replies replies = LeaveRoom(session.id, false);
        lobbyOf.erase(session.id);
        replies.push_back(Answer(L::kLeave, NET::Data()));
        return replies;
    }
    case L::kDisconnect:
    case L::kReturnedFromGame:
        SYS_LOG_INFO(GetLogger(), "GameHost", "%s command %u from stream %u noted", sport->code.c_str(),
                     unsigned(request.type), session.id);
        return {};
    case L::kCancelReservation: {
        std::uint32_t number = 0;
        ReadRequestBody(request.body, number);
        return {Answer(L::kReply, RequestBody(0, std::uint32_t(0)))};
    }
    case L::kGetSelectedTeamId: {
        std::uint32_t number = 0;
        ReadRequestBody(request.body, number);
        Room* const room = FindRoom(RoomOf(session.id));
        Player* const player = room ? FindPlayer(*room, session.id) : nullptr;
        // Outside a room the answer is team 0; Create and Join hand out teams from 1.
        return {Answer(L::kGetSelectedTeamId, RequestBody(0, std::uint32_t(player ? player->info.team : 0)))};
    }
    case L::kSearchGame:
        // No instant match: the search finds nothing.
        return {Answer(L::kNoResult, NET::Data())};
    case kLobbyChatLine:
        return RelayChat(session, request, false);
    default:
        SYS_LOG_INFO(GetLogger(), "GameHost", "not served: %s command %u", sport->code.c_str(), unsigned(request.type));
        return {};
    }
}

Replies GameHost::Enter(Session& session, const Request& request)
{
    std::uint32_t avatarId = 0;
    ReadRequestBody(request.body, avatarId);
    // Set before counting, so the number of users includes the one entering. The map holds one
    // lobby per session: entering twice counts once, and entering another sport's lobby leaves the
    // first.
    lobbyOf[session.id] = request.serviceCode;
    GS::EnterReply reply;
    for (const auto& member : lobbyOf)
        if (member.second == request.serviceCode)
            ++reply.numberOfUsers;
    // Described from the session's own avatar; the id in the request does not influence the reply.
    reply.avatar = InfoOf(session);
    return {Answer(L::kEnter, RequestBody(0, reply))};
}

Replies GameHost::Connect(Session& session, const Request& request)
{
    std::uint32_t avatarId = 0;
    ReadRequestBody(request.body, avatarId);
    lobbyOf[session.id] = request.serviceCode;
    std::uint32_t users = 0;
    for (const auto& member : lobbyOf)
        if (member.second == request.serviceCode)
            ++users;
    Replies replies;
    // Only this first reply answers the request under its correlator. The avatar information and
    // the user count that follow are marked as events, so they are not taken for further answers
    // to it.
    replies.push_back(Answer(L::kConnected, RequestBody(0)));
    Reply info = Answer(L::kAvatarInformation, RequestBody(0, InfoOf(session)));
    info.uncorrelated = true;
    replies.push_back(info);
    Reply count = Answer(L::kNumberOfUsers, RequestBody(0, users));
    count.uncorrelated = true;
    replies.push_back(count);
    return replies;
}

Replies GameHost::List(const Request& request)
{
    std::int32_t matchType = 0;
    ReadRequestBody(request.body, matchType);
    std::vector<GS::GameDescription> games;
    // Started games are left out because Join would refuse them. The match type is read from the
    // body but does not narrow the list.
    for (const auto& entry : rooms)
        if (entry.second.sport->code == request.serviceCode && !entry.second.started)
            games.push_back(Describe(entry.second));
    return {Answer(L::kGameList, RequestBody(kGameRecordsVersion, games))};
}

Replies GameHost::Create(Session& session, const Request& request)
{
    GS::CreateGameMessage message;
    ReadRequestBody(request.body, message);
    const LobbySport& sport = *data.lobby.FindByCode(request.serviceCode);
    // Refusals come before anything is stored, so a refused creation leaves no room behind and
    // uses up no room id.
    auto refuse = [](std::int32_t result) { return Replies{Answer(L::kCreateGameResult, RequestBody(2, result))}; };
    if (sport.writer.empty()) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "game refused for %s: no start-load writer", sport.name.c_str());
        return refuse(kSportClosed);
    }
    if (RoomOf(session.id) != 0) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "game refused for stream %u: already in a waiting room", session.id);
        return refuse(kAlreadyInWaitingRoom);
    }
    std::uint32_t ofSport = 0;
    // Rooms point to their sport's canned entry, so comparing addresses is enough. Rooms whose
    // match is running count as well, until EndMatch erases them.
    for (const auto& entry : rooms)
        ofSport += entry.second.sport == &sport ? 1 : 0;
    if (ofSport >= data.lobby.roomsPerSport) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "game refused for %s: %u rooms already", sport.name.c_str(), ofSport);
        return refuse(kSportClosed);
    }
    if (message.options.name.size() > kLongestText || message.options.map.size() > kLongestText ||
        (message.password && message.password->size() > kLongestText)) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "game refused for stream %u: a text above %zu bytes", session.id,
                     kLongestText);
        return refuse(kSportClosed);
    }
    Room room;
    room.id = nextRoomId++;
    room.sport = &sport;
    room.options = message.options;
    // The creator takes one place, so a limit of 0 is raised to 1. Nobody else can join in either
    // case, but the room is no longer described as smaller than its own player count.
    room.options.maxPlayers = std::max<std::uint32_t>(room.options.maxPlayers, 1);
    // An empty password counts as none, so such a room is not announced as protected.
    room.hasPassword = message.password && !message.password->empty();
    if (room.hasPassword)
        room.password = *message.password;
    room.master = session.id;
    Player creator;
    creator.sessionId = session.id;
    // Assigns only the avatar part of the player's record; ready, team and position belong to the
    // derived record and keep their own values.
    static_cast<GS::AvatarInfo&>(creator.info) = InfoOf(session);
    creator.info.team = 1;
    creator.info.position = 0;
    room.players.push_back(creator);
    const std::uint32_t id = room.id;
    // The map holds a copy from here on. Later changes must go through rooms[id], since the local
    // `room` is no longer the one other methods see.
    rooms[id] = room;
    roomOf[session.id] = id;
    lobbyOf[session.id] = request.serviceCode;
    SYS_LOG_INFO(GetLogger(), "GameHost", "game %u created for %s", id, sport.name.c_str());
    Replies replies;
    replies.push_back(Answer(L::kCreateGameResult, RequestBody(2, std::int32_t(0), id, std::uint16_t(1), std::uint16_t(0))));
    GS::WaitingRoomEvent joined;
    joined.kind = GS::WaitingRoomEvent::kAvatarJoined;
    joined.player = creator.info;
    // The creator is the only player, so this tells it of its own arrival, after the creation
    // result.
    const Replies event = RoomEvent(rooms[id], 0, joined);
    replies.insert(replies.end(), event.begin(), event.end());
    return replies;
}

Replies GameHost::Join(Session& session, const Request& request)
{
    std::uint32_t gameId = 0;
    std::string password;
    bool spectator = false;
    std::int32_t matchType = 0;
    bool flag = false;
    ReadRequestBody(request.body, gameId, password, spectator, matchType, flag);
    // The refusals below are made before the room or the maps change. The client learns only the
    // number, while `why` goes to the log, where the cases that share kUnknownGame can be told
    // apart.
    auto refuse = [&](std::int32_t result, const char* why) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "join of game %u refused for stream %u: %s", gameId, session.id, why);
        return Replies{Answer(L::kJoinGameResult, RequestBody(kGameRecordsVersion, result))};
    };
    Room* const room = FindRoom(gameId);
    if (!room || room->sport->code != request.serviceCode || spectator)
        return refuse(kUnknownGame, "unknown game");
    if (RoomOf(session.id) != 0)
        return refuse(kUnknownGame, "already in a waiting room");
    if (room->started)
        return refuse(kGameStarted, "started");
    // Tested before the number of places, so a caller without the password is not told whether the
    // room is full.
    if (room->hasPassword && !SamePassword(password, room->password))
        return refuse(kWrongPassword, "wrong password");
    if (room->players.size() >= room->options.maxPlayers)
        return refuse(kGameFull, "full");
    Player joiner;
    joiner.sessionId = session.id;
    static_cast<GS::AvatarInfo&>(joiner.info) = InfoOf(session);
    // Players are dealt to the teams in turn. With 2 teams and 3 players present, index 3 gives
    // team 3 % 2 + 1 = 2 and position 3 / 2 = 1. At least one team is assumed, because both
    // operations divide by the number.
    const std::uint32_t teams = std::max<std::uint32_t>(room->options.numberOfTeams, 1);
    const std::uint32_t index = static_cast<std::uint32_t>(room->players.size());
    joiner.info.team = static_cast<std::uint16_t>(index % teams + 1);
    joiner.info.position = static_cast<std::uint16_t>(index / teams);
    GS::WaitingRoomEvent joined;
    joined.kind = GS::WaitingRoomEvent::kAvatarJoined;
    joined.player = joiner.info;
    // Built before the joiner is added, so only those already in the room receive it; the joiner
    // gets the whole list in its own result.
    Replies replies = RoomEvent(*room, 0, joined);
    room->players.push_back(joiner);
    roomOf[session.id] = room->id;
    lobbyOf[session.id] = request.serviceCode;
    // Written after the joiner was added, so the description and the list include it. It is put
    // first, ahead of the events to the others.
    replies.insert(replies.begin(), Answer(L::kJoinGameResult, RequestBody(kGameRecordsVersion, std::int32_t(0), Describe(*room), PlayersOf(*room))));
    return replies;
}

// Takes a player out of the room's list altogether, unlike Abort, which keeps the entry and only
// marks it. With `ended` set the others are not told of the departure, but a new master is still
// announced.
Replies GameHost::LeaveRoom(std::uint32_t sessionId, bool ended)
{
    Room* const room = FindRoom(RoomOf(sessionId));
    // Erased before the room is tested, so a session without a room simply ends up with no
    // replies.
    roomOf.erase(sessionId);
    if (!room)
        return {};
    Replies replies;
    Player* const leaving = FindPlayer(*room, sessionId);
    // Copied now, because the removal below moves the list's elements and `leaving` no longer
    // points to this player afterwards.
    const std::uint32_t avatarId = leaving ? leaving->info.id : 0;
    room->players.erase(std::remove_if(room->players.begin(), room->players.end(),
                                       [sessionId](const Player& p) { return p.sessionId == sessionId; }),
                        room->players.end());
    // Nobody remains to be told, and an empty room would go on counting against the sport's limit.
    if (room->players.empty()) {
        rooms.erase(room->id);
        return replies;
    }
    if (!ended) {
        GS::WaitingRoomEvent left;
        left.kind = GS::WaitingRoomEvent::kAvatarLeft;
        left.avatarId = avatarId;
        // The leaver is already out of the list, so the event reaches only those who stay.
        replies = RoomEvent(*room, 0, left);
    }
    if (room->master == sessionId) {
        // The room passes to the player who has been in it longest, since joiners are added at the
        // end. The list cannot be empty here.
        room->master = room->players.front().sessionId;
        GS::WaitingRoomEvent master;
        master.kind = GS::WaitingRoomEvent::kNewRoomMaster;
        master.avatarId = room->players.front().info.id;
        const Replies event = RoomEvent(*room, 0, master);
        replies.insert(replies.end(), event.begin(), event.end());
    }
    return replies;
}

Replies GameHost::Start(Session& session)
{
    Room* const room = FindRoom(RoomOf(session.id));
    auto refuse = [](std::int32_t result) { return Replies{Answer(L::kStartGameResult, RequestBody(0, result))}; };
    if (!room || room->master != session.id || room->started)
        return refuse(kNotRoomMaster);
    // The master is not exempt: its own ready mark is needed too, even when it is alone in the
    // room.
    for (const Player& player : room->players)
        if (!player.info.ready)
            return refuse(kPlayerNotReady);
    // From here on List hides the room, Join refuses it, and HandleMatch accepts messages from its
    // players.
    room->started = true;
    Replies replies{Answer(L::kStartGameResult, RequestBody(0, std::int32_t(0)))};
    GS::WaitingRoomEvent launching;
    launching.kind = GS::WaitingRoomEvent::kStateChanged;
    launching.state = GS::GameStateKind::Launching;
    const Replies event = RoomEvent(*room, 0, launching);
    replies.insert(replies.end(), event.begin(), event.end());
    const std::string& match = room->sport->matchCode;
    // Tells the players which match code to use and which game to enter. The code goes out as
    // three separate characters, so matchCode must have at least three. The message itself still
    // travels under the lobby code.
    const Replies ready =
        ToPlayers(*room, 0, L::kGameReady, RequestBody(0, match[0], match[1], match[2], room->id), room->sport->code);
    replies.insert(replies.end(), ready.begin(), ready.end());
    SYS_LOG_INFO(GetLogger(), "GameHost", "game %u started on %s", room->id, match.c_str());
    return replies;
}

Replies GameHost::RelayChat(Session& session, const Request& request, bool inMatch)
{
    Chat::Message line;
    NET::Serializer::FromData(request.body, line);
    if (line.message.size() > kLongestText) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "chat line of %zu bytes from stream %u refused", line.message.size(),
                     session.id);
        return {};
    }
    // A new line is built and not the received one passed on: the speaker is the session's own
    // avatar, whatever avatar id the client wrote.
    Chat::Message relayed;
    relayed.type = line.type;
    relayed.channelId = line.channelId;
    relayed.avatarId = session.avatar;
    relayed.message = line.message;
    NET::Data body;
    NET::Serializer::ToData(relayed, body);
    std::vector<std::uint32_t> targets;
    Room* const room = FindRoom(RoomOf(session.id));
    // The place decides which kind of line is allowed: Game inside a match, WaitingRoom in a
    // lobby. A line sent without a room finds no targets and ends quietly.
    if (inMatch ? line.type == Chat::Game : line.type == Chat::WaitingRoom) {
        if (room)
            for (const Player& player : room->players)
                if (player.sessionId != session.id && !player.left)
                    targets.push_back(player.sessionId);
    } else if (!inMatch && line.type == Chat::Arenex) {
        // Reaches the sessions that entered or connected under the same lobby code, whether or not
        // they are in a room.
        for (const auto& member : lobbyOf)
            if (member.first != session.id && member.second == request.serviceCode)
                targets.push_back(member.first);
    } else {
        SYS_LOG_INFO(GetLogger(), "GameHost", "chat %d under %s not served", int(line.type),
                     DescribeCode(request.serviceCode).c_str());
        return {};
    }
    Replies replies;
    // A line nobody would hear costs nothing, because the budget is charged only when there are
    // targets. When the charge fails, `replies` already holds the order to close the sender's
    // stream.
    if (targets.empty() || !WithinBudget(session, body.GetSize(), replies))
        return replies;
    for (const std::uint32_t id : targets)
        replies.push_back(EventTo(id, kLobbyChatLine, body, request.serviceCode));
    return replies;
}

Replies GameHost::HandleMatch(Session& session, const Request& request)
{
    namespace C = NFW::Client;
    // Over its budget: what it sent before its close is dropped unread.
    if (session.relay.IsExceeded())
        return {};
    // Sorts out unknown commands before the room is looked up, so they are logged as not served
    // and not as sent outside a match. A command added to the second switch must be listed here
    // too, or it never gets there.
    switch (request.type) {
    case C::kEntryMessage:
    case C::kReadyMessage:
    case C::kKeepAliveMessage:
    case C::kActionMessage:
    case C::kTrickMessage:
    case C::kGameStatisticsMessage:
    case C::kResultMessage:
    case C::kAbortMessage:
    case kLobbyChatLine:
    case L::kDisconnect:
        break;
    default:
        SYS_LOG_INFO(GetLogger(), "GameHost", "not served: %s command %u", DescribeCode(request.serviceCode).c_str(),
                     unsigned(request.type));
        return {};
    }
    Room* const room = FindRoom(RoomOf(session.id));
    Player* const player = room ? FindPlayer(*room, session.id) : nullptr;
    // All of this must hold at once: a room that has started and not ended, a player who has not
    // left it, and the code of that room's sport. The methods called below depend on it and use
    // FindPlayer's result without a null test.
    if (!player || !room->started || room->ended || player->left || room->sport->matchCode != request.serviceCode) {
        // Messages already on their way when the match ended (a keep-alive
        // answer, the last actions) are routine; whether any is in flight
        // depends on timing alone.
        const auto past = pastMatchOf.find(session.id);
        if (!player && past != pastMatchOf.end() && past->second == request.serviceCode) {
            SYS_LOG_DEBUG(GetLogger(), "GameHost", "command %u from stream %u after its match", unsigned(request.type),
                          session.id);
            return {};
        }
        SYS_LOG_WARN(GetLogger(), "GameHost", "refused from stream %u: not in match", session.id);
        return {};
    }
    switch (request.type) {
    case C::kEntryMessage:
        return Entry(session, *room, request);
    case C::kReadyMessage:
        return Ready(session, *room);
    case C::kKeepAliveMessage: {
        // The answer's own date is the client's clock, which may not be
        // synchronised: the round trip is measured on the server's clock.
        const std::uint64_t now = ServerClock();
        // Half the round trip is taken as the lag: sent at 10000 and answered at 10120 gives 60
        // ms. A date of 0 means no keep-alive was sent yet, and a date ahead of the clock would
        // make the unsigned difference wrap; in both cases the former lag stays. The cap keeps the
        // value within 16 bits.
        if (room->keepAliveDate != 0 && room->keepAliveDate <= now)
            player->lag = static_cast<std::uint16_t>(std::min<std::uint64_t>((now - room->keepAliveDate) / 2, 0xFFFF));
        NoteLag(*room, *player);
        // Only a player's first answer is logged at info level; later ones, one per period, would
        // fill the log.
        if (player->answeredKeepAlive) {
            SYS_LOG_DEBUG(GetLogger(), "GameHost", "match %u keep-alive answered by %u, lag %u ms", room->id,
                          session.avatar, unsigned(player->lag));
        } else {
            player->answeredKeepAlive = true;
            SYS_LOG_INFO(GetLogger(), "GameHost", "match %u keep-alive answered by %u, lag %u ms", room->id,
                         session.avatar, unsigned(player->lag));
        }
        return {};
    }
    case C::kActionMessage:
    case C::kTrickMessage:
        if (request.body.GetSize() == 0) {
            SYS_LOG_WARN(GetLogger(), "GameHost", "empty %u from stream %u refused", unsigned(request.type), session.id);
            return {};
        }
        {
            Replies closed;
            // Charged once by the size of the message, not by the number of players it is relayed
            // to. A message that breaks the budget is not relayed; only the close goes out.
            if (!WithinBudget(session, request.body.GetSize(), closed))
                return closed;
        }
        ++player->actionsSent;
        SYS_LOG_DEBUG(GetLogger(), "GameHost", "match %u: %u of %zu bytes from avatar %u relayed", room->id,
                      unsigned(request.type), std::size_t(request.body.GetSize()), session.avatar);
        // The body is passed on unread and unchanged under the same command, to everyone still in
        // the match except the sender.
        return ToPlayers(*room, session.id, request.type, Payload(request), request.serviceCode);
    case C::kGameStatisticsMessage: {
        NFW::Common::GameStatistics statistics;
        NET::Serializer::IArchive ar(NFW::Common::AlignedBody(request.body));
        // The version stands in front of the record and must be taken off the archive first.
        NET::Serializer::ReadVersion(ar);
        ar & statistics;
        if (statistics.values.size() > kMostStatistics) {
            SYS_LOG_WARN(GetLogger(), "GameHost", "statistics of %zu values from stream %u refused",
                         statistics.values.size(), session.id);
            return {};
        }
        // Overwritten so that a client can file statistics only under its own avatar. A later
        // message replaces the earlier one, and EndMatch sends the collected set to the players.
        statistics.avatarId = session.avatar;
        room->statistics[session.avatar] = statistics;
        return {};
    }
    case C::kResultMessage:
        return Result(session, *room, request);
    case C::kAbortMessage:
        // With a body the departure is one the client announced itself; the null in the case below
        // makes Abort treat the player as dropped.
        return Abort(session.id, *room, &request.body);
    case L::kDisconnect:
        // Left by its menu: as a dropped player, the others are told and a
        // team left alone wins; a match nobody is in any more ends, and its
        // room with it.
        SYS_LOG_INFO(GetLogger(), "GameHost", "match %u: avatar %u disconnected", room->id, session.avatar);
        return Abort(session.id, *room, nullptr);
    default:
        // Chat is the only command left here: the first switch let no others through.
        return RelayChat(session, request, true);
    }
}

Replies GameHost::Entry(Session& session, Room& room, const Request& request)
{
    NFW::Common::EntryBody entry;
    NET::Serializer::IArchive ar(NFW::Common::AlignedBody(request.body));
    NET::Serializer::ReadVersion(ar);
    ar & entry.avatarId;
    // Bodies of version 0 end after the avatar id. The entry value then keeps its default and is
    // compared with the session's partition all the same.
    if (ar.version >= 1)
        ar & entry.entryValue;
    if (entry.avatarId != session.avatar || entry.entryValue != session.partition) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "entry of avatar %u refused for stream %u: not its avatar and partition",
                     entry.avatarId, session.id);
        return {};
    }
    const StartLoadWriter writer = FindStartLoadWriter(room.sport->writer);
    if (!writer) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "entry from stream %u refused: %s has no start-load writer", session.id,
                     room.sport->name.c_str());
        return {};
    }
    // Ready refuses a player without this mark, so it is set only once the entry has passed its
    // checks and a writer was found.
    FindPlayer(room, session.id)->entered = true;
    // Lists all the room's players, including those not yet entered and those who have left, since
    // Abort keeps their entries.
    std::vector<StartLoadPlayer> roster;
    for (const Player& player : room.players)
        roster.push_back(StartLoadPlayer{player.info.id, player.info.team, player.info.position});
    const NET::Data body = writer(data, roster);

    Replies replies{EventTo(session.id, NFW::Client::kStartLoadMessage, body, request.serviceCode)};
    NFW::Common::EntryBody echo;
    echo.avatarId = session.avatar;
    echo.entryValue = session.partition;
    // The others get an entry written anew from the session's values, not the client's own bytes.
    const Replies others =
        ToPlayers(room, session.id, NFW::Client::kEntryMessage, NFW::Common::WriteEntry(echo), request.serviceCode);
    replies.insert(replies.end(), others.begin(), others.end());
    return replies;
}

Replies GameHost::Ready(Session& session, Room& room)
{
    Player& self = *FindPlayer(room, session.id);
    if (!self.entered) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "ready from stream %u refused: no start-load sent", session.id);
        return {};
    }
    self.matchReady = true;
    // Ends here without replies until the last player still in the match is ready; that player's
    // message then starts the match for all. Those who left are not waited for.
    for (const Player& player : room.players)
        if (!player.left && !player.matchReady)
            return {};
    NFW::Common::StartingStatus status;
    // The two counts differ once somebody has left: of 4 players with 1 gone, 4 are wanted and 3
    // are present.
    status.numWantedPlayers = static_cast<std::uint32_t>(room.players.size());
    for (const Player& player : room.players)
        status.numPlayers += player.left ? 0 : 1;
    // Read once, so all players receive the same start date. With the default delays, a clock of
    // 50000 gives a start at 53000 and a timeout at 60000.
    const std::uint64_t clock = ServerClock();
    status.timeoutDate = clock + data.lobby.startingStatusMarginMs;
    room.startDate = clock + data.lobby.startDelayMs;
    Replies replies;
    const std::string& code = room.sport->matchCode;
    for (const Player& player : room.players) {
        if (player.left)
            continue;
        replies.push_back(EventTo(player.sessionId, NFW::Client::kStartingStatusMessage, RequestBody(0, status), code));
        replies.push_back(EventTo(player.sessionId, NFW::Client::kStartMessage,
                                  RequestBody(0, player.info.id, room.startDate), code));
    }
    room.keepingAlive = true;
    // Due at once: the next Tick sends the first keep-alive. The time comes from NET::GetTime(),
    // so Tick must be given a time of that same clock.
    room.nextKeepAlive = NET::GetTime();
    room.nextLagReport = room.nextKeepAlive + data.lobby.lagReportPeriodMs;
    return replies;
}

Replies GameHost::Result(Session& session, Room& room, const Request& request)
{
    if (IsRaceWriter(room.sport->writer))
        return RaceResult(session, room, request);
    Player& self = *FindPlayer(room, session.id);
    if (self.results >= kMostResults) {
        // Logs the excess once. The call that finds the counter at kMostResults warns and moves it
        // past that value, so later calls return silently.
        if (self.results++ == kMostResults)
            SYS_LOG_WARN(GetLogger(), "GameHost", "match %u: further results of avatar %u refused", room.id,
                         session.avatar);
        return {};
    }
    // Counted before the body is read, so results refused further down use up the allowance too.
    ++self.results;
    Racqel::MatchResult result(0);
    NET::Serializer::FromData(request.body, result);
    if (result.GetAvatarId() != session.avatar) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "result of avatar %u refused for stream %u", result.GetAvatarId(), session.id);
        return {};
    }
    const std::uint64_t now = ServerClock();
    // A start date of 0 means the players were not all ready yet. Refusing earlier times also
    // keeps the unsigned subtraction for resultSinceStartMs from wrapping.
    if (room.startDate == 0 || now < room.startDate) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "result of avatar %u refused: match %u starts in %llu ms",
                     session.avatar, room.id,
                     static_cast<unsigned long long>(room.startDate == 0 ? 0 : room.startDate - now));
        return {};
    }
    const bool reports = EveryClientReports(room.sport->writer);
    // Where the master's word alone counts, the results of other players are logged and dropped.
    if (session.id != room.master && !reports) {
        SYS_LOG_WARN(GetLogger(), "GameHost",
                     "match %u: result of avatar %u refused: not the room master (end reason %d, winning team %u)",
                     room.id, session.avatar, int(result.GetEndReason()), unsigned(result.GetWinningTeamId()));
        return {};
    }
    // The last report of a player counts.
    self.reported = true;
    self.endReason = result.GetEndReason();
    self.winningTeam = result.GetWinningTeamId();
    // Kept from every player: the master who leaves hands the match over.
    self.resultBody = NET::Data();
    // Stored as the host's own writing of the result it read, not as the client's bytes; this is
    // the body EndMatch may later send to everyone.
    NET::Serializer::ToData(result, self.resultBody);
    self.resultSinceStartMs = now - room.startDate;
    if (session.id != room.master) {
        SYS_LOG_INFO(GetLogger(), "GameHost",
                     "match %u: avatar %u, not the room master, reports end reason %d, winning team %u", room.id,
                     session.avatar, int(self.endReason), unsigned(self.winningTeam));
    }
    return TakeAgreedResult(room);
}

// Ends the match when enough reports are in. It is tried after each accepted report and again when
// an announced departure leaves players behind, since either can complete the agreement. Sports
// outside EveryClientReports need only the master's report. After a successful call the room no
// longer exists.
Replies GameHost::TakeAgreedResult(Room& room)
{
    Player* const master = FindPlayer(room, room.master);
    if (!master || master->left || !master->reported)
        return {};
    if (EveryClientReports(room.sport->writer)) {
        for (const Player& player : room.players) {
            if (player.left || &player == master)
                continue;
            // One missing report is enough to wait; that player's own report brings the host back
            // here.
            if (!player.reported) {
                SYS_LOG_DEBUG(GetLogger(), "GameHost", "match %u: the result of avatar %u waits for avatar %u",
                              room.id, master->info.id, player.info.id);
                return {};
            }
            // Disagreement does not end the match. If the master names team 1 and another player
            // team 2, nothing is sent; should one of them report again and match the other, the
            // next call succeeds.
            if (player.endReason != master->endReason || player.winningTeam != master->winningTeam) {
                SYS_LOG_WARN(GetLogger(), "GameHost",
                             "match %u: result of avatar %u (end reason %d, winning team %u) refused: avatar %u "
                             "reports end reason %d, winning team %u",
                             room.id, master->info.id, int(master->endReason), unsigned(master->winningTeam),
                             player.info.id, int(player.endReason), unsigned(player.winningTeam));
                return {};
            }
        }
    }
    SYS_LOG_INFO(GetLogger(), "GameHost",
                 "match %u result from avatar %u: end reason %d, winning team %u, %llu ms after the start", room.id,
                 master->info.id, int(master->endReason), unsigned(master->winningTeam),
                 static_cast<unsigned long long>(master->resultSinceStartMs));
    const NET::Data body = master->resultBody;
    return EndMatch(room, body);
}

// Charges a relayed message to the session, with kRelayOverhead added to the body's size. On
// failure `replies` receives an order to close the stream, and the caller must return it without
// relaying anything.
bool GameHost::WithinBudget(Session& session, std::size_t bytes, Replies& replies) const
{
    if (session.relay.Spend(bytes + kRelayOverhead, NET::GetTime()))
        return true;
    SYS_LOG_WARN(GetLogger(), "GameHost",
                 "session %u closed: it sent more than its relay budget (%u bytes at once, %u bytes a second)",
                 session.id, RelayBudget::kBurstBytes, RelayBudget::kBytesPerSecond);
    Reply close;
    close.streamId = session.id;
    close.closeStream = true;
    replies.push_back(close);
    return false;
}

// Takes one racer's finish, judges its time, tells the players and ends the race if it was the
// last one awaited. Each racer reports for itself, so neither a master nor an agreement is needed.
Replies GameHost::RaceResult(Session& session, Room& room, const Request& request)
{
    RaceFinish finish;
    std::string error;
    if (!ReadRaceFinish(room.sport->writer, request.body, finish, error)) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "race result from stream %u refused: %s", session.id, error.c_str());
        return {};
    }
    if (finish.avatarId != session.avatar) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "result of avatar %u refused for stream %u", finish.avatarId, session.id);
        return {};
    }
    const std::uint64_t now = ServerClock();
    if (room.startDate == 0 || now < room.startDate) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "result of avatar %u refused: match %u starts in %llu ms",
                     session.avatar, room.id,
                     static_cast<unsigned long long>(room.startDate == 0 ? 0 : room.startDate - now));
        return {};
    }
    Player& self = *FindPlayer(room, session.id);
    // A negative time marks a racer still on the way. The first accepted finish is final, so a
    // racer cannot replace it with a better one.
    if (self.raceSeconds >= 0.0) {
        SYS_LOG_WARN(GetLogger(), "GameHost", "second result of avatar %u in match %u refused", session.avatar,
                     room.id);
        return {};
    }
    const std::uint64_t sinceStart = now - room.startDate;
    SYS_LOG_INFO(GetLogger(), "GameHost", "match %u result from avatar %u: finish in %.6f s, %llu ms after the start",
                 room.id, session.avatar, finish.seconds, static_cast<unsigned long long>(sinceStart));
    self.raceSeconds = JudgeFinish(room, self, finish.seconds, sinceStart);
    NET::Data relayed = request.body;
    std::uint32_t except = session.id;
    // An exact comparison is right here, because JudgeFinish returns the claimed number itself
    // when it lets it stand.
    if (self.raceSeconds != finish.seconds) {
        // The others rank by the judged time, and the racer learns it too.
        except = 0;
        if (!RewriteRaceFinish(room.sport->writer, request.body, self.raceSeconds, relayed, error))
            SYS_LOG_ERROR(GetLogger(), "GameHost", "judged result of avatar %u in match %u not written: %s",
                          session.avatar, room.id, error.c_str());
    }
    // Collected before the race may end: EndRaceIfAllFinished can erase the room, and the last
    // racer's result has to reach the players ahead of the closing messages.
    Replies replies = ToPlayers(room, except, NFW::Client::kResultMessage, relayed, request.serviceCode);
    const Replies end = EndRaceIfAllFinished(room);
    replies.insert(replies.end(), end.begin(), end.end());
    return replies;
}

double GameHost::JudgeFinish(const Room& room, const Player& racer, double claimed, std::uint64_t sinceStartMs) const
{
    // The result left the racer about its lag before it came. A lag above
    // the authorised ping is not credited: a racer that slows its keep-alive
    // answers must not make room for a shorter time.
    const std::uint64_t credited = std::min<std::uint64_t>(racer.lag, data.lobby.maxAuthorizedPingMs);
    // For a result 62300 ms after the start and a lag of 80, the measure is 62.22 s. A lag of 900
    // is credited as 400 by default, giving 61.9 s. A result that came within the credited lag
    // measures 0, where the unsigned subtraction would wrap.
    const double measured = sinceStartMs > credited ? double(sinceStartMs - credited) / 1000.0 : 0.0;
    const double margin = data.lobby.finishMarginMs / 1000.0;
    // Only a time shorter than the race can have taken wins anything: a
    // longer one stands, as a ski time with its missed gates' penalties.
    if (claimed >= measured - margin)
        return claimed;
    const char* const why = "shorter than";
    // Corrected, not refused: a refused racer would hold the race open
    // until it left.
    SYS_LOG_WARN(GetLogger(), "GameHost",
                 "match %u: finish of avatar %u claimed in %.6f s, %s its result allows (%llu ms after the start, lag "
                 "%llu ms): judged %.6f s",
                 room.id, racer.info.id, claimed, why, static_cast<unsigned long long>(sinceStartMs),
                 static_cast<unsigned long long>(credited), measured);
    return measured;
}

// Ends the race once all racers still in it have a time. One who left is neither waited for nor
// ranked, even if it had finished.
Replies GameHost::EndRaceIfAllFinished(Room& room)
{
    std::vector<const Player*> order;
    for (const Player& player : room.players) {
        if (player.left)
            continue;
        if (player.raceSeconds < 0.0)
            return {};
        order.push_back(&player);
    }
    // With nobody left there is no ranking to make; Abort ends such a match itself.
    if (order.empty())
        return {};
    // Equal times share their place, as the clients show them; the lower
    // avatar id is listed first.
    std::sort(order.begin(), order.end(), [](const Player* a, const Player* b) {
        if (a->raceSeconds != b->raceSeconds)
            return a->raceSeconds < b->raceSeconds;
        return a->info.id < b->info.id;
    });
    std::size_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The place moves on only when the time changes: 50.0, 50.0 and 51.2 are ranked 1, 1 and
        // 3.
        if (i == 0 || order[i]->raceSeconds != order[i - 1]->raceSeconds)
            rank = i + 1;
        SYS_LOG_INFO(GetLogger(), "GameHost", "match %u rank %zu: avatar %u in %.6f s", room.id, rank,
                     order[i]->info.id, order[i]->raceSeconds);
    }
    // No result body is passed, because the finishes were already relayed one by one.
    return EndMatch(room, NET::Data());
}

// Sends the closing messages to the players still in, releases their sessions and erases the room.
// The room and any pointer to its players are dead afterwards, so callers must take what they need
// beforehand. An empty `result` means that no result message is sent.
Replies GameHost::EndMatch(Room& room, const NET::Data& result)
{
    room.ended = true;
    const std::string code = room.sport->matchCode;
    NFW::Common::AfterMatchGameStatistics statistics;
    statistics.statistics = room.statistics;
    const NET::Data statisticsBody = NFW::Common::WriteAfterMatchGameStatistics(statistics);
    Replies replies;
    for (const Player& player : room.players) {
        if (player.left)
            continue;
        if (result.GetSize() != 0)
            replies.push_back(EventTo(player.sessionId, NFW::Client::kResultMessage, result, code));
        replies.push_back(EventTo(player.sessionId, NFW::Client::kGameFinishedMessage, RequestBody(0), code));
        replies.push_back(EventTo(player.sessionId, NFW::Client::kGameStatisticsMessage, statisticsBody, code));
        NFW::Common::RankingAndAttributeMessage ranking;
        if (const CannedAvatar* const avatar = data.FindAvatar(player.info.id)) {
            ranking.rankInfo.oldSport.rankingPoints = static_cast<std::int32_t>(avatar->characteristics.rankingPoints);
            // New values are set equal to the old ones, here and for the health below, so the
            // match is reported as changing neither. An avatar without a canned record keeps the
            // record's defaults.
            ranking.rankInfo.newSport = ranking.rankInfo.oldSport;
            ranking.rankInfo.newMultisport = ranking.rankInfo.oldMultisport;
        }
        ranking.healthAfter = ranking.healthBefore;
        replies.push_back(EventTo(player.sessionId, NFW::Client::kRankingAndAttributeMessage,
                                  NFW::Common::WriteRankingAndAttribute(ranking, 3), code));
        replies.push_back(EventTo(player.sessionId, NFW::Client::kStopKeepAliveMessage, RequestBody(0), code));
    }
    for (const Player& player : room.players)
        SYS_LOG_INFO(GetLogger(), "GameHost", "match %u: avatar %u sent %u actions", room.id, player.info.id,
                     player.actionsSent);
    SYS_LOG_INFO(GetLogger(), "GameHost", "match %u ended", room.id);
    const std::uint32_t id = room.id;
    // Goes through roomOf and not the player list: a player who left earlier is still listed but
    // may be in another room by now, and that entry must stay. The iterator advances either by ++
    // or by the result of erase, never both.
    for (auto entry = roomOf.begin(); entry != roomOf.end();) {
        if (entry->second != id) {
            ++entry;
            continue;
        }
        // Remembered so that messages still on their way from these sessions are logged as late
        // and not as refused.
        pastMatchOf[entry->first] = code;
        entry = roomOf.erase(entry);
    }
    rooms.erase(id);
    return replies;
}

// Marks a player as gone from a running match, tells the others and decides whether the match goes
// on. `body` is the client's own announcement, or null for a dropped player. The session must be
// one of the room's players, because `self` is used without a test.
Replies GameHost::Abort(std::uint32_t sessionId, Room& room, const NET::Data* body)
{
    Player* const self = FindPlayer(room, sessionId);
    self->left = true;
    Replies replies;
    const std::string code = room.sport->matchCode;
    // Both maps are updated at once, not at the match's end: the session may create or join
    // another game while this match continues.
    pastMatchOf[sessionId] = code;
    if (body) {
        replies = ToPlayers(room, sessionId, NFW::Client::kAbortMessage, *body, code);
    } else {
        NFW::Common::AbortBody dropped;
        dropped.avatarId = self->info.id;
        dropped.exitReason = 2;
        replies = ToPlayers(room, sessionId, NFW::Client::kAbortMessage, NFW::Common::WriteAbort(dropped), code);
    }
    roomOf.erase(sessionId);
    const Player* first = nullptr;
    bool oneTeam = true;
    // Finds the first player still in and whether all those remaining share a team. From teams 1,
    // 1 and 2, losing the player of team 2 leaves one team, while losing a player of team 1 leaves
    // two.
    for (const Player& player : room.players) {
        if (player.left)
            continue;
        if (!first)
            first = &player;
        oneTeam = oneTeam && player.info.team == first->info.team;
    }
    // The match goes on under another master.
    if (first && room.master == sessionId)
        room.master = first->sessionId;
    Replies end;
    if (!first) {
        // Nobody is left to send to; the call serves to erase the room.
        end = EndMatch(room, NET::Data());
    } else if (IsRaceWriter(room.sport->writer)) {
        // The racers still in race on, whether the one who left said so or
        // was dropped; they may all have finished already.
        end = EndRaceIfAllFinished(room);
    } else if (!body && oneTeam) {
        // Dropped (its stream closed, or closed for a flood): the team
        // still in wins, by the host's own result.
        Racqel::MatchResult forfeit(first->info.id);
        forfeit.SetEndReason(Racqel::MatchResult::kPlayerExit);
        forfeit.SetWinningTeamId(first->info.team);
        SYS_LOG_INFO(GetLogger(), "GameHost", "match %u: avatar %u dropped, team %u wins by its exit", room.id,
                     self->info.id, unsigned(first->info.team));
        NET::Data result;
        NET::Serializer::ToData(forfeit, result);
        end = EndMatch(room, result);
    } else if (!body) {
        // A drop that leaves more than one team ends the match without a result message, since no
        // winner follows from it.
        end = EndMatch(room, NET::Data());
    } else {
        // The one who left may have been the report awaited.
        end = TakeAgreedResult(room);
    }
    // The notice of the departure goes ahead of the closing messages. `self`, `first` and `room`
    // may be dead by now.
    replies.insert(replies.end(), end.begin(), end.end());
    return replies;
}

// Called with the current time to send what is due. Only rooms whose players were all ready are
// looked at, and none is erased, so the loop over the map stays valid.
Replies GameHost::Tick(std::uint64_t now)
{
    Replies replies;
    for (auto& entry : rooms) {
        Room& room = entry.second;
        if (!room.keepingAlive || room.ended)
            continue;
        if (room.nextLagReport <= now) {
            room.nextLagReport = now + data.lobby.lagReportPeriodMs;
            ReportLags(room);
        }
        if (room.nextKeepAlive > now)
            continue;
        // Counted from now and not from the missed date, so a late call sends one keep-alive and
        // not a burst to catch up.
        room.nextKeepAlive = now + data.lobby.keepAlivePeriodMs;
        NFW::Common::KeepAliveMessage keepAlive;
        keepAlive.sentDate = ServerClock();
        // The same date for all players of the room; HandleMatch measures their answers against
        // it.
        room.keepAliveDate = keepAlive.sentDate;
        for (const Player& player : room.players)
            if (!player.left)
                keepAlive.lagMap[player.info.id] = player.lag;
        for (const Player& player : room.players) {
            if (player.left)
                continue;
            // The lag map is shared, but this field is the recipient's own lag, so the message is
            // written anew for each player.
            keepAlive.lagEstimation = player.lag;
            replies.push_back(EventTo(player.sessionId, NFW::Client::kKeepAliveMessage,
                                      NFW::Common::WriteKeepAlive(keepAlive), room.sport->matchCode));
        }
    }
    return replies;
}

// Logs only when the limit is crossed. With a limit of 400, lags of 390, 450, 470 and 380 give a
// warning at 450 and a note at 380. The state kept in `lagging` is what silences the 470.
void GameHost::NoteLag(const Room& room, Player& player)
{
    const bool lagging = player.lag > data.lobby.maxAuthorizedPingMs;
    if (lagging && !player.lagging)
        SYS_LOG_WARN(GetLogger(), "GameHost", "match %u: lag of avatar %u is %u ms, above %u ms", room.id,
                     player.info.id, unsigned(player.lag), data.lobby.maxAuthorizedPingMs);
    else if (!lagging && player.lagging)
        SYS_LOG_INFO(GetLogger(), "GameHost", "match %u: lag of avatar %u back to %u ms", room.id, player.info.id,
                     unsigned(player.lag));
    player.lagging = lagging;
}

void GameHost::ReportLags(const Room& room) const
{
    std::string lags;
    for (const Player& player : room.players) {
        if (player.left)
            continue;
        // Builds one line for the room, such as "12 40 ms, 15 unanswered"; a player who has not
        // answered yet would otherwise appear to have a lag of 0.
        lags += (lags.empty() ? "" : ", ") + std::to_string(player.info.id) + " " +
                (player.answeredKeepAlive ? std::to_string(player.lag) + " ms" : std::string("unanswered"));
    }
    SYS_LOG_INFO(GetLogger(), "GameHost", "match %u lag: %s", room.id, lags.c_str());
}

Replies GameHost::Forget(std::uint32_t sessionId)
{
    Replies replies;
    Room* const room = FindRoom(RoomOf(sessionId));
    // A running match treats the closed stream as a dropped player; in a waiting room, or in no
    // room, it is an ordinary departure.
    if (room && room->started && !room->ended)
        replies = Abort(sessionId, *room, nullptr);
    else
        replies = LeaveRoom(sessionId, false);
    lobbyOf.erase(sessionId);
    // Has to follow the branch above, because Abort writes an entry for this very session.
    pastMatchOf.erase(sessionId);
    // The closed stream gets nothing more.
    replies.erase(std::remove_if(replies.begin(), replies.end(),
                                 [sessionId](const Reply& r) { return r.streamId == sessionId; }),
                  replies.end());
    return replies;
}

} // namespace BriskServer
