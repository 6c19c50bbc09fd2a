/*
 * Checks the blend tree through the manager's public inputs and the weights that arrive in a
 * mixer. The fixture's mixer knows the skier's clips with a length of 0, so weights land at once
 * and can be compared with exact shares. Tests about timing use a mixer of their own with a few
 * clips that have a length. The frame time in milliseconds comes from the fixture and sets how
 * fast weights move, while the seconds given to Update move the clips' own time. The last tests
 * cover the powers and the clip proxies without a mixer.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alpena/src/client/SkierAnimationsManager.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"

namespace {

using Input = Alpena::SkierAnimationsManager::Input;

// A clip of a given length that only keeps its time.
class LengthClip : public MDL::AbstractClip
{
public:
    explicit LengthClip(float seconds) : seconds(seconds) {}
    MDL::AbstractClip* Clone() const override { return new LengthClip(seconds); }
    void Apply() override {}
    float GetDuration() const override { return seconds; }

private:
    float seconds;
};

// The real mixer, counting the weights it is given per clip.
class CountingMixer : public MDL::AnimationMixer
{
public:
    void SetWeight(const SYS::Symbol& name, float weight) override
    {
        // Counts the call before passing it on, so a weight that is set again to the same value
        // shows up too.
        ++calls[name.ToString()];
        MDL::AnimationMixer::SetWeight(name, weight);
    }
    void AddClip(const std::string& name, float seconds)
    {
        // A local that is gone on return, so this relies on the mixer not keeping the pointer.
        const LengthClip definition(seconds);
        AddTrack(SYS::Symbol::FromString(name), &definition);
    }
    float Weight(const std::string& name) const { return GetWeight(SYS::Symbol::FromString(name)); }
    MDL::AbstractClip& Clip(const std::string& name) const
    {
        // The clip must have been added before: the result of the search is dereferenced
        // unchecked.
        return *FindAnimation(SYS::Symbol::FromString(name));
    }

    std::map<std::string, int> calls;
};

// The 82 clips of the skier model, written out from the tree's description.
std::vector<std::string> SkierClips()
{
    // 24 names with three foot variants each make 72, and the 10 single clips bring the total to
    // 82. The list is kept apart from the tree's code, so a misspelt clip name there shows up as a
    // missing weight here.
    const char* const triples[] = {"BackTurnLeft", "BackStand", "BackTurnRight", "RestingTurnLeft", "Resting",
                                   "RestingTurnRight", "TurnLeft", "StandHigher", "Stand", "TurnRight",
                                   "SchussTurnLeft", "SchussHigher", "Schuss", "SchussTurnRight", "Acceleration",
                                   "Slow", "DeadeningTurnLeft", "Deadening", "DeadeningTurnRight", "LandingSchuss",
                                   "LandingStand", "Flying", "GateNearMissedLeft", "GateNearMissedRight"};
    const char* const singles[] = {"AccelerationTransition", "PreStart", "Start", "SuperStart", "FallingFront",
                                   "FallingFrontLowSpeed", "FallingBack", "Win", "Lose", "FlightTransition"};
    std::vector<std::string> clips;
    for (const char* name : triples)
        for (const char* foot : {"FootLeft", "", "FootRight"})
            clips.push_back(std::string(name) + foot + "Weight");
    for (const char* name : singles)
        clips.push_back(std::string(name) + "Weight");
    return clips;
}

class AnimationTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const std::string& clip : SkierClips())
            mixer.AddClip(clip, 0.0f);
        manager.SetMixer(&mixer);
        // Read anew at each update, so a test changes the frame time by assigning frameMs.
        manager.SetFrameTimeSource([this] { return frameMs; });
    }
    // Every clip's weight but the listed ones must be 0.
    void ExpectOnly(const std::map<std::string, float>& expected) const
    {
        // Goes through all the clips, not just the expected ones, so that weight leaking into an
        // unrelated clip fails as well.
        for (const std::string& clip : SkierClips()) {
            SCOPED_TRACE(clip);
            const auto found = expected.find(clip);
            EXPECT_FLOAT_EQ(found == expected.end() ? 0.0f : found->second, mixer.Weight(clip));
        }
    }

    CountingMixer mixer;
    Alpena::SkierAnimationsManager manager;
    std::uint32_t frameMs = 20;
};

} // namespace

TEST(AnimationTreeSetupTest, TheSkierModelHas82ClipsAndTheTreeEighteenComponents)
{
    EXPECT_EQ(82u, SkierClips().size());
    Alpena::SkierAnimationsManager manager;
    // The rest component is not in this count: it has no power of its own and takes what the
    // others leave.
    EXPECT_EQ(18u, manager.GetTree().GetComponentCount());
    ASSERT_NE(nullptr, manager.GetTree().GetRestComponent());
    // No model: nothing to weight, the frame's marks are consumed all the same.
    manager.Set(Input::Lean, 0.5f);
    manager.Update(0.1f);
    EXPECT_FALSE(manager.Get(Input::Lean).IsChanged());
}

// Weights need not add up to 1. A lone power of 0.25 is divided by the sum of 0.25, which gives
// its clip 1, while the rest keeps 1 - 0.25 = 0.75. Two powers of 1 have a sum of 2, so each clip
// gets 0.5 and the rest nothing.
TEST_F(AnimationTreeTest, PowersShareTheWeightAndTheRestTakesWhatIsLeft)
{
    struct Row
    {
        const char* name;
        std::map<Input, float> powers;
        std::map<std::string, float> weights;
    };
    const Row rows[] = {
        {"all powers 0: the rest component stands", {}, {{"StandWeight", 1.0f}}},
        {"lean -0.5, foot 0", {{Input::Lean, -0.5f}}, {{"TurnLeftWeight", 0.5f}, {"StandWeight", 0.5f}}},
        {"lean +1, foot slope -1", {{Input::Lean, 1.0f}, {Input::FootSlope, -1.0f}}, {{"TurnRightFootLeftWeight", 1.0f}}},
        {"load 1 stands higher", {{Input::Load, 1.0f}}, {{"StandHigherWeight", 1.0f}}},
        {"backward", {{Input::Backward, 1.0f}}, {{"BackStandWeight", 1.0f}}},
        {"resting, half turned", {{Input::Resting, 1.0f}, {Input::RestingTurn, 0.5f}},
         {{"RestingWeight", 0.5f}, {"RestingTurnRightWeight", 0.5f}}},
        {"two components at 1", {{Input::Won, 1.0f}, {Input::Lost, 1.0f}}, {{"WinWeight", 0.5f}, {"LoseWeight", 0.5f}}},
        {"powers summing to 0.25", {{Input::Won, 0.125f}, {Input::Lost, 0.125f}},
         {{"WinWeight", 0.5f}, {"LoseWeight", 0.5f}, {"StandWeight", 0.75f}}},
        {"one power of 0.25", {{Input::Start, 0.25f}}, {{"StartWeight", 1.0f}, {"StandWeight", 0.75f}}},
        {"schuss turning left", {{Input::Schuss, 1.0f}, {Input::Lean, -1.0f}}, {{"SchussTurnLeftWeight", 1.0f}}},
        {"landing in a schuss", {{Input::Landing, 1.0f}, {Input::Schuss, 1.0f}},
         {{"LandingSchussWeight", 0.5f}, {"SchussWeight", 0.5f}}},
        {"take-off", {{Input::TakeOff, 1.0f}}, {{"FlightTransitionWeight", 1.0f}}},
        {"near miss right on the right foot", {{Input::NearMissRight, 1.0f}, {Input::FootSlope, 1.0f}},
         {{"GateNearMissedRightFootRightWeight", 1.0f}}},
        {"the gate-missed input steers nothing", {{Input::GateMissed, 1.0f}}, {{"StandWeight", 1.0f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the inputs of the row before, so that each row holds only the powers it lists.
        manager.Reset();
        for (const auto& [input, value] : row.powers)
            manager.Set(input, value);
        manager.Update(0.0f);
        ExpectOnly(row.weights);
    }
}

// The proxies must add up their users' shares and write the mixer once. If each user wrote its own
// share, the last would overwrite the others and the count would exceed 1.
TEST_F(AnimationTreeTest, SharedClipsAreSetOnceAFrameAfterAllTheirUsers)
{
    // The turn-left clip has four users (rest, landing, flying, take-off).
    manager.Set(Input::Lean, -0.5f);
    // Flying is the only power above 0, so its component gets 0.25 / 0.25 = 1 and the rest
    // component 0.75. Lean -0.5 then halves both between the left turn and the middle clip.
    manager.Set(Input::Flying, 0.25f);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // Each frame is counted alone. The inputs do not change after the first, so the later
        // rounds check that unchanged weights are still handed over in full and not added to the
        // earlier ones.
        mixer.calls.clear();
        manager.Update(0.02f);
        EXPECT_EQ(1, mixer.calls["TurnLeftWeight"]);
        EXPECT_EQ(1, mixer.calls["SchussTurnLeftWeight"]);
        EXPECT_EQ(1, mixer.calls["StandWeight"]);
        // Rest 0.75 x 0.5 and flying 1 x 0.5, also in the frames where the
        // groups only repeat their weights.
        EXPECT_FLOAT_EQ(0.875f, mixer.Weight("TurnLeftWeight"));
        EXPECT_FLOAT_EQ(0.5f, mixer.Weight("FlyingWeight"));
        EXPECT_FLOAT_EQ(0.375f, mixer.Weight("StandWeight"));
    }
}

TEST_F(AnimationTreeTest, WeightsCloseTheGapByTheFrameOverTheClipLength)
{
    CountingMixer timed;
    timed.AddClip("WinWeight", 0.1f); // 100 ms: a 20 ms frame closes a fifth
    timed.AddClip("StandWeight", 0.0f);
    manager.SetMixer(&timed);
    manager.Update(0.02f);
    EXPECT_FLOAT_EQ(1.0f, timed.Weight("StandWeight")); // the first weight at once
    EXPECT_FLOAT_EQ(0.0f, timed.Weight("WinWeight"));

    manager.Set(Input::Won, 1.0f);
    manager.Update(0.02f);
    EXPECT_FLOAT_EQ(0.2f, timed.Weight("WinWeight"));
    EXPECT_FLOAT_EQ(0.0f, timed.Weight("StandWeight")); // no length: at once
    manager.Update(0.02f);
    EXPECT_FLOAT_EQ(0.36f, timed.Weight("WinWeight"));
    frameMs = 40;
    manager.Update(0.04f);
    // 40 ms of 100 ms closes 0.4 of the remaining 0.64, which gives 0.616.
    EXPECT_FLOAT_EQ(0.36f + 0.64f * 0.4f, timed.Weight("WinWeight"));
    // 200 / 100 is 2, and a share above 1 must stop at the target rather than overshoot it.
    frameMs = 200; // more than the gap: the target
    manager.Update(0.2f);
    EXPECT_FLOAT_EQ(1.0f, timed.Weight("WinWeight"));

    // After a reset the first weight is applied at once again.
    frameMs = 20;
    // The win clip stands at 1 here. Falling to 0 in a single 20 ms frame, where a normal step
    // would leave 0.8, proves that the reset took effect.
    manager.Reset();
    manager.Update(0.02f);
    EXPECT_FLOAT_EQ(0.0f, timed.Weight("WinWeight"));
    EXPECT_FLOAT_EQ(1.0f, timed.Weight("StandWeight"));
    // Only the first weight after a reset jumps; this second one is smoothed again, hence 0.2 and
    // not 1.
    manager.Set(Input::Won, 1.0f);
    manager.Update(0.02f);
    EXPECT_FLOAT_EQ(0.2f, timed.Weight("WinWeight"));
}

TEST_F(AnimationTreeTest, AClipFallingToZeroIsRewoundAndStartsAgainFromItsBeginning)
{
    CountingMixer timed;
    // 10 ms against the fixture's 20 ms frame, so the weight reaches its target in one update and
    // the test can look at the clip's time alone.
    timed.AddClip("WinWeight", 0.01f); // shorter than a frame: every step closes the gap
    manager.SetMixer(&timed);
    MDL::AbstractClip& win = timed.Clip("WinWeight");
    manager.Set(Input::Won, 1.0f);
    // A step of 0 seconds starts the clip without moving it, which leaves the two steps of 0.25
    // below to make exactly 0.5.
    manager.Update(0.0f);
    EXPECT_TRUE(win.IsPlaying());
    EXPECT_TRUE(timed.IsAnimationPlaying(SYS::Symbol::FromCString("WinWeight")));
    manager.Update(0.25f);
    manager.Update(0.25f);
    EXPECT_FLOAT_EQ(0.5f, win.GetTime());

    manager.Set(Input::Won, 0.0f);
    // The weight reaches 0 before the mixer advances, so the 0.25 seconds of this update must not
    // show up in the rewound clip's time.
    manager.Update(0.25f);
    EXPECT_EQ(0.0f, timed.Weight("WinWeight"));
    EXPECT_FALSE(win.IsPlaying());
    EXPECT_EQ(0.0f, win.GetTime());
    manager.Update(0.25f); // an inactive clip stays at its beginning
    EXPECT_EQ(0.0f, win.GetTime());

    manager.Set(Input::Won, 1.0f);
    manager.Update(0.0f);
    EXPECT_TRUE(win.IsPlaying());
    EXPECT_EQ(0.0f, win.GetTime());
    manager.Update(0.1f);
    EXPECT_FLOAT_EQ(0.1f, win.GetTime());
}

// The tree has a win component whatever the model holds. Its power still counts in the shares, so
// the stand gets 0.5 in the first frame, but no weight for the lacking clip may reach the mixer.
TEST_F(AnimationTreeTest, AClipTheModelLacksIsNeverWeighted)
{
    CountingMixer partial;
    partial.AddClip("StandWeight", 0.0f);
    manager.SetMixer(&partial);
    manager.Set(Input::Won, 0.5f);
    manager.Update(0.02f);
    manager.Set(Input::Won, 0.0f);
    manager.Update(0.02f);
    // Looked up with count, because the index operator would insert the name it is asked about.
    EXPECT_EQ(0, partial.calls.count("WinWeight"));
    EXPECT_FALSE(partial.HasAnimation(SYS::Symbol::FromCString("WinWeight")));
    EXPECT_EQ(2, partial.calls["StandWeight"]);
    EXPECT_FLOAT_EQ(1.0f, partial.Weight("StandWeight"));
}

TEST(AnimationPowerTest, ResetMarksOnlyThePowersThatHeldAValue)
{
    Alpena::SkierAnimationsManager manager;
    // Consumes marks left from construction, so that those found at the end can only come from the
    // reset.
    manager.Update(0.0f);
    manager.Set(Input::Schuss, 0.5f);
    manager.Update(0.0f);
    manager.Reset();
    EXPECT_TRUE(manager.Get(Input::Schuss).IsChanged());
    EXPECT_EQ(0.0f, manager.GetValue(Input::Schuss));
    EXPECT_FALSE(manager.Get(Input::Lean).IsChanged());
}

// A proxy's clone is a new user of the same clip, not a new clip. Cloning a group clones its three
// children, so it adds three users at once.
TEST(AnimationGroupTest, ClonesShareTheClipAndCountTheirUsers)
{
    Alpena::AnimationPower power;
    auto* clip = new Alpena::SingleAnimation(SYS::Symbol::FromCString("StandWeight"));
    auto first = std::make_unique<Alpena::SingleAnimationProxy>(clip);
    {
        std::unique_ptr<Alpena::AnimationComponent> second = first->Clone();
        EXPECT_EQ(2, clip->GetUserCount());
        // The moved proxy was already counted, so only the two new clones add to the count: 2 + 2
        // = 4.
        Alpena::TripleAnimationGroup group(power, std::move(second), first->Clone(), first->Clone());
        EXPECT_EQ(4, clip->GetUserCount());
        std::unique_ptr<Alpena::AnimationComponent> copy = group.Clone();
        EXPECT_EQ(7, clip->GetUserCount());
        EXPECT_EQ(0.0f, copy->GetWeight());
    }
    // The copy and the group have each released their three proxies at the end of the block: 7 - 3
    // - 3 = 1.
    EXPECT_EQ(1, clip->GetUserCount());
    first.reset(); // the last user deletes the clip (checked by the sanitizers)
}
