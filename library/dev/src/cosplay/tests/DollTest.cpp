// Dolls and their slots built from definitions, with slot models loading
// in the background.
#include "library/dev/src/cosplay/Doll.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cosplay/DollDef.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/cosplay/tests/support/DollFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

SYS::Symbol Sym(const std::string& text)
{
    return SYS::Symbol::FromString(text);
}

// Sets up three small models on disk and a definition with awkward entries: "hat" is both a slot
// and an add-on slot, "badge" names no model, and the union "skin" lists a member "ghost" that
// does not exist. Loading waits for ProcessAllModelsToLoad unless a test turns on synchronous
// loading.
class DollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        root.MakeDir("bin");
        // The files go into "bin" below the search path, so the name "cap" stands for
        // "bin/cap.mdx".
        for (const char* name : {"body", "cap", "cap2"})
            ASSERT_TRUE(TST::WriteEmptyModel(root.Join(std::string("bin/") + name + ".mdx"), name));
        manager = MDL::ModelManager::GetInstance();
        manager->SetSearchPath(SYS::Uri(root.Path()));
        definition.SetRootModel(Sym("body"));
        definition.GetSlots()[Sym("hat")] = CosPlay::DollDef::SlotEntry{Sym("cap"), Sym("Mask")};
        definition.GetAddonSlots()[Sym("hat")] = CosPlay::DollDef::AddonSlotEntry{Sym("cap2"), Sym(""), Sym("hp")};
        definition.GetAddonSlots()[Sym("badge")] = CosPlay::DollDef::AddonSlotEntry{Sym(""), Sym(""), Sym("hp")};
        definition.GetUnionSlots()[Sym("skin")] = {Sym("hat"), Sym("ghost")};
    }
    void TearDown() override
    {
        // The doll goes first, so that its slots delete their models while the manager is still
        // held; the load queue is then worked off before the release.
        doll.reset();
        manager->ProcessAllModelsToLoad();
        MDL::ModelManager::ReleaseInstance();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault);
    }

    const TST::DollDisplay display;
    const TST::TempDir root;
    TST::LogCapture log;
    SYS_FileSystem* previousDefault = nullptr;
    MDL::ModelManager* manager = nullptr;
    CosPlay::DollDef definition;
    std::unique_ptr<CosPlay::Doll> doll;
};

} // namespace

TEST_F(DollTest, AKeyOfTwoSlotKindsKeepsTheFirstSlot)
{
    doll.reset(CosPlay::DollDef::CreateDoll(definition, false));
    ASSERT_NE(doll->GetRootModel(), nullptr);
    CosPlay::AbstractSlot* const hat = doll->PrivateGetSlot(Sym("hat"));
    ASSERT_NE(hat, nullptr);
    // The failed cast shows that the plain slot won over the add-on slot with the same key.
    EXPECT_EQ(dynamic_cast<CosPlay::AddonSlot*>(hat), nullptr);
    // Layer 1 comes from the plain slot's "Mask"; the add-on entry has an empty group.
    EXPECT_EQ(hat->GetRenderLayer(), 1);
    EXPECT_EQ(log.Count("Slot hat is already defined, the later one is ignored", "WARN", "Quarrow.CosPlay"), 1);
    EXPECT_EQ(log.Count("Requesting an unknown slot : 'ghost' ", "WARN"), 1);
    const auto* const skin = dynamic_cast<const CosPlay::UnionSlot*>(doll->PrivateGetSlot(Sym("skin")));
    ASSERT_NE(skin, nullptr);
    // The missing "ghost" keeps its place as null, so the members still line up with the
    // definition's list.
    EXPECT_EQ(skin->GetMembers(), (std::vector<CosPlay::AbstractSlot*>{hat, nullptr}));
    std::vector<std::string> names;
    doll->GetSlotNames(names);
    // Four entries give three slots, "hat", "badge" and "skin", because the second "hat" is
    // dropped.
    EXPECT_EQ(names.size(), 3u);

    // The union passes its texture on, skipping the missing member; white stays white.
    doll->ChangeShading(Sym("skin"), Sym("tex_ab_cd_1"));
    EXPECT_EQ(doll->GetUnionSlotShadingName(Sym("skin")), Sym("tex_ab_cd_1"));
    doll->SetSlotRenderColor(Sym("skin"), 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(doll->PrivateGetSlot(Sym("skin"))->GetRenderColor(), (CosPlay::AbstractSlot::Color{1, 1, 1, 1}));
}

TEST_F(DollTest, SlotModelsArriveLaterWithTheirDeferredShadings)
{
    doll.reset(CosPlay::DollDef::CreateDoll(definition, false));
    // The doll was built without slot models, so this is the first request for the slot, and it
    // stays open until the queue is processed.
    doll->ChangeModel(Sym("hat"), Sym("cap"));
    EXPECT_TRUE(doll->IsLoading());
    EXPECT_EQ(doll->GetPendingNotifierCount(), 1u);
    auto* const hat = static_cast<CosPlay::Slot*>(doll->PrivateGetSlot(Sym("hat")));
    MDL::Model* const pending = hat->GetPendingModel();
    ASSERT_NE(pending, nullptr);
    // The same name again makes no second model.
    doll->ChangeModel(Sym("hat"), Sym("cap"));
    EXPECT_EQ(hat->GetPendingModel(), pending);
    EXPECT_EQ(doll->GetPendingNotifierCount(), 1u);
    // Both textures are stored in the slot, as its model is still pending.
    doll->ChangeShading(Sym("hat"), Sym("tex_ab_cd_1"));
    doll->ChangeShading(Sym("hat"), Sym("tex_ab_cd_2"));
    EXPECT_EQ(hat->GetDeferredShadings().size(), 2u);

    manager->ProcessAllModelsToLoad();
    // The very model that was pending has become current; no other one was made on arrival.
    EXPECT_EQ(doll->GetSlotModel(Sym("hat")), pending);
    EXPECT_FALSE(doll->IsLoading());
    EXPECT_EQ(doll->GetPendingNotifierCount(), 0u);
    EXPECT_TRUE(hat->GetDeferredShadings().empty());

    // An empty name clears; an empty texture does nothing; unknown slots warn.
    const int before = int(log.Entries().size());
    doll->ChangeShading(Sym("hat"), Sym(""));
    // An unchanged number of log entries shows that the empty texture was passed over without a
    // warning.
    EXPECT_EQ(int(log.Entries().size()), before);
    doll->ChangeModel(Sym("hat"), Sym(""));
    EXPECT_EQ(doll->GetSlotModel(Sym("hat")), nullptr);
    doll->ChangeShading(Sym("cape"), Sym("tex_x_y_z"));
    EXPECT_TRUE(log.Contains("Trying to change the shading to tex_x_y_z of an empty slot (cape)", "WARN"));
}

TEST_F(DollTest, ADollDestroyedWhileSlotModelsLoadLeavesNoNotifierBehind)
{
    // With true the slots ask for their models during creation, so loading is already under way.
    doll.reset(CosPlay::DollDef::CreateDoll(definition, true));
    EXPECT_TRUE(doll->IsLoading());
    // The slots delete their pending models here; a queue that still held one would reach freed
    // memory in the next call.
    doll.reset();
    manager->ProcessAllModelsToLoad(); // the models and their notifiers went with the slots
}

TEST_F(DollTest, LoadedModelsCompleteAtOnce)
{
    // Has to be set before the doll is created, since the slots request their models there. Each
    // definition is then at hand at once, and no notifier is left waiting.
    manager->SetSynchronousLoading(true);
    doll.reset(CosPlay::DollDef::CreateDoll(definition, true));
    EXPECT_FALSE(doll->IsLoading());
    EXPECT_EQ(doll->GetPendingNotifierCount(), 0u);
    ASSERT_NE(doll->GetSlotModel(Sym("hat")), nullptr);
    EXPECT_EQ(doll->GetSlotModel(Sym("hat"))->GetName(), Sym("cap"));
    EXPECT_EQ(doll->GetSlotModel(Sym("badge")), nullptr);
    // Naming the root model that the doll already has answers false.
    EXPECT_FALSE(doll->SetRootModel("body"));
    std::set<MDL::Model*> models;
    doll->CollectModels(models);
    // Just "cap" is collected: "cap2" belonged to the dropped add-on slot, "badge" has no model,
    // the union adds none, and the root is not part of the set.
    EXPECT_EQ(models.size(), 1u);
    EXPECT_NE(doll->GetBoundingVolume(), nullptr);
    doll->DrawDebug(); // no flag set: only the models' own drawing
}

// The city's models are bounded by spheres: the doll's culling box must
// still take their size and follow the root wherever the avatar walks.
TEST_F(DollTest, TheBoxesFollowARootBoundedByASphere)
{
    // The last two numbers are the height of the sphere's centre and its radius: the legs reach
    // from 0 to 100 and the head from 130 to 170.
    ASSERT_TRUE(TST::WriteSphereModel(root.Join("bin/legs.mdx"), "legs", 50.0f, 50.0f));
    ASSERT_TRUE(TST::WriteSphereModel(root.Join("bin/head.mdx"), "head", 150.0f, 20.0f));
    CosPlay::DollDef walker;
    walker.SetRootModel(Sym("legs"));
    walker.GetSlots()[Sym("Head")] = CosPlay::DollDef::SlotEntry{Sym("head"), Sym("Opaque")};
    manager->SetSynchronousLoading(true);
    doll.reset(CosPlay::DollDef::CreateDoll(walker, true));
    ASSERT_NE(doll->GetSlotModel(Sym("Head")), nullptr);

    // A box computed once and kept would pass at the origin but fail at the next two places, of
    // which the last moves the root on all three axes.
    for (const SPM::V3d& place : {SPM::V3d(0, 0, 0), SPM::V3d(300, 0, 0), SPM::V3d(-1200, 40, 2500)}) {
        SCOPED_TRACE(testing::Message() << place.x << " " << place.y << " " << place.z);
        doll->GetRootModel()->GetRootNode().SetLocalPosition(place);
        const CLN::OBox* const box = doll->GetBoundingVolume();
        ASSERT_NE(box, nullptr);
        // Legs from the ground to 100, the head up to 170: the box stands on the ground.
        EXPECT_NEAR(box->GetHalfSize().y, 85.0f, 0.01f);
        // The wider sphere decides the width: 50 for the legs against 20 for the head.
        EXPECT_NEAR(box->GetHalfSize().x, 50.0f, 0.01f);
        EXPECT_NEAR(box->GetCenter().x, place.x, 0.01f);
        // Half of the full height of 170 is 85, so with the root at a height of 40 the centre lies
        // at 125.
        EXPECT_NEAR(box->GetCenter().y, place.y + 85.0f, 0.01f);
        EXPECT_NEAR(box->GetCenter().z, place.z, 0.01f);
        // This volume leaves the root model out: the head alone is 40 high, which gives a half
        // size of 20.
        const CLN::OBox* const slots = doll->GetSlotsVolume();
        EXPECT_NEAR(slots->GetHalfSize().y, 20.0f, 0.01f);
        EXPECT_NEAR(slots->GetCenter().x, place.x, 0.01f);
    }
}
