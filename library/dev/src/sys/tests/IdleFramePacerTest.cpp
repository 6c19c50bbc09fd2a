#include "library/dev/src/sys/IdleFramePacer.h"

#include <gtest/gtest.h>

namespace {

// A frame every 10 ms with an idle redraw period of 250 ms; each drawn
// frame presents once more.
class IdleFramePacerTest : public ::testing::Test
{
protected:
    void SetUp() override { pacer.SetIdleRedrawPeriod(250); }
    // Runs the frame due at `now`; true when it was drawn.
    bool Frame(uint64_t drawing, uint64_t messages = 0)
    {
        now += 10;
        if (!pacer.ShouldDraw(now, messages))
            return false;
        pacer.Drawn(now, messages, ++presents, drawing);
        return true;
    }
    SYS::IdleFramePacer pacer;
    uint64_t now = 1000;
    uint64_t presents = 0;
};

TEST_F(IdleFramePacerTest, ARepeatedPictureIsDrawnAgainOnlyAtTheIdlePeriod)
{
    // The first frame and the repeats that make it idle are drawn.
    for (uint32_t i = 0; i <= SYS::IdleFramePacer::kRepeatsBeforeIdle; ++i)
        EXPECT_TRUE(Frame(7)) << i;
    EXPECT_TRUE(pacer.IsIdle());
    int drawn = 0;
    for (int i = 0; i < 100; ++i) // one second
        drawn += Frame(7) ? 1 : 0;
    EXPECT_EQ(drawn, 4);
}

// A frame the renderer could not tell (drawn without its digest) is
// compared with nothing: the count of repeats starts after it.
TEST_F(IdleFramePacerTest, AFrameAfterAnUnknownOneCountsNoRepeat)
{
    for (int i = 0; i < 10; ++i)
        Frame(7);
    ASSERT_TRUE(pacer.IsIdle());
    now += 250;
    ASSERT_TRUE(pacer.ShouldDraw(now, 0));
    pacer.Drawn(now, 0, 0, 7);
    EXPECT_FALSE(pacer.IsIdle());
    for (uint32_t i = 0; i <= SYS::IdleFramePacer::kRepeatsBeforeIdle; ++i)
        EXPECT_TRUE(Frame(7)) << i;
    EXPECT_TRUE(pacer.IsIdle());
    EXPECT_FALSE(Frame(7));
}

TEST_F(IdleFramePacerTest, AChangedPictureOrAMessageDrawsAtOnceAndAtTheFullRateAgain)
{
    for (int i = 0; i < 10; ++i)
        Frame(7);
    ASSERT_TRUE(pacer.IsIdle());
    // A message (input, expose) draws the next frame, and the frames after it
    // until the picture has repeated again: what the message changes may
    // show only a frame later.
    EXPECT_TRUE(Frame(7, 1));
    for (uint32_t i = 0; i < SYS::IdleFramePacer::kRepeatsBeforeIdle; ++i)
        EXPECT_TRUE(Frame(7, 1)) << i;
    EXPECT_FALSE(Frame(7, 1));

    // A change found at the idle redraw is drawn at the full rate from then on.
    now += 250;
    EXPECT_TRUE(Frame(8, 1));
    for (uint64_t picture = 9; picture < 20; ++picture)
        EXPECT_TRUE(Frame(picture, 1)) << picture;
}

// A caret blinking every 500 ms: each change an idle redraw finds is drawn
// and confirmed by one frame, not the full count.
TEST_F(IdleFramePacerTest, ALoneChangeFoundAtAnIdleRedrawWaitsAgainAfterOneRepeat)
{
    for (int i = 0; i < 10; ++i)
        Frame(7);
    ASSERT_TRUE(pacer.IsIdle());
    int drawn = 0;
    for (int i = 0; i < 200; ++i) { // two seconds
        const uint64_t caret = (now / 500) % 2;
        drawn += Frame(7 + caret) ? 1 : 0;
    }
    // Eight idle redraws, four of which found the caret toggled.
    EXPECT_EQ(drawn, 8 + 4);

    // After a message and the full count of repeats, a change at two idle
    // redraws in a row is an animation: the full rate.
    now += 250;
    for (uint32_t i = 0; i <= SYS::IdleFramePacer::kRepeatsBeforeIdle; ++i)
        EXPECT_TRUE(Frame(20, 1)) << i;
    ASSERT_TRUE(pacer.IsIdle());
    now += 250;
    EXPECT_TRUE(Frame(21, 1));
    EXPECT_TRUE(Frame(21, 1));
    EXPECT_TRUE(pacer.IsIdle()) << "one repeat after a lone change";
    now += 250;
    EXPECT_TRUE(Frame(22, 1));
    for (uint32_t i = 0; i < SYS::IdleFramePacer::kRepeatsBeforeIdle; ++i)
        EXPECT_TRUE(Frame(22, 1)) << i;
    EXPECT_FALSE(Frame(22, 1));

    // A lone change that goes on changing in the next frame is drawn at the
    // full rate too.
    now += 250;
    EXPECT_TRUE(Frame(22, 1)) << "the idle redraw that finds no change";
    now += 250;
    EXPECT_TRUE(Frame(23, 1));
    EXPECT_TRUE(Frame(24, 1));
    for (uint32_t i = 0; i < SYS::IdleFramePacer::kRepeatsBeforeIdle; ++i)
        EXPECT_TRUE(Frame(24, 1)) << i;
    EXPECT_FALSE(Frame(24, 1));
}

TEST_F(IdleFramePacerTest, WithoutASignatureOrAPeriodEveryFrameIsDrawn)
{
    // Presents 0: the renderer cannot tell what it drew.
    for (int i = 0; i < 20; ++i) {
        now += 10;
        ASSERT_TRUE(pacer.ShouldDraw(now, 0)) << i;
        pacer.Drawn(now, 0, 0, 7);
    }
    // A frame that presented nothing new (device lost) is no repeat.
    for (int i = 0; i < 20; ++i) {
        now += 10;
        ASSERT_TRUE(pacer.ShouldDraw(now, 0)) << i;
        pacer.Drawn(now, 0, presents, 7);
    }
    pacer.SetIdleRedrawPeriod(0);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(Frame(7)) << i;
}

} // namespace
