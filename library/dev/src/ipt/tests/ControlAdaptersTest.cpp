// Controls derived from controls: edges, clicks, conversions, chords.
#include <gtest/gtest.h>

#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/ipt/ControlAdapters.h"
#include "library/dev/src/ipt/DeviceManager.h"

namespace {

using TST::TestInput;

TEST(ControlAdaptersTest, HeldKeyIsPressedInItsFirstFrameAndReleasedInTheFrameAfterTheLast)
{
    TestInput input;
    IPT::BinaryControl_ABC& key = input.Key(TestInput::kA);
    IPT::BinaryControl_ABC* const pressed = key.GetPressed();
    IPT::BinaryControl_ABC* const released = key.GetReleased();
    EXPECT_EQ(pressed->GetName(), "KEY_A pressed");
    EXPECT_EQ(released->GetName(), "KEY_A released");

    const bool held[] = {true, true, true, false, false};
    // The key counts as up before the first frame, so the press shows in frame 0. The release
    // shows in frame 3, the first one with the key up, and is over by frame 4.
    const bool wantPressed[] = {true, false, false, false, false};
    const bool wantReleased[] = {false, false, false, true, false};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        input.Hold(TestInput::kA, held[frame]);
        input.BeginFrame(100 + 20 * frame);
        EXPECT_EQ(pressed->IsOn(), wantPressed[frame]);
        EXPECT_EQ(released->IsOn(), wantReleased[frame]);
        input.EndFrame();
    }
}

TEST(ControlAdaptersTest, ReleaseFiresOnlyWithinThePressedTimeBounds)
{
    struct Case
    {
        const char* name;
        float minimum;
        bool fires;
    } const cases[] = {{"150 ms under a minimum of 200", 200.0f, false},
                       {"150 ms with the defaults", 0.0f, true},
                       {"150 ms on a minimum of 150 (inclusive)", 150.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestInput input;
        // The time limit can be set only on the concrete class, so the cast relies on GetReleased
        // returning a BinaryControlReleased.
        auto* const released = static_cast<IPT::BinaryControlReleased*>(input.Key(TestInput::kA).GetReleased());
        // A minimum of 0 in the table means that the control keeps its own default.
        if (c.minimum != 0.0f)
            released->SetMinimumPressedTime(c.minimum);
        input.Hold(TestInput::kA);
        input.Frame(1000);
        // A further frame with the key down does not restart the timing. The hold runs from 1000
        // to the release at 1150, which is 150 ms, and a minimum of exactly 150 still lets it
        // fire.
        input.Frame(1100);
        input.Hold(TestInput::kA, false);
        input.BeginFrame(1150);
        EXPECT_EQ(released->IsOn(), c.fires);
        input.EndFrame();
    }
}

TEST(ControlAdaptersTest, WaitingSingleClickIsOnOnceAfterAShortPressAndNeverAfterADoubleClick)
{
    TestInput input;
    IPT::DeviceManager& manager = input.Manager();
    IPT::BinaryControl_ABC* const click = manager.CreateOnDoubleClick(*input.Key(TestInput::kA).GetPressed());
    EXPECT_EQ(click->GetName(), "KEY_A pressed doubleclick");
    // This one wraps the key itself and not its pressed edge, so the wait is tested on both kinds
    // of source.
    IPT::BinaryControl_ABC* const level = manager.CreateOnDoubleClick(input.Key(TestInput::kB));

    // A 100 ms press of B, then nothing: on in the one frame after the first
    // end-of-frame update at least 210 ms after the press.
    std::vector<uint32_t> onAt;
    const uint32_t times[] = {1000, 1050, 1100, 1150, 1200, 1215, 1230, 1260, 1300, 1500, 1800};
    for (const uint32_t t : times) {
        input.Hold(TestInput::kB, t < 1100);
        input.BeginFrame(t);
        if (level->IsOn())
            onAt.push_back(t);
        input.EndFrame();
    }
    // The press at 1000 plus 210 ms gives 1210. The end of frame 1215 is the first update past
    // that, so the click shows at 1230 and is gone again at 1260.
    EXPECT_EQ(onAt, std::vector<uint32_t>{1230});

    // Presses of A at 0 and 150 ms: a double click, never a single one.
    bool everOn = false;
    for (uint32_t t = 2000; t <= 2600; t += 25) {
        // The 25 ms steps land on both 2000 and 2150, each a press of one frame. Running on to
        // 2600 leaves time for a late single click to show up if the pair were misread.
        input.Hold(TestInput::kA, t == 2000 || t == 2150);
        input.BeginFrame(t);
        everOn = everOn || click->IsOn();
        input.EndFrame();
    }
    EXPECT_FALSE(everOn);
}

TEST(ControlAdaptersTest, DoubleClickFiresOnTheSecondQuickPressOnly)
{
    TestInput input;
    IPT::BinaryControl_ABC* const twice = input.Key(TestInput::kA).GetPressed()->GetDoubleClicked();
    // The press at 1100 follows the first by 100 ms and completes the pair. The one at 1180 is
    // just as quick but does not fire, since the press at 1100 is already spent, and 1600 comes
    // 420 ms after 1180, too late to pair with it.
    const struct
    {
        uint32_t time;
        bool held;
        bool on;
    } frames[] = {{1000, true, false}, {1050, false, false}, {1100, true, true},   {1150, false, false},
                  {1180, true, false}, {1500, false, false}, {1600, true, false}, {1900, false, false}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.time);
        input.Hold(TestInput::kA, f.held);
        input.BeginFrame(f.time);
        EXPECT_EQ(twice->IsOn(), f.on);
        input.EndFrame();
    }
}

TEST(ControlAdaptersTest, EdgeFactoriesAndUsedMarksFollowTheWrappedControl)
{
    TestInput input;
    IPT::BinaryControl_ABC& key = input.Key(TestInput::kA);
    IPT::BinaryControl_ABC* const pressed = key.GetPressed();
    // Asking an edge for its own kind returns the same object, so edges do not stack. The other
    // kind gives a new control, and the rule holds for that one too.
    EXPECT_EQ(pressed->GetPressed(), pressed);
    IPT::BinaryControl_ABC* const releasedOfPressed = pressed->GetReleased();
    EXPECT_NE(releasedOfPressed, pressed);
    EXPECT_EQ(releasedOfPressed->GetReleased(), releasedOfPressed);
    EXPECT_EQ(pressed->GetDevice(), &input.Keyboard());

    // Using the edge marks the key underneath, so other controls built on the key see it as taken
    // until a frame has passed.
    pressed->SetUsed();
    EXPECT_TRUE(key.IsUsed());
    input.Frame(10);
    EXPECT_FALSE(key.IsUsed());
}

TEST(ControlAdaptersTest, ChordIsOnWhileAllAreHeldAndNamesItsParts)
{
    TestInput input;
    IPT::AllBinaryControl* const chord = input.Manager().CreateAllBinary();
    input.BeginFrame(10);
    // A chord without parts is off, although "all parts are held" would be true of an empty list.
    EXPECT_FALSE(chord->IsOn());
    chord->Add(input.Key(TestInput::kA));
    EXPECT_EQ(chord->GetName(), "KEY_A");
    chord->Add(input.Key(TestInput::kB));
    chord->Add(input.Key(TestInput::kC));
    // A is already in the chord, so adding it again changes neither the three parts nor the name.
    // Brackets appear in the name only once there is more than one part.
    chord->Add(input.Key(TestInput::kA));
    EXPECT_EQ(chord->GetControls().size(), 3u);
    EXPECT_EQ(chord->GetName(), "( KEY_A )+( KEY_AZERTY_B )+( KEY_AZERTY_C )");
    input.Hold(TestInput::kA);
    input.Hold(TestInput::kB);
    EXPECT_FALSE(chord->IsOn());
    // The chord reads its keys live: the third key goes down inside the open frame and the chord
    // is on without another frame.
    input.Hold(TestInput::kC);
    EXPECT_TRUE(chord->IsOn());
    // Its own mark: the keys stay free.
    chord->SetUsed();
    EXPECT_FALSE(input.Key(TestInput::kA).IsUsed());
    input.EndFrame();
}

TEST(ControlAdaptersTest, AnalogToBinaryIsStrictlyAboveFourTenths)
{
    TestInput input(1);
    TST::TestAxis& axis = input.Manager().Joypad(0).Axis(0);
    IPT::BinaryControl_ABC* const binary = axis.GetBinary();
    IPT::AnalogicControl_ABC* const back = input.Key(TestInput::kA).GetAnalogic();
    // The threshold itself does not count: 0.4 is off and 0.41 is on. The sign matters too, so a
    // full deflection to -1 stays off.
    for (const auto& row : {std::make_pair(0.4f, false), std::make_pair(0.41f, true), std::make_pair(-1.0f, false),
                            std::make_pair(1.0f, true)}) {
        SCOPED_TRACE(row.first);
        axis.value = row.first;
        EXPECT_EQ(binary->IsOn(), row.second);
    }
    // The opposite conversion has just two values, 0 for a key that is up and 1 for one that is
    // down.
    EXPECT_EQ(back->GetValue(), 0.0f);
    input.Hold(TestInput::kA);
    EXPECT_EQ(back->GetValue(), 1.0f);
}

TEST(ControlAdaptersTest, JoypadAxisNamesCarryThePositionOnlyWithSeveralJoypads)
{
    {
        // The inner scope destroys this input before the one with two joypads is built, so the
        // names are formed with a single joypad present.
        TestInput input(1);
        EXPECT_EQ(input.Manager().Joypad(0).Axis(0).GetName(), "Joypad analog XLEFT");
    }
    TestInput input(2);
    // Positions count from 0, and the first joypad carries its number as well once there is a
    // second.
    EXPECT_EQ(input.Manager().Joypad(0).Axis(3).GetName(), "Joypad #0 analog YDOWN");
    EXPECT_EQ(input.Manager().Joypad(1).Axis(0).GetName(), "Joypad #1 analog XLEFT");
}

TEST(ControlAdaptersTest, EmptyControlsAreInvalidAndNamed)
{
    // The empty controls are shared objects that can be queried like real ones: off or 0, named,
    // and marked by IsValid. Even the device of the binary one is not null, so its kind can be
    // read without a check.
    IPT::EmptyBinaryControl& binary = IPT::EmptyBinaryControl::GetShared();
    IPT::EmptyAnalogicControl& analogic = IPT::EmptyAnalogicControl::GetShared();
    EXPECT_FALSE(binary.IsValid());
    EXPECT_FALSE(binary.IsOn());
    EXPECT_EQ(binary.GetName(), "<none>");
    EXPECT_FALSE(analogic.IsValid());
    EXPECT_EQ(analogic.GetValue(), 0.0f);
    EXPECT_EQ(analogic.GetName(), "Empty control");
    EXPECT_EQ(binary.GetDevice()->GetKind(), "Unknown device");
}

} // namespace
