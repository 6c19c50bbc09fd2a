/*
 * Turns incoming zone messages into changes of the client's state and calls to its listener.
 * Registration puts one handler per message type into the network interface, and each runs through
 * a shared entry that locks the client and catches exceptions around the type's own handling.
 * Server answers are checked for their stream before anything is decoded. Updates about other
 * avatars are decoded, dropped if they name the local avatar, and mostly let through only if their
 * sequence number is accepted. The listener is optional and is told last, when the client's state
 * is already up to date.
 */
#include "library/dev/src/zonemanagement/ZoneMessageHandlers.h"

#include <exception>

#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/zonemanagement/Client.h"
#include "library/dev/src/zonemanagement/EventHandlerBase.h"
#include "library/dev/src/zonemanagement/ZoneLog.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"

namespace ZoneManagement {

// The handle is moved into a weak pointer, so a registered handler does not keep the client alive.
ZoneMessageHandler::ZoneMessageHandler(NET::NetworkInterface* owner_, std::uint8_t type,
                                       std::weak_ptr<Client> client_)
    : NET::MessageHandler(owner_, type, 0, false)
    , client(std::move(client_))
{
}

void ZoneMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // The lock holds the client until this method returns, even if a listener call drops the last
    // other owner meanwhile. Once the client is gone, messages are dropped silently.
    const std::shared_ptr<Client> target = client.lock();
    if (!target)
        return;
    try {
        // An exception ends this message only, but nothing is rolled back: a spawn ack that throws
        // while subscribing leaves the new zone and instance codes set.
        Handle(*target, streamId, message);
    } catch (const std::exception& error) {
        // The check can suppress the log line, yet the exception stops here either way and does
        // not reach the caller.
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ZoneMessageHandlers", "Exception [%s]", error.what());
    }
}

// Handlers call this before reading the body, so a message from the wrong stream is neither
// decoded nor able to change the client.
bool ZoneMessageHandler::IsFromServiceStream(const Client& target, unsigned int streamId) const
{
    if (streamId == target.GetStreamId())
        return true;
    SYS_LOG_WARN(GetLogger(), "ZoneMessageHandlers", "Refusing %s from streamId %u: not the service stream",
                 NET::MessageDescriptions::GetInstance().Describe(filter).c_str(), streamId);
    return false;
}

std::uint32_t ZoneMessageHandler::SequenceOf(const NET::RefCountedMessage& message)
{
    // The flag must be tested first, as the correlator means something only when the session layer
    // carries one. A result of 0 can therefore stand for a missing number.
    const NET::SessionLayer& session = message.GetSessionLayer();
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

bool ZoneMessageHandler::NamesLocalAvatar(const Client& target, std::uint32_t avatarId)
{
    // Without an avatar the answer is false for any id, so updates then count as coming from
    // others. The avatar is tested first, so the id is compared only when there is one.
    return target.GetAvatar() && target.GetAvatarId() == avatarId;
}

namespace {

// Stricter than having an avatar: it must also report that it has spawned. Spawn records arriving
// earlier are dropped before decoding.
bool IsSpawnedLocally(const Client& client)
{
    return client.GetAvatar() && client.GetAvatar()->HasSpawned();
}

} // namespace

// Defines one constructor per use. With MoveMessageHandler and kMove it passes
// ZoneMessages::kMove, 237, to the base, which registers the handler for that type.
#define ZONE_HANDLER_CONSTRUCTOR(Name, Type)                                               \
    Name::Name(NET::NetworkInterface* owner_, std::weak_ptr<Client> client_)               \
        : ZoneMessageHandler(owner_, ZoneMessages::Type, std::move(client_))               \
    {                                                                                      \
    }

// Each pair must match the body the class reads in Handle. A wrong type id would still compile,
// but would send the class bodies of another layout.
ZONE_HANDLER_CONSTRUCTOR(SpawnACKMessageHandler, kSpawnAck)
ZONE_HANDLER_CONSTRUCTOR(MoveMessageHandler, kMove)
ZONE_HANDLER_CONSTRUCTOR(EmoteMessageHandler, kEmote)
ZONE_HANDLER_CONSTRUCTOR(ChangeItemMessageHandler, kChangeItem)
ZONE_HANDLER_CONSTRUCTOR(ChangeDataMessageHandler, kChangeData)
ZONE_HANDLER_CONSTRUCTOR(ChangeStringDataMessageHandler, kChangeStringData)
ZONE_HANDLER_CONSTRUCTOR(JoinClubMessageHandler, kJoinClub)
ZONE_HANDLER_CONSTRUCTOR(LeaveClubMessageHandler, kLeaveClub)
ZONE_HANDLER_CONSTRUCTOR(SpawnReplyMessageHandler, kSpawnReply)
ZONE_HANDLER_CONSTRUCTOR(EnterMachineMessageHandler, kEnterMachine)
ZONE_HANDLER_CONSTRUCTOR(ExitMachineMessageHandler, kExitMachine)
ZONE_HANDLER_CONSTRUCTOR(ExitMessageHandler, kExit)
ZONE_HANDLER_CONSTRUCTOR(SpawnMessageHandler, kSpawn)
ZONE_HANDLER_CONSTRUCTOR(InstanceFullMessageHandler, kInstanceFull)
ZONE_HANDLER_CONSTRUCTOR(SpawnForbiddenMessageHandler, kSpawnForbidden)
ZONE_HANDLER_CONSTRUCTOR(PlaneReplyMessageHandler, kPlaneReply)

#undef ZONE_HANDLER_CONSTRUCTOR

std::string SpawnACKMessageHandler::GetDescription() const
{
    return "[ZM] Spawn Ack Command";
}

// Moves the client into the instance the server chose: codes first, then the subscription, then
// the avatar's own acknowledgement, and the listener at the end.
void SpawnACKMessageHandler::Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(client, streamId))
        return;
    SYS_LOG_DEBUG(GetLogger(), "ZoneMessageHandlers", "SpawnACKMessageHandler for streamId[%u]", streamId);
    ZoneMessages::SpawnAckMessage ack;
    // Nothing has been changed up to here, so an ack that cannot be read leaves the client in its
    // former zone.
    if (!message.Read(ack))
        return;
    client.SetZoneCode(ack.zoneId);
    client.SetInstanceCode(ack.instanceCode);
    // The avatar may be missing. The client's codes, the subscription and the listener call do not
    // depend on it, so they go ahead regardless.
    Avatar* const avatar = client.GetAvatar();
    if (avatar) {
        avatar->SetZoneId(ack.zoneId);
        avatar->SetInstanceId(ack.instanceId);
        // An ack older than version 2 carries no such value, and the avatar then receives the
        // default 0.
        avatar->SetSpawnAckValue(ack.spawnAckValue);
    }
    // The list id is derived from the instance code just received, and the subscription is made
    // before the avatar handles its ack.
    client.SubscribeZoneDiffusionList(Client::ZoneDiffusionListId(ack.instanceCode));
    if (avatar)
        avatar->SpawnACK();
    // Numbers remembered from the former instance must not be held against senders met in the new
    // one, so all are forgotten.
    client.ClearSequenceNumbers();
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleSpawnACK(ack.instanceCode);
}

// The pattern for updates about another avatar: read, refuse the local id, check the sequence,
// then tell the listener. A move also has to pass the position store.
void MoveMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::MoveMessage move;
    // The read must stay on the left: the id holds its default 0 until the body is decoded.
    if (!message.Read(move) || NamesLocalAvatar(client, move.avatarId))
        return;
    // Numbers are kept per avatar, and a refused one ends the handling before the stored position
    // is touched.
    if (!client.SetSequenceNumber(move.avatarId, SequenceOf(message)))
        return;
    // When the client does not take the position, the listener hears nothing of the move either.
    if (!client.SetAvatarPosition(move.avatarId, move.position))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleAgentMove(move.avatarId, move.position, move.direction, move.moveFlags);
}

void EmoteMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::EmoteMessage emote;
    if (!message.Read(emote) || NamesLocalAvatar(client, emote.avatarId))
        return;
    // The sequence store is shared by all update types, so an emote and a move of one avatar are
    // checked against the same record.
    if (!client.SetSequenceNumber(emote.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleAgentEmote(emote.avatarId, emote.emoteId, emote.emoteValue);
}

void ChangeItemMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::ChangeItemMessage change;
    if (!message.Read(change) || NamesLocalAvatar(client, change.avatarId))
        return;
    // The client keeps no item state here. A refused number only means that the listener misses
    // the change.
    if (!client.SetSequenceNumber(change.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleChangeItemEvent(change.avatarId, change.item, change.flag);
}

void ChangeDataMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::ChangeDataMessage change;
    if (!message.Read(change) || NamesLocalAvatar(client, change.avatarId))
        return;
    // Key and value go to the listener uninterpreted, so their meaning is settled there.
    if (!client.SetSequenceNumber(change.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleChangeDataEvent(change.avatarId, change.key, change.value);
}

void ChangeStringDataMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::ChangeStringDataMessage change;
    if (!message.Read(change) || NamesLocalAvatar(client, change.avatarId))
        return;
    // Same path as the numeric variant, with a string as value and a listener call of its own.
    if (!client.SetSequenceNumber(change.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleChangeStringDataEvent(change.avatarId, change.key, change.value);
}

void JoinClubMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::JoinClubMessage join;
    if (!message.Read(join) || NamesLocalAvatar(client, join.avatarId))
        return;
    // The club arrives as the short summary, without tag, description or points, and is passed on
    // in that form.
    if (!client.SetSequenceNumber(join.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleJoinClubEvent(join.avatarId, join.club);
}

void LeaveClubMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::LeaveClubMessage leave;
    if (!message.Read(leave) || NamesLocalAvatar(client, leave.avatarId))
        return;
    // Only the club's id comes with a leave, so the listener has to know the club from earlier if
    // it wants its name.
    if (!client.SetSequenceNumber(leave.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleLeaveClubEvent(leave.avatarId, leave.clubId);
}

// Handles one avatar that was in the instance before the local one. It takes the record as a fresh
// start for that avatar, and reports the entry only if its position was not yet known.
void SpawnReplyMessageHandler::Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message)
{
    // Both conditions come before the read: the record must come from the server, and the local
    // avatar must already have spawned.
    if (!IsFromServiceStream(client, streamId) || !IsSpawnedLocally(client))
        return;
    ZoneMessages::AvatarSpawnMessage record;
    if (!message.Read(record))
        return;
    const std::uint32_t id = record.avatarId;
    // The zone's record of the local avatar: where it put it. No peer to
    // follow, only the scripts to tell.
    if (NamesLocalAvatar(client, id)) {
        // This branch returns before any peer bookkeeping, so the local id gets neither a position
        // entry nor a sequence number here.
        SYS_LOG_DEBUG(GetLogger(), "ZoneMessageHandlers", "SpawnReply places the local avatarId[%u]", id);
        if (EventHandlerBase* const listener = client.GetListener())
            listener->HandleAgentEntry(id, record.position, record.direction, record.moveFlags,
                                       record.characteristics, record.club, MakeEquipmentTable(record.items), true);
        return;
    }
    // An avatar in the same instance is no longer followed through the extended list, so that
    // subscription ends first.
    client.LeaveExtendedDiffusionList(id);
    // The old number is removed before the reply's own is set, so that the new one is not measured
    // against what the avatar sent earlier.
    client.RemoveSequenceNumber(id);
    client.SetSequenceNumber(id, SequenceOf(message));
    SYS_LOG_DEBUG(GetLogger(), "ZoneMessageHandlers", "SpawnReply from avatarId[%u] emoteId[%u]", id, record.emoteId);
    // False means the avatar is already present, for instance because its own spawn message came
    // first. Stopping here keeps the listener from getting a second entry.
    if (!client.AddAvatarPosition(id, record.position)) {
        SYS_LOG_INFO(GetLogger(), "ZoneMessageHandlers", "Spawn Reply Avatar[%u] already Seen", id);
        return;
    }
    EventHandlerBase* const listener = client.GetListener();
    if (!listener)
        return;
    // The final true marks an avatar that was already there; a newcomer's spawn message passes
    // false.
    listener->HandleAgentEntry(id, record.position, record.direction, record.moveFlags, record.characteristics,
                               record.club, MakeEquipmentTable(record.items), true);
    // The emote running at the time is replayed after the entry, so the listener already knows the
    // avatar. Id 0 stands for none: with emoteId 0 only the entry is reported.
    if (record.emoteId != 0)
        listener->HandleAgentEmote(id, record.emoteId, record.emoteValue);
}

void EnterMachineMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::EnterMachineMessage enter;
    if (!message.Read(enter) || NamesLocalAvatar(client, enter.avatarId))
        return;
    // Entering and leaving a machine use the same sequence record, so the two are checked against
    // each other.
    if (!client.SetSequenceNumber(enter.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleEnterMachineEvent(enter.avatarId, enter.first, enter.second);
}

void ExitMachineMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    ZoneMessages::ExitMachineMessage exit;
    if (!message.Read(exit) || NamesLocalAvatar(client, exit.avatarId))
        return;
    // The body holds nothing but the id, so the listener is not told which machine was left.
    if (!client.SetSequenceNumber(exit.avatarId, SequenceOf(message)))
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleQuitMachineEvent(exit.avatarId);
}

// Undoes what a spawn set up for an avatar: its sequence number, extended list and position are
// all dropped before the listener is told.
void ExitMessageHandler::Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(client, streamId))
        return;
    ZoneMessages::ExitMessage exit;
    if (!message.Read(exit))
        return;
    const std::uint32_t id = exit.avatarId;
    // An exit for the local avatar is only logged. Going on would remove its entries and report
    // its departure to the listener.
    if (NamesLocalAvatar(client, id)) {
        SYS_LOG_WARN(GetLogger(), "ZoneMessageHandlers", "Avatar %u got an exit of himself", id);
        return;
    }
    // Without this, an avatar that comes back would be checked against the number of its earlier
    // stay.
    client.RemoveSequenceNumber(id);
    SYS_LOG_DEBUG(GetLogger(), "ZoneMessageHandlers", "%u : Exit received from %u", client.GetAvatarId(), id);
    client.LeaveExtendedDiffusionList(id);
    client.RemoveAvatarPosition(id);
    // The client no longer holds the avatar's position at this point, so the listener cannot look
    // it up there.
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleAgentExit(id);
}

// Takes a spawn record without a stream check, since other players send it directly. Its sender is
// a newcomer, so no running emote is replayed.
void SpawnMessageHandler::Handle(Client& client, unsigned int, const NET::RefCountedMessage& message)
{
    if (!IsSpawnedLocally(client))
        return;
    ZoneMessages::AvatarSpawnMessage record;
    if (!message.Read(record))
        return;
    const std::uint32_t id = record.avatarId;
    SYS_LOG_DEBUG(GetLogger(), "ZoneMessageHandlers", "%u : Spawn received from %u", client.GetAvatarId(), id);
    // A plain comparison is enough, as the check at the top has already established that there is
    // a local avatar.
    if (id == client.GetAvatarId())
        return;
    client.SetSequenceNumber(id, SequenceOf(message));
    client.LeaveExtendedDiffusionList(id);
    // As with the spawn reply, an avatar whose position is already held is not reported again.
    // Whichever of the two messages comes first announces it.
    if (!client.AddAvatarPosition(id, record.position) || id == 0)
        return;
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleAgentEntry(id, record.position, record.direction, record.moveFlags, record.characteristics,
                                   record.club, MakeEquipmentTable(record.items), false);
}

void InstanceFullMessageHandler::Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage&)
{
    // The avatar is used directly below, so its absence has to end the handling here. The body is
    // not read: the type alone is the message.
    if (!IsFromServiceStream(client, streamId) || !client.GetAvatar())
        return;
    // A refusal is an answer too, so the pending spawn is confirmed before the listener hears of
    // it and perhaps reacts with a new request.
    client.GetAvatar()->ConfirmSpawn();
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleInstanceFull();
}

void SpawnForbiddenMessageHandler::Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage&)
{
    if (!IsFromServiceStream(client, streamId) || !client.GetAvatar())
        return;
    // Same order as for a full instance; the two differ only in the listener call that names the
    // reason.
    client.GetAvatar()->ConfirmSpawn();
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandleSpawnForbidden();
}

std::string PlaneReplyMessageHandler::GetDescription() const
{
    return "[ZM] Plane Reply Command";
}

void PlaneReplyMessageHandler::Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message)
{
    // No avatar is needed here, unlike for the spawn refusals: the reply concerns a command, not a
    // peer.
    if (!IsFromServiceStream(client, streamId))
        return;
    ZoneMessages::PlaneReplyMessage reply;
    if (!message.Read(reply))
        return;
    // No sequence check: every reply is delivered.
    if (EventHandlerBase* const listener = client.GetListener())
        listener->HandlePlaneReply(SequenceOf(message), reply.result);
}

// Has to run once the client can give out its handle. With an empty handle every handler would
// drop its messages.
void RegisterZoneMessageHandlers(NET::NetworkInterface& networkInterface, Client& client)
{
    NET::NetworkInterface* const owner = &networkInterface;
    // One weak handle is fetched and copied into each handler, so they all expire together.
    const std::weak_ptr<Client> handle = client.GetHandle();
    owner->AddMessageHandler(new SpawnACKMessageHandler(owner, handle));
    owner->AddMessageHandler(new MoveMessageHandler(owner, handle));
    owner->AddMessageHandler(new EmoteMessageHandler(owner, handle));
    owner->AddMessageHandler(new ChangeItemMessageHandler(owner, handle));
    owner->AddMessageHandler(new ChangeDataMessageHandler(owner, handle));
    owner->AddMessageHandler(new ChangeStringDataMessageHandler(owner, handle));
    owner->AddMessageHandler(new JoinClubMessageHandler(owner, handle));
    owner->AddMessageHandler(new LeaveClubMessageHandler(owner, handle));
    owner->AddMessageHandler(new SpawnReplyMessageHandler(owner, handle));
    owner->AddMessageHandler(new EnterMachineMessageHandler(owner, handle));
    owner->AddMessageHandler(new ExitMachineMessageHandler(owner, handle));
    owner->AddMessageHandler(new ExitMessageHandler(owner, handle));
    owner->AddMessageHandler(new SpawnMessageHandler(owner, handle));
    owner->AddMessageHandler(new InstanceFullMessageHandler(owner, handle));
    owner->AddMessageHandler(new SpawnForbiddenMessageHandler(owner, handle));
    owner->AddMessageHandler(new PlaneReplyMessageHandler(owner, handle));
}

} // namespace ZoneManagement
