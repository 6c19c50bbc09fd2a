#pragma once

// A city avatar over the test's hub: the agent is the player agent, has a
// physical body and its Lua object "avatar"; the hub's zone client is bound
// to a recording main connection, and its location client to another.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arbor/src/corvo/Agent.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/net/testing/RecordingClientServerInterface.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "meridel/src/tests/support/AgentFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"

namespace CorvoTest {

class CityAvatarTest : public OFWTEST::HubTest
{
protected:
    static constexpr std::uint32_t kMain = 1;
    static constexpr std::uint32_t kPeer = 30;

    CityAvatarTest();
    ~CityAvatarTest() override;

    // A body of one sphere at the origin.
    std::unique_ptr<Corvo::Agent> MakeAgent(const std::string& name);
    // The chunk's error text; empty on success.
    std::string Run(const std::string& code);
    // The zone avatar spawned in instance "ABC" with a peer at kPeer that
    // hears its broadcasts; nothing recorded.
    void SpawnZoneAvatar();
    // The movement states broadcast to the peer, in order.
    std::vector<std::uint8_t> SentMoveFlags() const;
    std::size_t CountSentOfType(std::uint8_t type) const;

    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientServerInterface net{clock.GetReactor()};
    NETTEST::RecordingClientInterface locationNet{clock.GetReactor()};
    ZONETEST::RecordingListener listener;
    PHY::PhysicManager* physics;
    MeridelTest::AgentWorld world;
    std::unique_ptr<LSD::EltDef_ABC> definition;
    LuaPlus::LuaState* state;
    TST::LogCapture log;
    std::unique_ptr<Corvo::Agent> agent;
    // The player agent the agents see; the fixture's agent at first.
    LSD::Element* player = nullptr;
};

} // namespace CorvoTest
