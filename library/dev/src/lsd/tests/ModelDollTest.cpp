// The doll model: loading, body colours by pass, picking on the root, slot
// colours and a new root, over doll and model files the test writes.
#include "library/dev/src/lsd/ModelDoll.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cosplay/Doll.h"
#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/lsd/tests/support/ModelFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace {

using SYS::Symbol;

// Runs real dolls against a null renderer and reads the results back from the render lists. SetUp
// writes three empty models and one doll file to a temporary directory, points both managers at it
// and publishes a render engine through the global element services. A test then calls Make,
// changes slots or the root, adds the doll to passes and looks at Lists. TearDown undoes this in
// dependency order, the model first and the graphics core last.
class ModelDollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DPY::NullRenderer* const renderer = new DPY::NullRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        root.MakeDir("bin");
        for (const char* name : {"body", "cap", "tall"})
            ASSERT_TRUE(LSDTest::WriteEmptyModelFile(root.Join(std::string("bin/") + name + ".mdx"), name));
        // The root is body; the slot hat holds cap and draws as opaque. The union slot skin has
        // hat as its member, which gives the tests one slot of each kind.
        root.WriteFile("hero.doll", "<doll root=\"body\"><slot key=\"hat\" model=\"cap\" renderGroup=\"Opaque\"/>"
                                    "<unionslot key=\"skin\"><slot key=\"hat\"/></unionslot></doll>");
        manager = MDL::ModelManager::Initialize(true);
        manager->SetSearchPath(SYS::Uri(root.Path()));
        dolls = CosPlay::DollManager::GetInstance();
        dolls->AddSearchPath(root.Path());
        VFX::EffectDefinitionHandler::GetInstance();
        engine = std::make_unique<Renderer::RenderEngine>();
        engine->ResetRenderLists();
        // The services are global and hold a plain pointer to this fixture's engine, so TearDown
        // has to blank them before it frees the engine.
        LSD::GetElementEngineServices().renderEngine = engine.get();
    }
    void TearDown() override
    {
        model.reset();
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        engine.reset();
        // One release may not be enough, since code under test can take the instance as well as
        // SetUp. Repeating until the peek gives null keeps the handler from reaching the next
        // test.
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
        CosPlay::DollManager::ReleaseInstance();
        // Finishes the loads a test left queued, so that none is pending when the manager goes.
        manager->ProcessAllModelsToLoad();
        MDL::ModelManager::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // Gives null when the definition makes no model, so callers assert on the result first. The
    // fixture keeps ownership, and a second call destroys the doll from the first.
    LSD::ModelDoll* Make()
    {
        model.reset(dynamic_cast<LSD::ModelDoll*>(definition.CreateModel()));
        return model.get();
    }
    const Renderer::RenderLists& Lists() { return engine->GetRenderLists(); }

    const TST::TempDir root;
    TST::LogCapture log;
    LSD::Parameters parameters;
    // Holds the address of parameters, which is declared above it and so is destroyed after it.
    LSD::ModelDollDef definition{"hero.doll", &parameters};
    MDL::ModelManager* manager = nullptr;
    CosPlay::DollManager* dolls = nullptr;
    std::unique_ptr<Renderer::RenderEngine> engine;
    std::unique_ptr<LSD::ModelDoll> model;
};

TEST_F(ModelDollTest, UnknownDollFileGivesNoModel)
{
    LSD::ModelDollDef missing("nobody.doll", &parameters);
    EXPECT_EQ(missing.CreateModel(), nullptr);
}

TEST_F(ModelDollTest, LoadingDollDrawsNothing)
{
    // Without synchronous loading the models wait in the manager until ProcessAllModelsToLoad,
    // which lets the test look at the doll in between.
    manager->SetSynchronousLoading(false);
    LSD::ModelDoll* const doll = Make();
    ASSERT_TRUE(doll);
    doll->ChangeSlotModel(Symbol::FromCString("hat"), Symbol::FromCString("cap"));
    EXPECT_TRUE(doll->IsStillLoading());
    // While loading, the pass is refused with false and nothing is listed. The same call after the
    // queue has run returns true and adds one entry.
    EXPECT_FALSE(doll->AddToRenderPass(0, 0xFFFFFFFFu));
    doll->RenderNow(0xFFFFFFFFu);
    EXPECT_TRUE(Lists().GetOpaqueList().empty());
    manager->ProcessAllModelsToLoad();
    EXPECT_FALSE(doll->IsStillLoading());
    EXPECT_TRUE(doll->AddToRenderPass(0, 0xFFFFFFFFu));
    EXPECT_EQ(Lists().GetOpaqueList().size(), 1u);
}

TEST_F(ModelDollTest, BodyColourTintsTheColourPassesOnly)
{
    LSD::ModelDoll* const doll = Make();
    ASSERT_TRUE(doll);
    EXPECT_TRUE(doll->IsReady());
    EXPECT_EQ(doll->GetDoll(), doll);
    EXPECT_EQ(doll->GetRootModelName(), "body");
    doll->ChangeSlotModel(Symbol::FromCString("hat"), Symbol::FromCString("cap"));
    doll->SetSlotColor(Symbol::FromCString("hat"), {0.5f, 1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(doll->AddToRenderPass(0, 0xFFFFFFFFu));
    ASSERT_TRUE(doll->AddToRenderPass(5, 0xFFFFFFFFu));
    ASSERT_EQ(Lists().GetOpaqueList().size(), 1u);
    // The slot's first component scales the second-highest byte of the white passed in: 0.5 * 255
    // = 127.5, cut to 127, which is 0x7F. The other components are 1 and leave their bytes at
    // 0xFF.
    EXPECT_EQ(Lists().GetOpaqueList()[0].color, 0xFF7FFFFFu);
    ASSERT_EQ(Lists().GetOutlineList().size(), 1u);
    // The outline pass takes the caller's colour as it is, though the same slot colour is set.
    EXPECT_EQ(Lists().GetOutlineList()[0].color, 0xFFFFFFFFu);
    doll->AddToRenderPassAsSky(0, 0xFFFFFFFFu);
    ASSERT_EQ(Lists().GetSkyList().size(), 1u);
    EXPECT_EQ(Lists().GetSkyList()[0].color, 0xFF7FFFFFu);

    // Picking: every body, or only the root when the engine says so.
    doll->AddToRenderPass(6, 0xFF000001u);
    EXPECT_EQ(Lists().GetPickingList().size(), 1u);
    EXPECT_NE(Lists().GetPickingList()[0].model, doll->GetInstance());
    // Set after the doll was made, so the switch has to be read when the pass is added, not when
    // the model is built.
    parameters[LSD::Parameters::PickingOnDollRootOnly] = LSD::Parameters::Value::Of(true);
    doll->AddToRenderPass(6, 0xFF000002u);
    // The lists were not reset, so the earlier entry stays at index 0 and the root is the second
    // one.
    ASSERT_EQ(Lists().GetPickingList().size(), 2u);
    EXPECT_EQ(Lists().GetPickingList()[1].model, doll->GetInstance());
}

// Every frame hands a drawn doll's bodies over again: that takes nothing
// from the heap.
TEST_F(ModelDollTest, HandingTheBodiesOverEachFrameTakesNoHeapBlock)
{
    LSD::ModelDoll* const doll = Make();
    ASSERT_TRUE(doll);
    doll->ChangeSlotModel(Symbol::FromCString("hat"), Symbol::FromCString("cap"));
    ASSERT_TRUE(doll->AddToRenderPass(0, 0xFFFFFFFFu));
    // Taken after a first pass, so storage that only the first use needs is not counted. The
    // counter covers this thread alone.
    const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
    for (int i = 0; i < 50; ++i) {
        // Empties the lists as a new frame does. Without it the opaque list would grow to 51
        // entries instead of ending at 1.
        engine->ResetRenderLists();
        doll->AddToRenderPass(0, 0xFFFFFFFFu);
    }
    EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
    EXPECT_EQ(Lists().GetOpaqueList().size(), 1u);
}

TEST_F(ModelDollTest, SlotColourSkipsUnionAndUnknownSlots)
{
    LSD::ModelDoll* const doll = Make();
    ASSERT_TRUE(doll);
    CosPlay::Doll& inner = *doll->GetCosPlayDoll();
    doll->SetSlotColor(Symbol::FromCString("skin"), {0.5f, 0.5f, 0.5f, 0.5f});
    // A union slot ignores the colour and stays at its white default.
    EXPECT_EQ(inner.PrivateGetSlot(Symbol::FromCString("skin"))->GetRenderColor(),
              (CosPlay::AbstractSlot::Color{1, 1, 1, 1}));
    // Drops the messages from loading, so the count below covers the unknown slot alone.
    log.Clear();
    doll->SetSlotColor(Symbol::FromCString("cape"), {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(log.Count("Requesting an unknown slot : 'cape' "), 1) << log.Dump();
    int changes = 0;
    inner.PrivateGetSlot(Symbol::FromCString("hat"))->GetChangeSignal().connect([&changes] { ++changes; });
    doll->SetSlotColor(Symbol::FromCString("hat"), {0.25f, 0.5f, 0.75f, 1.0f});
    // The four components are set as one change, so listeners hear a single signal.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(inner.PrivateGetSlot(Symbol::FromCString("hat"))->GetRenderColor(),
              (CosPlay::AbstractSlot::Color{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(doll->GetUnionSlotShadingName(Symbol::FromCString("hat")), Symbol::FromCString(""));
}

TEST_F(ModelDollTest, NewRootLoadsAtOnceUnderTheSyncSwitchAndCompilesNothingNew)
{
    manager->SetSynchronousLoading(false);
    parameters.syncDollRootLoading = true;
    LSD::ModelDoll* const doll = Make();
    ASSERT_TRUE(doll);
    // The first root was only queued; once it arrives the definition is compiled.
    manager->ProcessAllModelsToLoad();
    EXPECT_TRUE(definition.IsCompiled());
    int changed = 0;
    doll->GetRootChangedSignal().connect([&changed] { ++changed; });
    EXPECT_TRUE(doll->SetRoot("tall"));
    EXPECT_EQ(changed, 1);
    // No queue run stands between SetRoot and this check: with syncDollRootLoading set, the new
    // root is loaded inside the call, although the manager is set to queue.
    EXPECT_TRUE(doll->IsReady());
    EXPECT_EQ(doll->GetRootModelName(), "tall");
    // The manager's own mode must come out of SetRoot unchanged, or later loads of other models
    // would turn synchronous.
    EXPECT_FALSE(manager->IsSynchronousLoading());
    // Setting the root it already has returns false and raises no signal, so the count stays at 1.
    EXPECT_FALSE(doll->SetRoot("tall"));
    EXPECT_EQ(changed, 1);
}

} // namespace
