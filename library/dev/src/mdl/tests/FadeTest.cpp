// Fades, transition times and the channel mixer.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/ChannelMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

SYS::Symbol Sym(const std::string& text)
{
    return SYS::Symbol::FromString(text);
}

// Builds bones b0, b1 and so on, each the child of the one before.
std::unique_ptr<MDL::Skeleton> Chain(unsigned bones)
{
    std::unique_ptr<MDL::Skeleton> skeleton(new MDL::Skeleton);
    for (unsigned i = 0; i < bones; ++i) {
        MDL::BoneSkel bone;
        bone.SetName("b" + std::to_string(i));
        // The cast comes before the subtraction, so bone 0 gets parent -1 and is the root.
        bone.SetParentIndex(int32_t(i) - 1);
        skeleton->AddBone(bone);
    }
    return skeleton;
}

// One key a bone, position (x, 0, 0).
MDL::PostureClipDef* Definition(unsigned tracks, float x)
{
    // Track names follow the same "b" plus index pattern as Chain, which is how tracks and bones
    // match. The caller owns the result.
    MDL::PostureClipDef* const definition = new MDL::PostureClipDef;
    for (unsigned i = 0; i < tracks; ++i) {
        MDL::PostureClipDef::Track track;
        track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(x, 0.0f, 0.0f), SPM::Quat::Identity()}, 0.0f));
        definition->AddTrack(Sym("b" + std::to_string(i)), track);
    }
    // Ten seconds is far longer than the steps the tests take, so no clip reaches its end by
    // accident.
    definition->SetDuration(10.0f);
    return definition;
}

// Gives both mixer classes the same setup: three bones, clip "a" with every bone at x = 2 and clip
// "b" at x = 6. A mixed x thus tells the share of each clip. No weight is set and nothing is
// played here.
template <class Mixer>
class MixerFixture : public ::testing::Test
{
protected:
    MixerFixture() : skeleton(Chain(3)), a(Definition(3, 2.0f)), b(Definition(3, 6.0f))
    {
        mixer.SetSkeleton(skeleton.get());
        Add("a", a.get());
        Add("b", b.get());
    }
    void Add(const char* name, MDL::PostureClipDef* definition)
    {
        // This clip is gone when Add returns, so the mixer's track cannot rely on it. The
        // definition lives on in the fixture, and tests reach the mixer's own clip through Clip.
        MDL::PostureClip source;
        source.SetDefinition(definition);
        mixer.AddTrack(Sym(name), &source);
    }
    // The result is dereferenced unchecked, so only names added as tracks may be passed.
    MDL::AbstractClip& Clip(const char* name) { return *mixer.GetAnimation(Sym(name)); }
    MDL::MixerTransitions& Set() { return mixer.GetTransitions(); }

    TST::LogCapture log;
    std::unique_ptr<MDL::Skeleton> skeleton;
    std::unique_ptr<MDL::PostureClipDef> a;
    std::unique_ptr<MDL::PostureClipDef> b;
    // Declared last so that it is destroyed first, while the skeleton and definitions it was given
    // still exist.
    Mixer mixer;
};

using FadeTest = MixerFixture<MDL::AnimationMixer>;
using ChannelMixerTest = MixerFixture<MDL::ChannelMixer>;

} // namespace

// The mixed posture is the weighted mix of the playing clips, and all zero
// once none of them contributes.
TEST_F(FadeTest, MixOfTheWeightedClipsOrZero)
{
    mixer.PlayAll();
    // Weights are relative and need not add up to 1: (1 * 2 + 3 * 6) / 4 = 5.
    mixer.SetWeight(Sym("a"), 1.0f);
    mixer.SetWeight(Sym("b"), 3.0f);
    mixer.Compute();
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(mixer.GetPosture()[i].position.x, 5.0f, 1e-5f) << i;
        EXPECT_EQ(mixer.GetPosture()[i].rotation, SPM::Quat::Identity()) << i;
    }
    // With "a" at 0, only "b" counts and its position comes through unchanged at 6.
    mixer.SetWeight(Sym("a"), 0.0f);
    mixer.Compute();
    EXPECT_EQ(mixer.GetPosture()[2].position, SPM::V3d(6.0f, 0.0f, 0.0f));
    mixer.SetWeight(Sym("b"), 0.0f);
    mixer.Compute();
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mixer.GetPosture()[i].position, SPM::V3d()) << i;
        // With nothing contributing, the rotation is the zero quaternion rather than the identity,
        // so the posture is no valid pose.
        EXPECT_EQ(mixer.GetPosture()[i].rotation, SPM::Quat::Zero()) << i;
    }
}

TEST_F(FadeTest, FadeInReachesOneAndIsGoneAfterItsDuration)
{
    // Starts the clip as well as the fade; the weight itself moves only with Update.
    MDL::FadeInAnimation(Set(), 0.5f, Sym("a"));
    EXPECT_TRUE(Clip("a").IsPlaying());
    ASSERT_EQ(Set().GetList().size(), 1u);
    // Half of the 0.5 s has passed, so the weight is 0.25 / 0.5 = 0.5.
    mixer.Update(0.25f);
    EXPECT_NEAR(mixer.GetWeight(Sym("a")), 0.5f, 1e-6f);
    EXPECT_EQ(Set().GetList().size(), 1u);
    mixer.Update(0.25f);
    // Compared exactly: the last step has to land on 1 itself, and the finished fade leaves the
    // list in that same Update.
    EXPECT_EQ(mixer.GetWeight(Sym("a")), 1.0f);
    EXPECT_TRUE(Set().IsEmpty());

    // Already at 1: no fade, but a clip that stops at its end is rewound and started.
    Clip("a").SetTime(3.0f);
    Clip("a").Pause();
    MDL::FadeInAnimation(Set(), 0.5f, Sym("a"));
    EXPECT_TRUE(Set().IsEmpty());
    EXPECT_TRUE(Clip("a").IsPlaying());
    EXPECT_EQ(Clip("a").GetTime(), 0.0f);
}

TEST_F(FadeTest, FadeOutStopsTheClipAtItsEndAndZeroDurationAppliesAtOnce)
{
    MDL::FadeOutAnimation(Set(), 1.0f, Sym("b"));
    EXPECT_TRUE(Set().IsEmpty()); // weight 0: nothing to fade

    mixer.SetWeight(Sym("a"), 1.0f);
    Clip("a").Play();
    // Moves the clip away from time 0, so that the check for 0 at the end proves it was rewound.
    mixer.Update(0.5f);
    // A fade without duration is complete after the next Update: the weight is 0, and the clip is
    // stopped and rewound like after any finished fade-out.
    MDL::FadeOutAnimation(Set(), 0.0f, Sym("a"));
    mixer.Update(0.1f);
    EXPECT_EQ(mixer.GetWeight(Sym("a")), 0.0f);
    EXPECT_TRUE(Set().IsEmpty());
    EXPECT_FALSE(Clip("a").IsPlaying());
    EXPECT_EQ(Clip("a").GetTime(), 0.0f);
}

TEST_F(FadeTest, ReplacingAFadeAndScalingIt)
{
    mixer.SetWeight(Sym("a"), 1.0f);
    MDL::FadeOutAnimation(Set(), 1.0f, Sym("a"));
    mixer.Update(0.5f);
    // The fade-in replaces the fade-out and starts at the current 0.5.
    MDL::FadeInAnimation(Set(), 1.0f, Sym("a"));
    ASSERT_EQ(Set().GetList().size(), 1u);
    EXPECT_TRUE(Set().GetList().front()->IsFadeIn());
    // While a fade is running, a new track weight changes the fade's target and not the current
    // weight. The fade-in runs from 0.5 to 0.5 and ends there instead of at 1.
    mixer.SetTrackWeight(Sym("a"), 0.5f); // the fade now ends at 0.5
    mixer.Update(1.0f);
    EXPECT_EQ(mixer.GetWeight(Sym("a")), 0.5f);
    mixer.SetTrackWeight(Sym("b"), 0.25f); // no fade: set directly
    EXPECT_EQ(mixer.GetWeight(Sym("b")), 0.25f);
}

TEST_F(FadeTest, UnknownAnimationFadesLogEveryUpdate)
{
    MDL::FadeInAnimation(Set(), 0.2f, Sym("ghost"));
    mixer.Update(0.1f);
    mixer.Update(0.1f);
    mixer.Update(0.1f);
    // Two warnings for three updates: the 0.2 s fade is used up after two steps of 0.1 s, so the
    // third has nothing left to apply. Starting the fade logs no such warning either.
    EXPECT_EQ(log.Count("Trying to set weight to unknown track ghost", "WARN"), 2);
}

TEST_F(FadeTest, TransitionTimesAndCrossFades)
{
    // Times are stored per direction: setting a to b leaves b to a at the default of 0.
    MDL::SetTransitionTime(Set(), Sym("a"), Sym("b"), 0.3f);
    EXPECT_EQ(MDL::GetTransitionTime(Set(), Sym("a"), Sym("b")), 0.3f);
    EXPECT_EQ(MDL::GetTransitionTime(Set(), Sym("b"), Sym("a")), 0.0f);
    MDL::SetTransitionTimeBothWays(Set(), Sym("a"), Sym("b"), 0.4f);
    EXPECT_EQ(MDL::GetTransitionTime(Set(), Sym("b"), Sym("a")), 0.4f);

    mixer.SetWeight(Sym("a"), 1.0f);
    // No duration is passed, so the stored time from a to b is used, now 0.4 s. After 0.2 s both
    // clips are halfway, at 0.5.
    MDL::CrossFadeAnimations(Set(), Sym("a"), Sym("b"));
    mixer.Update(0.2f);
    EXPECT_NEAR(mixer.GetWeight(Sym("a")), 0.5f, 1e-6f);
    EXPECT_NEAR(mixer.GetWeight(Sym("b")), 0.5f, 1e-6f);

    // The first list fades out and the second fades in, each starting from the 0.5 reached above.
    // The stored time from b to a is also 0.4 s, so one such step finishes both.
    MDL::CrossFadeAnimationLists(Set(), {Sym("b")}, {Sym("a")});
    mixer.Update(0.4f);
    EXPECT_EQ(mixer.GetWeight(Sym("a")), 1.0f);
    EXPECT_EQ(mixer.GetWeight(Sym("b")), 0.0f);
}

TEST_F(ChannelMixerTest, ChannelsAndTheirErrors)
{
    // The "All" channel exists without being added and gives every bone the full weight 1.
    const MDL::MixerChannel* const all = mixer.GetChannel(Sym("All"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetBoneWeights(), std::vector<float>(3, 1.0f));

    // One entry for three bones: the list is refused and no channel is created.
    mixer.AddChannel(Sym("arm"), new std::map<SYS::Symbol, float>{{Sym("b0"), 1.0f}});
    EXPECT_TRUE(log.Contains("Provided bones list does not correspond to skeleton !", "ERROR", "Quarrow.MDL"));
    EXPECT_EQ(mixer.GetChannel(Sym("arm")), nullptr);

    // Adding "All" again with zeros has no effect; its bones keep weight 1.
    mixer.AddChannel(Sym("All"), new std::map<SYS::Symbol, float>{{Sym("b0"), 0.f}, {Sym("b1"), 0.f}, {Sym("b2"), 0.f}});
    EXPECT_EQ(mixer.GetChannel(Sym("All"))->GetBoneWeights(), std::vector<float>(3, 1.0f));

    // Three entries match the bone count, so the list is accepted although "x" is no bone. The
    // missing b2 is logged and gets weight 0, and "x" is dropped.
    mixer.AddChannel(Sym("arm"), new std::map<SYS::Symbol, float>{{Sym("b0"), 0.f}, {Sym("b1"), 1.f}, {Sym("x"), 1.f}});
    EXPECT_TRUE(log.Contains("Missing bone in bones list : b2", "ERROR"));
    ASSERT_NE(mixer.GetChannel(Sym("arm")), nullptr);
    EXPECT_EQ(mixer.GetChannel(Sym("arm"))->GetBoneWeights(), (std::vector<float>{0.f, 1.f, 0.f}));

    mixer.SetWeightOnChannel(Sym("ghost"), Sym("arm"), 1.0f);
    EXPECT_TRUE(log.Contains("Animation ghost not defined on this Mixer", "ERROR"));
    // An unknown channel reads as weight 0 and logs an error, so the value alone cannot be told
    // from a real 0.
    EXPECT_EQ(mixer.GetWeightOnChannel(Sym("a"), Sym("leg")), 0.0f);
    EXPECT_TRUE(log.Contains("Channel leg not defined on this Mixer", "ERROR"));
    mixer.CopyChannelAnimsToChannel(Sym("leg"), Sym("arm"));
    EXPECT_TRUE(log.Contains("Unable to locate Channel leg!", "ERROR"));

    // No clip has been started, so this logs an error and leaves a zero rotation.
    mixer.Compute();
    EXPECT_TRUE(log.Contains("No playing anim found!", "ERROR"));
    EXPECT_EQ(mixer.GetPosture()[0].rotation, SPM::Quat(0, 0, 0, 0));
}

TEST_F(ChannelMixerTest, BonesMixTheirChannelsContributions)
{
    // The arm channel reaches b1 only, which lets the test compare a bone with one contribution to
    // a bone with two.
    mixer.AddChannel(Sym("arm"), new std::map<SYS::Symbol, float>{{Sym("b0"), 0.f}, {Sym("b1"), 1.f}, {Sym("b2"), 0.f}});
    // Without a channel name the weight goes to "All", as the text checked below shows with "a"
    // listed there.
    mixer.SetWeight(Sym("a"), 1.0f);
    mixer.SetWeightOnChannel(Sym("b"), Sym("arm"), 1.0f);
    mixer.PlayAll();
    mixer.Update(0.1f);
    mixer.Compute();
    EXPECT_NEAR(mixer.GetPosture()[0].position.x, 2.0f, 1e-5f); // a alone
    // On b1 both channels count equally: (2 + 6) / 2 = 4. Bone b0 has weight 0 in the arm, so "b"
    // adds nothing there.
    EXPECT_NEAR(mixer.GetPosture()[1].position.x, 4.0f, 1e-5f); // a and b half and half
    // Channels come in symbol order, which is the order the names were first used in the process.
    const std::string all = "channel All :\na    1\n\n";
    const std::string arm = "channel arm :\nb    1\n\n";
    EXPECT_EQ(mixer.ToString(), Sym("All") < Sym("arm") ? all + arm : arm + all);

    // Weight 0 erases the animation: the channel no longer reaches it.
    mixer.SetWeightOnChannel(Sym("b"), Sym("arm"), 0.0f);
    EXPECT_FALSE(mixer.GetChannel(Sym("arm"))->HasAnimations());
    // The arm no longer holds "b", so stopping the channel leaves that clip playing.
    mixer.StopChannel(Sym("arm"));
    EXPECT_TRUE(Clip("b").IsPlaying());
    mixer.StopChannel(Sym("All"));
    EXPECT_FALSE(Clip("a").IsPlaying());
    // The arm has no animation left, yet two entries come back, so the size is not the number of
    // animations on the channel.
    EXPECT_EQ(mixer.GetActiveAnimTimeOnChannel(Sym("arm")).size(), 2u);
}

TEST_F(ChannelMixerTest, ChannelFadesTransferAndStatesRestore)
{
    mixer.AddChannel(Sym("arm"), new std::map<SYS::Symbol, float>{{Sym("b0"), 1.f}, {Sym("b1"), 1.f}, {Sym("b2"), 1.f}});
    mixer.SetWeightOnChannel(Sym("b"), Sym("arm"), 0.5f);
    // Runs on "All", since no channel is named, and stands at 0.5 when the copy below is made.
    MDL::FadeInAnimation(Set(), 1.0f, Sym("a"));
    mixer.Update(0.5f);
    // Copies the running fade along with the current weight, so "a" goes on to rise on the arm by
    // itself. Weights already on the arm stay.
    mixer.CopyChannelAnimsToChannel(Sym("All"), Sym("arm"));
    EXPECT_NEAR(mixer.GetWeightOnChannel(Sym("a"), Sym("arm")), 0.5f, 1e-6f);
    EXPECT_EQ(mixer.GetWeightOnChannel(Sym("b"), Sym("arm")), 0.5f); // kept
    ASSERT_EQ(Set().GetList().size(), 2u);
    EXPECT_TRUE(Set().GetList().back()->IsOnChannel(Sym("arm")));

    // Onto itself: the walked fade survives.
    mixer.CopyChannelAnimsToChannel(Sym("All"), Sym("All"));
    EXPECT_EQ(Set().GetList().size(), 2u);

    mixer.Update(0.5f);
    // Both the original and the copied fade had 0.5 s left, so this one step ends them together.
    EXPECT_EQ(mixer.GetWeightOnChannel(Sym("a"), Sym("arm")), 1.0f);
    EXPECT_TRUE(Set().IsEmpty());

    // The state comes from the mixer itself, so it fits the mixer's own class, and the caller owns
    // it.
    std::unique_ptr<MDL::AbstractMixerState> state(mixer.CreateState());
    mixer.SaveState(*state);
    const float time = Clip("a").GetTime();
    // Clears the arm's weights and stops the clips, so each check after RestoreState can pass only
    // if the state brought the value back.
    mixer.ClearChannel(Sym("arm"));
    mixer.StopAll();
    mixer.RestoreState(*state);
    // The saved state covers channel weights as well as clip times and whether the clips were
    // playing.
    EXPECT_EQ(mixer.GetWeightOnChannel(Sym("b"), Sym("arm")), 0.5f);
    EXPECT_EQ(Clip("a").GetTime(), time);
    EXPECT_TRUE(Clip("b").IsPlaying());
}

TEST(ChannelMixerEventTest, OnlyClipsWeightedOnAllFireTheirEvents)
{
    const std::unique_ptr<MDL::Skeleton> skeleton(Chain(1));
    const std::unique_ptr<MDL::PostureClipDef> definition(Definition(1, 1.0f));
    MDL::Model model(Sym("dancer"));
    std::vector<std::string> fired;
    model.GetCustomSignal().connect([&fired](const std::string& event) { fired.push_back(event); });
    MDL::ChannelMixer mixer;
    mixer.SetModel(&model);
    mixer.SetSkeleton(skeleton.get());
    mixer.AddChannel(Sym("arm"), new std::map<SYS::Symbol, float>{{Sym("b0"), 1.0f}});
    MDL::AnimEventPlayer events;
    events.AddCustomEvent(0.05f, "step");
    events.AddCustomEvent(0.15f, "stomp");
    MDL::PostureClip source;
    source.SetDefinition(definition.get());
    source.SetEventPlayer(&events);
    mixer.AddTrack(Sym("walk"), &source);
    mixer.SetWeightOnChannel(Sym("walk"), Sym("arm"), 1.0f);
    mixer.PlayAll();
    // Passes the "step" event at 0.05 s while the clip has weight on the arm only, so nothing
    // fires.
    mixer.Update(0.1f);
    mixer.Compute();
    EXPECT_TRUE(fired.empty());
    EXPECT_NEAR(mixer.GetPosture()[0].position.x, 1.0f, 1e-5f); // it still moves the arm
    mixer.SetWeight(Sym("walk"), 0.5f);
    // Goes from 0.1 to 0.2 s and passes "stomp" at 0.15 s, now with weight on "All". The earlier
    // "step" is not made up for.
    mixer.Update(0.1f);
    EXPECT_EQ(fired, std::vector<std::string>{"stomp"});
}
