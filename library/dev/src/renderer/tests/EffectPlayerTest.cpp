/*
 * Checks how Renderer::EffectPlayer starts, stops, kills, hides and removes effects, using small
 * definition files and a creator whose elements count themselves. The fixture installs a renderer,
 * a search path and the creator in global objects before each test and takes them out again
 * afterwards. Test bodies read the outcome from the player's node and world containers and from
 * the element states. The shared counter shows whether elements were really destroyed and not just
 * dropped from a container. Each player is local to its test body, so it is gone before TearDown
 * releases the handler.
 */
#include "library/dev/src/renderer/EffectPlayer.h"

#include <gtest/gtest.h>

#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace {

// Lives outside the fixture because the elements' constructor and destructor have no access to it.
// SetUp resets it, so a count left over from one test cannot upset the next.
int liveInstances = 0;

class CountedEffect : public VFX::EffectElt
{
public:
    CountedEffect() { ++liveInstances; }
    ~CountedEffect() override { --liveInstances; }
};

// Hands out counted elements, or null while refuse is set, which plays the part of a failed
// creation. RemoveEffect deletes nothing, so a falling count means that the element was deleted
// elsewhere.
class CountingCreator : public VFX::EffectCreator
{
public:
    VFX::EffectElt* CreateEffect() override { return refuse ? nullptr : new CountedEffect; }
    void RemoveEffect(VFX::EffectElt*) override {}
    bool refuse = false;
};

class EffectPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DPY::Core::GetInstance()->SetRenderer(new DPY::CountingRenderer);
        handler = VFX::EffectDefinitionHandler::GetInstance();
        const std::string effects = files.dir.MakeDir("Effects");
        // A flow lives on while its particles do.
        files.dir.WriteFile("Effects/Src/Smoke.vfa", "[Effect]\nnumFlows = 1\n[Flow0]\nlifeSpan = 0\n");
        // With no flow section this effect has no components, which is the case that kills itself
        // on its first update.
        files.dir.WriteFile("Effects/Src/Empty.vfa", "[Effect]\n");
        handler->AddEffectSearchPath(effects);
        VFX::SetCurrentEffectCreator(&creator);
        liveInstances = 0;
    }
    void TearDown() override
    {
        // The handler side holds a plain pointer to a fixture member, so it is cleared before that
        // member is destroyed.
        VFX::SetCurrentEffectCreator(nullptr);
        // Repeats until no instance is left, since one release need not be the last. A surviving
        // handler would carry this test's search path into the next one.
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // Only advances the effects. Finished ones stay recorded, so a test decides itself when
    // RemoveFinishedEffects runs.
    static void UpdateAll(Renderer::EffectPlayer& player, float dt)
    {
        for (const auto& entry : player.GetNodeEffects())
            entry.second->Update(dt);
        for (const auto& entry : player.GetWorldEffects())
            entry.second->Update(dt);
    }

    VFXTest::VfaFiles files;
    TST::LogCapture log;
    CountingCreator creator;
    VFX::EffectDefinitionHandler* handler = nullptr;
};

TEST_F(EffectPlayerTest, SecondPlayOnANodeKeepsOneInstance)
{
    Renderer::EffectPlayer player;
    SPM::TNode node;
    player.Play("Smoke", &node);
    player.Play("Smoke", &node);
    ASSERT_EQ(player.GetNodeEffects().size(), 1u);
    // Exactly one message proves that the second call took the duplicate path and the first did
    // not.
    EXPECT_EQ(log.Count("Effect Smoke already playing on requested node", "DEBUG", "Quarrow.Renderer"), 1);
    VFX::EffectElt* const effect = player.GetNodeEffects().begin()->second;
    EXPECT_EQ(node.GetFirstChild(), &effect->GetNode());

    // The two-argument form restarts a stopping instance, the matrix form does not.
    ASSERT_TRUE(player.Stop("Smoke", &node));
    player.Play("Smoke", &node, SPM::Mtx4x3::Identity());
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Stopping);
    player.Play("Smoke", &node);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Playing);
    // Four calls to Play on this node have still made just one element, so a restart reuses the
    // existing one.
    EXPECT_EQ(liveInstances, 1);
}

TEST_F(EffectPlayerTest, NodesGiveSeparateInstancesAndStopsReachWhatTheyName)
{
    Renderer::EffectPlayer player;
    SPM::TNode first;
    SPM::TNode second;
    player.Play("Smoke", &first);
    player.Play("Smoke", &second, SPM::Mtx4x3(SPM::V3d(1, 2, 3)));
    ASSERT_EQ(player.GetNodeEffects().size(), 2u);
    VFX::EffectElt* const one = player.GetNodeEffects().begin()->second;
    VFX::EffectElt* const other = std::next(player.GetNodeEffects().begin())->second;

    // The key holds the node's address, so play order does not tell which entry comes first. The
    // test asks the first entry for its node, so that the stop below hits the element held in one.
    SPM::TNode& stopped = player.GetNodeEffects().begin()->first.second == &first ? first : second;
    EXPECT_TRUE(player.Stop("Smoke", &stopped));
    EXPECT_EQ(one->GetState(), VFX::EffectElt::Stopping);
    EXPECT_EQ(other->GetState(), VFX::EffectElt::Playing);
    // Without a node the stop goes by name alone and reaches the instance that is still playing.
    player.Stop("Smoke");
    EXPECT_EQ(other->GetState(), VFX::EffectElt::Stopping);

    EXPECT_FALSE(player.Stop("Unknown", &first));
    EXPECT_FALSE(player.Kill("Smoke", nullptr));
    // Killing by node drops the entry at once, even from the stopping state and without
    // RemoveFinishedEffects.
    EXPECT_TRUE(player.Kill("Smoke", &first));
    EXPECT_EQ(player.GetNodeEffects().size(), 1u);
    EXPECT_EQ(liveInstances, 1);
}

TEST_F(EffectPlayerTest, WorldInstancesAndIsPlayingFollowsTheFirst)
{
    Renderer::EffectPlayer player;
    VFX::EffectElt* const first = player.PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
    // The same name and matrix give a second instance here, whereas a node keeps one per effect
    // name.
    VFX::EffectElt* const second = player.PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(player.GetWorldEffects().size(), 2u);
    EXPECT_EQ(player.PlayInWorld("Unknown", SPM::Mtx4x3::Identity()), nullptr);
    EXPECT_TRUE(player.IsPlaying("Smoke"));
    // Killing the element directly leaves it in the container, where it still hides the second,
    // playing instance from IsPlaying. Killing by name through the player then clears out both.
    first->Kill();
    EXPECT_FALSE(player.IsPlaying("Smoke")) << "only the first in container order counts";
    player.Kill("Smoke");
    EXPECT_TRUE(player.GetWorldEffects().empty());
    EXPECT_EQ(liveInstances, 0);
}

TEST_F(EffectPlayerTest, StoppedInstanceStaysUntilItsParticlesAreGone)
{
    Renderer::EffectPlayer player;
    SPM::TNode node;
    player.Play("Smoke", &node);
    // Updating before the stop lets the flow emit, so there are particles that have to outlive it.
    UpdateAll(player, 16.0f);
    player.Stop("Smoke", &node);
    UpdateAll(player, 16.0f);
    player.RemoveFinishedEffects();
    EXPECT_TRUE(player.IsPlaying("Smoke")) << "its particles still live";
    for (int i = 0; i < 100; ++i)
        UpdateAll(player, 16.0f);
    EXPECT_EQ(player.GetNodeEffects().size(), 1u) << "recorded until the removal runs";
    player.RemoveFinishedEffects();
    EXPECT_TRUE(player.GetNodeEffects().empty());
    EXPECT_FALSE(player.IsPlaying("Smoke"));
    EXPECT_EQ(liveInstances, 0);
}

TEST_F(EffectPlayerTest, EffectWithoutComponentsIsKilledThenRemoved)
{
    Renderer::EffectPlayer player;
    VFX::EffectElt* const effect = player.PlayInWorld("Empty", SPM::Mtx4x3::Identity());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Playing);
    UpdateAll(player, 16.0f);
    // The effect starts out as Playing; the missing components only show when it is updated. Even
    // then the entry waits for the removal call.
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Killed);
    player.RemoveFinishedEffects();
    EXPECT_TRUE(player.GetWorldEffects().empty());
}

TEST_F(EffectPlayerTest, HiddenEffectsRunButAreNotDrawn)
{
    Renderer::EffectPlayer player;
    SPM::TNode node;
    player.Play("Smoke", &node);
    player.PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
    player.HideEffects();
    UpdateAll(player, 16.0f);
    for (const auto& entry : player.GetNodeEffects())
        EXPECT_FALSE(entry.second->IsVisible());
    for (const auto& entry : player.GetWorldEffects()) {
        EXPECT_FALSE(entry.second->IsVisible());
        // Hiding must not pause: the effects were updated while invisible and are still running.
        EXPECT_TRUE(entry.second->IsRunning());
    }
    player.ShowEffects();
    EXPECT_TRUE(player.GetWorldEffects().begin()->second->IsVisible());
}

TEST_F(EffectPlayerTest, RefusedCreationAndDestructionKillEverything)
{
    // Declared outside the inner scope so that it outlives the player and can be checked for a
    // child left attached.
    SPM::TNode node;
    {
        Renderer::EffectPlayer player;
        creator.refuse = true;
        player.Play("Smoke", &node, SPM::Mtx4x3::Identity());
        EXPECT_EQ(log.Count("Play could not start its effect", "ERROR", "Quarrow.Renderer"), 1);
        // The refused two-argument form must not leave an entry behind either. A null entry would
        // break every loop over the container.
        player.Play("Smoke", &node);
        EXPECT_TRUE(player.GetNodeEffects().empty());
        creator.refuse = false;
        player.Play("Smoke", &node);
        player.PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
        EXPECT_EQ(liveInstances, 2);
    }
    EXPECT_EQ(liveInstances, 0);
    EXPECT_EQ(node.GetFirstChild(), nullptr);
}

} // namespace
