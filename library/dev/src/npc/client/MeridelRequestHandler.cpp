/*
 * Passes replies about missions, quests and NPC states on to Lua scripts by calling functions of
 * global tables. The Handle methods first ask Attached for a Lua state and drop the reply if there
 * is none, then describe the call to CallScript, or to CallManager for functions of
 * Missions.Manager. CallScript looks the function up, runs it under a traceback handler and
 * restores the stack. A missing table or function, like a script error, gives a false result, so
 * the calls after it still run.
 */
#include "library/dev/src/npc/client/MeridelRequestHandler.h"

#include <lua.hpp>

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/npc/client/NPCClient.h"
#include "library/dev/src/npc/client/NPCLog.h"
#include "library/dev/src/npc/client/ReplyCodes.h"

namespace npc {
namespace client {

namespace {

// The numbers stand for the values of Need: 0 asks for a table, 1 for anything but nil, the rest
// for a function. CallScript casts the enum to int, so reordering it would change these checks.
bool Satisfies(lua_State* L, int index, int need)
{
    switch (need) {
    case 0:
        return lua_istable(L, index);
    case 1:
        return !lua_isnil(L, index);
    default:
        return lua_isfunction(L, index);
    }
}

// Reads field of the table at index onto the stack; a value that is no table
// cannot be indexed, and the look-up fails (nothing pushed).
bool PushField(lua_State* L, int index, const char* field)
{
    // Indexing nil or a number raises a Lua error, and this runs outside the lua_pcall in
    // CallScript, which therefore could not catch it.
    if (!lua_istable(L, index))
        return false;
    lua_getfield(L, index, field);
    return true;
}

// Leaves one table on the stack that uses the map's own keys: an entry 7 to 2 becomes t[7] = 2,
// and an empty map becomes an empty table, not nil.
void PushIntegerTable(lua_State* L, const std::map<std::int32_t, std::int32_t>& values)
{
    lua_newtable(L);
    for (const auto& entry : values) {
        lua_pushnumber(L, entry.second);
        lua_rawseti(L, -2, entry.first);
    }
}

// A false entry is stored as false, so the script can tell it from a key absent from the reply,
// which reads as nil.
void PushFlagTable(lua_State* L, const std::map<std::int32_t, bool>& values)
{
    lua_newtable(L);
    for (const auto& entry : values) {
        lua_pushboolean(L, entry.second);
        lua_rawseti(L, -2, entry.first);
    }
}

} // namespace

MeridelRequestHandler::MeridelRequestHandler() = default;

MeridelRequestHandler::~MeridelRequestHandler() = default;

// Returns null when no Lua state is set, with the dropped reply named in the log. The handlers
// call it first because CallScript and CallManager dereference luaState without a check.
lua_State* MeridelRequestHandler::Attached(const char* what) const
{
    if (!luaState) {
        SYS_LOG_DEBUG(GetLogger(), "MeridelRequestHandler", "No Lua state: %s dropped", what);
        return nullptr;
    }
    return luaState->GetCState();
}

// Calls global.function, or global.field.function when field is given, with the table as first
// argument. Returns true when the script ran without error. luaState must be set.
bool MeridelRequestHandler::CallScript(const char* global, const char* field, Need tableNeed, const char* function,
                                       Need functionNeed, const Arguments& push)
{
    lua_State* const L = luaState->GetCState();
    const int top = lua_gettop(L);
    lua_getglobal(L, global);
    if (field) {
        if (!PushField(L, -1, field)) {
            lua_settop(L, top);
            return false;
        }
    }
    // The order matters because each check looks at the stack top: first the table, then the
    // function that PushField has put there. A table need of NotNil still fails in PushField if
    // the value is no table.
    if (!Satisfies(L, -1, static_cast<int>(tableNeed)) || !PushField(L, -1, function)
        || !Satisfies(L, -1, static_cast<int>(functionNeed))) {
        lua_settop(L, top);
        return false;
    }
    // Stack: [global] [table] function; the call is function(table, ...).
    const int self = lua_gettop(L) - 1;
    // The handler has to sit below the function and its arguments. Starting from an empty stack
    // with a field, the table is at 2 and the function at 3; after the insert the handler is at 3
    // and the function at 4.
    lua_pushcfunction(L, &LuaPlus::DebugTraceback);
    lua_insert(L, -2);
    const int handler = lua_gettop(L) - 1;
    lua_pushvalue(L, self);
    // push must return the number of values it left on the stack; the table itself adds one more.
    // A null push means no further arguments.
    const int count = push ? push(L) : 0;
    const int status = lua_pcall(L, count + 1, 0, handler);
    bool called = true;
    if (status != 0) {
        // The message is read from the stack top, so this must come before the stack is reset. The
        // error is reported, not thrown.
        const LuaPlus::LuaException error(luaState, L, -1);
        LUA::ReportException(error);
        called = false;
    }
    lua_settop(L, top);
    return called;
}

bool MeridelRequestHandler::CallManager(const char* function, Need functionNeed, const Arguments& push)
{
    lua_State* const L = luaState->GetCState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "Missions");
    const bool missions = lua_istable(L, -1);
    lua_settop(L, top);
    if (!missions)
        return false;
    return CallScript("Missions", "Manager", Need::Table, function, functionNeed, push);
}

void MeridelRequestHandler::RequestError(unsigned int correlator, unsigned int code)
{
    HandleReply(correlator, code);
}

void MeridelRequestHandler::RequestTimeout(unsigned int correlator)
{
    HandleReply(correlator, kRequestTimeoutCode);
}

// Errors and timeouts end in the same script function, so the script sees a timeout as one more
// code.
void MeridelRequestHandler::HandleReply(unsigned int correlator, unsigned int code)
{
    if (!Attached("reply"))
        return;
    CallScript("MissionServer", nullptr, Need::Table, "HandleReply", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        lua_pushnumber(L, code);
        return 2;
    });
}

// Searches Missions.Definitions for a table whose id is missionId and returns it, or nil if there
// is none. The order of lua_next is unspecified, so with duplicate ids it is not defined which
// definition is found.
LuaPlus::LuaObject MeridelRequestHandler::GetMissionDef(unsigned int missionId)
{
    LuaPlus::LuaObject result;
    if (!luaState)
        return result;
    result.AssignNil(luaState);
    lua_State* const L = luaState->GetCState();
    // Puts the stack back on each return below, including the one from inside the loop.
    const LuaPlus::LuaStackTopRestore restore(L);
    lua_getglobal(L, "Missions");
    if (!lua_istable(L, -1))
        return result;
    lua_getfield(L, -1, "Definitions");
    if (lua_isnil(L, -1)) {
        SYS_LOG_ERROR(GetLogger(), "MeridelRequestHandler",
                      "NPC Error when retrieving mission definitions : definitions not found. Did you miss a require "
                      "to definitions.lua ?");
        return result;
    }
    if (!lua_istable(L, -1))
        return result;
    const int definitions = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, definitions) != 0) {
        bool match = false;
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "id");
            match = LuaNumberToU32(lua_tonumber(L, -1)) == missionId;
            lua_pop(L, 1);
        }
        if (match) {
            result.AssignFromStack(luaState, -1);
            return result;
        }
        // Drops the value but keeps the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    return result;
}

// Adds a mission through one of two script functions: by id when Missions.HeaderManager is not
// nil, otherwise by the definition table found for the id. Returns true when that function ran
// without error, which decides whether the mission's objectives follow.
bool MeridelRequestHandler::AddMission(const common::MissionState& mission)
{
    lua_State* const L = luaState->GetCState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "Missions");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_getfield(L, -1, "HeaderManager");
    const bool headers = !lua_isnil(L, -1);
    lua_settop(L, top);
    // Statuses other than 0 look alike to the script: 1 and 2 both become true.
    const bool flagA = mission.status != 0;
    const bool flagB = mission.flag;
    if (headers) {
        return CallManager("AddMissionFromServerById", Need::Function, [&](lua_State* state) {
            lua_pushnumber(state, mission.missionId);
            lua_pushboolean(state, flagA);
            lua_pushboolean(state, flagB);
            return 3;
        });
    }
    // The function is checked before the definition is looked up.
    lua_getglobal(L, "Missions");
    lua_getfield(L, -1, "Manager");
    bool ready = lua_istable(L, -1);
    if (ready) {
        lua_getfield(L, -1, "AddMissionFromServer");
        ready = lua_isfunction(L, -1);
    }
    lua_settop(L, top);
    if (!ready)
        return false;
    const LuaPlus::LuaObject definition = GetMissionDef(mission.missionId);
    if (definition.IsNil())
        return false;
    return CallManager("AddMissionFromServer", Need::Function, [&](lua_State* state) {
        definition.Push(state);
        lua_pushboolean(state, flagA);
        lua_pushboolean(state, flagB);
        return 3;
    });
}

// The order is Reset, then each mission followed by its objectives, then a closing call that is
// made for an empty list too. A mission with objectives 1 and 2 gives one add and, if that
// succeeds, two ValidateObjectiveFromServer calls.
void MeridelRequestHandler::HandleMissionStates(unsigned int, common::MissionStatesData states)
{
    if (!Attached("mission states"))
        return;
    CallManager("Reset", Need::NotNil, nullptr);
    for (const common::MissionState& mission : states.missions) {
        if (!AddMission(mission))
            continue;
        for (const std::uint32_t objective : mission.objectives) {
            CallManager("ValidateObjectiveFromServer", Need::Function, [&](lua_State* L) {
                lua_pushnumber(L, mission.missionId);
                lua_pushnumber(L, objective);
                return 2;
            });
        }
    }
    CallManager("OnMissionsReceivedFromServer", Need::Function, nullptr);
}

// Calls ClearNPCStates before the first SetNPCStateByServer, so the clear cannot follow the new
// states. An empty list still makes the clearing call.
void MeridelRequestHandler::HandleNPCStates(unsigned int, const common::NPCStates& states)
{
    if (!Attached("NPC states"))
        return;
    lua_State* const L = luaState->GetCState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "NPCHelper");
    const bool present = !lua_isnil(L, -1);
    lua_settop(L, top);
    if (present) {
        // "not nil" is enough for the helper here: a value that cannot be indexed fails the look-up.
        CallScript("NPCHelper", nullptr, Need::NotNil, "ClearNPCStates", Need::NotNil, nullptr);
    }
    for (const common::NPCState& state : states.states) {
        CallScript("NPCHelper", nullptr, Need::Table, "SetNPCStateByServer", Need::NotNil, [&](lua_State* S) {
            lua_pushnumber(S, state.npcId);
            lua_pushnumber(S, state.state);
            return 2;
        });
    }
}

void MeridelRequestHandler::HandleQuest(unsigned int correlator, unsigned int questId)
{
    if (!Attached("quest"))
        return;
    CallManager("OnQuest", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        lua_pushnumber(L, questId);
        return 2;
    });
}

void MeridelRequestHandler::HandleQuestByPool(unsigned int correlator,
                                              const std::map<std::int32_t, std::int32_t>& quests)
{
    if (!Attached("quests by pool"))
        return;
    CallManager("OnQuestByPool", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        PushIntegerTable(L, quests);
        return 2;
    });
}

void MeridelRequestHandler::HandleComboQuests(unsigned int correlator, const common::ComboQuestStates& states)
{
    if (!Attached("combo quests"))
        return;
    CallManager("OnGetComboQuest", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        lua_newtable(L);
        // Each state becomes a table of five fields stored under its own key, not its position; a
        // later state with the same key replaces the earlier one.
        for (const auto& state : states) {
            lua_newtable(L);
            lua_pushnumber(L, state.comboQuestId);
            lua_setfield(L, -2, "ComboQuestId");
            lua_pushnumber(L, state.maxIteration);
            lua_setfield(L, -2, "MaxIteration");
            lua_pushnumber(L, state.currentIteration);
            lua_setfield(L, -2, "CurrentIteration");
            lua_pushboolean(L, state.wasYesterday);
            lua_setfield(L, -2, "WasYesterday");
            lua_pushboolean(L, state.isToday);
            lua_setfield(L, -2, "IsToday");
            lua_rawseti(L, -2, state.key);
        }
        return 2;
    });
}

// Uses the same HandleReply as errors and timeouts, but passes a boolean where those pass a
// number, so the type tells the script which it got.
void MeridelRequestHandler::HandlePoolPrerequisites(unsigned int correlator, bool completed)
{
    if (!Attached("pool prerequisites"))
        return;
    CallScript("MissionServer", nullptr, Need::Table, "HandleReply", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        lua_pushboolean(L, completed);
        return 2;
    });
}

void MeridelRequestHandler::HandlePoolsPrerequisites(unsigned int correlator,
                                                     const std::map<std::int32_t, bool>& completed)
{
    if (!Attached("pools prerequisites"))
        return;
    CallManager("HandleHasPoolsPrerequisitesBeenCompleted", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        PushFlagTable(L, completed);
        return 2;
    });
}

// Has the same form as the pool prerequisites reply, which leaves the correlator as the means to
// tell the two apart.
void MeridelRequestHandler::HandlePoolAvailable(unsigned int correlator, bool available)
{
    if (!Attached("pool available"))
        return;
    CallScript("MissionServer", nullptr, Need::Table, "HandleReply", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        lua_pushboolean(L, available);
        return 2;
    });
}

// Takes the same kind of arguments as the pools reply above, but goes to a Manager function of its
// own.
void MeridelRequestHandler::HandlePrerequisitesCompleted(unsigned int correlator,
                                                         const std::map<std::int32_t, bool>& completed)
{
    if (!Attached("prerequisites"))
        return;
    CallManager("HandlePrerequisitesCompleted", Need::Function, [&](lua_State* L) {
        lua_pushnumber(L, correlator);
        PushFlagTable(L, completed);
        return 2;
    });
}

} // namespace client
} // namespace npc
