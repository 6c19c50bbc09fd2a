#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "platform/luaplus/LuaObject.h"

namespace OnlineFramework {

// One sport's lobby: its service codes and the translation of the
// sport-specific part of the game options. One subclass a sport; the
// subclass sets the two codes.
class GameInfo
{
public:
    explicit GameInfo(std::string name) : name(std::move(name)) {}
    GameInfo(const GameInfo&) = delete;
    GameInfo& operator=(const GameInfo&) = delete;
    virtual ~GameInfo();

    virtual void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                                 LuaPlus::LuaObject& table) const = 0;
    // Sport defaults first, then the table: the common keys through
    // GameOptionsFromLua, its "GameOptions" the vector.
    virtual void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,
                                           MESSAGE::GameServerService::GameOptions& options) = 0;

    const std::string& GetName() const { return name; }
    // The lobby service, also the destination of lobby chat.
    const std::string& GetGameServerCode() const { return gameServerCode; }
    const std::string& GetMonitoringCode() const { return monitoringCode; }

protected:
    std::string name;
    std::string gameServerCode;
    std::string monitoringCode;
};

} // namespace OnlineFramework
