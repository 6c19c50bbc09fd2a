// What the element asks of its model's instance: custom-event times and the
// extent of its bodies.
#include "library/dev/src/lsd/Element.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Model.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/ModelFixtures.h"

namespace {

// A fake model with a mesh-bearing instance a test places.
class MeshModel : public LSDTest::FakeModel
{
public:
    explicit MeshModel(MDL::Model* main) : main(main) {}
    // The model owns the instance it was built with, so a test must pass one made with new and
    // never delete it itself. Destroying the model also ends every use of the pointer GetInstance
    // gave out.
    ~MeshModel() override { delete main; }
    MDL::Model* GetInstance() const override { return main; }
    bool HasMesh() const override { return mesh; }

    MDL::Model* main;
    bool mesh = true;
};

// The answer -1 covers four different situations: no model at all, a model without an instance, a
// clip lacking the event and a clip the model doesn't have. Callers can't tell them apart by the
// value.
TEST(ElementModelTest, CustomEventTimeNeedsAnInstance)
{
    LSDTest::ElementWorld world;
    LSDTest::ClipModels models;
    std::unique_ptr<LSDTest::TestElement> element(world.Make());
    EXPECT_EQ(element->GetAnimCustomEventTime("Walk", "step"), -1.0f);
    element->SetModel(new LSD::NullModel);
    EXPECT_EQ(element->GetAnimCustomEventTime("Walk", "step"), -1.0f);
    element->SetModel(new MeshModel(models.Make({{"Walk"}})));
    // A clip without that event, and a clip the model does not have.
    EXPECT_EQ(element->GetAnimCustomEventTime("Walk", "step"), -1.0f);
    EXPECT_EQ(element->GetAnimCustomEventTime("Run", "step"), -1.0f);
}

TEST(ElementModelTest, ExtentTakesInTheBodiesOfAMeshModel)
{
    LSDTest::ElementWorld world;
    LSDTest::ClipModels models;
    std::unique_ptr<LSDTest::TestElement> element(world.Make());
    auto* const model = new MeshModel(models.Make({}));
    // The position has mixed signs so that both corners are exercised. Starting from a box that is
    // just the origin, y = -2 lowers the minimum, while x = 10 and z = 3 raise the maximum, giving
    // (0, -2, 0) to (10, 0, 3).
    model->main->SetMatrix(SPM::Mtx4x3(SPM::V3d(10, -2, 3)));
    element->SetModel(model);
    SPM::V3d min(0, 0, 0);
    SPM::V3d max(0, 0, 0);
    element->ExtendAABB(min, max);
    EXPECT_EQ(min, SPM::V3d(0, -2, 0));
    EXPECT_EQ(max, SPM::V3d(10, 0, 3));

    // HasMesh is asked on each call, so flipping the flag is enough without setting the model
    // again. New corners are needed because the first pair has already grown.
    model->mesh = false;
    SPM::V3d low(0, 0, 0);
    SPM::V3d high(0, 0, 0);
    element->ExtendAABB(low, high);
    EXPECT_EQ(high, SPM::V3d(0, 0, 0));
}

// Counts its immediate draws in an integer owned by the test. That integer is held by reference
// and must outlive the model, which is why drawn is declared ahead of the elements below.
class SelfDrawnModel : public LSD::Model
{
public:
    SelfDrawnModel(LSD::ModelDef* definition, MDL::Model* main, int& drawn)
        : LSD::Model(definition, nullptr, main), drawn(drawn)
    {
    }
    void RenderNow(uint32_t) override { ++drawn; }

private:
    int& drawn;
};

// The outline entry goes through the engine's passes at once and leaves no
// entry behind for the next frame.
TEST(ElementModelTest, OutlinedImmediateDrawingLeavesNoListEntryBehind)
{
    DPY::NullRenderer* const renderer = new DPY::NullRenderer;
    DPY::Core::GetInstance()->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    VFX::EffectDefinitionHandler::GetInstance();
    {
        // The engine is declared before the world and the elements, so it is destroyed after them
        // and they can still reach it while they go away.
        Renderer::RenderEngine engine;
        engine.ResetRenderLists();
        LSDTest::ElementWorld world;
        // Elements find the engine through these shared services and not through a parameter, so
        // it has to be set before anything is drawn.
        LSD::GetElementEngineServices().renderEngine = &engine;
        LSDTest::ClipModels models;
        LSD::ModelDef definition("clips", &world.parameters);
        int drawn = 0;
        std::unique_ptr<LSDTest::TestElement> element(world.Make());
        element->SetModel(new SelfDrawnModel(&definition, models.Make({}), drawn));
        element->SetAttribute(SYS::Symbol::FromCString("IsOutlinedOnRenderNow"), 1.0);
        element->RenderNow(false);
        EXPECT_EQ(drawn, 1);
        // An empty list alone would also fit an element that was never drawn, so the counter above
        // is checked with it.
        EXPECT_TRUE(engine.GetRenderLists().GetOutlineList().empty());

        // Without a camera the entry is handed but cannot be drawn yet.
        LSDTest::TestElement alone(&world.parameters, &world.computations, nullptr);
        alone.SetModel(new SelfDrawnModel(&definition, models.Make({}), drawn));
        alone.SetAttribute(SYS::Symbol::FromCString("IsOutlinedOnRenderNow"), 1.0);
        alone.RenderNow(false);
        EXPECT_EQ(drawn, 2);
        EXPECT_EQ(engine.GetRenderLists().GetOutlineList().size(), 1u);
        // The entry of the second element is still waiting here. It is cleared while that element
        // and its model are alive, because both are destroyed at the end of this scope.
        engine.ResetRenderLists();
        element.reset();
    }
    // Releasing is repeated until no instance is left, so the cleanup doesn't depend on how many
    // times the handler was acquired during the test.
    while (VFX::EffectDefinitionHandler::PeekInstance())
        VFX::EffectDefinitionHandler::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

// An element a script deletes after the frame collected it (a ghost removed
// from its own event callback) leaves every list the frame will draw, and
// the camera's seen list that casts the frame's shadows; drawing the lists
// reached the freed model before.
TEST(ElementModelTest, AnElementDeletedAfterTheCollectionLeavesTheFramesLists)
{
    DPY::NullRenderer* const renderer = new DPY::NullRenderer;
    DPY::Core::GetInstance()->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    VFX::EffectDefinitionHandler::GetInstance();
    {
        Renderer::RenderEngine engine;
        engine.ResetRenderLists();
        LSDTest::ElementWorld world;
        LSD::GetElementEngineServices().renderEngine = &engine;
        LSDTest::ClipModels models;
        LSD::ModelDef definition("clips", &world.parameters);
        std::unique_ptr<LSDTest::TestElement> kept(world.Make());
        kept->SetModel(new LSD::Model(&definition, &world.parameters, models.Make({})));
        // Held by a raw pointer because the test deletes it in the middle of the frame.
        LSDTest::TestElement* const ghost = world.Make();
        ghost->SetModel(new LSD::Model(&definition, &world.parameters, models.Make({})));
        ghost->SetAttribute(SYS::Symbol::FromCString("IsOutlined"), 1.0);
        ghost->SetAttribute(SYS::Symbol::FromCString("IsHighlighted"), 1.0);
        const MDL::Model* const keptModel = kept->GetModel()->GetInstance();

        // Deleting the ghost later removes it from this very list, so the engine keeps referring
        // to it after the visit. The list must therefore stay alive for as long as the frame is in
        // use.
        WLD::ElementList seen{kept.get(), ghost};
        engine.VisitElements(seen);
        // Taken by reference, so the checks after the deletion see the current lists and not a
        // snapshot.
        const Renderer::RenderLists& lists = engine.GetRenderLists();
        // Both elements are opaque, but just the ghost has the outline and highlight attributes,
        // so the counts are 2, 1 and 1.
        ASSERT_EQ(lists.GetOpaqueList().size(), 2u);
        ASSERT_EQ(lists.GetOutlineList().size(), 1u);
        ASSERT_EQ(lists.GetHighlightList().size(), 1u);

        delete ghost;
        // This one must stop the test on failure, since the next line indexes the first entry.
        // Comparing the model there proves that the right entry was removed, not merely that one
        // was.
        ASSERT_EQ(lists.GetOpaqueList().size(), 1u);
        EXPECT_EQ(lists.GetOpaqueList()[0].model, keptModel);
        EXPECT_TRUE(lists.GetOutlineList().empty());
        EXPECT_TRUE(lists.GetHighlightList().empty());
        EXPECT_EQ(seen, WLD::ElementList{kept.get()});

        engine.ResetRenderLists();
        kept.reset();
    }
    while (VFX::EffectDefinitionHandler::PeekInstance())
        VFX::EffectDefinitionHandler::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

} // namespace
