// What the element asks of its model's instance: custom-event times and the
// extent of its bodies.
#include "lsd/Element.h"

#include <memory>

#include <gtest/gtest.h>

#include "lsd/AbstractModel.h"
#include "mdl/Model.h"
#include "support/ElementFixtures.h"
#include "support/ModelFixtures.h"

namespace {

// A fake model with a mesh-bearing instance a test places.
class MeshModel : public LSDTest::FakeModel
{
public:
    explicit MeshModel(MDL::Model* main) : main(main) {}
    ~MeshModel() override { delete main; }
    MDL::Model* GetInstance() const override { return main; }
    bool HasMesh() const override { return mesh; }

    MDL::Model* main;
    bool mesh = true;
};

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
    model->main->SetMatrix(SPM::Mtx4x3(SPM::V3d(10, -2, 3)));
    element->SetModel(model);
    SPM::V3d min(0, 0, 0);
    SPM::V3d max(0, 0, 0);
    element->ExtendAABB(min, max);
    EXPECT_EQ(min, SPM::V3d(0, -2, 0));
    EXPECT_EQ(max, SPM::V3d(10, 0, 3));

    model->mesh = false;
    SPM::V3d low(0, 0, 0);
    SPM::V3d high(0, 0, 0);
    element->ExtendAABB(low, high);
    EXPECT_EQ(high, SPM::V3d(0, 0, 0));
}

} // namespace
