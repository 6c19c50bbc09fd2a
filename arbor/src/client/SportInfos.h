#pragma once

#include <cstdint>
#include <vector>

#include "onlineframework/GameInfo.h"

namespace OnlineFramework {
class InfoRepository;
}

namespace Arbor {
namespace Client {

// The six sports' lobby translators: the codes of their lobby and monitoring
// services and the meaning of their games' option values.
class RacqelInfo : public OnlineFramework::GameInfo
{
public:
    RacqelInfo();
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override;
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,
                                   MESSAGE::GameServerService::GameOptions& options) override;
};

class HoopraInfo : public OnlineFramework::GameInfo
{
public:
    HoopraInfo();
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override;
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,
                                   MESSAGE::GameServerService::GameOptions& options) override;
};

class AlpenaInfo : public OnlineFramework::GameInfo
{
public:
    AlpenaInfo();
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override;
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,
                                   MESSAGE::GameServerService::GameOptions& options) override;
};

// Bobsleigh: its option values are not interpreted.
class SledraInfo : public OnlineFramework::GameInfo
{
public:
    SledraInfo();
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override;
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,
                                   MESSAGE::GameServerService::GameOptions& options) override;
};

// Athletics: its option values are not interpreted.
class StridaInfo : public OnlineFramework::GameInfo
{
public:
    StridaInfo();
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override;
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,
                                   MESSAGE::GameServerService::GameOptions& options) override;
};

class GolaraInfo : public OnlineFramework::GameInfo
{
public:
    GolaraInfo();
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override;
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,
                                   MESSAGE::GameServerService::GameOptions& options) override;
};

// The six translators under their sport names, replacing what was there. The
// translators live as long as the program, so a second call stores the same
// six again.
void RegisterSportInfos(OnlineFramework::InfoRepository& repository);
// Into the running online hub's lobby; a WARN when there is none yet.
void RegisterSportInfos();

} // namespace Client
} // namespace Arbor
