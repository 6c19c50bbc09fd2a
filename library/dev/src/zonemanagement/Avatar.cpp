/*
 * Turns an avatar's actions into zone messages and keeps the little state they depend on. Spawn
 * sends a request and starts a time-out; SpawnACK ends it, marks the avatar as spawned and
 * announces it to the peers. Most actions after that do nothing unless the avatar is spawned, and
 * go to the peers, to the server or to both through the client. ChangeZone, ChangeInstance and
 * Exit clear the spawned mark again, and the first two start a new time-out that ConfirmSpawn has
 * to end.
 */
#include "library/dev/src/zonemanagement/Avatar.h"

#include <set>
#include <utility>
#include <vector>

#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/zonemanagement/Client.h"
#include "library/dev/src/zonemanagement/ZoneLog.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"

namespace ZoneManagement {

namespace {

// Only warns; the caller goes on with the position as given. All three coordinates must be exactly
// zero, so (0, 0, 5) passes silently.
void CheckPosition(const SPM::V3d& position)
{
    if (position.x == 0.0f && position.y == 0.0f && position.z == 0.0f)
        SYS_LOG_WARN(GetLogger(), "Avatar", "Your position is zero, it seems fishy, you should double check that");
}

} // namespace

Avatar::Avatar(std::uint32_t avatarId_)
    : avatarId(avatarId_)
    , equipment(100)
{
}

// The client is cleared only if it still points at this avatar. When another one has already taken
// its place, that link must survive this destructor.
Avatar::~Avatar()
{
    CancelTimeOut();
    if (client && client->GetAvatar() == this)
        client->SetAvatar(nullptr);
}

void Avatar::StartTimeOut(std::uint64_t milliseconds)
{
    // One time-out at a time: an older one would fire after the answer.
    CancelTimeOut();
    // The handler gets a raw pointer while pendingTimeOut keeps ownership, so the object must live
    // until the timer is cancelled. Without a client the timer is made with a null listener.
    pendingTimeOut.reset(new TimeOutTimer(client ? client->GetListener() : nullptr));
    pendingTimeOutId = timerHandler.ScheduleTimer(pendingTimeOut.get(), milliseconds);
}

// The order matters: the timer is cancelled while its object still exists, and only then is the
// object freed. An id of 0 counts as nothing scheduled. A second call finds both fields cleared
// and does nothing.
void Avatar::CancelTimeOut()
{
    if (pendingTimeOut && pendingTimeOutId != 0)
        timerHandler.CancelTimer(pendingTimeOutId);
    pendingTimeOut.reset();
    pendingTimeOutId = 0;
}

// Sends the request but does not mark the avatar as spawned; that waits for the answer. Without a
// client nothing is stored or sent.
void Avatar::Spawn(std::uint16_t zoneId_, const SPM::V3d& position_, const SPM::V3d& direction,
                   InstanceSelectionPreferences& preferences, std::uint32_t partition)
{
    CheckPosition(position_);
    if (!client)
        return;
    client->ClearAvatarPositions();
    position = position_;
    // Must come before the send below, which takes its destination from GetZoneCode().
    client->SetZoneCode(zoneId_);
    ZoneMessages::SpawnMessage request;
    request.partition = partition;
    request.position = position_;
    request.direction = direction;
    request.preferences = preferences;
    client->SendToServer(ZoneMessages::kSpawn, ZoneMessages::Write(request), client->GetZoneCode());
    StartTimeOut(kSpawnTimeOut);
}

// Confirms first and announces second, so the time-out is gone and the spawned mark is set by the
// time the peers' record is built.
void Avatar::SpawnACK()
{
    SYS_LOG_DEBUG(GetLogger(), "Avatar", "SpawnACK received by avatardId[%u]", avatarId);
    if (!client)
        return;
    ConfirmSpawn();
    SendP2PSpawn(avatarId);
}

void Avatar::ConfirmSpawn()
{
    CancelTimeOut();
    hasSpawned = true;
}

// Server and peers get different records under the same message id. The one for the server has
// only position and direction; the one for the peers adds the avatar id and the move flags.
void Avatar::Move(const SPM::V3d& position_, const SPM::V3d& direction, std::uint8_t moveFlags, bool stopEmote)
{
    CheckPosition(position_);
    // client is used below without a check of its own, here and in the other actions with this
    // guard, so IsSpawned() must be false whenever client is null.
    if (!IsSpawned())
        return;
    position = position_;
    // Changes the local flag only; no emote message goes out for it.
    if (stopEmote)
        emoteLooping = false;
    ZoneMessages::ServerMoveMessage toServer;
    toServer.position = position_;
    toServer.direction = direction;
    client->SendToServer(ZoneMessages::kMove, ZoneMessages::Write(toServer), client->GetServiceCode());
    ZoneMessages::MoveMessage toPeers;
    toPeers.avatarId = avatarId;
    toPeers.position = position_;
    toPeers.direction = direction;
    toPeers.moveFlags = moveFlags;
    client->Broadcast(ZoneMessages::kMove, ZoneMessages::Write(toPeers));
}

void Avatar::JoinClub(const StringData& club_)
{
    // Stored before the spawn check on purpose: a club joined before spawning sends no join
    // message, but SendP2PSpawn later puts it into the spawn record.
    club = club_;
    if (!IsSpawned())
        return;
    ZoneMessages::JoinClubMessage message;
    message.avatarId = avatarId;
    message.club = ZoneMessages::ClubSummary(club);
    client->Broadcast(ZoneMessages::kJoinClub, ZoneMessages::Write(message));
}

void Avatar::LeaveClub(std::uint32_t clubId)
{
    // A mismatch keeps the saved club and tells nobody. With club 7 saved, a call for 9 logs both
    // numbers and returns.
    if (clubId != club.id) {
        SYS_LOG_WARN(GetLogger(), "Avatar", "avatarId[%u] Leave club id[%u]different than saved id[ %u]", avatarId,
                     clubId, club.id);
        return;
    }
    // Cleared even when not spawned, so the next spawn record no longer carries the club. The
    // message below therefore takes its id from the parameter, not from the emptied field.
    club = StringData();
    if (!IsSpawned())
        return;
    ZoneMessages::LeaveClubMessage message;
    message.avatarId = avatarId;
    message.clubId = clubId;
    client->Broadcast(ZoneMessages::kLeaveClub, ZoneMessages::Write(message));
}

// An emote requested before spawning is dropped entirely: neither the flag nor the id is stored.
// Once spawned, only the peers are told.
void Avatar::Emote(bool looping, std::uint32_t emoteId_)
{
    if (!IsSpawned())
        return;
    emoteLooping = looping;
    emoteId = emoteId_;
    ZoneMessages::EmoteMessage message;
    message.avatarId = avatarId;
    message.emoteId = emoteId_;
    message.looping = looping;
    client->Broadcast(ZoneMessages::kEmote, ZoneMessages::Write(message));
}

void Avatar::ChangeItem(const std::uint32_t& item, bool flag)
{
    if (!IsSpawned())
        return;
    ZoneMessages::ChangeItemMessage message;
    message.avatarId = avatarId;
    message.item = item;
    message.flag = flag;
    // The zone keeps the avatar's look for those who arrive later and tells
    // those who cannot hear the peers; the peers hear it at once.
    client->SendToServer(ZoneMessages::kChangeItem, ZoneMessages::Write(message), client->GetServiceCode());
    client->Broadcast(ZoneMessages::kChangeItem, ZoneMessages::Write(message));
}

// The pair is passed on to the peers and not kept here, so a later spawn record does not contain
// it.
void Avatar::ChangeData(std::uint32_t key, std::uint32_t value)
{
    if (!IsSpawned())
        return;
    ZoneMessages::ChangeDataMessage message;
    message.avatarId = avatarId;
    message.key = key;
    message.value = value;
    client->Broadcast(ZoneMessages::kChangeData, ZoneMessages::Write(message));
}

void Avatar::ChangeStringData(std::uint32_t key, const std::string& value)
{
    if (!IsSpawned())
        return;
    ZoneMessages::ChangeStringDataMessage message;
    message.avatarId = avatarId;
    message.key = key;
    message.value = value;
    client->Broadcast(ZoneMessages::kChangeStringData, ZoneMessages::Write(message));
}

// Entering a machine ends a looping emote in the local state, and leaving it does the same.
void Avatar::EnterMachine(const std::string& first, const std::string& second)
{
    if (!IsSpawned())
        return;
    emoteLooping = false;
    ZoneMessages::EnterMachineMessage message;
    message.avatarId = avatarId;
    message.first = first;
    message.second = second;
    client->Broadcast(ZoneMessages::kEnterMachine, ZoneMessages::Write(message));
}

void Avatar::ExitMachine()
{
    if (!IsSpawned())
        return;
    emoteLooping = false;
    ZoneMessages::ExitMachineMessage message;
    message.avatarId = avatarId;
    client->Broadcast(ZoneMessages::kExitMachine, ZoneMessages::Write(message));
}

// Returns 0 when there is no client. Unlike the actions above, it does not ask whether the avatar
// is spawned.
std::uint32_t Avatar::EatInPlane()
{
    return client ? client->SendEmptyCommand(ZoneMessages::kEatInPlane) : 0;
}

std::uint32_t Avatar::RelaxInPlane()
{
    return client ? client->SendEmptyCommand(ZoneMessages::kRelaxInPlane) : 0;
}

void Avatar::ChangeZone(std::uint16_t zoneId_, const SPM::V3d& position_, const SPM::V3d& direction,
                        InstanceSelectionPreferences& preferences)
{
    CheckPosition(position_);
    SYS_LOG_INFO(GetLogger(), "Avatar", "ChangeZone _avatarId[%u] from zoneId[%u] to zoneId[%u]", avatarId,
                 static_cast<unsigned>(zoneId), static_cast<unsigned>(zoneId_));
    if (zoneId_ == zoneId)
        SYS_LOG_ERROR(GetLogger(), "Avatar", "ChangeZone into the same zone _avatarId[%u zoneId[%u]", avatarId,
                      static_cast<unsigned>(zoneId));
    if (!client)
        return;
    // A second call before the new zone has confirmed ends here, since the first one already
    // cleared hasSpawned.
    if (!hasSpawned) {
        SYS_LOG_WARN(GetLogger(), "Avatar", "Avatar::ChangeZone Zone[%u] Call when hasSpawned is false",
                     static_cast<unsigned>(zoneId_));
        return;
    }
    position = position_;
    emoteLooping = false;
    // From here on moves, emotes and the other guarded actions are dropped until ConfirmSpawn sets
    // the mark again.
    hasSpawned = false;
    // Taken once and put into both the change request and the exit message, so the server and the
    // last instance work from the same list.
    const std::vector<std::uint32_t> kept = client->ExtendedVisibilityChangeZone();
    ZoneMessages::ChangeZoneMessage request;
    request.instanceId = instanceId;
    request.zoneId = zoneId_;
    request.position = position_;
    request.direction = direction;
    request.preferences = preferences;
    request.kept = kept;
    StartTimeOut(kChangeZoneTimeOut);
    // An empty code means there is no earlier instance to say goodbye to. Otherwise the exit
    // message goes out before the avatar leaves that instance's list; its zone and position are
    // those of the destination.
    if (!client->GetLastInstanceCode().empty()) {
        SYS_LOG_DEBUG(GetLogger(), "Avatar", "Send Exit to Last Zone Instance");
        ZoneMessages::ExitMessage exit;
        exit.avatarId = avatarId;
        exit.zoneId = zoneId_;
        exit.position = position_;
        exit.kept = kept;
        client->SendCommandToLastZoneInstance(ZoneMessages::kExitExtendedZone, exit);
        client->LeaveLastInstanceExtendedList(avatarId);
    }
    if (!client->GetP2pClient())
        client->CreateP2pClient();
    client->SetZoneDiffusionListId(0);
    client->SendToServer(ZoneMessages::kChangeZone, ZoneMessages::Write(request), client->GetZoneCode());
}

void Avatar::ChangeInstance(std::uint64_t targetInstance)
{
    // Compared before anything else, so asking for the current instance leaves the spawned mark,
    // the subscriptions and the time-out as they were.
    if (targetInstance == instanceId) {
        SYS_LOG_WARN(GetLogger(), "Avatar", "Trying to change instance to same instance (%llu)!",
                     static_cast<unsigned long long>(instanceId));
        return;
    }
    if (!client)
        return;
    if (!hasSpawned) {
        SYS_LOG_WARN(GetLogger(), "Avatar", "Avatar::ChangeInstance targetInstance[%llu] Call when hasSpawned is false",
                     static_cast<unsigned long long>(targetInstance));
        return;
    }
    // The P2P client may not exist yet, so its absence is accepted and the change goes on without
    // unsubscribing.
    if (P2P::P2pClient* const p2p = client->GetP2pClient())
        p2p->UnsubscribeAll();
    emoteLooping = false;
    hasSpawned = false;
    StartTimeOut(kChangeInstanceTimeOut);
    ZoneMessages::ChangeInstanceMessage request;
    request.instanceId = instanceId;
    request.targetInstanceId = targetInstance;
    client->SendToServer(ZoneMessages::kChangeInstance, ZoneMessages::Write(request), client->GetZoneCode());
    client->ClearSequenceNumbers();
}

// Starts no time-out, as no answer is awaited. A repeated call stops at the spawned check with a
// warning, so the exit messages go out once per spawn.
void Avatar::Exit()
{
    if (!client)
        return;
    if (!hasSpawned) {
        SYS_LOG_WARN(GetLogger(), "Avatar", "Avatar::Exit Call when hasSpawned is false");
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "Avatar", "Exit - avatarId[%u]", avatarId);
    emoteLooping = false;
    hasSpawned = false;
    ZoneMessages::ExitMessage exit;
    exit.avatarId = avatarId;
    // Both the last zone instance and the server are told before the lists, positions and sequence
    // numbers are dropped. The message carries just the avatar id, where ChangeZone also fills in
    // zone, position and the kept list.
    client->SendCommandToLastZoneInstance(ZoneMessages::kExitExtendedZone, exit);
    client->SendToServer(ZoneMessages::kExit, ZoneMessages::Write(exit), client->GetServiceCode());
    client->LeaveZoneDiffusionLists();
    client->ClearAvatarPositions();
    client->ClearSequenceNumbers();
}

// The id comes from the caller, but everything else in the record describes this avatar.
void Avatar::SendP2PSpawn(std::uint32_t id)
{
    SYS_LOG_INFO(GetLogger(), "Avatar", "SendP2PSpawn avatarId %u", id);
    if (!client)
        return;
    ZoneMessages::AvatarSpawnMessage record;
    record.avatarId = id;
    record.instanceCode = client->GetServiceCode();
    // Without a networkable, position, direction and move flags keep the defaults of the message
    // record.
    if (networkable) {
        record.position = networkable->GetPosition();
        networkable->GetDirection(record.direction);
        record.moveFlags = networkable->GetMoveFlags();
    }
    record.characteristics = characteristics;
    record.club = ZoneMessages::ClubSummary(club);
    // Only the ids of the equipped items are sent; the keys under which they are stored are left
    // out.
    for (const auto& entry : equipment)
        record.items.insert(static_cast<std::uint32_t>(entry.second.id));
    record.spawnAckValue = spawnAckValue;
    record.peerSpawn = peerSpawn;
    client->BufferizeToBroadcastServer(ZoneMessages::kSpawn, ZoneMessages::Write(record));
}

// The networkable's position wins whenever there is one. Otherwise this is the last position
// accepted by Spawn, Move or ChangeZone.
SPM::V3d Avatar::GetPosition() const
{
    return networkable ? networkable->GetPosition() : position;
}

} // namespace ZoneManagement
