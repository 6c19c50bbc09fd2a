#pragma once

#include <list>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/achievement/AchievementClient.h"

namespace OnlineFramework {

// The listener of the achievement events the service pushes: to the global
// "HandleAchievementEvent", or held back while the scripts ask it.
class AchievementHandler : public Achievement::RequestHandler
{
public:
    void HandleAchievementEvent(const Achievement::AchievementData& data) override;

    void SetBufferize(bool value) { bufferize = value; }
    bool IsBufferize() const { return bufferize; }
    // The events held when it starts, oldest first; nothing while held back.
    void FlushBuffer();
    const std::list<Achievement::AchievementData>& GetBuffer() const { return buffer; }

private:
    bool bufferize = false;
    std::list<Achievement::AchievementData> buffer;
};

// The table "AchievementNotification" of "Client": switches the handler's
// holding back and flushes it.
class AchievementNotification : public virtual LuaPlus::Bound
{
public:
    explicit AchievementNotification(AchievementHandler& handler) : handler(&handler) {}

    void RegisterLua(LuaPlus::LuaObject& clientTable);
    void SetBufferizeModeLUA(bool on) { handler->SetBufferize(on); }
    void FlushBufferLUA() { handler->FlushBuffer(); }
    LuaPlus::LuaObject& GetTable() { return table; }

private:
    AchievementHandler* handler;
    LuaPlus::LuaObject table;
};

} // namespace OnlineFramework
