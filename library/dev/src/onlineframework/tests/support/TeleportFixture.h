#pragma once

// The hub's location handler with a city map, zone names, a local avatar,
// a stand-in player agent and a Lua state whose callbacks are recorded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"

namespace OFWTEST {

struct RecordedLuaCall
{
    std::string place;
    std::string name;
    std::vector<std::string> arguments;
};

class TeleportTest : public HubTest
{
protected:
    static constexpr std::uint32_t kOwnId = 5;

    TeleportTest();
    ~TeleportTest() override;

    // The two map files, then the handler reads them anew.
    void WriteNameFiles(const std::string& cityMap, const std::string& cityZone);
    // The local avatar in the world at zone and instance.
    void PlaceLocalAvatar(std::uint16_t zone, std::uint64_t instance);
    void RemoveLocalAvatar();
    // The starters' six steps; false when one refuses.
    bool StartTeleport(std::uint32_t targetId, const std::string& name, bool direct, bool summon);
    // Every reply of a direct teleport to the target.
    void ReplyAll(std::uint16_t zone, std::uint64_t instance, const SPM::V3d& position);
    int CallCount(const std::string& name) const;
    const RecordedLuaCall* FindCall(const std::string& name) const;

    OnlineFramework::LocationClientHandler& Handler() { return hub->GetLocationHandler(); }

    LuaPlus::LuaState* state;
    TST::LogCapture log;
    std::vector<RecordedLuaCall> calls;
    std::unique_ptr<ZoneManagement::Avatar> avatar;
    LSDTest::ElementWorld world;
    LSD::Element* agent = nullptr;
    bool withAgent = true;
};

} // namespace OFWTEST
