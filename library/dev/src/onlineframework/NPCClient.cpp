/*
 * Sends NPC queries for the scripts and brings the answers back by correlator. GetNpcInZonesLUA
 * sends a request and enters its correlator with a tag in the handler's map. The reply, error and
 * time-out methods look that entry up, call a function of Meridel.NPC and then end the request. An
 * answer whose correlator has no entry reaches no script.
 */
#include "library/dev/src/onlineframework/NPCClient.h"

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

void NPCRequestHandler::GetNpcInZones(unsigned int correlator,
                                      const std::vector<JavaNET::NPCService::NonPlayerCharacter>& result)
{
    GetNPCHelper(correlator, result, "GetAllNpc", false);
}

void NPCRequestHandler::GetAllClickableObjects(unsigned int, const std::vector<JavaNET::NPCService::NonPlayerCharacter>&)
{
}

void NPCRequestHandler::GetNPCById(unsigned int correlator, const JavaNET::NPCService::NonPlayerCharacter& npc)
{
    // Wrapped in a list of one, so that a single record is converted by the same code as a zone's
    // list.
    GetNPCHelper(correlator, {npc}, "GetNPCById", true);
}

void NPCRequestHandler::GetNPCHelper(unsigned int correlator,
                                     const std::vector<JavaNET::NPCService::NonPlayerCharacter>& npcs,
                                     const char* function, bool single)
{
    const std::uint32_t* const request = FindRequest(correlator);
    if (!request)
        return;
    // Copied before any script runs: a script may start or end requests during the call, and the
    // pointer leads to the stored entry.
    const std::uint32_t tag = *request;
    const LuaPlus::LuaObject scripts = FindLuaTable(GetCallbackTable().GetState(), {"Meridel", "NPC"});
    // Tested first so that no tables are built when nobody takes them; the request is still ended
    // below.
    if (GetLuaField(scripts, function).IsFunction()) {
        LuaPlus::LuaState* const state = scripts.GetState();
        LuaPlus::LuaObject list;
        list.AssignNewTable(state, static_cast<int>(npcs.size()));
        int index = 1;
        for (const JavaNET::NPCService::NonPlayerCharacter& npc : npcs) {
            // Lua lists start at 1, and the three slots are for the named fields. An id of
            // 4294967301 is stored as 5, one of 2147483648 as -2147483648.
            LuaPlus::LuaObject entry = list.CreateTable(index++, 0, 3);
            // The scripts know NPCs by the low 32 bits of the id.
            entry.SetInteger("id", static_cast<std::int32_t>(static_cast<std::uint32_t>(npc.id)));
            entry.SetBoolean("activated", npc.activated);
            // The explicit length keeps a code with a zero byte whole.
            entry.SetString("code", npc.code.c_str(), static_cast<int>(npc.code.size()));
        }
        const LuaCallSite site = {"Meridel.NPC", function, nullptr, __FILE__, __LINE__};
        if (single) {
            // An empty list would give no table here, and the script then gets nil in the record's
            // place.
            LuaPlus::LuaObject record = list.GetByIndex(1);
            if (!record.IsTable())
                record.AssignNil(state);
            // The argument order depends on the form: tag, record, correlator for one record, but
            // list, correlator without the tag for many.
            CallLuaField(scripts, site, tag, record, correlator);
        } else {
            CallLuaField(scripts, site, list, correlator);
        }
    }
    EndRequest(correlator);
}

void NPCRequestHandler::HandleError(unsigned int correlator, int, int errorCode, const std::string& details)
{
    const auto request = GetRequests().find(correlator);
    if (request == GetRequests().end()) {
        SYS_LOG_ERROR(GetLogger(), "NPCRequestHandler", "NPC - Error : %d (%s) for unknown correlator : %u", errorCode,
                      details.c_str(), correlator);
        return;
    }
    const std::uint32_t tag = request->second;
    // The script learns the tag and the correlator only; the error code and the details go to the
    // log.
    CallLuaPath(GetCallbackTable().GetState(), {"Meridel", "NPC"}, OFW_LUA_SITE("Meridel.NPC", "HandleError", nullptr),
                tag, correlator);
    SYS_LOG_ERROR(GetLogger(), "NPCRequestHandler", "NPC - Error : %d (%s) for request : %u", errorCode,
                  details.c_str(), correlator);
    EndRequest(correlator);
}

void NPCRequestHandler::HandleTimeout(unsigned int correlator)
{
    const auto request = GetRequests().find(correlator);
    if (request == GetRequests().end()) {
        SYS_LOG_ERROR(GetLogger(), "NPCRequestHandler", "NPC - Timeout for unknown correlator : %u", correlator);
        return;
    }
    const std::uint32_t tag = request->second;
    // The script function is spelled "HandleTimeOut", with a capital O, unlike this method.
    CallLuaPath(GetCallbackTable().GetState(), {"Meridel", "NPC"},
                OFW_LUA_SITE("Meridel.NPC", "HandleTimeOut", nullptr), tag, correlator);
    SYS_LOG_ERROR(GetLogger(), "NPCRequestHandler", "NPC - Timeout for request : %u", correlator);
    EndRequest(correlator);
}

void NPCClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetNpcInZones", &NPCClient::GetNpcInZonesLUA);
    AdoptTable(table);
}

// Any other argument than a table sends an empty list.
int NPCClient::GetNpcInZonesLUA(lua_State* L)
{
    std::vector<std::int64_t> zoneIds;
    if (lua_type(L, 2) == LUA_TTABLE) {
        // The nil key starts the traversal. Each round leaves a key and a value on the stack;
        // popping just the value keeps the key that lua_next needs to go on. The keys are ignored,
        // so {12, 40} gives the zones 12 and 40.
        lua_pushnil(L);
        while (lua_next(L, 2) != 0) {
            zoneIds.push_back(LuaPlus::NumberTo<std::int64_t>(lua_tonumber(L, -1)));
            lua_pop(L, 1);
        }
    }
    const unsigned int correlator = GetNpcInZones(zoneIds);
    // The correlator is known only after the send, and the entry must be in the map before the
    // reply is handled, or GetNPCHelper drops it. The tag is 0, which the error and time-out
    // functions then receive.
    GetHandler().AddRequest(correlator, 0);
    PushCorrelator(L, correlator);
    return 1;
}

} // namespace OnlineFramework
