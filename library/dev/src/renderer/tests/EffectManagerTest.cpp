#include "library/dev/src/renderer/EffectManager.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace {

// Keeps the queued effects instead of drawing them, so a test can count how often an element let
// itself be queued.
class RecordingManager : public Renderer::EffectManager
{
public:
    void AddEffectToRender(VFX::EffectElt* effect) override { rendered.push_back(effect); }
    std::vector<VFX::EffectElt*> rendered;
};

// Files nothing; counts what it is asked to file.
class RecordingPartition : public WLD::AbstractSpatialPartitioning
{
public:
    void CollectVisible(SPM::CameraNode&, int32_t, WLD::ElementList&) override {}
    void CollectVisibleAlongDirection(SPM::CameraNode&, const SPM::V3d&, int32_t, WLD::ElementList&) override {}
    void Pick(WLD::PickResult&, const CLN::Segment&) override {}
    void AddLeaf(WLD::AbstractTreeElement& element) override { added.push_back(element.GetName()); }
    void RemoveLeaf(WLD::AbstractTreeElement&) override {}
    void UpdateLeaf(WLD::AbstractTreeElement&) override {}
    SPM::V3d GetMin() const override { return SPM::V3d(-1000, -1000, -1000); }
    SPM::V3d GetMax() const override { return SPM::V3d(1000, 1000, 1000); }

    // Names in the order of filing. An element's name is its zone, so the last entry tells where
    // the newest effect went.
    std::vector<std::string> added;
};

class EffectManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DPY::Core::GetInstance()->SetRenderer(new DPY::CountingRenderer);
        VFX::EffectDefinitionHandler::GetInstance();
        files.dir.WriteFile("Effects/Src/Smoke.vfa", "[Effect]\nnumFlows = 1\n[Flow0]\nlifeSpan = 0\n");
        manager = std::make_unique<RecordingManager>();
        manager->AddEffectSearchPath(files.dir.Join("Effects"));
    }
    void TearDown() override
    {
        // The manager and its elements go before the definitions and the renderer are released.
        manager.reset();
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    VFXTest::VfaFiles files;
    TST::LogCapture log;
    std::unique_ptr<RecordingManager> manager;
};

TEST_F(EffectManagerTest, ManagerIsTheCurrentCreatorWhileItLives)
{
    EXPECT_EQ(VFX::GetCurrentEffectCreator(), manager.get());
    EXPECT_TRUE(manager->IsEffectDefined("Smoke"));
    EXPECT_FALSE(manager->IsEffectDefined("Nothing"));
    manager.reset();
    EXPECT_EQ(VFX::GetCurrentEffectCreator(), nullptr);
    // Without a creator, starting an effect must give null.
    EXPECT_EQ(VFX::StartEffect(nullptr, nullptr), nullptr);
}

TEST_F(EffectManagerTest, ElementsAreFxLayerAndOnlyRunningOnesAreQueued)
{
    Renderer::EffectPlayer player;
    SPM::TNode node;
    player.Play("Smoke", &node);
    ASSERT_EQ(manager->GetEffects().size(), 1u);
    Renderer::EffectElement* const element = manager->GetEffects().front();
    EXPECT_EQ(static_cast<WLD::AbstractTreeElement*>(element)->GetName(), "Global");
    EXPECT_EQ(element->GetRenderLayer(), 3);
    EXPECT_FALSE(element->IsPickable());
    // The element belongs to layer 3 and refuses layer 0, so the single entry checked below comes
    // from the call for its own layer.
    EXPECT_FALSE(element->AddToRenderLayer(0, -1));
    EXPECT_TRUE(element->AddToOwnRenderLayer());
    ASSERT_EQ(manager->rendered.size(), 1u);
    element->Kill();
    // Even the right layer is refused once the effect has been killed, and the count stays at one.
    EXPECT_FALSE(element->AddToRenderLayer(3, -1));
    EXPECT_EQ(manager->rendered.size(), 1u);
}

TEST_F(EffectManagerTest, PlayEffectAtNeedsAPartitionAndNamesTheZone)
{
    // Without a partition the call is refused with an error and leaves no element behind.
    manager->PlayEffectAt("Smoke", SPM::Mtx4x3::Identity(), "");
    EXPECT_EQ(log.Count("Calling PlayEffectAt 'Smoke' without SpatialTree", "ERROR", "Quarrow.Renderer"), 1);
    EXPECT_TRUE(manager->GetEffects().empty());

    // Without a partition node effects run but are filed nowhere.
    Renderer::EffectPlayer player;
    SPM::TNode node;
    player.Play("Smoke", &node);
    manager->Update(16.0f);
    EXPECT_TRUE(manager->GetEffects().front()->IsRunning());

    RecordingPartition partition;
    manager->SetPartition(&partition);
    // An empty zone is filed under the name "Global".
    manager->PlayEffectAt("Smoke", SPM::Mtx4x3::Identity(), "");
    ASSERT_FALSE(partition.added.empty());
    EXPECT_EQ(partition.added.back(), "Global");
    manager->PlayEffectAt("Smoke", SPM::Mtx4x3::Identity(), "Tribune");
    EXPECT_EQ(partition.added.back(), "Tribune");
    // The refused first call and the effect of the separate player are not among these two.
    EXPECT_EQ(manager->GetWorldPlayer().GetWorldEffects().size(), 2u);

    // Stopping does not remove the effects at once: both are still listed, in the Stopping state.
    manager->StopAllEffectsByName("Smoke");
    for (const auto& entry : manager->GetWorldPlayer().GetWorldEffects())
        EXPECT_EQ(entry.second->GetState(), VFX::EffectElt::Stopping);
    manager->StopAllEffects();
}

TEST_F(EffectManagerTest, ClearedElementsUnlinkFromThePlayerThatRecordsThem)
{
    auto player = std::make_unique<Renderer::EffectPlayer>();
    SPM::TNode node;
    player->Play("Smoke", &node);
    player->PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
    manager->GetWorldPlayer().PlayInWorld("Smoke", SPM::Mtx4x3::Identity());
    // Two from the separate player and one from the manager's own world player, together in one
    // list.
    ASSERT_EQ(manager->GetEffects().size(), 3u);

    // Clearing deletes elements that the player still records, so its node and world lists must
    // lose them too.
    manager->ClearEffects();
    EXPECT_TRUE(manager->GetEffects().empty());
    EXPECT_TRUE(player->GetNodeEffects().empty());
    EXPECT_TRUE(player->GetWorldEffects().empty());
    // Nothing freed is touched by the player afterwards.
    player->RemoveFinishedEffects();
    player->KillAll();
    player.reset();

    // Deleting through the player unlinks from the manager's list.
    Renderer::EffectPlayer other;
    // The opposite direction: the player kills the effect, and the manager's list must drop it at
    // once.
    other.Play("Smoke", &node);
    EXPECT_EQ(manager->GetEffects().size(), 1u);
    EXPECT_TRUE(other.Kill("Smoke", &node));
    EXPECT_TRUE(manager->GetEffects().empty());
}

} // namespace
