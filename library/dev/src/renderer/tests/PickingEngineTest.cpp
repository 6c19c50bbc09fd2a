// Picking: candidates along the pointer's ray, their greys, the square the
// pass is limited to and the read-back that names the pointed element.
#include "library/dev/src/renderer/PickingEngine.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/renderer/tests/support/EngineTestDisplay.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace {

// A sphere on the camera's axis that takes its model into the engine's
// lists, or refuses the picking layer.
class Target : public WLD::AbstractTreeElement
{
public:
    // Places a sphere of radius 1 at the given depth, so targets on the same axis differ only in
    // distance. The engine is kept by reference and must outlive the target.
    Target(Renderer::RenderEngine& engine, float distance, bool refuses)
        : engine(engine), sphere(SPM::V3d(0.0f, 0.0f, distance), 1.0f),
          model(SYS::Symbol::FromString("Target")), refuses(refuses)
    {
    }
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    bool AddToRenderLayer(int32_t layer, int32_t color) override
    {
        // A refusal leaves the render list untouched, and the false result tells the engine not to
        // count this element.
        if (refuses)
            return false;
        // The colour is the grey chosen by the engine. It arrives signed, so 0xFF010101 is a
        // negative number here, and the cast restores the same bits for the list entry.
        engine.AddToRenderList(layer, &model, uint32_t(color));
        return true;
    }

    Renderer::RenderEngine& engine;
    CLN::Sphere sphere;
    MDL::Model model;
    bool refuses;
};

// A flat rectangle over itself, counting its draws.
class Patch : public GUI::Widget
{
public:
    // Takes its minimum size whatever width or height is offered, so the test decides the patch's
    // size through SetMinimumSize.
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override
    {
        ++draws;
        DrawColouredRectangle(GetCurrentColor(), GetGlobalRect());
    }
    const char* GetLuaClassName() const override { return "Patch"; }
    int draws = 0;
};

class PickingEngineTest : public ::testing::Test
{
protected:
    // The engine is created after the effect handler and torn down before it. Screen, picking
    // targets and camera viewport share 800 by 600, so pointer coordinates mean the same thing to
    // each of them.
    void SetUp() override
    {
        VFX::EffectDefinitionHandler::GetInstance();
        engine = std::make_unique<RendererTest::RecordingEngine>();
        engine->SetWorld("");
        engine->InitPickingEngine(800, 600);
        camera.SetViewportSize(800.0f, 600.0f);
        camera.SetNearFar(1.0f, 20000.0f);
    }
    void TearDown() override
    {
        // The targets go first because they hold a reference to the engine, and the effect handler
        // goes last.
        targets.clear();
        engine.reset();
        // One release may not be enough when several users have taken the instance, so it repeats
        // until none is left for the next test.
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
    }

    Target* AddTarget(float distance, bool refuses = false)
    {
        // The engine is given a reference to the element. Holding it through a unique_ptr keeps
        // its address fixed when the vector grows. Positions in targets follow the order of
        // adding, not the distance.
        targets.push_back(std::make_unique<Target>(*engine, distance, refuses));
        engine->AddElement(*targets.back());
        return targets.back().get();
    }
    // The pointer is stored by a picking begun a frame earlier.
    void StorePointer(float x, float y)
    {
        // Reading the result closes the pass that BeginPicking opened, and the pointer stays
        // stored for the next Collect. When the pointer is outside, BeginPicking refuses and the
        // read still runs, so it has to cope with no open pass.
        engine->BeginPicking(x, y, 800.0f, 600.0f, false);
        engine->ReadPickingResult();
    }
    void Collect()
    {
        // Without the reset, entries from an earlier Collect would stay in the picking list and be
        // counted again.
        engine->ResetRenderLists();
        engine->CollectPickables(engine->Renderer::SceneGraph::GetPartition(), camera);
    }
    // Returns the greys in the order of the picking list, so tests can check order and index
    // together.
    std::vector<uint32_t> PickingColors()
    {
        std::vector<uint32_t> colors;
        for (const Renderer::RenderEntry& entry : engine->GetRenderLists().GetPickingList())
            colors.push_back(entry.color);
        return colors;
    }

    // The order of declaration matters: the display is built before the engine and destroyed after
    // it, and the log exists before SetUp, so it also hears the first initialisation.
    RendererTest::EngineTestDisplay display{false};
    TST::LogCapture log;
    std::unique_ptr<RendererTest::RecordingEngine> engine;
    std::vector<std::unique_ptr<Target>> targets;
    SPM::CameraNode camera;
};

TEST_F(PickingEngineTest, EachInitialisationIsLoggedAndBuildsBothTargets)
{
    // Taken after SetUp has already initialised once, so an equal count later shows that the
    // second call replaces targets and does not add more.
    const std::size_t made = display.renderer->targets.size();
    engine->InitPickingEngine(1024, 768);
    // One message comes from SetUp and one from the call above.
    EXPECT_EQ(log.Count("Initializing PickingEngine", "INFO", "Quarrow.Renderer"), 2);
    EXPECT_EQ(log.Count("PickingEngine Initialized", "INFO", "Quarrow.Renderer"), 2);
    DPY::AbstractRenderTarget* const colour = engine->GetPickingColorTarget();
    DPY::AbstractRenderTarget* const depth = engine->GetPickingDepthTarget();
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);
    // The second initialisation builds again what the first made.
    EXPECT_EQ(display.renderer->targets.size(), made);
    EXPECT_EQ(colour->GetType(), 1u);
    EXPECT_EQ(colour->GetFormat(), 1u);
    EXPECT_EQ(depth->GetType(), 3u);
    EXPECT_EQ(depth->GetFormat(), 8u);
    EXPECT_EQ(colour->GetWidth(), 1024u);
    EXPECT_EQ(depth->GetHeight(), 768u);
}

TEST_F(PickingEngineTest, RefusedElementsTakeNoIndexAndNearerElementsComeFirst)
{
    // Added far to near, with a refusing element between. The one at 100 gets index 0 and grey
    // 0xFF000000, the one at 300 gets index 1 and 0xFF010101. Had the refused one used up an
    // index, the last grey would be 0xFF020202.
    AddTarget(300.0f);
    AddTarget(200.0f, true);
    AddTarget(100.0f);
    StorePointer(400.0f, 300.0f);
    Collect();
    ASSERT_EQ(engine->GetCandidates().size(), 2u);
    EXPECT_EQ(engine->GetCandidates().begin()->second, targets[2].get());
    EXPECT_EQ(PickingColors(), (std::vector<uint32_t>{0xFF000000u, 0xFF010101u}));
}

TEST_F(PickingEngineTest, CandidatesBeyond256RepeatTheGreysWithAWarning)
{
    // Spheres of radius 1 stand 4 apart, from 100 to 1124, so they do not overlap and stay well
    // inside the far plane of 20000. Since they are added near to far, the loop counter equals the
    // candidate index.
    for (int i = 0; i < 257; ++i)
        AddTarget(100.0f + 4.0f * float(i));
    StorePointer(400.0f, 300.0f);
    Collect();
    const std::vector<uint32_t> colors = PickingColors();
    ASSERT_EQ(colors.size(), 257u);
    // Index 255 is the clear colour: it can never be picked.
    EXPECT_EQ(colors[255], 0xFFFFFFFFu);
    // Only the low eight bits of the index make the grey, so index 256 wraps to 0 and shares the
    // colour of the nearest element.
    EXPECT_EQ(colors[256], 0xFF000000u);
    EXPECT_EQ(log.Count("Picking will not render all objects, more than 256 pickable elts under mouse", "WARN",
                        "Quarrow.Renderer"),
              1);
    // White would decode to index 255, which does exist here as the target at 1120. It must still
    // give no element, because an empty pixel reads the same.
    display.renderer->pixel = 0xFFFFFFFFu;
    ASSERT_TRUE(engine->BeginPicking(400.0f, 300.0f, 800.0f, 600.0f, false));
    engine->ReadPickingResult();
    EXPECT_EQ(engine->GetPickedElement(), nullptr);
}

TEST_F(PickingEngineTest, PointerOnOrPastAnEdgeCountsAsOutside)
{
    AddTarget(100.0f);
    // Left, top, right and bottom edge, then a negative position. A pointer counts as inside only
    // when it is strictly between 0 and 800 across and 0 and 600 down.
    const float pointers[][2] = {{0.0f, 300.0f}, {400.0f, 0.0f}, {800.0f, 300.0f}, {400.0f, 600.0f}, {-1.0f, 10.0f}};
    for (const auto& pointer : pointers) {
        // Folds both coordinates into one number for the trace: 400 and 600 show as 400600.
        SCOPED_TRACE(pointer[0] * 1000 + pointer[1]);
        StorePointer(pointer[0], pointer[1]);
        Collect();
        EXPECT_TRUE(engine->GetCandidates().empty());
        // The pass is refused before it begins, so there is no result to read afterwards.
        EXPECT_FALSE(engine->BeginPicking(pointer[0], pointer[1], 800.0f, 600.0f, false));
    }
}

TEST_F(PickingEngineTest, TheSquareAroundThePointerStaysInsideTheTarget)
{
    AddTarget(100.0f);
    struct Row
    {
        float x, y;
        int x0, y0, width, height;
    };
    // The corner lies 3 before the pointer, cut to a whole number and held at 0, and the side is 6
    // unless the target ends sooner. For x 798 the corner is 795 and only 5 columns remain up to
    // 800. For y 599.5 it is 596 and 4 rows remain up to 600.
    const Row rows[] = {
        {2.5f, 2.5f, 0, 0, 6, 6},
        {798.0f, 300.0f, 795, 297, 5, 6},
        {400.0f, 599.5f, 397, 596, 6, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        // Candidates are collected at the centre, where the target is, while the square follows
        // the pointer passed to BeginPicking below. The two need not match.
        StorePointer(400.0f, 300.0f);
        Collect();
        // Drops the rectangles recorded by the pass inside StorePointer, so the single entry
        // checked next belongs to this row.
        display.Driver().scissors.clear();
        ASSERT_TRUE(engine->BeginPicking(row.x, row.y, 800.0f, 600.0f, false));
        ASSERT_EQ(display.Driver().scissors.size(), 1u);
        const SPM::Rectangle<int, int>& square = display.Driver().scissors[0];
        EXPECT_EQ(square.x, row.x0);
        EXPECT_EQ(square.y, row.y0);
        EXPECT_EQ(square.width, row.width);
        EXPECT_EQ(square.height, row.height);
        engine->ReadPickingResult();
        // Reading the result also turns the scissor test off, or later drawing would stay limited
        // to the square.
        EXPECT_FALSE(display.Driver().scissorOn);
    }
}

TEST_F(PickingEngineTest, APointerPastASmallerTargetGivesAnEmptySquareNeverANegativeOne)
{
    AddTarget(100.0f);
    // The target is now smaller than the screen. The pointer at 400, 300 is inside the screen, so
    // picking starts, but the corner 397, 297 lies past 100. The remaining width would be 100 -
    // 397 = -297 and must be held at 0.
    engine->InitPickingEngine(100, 100);
    StorePointer(400.0f, 300.0f);
    Collect();
    display.Driver().scissors.clear();
    ASSERT_TRUE(engine->BeginPicking(400.0f, 300.0f, 800.0f, 600.0f, false));
    ASSERT_EQ(display.Driver().scissors.size(), 1u);
    EXPECT_EQ(display.Driver().scissors[0].width, 0);
    EXPECT_EQ(display.Driver().scissors[0].height, 0);
    engine->ReadPickingResult();
}

TEST_F(PickingEngineTest, ThePixelUnderTheCurrentPointerNamesTheElement)
{
    AddTarget(100.0f);
    AddTarget(200.0f);
    // Nothing stored yet: the first frame has no candidates.
    Collect();
    EXPECT_TRUE(engine->GetCandidates().empty());
    StorePointer(400.0f, 300.0f);
    Collect();
    ASSERT_EQ(engine->GetCandidates().size(), 2u);

    struct Row
    {
        uint32_t pixel;
        int picked; // -1: none
    };
    // The grey's low byte is the candidate index: 1 names the target at 200, 0 the one at 100.
    // White is the clear colour, and 5 is past the two candidates, so both give none.
    for (const Row row : {Row{0xFF010101u, 1}, Row{0xFF000000u, 0}, Row{0xFFFFFFFFu, -1}, Row{0xFF050505u, -1}}) {
        SCOPED_TRACE(row.pixel);
        // Reading a result leaves at most one candidate, so the full list has to be collected
        // again for each row.
        StorePointer(400.0f, 300.0f);
        Collect();
        display.renderer->pixel = row.pixel;
        // The pointer has moved since the candidates were collected at 400, 300. The read-back
        // must use the new position, cut to whole pixels: 410.7, 305.2 becomes 410, 305.
        ASSERT_TRUE(engine->BeginPicking(410.7f, 305.2f, 800.0f, 600.0f, false));
        EXPECT_TRUE(engine->IsPickingRendered());
        engine->ReadPickingResult();
        EXPECT_EQ(engine->GetPickedElement(), row.picked < 0 ? nullptr : targets[row.picked].get());
        EXPECT_LE(engine->GetCandidates().size(), 1u);
        auto& readAt = static_cast<RendererTest::ScriptedTarget*>(engine->GetPickingColorTarget())->readAt;
        ASSERT_FALSE(readAt.empty());
        EXPECT_EQ(readAt.back(), std::make_pair(410, 305));
    }
    engine->ClearPickedSet();
    EXPECT_EQ(engine->GetPickedElement(), nullptr);
}

TEST_F(PickingEngineTest, InterfaceRootsDrawInWhiteInsideTheSquareAndHideWhatIsBehind)
{
    // The widgets draw through this shared quad renderer, so it has to exist before the interface
    // pass. It is released at the end of the test, while the display is still alive.
    DPY::Immediate2dQuadRenderer::GetInstance();
    AddTarget(100.0f);
    GUI::Container root;
    root.SetMinimumSize(800, 600);
    Patch* const patch = new Patch;
    patch->SetMinimumSize(800, 600);
    root.Insert(patch);
    engine->AddInterfaceRoot(&root);
    // Adding the same root twice must keep one entry, or the patch would be drawn twice in a pass.
    engine->AddInterfaceRoot(&root);
    EXPECT_EQ(engine->GetInterfaceRoots().size(), 1u);

    StorePointer(400.0f, 300.0f);
    Collect();
    display.Driver().scissors.clear();
    // White is both the interface's colour and the clear colour, so a pointed widget reads as
    // "nothing" although a target lies behind it.
    display.renderer->pixel = 0xFFFFFFFFu;
    ASSERT_TRUE(engine->BeginPicking(400.0f, 300.0f, 800.0f, 600.0f, true));
    EXPECT_EQ(patch->draws, 1);
    // The widgets' clip, then the square of the picking list.
    ASSERT_EQ(display.Driver().scissors.size(), 2u);
    EXPECT_EQ(display.Driver().scissors[0].width, 6);
    EXPECT_EQ(display.Driver().scissors[0].x, 397);
    EXPECT_EQ(display.Driver().GetRenderState(D3D9::RenderState::ALPHAREF), 0u);
    engine->ReadPickingResult();
    EXPECT_EQ(engine->GetPickedElement(), nullptr);

    engine->RemoveInterfaceRoot(&root);
    // Removing a root that is no longer listed has no effect.
    engine->RemoveInterfaceRoot(&root);
    EXPECT_TRUE(engine->GetInterfaceRoots().empty());
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
}

TEST_F(PickingEngineTest, PickingPassDrawsTheListInItsGreysUnlit)
{
    AddTarget(100.0f);
    AddTarget(200.0f);
    StorePointer(400.0f, 300.0f);
    // RenderPicking collects the candidates itself, so this test only empties the lists and does
    // not call Collect.
    engine->ResetRenderLists();
    Renderer::PickingRequest request;
    request.screenWidth = 800.0f;
    request.screenHeight = 600.0f;
    request.x = 400.0f;
    request.y = 300.0f;
    request.camera = &camera;
    request.renderInterface = false;
    // Lighting is switched on beforehand, so unlit draws prove that the pass turns it off, and the
    // check after the pass proves that it is restored.
    display.Driver().SetLightingEnabled(true);
    engine->drawn.clear();
    engine->RenderPicking(request);
    ASSERT_EQ(engine->drawn.size(), 2u);
    EXPECT_EQ(engine->drawn[0].color, 0xFF000000u);
    EXPECT_EQ(engine->drawn[1].color, 0xFF010101u);
    for (const RendererTest::Drawn& d : engine->drawn) {
        EXPECT_FALSE(d.lighting);
        EXPECT_EQ(d.alphaReference, 200u);
        EXPECT_TRUE(d.depthWrite);
        // One override effect replaces the models' own effects, so that what reaches the target is
        // the flat grey and not a shaded surface.
        EXPECT_EQ(d.overrideEffect, engine->GetPickingEffect());
    }
    EXPECT_EQ(display.Driver().GetStageTexture(0), display.renderer->GetTextureHandler().GetCheckerTexture());
    EXPECT_TRUE(display.Driver().lighting);
    EXPECT_TRUE(display.Driver().light0);
    // The picking target stays bound after the pass. ReadPickingResult is what gives the previous
    // target back, so the two calls must stay paired.
    EXPECT_EQ(display.Driver().GetRenderTarget(), engine->GetPickingColorTarget());
    engine->ReadPickingResult();
    EXPECT_NE(display.Driver().GetRenderTarget(), engine->GetPickingColorTarget());

    // Lighting comes back as it was, off too.
    StorePointer(400.0f, 300.0f);
    engine->ResetRenderLists();
    display.Driver().SetLightingEnabled(false);
    engine->RenderPicking(request);
    EXPECT_FALSE(display.Driver().lighting);
    engine->ReadPickingResult();
}

} // namespace
