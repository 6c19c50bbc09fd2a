// The animation holder of the ball game's players over real mixers: what it
// repeats on the props attached to the player, channel weights and the
// synchronised fade-in.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/ChannelMixer.h"
#include "zandor/src/HsmAnimationHolder.h"
#include "library/dev/src/sys/Symbol.h"

namespace {

SYS::Symbol Sym(const char* name) { return SYS::Symbol::FromCString(name); }

// A looping clip of a given length that only keeps its time.
class LoopingClip : public MDL::AbstractClip
{
public:
    explicit LoopingClip(float seconds) : seconds(seconds) {}
    // The copy keeps the length but no state of its own, because the clip has nothing else to
    // carry: Apply does nothing and no time is stored here.
    MDL::AbstractClip* Clone() const override { return new LoopingClip(seconds); }
    void Apply() override {}
    float GetDuration() const override { return seconds; }
    bool IsLoop() const override { return true; }

private:
    float seconds;
};

void AddClip(MDL::AnimationMixer_ABC& mixer, const char* name, float seconds)
{
    // The definition is a local that ends with this call, so later code must fetch the track by
    // name from the mixer and never hold on to this object.
    const LoopingClip definition(seconds);
    mixer.AddTrack(Sym(name), &definition);
    // Starts the track at a known time, so a later tick of 0.25 can be read back as exactly 0.25.
    mixer.GetAnimation(Sym(name))->SetTime(0.0f);
}

// The player and two props: one has the player's "Run", the other only "Idle".
class HsmAnimationHolderTest : public testing::Test
{
protected:
    HsmAnimationHolderTest()
    {
        // The casts give the braced list a single element type. Without them it would mix
        // ChannelMixer and AnimationMixer_ABC pointers and the loop would not compile.
        for (MDL::AnimationMixer_ABC* mixer : {static_cast<MDL::AnimationMixer_ABC*>(&playerMixer),
                                               static_cast<MDL::AnimationMixer_ABC*>(&propMixer),
                                               static_cast<MDL::AnimationMixer_ABC*>(&otherMixer)})
            mixer->SetSkeleton(nullptr);
        // The skeleton has no bone: an empty bone list fits it.
        for (MDL::ChannelMixer* mixer : {&playerMixer, &propMixer})
            mixer->AddChannel(Sym("Legs"), new std::map<SYS::Symbol, float>);
        // Both "Run" clips last 2 seconds, so a time copied from the player to the prop, such as
        // 1.25, lies within either clip and does not wrap.
        AddClip(playerMixer, "Run", 2.0f);
        AddClip(playerMixer, "Idle", 1.0f);
        AddClip(propMixer, "Run", 2.0f);
        AddClip(otherMixer, "Idle", 1.0f);
        Give(*player, playerMixer);
        Give(*prop, propMixer);
        Give(*other, otherMixer);
        player->AttachElement(prop.get(), "");
        player->AttachElement(other.get(), "");
        // Comes last: by now the player has its model and both props, so the holder starts from a
        // complete setup.
        holder.SetElement(player.get());
    }
    // Members are destroyed in reverse order, so the two props would go while still attached to
    // the player. Detaching them here, before any member is destroyed, prevents that.
    ~HsmAnimationHolderTest() override
    {
        player->DetachElement(prop.get());
        player->DetachElement(other.get());
    }

    // Makes the element's model point at a mixer of the fixture, so what the holder does through
    // the element can be read directly from that mixer.
    static void Give(LSD::Element& element, MDL::AnimationMixer_ABC& mixer)
    {
        auto* const model = new LSDTest::FakeModel;
        model->mixer = &mixer;
        element.SetModel(model);
    }
    // The result is dereferenced unchecked, so the name must be one that AddClip gave to this
    // mixer.
    static MDL::AbstractClip& Clip(const MDL::AnimationMixer_ABC& mixer, const char* name)
    {
        return *mixer.GetAnimation(Sym(name));
    }

    // The mixers outlive the elements whose models point at them.
    MDL::ChannelMixer playerMixer;
    MDL::ChannelMixer propMixer;
    MDL::AnimationMixer otherMixer;
    LSDTest::ElementWorld world;
    std::unique_ptr<LSD::Element> player{world.Make("Mmax_A")};
    std::unique_ptr<LSD::Element> prop{world.Make("Racket")};
    std::unique_ptr<LSD::Element> other{world.Make("Cap")};
    Zandor::HsmAnimationHolder holder;
};

TEST_F(HsmAnimationHolderTest, APropWithoutTheAnimationIsLeftByFadesAndWeightsButTicked)
{
    // Gives the cap's "Idle" a weight and sets it running. The weight would reveal a call that
    // wrongly reached this prop, and the running clip gives the tick below something to advance.
    otherMixer.SetWeight(Sym("Idle"), 1.0f);
    Clip(otherMixer, "Idle").Play();

    holder.SetAnimWeight("Run", 0.7f);
    EXPECT_FLOAT_EQ(holder.GetAnimWeight("Run"), 0.7f);
    EXPECT_FLOAT_EQ(propMixer.GetWeight(Sym("Run")), 0.7f);
    // Setting the weight of an animation the prop lacks must not create a track for it.
    EXPECT_FALSE(otherMixer.HasAnimation(Sym("Run")));
    EXPECT_FLOAT_EQ(otherMixer.GetWeight(Sym("Idle")), 1.0f);

    holder.FadeOutAnim("Run", 0.5f);
    // A fade shows up as an entry in the mixer's transitions, so an empty list proves that the
    // mixer was left out.
    EXPECT_FALSE(playerMixer.GetTransitions().IsEmpty());
    EXPECT_FALSE(propMixer.GetTransitions().IsEmpty());
    EXPECT_TRUE(otherMixer.GetTransitions().IsEmpty());
    holder.FadeInAnim("Run", 0.5f);
    EXPECT_TRUE(otherMixer.GetTransitions().IsEmpty());

    // A transition is repeated only where both animations are.
    holder.SetAnimTransitionTime("Run", "Idle", 0.3f);
    EXPECT_FLOAT_EQ(holder.GetAnimTransitionTime("Run", "Idle"), 0.3f);
    // The racket has "Run" without "Idle" and the cap has "Idle" without "Run", so neither can
    // take the pair and the time stays on the player.
    EXPECT_TRUE(propMixer.GetTransitions().GetTimes().empty());
    EXPECT_TRUE(otherMixer.GetTransitions().GetTimes().empty());

    // The tick reaches every attached element, the animation or not.
    holder.Update(0.25f);
    // "Idle" started at 0 and is playing, so one tick of 0.25 brings it to 0.25 although the
    // holder's calls only ever named "Run" as the animation to fade.
    EXPECT_FLOAT_EQ(Clip(otherMixer, "Idle").GetTime(), 0.25f);
    EXPECT_FLOAT_EQ(holder.GetAnimTime("Run"), Clip(propMixer, "Run").GetTime());
}

TEST_F(HsmAnimationHolderTest, AChannelWeightIsTheMainElementsTheAttachedOnesTakeItOnTheirDefaultChannel)
{
    holder.SetAnimWeightOnChannel("Run", "Legs", 0.4f);
    EXPECT_FLOAT_EQ(playerMixer.GetWeightOnChannel(Sym("Run"), Sym("Legs")), 0.4f);
    // The two weights are separate: 0.4 on "Legs" leaves the player's default channel at 0.
    EXPECT_FLOAT_EQ(playerMixer.GetWeight(Sym("Run")), 0.0f);
    EXPECT_FLOAT_EQ(propMixer.GetWeight(Sym("Run")), 0.4f);
    // The prop has a "Legs" channel too and still takes the weight on its default one, so the
    // choice does not depend on the channel being absent.
    EXPECT_FLOAT_EQ(propMixer.GetWeightOnChannel(Sym("Run"), Sym("Legs")), 0.0f);
    EXPECT_FLOAT_EQ(otherMixer.GetWeight(Sym("Idle")), 0.0f);

    // A fade out on a channel: the prop fades on its default channel.
    propMixer.SetWeight(Sym("Run"), 1.0f);
    holder.FadeOutAnimOnChannel("Run", 0.5f, "Legs");
    // Asserted rather than expected, because front() on an empty list is undefined.
    ASSERT_EQ(propMixer.GetTransitions().GetList().size(), 1u);
    EXPECT_TRUE(propMixer.GetTransitions().GetList().front()->IsOnChannel(Sym("All")));
    ASSERT_EQ(playerMixer.GetTransitions().GetList().size(), 1u);
    EXPECT_TRUE(playerMixer.GetTransitions().GetList().front()->IsOnChannel(Sym("Legs")));
}

TEST_F(HsmAnimationHolderTest, AFadeInStartsTheAttachedAnimationWhereThePlayersIs)
{
    struct Case
    {
        bool onChannel;
        float weight;
        float time;
    };
    // The two cases use different weights and times, so the second cannot pass on values left by
    // the first.
    for (const Case& c : {Case{false, 0.3f, 0.5f}, Case{true, 0.6f, 1.25f}}) {
        SCOPED_TRACE(c.onChannel);
        // The weight goes on the player's default channel in both cases, and the prop must show it
        // even when the fade names "Legs".
        playerMixer.SetWeight(Sym("Run"), c.weight);
        Clip(playerMixer, "Run").Play();
        Clip(playerMixer, "Run").SetTime(c.time);
        // Stops the prop at the start with weight 0, so the playing state, weight and time read
        // after the fade can only come from the fade itself.
        Clip(propMixer, "Run").StopAndRewind();
        propMixer.SetWeight(Sym("Run"), 0.0f);
        if (c.onChannel)
            holder.FadeInAnimOnChannel("Run", 0.2f, "Legs");
        else
            holder.FadeInAnim("Run", 0.2f);
        EXPECT_TRUE(Clip(propMixer, "Run").IsPlaying());
        EXPECT_FLOAT_EQ(propMixer.GetWeight(Sym("Run")), c.weight);
        EXPECT_FLOAT_EQ(Clip(propMixer, "Run").GetTime(), c.time);
        EXPECT_FALSE(propMixer.GetTransitions().IsEmpty());
        EXPECT_FALSE(Clip(otherMixer, "Idle").IsPlaying());
        EXPECT_TRUE(otherMixer.GetTransitions().IsEmpty());
    }
}

} // namespace
