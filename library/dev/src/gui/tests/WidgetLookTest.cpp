// Colours by state with the user bits, the parent's modulation, the
// tooltip, the animation step and what a reset to defaults keeps.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/gui/StateColorSet.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/tests/support/NamedSound.h"
#include "library/dev/src/gui/Container.h"

namespace {

// The parent is white at alpha 0x80 and the child opaque 0xFF204060, so any change in the child's
// current colour has to come from the parent's alpha. The result is 0x80204060: the top byte is
// scaled and the lower 24 bits stay as set.
TEST(WidgetColoursTest, AParentAlphaModulatesTheChild)
{
    GUI::Container parent;
    GUI::Frame* const child = new GUI::Frame;
    parent.Insert(child);
    parent.SetEnabledColorIfNotSetByUser(0x80FFFFFF);
    child->SetEnabledColorIfNotSetByUser(0xFF204060);
    EXPECT_EQ(parent.GetCurrentColor(), 0x80FFFFFFu);
    EXPECT_EQ(child->GetCurrentColor() >> 24, 0x80u);
    EXPECT_EQ(child->GetCurrentColor() & 0xFFFFFFu, 0x204060u);

    // A widget with no parent has nothing to be modulated by, so its own alpha comes back
    // unchanged.
    GUI::Frame alone;
    alone.SetEnabledColorIfNotSetByUser(0x80102030);
    EXPECT_EQ(alone.GetCurrentColor(), 0x80102030u);
}

TEST(WidgetColoursTest, TheEnabledColourIsEveryMissingStatesColour)
{
    GUI::Testing::TestWidget frame;
    frame.SetEnabledColorIfNotSetByUser(0xFFFF0000);
    // None of these six colours was set, so each getter has to answer with the enabled colour.
    for (const uint32_t colour : {frame.GetHoveredEnabledColor(), frame.GetFocusedColor(),
                                  frame.GetFocusedHoveredColor(), frame.GetPressedColor(), frame.GetTextColor(),
                                  frame.GetFocusedTextColor()})
        EXPECT_EQ(colour, 0xFFFF0000u);
    // The two disabled states are the exception: they keep their own default and do not follow the
    // enabled colour.
    EXPECT_EQ(frame.GetDisabledColor(), GUI::StateColorSet::kDefaultDisabled);
    EXPECT_EQ(frame.GetHoveredDisabledColor(), GUI::StateColorSet::kDefaultDisabled);

    // States choose the colour.
    frame.SetHoveredEnabledColorIfNotSetByUser(0xFF00FF00);
    frame.SetPressedColorIfNotSetByUser(0xFF0000FF);
    frame.SetHovered(true);
    EXPECT_EQ(frame.GetCurrentColor(), 0xFF00FF00u);
    frame.SetPressable(true);
    // The frame is still hovered here, so the next check also shows that pressed outranks hovered.
    frame.Press(0, 0, 0);
    EXPECT_EQ(frame.GetCurrentColor(), 0xFF0000FFu);
    // Hover and press are both still on, yet the disabled default wins. Both disabled colours hold
    // that same value, so this check cannot tell which of them was picked.
    frame.Disable();
    EXPECT_EQ(frame.GetCurrentColor(), GUI::StateColorSet::kDefaultDisabled);
}

TEST(WidgetColoursTest, UserColoursSurviveStylesAndResets)
{
    GUI::Testing::TestWidget frame;
    // The plain setter marks the colour as the user's; the IfNotSetByUser call after it is then
    // ignored.
    frame.SetEnabledColor(0xFF112233);
    frame.SetEnabledColorIfNotSetByUser(0xFFFF0000);
    frame.SetHoveredEnabledColorIfNotSetByUser(0xFF00FF00);
    EXPECT_EQ(frame.GetEnabledColor(), 0xFF112233u);
    EXPECT_EQ(frame.GetHoveredEnabledColor(), 0xFF00FF00u);
    // Only the enabled colour's bit is set. The hovered colour did change, but through the style
    // setter, which leaves no user bit.
    EXPECT_EQ(frame.GetUserColorFlags(), 0x1u);

    frame.ResetToDefaults();
    EXPECT_EQ(frame.GetEnabledColor(), 0xFF112233u);
    // The reset brings back white here, not the user's enabled colour that survives beside it.
    EXPECT_EQ(frame.GetHoveredEnabledColor(), 0xFFFFFFFFu);

    GUI::Testing::TestWidget styled;
    styled.SetEnabledColorIfNotSetByUser(0xFFFF0000);
    styled.ResetToDefaults();
    EXPECT_EQ(styled.GetEnabledColor(), 0xFFFFFFFFu);
}

TEST(WidgetLookTest, TooltipsFallBackToLatin1)
{
    GUI::Frame frame;
    // The bytes c3 a9 are the UTF-8 form of U+00E9. A lone e9 is not valid UTF-8, so the second
    // tooltip is read as Latin-1 and displays the same text, while GetTooltip still returns the
    // raw byte.
    frame.SetTooltip("caf\xc3\xa9");
    EXPECT_EQ(frame.GetDisplayedTooltip(), std::u16string(u"caf\u00e9"));
    frame.SetTooltip("caf\xe9");
    EXPECT_EQ(frame.GetDisplayedTooltip(), std::u16string(u"caf\u00e9"));
    EXPECT_EQ(frame.GetTooltip(), "caf\xe9");

    EXPECT_EQ(frame.GetTooltipDisplayDelayInMs(), 400u);
    frame.SetTooltipDisplayDelayInMs(50);
    EXPECT_EQ(frame.GetTooltipDisplayDelayInMs(), 50u);
    frame.ResetToDefaults();
    EXPECT_EQ(frame.GetTooltipDisplayDelayInMs(), 400u);
}

TEST(WidgetLookTest, TheAnimateSignalFiresOnceTheDelayIsReached)
{
    GUI::Frame frame;
    frame.SetAnimationDelayInMs(1500);
    EXPECT_EQ(frame.GetAnimationDelayInMs(), 1500u);
    // Replaces the 1500 ms above; the firing counts below rest on this one second.
    frame.SetAnimationDelayInMs(1000);
    std::vector<float> fired;
    frame.ConnectOnAnimate([&fired](GUI::Widget*, float seconds) { fired.push_back(seconds); });
    // A connected slot is not enough: the widget must also be set as animated.
    EXPECT_FALSE(frame.HasAnimationSlots());
    frame.SetAnimatedIfNotSetByUser(true);
    EXPECT_TRUE(frame.HasAnimationSlots());

    std::vector<int> firingCalls;
    // The time adds up as 0.4, 0.8, 1.2, so call 3 is the first to reach 1 s. The sum then
    // restarts from zero, which gives call 6; carrying the spare 0.2 s over would bring the second
    // firing forward to about call 5.
    for (int call = 1; call <= 6; ++call) {
        const std::size_t before = fired.size();
        frame.Animate(0.4f);
        if (fired.size() != before)
            firingCalls.push_back(call);
    }
    EXPECT_EQ(firingCalls, (std::vector<int>{3, 6}));
    ASSERT_EQ(fired.size(), 2u);
    // The slot receives the time gathered since the last firing, not the configured delay.
    EXPECT_NEAR(fired[0], 1.2f, 1e-4f);

    // Hidden or disabled widgets do not animate.
    frame.Hide();
    // Three steps make 1.2 s, enough to fire if the frame were visible.
    for (int call = 0; call < 3; ++call)
        frame.Animate(0.4f);
    EXPECT_EQ(fired.size(), 2u);
}

TEST(WidgetLookTest, AResetClearsTheClickedAndHoverSoundsOnly)
{
    SND::AbstractSound& sound = *new GUI::Testing::NamedSound("any.wav");
    GUI::Frame frame;
    frame.SetClickedSound(&sound);
    frame.SetClickedDisabledSound(&sound);
    frame.SetHoverSound(&sound);
    frame.SetDropSound(&sound);
    frame.SetHStretch(3);
    frame.SetAnimated(false);
    // The explicit false above counts as the user's choice, so this call changes nothing.
    frame.SetAnimatedIfNotSetByUser(true);
    EXPECT_FALSE(frame.IsSetAsAnimated());
    frame.ResetToDefaults();
    EXPECT_EQ(frame.ClickedSound(), nullptr);
    EXPECT_EQ(frame.HoverSound(), nullptr);
    EXPECT_EQ(frame.ClickedDisabledSound(), &sound);
    EXPECT_EQ(frame.DropSound(), &sound);
    EXPECT_EQ(frame.GetHStretch(), 3u);
}

} // namespace
