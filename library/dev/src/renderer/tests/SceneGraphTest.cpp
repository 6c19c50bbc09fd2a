/*
 * Checks how elements reach the render lists and the shadow casters, using a small engine built
 * from the real bases instead of the full render engine. Elements enter through the partition or
 * the always visible list; collecting passes the visible ones to VisitElements, which sends each
 * to its own layer and notes it as a shadow candidate. Candidates that lie within the shadow
 * distance and accept the shadow layer then become casters. The lists share state with the engine:
 * they read its environment for the highlight colour, and their reset also empties its casters.
 * Other tests fill the lists directly to check the layer mapping, the sort orders and the sky
 * radius.
 */
#include "library/dev/src/renderer/SceneGraph.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/renderer/EffectManager.h"
#include "library/dev/src/renderer/EnvironmentHolder.h"
#include "library/dev/src/renderer/RenderLists.h"
#include "library/dev/src/renderer/ShadowEngine.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/renderer/tests/support/RenderTestDisplay.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace {

// Discards the effects it is given, since the tests only look at the partition handed to it.
class RenderingManager : public Renderer::EffectManager
{
public:
    void AddEffectToRender(VFX::EffectElt*) override {}
};

// The bases as the render engine composes them, with its three operations.
class SmallEngine : public Renderer::EnvironmentHolder, public Renderer::ShadowEngine, public Renderer::SceneGraph
{
public:
    void ApplyEnvironment(Renderer::Environment&) override {}
    // Runs when a world is set and when it is released, so the effects never keep the partition of
    // an earlier world. After a release it passes on null.
    void OnPartitionChanged() override { effects.SetPartition(GetPartition()); }
    void VisitElements(WLD::ElementList& elements) override
    {
        // Both switches must be on, the engine's own and the one in the current environment. With
        // either off, no candidate is noted.
        const bool shadowsOn = IsShadowEngineEnabled() && GetCurrentEnvironment().IsShadowEnabled();
        for (WLD::AbstractTreeElement* const element : elements) {
            element->AddToOwnRenderLayer();
            // Each visited element is noted without a look at distance or consent. The collecting
            // step narrows the candidates down to casters afterwards.
            if (shadowsOn)
                GetShadowCandidates().push_back(element);
        }
    }
    void Collect(SPM::CameraNode& camera) { CollectVisibleElements(camera, GetCurrentEnvironment(), *this, lists); }

    RenderingManager effects;
    // The engine passes itself in, so highlighted entries can take the colour of its environment
    // and a reset can empty its casters. The bases are complete before this member is built.
    Renderer::RenderLists lists{*this, *this};
};

// A sphere that records the layers it is asked to enter and takes its own
// model into the lists.
class Ball : public WLD::AbstractTreeElement
{
public:
    Ball(SmallEngine& engine, const SPM::V3d& center, bool acceptsShadow = true)
        : engine(engine), sphere(center, 1.0f), model(SYS::Symbol::FromString("Ball")), acceptsShadow(acceptsShadow)
    {
    }
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    bool AddToRenderLayer(int32_t layer, int32_t color) override
    {
        // Recorded before the refusal below, so a test can tell that the shadow layer was offered
        // even when the ball turned it down.
        layers.push_back(layer);
        // Only the shadow layer can be refused. Returning false without adding the model keeps the
        // ball out of the casters as well as out of the shadow list.
        if (layer == Renderer::SceneGraph::kShadowLayer && !acceptsShadow)
            return false;
        engine.lists.AddToRenderList(layer, &model, uint32_t(color));
        return true;
    }

    SmallEngine& engine;
    CLN::Sphere sphere;
    // The lists keep the address of this model, so the ball must outlive their use of it.
    MDL::Model model;
    bool acceptsShadow;
    std::vector<int32_t> layers;
};

class SceneGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The frame number is global, so a fixed value keeps a test from depending on what ran
        // before it.
        SYS::SetFrameNumber(100);
        VFX::EffectDefinitionHandler::GetInstance();
        // Switching shadows on builds the depth map, which needs its effect.
        display.AddEffect("DepthShadow");
        engine = std::make_unique<SmallEngine>();
    }
    void TearDown() override
    {
        // The balls are locals of the test bodies and are already destroyed here, so the engine
        // they refer to outlives them. The engine itself goes before the effect handler.
        engine.reset();
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
    }

    RendererTest::RenderTestDisplay display{true};
    std::unique_ptr<SmallEngine> engine;
    SPM::CameraNode camera;
};

TEST_F(SceneGraphTest, EachLayerGoesToItsList)
{
    MDL::Model model(SYS::Symbol::FromString("Crate"));
    Renderer::RenderLists& lists = engine->lists;
    struct Row
    {
        int32_t layer;
        // A reference, so the size read after the call shows the new entry; a copy would stay as
        // it was when the table was built.
        const Renderer::RenderList& list;
    };
    // Layers 2 and 8 share the gradual list. Layers 3, 9 and -1 have no list of their own and fall
    // back to the opaque one.
    const Row rows[] = {
        {0, lists.GetOpaqueList()},    {1, lists.GetMaskList()},    {2, lists.GetGradualList()},
        {3, lists.GetOpaqueList()},    {4, lists.GetHighlightList()}, {5, lists.GetOutlineList()},
        {6, lists.GetPickingList()},   {7, lists.GetShadowList()},  {8, lists.GetGradualList()},
        {9, lists.GetOpaqueList()},    {-1, lists.GetOpaqueList()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layer);
        const std::size_t before = row.list.size();
        lists.AddToRenderList(row.layer, &model, 0xFF102030u);
        ASSERT_EQ(row.list.size(), before + 1);
        EXPECT_EQ(row.list.back().model, &model);
    }
    // The four entries come from layers 0, 3, 9 and -1.
    EXPECT_EQ(lists.GetOpaqueList().size(), 4u);
    lists.ResetRenderLists();
    EXPECT_TRUE(lists.GetOpaqueList().empty());
    EXPECT_TRUE(lists.GetGradualList().empty());
    EXPECT_TRUE(lists.GetShadowList().empty());
}

TEST_F(SceneGraphTest, HighlightedModelsTakeTheEnvironmentsHighlightColour)
{
    MDL::Model model(SYS::Symbol::FromString("Crate"));
    engine->lists.AddToRenderList(4, &model, 0xFFFF0000u);
    // The red passed in is ignored even when no highlight colour was set: the environment starts
    // with white.
    EXPECT_EQ(engine->lists.GetHighlightList().back().color, 0xFFFFFFFFu);
    engine->GetCurrentEnvironment().SetHighlightColor(0xFF00FF00u);
    engine->lists.AddToRenderList(4, &model, 0xFFFF0000u);
    // The colour is read when the model is added, so it has to be set in the environment
    // beforehand.
    EXPECT_EQ(engine->lists.GetHighlightList().back().color, 0xFF00FF00u);
    // Counter-check: outside the highlight layer the caller's colour is kept.
    engine->lists.AddToRenderList(0, &model, 0xFFFF0000u);
    EXPECT_EQ(engine->lists.GetOpaqueList().back().color, 0xFFFF0000u);
}

TEST_F(SceneGraphTest, AnEmptyWorldNameGivesATreeOverAllOfSpaceHandedToTheEffects)
{
    engine->SetWorld("");
    ASSERT_NE(dynamic_cast<WLD::SpatialBinaryTree*>(engine->GetPartition()), nullptr);
    EXPECT_EQ(engine->effects.GetPartition(), engine->GetPartition());
    Ball near(*engine, SPM::V3d(0, 0, 0));
    // Far outside a normal level, to show that the tree has no outer bound an element could miss.
    Ball far(*engine, SPM::V3d(1e30f, -1e30f, 1e30f));
    TST::LogCapture log;
    engine->AddElement(near);
    engine->AddElement(far);
    EXPECT_TRUE(near.IsInPartition(*engine->GetPartition()));
    EXPECT_TRUE(far.IsInPartition(*engine->GetPartition()));
    // Placing even the far ball must not raise a complaint in the log.
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();
    engine->RemoveElement(far);
    EXPECT_EQ(far.GetCell(), nullptr);
    // Removing an element no cell holds is ignored.
    engine->RemoveElement(far);
    engine->ReleaseWorld();
    EXPECT_EQ(engine->GetPartition(), nullptr);
    EXPECT_EQ(engine->effects.GetPartition(), nullptr);
    // Releasing the world also detaches the elements still inside, so `near` does not hold a cell
    // of a destroyed tree.
    EXPECT_EQ(near.GetCell(), nullptr);
}

TEST_F(SceneGraphTest, AMissingWorldFileLeavesNoPartition)
{
    // A valid world is set first, so the failed load has to remove an existing partition and not
    // merely leave an empty engine as it was.
    engine->SetWorld("");
    TST::LogCapture log;
    engine->SetWorld(display.dir.Join("Levels\\none.wld"));
    EXPECT_EQ(engine->GetPartition(), nullptr);
    EXPECT_EQ(engine->effects.GetPartition(), nullptr);
    Ball ball(*engine, SPM::V3d(0, 0, 500));
    // Adding without a partition is allowed and has no effect.
    engine->AddElement(ball);
    engine->GetCurrentEnvironment().SetShadowEnabled(true);
    // Shadows are switched on in both places, so the empty candidates below can only come from the
    // missing partition.
    engine->SetShadowEngineEnabled(true);
    engine->Collect(camera);
    EXPECT_TRUE(engine->GetShadowCandidates().empty());
}

TEST_F(SceneGraphTest, ShadowCastersAreTheCandidatesWithinTheDistanceThatAcceptTheShadowLayer)
{
    engine->SetWorld("");
    engine->SetShadowEngineEnabled(true);
    Renderer::Environment& environment = engine->GetCurrentEnvironment();
    environment.SetShadowEnabled(true);
    environment.SetLightDirection(SPM::V3d(0, -1, 0));
    Ball close(*engine, SPM::V3d(0, 0, 300));
    Ball distant(*engine, SPM::V3d(0, 0, 2000));
    // Near enough to cast in every row, so only its refusal keeps it out of the casters.
    Ball refusing(*engine, SPM::V3d(10, 0, 400), false);
    for (Ball* const ball : {&close, &distant, &refusing})
        engine->AddElement(*ball);

    struct Row
    {
        uint32_t distance;
        std::size_t casters;
    };
    // Distance 0 means no limit, so the balls at 300 and 2000 both cast. At 1000 only the nearer
    // one remains, and 5000 takes in both again.
    for (const Row row : {Row{0, 2}, Row{1000, 1}, Row{5000, 2}}) {
        SCOPED_TRACE(row.distance);
        environment.SetShadowDistance(row.distance);
        // Without the reset the shadow list would still hold the entries of the previous row and
        // the sizes would not match.
        engine->lists.ResetRenderLists();
        engine->Collect(camera);
        // The distance does not affect the candidates: the three balls are noted in each row, and
        // those of earlier rows do not pile up.
        ASSERT_EQ(engine->GetShadowCandidates().size(), 3u);
        EXPECT_EQ(engine->GetShadowCasters().size(), row.casters);
        EXPECT_EQ(engine->lists.GetShadowList().size(), row.casters);
        EXPECT_EQ(engine->GetShadowCasters().front(), &close);
    }
    EXPECT_EQ(refusing.layers.back(), Renderer::SceneGraph::kShadowLayer);
    // The reset empties the casters with the lists.
    engine->lists.ResetRenderLists();
    EXPECT_TRUE(engine->GetShadowCasters().empty());
    // Shadows off in the environment: no candidates, no casters.
    environment.SetShadowEnabled(false);
    engine->Collect(camera);
    EXPECT_TRUE(engine->GetShadowCandidates().empty());
    EXPECT_TRUE(engine->GetShadowCasters().empty());
}

TEST_F(SceneGraphTest, AlwaysVisibleElementsEnterTheirListsOnceAndBecomeCandidates)
{
    engine->SetShadowEngineEnabled(true);
    engine->GetCurrentEnvironment().SetShadowEnabled(true);
    engine->GetCurrentEnvironment().SetShadowDistance(0);
    Ball sky(*engine, SPM::V3d(0, 0, 0));
    sky.SetRenderLayer(2);
    // No world is set in this test, so the element is visited without a partition.
    engine->GetAlwaysVisibleElements().push_back(&sky);
    engine->Collect(camera);
    // One entry in its own layer, then one in the shadow layer. A second 2 would mean that the
    // element was drawn twice.
    EXPECT_EQ(sky.layers, (std::vector<int32_t>{2, Renderer::SceneGraph::kShadowLayer}));
    EXPECT_EQ(engine->lists.GetGradualList().size(), 1u);
    EXPECT_TRUE(engine->GetAlwaysVisibleElements().empty());
    EXPECT_EQ(engine->GetShadowCasters().size(), 1u);
}

TEST_F(SceneGraphTest, BackToFrontKeysRoundSquaredDistancesAndSaturate)
{
    const SPM::V3d eye(0, 0, 0);
    // The squared distances 100.4 and 100.2 both round to 100, so tiny differences in distance do
    // not change the order.
    EXPECT_EQ(Renderer::BackToFrontKey(eye, SPM::V3d(std::sqrt(100.4f), 0, 0)),
              Renderer::BackToFrontKey(eye, SPM::V3d(std::sqrt(100.2f), 0, 0)));
    EXPECT_EQ(Renderer::BackToFrontKey(eye, SPM::V3d(10, 0, 0)), 100);
    // Far beyond any 32-bit integer, and far out in the widest tree.
    EXPECT_EQ(Renderer::BackToFrontKey(eye, SPM::V3d(1e6f, 0, 0)), int64_t(1000000000000));
    // The sum of the squares is about 3.4e76, far above the 9.2e18 that 64 bits can hold, so the
    // key stops at the maximum instead of overflowing into a wrong order.
    EXPECT_EQ(Renderer::BackToFrontKey(eye, SPM::V3d(1.3e38f, 1.3e38f, 0)), std::numeric_limits<int64_t>::max());
    // 1e10 squared is 1e20 and saturates, while 1e9 squared is 1e18 and still fits, so the farther
    // point keeps the larger key.
    EXPECT_GT(Renderer::BackToFrontKey(eye, SPM::V3d(1e10f, 0, 0)), Renderer::BackToFrontKey(eye, SPM::V3d(1e9f, 0, 0)));
}

TEST_F(SceneGraphTest, TheSortsOrderEachListItsOwnWay)
{
    std::vector<std::unique_ptr<MDL::Model>> models;
    const auto make = [&](const std::string& name, float z) {
        models.emplace_back(std::make_unique<MDL::Model>(SYS::Symbol::FromString(name)));
        SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
        matrix.pos = SPM::V3d(0, 0, z);
        models.back()->GetRootNode().SetLocalMatrix(matrix);
        return models.back().get();
    };
    MDL::Model* const a = make("SortA", 10);
    MDL::Model* const b = make("SortB", 30);
    MDL::Model* const c = make("SortC", 20);
    // Two more instances of SortA, one far and one near, come in far first.
    MDL::Model* const farA = make("SortA", 40);
    MDL::Model* const nearA = make("SortA", 5);
    Renderer::RenderLists& lists = engine->lists;
    // `a` goes in twice to show that the sorts keep duplicates.
    for (MDL::Model* const model : {a, b, c, a}) {
        lists.AddToRenderList(0, model, 0);
        lists.AddToRenderList(2, model, 0);
    }
    lists.AddToRenderList(0, farA, 0);
    lists.AddToRenderList(1, farA, 0);
    lists.AddToRenderList(1, nearA, 0);
    lists.AddToRenderList(0, nearA, 0);
    lists.AddToRenderList(1, a, 0);
    lists.AddToSkyList(a, 0, 3);
    lists.AddToSkyList(b, 0, -1);
    lists.AddToSkyList(c, 0, 1);
    // The eye is at the origin, so the z values given above are the distances.
    lists.SortRenderLists(SPM::V3d(0, 0, 0));

    const auto names = [](const Renderer::RenderList& list) {
        std::string text;
        for (const Renderer::RenderEntry& entry : list)
            text += entry.model->GetName().ToCString() + std::string(" ");
        return text;
    };
    // Larger symbols were made later.
    EXPECT_EQ(names(lists.GetOpaqueList()), "SortC SortB SortA SortA SortA SortA ");
    // Among one model's instances the nearest first: what they hide is
    // rejected by the depth test instead of shaded.
    const auto order = [](const Renderer::RenderList& list) {
        std::vector<MDL::Model*> out;
        for (const Renderer::RenderEntry& entry : list)
            out.push_back(entry.model);
        return out;
    };
    // The names alone cannot tell the instances of SortA apart, so this compares addresses. Their
    // distances run 5, 10, 10, 40, although farA was added before nearA.
    EXPECT_EQ(order(lists.GetOpaqueList()), (std::vector<MDL::Model*>{c, b, nearA, a, a, farA}));
    EXPECT_EQ(order(lists.GetMaskList()), (std::vector<MDL::Model*>{nearA, a, farA}));
    // Here only the distance counts, far to near: 30, 20, then 10 twice. The names play no part.
    EXPECT_EQ(names(lists.GetGradualList()), "SortB SortC SortA SortA ");
    ASSERT_EQ(lists.GetSkyList().size(), 3u);
    // Sky entries run from the lowest layer to the highest, with negative layers first: 3, -1, 1
    // becomes -1, 1, 3.
    EXPECT_EQ(lists.GetSkyList()[0].layer, -1);
    EXPECT_EQ(lists.GetSkyList()[2].layer, 3);
}

TEST_F(SceneGraphTest, TheSkyRadiusHoldsWithinAFrameAndIsZeroAfterTheReset)
{
    MDL::Model model(SYS::Symbol::FromString("Sky"));
    Renderer::RenderLists& lists = engine->lists;
    EXPECT_EQ(lists.GetSkyRadius(), Renderer::RenderLists::kInitialSkyRadius);
    lists.AddToSkyList(&model, 0xFFFFFFFFu, 0);
    lists.AddToSkyList(&model, 0xFFFFFFFFu, 1);
    EXPECT_EQ(lists.GetSkyRadius(), Renderer::RenderLists::kInitialSkyRadius);
    EXPECT_EQ(lists.GetSkyList().size(), 2u);
    lists.ResetRenderLists();
    // The reset does not go back to the initial radius. That value applies only until the first
    // reset.
    EXPECT_EQ(lists.GetSkyRadius(), 0.0f);
    EXPECT_TRUE(lists.GetSkyList().empty());
}

} // namespace
