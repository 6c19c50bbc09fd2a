/*
 * Steers the component by writing the agent's AnimCounterDone attribute and calling Compute by
 * hand, then reads back the state and the IsIdle and IdleType attributes. An idle starts once the
 * counter reaches the threshold while the agent rests, and ends at the next completed cycle or
 * when a move is requested. The threshold lies between 5 and 14, so the tests ask for it or use
 * its upper bound.
 */
#include "meridel/src/IdleAnimationComponent.h"

#include <gtest/gtest.h>

#include "meridel/src/tests/support/AgentFixtures.h"
#include "library/dev/src/sys/Symbol.h"

namespace {

using SYS::Symbol;

class IdleAnimationComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        agent = world.Make();
        idle = new Meridel::IdleAnimationComponent;
        // The agent is given the component and the test keeps a plain pointer, valid while the
        // agent lives.
        agent->AddComponent(idle);
        agent->SetModel(new MeridelTest::HotPointModel);
    }
    void SetCycles(double cycles) { agent->SetAttribute(Symbol::FromCString("AnimCounterDone"), cycles); }
    double Get(const char* key) const { return agent->GetAttribute(Symbol::FromCString(key)); }

    MeridelTest::AgentWorld world;
    std::unique_ptr<LSD::Agent> agent;
    Meridel::IdleAnimationComponent* idle = nullptr;
};

TEST_F(IdleAnimationComponentTest, StartsAfterThresholdCyclesAtRest)
{
    EXPECT_EQ(idle->GetName(), "IdleAnimation");
    ASSERT_GE(idle->GetThreshold(), 5);
    ASSERT_LE(idle->GetThreshold(), 14);
    SetCycles(idle->GetThreshold() - 0.5);  // truncated: one cycle short
    idle->Compute();
    EXPECT_FALSE(idle->IsIdlePlaying());

    // Moving blocks it.
    SetCycles(idle->GetThreshold());
    agent->SetMoveRequested(true);
    SetCycles(idle->GetThreshold());
    idle->Compute();
    EXPECT_FALSE(idle->IsIdlePlaying());
    agent->SetMoveRequested(false);

    // So does a queued animation entry, while it holds anything.
    agent->SetCurrentQueuedEntry({{"Wave", "1"}});
    idle->Compute();
    EXPECT_FALSE(idle->IsIdlePlaying());
    agent->SetCurrentQueuedEntry({});

    // The counter still holds the threshold set above: the blocked calls did not use it up, so the
    // idle starts as soon as nothing blocks it.
    idle->Compute();
    ASSERT_TRUE(idle->IsIdlePlaying());
    EXPECT_EQ(Get("IsIdle"), 1.0);
    EXPECT_GE(Get("IdleType"), 1.0);
    EXPECT_LE(Get("IdleType"), 3.0);
    EXPECT_EQ(Get("AnimCounterDone"), 0.0);
    EXPECT_GE(idle->GetThreshold(), 5);
    EXPECT_LE(idle->GetThreshold(), 14);

    // Plays until the next completed cycle.
    idle->Compute();
    EXPECT_TRUE(idle->IsIdlePlaying());
    // Starting the idle put the counter back to 0, so 1 means one cycle completed since then.
    SetCycles(1);
    idle->Compute();
    EXPECT_FALSE(idle->IsIdlePlaying());
    EXPECT_EQ(Get("IsIdle"), 0.0);
    EXPECT_EQ(Get("IdleType"), 0.0);
    EXPECT_EQ(Get("AnimCounterDone"), 0.0);
}

TEST_F(IdleAnimationComponentTest, EndsWhenMovingAndWaitsForAReadyModel)
{
    // 14 is the highest possible threshold, so the idle starts whatever value was drawn.
    SetCycles(14);
    idle->Compute();
    ASSERT_TRUE(idle->IsIdlePlaying());
    agent->SetMoveRequested(true);
    // The counter is 0 here, so the requested move alone ends the idle.
    idle->Compute();
    EXPECT_FALSE(idle->IsIdlePlaying());
    EXPECT_EQ(Get("IsIdle"), 0.0);

    // Without a model nothing is asked for.
    agent->SetMoveRequested(false);
    auto bare = world.Make("bare");
    Meridel::IdleAnimationComponent* other = new Meridel::IdleAnimationComponent;
    bare->AddComponent(other);
    // 20 is above any threshold, which leaves the missing model as the reason for not starting.
    bare->SetAttribute(Symbol::FromCString("AnimCounterDone"), 20);
    other->Compute();
    EXPECT_FALSE(other->IsIdlePlaying());
}

} // namespace
