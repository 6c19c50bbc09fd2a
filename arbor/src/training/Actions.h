#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"

namespace training {
namespace common {

// The training service's message codes.
enum MessageCode : std::uint8_t
{
    kEnterTrainingMessage = 97,   // out: SpawnAction, in: Reply
    kTrainingStartMessage = 98,   // out: StartAction, in: the start reply
    kTrainingEndMessage = 100,    // out: EndAction
    kRequestResultsMessage = 101, // out: RequestResultAction
    kTrainingResultsMessage = 102, // in: ResultAction
    kTrainingRestMessage = 105,   // out: the rest request
    kTrainingRewardsMessage = 217, // in: the rewards
    kHighScoreInsertedMessage = 220, // in: the high-score record
};

// Base of every training record; the type says which record follows.
class Action
{
public:
    enum Type : std::int32_t
    {
        kSpawn = 0,
        kStart = 1,
        kEnd = 3,
        kRequestResult = 4,
        kResult = 5,
        kReply = 6,
    };

    explicit Action(Type type)
        : type(type)
    {
    }
    virtual ~Action() = default;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & type & id;
    }

    std::int32_t type;
    std::uint32_t id = 0;
};

class SpawnAction : public Action
{
public:
    SpawnAction()
        : Action(kSpawn)
    {
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        Action::serialize(ar, version);
        ar & spawnName;
    }

    std::string spawnName;
};

class StartAction : public Action
{
public:
    StartAction()
        : Action(kStart)
    {
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        Action::serialize(ar, version);
        ar & startCode & spawnName & resultText & startValue1 & startValue2 & startFlag1 & startFlag2;
    }

    std::string startCode;
    std::string spawnName;
    std::string resultText;
    std::int32_t startValue1 = 0;
    std::int32_t startValue2 = 0;
    bool startFlag1 = false;
    bool startFlag2 = false;
};

class EndAction : public Action
{
public:
    EndAction()
        : Action(kEnd)
    {
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        Action::serialize(ar, version);
        ar & sequenceData;
    }

    std::string sequenceData;
};

class RequestResultAction : public Action
{
public:
    RequestResultAction()
        : Action(kRequestResult)
    {
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        Action::serialize(ar, version);
        ar & requestFlag;
    }

    bool requestFlag = false;
};

class ResultAction : public Action
{
public:
    ResultAction()
        : Action(kResult)
    {
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        Action::serialize(ar, version);
        ar & resultText1 & resultText2;
    }

    std::string resultText1;
    std::string resultText2;
};

// The service's answer to a spawn: no id on the wire.
class Reply : public Action
{
public:
    Reply()
        : Action(kReply)
    {
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & type & failed;
    }

    bool failed = false;
};

// The rest request: one empty string.
struct RestRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & text;
    }

    std::string text;
};

// Version 0, then the record.
template <class Record>
NET::Data WriteBody(const Record& record)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    const_cast<Record&>(record).serialize(ar, 0);
    return NET::Serializer::GetData(ar);
}

// The version (its value is not checked), then the record. Raises
// NET::Serializer::Exception on a body that ends early.
template <class Record>
void ReadBody(const NET::Data& body, Record& record)
{
    NET::Serializer::IArchive ar(NFW::Common::AlignedBody(body));
    NET::Serializer::ReadVersion(ar);
    record.serialize(ar, ar.version);
}

} // namespace common
} // namespace training
