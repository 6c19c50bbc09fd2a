#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <ace/Time_Value.h>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/npc/client/RequestHandler.h"

namespace LuaPlus {
class LuaObject;
class LuaState;
} // namespace LuaPlus

namespace npc {
namespace client {

// The NPC service "NPC" on the main connection, for the city's mission
// scripts: the global table "MissionServer" sends the requests and returns
// their correlators; the answers go to the request handler.
class NPCClient : public MESSAGE::BaseClient, public virtual LuaPlus::Bound
{
public:
    static constexpr std::uint64_t kRequestTimeout = 30000;
    static constexpr std::uint8_t kErrorMessageType = 35;

    explicit NPCClient(RequestHandler* handler);
    ~NPCClient() override;

    // The ten answer handlers, queued to the loop thread.
    void AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int streamId) override;

    // The table "MissionServer" (made, or put in place of a value that is no
    // table) with "__object" and its functions.
    void RegisterLuaFunctions(LuaPlus::LuaState* state);

    RequestHandler* GetNPCRequestHandler() const { return requestHandler; }
    std::uint32_t GetLastCorrelator() const { return lastCorrelator; }

    // Message-layer requests: the correlator travels in the body.
    unsigned int Entry(std::uint32_t avatarId);
    unsigned int SendMission(std::int32_t action, std::uint32_t missionId);
    unsigned int SendObjective(std::int32_t action, std::uint32_t objectiveId);
    unsigned int GetMissionStates();
    unsigned int SetNPCState(std::int32_t npcId, std::int32_t state);
    unsigned int GetNPCStates();
    // Quest requests: the correlator travels in the session header; unbound,
    // nothing is sent and the request ends by time-out.
    unsigned int AddQuestFromPool(std::uint32_t poolId);
    unsigned int GetQuestByPoolForToday(const std::vector<std::uint32_t>& poolIds);
    unsigned int GetComboQuest();
    unsigned int IsPoolAvailableToday(std::uint32_t poolId);
    unsigned int IsSelectablePool(std::uint32_t poolId);
    unsigned int IsSelectablePools(const std::vector<std::int32_t>& poolIds);
    // Unbound: 0, and no correlator is used.
    unsigned int HaveQuestsPrerequisitesBeenCompleted(std::uint32_t first, const std::vector<std::int32_t>& questIds);

private:
    unsigned int NextNPCCorrelator() { return ++lastCorrelator; }
    template <class T>
    unsigned int SendRequest(std::uint8_t command, T& message);
    void PushQuestMessage(std::uint8_t command, const NET::Data& body, unsigned int correlator);
    template <class T>
    unsigned int SendQuest(std::uint8_t command, const T& body);

    // Lua side: the table is argument 1, then the function's own arguments.
    unsigned int LuaEntry(double avatarId);
    unsigned int LuaAddMission(double missionId);
    unsigned int LuaRemoveMission(double missionId);
    unsigned int LuaIsSelectableMission(double missionId);
    unsigned int LuaGetMissionStates();
    unsigned int LuaValidateMission(double missionId);
    unsigned int LuaValidateObjective(double objectiveId);
    unsigned int LuaResetObjective(double objectiveId);
    unsigned int LuaIncrementObjective(double objectiveId);
    unsigned int LuaDecrementObjective(double objectiveId);
    unsigned int LuaSetNPCState(double npcId, double state);
    unsigned int LuaGetNPCStates();
    std::string LuaGetErrorMessage(double code);
    unsigned int LuaAddQuestFromPool(double poolId);
    unsigned int LuaGetQuestByPoolForToday(LuaPlus::LuaObject poolIds);
    unsigned int LuaGetComboQuest();
    unsigned int LuaIsPoolAvailableToday(double poolId);
    unsigned int LuaIsSelectablePool(double poolId);
    unsigned int LuaIsSelectablePools(LuaPlus::LuaObject poolIds);
    unsigned int LuaHaveQuestsPrerequisitesBeenCompleted(double first, LuaPlus::LuaObject questIds);

    // Requests made while unbound: their deadlines, for binding.
    void NoteUnboundRequest(unsigned int correlator);
    void KeepUnboundDeadlines();

    RequestHandler* requestHandler;
    std::uint64_t requestTimeout = kRequestTimeout;
    std::map<unsigned int, ACE_Time_Value> unboundDeadlines;
    std::uint32_t lastCorrelator = 0;
};

// A Lua number as the client sends it: toward zero, then the low 32 bits.
std::uint32_t LuaNumberToU32(double value);

} // namespace client
} // namespace npc
