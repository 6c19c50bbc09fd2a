#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "library/dev/src/npc/client/RequestHandler.h"

struct lua_State;

namespace LuaPlus {
class LuaObject;
class LuaState;
} // namespace LuaPlus

namespace npc {
namespace client {

// The city's request handler: every answer, error and time-out becomes a call
// of the mission scripts ("MissionServer", "Missions"."Manager", "NPCHelper").
// Look-ups are made before every call; a missing table or function skips the
// call; a script error is reported and ends only that call. Without a Lua
// state everything is dropped with a DEBUG line.
class MeridelRequestHandler : public RequestHandler
{
public:
    MeridelRequestHandler();
    ~MeridelRequestHandler() override;

    void SetLuaState(LuaPlus::LuaState* state) { luaState = state; }
    LuaPlus::LuaState* GetLuaState() const { return luaState; }

    void RequestError(unsigned int correlator, unsigned int code) override;
    void RequestTimeout(unsigned int correlator) override;
    void HandleReply(unsigned int correlator, unsigned int code) override;
    void HandleMissionStates(unsigned int correlator, common::MissionStatesData states) override;
    void HandleNPCStates(unsigned int correlator, const common::NPCStates& states) override;
    void HandleQuest(unsigned int correlator, unsigned int questId) override;
    void HandleQuestByPool(unsigned int correlator, const std::map<std::int32_t, std::int32_t>& quests) override;
    void HandleComboQuests(unsigned int correlator, const common::ComboQuestStates& states) override;
    void HandlePoolPrerequisites(unsigned int correlator, bool completed) override;
    void HandlePoolsPrerequisites(unsigned int correlator, const std::map<std::int32_t, bool>& completed) override;
    void HandlePoolAvailable(unsigned int correlator, bool available) override;
    void HandlePrerequisitesCompleted(unsigned int correlator, const std::map<std::int32_t, bool>& completed) override;

    // The scripts' definition of a mission, or nil.
    LuaPlus::LuaObject GetMissionDef(unsigned int missionId);

private:
    // How a look-up must end for the call to be made.
    enum class Need
    {
        Table,
        NotNil,
        Function,
    };
    using Arguments = std::function<int(lua_State*)>;

    // table.function(table, arguments...) in protected mode; false when a
    // look-up failed or the script raised an error (reported).
    bool CallScript(const char* global, const char* field, Need tableNeed, const char* function, Need functionNeed,
                    const Arguments& push);
    bool CallManager(const char* function, Need functionNeed, const Arguments& push);
    bool AddMission(const common::MissionState& mission);
    lua_State* Attached(const char* what) const;

    LuaPlus::LuaState* luaState = nullptr;
};

} // namespace client
} // namespace npc
