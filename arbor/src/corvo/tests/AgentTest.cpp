/*
 * Drives the city agent mostly through Lua chunks, then compares its movement state, the recorded
 * packets and the hub's caches. Tests use a bare agent, one bound by SetAvatarId, or one whose
 * avatar is also spawned, since binding alone sends nothing to the zone. Commands within a test
 * build on the state left by earlier ones, so their order and the running packet counts matter.
 */
#include "arbor/src/corvo/Agent.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "arbor/src/corvo/tests/support/CityAvatarFixture.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace {

using CorvoTest::CityAvatarTest;

// The clock hook is given a captureless lambda as a plain function pointer, so the time it reads
// has to live in static storage.
std::uint32_t& StallNowForTest()
{
    static std::uint32_t now = 0;
    return now;
}

// Each row: commands run in order from a standing agent, the state after
// each one.
struct MoveRow
{
    const char* what;
    std::vector<std::pair<const char*, std::uint8_t>> steps;
};

// The state combines direction bits with running 0x40 and moving 0x80: a running forward start
// gives 0x10 | 0x40 | 0x80 = 0xD0. Stopping the last direction drops the moving bit as well, which
// leaves 0x40.
TEST_F(CityAvatarTest, MovementCommandsFollowTheStateRules)
{
    // While a direction is held, a stop flips its bit, so a left stop on 0x90 gives 0x90 ^ 0x20 =
    // 0xB0. SendMove takes the running bit from its argument and adds the directions: with 0x90,
    // the state 0xEA first loses 0x40 and becomes 0xAA, and 0xAA | 0x90 is 0xBA.
    const MoveRow rows[] = {
        {"forward start then stop, running",
         {{"avatar:SendMoveForwardStart(1)", 0xD0}, {"avatar:SendMoveForwardStop(1)", 0x40}}},
        {"backward from running clears the running bit",
         {{"avatar:SendSwitchRunningMode(1)", 0x40},
          {"avatar:SendMoveBackwardStart()", 0x84},
          {"avatar:SendMoveBackwardStop()", 0x00}}},
        {"the stop of a direction not moving turns it on",
         {{"avatar:SendMoveForwardStart(0)", 0x90}, {"avatar:SendMoveLeftStop(0)", 0xB0}}},
        {"with no direction a stop only updates the running bit",
         {{"avatar:SendMoveLeftStop(1)", 0x40}, {"avatar:SendStrafeRightStop(0)", 0x00},
          {"avatar:SendMoveRightStop(1)", 0x40}}},
        {"every direction bit",
         {{"avatar:SendStrafeRightStart(0)", 0x81}, {"avatar:SendStrafeLeftStart(0)", 0x83},
          {"avatar:SendMoveRightStart(0)", 0x8B}, {"avatar:SendMoveLeftStart(1)", 0xEB},
          {"avatar:SendStrafeRightStop(1)", 0xEA}, {"avatar:SendMove(0x90)", 0xBA}, {"avatar:ResetMove()", 0x00}}},
    };
    for (const MoveRow& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one agent; the first ends at 0x40, which would leak into the next.
        agent->ResetMoveFlags();
        for (const auto& [command, expected] : row.steps) {
            ASSERT_EQ(Run(command), "") << command;
            EXPECT_EQ(static_cast<int>(agent->GetMoveFlags()), expected) << command;
        }
        EXPECT_FALSE(agent->IsMovingBackward());
    }
    // Without a zone avatar nothing was sent.
    EXPECT_EQ(net.CountSent(), 0u);
}

TEST_F(CityAvatarTest, MovesReachTheZoneWithTheStateAndPositionUpdatesLeaveItAlone)
{
    ASSERT_EQ(Run("avatar:SetAvatarId(5)"), "");
    SpawnZoneAvatar();
    ASSERT_EQ(Run("avatar:SendMoveForwardStart(1)\n avatar:SendMoveForwardStop(1)\n avatar:SendMoveForwardStart(0)"),
              "");
    ASSERT_EQ(Run("avatar:SendPosAndAngle(1)"), "");
    EXPECT_EQ(static_cast<int>(agent->GetMoveFlags()), 0x90);
    // Oldest first: running start, stop, walking start, position update. The update's argument 1
    // adds the running bit to the packet alone, 0x90 | 0x40 = 0xD0, while the agent stays at 0x90.
    EXPECT_EQ(SentMoveFlags(), (std::vector<std::uint8_t>{0xD0, 0x40, 0x90, 0xD0}));

    // A looping emote is stopped by the position update, not by a move.
    ASSERT_EQ(Run("avatar:SendLoopEmote(3)\n avatar:SendMoveForwardStop(0)"), "");
    EXPECT_TRUE(agent->GetZoneAvatar()->IsEmoteLooping());
    ASSERT_EQ(Run("avatar:SendPosAndAngle(0)"), "");
    EXPECT_FALSE(agent->GetZoneAvatar()->IsEmoteLooping());

    // A step back sends the state with the attribute's running bit, then the stop.
    net.ClearSent();
    // The attribute says running while the next start says walking, so the packets show which one
    // the step back follows: 0x90 for the start, 0x90 | 0x40 = 0xD0 for the step.
    agent->SetAttribute(SYS::Symbol::FromCString("IsInRunningMode"), 1.0);
    ASSERT_EQ(Run("avatar:SendMoveForwardStart(0)"), "");
    agent->OneStepBack(SPM::V3d(1, 0, 0), 10);
    EXPECT_EQ(SentMoveFlags(), (std::vector<std::uint8_t>{0x90, 0xD0, 0x00}));
    EXPECT_EQ(agent->GetMoveFlags(), 0u);

    // The physics step takes the running bit from the attribute.
    agent->ComputePhysic(nullptr, 0, 1.0f, false);
    EXPECT_EQ(agent->GetMoveFlags(), Corvo::Agent::kRunning);
    // The attribute is no plain non-zero flag: 2.0 clears the bit that 1.0 has set.
    agent->SetAttribute(SYS::Symbol::FromCString("IsInRunningMode"), 2.0);
    agent->ComputePhysic(nullptr, 0, 1.0f, false);
    EXPECT_EQ(agent->GetMoveFlags(), 0u);
}

TEST_F(CityAvatarTest, ItemsDataMachinesAndClubsGoThroughTheSpawnedAvatar)
{
    // Avatar 5 with inventory 40, whose slot 2 holds item 9.
    MESSAGE::AvatarCharacteristicsMessage characteristics(5);
    characteristics.inventoryId = 40;
    characteristics.name = "Ada";
    // The hub's caches are filled before the agent binds, because the name and the items are
    // expected on the avatar straight after SetAvatarId.
    hub->GetAvatarClient().FillCache(5, characteristics);
    hub->SetAvatarId(5);
    MESSAGE::InventoryService::EquippedItems items(100);
    items[2].id = 9;
    items[2].typeId = 9;
    hub->SetEquipment(40, items);
    ASSERT_EQ(Run("avatar:SetAvatarId(5)"), "");
    ZoneManagement::Avatar* const avatar = agent->GetZoneAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->GetCharacteristics().name, "Ada");
    ASSERT_EQ(avatar->GetEquipment().count(2), 1u);
    EXPECT_EQ(avatar->GetEquipment().at(2).id, 9);

    // Before the spawn nothing reaches the zone.
    ASSERT_EQ(Run("avatar:ChangeItem(12, false)\n avatar:ChangeData(1, 2)\n avatar:SendEmote(4)"), "");
    EXPECT_EQ(net.CountSent(), 0u);

    SpawnZoneAvatar();
    // Three arguments are slot, item and flag. True takes the item off, so slot 2 reads id 0 both
    // in the hub's cache and on the avatar, while the packet still names item 9.
    ASSERT_EQ(Run("avatar:ChangeItem(2, 9, true)"), "");
    EXPECT_EQ(hub->GetEquipment(40).at(2).id, 0) << "taken off: the slot is emptied in the cache";
    EXPECT_EQ(avatar->GetEquipment().at(2).id, 0);
    // To the zone and to the peers.
    ASSERT_EQ(CountSentOfType(ZoneMessages::kChangeItem), 2u);
    for (const NETTEST::SentPacket& packet : net.GetSent())
        if (packet.messages[0].first == ZoneMessages::kChangeItem) {
            const auto message = ZONETEST::Decode<ZoneMessages::ChangeItemMessage>(packet.messages[0].second);
            EXPECT_EQ(message.item, 9u) << "the item still goes to the zone";
            EXPECT_TRUE(message.flag);
        }
    ASSERT_EQ(Run("avatar:ChangeItem(1)\n avatar:ChangeItem(1, 2, true, 4)"), "");
    EXPECT_EQ(CountSentOfType(ZoneMessages::kChangeItem), 2u) << "other counts do nothing";

    // The two-argument form has no slot and adds one packet for the zone and one for the peers, so
    // the count rises from 2 to 4.
    ASSERT_EQ(Run("avatar:ChangeItem(7, true)\n avatar:ChangeData(1, 2)\n avatar:ChangeStringData(3, 'x')\n"
                  "avatar:EnterMachine('a', 'b')\n avatar:QuitMachine()\n avatar:SendEmote(65540)\n"
                  "avatar:JoinClub(8, 'Owls')\n avatar:LeaveClub(8)"),
              "");
    EXPECT_EQ(CountSentOfType(ZoneMessages::kChangeItem), 4u);
    EXPECT_EQ(CountSentOfType(ZoneMessages::kChangeData), 1u);
    EXPECT_EQ(CountSentOfType(ZoneMessages::kChangeStringData), 1u);
    EXPECT_EQ(CountSentOfType(ZoneMessages::kEnterMachine), 1u);
    EXPECT_EQ(CountSentOfType(ZoneMessages::kExitMachine), 1u);
    EXPECT_EQ(CountSentOfType(ZoneMessages::kJoinClub), 1u);
    EXPECT_EQ(CountSentOfType(ZoneMessages::kLeaveClub), 1u);
    // 65540 is 65536 + 4, so 4 remains of the id.
    for (const NETTEST::SentPacket& packet : net.GetSent())
        if (packet.messages[0].first == ZoneMessages::kEmote)
            EXPECT_EQ(ZONETEST::Decode<ZoneMessages::EmoteMessage>(packet.messages[0].second).emoteId, 4u)
                << "low 16 bits";

    // Wrong types and missing arguments both raise Lua argument errors. A number does not pass for
    // a boolean, which is why ChangeItem(1, 2) fails on its flag.
    const char* const bad[] = {"avatar:SendMove('x')", "avatar:SetAvatarId({})", "avatar:EnterMachine('a')",
                               "avatar:SetPointAndClickMode(1)", "avatar:TeleportToAvatarId(3)",
                               "avatar:ChangeItem(1, 2)"};
    for (const char* chunk : bad)
        EXPECT_NE(Run(chunk).find("bad argument"), std::string::npos) << chunk;
}

TEST_F(CityAvatarTest, MoveDistanceAndPointAndClickNeedNoZoneAvatar)
{
    // No id has been set, so GetAvatarId gives nil rather than a number; 2000 is the distance
    // before a script changes it.
    ASSERT_EQ(Run("before = avatar:GetMoveMaxDist()\n avatar:SetMoveMaxDist(12.5)\n after = avatar:GetMoveMaxDist()\n"
                  "avatar:SetPointAndClickMode(true)\n clicking = avatar:IsInPointAndClickMode()\n"
                  "id = avatar:GetAvatarId()"),
              "");
    EXPECT_EQ(state->GetGlobal("before").GetNumber(), 2000.0);
    EXPECT_EQ(state->GetGlobal("after").GetNumber(), 12.5);
    EXPECT_TRUE(state->GetGlobal("clicking").GetBoolean());
    EXPECT_TRUE(state->GetGlobal("id").IsNil());
}

TEST_F(CityAvatarTest, PointAndClickWalkStartsForwardResendsAndStopsAtTheEnd)
{
    const std::uint32_t now = 1000;
    Meridel::Agent::SetStallClock(+[]() -> std::uint32_t { return StallNowForTest(); });
    StallNowForTest() = now;
    agent->SetPointAndClickMode(true);
    agent->SampleStall(agent->GetPhysicPos());
    EXPECT_EQ(static_cast<int>(agent->GetMoveFlags()), 0x90) << "the first sample starts forward";
    StallNowForTest() = now + 100;
    // Adds running to the held forward direction, 0x90 | 0x40 = 0xD0. The samples at 1100 and 1300
    // both have to leave that state as it is.
    agent->SendMove(Corvo::Agent::kRunning);
    agent->SampleStall(agent->GetPhysicPos());
    EXPECT_EQ(static_cast<int>(agent->GetMoveFlags()), 0xD0) << "inside the window nothing is re-sent";
    StallNowForTest() = now + 300;
    agent->SampleStall(agent->GetPhysicPos());
    EXPECT_EQ(static_cast<int>(agent->GetMoveFlags()), 0xD0);
    agent->HideClickMarker();
    EXPECT_EQ(static_cast<int>(agent->GetMoveFlags()), 0x40) << "the end stops forward";
    agent->SetPointAndClickMode(false);
    // From 0x40 this drops running and starts forward, a state that a stop from HideClickMarker
    // would visibly change.
    agent->SendMove(0x90);
    agent->HideClickMarker();
    EXPECT_EQ(static_cast<int>(agent->GetMoveFlags()), 0x90) << "outside point-and-click the end changes nothing";
    // The clock is set on the class, not on this agent, so it would otherwise carry over into
    // later tests.
    Meridel::Agent::SetStallClock(nullptr);
}

TEST_F(CityAvatarTest, LocationRequestsAskOnceAndNeverForTheOwnAvatar)
{
    OnlineFramework::LocationClientHandler& location = hub->GetLocationHandler();
    ASSERT_EQ(Run("avatar:TeleportToAvatarId(7, 'Bea')"), "");
    EXPECT_TRUE(log.Contains("TeleportToAvatarLUA called with an invalid avatar", "ERROR", "Quarrow.Corvo"));
    EXPECT_FALSE(location.IsTeleportationPending());

    ASSERT_EQ(Run("avatar:SetAvatarId(5)"), "");
    EXPECT_EQ(location.GetTeleportingAgent(), agent.get());
    // Set beforehand so that the test can see it being cleared although the request itself is
    // refused.
    location.SetSummon(true);
    ASSERT_EQ(Run("avatar:TeleportToAvatarId(5, 'Me')"), "");
    EXPECT_TRUE(log.Contains("Avatar 5 wants to teleport to himself ?!!!!", "ERROR", "Quarrow.Corvo"));
    EXPECT_FALSE(location.IsSummon()) << "the forced reload is cleared first";
    EXPECT_FALSE(location.IsTeleportationPending());
    EXPECT_EQ(locationNet.CountSent(), 0u);

    ASSERT_EQ(Run("avatar:TeleportToAvatarId(0, 'Nobody')"), "");
    EXPECT_EQ(locationNet.CountSent(), 0u);

    // Asking only for the location leaves IsDirect false, a teleport sets it. Both kinds share one
    // pending request, which blocks the next until ResetTeleport.
    ASSERT_EQ(Run("avatar:LocationInformationOfAvatarId(7, 'Bea')"), "");
    EXPECT_TRUE(log.Contains("AvatarId 5 asked something about 7", "DEBUG", "Quarrow.Corvo"));
    EXPECT_TRUE(location.IsTeleportationPending());
    EXPECT_FALSE(location.IsDirect());
    EXPECT_EQ(location.GetTargetAvatarName(), "Bea");
    EXPECT_EQ(location.GetTargetAvatarId(), 7u);
    EXPECT_EQ(locationNet.CountSent(), 1u);

    ASSERT_EQ(Run("avatar:TeleportToAvatarId(8, 'Cid')"), "");
    EXPECT_EQ(location.GetTargetAvatarId(), 7u) << "a request in progress ignores the next";
    EXPECT_FALSE(location.IsDirect());
    EXPECT_EQ(locationNet.CountSent(), 1u);

    location.ResetTeleport();
    ASSERT_EQ(Run("avatar:TeleportToAvatarId(8, 'Cid')"), "");
    EXPECT_TRUE(location.IsDirect());
    EXPECT_EQ(locationNet.CountSent(), 2u);
}

TEST_F(CityAvatarTest, AnotherAgentOnlyKeepsTheId)
{
    // This agent is not made the player agent, so 12 is stored without touching the zone client or
    // the location handler.
    std::unique_ptr<Corvo::Agent> other = MakeAgent("other");
    other->SetAvatarId(12);
    EXPECT_EQ(other->GetAvatarId(), 12u);
    EXPECT_EQ(other->GetZoneAvatar(), nullptr);
    EXPECT_EQ(hub->GetZoneClient().GetAvatar(), nullptr);
    EXPECT_EQ(hub->GetLocationHandler().GetTeleportingAgent(), nullptr);
}

TEST_F(CityAvatarTest, BindingTwiceNeverLeavesTheHubAFreedAvatar)
{
    // The hub's zone client and the agents share ownership of an avatar, so the raw pointers
    // compared below stay valid only while one of them holds it.
    ASSERT_EQ(Run("avatar:SetAvatarId(5)"), "");
    ZoneManagement::Avatar* const first = hub->GetZoneClient().GetAvatar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, agent->GetZoneAvatar());
    EXPECT_EQ(first->GetNetworkable(), agent.get());
    EXPECT_EQ(first->GetClient(), &hub->GetZoneClient());
    ASSERT_EQ(Run("avatar:SetAvatarId(5)"), "");
    EXPECT_EQ(hub->GetZoneClient().GetAvatar(), first) << "the same id keeps the hub's avatar";

    // The next level's player agent takes the hub's avatar; the old agent
    // still holds it.
    std::unique_ptr<Corvo::Agent> next = MakeAgent("next");
    // Only the player agent binds, so next has to take that role before SetAvatarId. Asking for id
    // 5 again then joins the hub's existing avatar.
    player = next.get();
    next->SetAvatarId(5);
    EXPECT_EQ(next->GetZoneAvatar(), first);
    // It binds another id: the hub gets the new avatar, the old agent keeps
    // its own alive.
    next->SetAvatarId(6);
    ZoneManagement::Avatar* const second = hub->GetZoneClient().GetAvatar();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetAvatarId(), 6u);
    EXPECT_EQ(agent->GetZoneAvatar()->GetAvatarId(), 5u);
    EXPECT_EQ(agent->GetZoneAvatar()->GetClient(), nullptr) << "the avatar let go no longer sends through the zone";
    ASSERT_EQ(Run("avatar:SendMoveForwardStart(0)\n avatar:SendPosAndAngle(1)"), "");

    // The agents go with their levels; the hub's avatar stays, without them.
    EXPECT_EQ(hub->GetLocationHandler().GetTeleportingAgent(), next.get());
    // The hub keeps the second avatar alive after its agent is gone, so the avatar's pointer back
    // to the agent must be cleared before the refresh below uses the avatar.
    next.reset();
    EXPECT_EQ(hub->GetLocationHandler().GetTeleportingAgent(), nullptr);
    ASSERT_EQ(hub->GetZoneClient().GetAvatar(), second);
    EXPECT_EQ(second->GetNetworkable(), nullptr);
    EXPECT_EQ(hub->GetZoneClient().GetAvatarId(), 6u);
    hub->RefreshLocalAvatar(MESSAGE::AvatarCharacteristicsMessage(6));
    // The old agent still holds avatar 5; its end must not unbind avatar 6 from the hub.
    agent.reset();
    EXPECT_EQ(hub->GetZoneClient().GetAvatarId(), 6u);
}

} // namespace
