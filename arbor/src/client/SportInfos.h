#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/onlineframework/GameInfo.h"

namespace OnlineFramework {
class InfoRepository;
}

namespace Arbor {
namespace Client {

// The six sports' lobby translators: the codes of their lobby and monitoring
// services and the meaning of their games' option values (bobsleigh's and
// athletics' values are not interpreted).
#define ARBOR_CLIENT_SPORT_INFO(Name)                                                               \
    class Name : public OnlineFramework::GameInfo                                                   \
    {                                                                                               \
    public:                                                                                         \
        Name();                                                                                     \
        void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,              \
                                             LuaPlus::LuaObject& table) const override;             \
        void ConvertGameOptionsFromLua(LuaPlus::LuaObject table,                                    \
                                       MESSAGE::GameServerService::GameOptions& options) override;  \
    };

ARBOR_CLIENT_SPORT_INFO(RacqelInfo)
ARBOR_CLIENT_SPORT_INFO(HoopraInfo)
ARBOR_CLIENT_SPORT_INFO(AlpenaInfo)
ARBOR_CLIENT_SPORT_INFO(SledraInfo)
ARBOR_CLIENT_SPORT_INFO(StridaInfo)
ARBOR_CLIENT_SPORT_INFO(GolaraInfo)

#undef ARBOR_CLIENT_SPORT_INFO

// The six translators under their sport names, replacing what was there. The
// translators live as long as the program, so a second call stores the same
// six again.
void RegisterSportInfos(OnlineFramework::InfoRepository& repository);
// Into the running online hub's lobby; a WARN when there is none yet.
void RegisterSportInfos();

} // namespace Client
} // namespace Arbor
