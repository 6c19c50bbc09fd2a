// The root stack the engine steps and draws once a frame.
#include <gtest/gtest.h>

#include "gui/WindowHandler.h"
#include "testsupport/LogCapture.h"

namespace {

class DrawnRoot : public GUI::Root
{
public:
    void Update() override { ++updates; }
    void Draw() override { ++draws; }
    int updates = 0;
    int draws = 0;
};

TEST(RootHandlerTest, StackPushPopAndRemoval)
{
    TST::LogCapture capture;
    GUI::RootHandler handler;
    handler.Pop();
    EXPECT_TRUE(handler.IsEmpty());

    DrawnRoot a;
    DrawnRoot b;
    a.Register("A", nullptr);
    b.Register("B", nullptr);
    handler.Push(&a);
    handler.Push(&b);
    handler.Push(&a);
    EXPECT_TRUE(capture.Contains("Pushing \"B\" on root stack", "INFO"));

    // The top is never removed this way; otherwise the lowest occurrence goes.
    handler.Remove(&a);
    EXPECT_EQ(handler.GetTop(), &a);
    handler.Update();
    handler.Draw();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 0);
    EXPECT_EQ(a.draws, 2);
    EXPECT_EQ(b.draws, 1);

    handler.Pop();
    EXPECT_TRUE(capture.Contains("Popping \"A\" from root stack", "INFO"));
    EXPECT_EQ(handler.GetTop(), &b);
}

TEST(RootHandlerTest, AdvanceIsClampedToHalfASecond)
{
    GUI::Root root;
    root.Advance(0.1f);
    root.Advance(3.0f);
    EXPECT_FLOAT_EQ(root.GetElapsed(), 0.6f);
}

} // namespace
