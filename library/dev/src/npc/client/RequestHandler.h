/*
 * Declares the callbacks through which answers of the NPC service reach the code that asked, with
 * the correlator of the request as the first argument. A concrete handler must write the three
 * pure ones; the other answers have empty defaults, and it overrides just those it uses.
 */
#pragma once

#include <cstdint>
#include <map>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/npc/common/NPCMessages.h"

namespace npc {
namespace client {

// Where every answer of the NPC service ends, with its error replies and
// time-outs (through the base).
class RequestHandler : public MESSAGE::BaseRequestHandler
{
public:
    ~RequestHandler() override;
    virtual void HandleReply(unsigned int correlator, unsigned int code) = 0;
    // Passed by value, unlike the other structured answers, so an implementation may change or
    // move from its copy without touching the caller's.
    virtual void HandleMissionStates(unsigned int correlator, common::MissionStatesData states) = 0;
    virtual void HandleNPCStates(unsigned int correlator, const common::NPCStates& states) = 0;
    virtual void HandleQuest(unsigned int correlator, unsigned int questId);
    virtual void HandleQuestByPool(unsigned int correlator, const std::map<std::int32_t, std::int32_t>& quests);
    virtual void HandleComboQuests(unsigned int correlator, const common::ComboQuestStates& states);
    virtual void HandlePoolPrerequisites(unsigned int correlator, bool completed);
    virtual void HandlePoolsPrerequisites(unsigned int correlator, const std::map<std::int32_t, bool>& completed);
    virtual void HandlePoolAvailable(unsigned int correlator, bool available);
    virtual void HandlePrerequisitesCompleted(unsigned int correlator, const std::map<std::int32_t, bool>& completed);
};

} // namespace client
} // namespace npc
