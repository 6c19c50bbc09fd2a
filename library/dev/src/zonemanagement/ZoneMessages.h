/*
 * Defines the layouts of the zone messages and the type ids they travel under. Each body lists its
 * fields once, in a serialize template that serves both writing and reading, so the order there is
 * the wire format. Bodies are written through one helper that returns the finished data, while
 * incoming ones are decoded by the message handlers. The version numbers at the end decide which
 * of the later fields a written body contains.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/zonemanagement/InstanceSelection.h"
#include "library/dev/src/zonemanagement/StringData.h"

// The zone service's bodies, to the zone server and between the players of
// an instance. Every body starts with its version; readers take any version
// and read the later fields only from the version that brought them.
namespace ZoneMessages {

// Type ids of the application messages.
enum Type : std::uint8_t {
    // Two layouts share this id: SpawnMessage goes to the zone server, AvatarSpawnMessage between
    // players. The id alone does not tell which to read.
    kSpawn = 225,
    kSpawnReply = 250,
    kSpawnAck = 236,
    kInstanceFull = 232,
    kSpawnForbidden = 172,
    kChangeZone = 234,
    kChangeInstance = 228,
    // Also used twice: towards the server without avatar id and flags, between players with both.
    kMove = 237,
    // Shares ExitMessage with the next id, which is the one for the last instance.
    kExit = 88,
    kExitExtendedZone = 47,
    kJoinClub = 28,
    kLeaveClub = 29,
    kEmote = 238,
    kChangeItem = 251,
    kChangeData = 221,
    kChangeStringData = 222,
    kEnterMachine = 248,
    kExitMachine = 249,
    kEatInPlane = 82,
    kRelaxInPlane = 83,
    kPlaneReply = 209,
};

template <class Archive>
void SerializeVector(Archive& ar, SPM::V3d& v)
{
    // Vectors go component by component with no version of their own, so a change here alters
    // every body that has a position or direction.
    ar & v.x & v.y & v.z;
}

// The seven lists in wire order.
template <class Archive>
void SerializePreferences(Archive& ar, ZoneManagement::InstanceSelectionPreferences& p)
{
    // Seven lists of the same type follow each other, so swapping two would still decode and
    // merely put avatars in the wrong list.
    ar & p.lastInstancePopulation & p.privateChatPopulation & p.groupPopulation & p.friendsPopulation
        & p.clubPopulation & p.teamPopulation & p.blockedPopulation;
}

// An avatar's club as the zone shows it.
struct ClubSummary
{
    ClubSummary() = default;
    explicit ClubSummary(const ZoneManagement::StringData& club);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Tag, description, points and president stay behind; only what is needed to show the club
        // travels.
        ar & id & name & texts;
    }

    // Stays 0 for an avatar without a club.
    std::uint32_t id = 0;
    std::string name;
    ZoneManagement::StringData::TextGroup texts;
};

// 225 to the zone server.
struct SpawnMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & partition;
        SerializeVector(ar, position);
        SerializeVector(ar, direction);
        SerializePreferences(ar, preferences);
        // A version 2 body ends after the preferences, so text stays empty and flag false.
        if (version >= 3)
            ar & text & flag;
    }

    std::uint32_t partition = 0;
    SPM::V3d position;
    SPM::V3d direction;
    ZoneManagement::InstanceSelectionPreferences preferences;
    std::string text;
    bool flag = false;
};

// An avatar's spawn record: 225 between players, 250 from the zone service.
// The characteristics are laid out under this body's version.
struct AvatarSpawnMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & avatarId;
        SerializeVector(ar, position);
        SerializeVector(ar, direction);
        // Characteristics and club are nested bodies in the middle of the record, so if one is
        // read at the wrong length, all fields after it shift.
        ar & moveFlags & characteristics & instanceCode & spawnAckValue & emoteId & emoteValue & club & items;
        // New fields may only be added at the end, behind such a test. A version 12 record stops
        // after the items and reads no further.
        if (version >= 13)
            ar & peerSpawn;
    }

    std::uint32_t avatarId = 0;
    SPM::V3d position;
    SPM::V3d direction;
    std::uint8_t moveFlags = 0;
    MESSAGE::AvatarCharacteristicsMessage characteristics;
    std::string instanceCode;
    std::uint64_t spawnAckValue = 0;
    // 0 means that no emote is running; the spawn reply handler then skips the emote call.
    std::uint32_t emoteId = 0;
    std::uint64_t emoteValue = 0;
    ClubSummary club;
    // As a set it holds each item once, even if the sender repeats one.
    std::set<std::uint32_t> items;
    // An older record has none: true, as a new one sends unless cleared.
    bool peerSpawn = true;
};

// 236, read only.
struct SpawnAckMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & instanceId & instanceCode & zoneId;
        // From version 1 the value stays 0, and the ack handler passes that 0 on to the avatar.
        if (version >= 2)
            ar & spawnAckValue;
    }

    // The instance has two names: this number, which the handler gives to the avatar, and the
    // string code, from which the subscription is derived.
    std::uint64_t instanceId = 0;
    std::string instanceCode;
    std::uint16_t zoneId = 0;
    std::uint64_t spawnAckValue = 0;
};

// 234 to the zone server.
struct ChangeZoneMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & instanceId & zoneId;
        SerializeVector(ar, position);
        SerializeVector(ar, direction);
        // The tests build on each other: version 1 ends after the direction, version 2 adds the
        // preferences, and version 3 adds the kept avatars as well.
        if (version >= 2)
            SerializePreferences(ar, preferences);
        if (version >= 3)
            ar & kept;
    }

    std::uint64_t instanceId = 0;
    std::uint16_t zoneId = 0;
    SPM::V3d position;
    SPM::V3d direction;
    ZoneManagement::InstanceSelectionPreferences preferences;
    // The avatars that stay visible.
    std::vector<std::uint32_t> kept;
};

// 228 to the zone server.
struct ChangeInstanceMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Only the two numbers are sent, without position or preferences.
        ar & instanceId & targetInstanceId;
    }

    std::uint64_t instanceId = 0;
    std::uint64_t targetInstanceId = 0;
};

// 237 to the zone server.
struct ServerMoveMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The sender's id is not part of the body, so this must not be read as the player variant,
        // which starts with it.
        SerializeVector(ar, position);
        SerializeVector(ar, direction);
    }

    SPM::V3d position;
    SPM::V3d direction;
};

// 237 between players.
struct MoveMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The id comes first because the receiver has to know whose position follows.
        ar & avatarId;
        SerializeVector(ar, position);
        SerializeVector(ar, direction);
        ar & moveFlags;
    }

    std::uint32_t avatarId = 0;
    SPM::V3d position;
    SPM::V3d direction;
    std::uint8_t moveFlags = 0;
};

// 88 (current instance) and 47 (last instance); the zone is a U32 here.
struct ExitMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        // The zone takes 32 bits here but 16 in the spawn ack and zone change. Narrowing it would
        // shift every field behind it.
        ar & avatarId & zoneId;
        SerializeVector(ar, position);
        ar & kept;
        // From a version 1 body, text stays empty and value 0.
        if (version >= 2)
            ar & text & value;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t zoneId = 0;
    SPM::V3d position;
    std::vector<std::uint32_t> kept;
    std::string text;
    std::uint64_t value = 0;
};

// 28.
struct JoinClubMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & club;
    }

    std::uint32_t avatarId = 0;
    ClubSummary club;
};

// 29.
struct LeaveClubMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & clubId;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t clubId = 0;
};

// 238.
struct EmoteMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & avatarId & emoteId & emoteValue;
        // A version 1 emote has no such field and counts as not looping.
        if (version >= 2)
            ar & looping;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t emoteId = 0;
    std::uint64_t emoteValue = 0;
    bool looping = false;
};

// 251.
struct ChangeItemMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & item & flag;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t item = 0;
    bool flag = false;
};

// 221.
struct ChangeDataMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & key & value;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t key = 0;
    std::uint32_t value = 0;
};

// 222.
struct ChangeStringDataMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & key & value;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t key = 0;
    std::string value;
};

// 248.
struct EnterMachineMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & first & second;
    }

    std::uint32_t avatarId = 0;
    std::string first;
    std::string second;
};

// 249.
struct ExitMachineMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The id is the whole body.
        ar & avatarId;
    }

    std::uint32_t avatarId = 0;
};

// 209, read only.
struct PlaneReplyMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The number of the command being answered is not in the body; the handler takes it from
        // the session layer.
        ar & result;
    }

    std::int32_t result = 0;
};

// The body of one application message: the version, then the fields.
template <class T>
NET::Data Write(const T& body)
{
    // The version is taken from the body's type, so callers cannot choose an older layout.
    NET::Data data;
    NET::Serializer::ToData(body, data);
    return data;
}

} // namespace ZoneMessages

// Each number must be at least the highest version its serialize tests for, here 3. With 2, a
// written spawn would silently lose text and flag. Raise it whenever a field is added behind a new
// test.
NET_SERIALIZER_VERSION(ZoneMessages::SpawnMessage, 3)
NET_SERIALIZER_VERSION(ZoneMessages::AvatarSpawnMessage, 13)
NET_SERIALIZER_VERSION(ZoneMessages::ChangeZoneMessage, 3)
NET_SERIALIZER_VERSION(ZoneMessages::ExitMessage, 2)
NET_SERIALIZER_VERSION(ZoneMessages::EmoteMessage, 2)
// Read only; the version the zone server sends.
NET_SERIALIZER_VERSION(ZoneMessages::SpawnAckMessage, 2)
