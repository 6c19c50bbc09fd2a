/*
 * Defines the plain records exchanged with the service, which the client fills to send or its
 * handlers pass on to the listener. One serialize template per record describes its layout, so the
 * order in the & chain is the wire order, and changing it changes the format. The order of
 * declaration has no such effect. Numbers start at zero and flags at false, which is what a field
 * keeps when it is not read.
 */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "library/dev/src/net/Serializer.h"

// The records of the notification service. Each serialize lists the wire
// fields after the body's version word.
namespace Notify {
namespace Common {

// Used by both Ask and Notify, which differ on the wire only in what they put in flag.
struct Question
{
    // The request's number, sent here rather than in the session layer.
    std::uint32_t id = 0;
    std::uint32_t argument1 = 0;
    std::uint32_t argument2 = 0;
    bool flag = false;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & argument1 & argument2 & flag;
    }
};

// Sent with the argument; the service's answers end after `answer`.
struct Answer
{
    std::uint32_t id = 0;
    std::uint32_t answer = 0;
    std::uint32_t questionId = 0;
    std::uint32_t argument = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // questionId goes before answer here, although the members are declared the other way
        // round.
        ar & id & questionId & answer;
        // Reading skips the argument, so the two directions differ. An answer with id 5,
        // questionId 3, answer 1 and argument 9 is written as 5, 3, 1, 9; reading takes three
        // fields and leaves argument at 0.
        if (!std::is_same<Archive, NET::Serializer::IArchive>::value)
            ar & argument;
    }
};

struct Notification
{
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    std::string senderName;
    std::uint32_t senderId = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & value & senderName & senderId;
    }
};

// The sender id travels from body version 1 on.
struct NotificationEntry
{
    std::string senderName;
    std::int32_t id = 0;
    std::uint32_t senderId = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & senderName & id;
        // An entry of version 0 leaves senderId at 0, so a reader cannot tell a sender id of 0
        // from one that was not sent.
        if (version >= 1)
            ar & senderId;
    }
};

struct NotificationList
{
    std::uint32_t value = 0;
    // May be empty; each entry is laid out by its own serialize.
    std::vector<NotificationEntry> entries;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value & entries;
    }
};

struct Error
{
    // The failed request's number, taken from the body; ErrorHandler cancels the matching timer
    // with it.
    std::uint32_t correlator = 0;
    std::uint32_t code = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator & code;
    }
};

struct TeleportEvent
{
    std::uint32_t avatarId = 0;
    std::string text;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & text;
    }
};

// One page of the black list.
struct BlackList
{
    // The total for the whole list, not an index: the client goes on asking until it has requested
    // this many pages.
    std::uint32_t pageCount = 0;
    // The client merges each page's set into its own, so an id that appears on two pages counts
    // once.
    std::set<std::uint32_t> avatarIds;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & pageCount & avatarIds;
    }
};

// Used alone for a single banner and in a vector for the banner list.
struct BannerEvent
{
    std::uint32_t id = 0;
    // Language code to text.
    std::map<std::string, std::string> texts;
    std::uint32_t frequencyInMn = 0;
    std::uint32_t iterations = 0;
    std::uint32_t priority = 0;
    std::uint32_t color = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & texts & frequencyInMn & iterations & priority & color;
    }
};

// Language code to text.
using PopUp = std::map<std::string, std::string>;

struct AvatarIdentity
{
    std::uint32_t avatarId = 0;
    std::string name;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & name;
    }
};

struct WorldRecord
{
    std::string name1;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::string name2;
    std::string name3;
    std::uint32_t value3 = 0;
    std::map<std::uint32_t, std::string> entries;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Neighbours of the same type, such as value1 and value2 or name2 and name3, could be
        // swapped here and still be read without error, but with their contents exchanged.
        ar & name1 & value1 & value2 & name2 & name3 & value3 & entries;
    }
};

struct Buff
{
    // Signed here, while the other records hold avatar ids unsigned; mind the conversion when
    // comparing them.
    std::int32_t AvatarId = 0;
    std::int32_t BuffOrigin = 0;
    std::string GoodTypeCode;
    std::int32_t XpBuffActivityId = 0;
    std::int32_t XpPercentageGain = 0;
    std::int32_t GoldBuffActivityId = 0;
    std::int32_t GoldPercentageGain = 0;
    std::int32_t CharacsBuffActivityId = 0;
    std::int32_t CharacsPercentageGain = 0;
    std::int32_t DurationLeft = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Three pairs, each an activity id followed by its percentage, stand between GoodTypeCode
        // and DurationLeft.
        ar & AvatarId & BuffOrigin & GoodTypeCode & XpBuffActivityId & XpPercentageGain & GoldBuffActivityId
            & GoldPercentageGain & CharacsBuffActivityId & CharacsPercentageGain & DurationLeft;
    }
};

struct HealthUpdate
{
    std::uint32_t avatarId = 0;
    // 64 bits wide, unlike the other whole numbers of this record; a copy needs the same width.
    std::uint64_t date = 0;
    std::uint32_t currentHealth = 0;
    std::uint32_t currentHealthState = 0;
    std::uint32_t maximumHealth = 0;
    double currentMalus = 0;
    double regenerationPointsPerSecond = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & date & currentHealth & currentHealthState & maximumHealth & currentMalus
            & regenerationPointsPerSecond;
    }
};

struct ContentActivatedEvent
{
    std::string code;
    // One record serves both changes, so a listener must test this flag and not take the call
    // itself as an activation.
    bool activated = false;
    std::string behavior;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & code & activated & behavior;
    }
};

} // namespace Common
} // namespace Notify
