/*
 * Turns client requests into replies and events for a shared world of avatars. The Handle methods
 * pick a branch by request type and read the body; where an avatar stands, what it wears and what
 * it says goes to World, which the zone and chat services share. World keeps one Presence per
 * session and finds the receivers of an event by comparing instances. Nothing is sent here: the
 * methods return Replies, whose stream ids name the receiving sessions. A session changing place
 * goes through Leave before Enter, so its exit events come ahead of its arrival. EquipmentService
 * answers from the canned data and the request, without World.
 */
#include "server/ZoneServices.h"

#include <algorithm>

#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/msg/inventory/InventoryMessages.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "server/Randomness.h"
#include "server/ServerLog.h"
#include "server/Session.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"

namespace BriskServer {

namespace {

// Both a request type and the type of the relayed event; the zone service and the chat service
// each pass it to World::RelayChat.
const std::uint8_t kChatLine = 99;
const std::uint8_t kChatActivity = 97;
const std::uint8_t kChatReply = 103;

template <class T>
T ReadRequest(const Request& request)
{
    // The record starts from its default constructor, so T needs one; the equipment requests are
    // built with arguments and read without this helper.
    T record;
    NET::Serializer::FromData(request.body, record);
    return record;
}

// An event to a stream: never under the request's correlator.
template <class T>
Reply Event(std::uint8_t type, const T& body, std::uint32_t streamId, const std::string& code = std::string())
{
    Reply reply;
    reply.type = type;
    reply.body = ZoneMessages::Write(body);
    // The receiving session's id, which the relays set to someone other than the requester.
    reply.streamId = streamId;
    reply.serviceCode = code;
    reply.uncorrelated = true;
    return reply;
}

// 172 and 232 carry no body.
Reply EmptyEvent(std::uint8_t type, std::uint32_t streamId)
{
    Reply reply;
    reply.type = type;
    reply.streamId = streamId;
    reply.uncorrelated = true;
    return reply;
}

// The reference to an array of three lets the compiler reject an array of another length.
SPM::V3d ToVector(const float (&v)[3])
{
    return SPM::V3d(v[0], v[1], v[2]);
}

// The chat service's reply code body.
struct ChatReplyCode
{
    // ChatService sends a freshly made record, so the body carries this 0.
    std::uint32_t value = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value;
    }
};

// Looks and equipment come from the canned avatar, place and spawn value from the caller. Enter
// uses it for residents, for sessions already there and for the newcomer, so a change here reaches
// all three.
ZoneMessages::AvatarSpawnMessage SpawnRecord(const CannedAvatar& avatar, const SPM::V3d& position,
                                             const SPM::V3d& direction, std::uint8_t moveFlags,
                                             const std::string& instanceCode, std::uint64_t spawnValue)
{
    ZoneMessages::AvatarSpawnMessage record;
    record.avatarId = avatar.characteristics.avatarId;
    record.position = position;
    record.direction = direction;
    record.moveFlags = moveFlags;
    record.characteristics = avatar.characteristics;
    record.instanceCode = instanceCode;
    // 0 for a resident; for a session, the value drawn when it entered, the same one its own
    // acknowledgement carried.
    record.spawnAckValue = spawnValue;
    // Only item ids go out, cut to 32 bits. These are the canned items: for a session that may
    // have changed clothes since, the caller replaces the set.
    for (const auto& item : avatar.equipment)
        record.items.insert(static_cast<std::uint32_t>(item.second.id));
    return record;
}

} // namespace

// The pointer leads into the map: it holds while other sessions come and go, but dies once this
// session's entry is erased by Leave.
const Presence* World::Find(std::uint32_t sessionId) const
{
    const auto found = presences.find(sessionId);
    return found == presences.end() ? nullptr : &found->second;
}

// Instances are compared by address, not by id, so the zones' instance lists must stay where they
// are while anyone is present. Ids come out ascending, in map order.
std::vector<std::uint32_t> World::SessionsIn(const ZoneInstance& instance, std::uint32_t except) const
{
    std::vector<std::uint32_t> ids;
    for (const auto& entry : presences)
        if (entry.second.instance == &instance && entry.first != except)
            ids.push_back(entry.first);
    return ids;
}

Replies World::Spawn(Session& session, std::uint16_t zoneId, const SPM::V3d& position, const SPM::V3d& direction)
{
    // Leaving comes first, whatever follows: a session whose spawn is then refused stands in no
    // instance, and the exit events precede the refusal.
    Replies replies = Leave(session.id);
    const Zone* const zone = data.FindZone(zoneId);
    if (!zone) {
        SYS_LOG_WARN(GetLogger(), "World", "spawn of avatar %u refused: zone %u not served", session.avatar,
                     unsigned(zoneId));
        replies.push_back(EmptyEvent(ZoneMessages::kSpawnForbidden, session.id));
        return replies;
    }
    for (const ZoneInstance& instance : zone->instances) {
        // Counts the other sessions only, and residents take no room. With a capacity of 8, an
        // instance holding 7 others lets this one in; at 8 the next instance is tried.
        if (SessionsIn(instance, session.id).size() < instance.capacity) {
            const int point = ChooseSpawnPoint(instance, session.id);
            // A negative point means the instance has no spawn points, so the asked position and
            // direction stand; otherwise the point's own replace both.
            const Replies entered =
                point < 0 ? Enter(session, *zone, instance, position, direction)
                          : Enter(session, *zone, instance, ToVector(instance.spawns[std::size_t(point)].position),
                                  ToVector(instance.spawns[std::size_t(point)].direction), point);
            replies.insert(replies.end(), entered.begin(), entered.end());
            return replies;
        }
    }
    SYS_LOG_WARN(GetLogger(), "World", "spawn of avatar %u refused: every instance of zone %u is full", session.avatar,
                 unsigned(zoneId));
    replies.push_back(EmptyEvent(ZoneMessages::kInstanceFull, session.id));
    return replies;
}

int World::ChooseSpawnPoint(const ZoneInstance& instance, std::uint32_t except) const
{
    if (instance.spawns.empty())
        return -1;
    // One counter per spawn point, all starting at 0.
    std::vector<std::size_t> holders(instance.spawns.size(), 0);
    for (const std::uint32_t id : SessionsIn(instance, except)) {
        const Presence& there = presences.at(id);
        // Sessions that came in at an asked position have -1 and count for no point. A session
        // holds its point until it leaves, however far it has walked since.
        if (there.spawnPoint >= 0 && std::size_t(there.spawnPoint) < holders.size())
            ++holders[std::size_t(there.spawnPoint)];
    }
    // min_element gives the first of equal minima: holders 1, 0, 0 choose point 1, and 1, 1, 1
    // choose point 0.
    return int(std::min_element(holders.begin(), holders.end()) - holders.begin());
}

Replies World::ChangeInstance(Session& session, std::uint64_t instanceId)
{
    const Presence* const current = Find(session.id);
    // A session in no instance has no zone to search, so the target stays null and the change is
    // refused below.
    const Zone* const zone = current ? data.FindZone(current->zoneId) : nullptr;
    const ZoneInstance* target = nullptr;
    if (zone)
        for (const ZoneInstance& instance : zone->instances)
            if (instance.id == instanceId)
                target = &instance;
    // Checked before Leave, unlike in Spawn, so a refused change keeps the session where it is.
    // The session itself is not counted, so naming its present instance does not fail for its own
    // place there.
    if (!target || SessionsIn(*target, session.id).size() >= target->capacity) {
        SYS_LOG_WARN(GetLogger(), "World", "instance change of avatar %u refused: instance %llu unknown or full",
                     session.avatar, static_cast<unsigned long long>(instanceId));
        return {EmptyEvent(ZoneMessages::kInstanceFull, session.id)};
    }
    // Copied because Leave erases the entry that current points to. The avatar keeps its
    // coordinates in the new instance, and no spawn point is chosen.
    const SPM::V3d position = current->position;
    const SPM::V3d direction = current->direction;
    Replies replies = Leave(session.id);
    const Replies entered = Enter(session, *zone, *target, position, direction);
    replies.insert(replies.end(), entered.begin(), entered.end());
    return replies;
}

// Builds the arrival in the order the client gets it: acknowledgement, those already present, then
// its own record if a spawn point was chosen. Events for the others come last. Callers run Leave
// first.
Replies World::Enter(Session& session, const Zone& zone, const ZoneInstance& instance, const SPM::V3d& position,
                     const SPM::V3d& direction, int spawnPoint)
{
    Replies replies;
    const CannedAvatar* const own = data.FindAvatar(session.avatar);
    // Without a canned record there is nothing to show the others, so no presence is stored and no
    // reply is made.
    if (!own) {
        SYS_LOG_WARN(GetLogger(), "World", "spawn of avatar %u refused: no canned record", session.avatar);
        return replies;
    }
    Presence presence;
    presence.zoneId = zone.id;
    presence.instance = &instance;
    presence.position = position;
    presence.direction = direction;
    // Two 32-bit draws make the high and low halves: 1 and 2 would give 0x0000000100000002.
    presence.spawnValue = (std::uint64_t(randomness.NextUInt32()) << 32) | randomness.NextUInt32();
    presence.spawnPoint = spawnPoint;
    // A copy of the canned equipment, which ChangeItem then edits for this presence alone.
    for (const auto& item : own->equipment)
        presence.items.insert(static_cast<std::uint32_t>(item.second.id));

    ZoneMessages::SpawnAckMessage ack;
    ack.instanceId = instance.id;
    ack.instanceCode = instance.code;
    ack.zoneId = zone.id;
    ack.spawnAckValue = presence.spawnValue;
    replies.push_back(Event(ZoneMessages::kSpawnAck, ack, session.id));

    // Residents and sessions already there, in avatar-id order.
    std::map<std::uint32_t, ZoneMessages::AvatarSpawnMessage> present;
    // Residents go in first. The map holds one record per avatar id, so a session playing a
    // resident's avatar replaces that resident's record in the loop below.
    for (const Resident& resident : instance.residents)
        if (const CannedAvatar* const avatar = data.FindAvatar(resident.avatarId))
            present[resident.avatarId] = SpawnRecord(*avatar, ToVector(resident.position),
                                                     ToVector(resident.direction), resident.moveFlags, instance.code, 0);
    // Taken once and used twice: for what the newcomer sees and for who sees the newcomer.
    const std::vector<std::uint32_t> others = SessionsIn(instance, session.id);
    for (const std::uint32_t id : others) {
        const Session* const other = sessions.Find(id);
        const CannedAvatar* const avatar = other ? data.FindAvatar(other->avatar) : nullptr;
        if (avatar) {
            // The id came from SessionsIn, so the entry exists and the lookup adds none.
            const Presence& there = presences[id];
            present[other->avatar] =
                SpawnRecord(*avatar, there.position, there.direction, 0, instance.code, there.spawnValue);
            // SpawnRecord filled in the canned items; what the avatar wears now takes their place.
            present[other->avatar].items = there.items;
        }
    }
    for (const auto& entry : present)
        replies.push_back(Event(ZoneMessages::kSpawnReply, entry.second, session.id));

    const ZoneMessages::AvatarSpawnMessage newcomer =
        SpawnRecord(*own, position, direction, 0, instance.code, presence.spawnValue);
    // Needed only when the server picked the place; otherwise the position is the one the client
    // asked for or already had.
    if (spawnPoint >= 0)
        replies.push_back(Event(ZoneMessages::kSpawnReply, newcomer, session.id));
    for (const std::uint32_t id : others)
        replies.push_back(Event(ZoneMessages::kSpawn, newcomer, id, instance.code));
    // Leave has removed any earlier entry. Overwriting a live one instead would move the session
    // without an exit event to its old instance.
    presences[session.id] = presence;
    SYS_LOG_INFO(GetLogger(), "World", "avatar %u entered instance %s", session.avatar, instance.code.c_str());
    return replies;
}

Replies World::Leave(std::uint32_t sessionId)
{
    Replies replies;
    const auto found = presences.find(sessionId);
    if (found == presences.end())
        return replies;
    // A copy, since the entry is erased next while its zone, position and instance are still
    // needed for the exit events.
    const Presence presence = found->second;
    presences.erase(found);
    const Session* const session = sessions.Find(sessionId);
    // A session no longer in the table still leaves; its exit then carries avatar 0.
    const std::uint32_t avatar = session ? session->avatar : 0;
    ZoneMessages::ExitMessage exit;
    exit.avatarId = avatar;
    exit.zoneId = presence.zoneId;
    exit.position = presence.position;
    for (const std::uint32_t id : SessionsIn(*presence.instance, sessionId))
        replies.push_back(Event(ZoneMessages::kExit, exit, id, presence.instance->code));
    SYS_LOG_INFO(GetLogger(), "World", "avatar %u left instance %s", avatar, presence.instance->code.c_str());
    return replies;
}

Replies World::Move(std::uint32_t sessionId, const SPM::V3d& position, const SPM::V3d& direction)
{
    const auto found = presences.find(sessionId);
    if (found == presences.end())
        return {};
    // Stored before the rate check, so a later arrival sees the latest place even when this move
    // is not relayed.
    found->second.position = position;
    found->second.direction = direction;
    const Session* const session = sessions.Find(sessionId);
    // The check also counts the move, so it must run once per move.
    if (!session || !AdmitMove(sessionId))
        return {};
    // The stand-in does not learn the movement flags: the others see a position.
    ZoneMessages::MoveMessage move;
    move.avatarId = session->avatar;
    move.position = position;
    move.direction = direction;
    Replies replies;
    for (const std::uint32_t id : SessionsIn(*found->second.instance, sessionId))
        replies.push_back(Event(ZoneMessages::kMove, move, id, found->second.instance->code));
    return replies;
}

Replies World::ChangeItem(std::uint32_t sessionId, std::uint32_t item, bool removed)
{
    // Needs both a presence, which holds the items, and a session, which names the avatar in the
    // event.
    const auto found = presences.find(sessionId);
    const Session* const session = sessions.Find(sessionId);
    if (found == presences.end() || !session)
        return {};
    std::set<std::uint32_t>& items = found->second.items;
    if (removed) {
        // Taking off an item that is not worn changes nothing but is still relayed.
        items.erase(item);
    } else if (!items.count(item)) {
        // Only a new item meets the limit: with 32 worn a 33rd is refused and not relayed, while
        // one already worn passes and is relayed again.
        if (items.size() >= kMostItems) {
            SYS_LOG_WARN(GetLogger(), "World", "item %u of avatar %u refused: %zu items worn already", item,
                         session->avatar, items.size());
            return {};
        }
        items.insert(item);
    }
    // Item changes share the moves' window: 59 moves and one item change use up its 60. The set is
    // already updated, so a change that is not relayed still shows to later arrivals.
    if (!AdmitMove(sessionId))
        return {};
    ZoneMessages::ChangeItemMessage change;
    change.avatarId = session->avatar;
    change.item = item;
    change.flag = removed;
    Replies replies;
    for (const std::uint32_t id : SessionsIn(*found->second.instance, sessionId))
        replies.push_back(Event(ZoneMessages::kChangeItem, change, id, found->second.instance->code));
    return replies;
}

// Counts one move or item change against the session's window and tells whether it may be relayed.
bool World::AdmitMove(std::uint32_t sessionId)
{
    RateWindow& window = moveWindows[sessionId];
    const std::uint64_t now = NET::GetTime();
    // Zero lines marks an entry just created by the lookup. A window opens at its first message,
    // not on a clock second: one begun at 5000 still counts at 5999 and is replaced at 6000.
    if (window.lines == 0 || now - window.start >= 1000) {
        window = RateWindow();
        window.start = now;
    }
    // Refused messages are counted too: the 60th in a window passes, and the 61st and later ones
    // do not.
    if (++window.lines <= kMovesPerSecond)
        return true;
    // One warning per window, so a flood does not flood the log as well; a new window clears the
    // mark.
    if (!window.warned) {
        window.warned = true;
        SYS_LOG_WARN(GetLogger(), "World", "move flood from stream %u: the rest of this second is not relayed",
                     sessionId);
    }
    return false;
}

// Works as AdmitMove does, but with a window and limit of its own, so walking does not use up a
// session's chat lines.
bool World::AdmitChatLine(std::uint32_t sessionId)
{
    RateWindow& window = chatWindows[sessionId];
    const std::uint64_t now = NET::GetTime();
    if (window.lines == 0 || now - window.start >= 1000) {
        window = RateWindow();
        window.start = now;
    }
    if (++window.lines <= kChatLinesPerSecond)
        return true;
    if (!window.warned) {
        window.warned = true;
        SYS_LOG_WARN(GetLogger(), "World", "chat flood from stream %u dropped", sessionId);
    }
    return false;
}

Replies World::RelayChat(Session& session, const Request& request)
{
    Chat::Message line = ReadRequest<Chat::Message>(request);
    const bool zoneLine = line.type == Chat::Zone;
    const bool cityLine = line.type == Chat::City || line.type == Chat::Command;
    // Under a zone or instance code only zone lines; a client without a
    // zone client sends its zone lines under "MEW".
    const bool underZoneCode = request.serviceCode != "MEW";
    // A zone line passes under either kind of code, a city or command line only under "MEW", and
    // other types under neither.
    if (!zoneLine && (underZoneCode || !cityLine)) {
        SYS_LOG_INFO(GetLogger(), "World", "chat %d under %s not served", int(line.type),
                     DescribeCode(request.serviceCode).c_str());
        return {};
    }
    // Measured in bytes, not characters: 1024 pass, 1025 are refused. Lines refused here or above
    // do not count towards the chat rate.
    if (line.message.size() > kLongestChatLine) {
        SYS_LOG_WARN(GetLogger(), "World", "chat line of %zu bytes from stream %u refused: %zu at most",
                     line.message.size(), session.id, kLongestChatLine);
        return {};
    }
    if (!AdmitChatLine(session.id))
        return {};
    // Rebuilt from the fields read, for the session's own avatar.
    Chat::Message relayed;
    relayed.type = line.type;
    relayed.channelId = line.channelId;
    // Taken from the session, so the avatar id a client writes into its line is not passed on.
    relayed.avatarId = session.avatar;
    relayed.townId = line.townId;
    relayed.message = line.message;
    relayed.value64 = line.value64;
    // Cleared whatever the client sent.
    relayed.gamemaster = false;

    const Presence* const presence = Find(session.id);
    std::vector<std::uint32_t> targets;
    if (zoneLine) {
        // A sender in no instance has no one to reach: its zone line is admitted and counted, then
        // relayed to nobody.
        if (presence)
            targets = SessionsIn(*presence->instance, session.id);
    } else {
        // The ids come from the same table they are looked up in. Sessions still without a
        // selected avatar are passed over.
        for (const std::uint32_t id : sessions.Ids())
            if (id != session.id && sessions.Find(id)->HasSelectedAvatar())
                targets.push_back(id);
    }
    Replies replies;
    for (const std::uint32_t id : targets) {
        const Presence* const there = Find(id);
        // Zone lines go out under the receiver's instance code, which is also the sender's, even
        // if the sender wrote under "MEW". City and command lines go out under "MEW".
        replies.push_back(Event(kChatLine, relayed, id, zoneLine && there ? there->instance->code : "MEW"));
    }
    SYS_LOG_INFO(GetLogger(), "World", "chat %d from %u relayed to %zu", int(line.type), session.avatar,
                 targets.size());
    // Echoes go back to the sender alone, one for each resident that has echo set. A command line,
    // or a sender in no instance, gets none.
    if (presence && line.type != Chat::Command)
        for (const Resident& resident : presence->instance->residents)
            if (resident.echo) {
                Chat::Message echo = relayed;
                echo.avatarId = resident.avatarId;
                echo.message = "echo: " + line.message;
                replies.push_back(Event(kChatLine, echo, session.id));
            }
    return replies;
}

bool ZoneService::ServesCode(const std::string& code) const
{
    const Zone* zone = nullptr;
    const ZoneInstance* instance = nullptr;
    // Any three-character code starting with 'Z' is accepted without looking up the zone, so that
    // Spawn can answer an unknown one with its refusal event.
    return (code.size() == 3 && code[0] == 'Z') || data.FindInstance(code, zone, instance);
}

Replies ZoneService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case ZoneMessages::kSpawn: {
        const auto spawn = ReadRequest<ZoneMessages::SpawnMessage>(request);
        const Zone* zone = nullptr;
        const ZoneInstance* instance = nullptr;
        std::uint16_t zoneId = 0;
        // An instance code gives only its zone; Spawn still picks the first instance with room.
        // Otherwise bytes 1 and 2 are the id, low byte first: 0x2C, 0x01 make 0x012C, or 300. This
        // needs the length ServesCode checks, and the casts to unsigned char keep bytes from 0x80
        // up from turning negative.
        if (data.FindInstance(request.serviceCode, zone, instance))
            zoneId = zone->id;
        else
            zoneId = static_cast<std::uint16_t>(static_cast<unsigned char>(request.serviceCode[1]) |
                                                (static_cast<unsigned char>(request.serviceCode[2]) << 8));
        return world.Spawn(session, zoneId, spawn.position, spawn.direction);
    }
    case ZoneMessages::kChangeZone: {
        const auto change = ReadRequest<ZoneMessages::ChangeZoneMessage>(request);
        // The new zone is named in the body, not by the code the request came under.
        return world.Spawn(session, change.zoneId, change.position, change.direction);
    }
    case ZoneMessages::kChangeInstance:
        return world.ChangeInstance(session, ReadRequest<ZoneMessages::ChangeInstanceMessage>(request).targetInstanceId);
    case ZoneMessages::kMove: {
        const auto move = ReadRequest<ZoneMessages::ServerMoveMessage>(request);
        return world.Move(session.id, move.position, move.direction);
    }
    case ZoneMessages::kChangeItem: {
        const auto change = ReadRequest<ZoneMessages::ChangeItemMessage>(request);
        // The record names an avatar, but World changes the session's own, so a different one is
        // refused rather than applied to the wrong avatar.
        if (change.avatarId != session.avatar) {
            SYS_LOG_WARN(GetLogger(), "ZoneService", "item change of avatar %u refused from stream %u: not its avatar",
                         change.avatarId, session.id);
            return {};
        }
        return world.ChangeItem(session.id, change.item, change.flag);
    }
    case ZoneMessages::kExit:
    case ZoneMessages::kExitExtendedZone: {
        const auto exit = ReadRequest<ZoneMessages::ExitMessage>(request);
        // 0 is accepted as the session's own avatar; another avatar's id is refused.
        if (exit.avatarId != 0 && exit.avatarId != session.avatar) {
            SYS_LOG_WARN(GetLogger(), "ZoneService", "exit of avatar %u refused from stream %u: not its avatar",
                         exit.avatarId, session.id);
            return {};
        }
        return world.Leave(session.id);
    }
    case kChatLine:
        return world.RelayChat(session, request);
    case P2P::kP2pConnect: {
        ReadRequest<P2P::P2pConnectMessage>(request);
        P2P::OkConnectMessage ok;
        ok.clientId = session.id;
        ok.destination = request.serviceCode;
        Reply reply = Event(P2P::kOkConnect, ok, 0);
        // Event marks what it builds as uncorrelated; this one answers the request, so the mark is
        // taken back.
        reply.uncorrelated = false;
        return {reply};
    }
    case P2P::kAddDiffusionList:
    case P2P::kRemoveDiffusionList:
    case P2P::kRemoveDiffusionListOnZoneLeave:
        SYS_LOG_DEBUG(GetLogger(), "ZoneService", "peer-to-peer command %u from stream %u recorded",
                      unsigned(request.type), session.id);
        // Only logged: no state changes and no reply goes out.
        return {};
    default:
        SYS_LOG_INFO(GetLogger(), "ZoneService", "not served: %s command %u", DescribeCode(request.serviceCode).c_str(),
                     unsigned(request.type));
        return {};
    }
}

Replies ChatService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case kChatLine:
        return world.RelayChat(session, request);
    case kChatActivity: {
        ReadRequest<Chat::Activity>(request);
        // Built without Event, which would mark it uncorrelated, since it answers the request.
        Reply reply;
        reply.type = kChatReply;
        NET::Serializer::ToData(ChatReplyCode(), reply.body);
        return {reply};
    }
    default:
        SYS_LOG_INFO(GetLogger(), "ChatService", "not served: MEW command %u", unsigned(request.type));
        return {};
    }
}

Replies EquipmentService::Handle(Session& session, const Request& request)
{
    namespace Inv = MESSAGE::InventoryService;
    // The class is made once per code, so the code and the type together choose the request; type
    // 63 under "VEH" falls through to the log line.
    if (code == "INV" && request.type == 63) {
        Inv::GetEquippedItemsByAvatarMessage asked(0, 0, std::string());
        NET::Serializer::FromData(request.body, asked);
        const CannedAvatar* const avatar = data.FindAvatar(asked.avatarId);
        // Only the session's own avatar is answered, and only if it has a canned record.
        if (asked.avatarId != session.avatar || !avatar) {
            SYS_LOG_WARN(GetLogger(), "EquipmentService", "equipped items of avatar %u refused for stream %u",
                         asked.avatarId, session.id);
            return {};
        }
        Inv::EquippedItemsReply reply;
        reply.ownerValue = avatar->characteristics.inventoryId;
        // Read from the canned record, so items changed through World::ChangeItem do not show
        // here. The reply keeps the equipment's own keys.
        for (const auto& entry : avatar->equipment) {
            Inv::ItemV2 item;
            item.id = entry.second.id;
            item.typeId = entry.second.typeId;
            item.durability = entry.second.durability;
            reply.items[entry.first] = item;
        }
        Reply out;
        out.type = 63;
        // Here the request's correlator goes on the reply itself; the vehicle answer below carries
        // it inside the body.
        out.correlator = asked.correlator;
        NET::Serializer::ToData(reply, out.body);
        return {out};
    }
    if (code == "VEH" && request.type == 75) {
        Inv::GetVehiclesMessage asked(0, 0);
        NET::Serializer::FromData(request.body, asked);
        // Only the correlator is filled in, so the client gets an answer that lists no vehicle.
        Inv::VehiclesMessage reply;
        reply.correlator = asked.correlator;
        Reply out;
        out.type = 75;
        NET::Serializer::ToData(reply, out.body);
        return {out};
    }
    SYS_LOG_INFO(GetLogger(), "EquipmentService", "not served: %s command %u", code.c_str(), unsigned(request.type));
    return {};
}

} // namespace BriskServer
