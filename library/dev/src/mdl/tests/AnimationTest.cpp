// Clips, events, the animation player, its blenders and the mixers.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/AnimationPlayer.h"
#include "library/dev/src/mdl/EventLauncher.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Exercises the animation runtime from the bottom up: events and when they fire, clips sampling
// keyed tracks, the blenders a player chains, the weighted mixer and the postures that result. The
// builders name bones and tracks alike, b0, b1 and on, because a clip finds the bone of a track by
// name. Control usually runs one way: a time is set on a clip, player or mixer, then Apply or
// Compute produces the posture that is checked. Definitions are held by the tests themselves,
// since several clips may share one.
SYS::Symbol Sym(const std::string& text)
{
    return SYS::Symbol::FromString(text);
}

// Records what the events ask for; every hot point is the one node.
class RecordingLauncher : public MDL::EventLauncher
{
public:
    RecordingLauncher()
    {
        // Both signals write to the one list, so it keeps the order across kinds of event. The
        // slots capture this, so the launcher must stay where it was built.
        GetCustomSignal().connect([this](const std::string& event) { fired.push_back(event); });
        GetPlayEffectSignal().connect([this](const std::string& effect, SPM::TNode* at, const SPM::Mtx4x3& m) {
            fired.push_back(effect);
            nodes.push_back(at);
            placements.push_back(m);
        });
    }
    MDL::Shading& GetShading() override { return shading; }
    SPM::TNode* GetHotPoint(const SYS::Symbol& name) override { return GetNode(name); }
    SPM::TNode* GetNode(const SYS::Symbol&) override { return &node; }

    MDL::Shading shading;
    SPM::TNode node;
    std::vector<std::string> fired;
    std::vector<SPM::TNode*> nodes;
    std::vector<SPM::Mtx4x3> placements;
};

// Custom events named after their times.
MDL::AnimEventPlayer* EventsAt(const std::vector<float>& times)
{
    // The caller owns the player.
    MDL::AnimEventPlayer* const player = new MDL::AnimEventPlayer;
    for (const float time : times) {
        char name[32];
        // Two decimals: 0.2f gives "0.20". Times that round to the same hundredth would share a
        // name.
        std::snprintf(name, sizeof name, "%.2f", double(time));
        player->AddCustomEvent(time, name);
    }
    return player;
}

std::unique_ptr<MDL::Skeleton> Chain(unsigned bones)
{
    std::unique_ptr<MDL::Skeleton> skeleton(new MDL::Skeleton);
    for (unsigned i = 0; i < bones; ++i) {
        MDL::BoneSkel bone;
        bone.SetName("b" + std::to_string(i));
        // The cast comes before the subtraction so that bone 0 gets -1, no parent, instead of a
        // wrapped unsigned value. Bone 3 gets 2.
        bone.SetParentIndex(int32_t(i) - 1);
        skeleton->AddBone(bone);
    }
    return skeleton;
}

// One key a bone at time 0, position (x, 0, 0).
MDL::PostureClipDef* Definition(unsigned tracks, float x, float duration, uint32_t switchMs = 500, bool loop = false)
{
    MDL::PostureClipDef* const definition = new MDL::PostureClipDef;
    for (unsigned i = 0; i < tracks; ++i) {
        MDL::PostureClipDef::Track track;
        // The y coordinate is the track's number, so a bone's position tells which track wrote it.
        track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(x, float(i), 0.0f), SPM::Quat::Identity()}, 0.0f));
        definition->AddTrack(Sym("b" + std::to_string(i)), track);
    }
    definition->SetDuration(duration);
    definition->SetTimeToSwitch(switchMs);
    definition->SetIsLoop(loop);
    return definition;
}

MDL::PostureClip* ClipOf(MDL::PostureClipDef* definition, const MDL::Skeleton* skeleton = nullptr)
{
    // A new clip the caller must hold or hand on. Without a skeleton it serves tests that look at
    // times, durations and blend factors but at no posture.
    MDL::PostureClip* const clip = new MDL::PostureClip;
    clip->SetDefinition(definition);
    clip->SetSkeleton(skeleton);
    return clip;
}

// Counts its posture computations.
class CountingClip : public MDL::PostureClip
{
public:
    // Apply reaches this override when it has to sample the tracks again, so the count tells a
    // fresh posture from a reused one.
    void ComputePosture() override
    {
        ++computations;
        MDL::PostureClip::ComputePosture();
    }
    int computations = 0;
};

} // namespace

// Events

TEST(AnimEventTest, EventsFireOverTheWrappedIntervalWithBothEndsIncluded)
{
    struct Row
    {
        float from, to, duration;
        std::vector<std::string> fired;
    };
    // Rows two and three meet at 0.6 and both fire the event there, so an update that stops
    // exactly on an event raises it again in the next. A target of 1.1 wraps to 0.1, which lies
    // before 0.9, and an interval that runs backwards fires nothing, as the row from 0.3 to 0.1
    // shows. A zero duration fires nothing either.
    const Row rows[] = {
        {0.1f, 0.3f, 1.0f, {"0.20"}},
        {0.3f, 0.6f, 1.0f, {"0.60"}},
        {0.6f, 0.9f, 1.0f, {"0.60"}},
        // Crossing the end: nothing, not even just before or after it.
        {0.9f, 1.1f, 1.0f, {}},
        // Longer than the clip: only the wrapped interval 0.1 .. 0.25.
        {0.1f, 2.25f, 1.0f, {"0.20"}},
        {0.3f, 0.1f, 1.0f, {}},
        {0.1f, 0.9f, 0.0f, {}},
    };
    std::unique_ptr<MDL::AnimEventPlayer> player(EventsAt({0.6f, 0.05f, 0.95f, 0.2f, 0.3f}));
    // Taken out before the rows run: left in, it would fire in the row that ends at 0.3 and in the
    // one that starts there.
    player->RemoveEvent(MDL::AnimEvent::eCustom, 0.3f, "0.30", "", false, false);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to));
        RecordingLauncher launcher;
        // The new time comes first, the previous one second.
        player->FireEvents(row.to, row.from, &launcher, row.duration);
        EXPECT_EQ(launcher.fired, row.fired);
    }
}

TEST(AnimEventTest, ClipTimeMovesFireTheClipsEventsOnItsModel)
{
    MDL::Model model(Sym("walker"));
    std::vector<std::string> fired;
    model.GetCustomSignal().connect([&](const std::string& event) { fired.push_back(event); });
    std::unique_ptr<MDL::AnimEventPlayer> events(EventsAt({0.2f}));
    std::unique_ptr<MDL::PostureClipDef> definition(Definition(1, 0.0f, 1.0f));
    std::unique_ptr<MDL::PostureClip> clip(ClipOf(definition.get()));
    clip->SetEventPlayer(events.get());
    clip->SetModel(&model);
    clip->SetTime(0.0f);
    // Moving from 0 to 0.5 passes the event at 0.2.
    clip->SetTime(0.5f);
    clip->SetTime(0.1f); // backwards: nothing
    EXPECT_EQ(fired, std::vector<std::string>{"0.20"});
    // Speed 2: half a second moves the clip a whole one.
    clip->SetSpeed(2.0f);
    // The time was left at 0.1, so the result is 0.1 + 0.5 * 2 = 1.1.
    clip->Update(0.5f, false);
    EXPECT_FLOAT_EQ(clip->GetTime(), 1.1f);
    // A clip that is not playing reports 0 whatever its time. Once it plays, this one-second clip
    // reports 1.1: the value is not wrapped or held at 1.
    EXPECT_EQ(clip->GetNormalizedTime(), 0.0f);
    clip->Play();
    EXPECT_FLOAT_EQ(clip->GetNormalizedTime(), 1.1f);
    EXPECT_EQ(clip->GetCustomEventTime("0.20"), 0.2f);
    // -1 stands for an unknown key, so a caller has to test for it before using the time.
    EXPECT_EQ(clip->GetCustomEventTime("none"), -1.0f);
}

TEST(AnimEventTest, RemovingAnEventMatchesItsTimeWithinATenThousandth)
{
    MDL::AnimEventPlayer player;
    player.AddCustomEvent(1.0f, "kick");
    // Each refusal differs from the stored event in one thing: first the time, off by 0.001, then
    // the kind.
    EXPECT_FALSE(player.RemoveEvent(MDL::AnimEvent::eCustom, 1.001f, "kick", "", false, false));
    EXPECT_FALSE(player.RemoveEvent(MDL::AnimEvent::eSound, 1.0f, "kick", "", false, false));
    // Off by 0.00005, which is within the tolerance.
    EXPECT_TRUE(player.RemoveEvent(MDL::AnimEvent::eCustom, 1.00005f, "kick", "", false, false));
    EXPECT_TRUE(player.GetEvents().empty());

    player.AddPlayEffectEvent(0.5f, "dust", "foot", true, false);
    // For effects the attach flag takes part in the match too.
    EXPECT_FALSE(player.RemoveEvent(MDL::AnimEvent::eEffect, 0.5f, "dust", "foot", false, false));
    // Cloned before the removal: the copy keeps its event, so the two players do not share their
    // lists.
    std::unique_ptr<MDL::AnimEventPlayer> copy(player.Clone());
    EXPECT_TRUE(player.RemoveEvent(MDL::AnimEvent::eEffect, 0.5f, "dust", "foot", true, false));
    ASSERT_EQ(copy->GetEvents().size(), 1u);
    // The text gives the time in milliseconds, then effect, hot point, the attach flag and the
    // world-space flag.
    EXPECT_EQ(copy->GetEvents()[0]->ToString(), "Effect:500:dust:foot:1:0");
}

TEST(AnimEventTest, TextFormsAndDefaults)
{
    MDL::PlayEffectEvent effect;
    // An unset time is -1 second, hence -1000. The hot point starts as ROOT and both flags start
    // off.
    EXPECT_EQ(effect.ToString(), "Effect:-1000::ROOT:0:0");
    effect.SetTime(0.25f);
    effect.effectName = "dust";
    effect.inWorldSpace = true;
    EXPECT_EQ(effect.ToString(), "Effect:250:dust:ROOT:0:1");
    MDL::PlaySoundEvent sound;
    sound.soundName = "bang";
    EXPECT_EQ(sound.ToString(), "Sound:-1000:bang");
    MDL::CustomEvent custom;
    EXPECT_EQ(custom.ToString(), "Custom:-1000:");
    // A number outside the known kinds gets a name too, so callers need not check the range first.
    EXPECT_STREQ(MDL::AnimEvent::GetTypeName(7), "Error");

    // A fresh effect event plays once at ROOT's place, keeping its orientation.
    RecordingLauncher launcher;
    // The turn is applied before the move. In the other order the position would be turned as well
    // and would no longer be (1, 2, 3).
    launcher.node.SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0, 0, 1), 90.0f) * SPM::Mtx4x3(SPM::V3d(1, 2, 3)));
    MDL::PlayEffectEvent fresh;
    fresh.effectName = "spark";
    fresh.Fire(launcher);
    ASSERT_EQ(launcher.nodes.size(), 1u);
    // An effect that is not attached passes no node, so its placement has to come from the matrix
    // alone.
    EXPECT_EQ(launcher.nodes[0], nullptr);
    EXPECT_EQ(launcher.placements[0].right, launcher.node.GetWorldMatrix().right);
    EXPECT_EQ(launcher.placements[0].pos, SPM::V3d(1, 2, 3));
    // An empty custom key reaches the launcher as an empty text.
    custom.Fire(launcher);
    EXPECT_EQ(launcher.fired.back(), "");
}

TEST(AnimEventTest, HotPointsReplaceByName)
{
    MDL::HotPoints points;
    EXPECT_EQ(points.FindHotPoint(Sym("hand")), -1);
    MDL::BoneDef hand(SPM::Mtx4x3::Identity(), "hand");
    points.AddHotPoint(hand);
    MDL::BoneDef moved(SPM::Mtx4x3(SPM::V3d(0, 1, 0)), "hand");
    moved.SetAttachTo(Sym("arm"));
    // The second "hand" takes the slot of the first: matrix and attachment are both replaced, the
    // count stays 1 and index 0 still finds it.
    points.AddHotPoint(moved);
    EXPECT_EQ(points.GetHotPointCount(), 1u);
    EXPECT_EQ(points.GetHotPoints()[0].GetAttachTo(), Sym("arm"));
    EXPECT_EQ(points.GetHotPoints()[0].GetLocalMatrix().pos, SPM::V3d(0, 1, 0));
    EXPECT_EQ(points.FindHotPoint(Sym("hand")), 0);
}

// Clips

TEST(ClipTest, LocalTime)
{
    struct Row
    {
        float time, duration;
        bool loop;
        float expected;
    };
    // Looping takes the remainder and keeps it positive: 5 in a clip of 2 gives 1, and -0.5 gives
    // 1.5. The end itself, 4, wraps to 0. Without looping the time is held between 0 and the
    // duration, so 3 gives 2. A zero duration answers 0.
    const Row rows[] = {
        {5.0f, 2.0f, true, 1.0f},   {-0.5f, 2.0f, true, 1.5f}, {4.0f, 2.0f, true, 0.0f},
        {3.0f, 0.0f, true, 0.0f},   {-1.0f, 2.0f, false, 0.0f}, {3.0f, 2.0f, false, 2.0f},
        {1.25f, 2.0f, false, 1.25f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MDL::ClipLocalTime(row.time, row.duration, row.loop), row.expected)
            << row.time << " " << row.duration << " " << row.loop;
}

TEST(ClipTest, PostureClipEvaluatesTheFirstTracksOnly)
{
    const std::unique_ptr<MDL::Skeleton> skeleton = Chain(30);
    std::unique_ptr<MDL::PostureClipDef> definition(Definition(30, 2.0f, 1.0f));
    // Ten more tracks name bones of the skeleton: they are never reached.
    std::unique_ptr<MDL::PostureClipDef> extra(Definition(1, 99.0f, 1.0f));
    for (int i = 0; i < 10; ++i)
        definition->AddTrack(Sym("b0"), extra->GetTracks()[0].second);
    CountingClip clip;
    clip.SetDefinition(definition.get());
    clip.SetSkeleton(skeleton.get());
    clip.SetTime(0.5f);
    clip.Apply();
    clip.Apply();
    // The time did not change between the two calls, so the second Apply reuses the posture.
    EXPECT_EQ(clip.computations, 1);
    ASSERT_EQ(clip.GetPosture()->GetBoneCount(), 30u);
    EXPECT_EQ((*clip.GetPosture())[29].position, SPM::V3d(2.0f, 29.0f, 0.0f));
    // Bone b0 is named by the first track and again by the ten extra ones. An x of 2 rather than
    // 99 shows that none of those was applied.
    EXPECT_EQ((*clip.GetPosture())[0].position, SPM::V3d(2.0f, 0.0f, 0.0f));
    // Stop makes the kept posture stale, so the next Apply samples again.
    clip.Stop();
    clip.Apply();
    EXPECT_EQ(clip.computations, 2);

    // Before a track's first key the bone keeps its value.
    MDL::PostureClipDef late;
    MDL::PostureClipDef::Track track;
    track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(9, 9, 9), SPM::Quat::Identity()}, 0.5f));
    track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(9, 9, 9), SPM::Quat::Identity()}, 0.8f));
    late.AddTrack(Sym("b0"), track);
    // No bone has this name. The track has to be skipped, not written to the bone at its own
    // position in the list, which is why bone 1 is checked below.
    late.AddTrack(Sym("elsewhere"), track);
    late.SetDuration(1.0f);
    CountingClip early;
    early.SetDefinition(&late);
    early.SetSkeleton(skeleton.get());
    // The first key is at 0.5, so at 0.1 there is nothing to sample yet.
    early.SetTime(0.1f);
    early.Apply();
    EXPECT_EQ((*early.GetPosture())[0].position, SPM::V3d());
    EXPECT_EQ((*early.GetPosture())[1].position, SPM::V3d());
}

TEST(ClipTest, CompositeAnswersThroughItsPostureChild)
{
    std::unique_ptr<MDL::PostureClipDef> one(Definition(1, 0.0f, 1.0f, 100, false));
    std::unique_ptr<MDL::PostureClipDef> three(Definition(1, 0.0f, 3.0f, 200, true));
    std::unique_ptr<MDL::PostureClipDef> other(Definition(1, 0.0f, 3.0f, 300, false));
    MDL::CompositeClip composite;
    composite.AddChild(ClipOf(one.get()));
    MDL::PostureClip* const second = ClipOf(three.get());
    composite.AddChild(second);
    composite.AddChild(ClipOf(other.get()));
    // Loop and duration together fit the second child alone: the first is shorter and the third
    // does not loop.
    EXPECT_TRUE(composite.IsLoop());
    EXPECT_FALSE(composite.IsPostureClip());
    EXPECT_EQ(composite.GetDuration(), 3.0f);
    // Without a posture child the switch time is 0, although the children have 100, 200 and 300.
    EXPECT_EQ(composite.GetTimeToSwitch(), 0u);
    // Time moves every child to the composite's local time.
    composite.SetTime(4.0f);
    EXPECT_EQ(second->GetTime(), 1.0f);

    MDL::CompositeClip withPosture;
    withPosture.AddChild(ClipOf(three.get()));
    withPosture.AddPostureChild(ClipOf(one.get()));
    EXPECT_TRUE(withPosture.IsPostureClip());
    // With a posture child, looping and switch time are taken from it and no longer from the
    // longer child.
    EXPECT_FALSE(withPosture.IsLoop());
    EXPECT_EQ(withPosture.GetTimeToSwitch(), 100u);
    std::unique_ptr<MDL::AbstractClip> copy(withPosture.Clone());
    EXPECT_TRUE(copy->IsPostureClip());
    // Duration still follows the longest child, 3 seconds, not the posture child's 1. The copy has
    // to keep both relations.
    EXPECT_EQ(copy->GetDuration(), 3.0f);

    MDL::CompositeClip empty;
    EXPECT_EQ(empty.GetDuration(), 0.0f);
    EXPECT_EQ(empty.GetPosture(), nullptr);
    // With no children there is nothing to move; the call only has to return.
    empty.SetTime(1.0f);
}

// The player and its blenders

TEST(AnimationPlayerTest, ChainsAndPrunesBlenders)
{
    std::unique_ptr<MDL::PostureClipDef> definition(Definition(1, 0.0f, 1.0f));
    MDL::AnimationPlayer player;
    player.Play(Sym("a"), ClipOf(definition.get()));
    // Playing the name that is already last in the chain adds no blender.
    player.Play(Sym("a"), ClipOf(definition.get()));
    EXPECT_EQ(player.GetBlenders().size(), 1u);

    // A, B, then A while it still fades out: B then A, A keeping its share.
    player.Play(Sym("b"), ClipOf(definition.get()));
    // The first time a blender sees marks its start. The second, 0.1 later, takes b to 0.1 / 0.5 =
    // 0.2, so its blend is still running when a is played again.
    player.SetTime(0.1f);
    player.SetTime(0.2f);
    player.Play(Sym("a"), ClipOf(definition.get()));
    ASSERT_EQ(player.GetBlenders().size(), 2u);
    EXPECT_EQ(player.GetBlenders().front().GetName(), Sym("b"));
    EXPECT_EQ(player.GetBlenders().back().GetName(), Sym("a"));
    // A was the chain start, whose factor never rose: its share was nothing.
    EXPECT_EQ(player.GetBlenders().back().GetBlendFactor(), 0.0f);
    // Moving a to the back leaves b in front with no predecessor, so b has to become the chain
    // start.
    EXPECT_TRUE(player.GetBlenders().front().IsChainStart());

    // Five at most: a sixth animation pushes out the oldest and stops its clip.
    MDL::AnimationPlayer full;
    std::vector<MDL::PostureClip*> clips;
    for (int i = 0; i < 6; ++i) {
        clips.push_back(ClipOf(definition.get()));
        full.Play(Sym("n" + std::to_string(i)), clips.back());
    }
    EXPECT_EQ(full.GetBlenders().size(), 5u);
    EXPECT_EQ(full.GetBlenders().front().GetName(), Sym("n1"));
    // With n0 gone, n1 must stop referring to it and start the chain itself.
    EXPECT_TRUE(full.GetBlenders().front().IsChainStart());

    // A clip that switches at once leaves one blender.
    std::unique_ptr<MDL::PostureClipDef> hard(Definition(1, 0.0f, 1.0f, 0));
    // With a switch time of 0 there is no span to blend over, so the five blenders before it go at
    // once.
    full.Play(Sym("hard"), ClipOf(hard.get()));
    EXPECT_EQ(full.GetBlenders().size(), 1u);

    // Completed blends drop their predecessors.
    player.SetTime(0.3f);
    // This lies 0.7 after the last step, more than the half second a needs, so its blend completes
    // and b is dropped.
    player.SetTime(1.0f);
    EXPECT_EQ(player.GetBlenders().size(), 1u);
    EXPECT_EQ(player.GetBlenders().back().GetName(), Sym("a"));
}

TEST(AnimationPlayerTest, BlendFactorRisesOverTheSwitchTime)
{
    std::unique_ptr<MDL::PostureClipDef> definition(Definition(1, 0.0f, 1.0f, 500));
    // No predecessor makes this one a chain start; the second blender is the one under test.
    MDL::TransitionCoupleBlender first(nullptr, Sym("a"), ClipOf(definition.get()), 0.0f);
    MDL::TransitionCoupleBlender blender(&first, Sym("b"), ClipOf(definition.get()), 0.0f);
    // The first update marks the start and leaves the factor at 0. Each further 0.1 adds 0.1 / 0.5
    // = 0.2.
    blender.Update(0.1f);
    EXPECT_EQ(blender.GetBlendFactor(), 0.0f);
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (int i = 0; i < 4; ++i) {
        blender.Update(0.2f + 0.1f * float(i));
        EXPECT_NEAR(blender.GetBlendFactor(), expected[i], 1e-5f);
        EXPECT_FALSE(blender.IsBlendComplete());
    }
    // 0.55 after the start would give 1.1; the factor is held at 1, and the blend counts as
    // complete.
    blender.Update(0.65f);
    EXPECT_EQ(blender.GetBlendFactor(), 1.0f);
    EXPECT_TRUE(blender.IsBlendComplete());
}

TEST(AnimationPlayerTest, EndTest)
{
    std::unique_ptr<MDL::PostureClipDef> looping(Definition(1, 0.0f, 1.0f, 500, true));
    std::unique_ptr<MDL::PostureClipDef> once(Definition(1, 0.0f, 1.0f, 500, false));
    MDL::TransitionCoupleBlender loop(nullptr, Sym("l"), ClipOf(looping.get()), 0.0f);
    loop.Update(0.9f);
    EXPECT_FALSE(loop.HasEnded(0.95f));
    // 1.1 is past the end of the one-second loop, while 0.95 was still inside it.
    EXPECT_TRUE(loop.HasEnded(1.1f));
    MDL::TransitionCoupleBlender single(nullptr, Sym("s"), ClipOf(once.get()), 0.0f);
    EXPECT_FALSE(single.HasEnded(0.99f));
    // Reaching the duration exactly counts as the end for a clip that plays once.
    EXPECT_TRUE(single.HasEnded(1.0f));
    // A negative time is not an end.
    EXPECT_FALSE(single.HasEnded(-1.0f));
}

TEST(AnimationPlayerTest, BlendingMovesFromThePredecessorsPosture)
{
    const std::unique_ptr<MDL::Skeleton> skeleton = Chain(1);
    std::unique_ptr<MDL::PostureClipDef> from(Definition(1, 0.0f, 1.0f, 500));
    std::unique_ptr<MDL::PostureClipDef> to(Definition(1, 10.0f, 1.0f, 500));
    MDL::AnimationPlayer player;
    player.Play(Sym("from"), ClipOf(from.get(), skeleton.get()));
    player.Play(Sym("to"), ClipOf(to.get(), skeleton.get()));
    player.SetTime(0.1f);
    // The first SetTime marks the start and this one brings the factor to 0.1 / 0.5 = 0.2. Between
    // x 0 and x 10 that puts the bone at 2.
    player.SetTime(0.2f);
    player.Compute();
    ASSERT_NE(player.GetPosture(), nullptr);
    EXPECT_NEAR((*player.GetPosture())[0].position.x, 2.0f, 1e-4f);
}

// Mixers

class MixerTest : public ::testing::Test
{
protected:
    MixerTest() : skeleton(Chain(1)), low(Definition(1, 0.0f, 1.0f)), high(Definition(1, 4.0f, 1.0f))
    {
        mixer.SetSkeleton(skeleton.get());
    }
    void AddPlaying(const char* name, MDL::PostureClipDef* definition, float weight)
    {
        // The source may die when this function returns, because AddTrack stores a copy and not
        // the clip it is given.
        std::unique_ptr<MDL::PostureClip> source(ClipOf(definition));
        mixer.AddTrack(Sym(name), source.get());
        mixer.SetWeight(Sym(name), weight);
        // Tracks start paused, and a paused one is left out of the mix whatever its weight.
        mixer.GetAnimation(Sym(name))->Play();
    }

    // Members are destroyed in reverse order, so the mixer goes before the definitions and the
    // skeleton it points to. The log capture, built first, outlasts them.
    TST::LogCapture log;
    std::unique_ptr<MDL::Skeleton> skeleton;
    std::unique_ptr<MDL::PostureClipDef> low;
    std::unique_ptr<MDL::PostureClipDef> high;
    MDL::AnimationMixer mixer;
};

TEST_F(MixerTest, WeightsOneAndThreeMixAQuarterAndThreeQuarters)
{
    AddPlaying("low", low.get(), 1.0f);
    AddPlaying("high", high.get(), 3.0f);
    mixer.Update(0.1f);
    // Weights are taken relative to their sum of 4, so x is 1/4 of 0 plus 3/4 of 4, which is 3.
    mixer.Compute();
    EXPECT_NEAR(mixer.GetPosture()[0].position.x, 0.25f * 0.0f + 0.75f * 4.0f, 1e-5f);
    EXPECT_TRUE(mixer.IsPlaying());
    EXPECT_EQ(mixer.ToString(), "low    1\nhigh    3\n");

    // Weight 0 and paused animations stay out.
    mixer.SetWeight(Sym("high"), 0.0f);
    // Now "low" alone has weight and counts in full, so x falls to 0.
    mixer.Compute();
    EXPECT_EQ(mixer.GetPosture()[0].position.x, 0.0f);
    mixer.GetAnimation(Sym("low"))->Pause();
    mixer.Compute();
    // With nothing to mix, the posture is left at zero. Its rotation is the zero quaternion, not
    // the identity, so it does not describe an orientation.
    EXPECT_EQ(mixer.GetPosture()[0].rotation, SPM::Quat(0, 0, 0, 0));
    EXPECT_FALSE(mixer.IsPlaying());
}

TEST_F(MixerTest, TracksAreAddedOnceAndStartPaused)
{
    AddPlaying("low", low.get(), 0.5f);
    std::unique_ptr<MDL::PostureClip> other(ClipOf(high.get()));
    // The name is taken, so the call changes nothing: weight and definition stay those of the
    // first track.
    mixer.AddTrack(Sym("low"), other.get());
    EXPECT_EQ(mixer.GetWeight(Sym("low")), 0.5f);
    EXPECT_EQ(static_cast<MDL::PostureClip*>(mixer.GetAnimation(Sym("low")))->GetDefinition(), low.get());

    mixer.AddTrack(Sym("fresh"), other.get());
    const MDL::AbstractClip* const fresh = mixer.GetAnimation(Sym("fresh"));
    ASSERT_NE(fresh, nullptr);
    // The track holds its own copy. It starts paused, at time 0 and with weight 0, so it needs
    // both Play and SetWeight before it shows in the mix.
    EXPECT_NE(fresh, other.get());
    EXPECT_FALSE(fresh->IsPlaying());
    EXPECT_EQ(fresh->GetTime(), 0.0f);
    EXPECT_EQ(mixer.GetWeight(Sym("fresh")), 0.0f);

    // An unknown name is logged and ignored; no track is made for it.
    mixer.SetWeight(Sym("ghost"), 1.0f);
    EXPECT_TRUE(log.Contains("Trying to set weight to unknown track ghost", "WARN", "Quarrow.MDL"));
    EXPECT_FALSE(mixer.HasAnimation(Sym("ghost")));
    // This mixer has no channels: the question is logged as an error and answered with 0.
    EXPECT_EQ(mixer.GetWeightOnChannel(Sym("low"), Sym("arm")), 0.0f);
    EXPECT_TRUE(log.Contains("This mixer doesn't have channel management !", "ERROR"));
    // An unknown animation counts as one that stops at its end.
    EXPECT_TRUE(mixer.AnimationStopsAtEnd(Sym("ghost")));
}

TEST_F(MixerTest, StatesRestoreWeightsTimesAndSpeeds)
{
    AddPlaying("low", low.get(), 0.5f);
    mixer.GetAnimation(Sym("low"))->SetSpeed(2.0f);
    // At speed 2 a quarter second moves the clip to 0.5, the time expected after the restore.
    mixer.Update(0.25f);
    // The mixer makes the state itself, so that it is of the kind its own SaveState and
    // RestoreState work with.
    std::unique_ptr<MDL::AbstractMixerState> state(mixer.CreateState());
    mixer.SaveState(*state);
    // Each saved value is disturbed, weight, time, playing and speed, so that none can pass the
    // checks by having been left alone.
    mixer.SetWeight(Sym("low"), 0.0f);
    mixer.StopAll();
    mixer.GetAnimation(Sym("low"))->SetSpeed(1.0f);
    mixer.RestoreState(*state);
    EXPECT_EQ(mixer.GetWeight(Sym("low")), 0.5f);
    EXPECT_EQ(mixer.GetAnimation(Sym("low"))->GetTime(), 0.5f);
    EXPECT_EQ(mixer.GetAnimation(Sym("low"))->GetSpeed(), 2.0f);
    EXPECT_TRUE(mixer.GetAnimation(Sym("low"))->IsPlaying());

    // A state of another kind of mixer changes nothing.
    mixer.SetWeight(Sym("low"), 0.25f);
    // A state of the base type carries no weights. The mixer has to recognise that and leave its
    // own 0.25 in place.
    const MDL::AbstractMixerState foreign;
    mixer.RestoreState(foreign);
    EXPECT_EQ(mixer.GetWeight(Sym("low")), 0.25f);
}

// A mix's first clip is copied in rather than slerped from the zero posture:
// the values must be those the slerp gives, to the bit.
TEST(PostureTest, BlendFromZeroGivesWhatBlendingAtOneGives)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Besides ordinary keys there are quaternions with a negative w, one of length 2, a component
    // so small that its square leaves the normal float range, and infinite and NaN parts. These
    // are the inputs for which a plain copy could come out unlike a slerp.
    const std::vector<MDL::AnimKey> keys = {
        {SPM::V3d(1, -2, 3), SPM::Quat::Identity()},
        {SPM::V3d(0.1f, 0.2f, 0.3f), SPM::Quat(0.5f, -0.5f, 0.5f, -0.5f)},
        {SPM::V3d(-7, 0, 1e-30f), SPM::Quat(0.0f, 0.6f, 0.0f, 0.8f)},
        {SPM::V3d(), SPM::Quat(1e-20f, 0.0f, 0.0f, -2.0f)},
        {SPM::V3d(5, 5, 5), SPM::Quat(inf, 0.0f, 0.0f, 1.0f)},
        {SPM::V3d(1, 1, 1), SPM::Quat(0.0f, nan, 0.0f, 1.0f)},
    };
    // One bone more than there are keys: the last bone keeps what SetSkeleton gave it, and the
    // loops that run up to and including keys.size() cover it.
    const std::unique_ptr<MDL::Skeleton> skeleton = Chain(unsigned(keys.size()) + 1);
    MDL::PlainPosture clip, blended, copied;
    for (MDL::PlainPosture* posture : {&clip, &blended, &copied})
        posture->SetSkeleton(skeleton.get());
    for (std::size_t i = 0; i < keys.size(); ++i)
        clip[i] = keys[i];
    blended.ResetToZero();
    copied.ResetToZero();
    // This result is the reference that the two shorter ways are compared with.
    blended.Blend(clip, 1.0f);
    copied.BlendFromZero(clip);
    // The one-pass form starts from stale values in object space.
    MDL::PlainPosture reset;
    reset.SetSkeleton(skeleton.get());
    for (std::size_t i = 0; i <= keys.size(); ++i)
        reset[i] = MDL::AnimKey{SPM::V3d(4, 4, 4), SPM::Quat(0.5f, 0.5f, 0.5f, 0.5f)};
    // Together with the stale keys this shows that both are reset: a leftover value or a leftover
    // object-space flag would fail below.
    reset.SetObjectSpace(true);
    reset.ResetAndBlendFromZero(clip);
    EXPECT_FALSE(reset.IsObjectSpace());
    // NaN is not equal to itself, so two NaN results have to be accepted explicitly.
    const auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const MDL::PlainPosture* posture : {&copied, &reset})
        for (std::size_t i = 0; i <= keys.size(); ++i) {
            const MDL::AnimKey& a = blended[i];
            const MDL::AnimKey& b = (*posture)[i];
            EXPECT_TRUE(same(a.position.x, b.position.x) && same(a.position.y, b.position.y) &&
                        same(a.position.z, b.position.z))
                << i;
            EXPECT_TRUE(same(a.rotation.x, b.rotation.x) && same(a.rotation.y, b.rotation.y) &&
                        same(a.rotation.z, b.rotation.z) && same(a.rotation.w, b.rotation.w))
                << i;
        }

    // Bones the clip's posture lacks are reset to zero.
    const std::unique_ptr<MDL::Skeleton> shorter = Chain(2);
    MDL::PlainPosture few;
    few.SetSkeleton(shorter.get());
    few[0] = keys[1];
    few[1] = keys[2];
    // The target has seven bones and this clip two. Bones 2 to 6 still hold the previous blend and
    // must become zero, with a zero quaternion for rotation.
    reset.ResetAndBlendFromZero(few);
    EXPECT_EQ(reset[1].position, keys[2].position);
    for (std::size_t i = 2; i <= keys.size(); ++i) {
        EXPECT_EQ(reset[i].position, SPM::V3d()) << i;
        EXPECT_EQ(reset[i].rotation, SPM::Quat::Zero()) << i;
    }
}

// One key hint serves all tracks in turn: tracks keyed at other times than
// the one before must still give their own values, through the loop's wrap.
TEST(ClipTest, SharedKeyHintGivesEachTrackItsOwnValue)
{
    const std::unique_ptr<MDL::Skeleton> skeleton = Chain(3);
    MDL::PostureClipDef definition;
    // The tracks differ in the number and spacing of their keys. At 0.2 the first is past key 0,
    // the second past key 1 and the third past key 0 again, so a segment found for one track is
    // wrong for the next.
    const std::vector<std::vector<float>> times = {
        {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {0.0f, 0.1f, 0.9f, 1.0f}, {0.0f, 0.3f, 0.35f, 0.6f, 0.61f, 1.0f}};
    for (std::size_t b = 0; b < times.size(); ++b) {
        MDL::PostureClipDef::Track track;
        for (std::size_t k = 0; k < times[b].size(); ++k) {
            // Adding b to k gives neighbouring keys and tracks different rotations, so a value
            // taken from the wrong one shows.
            const float angle = 0.4f * float(k + b);
            track.AddKey(SPM::Key<MDL::AnimKey>(
                MDL::AnimKey{SPM::V3d(float(k), float(b), 0.0f), SPM::Quat(std::sin(angle), 0.0f, 0.0f, std::cos(angle))},
                times[b][k]));
        }
        track.ComputeInvDeltaTimes();
        definition.AddTrack(Sym("b" + std::to_string(b)), track);
    }
    definition.SetDuration(1.0f);
    definition.SetIsLoop(true);
    MDL::PostureClip clip;
    clip.SetDefinition(&definition);
    clip.SetSkeleton(skeleton.get());
    clip.SetTime(0.0f);
    for (int frame = 0; frame < 60; ++frame) {
        // Small steps mostly stay within a segment; each ninth frame jumps 0.43 and skips keys.
        // The 60 frames add up to about 4.97 seconds, so the one-second loop wraps four times.
        clip.Update(frame % 9 == 0 ? 0.43f : 0.037f, false);
        clip.Apply();
        // The clip's time can lie past the loop's end, so it is brought into the loop before the
        // tracks are asked directly.
        const float local = MDL::ClipLocalTime(clip.GetTime(), 1.0f, true);
        for (std::size_t b = 0; b < times.size(); ++b) {
            MDL::AnimKey expected;
            // With -1 in place of a key hint, the expected value does not depend on what the clip
            // remembered. The comparison is exact: a hint may shorten the search but not alter the
            // result.
            definition.GetTracks()[b].second.Evaluate(expected, local, -1);
            const MDL::AnimKey& got = (*clip.GetPosture())[b];
            EXPECT_EQ(got.position, expected.position) << frame << " " << b;
            EXPECT_EQ(got.rotation, expected.rotation) << frame << " " << b;
        }
    }
}

// The clip keeps each track's bone index between frames: a skeleton that
// gains bones, or a definition that gains tracks, must be mapped again.
TEST(ClipTest, BoneIndicesFollowTheSkeletonAndTheTracks)
{
    MDL::Skeleton skeleton;
    MDL::BoneSkel bone;
    bone.SetName("b0");
    skeleton.AddBone(bone);
    // Track i is at (3, i, 0) and names bone "b<i>".
    std::unique_ptr<MDL::PostureClipDef> definition(Definition(2, 3.0f, 1.0f));
    MDL::PostureClip clip;
    clip.SetDefinition(definition.get());
    clip.SetSkeleton(&skeleton);
    clip.SetTime(0.5f);
    clip.Apply();
    // The definition has two tracks but the skeleton one bone, so the track for b1 has nowhere to
    // go yet.
    ASSERT_EQ(clip.GetPosture()->GetBoneCount(), 1u);
    EXPECT_EQ((*clip.GetPosture())[0].position, SPM::V3d(3.0f, 0.0f, 0.0f));

    bone.SetName("b1");
    skeleton.AddBone(bone);
    // It is the same pointer as before. The clip must not take that for "no change", because the
    // skeleton behind it has grown.
    clip.SetSkeleton(&skeleton);
    // The time goes back to 0.5 below, so without Stop the posture kept for that time could be
    // used again.
    clip.Stop();
    clip.SetTime(0.5f);
    clip.Apply();
    ASSERT_EQ(clip.GetPosture()->GetBoneCount(), 2u);
    EXPECT_EQ((*clip.GetPosture())[0].position, SPM::V3d(3.0f, 0.0f, 0.0f));
    EXPECT_EQ((*clip.GetPosture())[1].position, SPM::V3d(3.0f, 1.0f, 0.0f));

    // Another definition of the same number of tracks, the names swapped.
    MDL::PostureClipDef swapped;
    // The track count stays 2, so comparing counts would not reveal the change. The values of
    // track 0, (3, 0, 0), now belong to b1.
    for (const auto& track : definition->GetTracks())
        swapped.AddTrack(track.first == Sym("b0") ? Sym("b1") : Sym("b0"), track.second);
    swapped.SetDuration(1.0f);
    clip.SetDefinition(&swapped);
    clip.Stop();
    clip.SetTime(0.5f);
    clip.Apply();
    EXPECT_EQ((*clip.GetPosture())[0].position, SPM::V3d(3.0f, 1.0f, 0.0f));
    EXPECT_EQ((*clip.GetPosture())[1].position, SPM::V3d(3.0f, 0.0f, 0.0f));
}

TEST(PostureTest, ObjectSpaceComposesOnce)
{
    const std::unique_ptr<MDL::Skeleton> skeleton = Chain(2);
    MDL::PlainPosture posture;
    posture.SetSkeleton(skeleton.get());
    posture[0] = MDL::AnimKey{SPM::V3d(1, 0, 0), SPM::Quat::Identity()};
    posture[1] = MDL::AnimKey{SPM::V3d(0, 2, 0), SPM::Quat::Identity()};
    posture.ConvertToObjectSpace();
    // The second call must do nothing. Adding the parent's offset again would move bone 1 from (1,
    // 2, 0) to (2, 2, 0).
    posture.ConvertToObjectSpace();
    EXPECT_TRUE(posture.IsObjectSpace());
    EXPECT_EQ(posture[1].position, SPM::V3d(1, 2, 0));
    posture.ResetToIdentity();
    EXPECT_EQ(posture[1].rotation, SPM::Quat::Identity());
    // The reset clears the flag as well; if it stayed set, a later conversion would be skipped.
    EXPECT_FALSE(posture.IsObjectSpace());
}

TEST(AnimationPlayerTest, DeltaTimeWrapsWithTheClipOrIsLoggedAsNone)
{
    TST::LogCapture log;
    std::unique_ptr<MDL::PostureClipDef> definition(Definition(1, 0.0f, 1.0f, 500));
    MDL::TransitionCoupleBlender first(nullptr, Sym("a"), ClipOf(definition.get()), 0.0f);
    MDL::TransitionCoupleBlender blender(&first, Sym("b"), ClipOf(definition.get()), 0.0f);
    // This sets the previous time, 0.5, from which both deltas below are measured; asking for a
    // delta does not move it.
    blender.Update(0.5f);
    EXPECT_NEAR(blender.ComputeDeltaTime(0.7f), 0.2f, 1e-6f);
    // 0.2 lies before 0.5, so the clip has wrapped: 0.5 to the end of the second plus 0.2 gives
    // 0.7.
    EXPECT_NEAR(blender.ComputeDeltaTime(0.2f), 0.7f, 1e-6f);
    std::unique_ptr<MDL::PostureClipDef> shorter(Definition(1, 0.0f, 0.3f, 500));
    MDL::TransitionCoupleBlender brief(&first, Sym("c"), ClipOf(shorter.get()), 0.0f);
    brief.Update(0.5f);
    // The previous time, 0.5, lies beyond the end of a 0.3-second clip, so no wrapped distance
    // makes sense: the answer is 0 and the odd time is logged.
    EXPECT_EQ(brief.ComputeDeltaTime(0.2f), 0.0f);
    EXPECT_TRUE(log.Contains("weird previous time 0.50", "INFO", "Quarrow.MDL"));

    // A clip that is no posture clip only has its time set.
    MDL::CompositeClip* const plain = new MDL::CompositeClip;
    MDL::TransitionCoupleBlender timing(&first, Sym("d"), plain, 0.25f);
    timing.Update(1.0f);
    timing.Update(2.0f);
    // The blender was given 0.25 as its start, so global time 2 is 1.75 for the clip.
    EXPECT_EQ(plain->GetTime(), 1.75f);
    // The factor stays 0 although far more than a usual switch time has passed.
    EXPECT_EQ(timing.GetBlendFactor(), 0.0f);
}
