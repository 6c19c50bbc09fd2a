/*
 * Walks the teleport handler through its chain of replies without a network: a start, then the
 * location, the instance's service id and the avatar's position, fed in by hand or together
 * through ReplyAll. The target zone decides whether the avatar is just moved, changes level or is
 * refused. Results are read from the recorded script calls, the captured log and the agent's
 * position. A finished or refused teleport must leave the handler idle, while a move to another
 * zone stays active after the last reply.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/tests/support/TeleportFixture.h"

namespace {

class TeleportChainTest : public OFWTEST::TeleportTest
{
protected:
    // Zones 1 and 2 are outdoor zones of one city, 3 is an inner level of it and 4 lies in the
    // other city. Zone 9 is restricted and has no [Zone] entry. The avatar starts in zone 1,
    // instance 100, so a location reply of (1, 100) means the same place.
    TeleportChainTest()
    {
        WriteNameFiles("[World]\nABCD=CityA\nEFGH=CityB\n",
                       "[Zone]\n1=Decor_ABCD_Out_1\n2=Decor_ABCD_Out_2\n3=Decor_ABCD_Shop_1\n4=Decor_EFGH_Out_1\n"
                       "[RestrictedZones]\n9=Jail\n");
        PlaceLocalAvatar(1, 100);
    }

    // Three separate flags must all be down; checking IsActive alone would miss a pending or
    // direct teleport. The const_cast is there because Handler() cannot be called on a const
    // fixture, and the flags are only read.
    bool Idle() const
    {
        auto& handler = const_cast<TeleportChainTest*>(this)->Handler();
        return !handler.IsActive() && !handler.IsTeleportationPending() && !handler.IsDirect();
    }

    // Differs from the origin on every axis, so a move is visible and the position is not taken
    // for the null one that the handler rejects.
    const SPM::V3d target{10, 2, 30};
};

// Both a second start and a repeated location reply are turned away without disturbing the
// teleport under way. The log text is compared letter for letter, so its spelling here must follow
// the handler's.
TEST_F(TeleportChainTest, SecondReplyDuringTeleportIsIgnored)
{
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    EXPECT_FALSE(StartTeleport(7, "Bob", true, false));
    Handler().HandleLocationGetResponse(7, 2, 100);
    Handler().HandleLocationGetResponse(7, 2, 100);
    EXPECT_TRUE(log.Contains("A teleportat is already in process... user click a lot", "INFO"));
    EXPECT_TRUE(Handler().IsActive());
}

// With the third argument false, the chain stops at the location reply. The script is asked with
// the id, the name and the zone's name, and the handler does not stay busy while the user decides.
TEST_F(TeleportChainTest, ConfirmationModeAsksOnceAndIsIdle)
{
    ASSERT_TRUE(StartTeleport(7, "Bob", false, false));
    Handler().HandleLocationGetResponse(7, 3, 100);
    ASSERT_EQ(CallCount("AsksTeleportConfirmation"), 1);
    EXPECT_EQ(FindCall("AsksTeleportConfirmation")->arguments,
              (std::vector<std::string>{"7", "Bob", "Decor_ABCD_Shop_1"}));
    EXPECT_TRUE(Idle());
}

TEST_F(TeleportChainTest, SameZoneMovesAndChangesInstanceOnlyWhenItDiffers)
{
    // Instance 100 is the avatar's own and 101 is not. Both rounds move the agent, but only the
    // second may log an instance change. Both rounds share one fixture, so calls and log are
    // cleared each time.
    for (const std::uint64_t instance : {100u, 101u}) {
        SCOPED_TRACE(instance);
        calls.clear();
        log.Clear();
        ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
        ReplyAll(1, instance, target);
        EXPECT_EQ(agent->GetWorldPosition().x, 10.0f);
        EXPECT_EQ(agent->GetWorldPosition().z, 30.0f);
        EXPECT_EQ(CallCount("PopTeleportRestrictionMessage") + CallCount("PopTeleportCityRestrictionMessage"), 0);
        EXPECT_EQ(CallCount("ChangeLevel"), 0);
        EXPECT_EQ(CallCount("SendTeleportMessage"), 0);
        EXPECT_EQ(log.Contains("ChangeInstance -> instanceId == 101", "DEBUG"), instance == 101);
        EXPECT_TRUE(Idle());
    }
}

TEST_F(TeleportChainTest, OtherOutdoorZoneOfTheCityMovesAndWaitsForTheSpawn)
{
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    ReplyAll(2, 200, target);
    EXPECT_TRUE(log.Contains("Moving avatar inside the same city, just set avatar position", "DEBUG"));
    ASSERT_EQ(CallCount("SendTeleportMessage"), 1);
    EXPECT_EQ(FindCall("SendTeleportMessage")->arguments,
              (std::vector<std::string>{"Bob", "7", "Decor_ABCD_Out_1", "Decor_ABCD_Out_2", "2", "{10,2,30}",
                                        "{0,90,0}"}));
    EXPECT_EQ(CallCount("ChangeLevel"), 0);
    EXPECT_TRUE(Handler().IsActive());
    // The position was set at once, but the instance change waits for this acknowledgement. It
    // performs the change to instance 200, returns true and ends the teleport.
    EXPECT_TRUE(Handler().ChangeAvatarInstance());
    EXPECT_TRUE(log.Contains("ChangeInstance -> instanceId == 200", "DEBUG"));
    EXPECT_TRUE(Idle());
}

TEST_F(TeleportChainTest, InnerLevelChangesLevelThroughTheScripts)
{
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    ReplyAll(3, 300, target);
    ASSERT_EQ(CallCount("SetTeleportPosition"), 1);
    ASSERT_EQ(CallCount("ChangeLevel"), 1);
    // An inner level is loaded under its own zone name inside the city's folder. The handler is
    // still active afterwards, as the level change is not yet acknowledged.
    EXPECT_EQ(FindCall("ChangeLevel")->arguments,
              (std::vector<std::string>{"Decor/CityA/Decor_ABCD_Shop_1", "Spawn", "true"}));
    EXPECT_EQ(CallCount("SendTeleportMessage"), 1);
    EXPECT_TRUE(Handler().IsActive());
}

TEST_F(TeleportChainTest, AnotherCityOnlyBySummon)
{
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    ReplyAll(4, 400, target);
    ASSERT_EQ(CallCount("PopTeleportCityRestrictionMessage"), 1);
    EXPECT_EQ(FindCall("PopTeleportCityRestrictionMessage")->arguments,
              (std::vector<std::string>{"You cannot be teleported in another city"}));
    EXPECT_EQ(CallCount("ChangeLevel"), 0);
    EXPECT_TRUE(Idle());

    calls.clear();
    // The fourth argument marks a summon, which lifts the city restriction. Zone 4 is outdoor, so
    // the level is the city's own, Decor/CityB/CityB, not one named after the zone.
    ASSERT_TRUE(StartTeleport(7, "GM", true, true));
    ReplyAll(4, 400, target);
    ASSERT_EQ(CallCount("ChangeLevel"), 1);
    EXPECT_EQ(FindCall("ChangeLevel")->arguments, (std::vector<std::string>{"Decor/CityB/CityB", "Spawn", "true"}));
}

TEST_F(TeleportChainTest, CityMessageFallsBackToTheErrorPopUp)
{
    // Without the ZoneAccess script table the city message cannot be shown the usual way, so the
    // same text must come through PopErrorMessage.
    state->DoString("ZoneAccess = nil");
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    ReplyAll(4, 400, target);
    ASSERT_EQ(CallCount("PopErrorMessage"), 1);
    EXPECT_EQ(FindCall("PopErrorMessage")->arguments,
              (std::vector<std::string>{"You cannot be teleported in another city"}));
}

TEST_F(TeleportChainTest, RefusalsAndBadRepliesEndIdle)
{
    struct Case
    {
        const char* what;
        std::uint16_t zone;
        const char* serviceId;
        SPM::V3d position;
        const char* line;
        const char* call;
    };
    // A null call means that no particular pop-up is checked for that row. Zone 9 is reported as
    // restricted although it has no name under [Zone]; zone 44 is in neither section and fails on
    // its name.
    const Case cases[] = {
        {"empty service", 2, "", {1, 1, 1}, "serviceId returned is empty, aborting teleportation", nullptr},
        {"null position", 2, "s", {0, 0, 0}, "Position returned by Instance is wrong, aborting teleportation",
         nullptr},
        {"zone 0", 0, "s", {1, 1, 1}, "[teleport] zone null", "PopErrorMessage"},
        {"restricted", 9, "s", {1, 1, 1}, "[teleport] Restricted Area 'Jail", "PopTeleportRestrictionMessage"},
        {"zone without name", 44, "s", {1, 1, 1}, "Problem with targetZone", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        log.Clear();
        ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
        // All three replies are sent in every case. Where an earlier one already ended the
        // teleport, the later ones must not move the agent or change the level.
        Handler().HandleLocationGetResponse(7, c.zone, 100);
        Handler().HandleInstanceServiceIdResponse(c.serviceId);
        Handler().HandleAvatarPositionResponse(c.position, SPM::V3d());
        EXPECT_TRUE(log.Contains(c.line)) << log.Dump();
        if (c.call)
            EXPECT_EQ(CallCount(c.call), 1);
        EXPECT_EQ(CallCount("ChangeLevel"), 0);
        EXPECT_EQ(agent->GetWorldPosition().x, 0.0f);
        EXPECT_TRUE(Idle());
    }
}

TEST_F(TeleportChainTest, CancelErrorsTimeoutsAndIdleAcknowledgements)
{
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    Handler().HandleLocationGetResponse(7, 2, 100);
    hub->CancelTeleportation();
    Handler().HandleInstanceServiceIdResponse("s");
    Handler().HandleAvatarPositionResponse(target, SPM::V3d());
    // One line for each of the two replies that came in after the cancellation; neither may move
    // the agent.
    EXPECT_EQ(log.Count("no teleport in process (teleport canceled ?)", "ERROR"), 2);
    EXPECT_EQ(agent->GetWorldPosition().x, 0.0f);

    EXPECT_FALSE(Handler().ChangeAvatarInstance());
    EXPECT_TRUE(log.Contains("_handlerIsActive is false, no need to changeInstance", "DEBUG"));

    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    Handler().RequestError(1, 2);
    EXPECT_TRUE(Idle());
    ASSERT_EQ(CallCount("PopErrorMessage"), 1);
    EXPECT_EQ(FindCall("PopErrorMessage")->arguments,
              (std::vector<std::string>{
                  "We apologize but you cannot be teleported near Bob for the moment. Please try again later."}));

    // Clears the error case's pop-up, because the timeout has to end the teleport without a single
    // script call.
    calls.clear();
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    Handler().RequestTimeout(1);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(calls.empty());
}

TEST_F(TeleportChainTest, MissingAvatarOrAgentResetsTheTeleport)
{
    RemoveLocalAvatar();
    // Starting works without an avatar or an agent. Each is missed only when the location reply
    // comes in, and the handler must then reset itself so that the next start is accepted.
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    Handler().HandleLocationGetResponse(7, 2, 100);
    EXPECT_TRUE(log.Contains("LocationClientHandler::HandleLocationGetResponse - Avatar not set on LocationClientHandler",
                             "ERROR"));
    EXPECT_TRUE(Idle());

    PlaceLocalAvatar(1, 100);
    withAgent = false;
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    Handler().HandleLocationGetResponse(7, 2, 100);
    EXPECT_TRUE(log.Contains("No player agent, aborting teleportation", "ERROR"));
    EXPECT_TRUE(Idle());
}

TEST_F(TeleportChainTest, AnimationHandlerIsToldAndOwned)
{
    // Reports through references to the test's locals, so it must be destroyed before they go out
    // of scope. Setting a null handler below does that: the teleport handler owns the object and
    // deletes it when it is replaced.
    struct Anim : LocationService::EndClient::AvatarAnimHandler
    {
        explicit Anim(int& starts, bool& gone) : starts(starts), gone(gone) {}
        ~Anim() override { gone = true; }
        void OnTeleportStart() override { ++starts; }
        int& starts;
        bool& gone;
    };
    int starts = 0;
    bool gone = false;
    Handler().SetAvatarAnimHandler(new Anim(starts, gone));
    ASSERT_TRUE(StartTeleport(7, "Bob", true, false));
    Handler().HandleLocationGetResponse(7, 2, 100);
    EXPECT_EQ(starts, 1);
    Handler().SetAvatarAnimHandler(nullptr);
    EXPECT_TRUE(gone);

    log.Clear();
    Handler().SetTeleportingAgent(nullptr);
    EXPECT_TRUE(log.Contains("LocationClientHandler can't set a NULL agent", "ERROR"));
}

} // namespace
