/*
 * Describes each message body as a plain struct whose serialize template chains the fields in wire
 * order, so one definition serves both writing and reading. The order of the & chain is the
 * format, not the order of the members. Members start at zero or empty, and a field that the
 * body's version lacks keeps that start value. ClubsMessage and JoinGame are the two bodies that
 * look at the version; Write turns a body into NET::Data for sending.
 */
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/zonemanagement/StringData.h"

// The group service's bodies. The client writes version 0; readers take any
// version and read the later fields only from the version that brought them.
namespace Group {

// One U32 (commands 43, 44, 45, 55).
struct U32Request
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value;
    }

    std::uint32_t value = 0;
};

// One U8 (command 61).
struct U8Request
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value;
    }

    std::uint8_t value = 0;
};

// The correlator travels in the body itself, right behind the 4-byte version, which makes 8 bytes
// in all.
struct CorrelatedRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator;
    }

    std::uint32_t correlator = 0;
};

struct CorrelatedIdRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator & id;
    }

    std::uint32_t correlator = 0;
    std::uint32_t id = 0;
};

struct ClubCreateRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // A string goes out as a U32 length and its bytes, with no terminator: "Owls" takes 4 + 4
        // bytes.
        ar & correlator & first & second;
    }

    std::uint32_t correlator = 0;
    std::string first;
    std::string second;
};

// TGNotification holds the same two fields behind a leading senderId, so the two bodies are not
// interchangeable.
struct TGNotifyRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & notif & value;
    }

    std::uint32_t notif = 0;
    std::uint32_t value = 0;
};

// 97 sent (the invited avatar), 84 received (the inviting one).
struct TGInvitation
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // There is no correlator here; a sent invitation carries it in the session header instead.
        // The U32 after the name is aligned to 4 bytes, so a name of 3 bytes is followed by one
        // skipped byte.
        ar & avatarId & name & timeout;
    }

    std::uint32_t avatarId = 0;
    std::string name;
    // Milliseconds.
    std::uint32_t timeout = 0;
};

struct TGTournamentInvitation
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & activityId & tournamentId;
    }

    std::uint32_t activityId = 0;
    std::uint32_t tournamentId = 0;
};

struct TGGameInvitation
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Here stakeInRealMoney follows stake at every version, whereas JoinGame reads it from
        // version 4 on.
        ar & senderId & activityId & official & stake & stakeInRealMoney & gameMode & gameName & gameMap & password
            & gameId;
    }

    // 0 when sent.
    std::uint32_t senderId = 0;
    std::uint32_t activityId = 0;
    bool official = false;
    std::uint32_t stake = 0;
    std::uint32_t stakeInRealMoney = 0;
    std::uint32_t gameMode = 0;
    std::string gameName;
    std::string gameMap;
    bool password = false;
    std::uint32_t gameId = 0;
};

// 241.
struct IdMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator & id;
    }

    std::uint32_t correlator = 0;
    std::uint32_t id = 0;
};

// 242.
struct ReplyMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator & code;
    }

    std::uint32_t correlator = 0;
    std::uint32_t code = 0;
};

// 240.
struct ClubInfoMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator & value1 & value2 & flag1 & flag2;
    }

    std::uint32_t correlator = 0;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
    bool flag1 = false;
    bool flag2 = false;
};

// 243: the club records take this body's version.
struct ClubsMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        // The records vary in size, so avatarId is found only if each record before it was read by
        // the right version.
        ar & correlator & clubs;
        // A version 0 list leaves avatarId at 0, which a handler cannot tell from a 0 that was
        // sent.
        if (version >= 1)
            ar & avatarId;
    }

    std::uint32_t correlator = 0;
    std::vector<ZoneManagement::StringData> clubs;
    std::uint32_t avatarId = 0;
};

// 244.
struct EventJoinGroupMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
    }

    std::uint32_t avatarId = 0;
};

// 245.
struct EventLeaveGroupMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
    }

    std::uint32_t avatarId = 0;
};

// 246.
struct GroupListMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // A body with a count of 0 is valid and gives an empty list.
        ar & memberIds;
    }

    std::vector<std::uint32_t> memberIds;
};

// 247: its value is carried, not used.
struct GroupDisbandMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value;
    }

    std::uint32_t value = 0;
};

// 224.
struct Search
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The U16 after the single byte is aligned to 2, so one byte is skipped: with the version,
        // the body takes 4 + 4 + 4 + 1 + 1 + 2 + 2 = 18 bytes.
        ar & first & second & third & fourth & fifth;
    }

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint8_t third = 0;
    std::uint16_t fourth = 0;
    std::uint16_t fifth = 0;
};

// 253. Below version 4 the reader says so on the network logger and goes on.
struct JoinGame
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & avatarId & activity & gameId;
        // The gates follow the order in which the fields were appended, so a version 2 body gives
        // official but leaves both stakes at 0. A new field belongs at the end behind a higher
        // version, or older bodies would be misread.
        if (version >= 1)
            ar & official;
        if (version >= 3)
            ar & stake;
        if (version >= 4)
            ar & stakeInRealMoney;
        // Only the reading archive compiles this block, so writing an old version logs nothing. It
        // runs after the fields are read and does not stop the decoding.
        if constexpr (std::is_same_v<Archive, NET::Serializer::IArchive>) {
            if (version < 4)
                LogOldVersion(version);
        }
    }

    static void LogOldVersion(unsigned int version);

    std::uint32_t avatarId = 0;
    std::uint32_t activity = 0;
    std::uint32_t gameId = 0;
    bool official = false;
    std::uint32_t stake = 0;
    std::uint32_t stakeInRealMoney = 0;
};

// 140.
struct ClubServicePointsUpdatedMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clubId & servicePointsDelta & servicePointsFinal;
    }

    // Signed, unlike the clubId of TGClubInfoMessage and ClubMemberConnect, so a negative id such
    // as -3 arrives as it is.
    std::int32_t clubId = 0;
    std::int32_t servicePointsDelta = 0;
    std::int32_t servicePointsFinal = 0;
};

// 218.
struct TGClubInfoMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator & clubId & clubName;
    }

    std::uint32_t correlator = 0;
    std::uint32_t clubId = 0;
    std::string clubName;
};

// 112.
struct TGNotification
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & senderId & notif & value;
    }

    std::uint32_t senderId = 0;
    std::uint32_t notif = 0;
    std::uint32_t value = 0;
};

// 142.
struct ClubMemberConnect
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clubId & id;
    }

    std::uint32_t clubId = 0;
    std::uint32_t id = 0;
};

// 143.
struct ClubMemberDisconnect
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clubId & id;
    }

    std::uint32_t clubId = 0;
    std::uint32_t id = 0;
};

// Version 0, then the fields.
template <class T>
NET::Data Write(const T& body)
{
    // As the version is 0, fields behind a version check are left out: a JoinGame written here
    // ends after gameId, and a ClubsMessage after its records.
    NET::Data data;
    NET::Serializer::ToData(body, data);
    return data;
}

} // namespace Group
