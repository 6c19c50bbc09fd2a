#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "library/dev/src/avatar/ExperienceRecords.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/Serializer.h"

// The bodies of the avatar service "AVA", in wire order after the version.
namespace MESSAGE {

// 80, the learn request.
class ExperienceMessage : public RequestMessage
{
public:
    using Table = std::map<std::string, std::int32_t>;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & value & firstTable & secondTable & name & flag;
        if (version >= 1)
            ar & extra;
    }

    std::uint32_t value = 0;
    Table firstTable;
    Table secondTable;
    std::string name;
    bool flag = false;
    std::int32_t extra = 0;
};

// 80, the answer to a learn request; the gains exist from version 1 on.
struct LearnResultMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & id & oldDetails & newDetails;
        if (version >= 1)
            ar & characteristics & domains;
    }

    std::uint32_t id = 0;
    ExperienceDetails oldDetails;
    ExperienceDetails newDetails;
    // By attribute-type id.
    std::map<std::int32_t, CharacteristicExperience> characteristics;
    // By activity id.
    std::map<std::int32_t, CharacteristicExperience> domains;
};

// 144. The code is read unchecked: a body that ends before it leaves 0.
struct ExperienceFailedMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id;
        if constexpr (std::is_same_v<Archive, NET::Serializer::IArchive>) {
            ACE_CDR::Long read = 0;
            code = ar.read_long(read) ? read : 0;
        } else {
            ar & code;
        }
    }

    std::uint32_t id = 0;
    std::int32_t code = 0;
};

// 70. The category travels before the unsigned value.
class CharacteristicsRequestMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & avatarId & category & value;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t value = 0;
    std::string category;
};

// A request about one avatar.
class AvatarIdRequestMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & avatarId;
    }

    std::uint32_t avatarId = 0;
};

// 65 (current activity), 121 (statistics query) and 254 (an avatar's activity).
class ActivityMessage : public AvatarIdRequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        AvatarIdRequestMessage::serialize(ar, version);
        ar & activity;
    }

    std::int32_t activity = 0;
};

// 254, the activity query.
class GetActivityMessage : public AvatarIdRequestMessage
{
};

// 233 and 235, the list queries.
class AvatarListMessage : public AvatarIdRequestMessage
{
};

// 187.
class AddFriendMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & name;
    }

    std::string name;
};

// Avatar ids answering a request.
template <class Ids>
class AvatarIdsMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & avatarIds;
    }

    Ids avatarIds;
};

// 233 and 235, the lists: a sequence, so repeated ids stay.
class AvatarListReply : public AvatarIdsMessage<std::vector<std::uint32_t>>
{
};

// 107: a set, so repeated ids collapse.
class AvatarIdListMessage : public AvatarIdsMessage<std::set<std::uint32_t>>
{
};

// 22. The two numbers and the float are carried, always sent as 0.
class ChangeLookMessage
{
public:
    virtual ~ChangeLookMessage();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & hair & head & firstValue & secondValue & thirdValue;
    }

    std::uint32_t GetFirstValue() const { return firstValue; }
    void SetFirstValue(std::uint32_t value) { firstValue = value; }
    std::uint32_t GetSecondValue() const { return secondValue; }
    void SetSecondValue(std::uint32_t value) { secondValue = value; }
    float GetThirdValue() const { return thirdValue; }
    void SetThirdValue(float value) { thirdValue = value; }

    std::uint32_t avatarId = 0;
    std::string hair;
    std::string head;

private:
    std::uint32_t firstValue = 0;
    std::uint32_t secondValue = 0;
    float thirdValue = 0;
};

// 23: attribute values by the bimap's attribute-type ids, in ascending order.
class SetCharacteristicsMessage
{
public:
    using Values = std::map<std::int32_t, float>;

    virtual ~SetCharacteristicsMessage();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & values;
    }

    std::uint32_t avatarId = 0;
    Values values;
};

// 31 and 40: the avatar blocked or unblocked.
struct AvatarIdRecord
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
    }

    std::uint32_t avatarId = 0;
};

struct BlockReply : AvatarIdRecord
{
};

struct UnblockReply : AvatarIdRecord
{
};

// 121, and each entry of 231 (there without a version of its own).
class ActivityStatisticsMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & level & progressionRate & thirdValue & fourthValue & fifthValue & sixthValue & seventhValue & talentPoints
            & talentTreeState & numberOfTrickSlots;
    }

    std::uint32_t level = 1;
    std::uint32_t progressionRate = 0;
    std::uint32_t thirdValue = 0;
    std::uint32_t fourthValue = 0;
    std::uint16_t fifthValue = 0;
    std::uint16_t sixthValue = 0;
    std::uint16_t seventhValue = 0;
    std::uint32_t talentPoints = 0;
    std::vector<std::uint8_t> talentTreeState;
    std::uint32_t numberOfTrickSlots = 0;
};

// 231 received: an avatar's statistics by activity id.
struct ActivitiesStatisticsMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & activities;
    }

    std::uint32_t avatarId = 0;
    std::map<std::uint32_t, ActivityStatisticsMessage> activities;
};

// 231 sent with a body: four values carried as given.
struct ActivitiesStatisticsRecord
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & first & second & third & fourth;
    }

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    std::int32_t fourth = 0;
};

// 68, version 1.
struct DeleteAvatarRecord
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & avatarId;
        if (version >= 1)
            ar & correlator;
    }

    std::uint32_t avatarId = 0;
    std::uint32_t correlator = 0;
};

// 234.
struct TalentsTreeUpdateRecord
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & activity & treeState & value;
    }

    std::uint32_t avatarId = 0;
    std::int32_t activity = 0;
    std::vector<std::uint8_t> treeState;
    std::uint32_t value = 0;
};

// 223, version 1.
struct TalentsTreeResetRecord
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & avatarId & activity;
        if (version >= 1)
            ar & flag;
    }

    std::uint32_t avatarId = 0;
    std::int32_t activity = 0;
    bool flag = false;
};

// 123.
struct NationalityRecord
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & nationality & visible;
    }

    std::string nationality;
    bool visible = false;
};

// A string of '0' and '1' as tree-state bytes: character i is bit (i mod 8)
// of byte (i div 8), padded with '0' to whole bytes.
std::vector<std::uint8_t> PackTreeState(const std::string& bits);

} // namespace MESSAGE

NET_SERIALIZER_VERSION(MESSAGE::ExperienceMessage, 1)
NET_SERIALIZER_VERSION(MESSAGE::LearnResultMessage, 1)
NET_SERIALIZER_VERSION(MESSAGE::DeleteAvatarRecord, 1)
NET_SERIALIZER_VERSION(MESSAGE::TalentsTreeResetRecord, 1)
