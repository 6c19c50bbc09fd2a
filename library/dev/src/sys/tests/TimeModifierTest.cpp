/*
 * Checks a modifier that turns a source reading into coefficient x source + offset, and keeps
 * separate previous and current pairs for graphics and physics. A manual clock supplies the
 * source, so expected times are exact. Most tests start from a source at 1000 with coefficient 1
 * and offset 0, move the clock, then call an update or sync before reading a pair. The modifier
 * deletes its source, which is why the clocks are created with new.
 */
#include "library/dev/src/sys/TimeModifier.h"

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ManualClock.h"

namespace {

// Fills in the two loop time methods with the graphic pair, so that the abstract class can be
// instantiated.
class GraphicModifier : public SYS::AbstractTimeModifier
{
public:
    double GetPreviousLoopTime() const override { return GetGraphicPrevious(); }
    double GetCurrentLoopTime() const override { return GetGraphicCurrent(); }
};

// Tells when the modifier deletes it.
class WatchedClock : public TST::ManualClock
{
public:
    WatchedClock(double start, bool& deleted)
        : TST::ManualClock(start), deleted(deleted)
    {
    }
    // The flag is held by reference and must outlive the clock, so the test declares it outside
    // the modifier's block.
    ~WatchedClock() override { deleted = true; }

private:
    bool& deleted;
};

struct TimeModifierTest : testing::Test
{
    // The modifier takes ownership in the constructor below; the fixture keeps this pointer only
    // to move the clock and must not delete it.
    TST::ManualClock* clock = new TST::ManualClock(1000);
    GraphicModifier modifier;

    TimeModifierTest() { modifier.SetTimeSource(clock); }
};

} // namespace

TEST_F(TimeModifierTest, SetTimeSourceResetsAndAlignsTheClocks)
{
    modifier.SetCoefficient(3.0);
    clock->Set(2000);
    // The modifier already owns this very clock, so setting it again must not delete it.
    modifier.SetTimeSource(clock);
    EXPECT_EQ(modifier.GetCoefficient(), 1.0);
    EXPECT_EQ(modifier.GetOffset(), 0.0);
    EXPECT_EQ(modifier.GetGraphicPrevious(), 2000.0);
    EXPECT_EQ(modifier.GetGraphicCurrent(), 2000.0);
    EXPECT_EQ(modifier.GetPhysicsPrevious(), 2000.0);
    EXPECT_EQ(modifier.GetPhysicsCurrent(), 2000.0);
    EXPECT_EQ(modifier.GetTimeSource(), clock);
}

TEST(TimeModifierOwnershipTest, OwnsItsTimeSource)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        GraphicModifier modifier;
        EXPECT_EQ(modifier.GetTime(), 0.0) << "no source yet";
        modifier.SetTimeSource(new WatchedClock(10, firstDeleted));
        modifier.SetTimeSource(new WatchedClock(20, secondDeleted));
        EXPECT_TRUE(firstDeleted);
        EXPECT_FALSE(secondDeleted);
        EXPECT_EQ(modifier.GetTime(), 20.0);
    }
    EXPECT_TRUE(secondDeleted);
}

TEST_F(TimeModifierTest, SetCoefficientContinuesWithoutAJump)
{
    modifier.SetCoefficient(2.0);
    // The offset is chosen so that the time stays at 1000: 2 x 1000 - 1000.
    EXPECT_EQ(modifier.GetOffset(), -1000.0);
    EXPECT_EQ(modifier.GetTime(), 1000.0);
    clock->Set(1500);
    EXPECT_EQ(modifier.GetTime(), 2000.0);
    // At source 1500 the time is 2000, so the new offset is 2000 - 0.5 x 1500 = 1250. At 1700 that
    // gives 850 + 1250 = 2100.
    modifier.SetCoefficient(0.5);
    EXPECT_EQ(modifier.GetTime(), 2000.0);
    clock->Set(1700);
    EXPECT_EQ(modifier.GetTime(), 2100.0);
    // Scale converts a span, so it applies the coefficient without the offset.
    EXPECT_EQ(modifier.Scale(100), 50.0);
}

TEST_F(TimeModifierTest, SetLinearPlacesAValueAtASourceTime)
{
    modifier.SetLinear(2, 1000, 1000);
    clock->Set(1500);
    EXPECT_EQ(modifier.GetTime(), 2000.0);
    EXPECT_EQ(modifier.GetOffset(), -1000.0);
}

TEST_F(TimeModifierTest, PauseHoldsTheTimeUntilReset)
{
    clock->Set(1200);
    modifier.Pause();
    clock->Set(5000);
    EXPECT_EQ(modifier.GetTime(), 1200.0);
    // A pause acts as coefficient 0, so spans shrink to nothing too.
    EXPECT_EQ(modifier.Scale(100), 0.0);
    modifier.Reset();
    // Reset returns to the source's own reading and does not continue from 1200.
    EXPECT_EQ(modifier.GetTime(), 5000.0);
}

TEST_F(TimeModifierTest, GraphicClockFollowsTheModifiedTime)
{
    modifier.SetCoefficient(2.0);
    clock->Set(1100);
    modifier.UpdateGraphic();
    EXPECT_EQ(modifier.GetGraphicPrevious(), 1000.0);
    EXPECT_EQ(modifier.GetGraphicCurrent(), 1200.0);
    EXPECT_EQ(modifier.GetGraphicDelta(), 200.0);
    EXPECT_EQ(modifier.GetPreviousLoopTime(), 1000.0);
    EXPECT_EQ(modifier.GetCurrentLoopTime(), 1200.0);

    // The source at 1110 gives 2 x 1110 - 1000 = 1220, which is 20 past the last update.
    clock->Set(1110);
    EXPECT_EQ(modifier.GetTimeSinceGraphicUpdate(), 20.0);
    modifier.UpdateGraphicFixed(16);
    EXPECT_EQ(modifier.GetGraphicPrevious(), 1200.0);
    EXPECT_EQ(modifier.GetGraphicCurrent(), 1220.0);
    // The fixed update takes the current time from the clock but the delta from the step: 2 x 16 =
    // 32, not 1220 - 1200.
    EXPECT_EQ(modifier.GetGraphicDelta(), 32.0) << "coefficient x step";

    clock->Set(1200);
    modifier.SyncGraphic();
    EXPECT_EQ(modifier.GetGraphicPrevious(), 1400.0);
    EXPECT_EQ(modifier.GetGraphicCurrent(), 1400.0);
}

TEST_F(TimeModifierTest, PhysicsClockAdvancesByFixedSteps)
{
    clock->Set(1050);
    // Puts both readings at 1050. The steps then move the pair without the clock: 1050, 1060,
    // 1070.
    modifier.SyncPhysics();
    modifier.AdvancePhysics(10);
    modifier.AdvancePhysics(10);
    EXPECT_EQ(modifier.GetPhysicsPrevious(), 1060.0);
    EXPECT_EQ(modifier.GetPhysicsCurrent(), 1070.0);
    EXPECT_EQ(modifier.GetPhysicsDelta(), 10.0);
    EXPECT_EQ(modifier.GetGraphicCurrent(), 1000.0) << "the graphic pair is separate";
}

TEST_F(TimeModifierTest, AheadAndUntilMeasureFromTheModifiedTime)
{
    modifier.SetExtraTime(150);
    EXPECT_EQ(modifier.GetExtraTime(), 150.0);
    EXPECT_EQ(modifier.GetTimeAhead(), 1150.0);
    // The extra time does not count here: 1300 - 1000. A moment already past gives a negative
    // value instead of 0.
    EXPECT_EQ(modifier.GetTimeUntil(1300), 300.0);
    EXPECT_EQ(modifier.GetTimeUntil(900), -100.0);
}
