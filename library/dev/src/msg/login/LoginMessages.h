#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/net/Serializer.h"

namespace MESSAGE {
namespace LoginService {

// The plaintext of the encrypted challenge answer (command 65).
struct ChallengeAnswer
{
    std::string challenge;
    std::string login;
    std::string password;
    std::string additional;
    bool answerFlag = false;
    std::uint64_t adapterAddress = 0;
    std::int16_t firstVersion = 0;
    std::int16_t secondVersion = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & challenge & login & password & additional & answerFlag;
        if (version >= 3)
            ar & adapterAddress;
        if (version >= 4)
            ar & firstVersion & secondVersion;
    }
    // Overwrites the credentials in place, so that no copy outlives its use.
    void Wipe();
};

// The plaintext of the encrypted matrix answer (command 77).
struct MatrixAnswer
{
    std::string first;
    std::string values;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & first & values;
    }
    void Wipe();
};

// One avatar of the account, read with the authentication reply's version.
struct AvatarInformations
{
    std::int64_t banDate = 0;
    std::int32_t jailDuration = 0;
    std::int32_t jailPeriodNumber = 0;
    std::string name;
    std::int32_t level = 0;
    std::string title;
    std::int64_t currentZone = 0;
    std::int64_t lastConnectionDate = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & banDate & jailDuration & jailPeriodNumber;
        if (version >= 4)
            ar & name & level & title & currentZone & lastConnectionDate;
    }
};

// The authentication reply (command 12).
struct LoginInfos
{
    std::map<std::uint32_t, AvatarInformations> avatars;
    std::string connectionTicket;
    std::uint32_t partition = 0;
    std::uint64_t serverDate = 0;
    std::uint64_t onlineTime = 0;
    std::uint64_t offlineTime = 0;
    bool antiTirednessEnabled = false;
    std::map<std::string, std::uint32_t> serviceVersions;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & avatars & connectionTicket & partition & serverDate & onlineTime & offlineTime & antiTirednessEnabled;
        if (version >= 5)
            ar & serviceVersions;
    }
};

// The login queue while the server is full (command 30).
struct OnHoldInfo
{
    std::uint32_t waitingTime = 0;
    std::uint32_t position = 0;
    std::uint32_t queueSize = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & waitingTime & position & queueSize;
    }
};

// Bodies of one field or two: the login request (108), the challenge (111),
// the matrix information (13), the reply code (113 from the server), the
// avatar selection (113 to the server), the partition (1) and the jail
// duration (173).
struct LoginRequest
{
    std::string login;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & login;
    }
};

struct ChallengeMessage
{
    std::string challenge;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & challenge;
    }
};

struct MatrixInformation
{
    std::string first;
    std::string second;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & first & second;
    }
};

struct ReplyCode
{
    std::int32_t code = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & code;
    }
};

struct AvatarSelection
{
    std::uint32_t avatarId = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
    }
};

struct PartitionMessage
{
    std::uint32_t partition = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & partition;
    }
};

struct JailEvent
{
    std::uint32_t duration = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & duration;
    }
};

// Overwrites a string's bytes where the compiler cannot drop it, then empties it.
void WipeString(std::string& text);

} // namespace LoginService
} // namespace MESSAGE

NET_SERIALIZER_VERSION(MESSAGE::LoginService::ChallengeAnswer, 4)
