/*
 * Lays out the bodies of the NPC service's requests and answers. The order of the `ar &` lines is
 * the order on the wire, so moving, adding or removing one changes the format for both ends. Types
 * derived from MESSAGE::RequestMessage serialize that base first, which puts the correlator ahead
 * of their own fields; the quest requests have no such base. Numeric fields start at zero, so a
 * field left unset travels as 0.
 */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "javanet/QuestService.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/Serializer.h"

namespace npc {
namespace common {

// Action codes of the identify, mission and objective requests.
enum Action : std::int32_t
{
    kEnter = 0,
    kAddMission = 2,
    kRemoveMission = 3,
    kValidate = 4,
    kResetObjective = 5,
    kIncrementObjective = 6,
    kDecrementObjective = 7,
    kIsSelectable = 8,
};

// One NPC and its state.
struct NPCState
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & npcId;
        ar & state;
    }

    std::int32_t npcId = 0;
    std::int32_t state = 0;
};

class IdentifyData : public MESSAGE::RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & action;
        ar & avatarId;
    }

    // Holds a value of Action as a plain 32-bit integer. For kEnter with avatar 5 and correlator 1
    // the fields go out as 1, 0, 5.
    std::int32_t action = 0;
    std::uint32_t avatarId = 0;
};

class MissionData : public MESSAGE::RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & action;
        ar & missionId;
    }

    std::int32_t action = 0;
    std::uint32_t missionId = 0;
};

class ObjectiveData : public MESSAGE::RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & action;
        ar & objectiveId;
    }

    std::int32_t action = 0;
    std::uint32_t objectiveId = 0;
};

// NPCState is the first base, yet the correlator has to go first on the wire, so both serialize
// methods are called by name in that order. SetNPCState(4, 2) as request 11 gives 11, 4, 2.
class NPCStateRequest : public NPCState, public MESSAGE::RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        NPCState::serialize(ar, version);
    }
};

// The requests without arguments (mission states, NPC states): version 1.
class StatesRequest : public MESSAGE::RequestMessage
{
public:
    using RequestMessage::RequestMessage;
};

// Quest requests: the correlator travels in the session header.
struct PoolRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & poolId;
    }

    std::uint32_t poolId = 0;
};

template <class Id>
struct PoolListRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & poolIds;
    }

    std::vector<Id> poolIds;
};

// Carries nothing but one byte, 0 unless set, so the body is not empty behind its version.
struct ComboQuestRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & unused;
    }

    std::uint8_t unused = 0;
};

// `first` goes ahead of the list: the value 3 with the list {4} is written as 3, the count 1, then
// 4.
struct PrerequisitesRequest
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & first;
        ar & questIds;
    }

    std::uint32_t first = 0;
    std::vector<std::int32_t> questIds;
};

// Answers.
class ReplyData : public MESSAGE::RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & code;
    }

    std::uint32_t code = 0;
};

struct MissionState
{
    // `flag` came with version 1.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & status;
        ar & missionId;
        ar & objectives;
        if (version >= 1)
            ar & flag;
    }

    std::uint32_t status = 0;
    std::uint32_t missionId = 0;
    // A set, so duplicates fall together and the ids are walked in rising order, whatever order
    // they were put in.
    std::set<std::uint32_t> objectives;
    // Keeps this default when a version 0 body is read, as that has no byte for it.
    bool flag = false;
};

class MissionStatesData : public MESSAGE::RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & missions;
    }

    std::vector<MissionState> missions;
};

class NPCStates : public MESSAGE::RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & states;
    }

    std::vector<NPCState> states;
};

using ComboQuestStates = std::vector<JavaNET::QuestService::ComboQuestState>;

} // namespace common
} // namespace npc

// Must stand outside the namespaces, with the full name of the type. It makes these bodies start
// with version 1 where the other requests start with 0: GetMissionStates as request 5 is 1, 5.
NET_SERIALIZER_VERSION(npc::common::StatesRequest, 1)
