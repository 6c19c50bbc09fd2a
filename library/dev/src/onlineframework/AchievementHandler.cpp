/*
 * Passes pushed achievement events to a global Lua function, at once or by way of a buffer that
 * scripts control. Switching the holding back off does not deliver what is held: a script first
 * switches it off, then flushes, because a flush does nothing while it is on. Flushed events take
 * the same path as new ones.
 */
#include "library/dev/src/onlineframework/AchievementHandler.h"

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/chat/ChatLog.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OnlineFramework {

void AchievementHandler::HandleAchievementEvent(const Achievement::AchievementData& data)
{
    SYS_LOG_DEBUG(Chat::GetLogger(), "AchievementHandler", "HandleAchievementEvent [Avatar %u][NbAchievements %zu]",
                  data.avatarId, data.achievements.size());
    // Tested before the script state is looked up, so events are held even while no state exists.
    if (bufferize) {
        buffer.push_back(data);
        return;
    }
    OnlineClient* const hub = OnlineClient::PeekInstance();
    LuaPlus::LuaState* const state = hub ? hub->GetScriptState() : nullptr;
    if (!state)
        return;
    // Looked up again for each event, so scripts may define or replace the function at run time;
    // without one the event is dropped.
    const LuaPlus::LuaObject function = state->GetGlobal("HandleAchievementEvent");
    if (!function.IsFunction())
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    for (const std::uint32_t id : data.achievements) {
        LuaPlus::LuaObject key;
        key.AssignNumber(state, id);
        // The id is both key and value: ids 7 and 9 give {[7]=7, [9]=9}. A script can test for an
        // id by indexing, and a repeated id collapses into one entry.
        table.SetObject(key, key);
    }
    CallLuaFunction(function, OFW_LUA_SITE("", "HandleAchievementEvent", nullptr), static_cast<double>(data.avatarId),
                    table);
}

void AchievementHandler::FlushBuffer()
{
    if (bufferize)
        return;
    // Taken out first: an event held again meanwhile waits for the next flush.
    std::list<Achievement::AchievementData> pending;
    pending.swap(buffer);
    for (const Achievement::AchievementData& data : pending)
        HandleAchievementEvent(data);
}

void AchievementNotification::RegisterLua(LuaPlus::LuaObject& clientTable)
{
    table = clientTable.GetByName("AchievementNotification");
    if (!table.IsTable())
        table = clientTable.CreateTable("AchievementNotification");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("SetBufferizeMode", this, &AchievementNotification::SetBufferizeModeLUA);
    table.RegisterObjectDirect("FlushBuffer", this, &AchievementNotification::FlushBufferLUA);
}

} // namespace OnlineFramework
