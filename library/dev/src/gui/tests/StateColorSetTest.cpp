// Colour sets: the look-ups along the fallback chain, the state choice and
// the tint.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/StateColorSet.h"

namespace {

using GUI::StateColorSet;

uint32_t Effective(StateColorSet& set, bool enabled, bool hovered, bool focused, bool pressed)
{
    set.SetEnabled(enabled);
    set.SetHovered(hovered);
    set.SetFocused(focused);
    set.SetPressed(pressed);
    set.Update();
    return set.GetEffectiveColor();
}

TEST(StateColorSetTest, DefaultsAndTheTextSetOverTheWidgetSet)
{
    StateColorSet widget;
    EXPECT_EQ(widget.GetEnabledColor(), 0xFFFFFFFFu);
    EXPECT_EQ(widget.GetDisabledColor(), 0xFF7F7F7Fu);
    EXPECT_EQ(widget.GetEffectiveColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Effective(widget, false, false, false, false), 0xFF7F7F7Fu);
    EXPECT_EQ(Effective(widget, true, false, false, false), 0xFFFFFFFFu);

    StateColorSet text;
    text.SetFallback(&widget);
    widget.SetColor(StateColorSet::eEnabled, 0xFF00FF00);
    EXPECT_EQ(text.GetEnabledColor(), 0xFF00FF00u);
    EXPECT_EQ(Effective(text, true, false, false, false), 0xFF00FF00u);
    // The text set's own colour wins; clearing it falls back again.
    text.SetColor(StateColorSet::eEnabled, 0xFF0000FF);
    EXPECT_EQ(text.GetEnabledColor(), 0xFF0000FFu);
    text.ClearColor(StateColorSet::eEnabled);
    EXPECT_FALSE(text.GetGivenColor(StateColorSet::eEnabled));
    EXPECT_EQ(text.GetEnabledColor(), 0xFF00FF00u);
}

TEST(StateColorSetTest, TheFlagsChooseTheState)
{
    // Every given colour distinct, so the effective colour names the state.
    StateColorSet set;
    const uint32_t colours[StateColorSet::eStateCount] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,
                                                          0xFF000005, 0xFF000006, 0xFF000007};
    for (int state = 0; state < StateColorSet::eStateCount; ++state)
        set.SetColor(static_cast<StateColorSet::State>(state), colours[state]);
    const struct
    {
        bool enabled, hovered, focused, pressed;
        StateColorSet::State expected;
    } rows[] = {
        {true, false, false, false, StateColorSet::eEnabled},
        {false, false, false, false, StateColorSet::eDisabled},
        {true, true, false, false, StateColorSet::eHoveredEnabled},
        {false, true, false, false, StateColorSet::eHoveredDisabled},
        {true, false, true, false, StateColorSet::eFocused},
        // Focus shows on a disabled widget too.
        {false, false, true, false, StateColorSet::eFocused},
        {true, true, true, false, StateColorSet::eFocusedHovered},
        {false, true, true, false, StateColorSet::eFocusedHovered},
        {true, false, false, true, StateColorSet::ePressed},
        {true, true, true, true, StateColorSet::ePressed},
        // Pressing shows only while enabled.
        {false, false, false, true, StateColorSet::eDisabled},
        {false, true, false, true, StateColorSet::eHoveredDisabled},
        {false, true, true, true, StateColorSet::eFocusedHovered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "enabled " << row.enabled << " hovered " << row.hovered << " focused "
                                        << row.focused << " pressed " << row.pressed);
        EXPECT_EQ(Effective(set, row.enabled, row.hovered, row.focused, row.pressed), colours[row.expected]);
    }
}

TEST(StateColorSetTest, OnlyTheEnabledColourGivenShowsInEveryEnabledState)
{
    StateColorSet set;
    set.SetColor(StateColorSet::eEnabled, 0xFF336699);
    EXPECT_EQ(Effective(set, true, true, false, false), 0xFF336699u);
    EXPECT_EQ(Effective(set, true, true, false, true), 0xFF336699u);
    EXPECT_EQ(Effective(set, true, false, true, false), 0xFF336699u);
    EXPECT_EQ(Effective(set, true, true, true, false), 0xFF336699u);
    EXPECT_EQ(Effective(set, false, true, false, false), 0xFF7F7F7Fu);

    StateColorSet focusedDisabled;
    focusedDisabled.SetColor(StateColorSet::eFocused, 0xFF123456);
    EXPECT_EQ(Effective(focusedDisabled, false, false, true, false), 0xFF123456u);
}

TEST(StateColorSetTest, TheTintMultipliesEachChannel)
{
    const struct
    {
        uint32_t colour, tint, expected;
    } rows[] = {{0xFFFFFFFF, 0x80FF0000, 0x80FF0000}, {0x80808080, 0x80808080, 0x40404040},
                {0xFF204060, 0xFFFFFFFF, 0xFF204060}, {0x12345678, 0x00000000, 0x00000000},
                {0xFE010203, 0x7F7F7F7F, 0x7E000001}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.colour << " by " << row.tint);
        StateColorSet set;
        set.SetColor(StateColorSet::eEnabled, row.colour);
        set.SetTint(row.tint);
        EXPECT_EQ(Effective(set, true, false, false, false), row.expected);
        EXPECT_EQ(StateColorSet::Modulate(row.colour, row.tint), row.expected);
    }
}

// One colour given at one level of the chain: what each of the seven
// look-ups of the first set answers. X is the given colour, E and D the
// last set's defaults; only the enabled and disabled look-ups reach a
// colour two levels down. A first set with its own enabled colour answers
// it for the disabled states too (it stands alone).
TEST(StateColorSetTest, SevenLookUpsAlongTwoAndThreeLevelChains)
{
    const uint32_t given = 0xFFABCDEF;
    const uint32_t lastEnabled = 0xFFEEEEEE;
    const uint32_t lastDisabled = 0xFFDDDDDD;
    const struct
    {
        StateColorSet::State state;
        int level;
        const char* expected; // enabled, disabled, hovered enabled, hovered disabled, focused, focused hovered, pressed
    } rows[] = {
        {StateColorSet::eEnabled, 0, "XXXXXXX"},         {StateColorSet::eEnabled, 1, "XDXDXXX"},
        {StateColorSet::eEnabled, 2, "XDXDXXX"},         {StateColorSet::eDisabled, 0, "EXEXEEE"},
        {StateColorSet::eDisabled, 1, "EXEXEEE"},        {StateColorSet::eDisabled, 2, "EXEXEEE"},
        {StateColorSet::eHoveredEnabled, 0, "EDXDEXX"},  {StateColorSet::eHoveredEnabled, 1, "EDXDEXX"},
        {StateColorSet::eHoveredEnabled, 2, "EDEDEEE"},  {StateColorSet::eHoveredDisabled, 0, "EDEXEEE"},
        {StateColorSet::eHoveredDisabled, 1, "EDEXEEE"}, {StateColorSet::eHoveredDisabled, 2, "EDEDEEE"},
        {StateColorSet::eFocused, 0, "EDEDXXE"},         {StateColorSet::eFocused, 1, "EDEDXXE"},
        {StateColorSet::eFocused, 2, "EDEDEEE"},         {StateColorSet::eFocusedHovered, 0, "EDEDEXE"},
        {StateColorSet::eFocusedHovered, 1, "EDEDEXE"},  {StateColorSet::eFocusedHovered, 2, "EDEDEEE"},
        {StateColorSet::ePressed, 0, "EDEDEEX"},         {StateColorSet::ePressed, 1, "EDEDEEX"},
        {StateColorSet::ePressed, 2, "EDEDEEE"},
    };
    for (const int length : {2, 3}) {
        for (const auto& row : rows) {
            if (row.level >= length)
                continue;
            SCOPED_TRACE(testing::Message() << "chain of " << length << ", state " << row.state << " at level "
                                            << row.level);
            StateColorSet sets[3];
            for (int level = 0; level < length; ++level) {
                // Defaults of the sets before the last must not show.
                sets[level].SetDefaultEnabled(0xFF000010 + level);
                sets[level].SetDefaultDisabled(0xFF000020 + level);
                if (level > 0)
                    sets[level - 1].SetFallback(&sets[level]);
            }
            sets[length - 1].SetDefaultEnabled(lastEnabled);
            sets[length - 1].SetDefaultDisabled(lastDisabled);
            sets[row.level].SetColor(row.state, given);

            const StateColorSet& first = sets[0];
            const uint32_t answers[] = {first.GetEnabledColor(),        first.GetDisabledColor(),
                                        first.GetHoveredEnabledColor(), first.GetHoveredDisabledColor(),
                                        first.GetFocusedColor(),        first.GetFocusedHoveredColor(),
                                        first.GetPressedColor()};
            for (int lookUp = 0; lookUp < StateColorSet::eStateCount; ++lookUp) {
                const char code = row.expected[lookUp];
                const uint32_t expected = code == 'X' ? given : code == 'E' ? lastEnabled : lastDisabled;
                EXPECT_EQ(answers[lookUp], expected) << "look-up " << lookUp;
                EXPECT_EQ(first.LookUp(static_cast<StateColorSet::State>(lookUp)), expected) << "look-up " << lookUp;
            }
        }
    }
}

// The second step of the focused-hovered and pressed look-ups: the focused
// and hovered-enabled colours win over the enabled chain.
TEST(StateColorSetTest, RelatedStatesComeBeforeTheEnabledChain)
{
    StateColorSet widget;
    StateColorSet text;
    text.SetFallback(&widget);
    widget.SetColor(StateColorSet::eEnabled, 0xFF000001);
    widget.SetColor(StateColorSet::eFocused, 0xFF000002);
    widget.SetColor(StateColorSet::eHoveredEnabled, 0xFF000003);
    EXPECT_EQ(text.GetFocusedHoveredColor(), 0xFF000002u);
    EXPECT_EQ(text.GetPressedColor(), 0xFF000003u);
    // The fallback's focused-hovered colour comes before the own focused one.
    widget.SetColor(StateColorSet::eFocusedHovered, 0xFF000004);
    text.SetColor(StateColorSet::eFocused, 0xFF000005);
    EXPECT_EQ(text.GetFocusedHoveredColor(), 0xFF000004u);
    widget.ClearColor(StateColorSet::eFocusedHovered);
    EXPECT_EQ(text.GetFocusedHoveredColor(), 0xFF000005u);
}

// Given its own enabled colour, a text set no longer takes the widget's
// state colours: the text stays readable on the hovered, pressed and
// disabled fills.
TEST(StateColorSetTest, ATextSetWithItsOwnColourKeepsToItsOwnColours)
{
    StateColorSet widget;
    StateColorSet text;
    text.SetFallback(&widget);
    widget.SetColor(StateColorSet::eEnabled, 0xFFE08020);
    widget.SetColor(StateColorSet::eHoveredEnabled, 0xFFF8C060);
    widget.SetColor(StateColorSet::ePressed, 0xFF904010);
    widget.SetColor(StateColorSet::eDisabled, 0xFF303030);
    EXPECT_EQ(text.GetHoveredEnabledColor(), 0xFFF8C060u);
    text.SetColor(StateColorSet::eEnabled, 0xFF000000);
    for (int state = 0; state < StateColorSet::eStateCount; ++state)
        EXPECT_EQ(text.LookUp(static_cast<StateColorSet::State>(state)), 0xFF000000u) << state;
    text.SetColor(StateColorSet::ePressed, 0xFFFFFF00);
    text.SetColor(StateColorSet::eDisabled, 0xFF808080);
    EXPECT_EQ(text.GetPressedColor(), 0xFFFFFF00u);
    EXPECT_EQ(text.GetDisabledColor(), 0xFF808080u);
    EXPECT_EQ(text.GetHoveredDisabledColor(), 0xFF808080u);
}

} // namespace
