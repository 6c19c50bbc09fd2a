// The animation handler: the period, the gathered time, the animated flag,
// and slots that disconnect everything while the signal runs.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/AnimationHandler.h"
#include "library/dev/src/gui/Frame.h"

namespace {

// Entry i of both lists belongs to the same emission. The test moves the frame number before each
// update; the slot holds a pointer to the recorder, which must stay in place while the handler can
// still emit.
struct Recorder
{
    std::vector<int> frames;
    std::vector<float> seconds;
    int frame = 0;

    GUI::AnimationHandler::Slot Slot()
    {
        return [this](GUI::Widget*, float elapsed) {
            frames.push_back(frame);
            seconds.push_back(elapsed);
        };
    }
};

TEST(AnimationHandlerTest, ThePeriodGathersFrames)
{
    GUI::AnimationHandler handler;
    handler.SetAnimated(true);
    handler.SetAnimationDelayInMs(100);
    Recorder recorder;
    handler.Connect(recorder.Slot());
    // Three frames of 0.04 s make 0.12 s, past the 0.1 s period, so the slot runs at frame 3 with
    // the whole 0.12. The count then restarts from zero: were the extra 0.02 s carried over, the
    // next call would come at about frame 5 and not at 6.
    for (recorder.frame = 1; recorder.frame <= 6; ++recorder.frame)
        handler.Update(nullptr, 0.04f);
    EXPECT_EQ(recorder.frames, (std::vector<int>{3, 6}));
    ASSERT_EQ(recorder.seconds.size(), 2u);
    EXPECT_NEAR(recorder.seconds[0], 0.12f, 1e-6f);
    EXPECT_NEAR(recorder.seconds[1], 0.12f, 1e-6f);

    // Period 0: every frame with that frame's time.
    GUI::AnimationHandler everyFrame;
    Recorder each;
    everyFrame.Connect(each.Slot());
    const float dts[] = {0.016f, 0.5f, 0.001f, 0.0f};
    for (const float dt : dts)
        everyFrame.Update(nullptr, dt);
    // Exact comparison holds because each time is passed on untouched. The frame of zero length is
    // reported too, and the animated flag was not set on this handler: updating does not ask for
    // it.
    EXPECT_EQ(each.seconds, (std::vector<float>(std::begin(dts), std::end(dts))));

    // Without a slot the gathered time is dropped at the period all the same.
    GUI::AnimationHandler unconnected;
    unconnected.SetAnimationDelayInMs(100);
    unconnected.Update(nullptr, 0.06f);
    EXPECT_FLOAT_EQ(unconnected.GetAccumulatedTime(), 0.06f);
    unconnected.Update(nullptr, 0.06f);
    EXPECT_EQ(unconnected.GetAccumulatedTime(), 0.0f);
}

TEST(AnimationHandlerTest, DelaysReadBackInMilliseconds)
{
    const struct
    {
        // The last row is the largest 32-bit value. A float of seconds has 24 significant bits,
        // too few to give all its digits back, so a delay stored that way would fail here.
        uint32_t ms, readBack;
    } rows[] = {{0, 0}, {250, 250}, {1500, 1500}, {100, 100}, {4294967295u, 4294967295u}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ms);
        GUI::AnimationHandler handler;
        handler.SetAnimationDelayInMs(row.ms);
        EXPECT_EQ(handler.GetAnimationDelayInMs(), row.readBack);
        GUI::Frame frame;
        frame.SetAnimationDelayInMs(row.ms);
        EXPECT_EQ(frame.GetAnimationDelayInMs(), row.readBack);
    }
}

TEST(AnimationHandlerTest, OnlyAChangeOfTheAnimatedFlagResetsTheTime)
{
    GUI::AnimationHandler handler;
    handler.SetAnimationDelayInMs(1000);
    // Time gathers although the flag is still off. Setting it to false again is no change, so the
    // 0.3 s stay; the switch to true below is one and clears them.
    handler.Update(nullptr, 0.3f);
    handler.SetAnimated(false);
    EXPECT_FLOAT_EQ(handler.GetAccumulatedTime(), 0.3f);
    handler.SetAnimated(true);
    EXPECT_EQ(handler.GetAccumulatedTime(), 0.0f);
    handler.Update(nullptr, 0.2f);
    handler.SetAnimated(true);
    EXPECT_FLOAT_EQ(handler.GetAccumulatedTime(), 0.2f);
    handler.SetAnimated(false);
    EXPECT_EQ(handler.GetAccumulatedTime(), 0.0f);
}

TEST(AnimationHandlerTest, ActiveNeedsTheFlagAndAConnectedSlot)
{
    GUI::AnimationHandler handler;
    handler.SetAnimated(true);
    EXPECT_FALSE(handler.IsActive());
    // The connection is kept to cut this one slot later. Letting go of a connection object, as the
    // further calls here do, leaves its slot connected.
    boost::signals2::connection connection = handler.Connect([](GUI::Widget*, float) {});
    EXPECT_TRUE(handler.IsActive());
    handler.SetAnimated(false);
    EXPECT_FALSE(handler.IsActive());
    handler.SetAnimated(true);
    connection.disconnect();
    EXPECT_FALSE(handler.IsActive());
    handler.Connect([](GUI::Widget*, float) {});
    handler.DisconnectAll();
    EXPECT_FALSE(handler.IsActive());
    EXPECT_FALSE(handler.HasSlots());

    // The widget answers with its handler.
    GUI::Frame frame;
    frame.SetAnimated(true);
    EXPECT_FALSE(frame.HasAnimationSlots());
    frame.ConnectOnAnimate([](GUI::Widget*, float) {});
    EXPECT_TRUE(frame.HasAnimationSlots());
    frame.DisconnectAllSignals();
    EXPECT_FALSE(frame.HasAnimationSlots());
}

// The signal must outlive the emission that disconnected it: under
// AddressSanitizer a freed signal would be touched on the way out.
TEST(AnimationHandlerTest, ASlotThatDisconnectsAllEndsItsEmission)
{
    // Slots run in the order they were connected, and the signal skips a slot that has been
    // disconnected by the time its turn comes. So the second slot does not run even in the first
    // update, and the second update finds nothing to call.
    GUI::AnimationHandler handler;
    int first = 0;
    int second = 0;
    handler.Connect([&](GUI::Widget*, float) {
        ++first;
        handler.DisconnectAll();
    });
    handler.Connect([&](GUI::Widget*, float) { ++second; });
    handler.SetAnimated(true);
    handler.Update(nullptr, 0.1f);
    handler.Update(nullptr, 0.1f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(handler.IsActive());

    // The same through the widget, as the Lua "Remove" does it.
    GUI::Frame frame;
    frame.SetAnimated(true);
    int calls = 0;
    int later = 0;
    // The slot gets the animated frame as its argument, so it can disconnect without capturing it.
    // The handler calls above pass null instead, and their slots leave the argument alone.
    frame.ConnectOnAnimate([&calls](GUI::Widget* widget, float) {
        ++calls;
        widget->DisconnectAllSignals();
    });
    frame.ConnectOnAnimate([&later](GUI::Widget*, float) { ++later; });
    // No delay is set, so each call here is a full period and would emit if a slot were left.
    frame.Animate(0.1f);
    frame.Animate(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(frame.HasAnimationSlots());
    // A new connection makes a new signal.
    frame.ConnectOnAnimate([&later](GUI::Widget*, float) { ++later; });
    frame.Animate(0.1f);
    EXPECT_EQ(later, 1);
}

} // namespace
