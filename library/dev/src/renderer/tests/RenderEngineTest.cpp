// The frame passes of the render engine: which list is drawn with which
// states, in which order, and the engine's place among the graphic listeners.
#include "library/dev/src/renderer/RenderEngine.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/renderer/TextBillboard.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/renderer/tests/support/EngineTestDisplay.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace {

namespace RS = D3D9::RenderState;
using RendererTest::Drawn;

// Owns the models and effects that the tests hand to the engine as plain pointers, so they must
// stay alive as long as the engine's lists can refer to them. A test fills the lists, calls Render
// and then reads the states that the recording engine noted for each draw.
class RenderEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates the handler before the engine and the effects exist. TearDown releases it last,
        // after both are gone.
        VFX::EffectDefinitionHandler::GetInstance();
        engine = std::make_unique<RendererTest::RecordingEngine>();
        // A fresh engine's lists start with a nonzero initial sky radius and drop to zero at a
        // reset, so this puts every test in the state that follows a frame's reset.
        engine->ResetRenderLists();
        // The far plane of 5000 is also the value that the sky test expects to find untouched
        // after the sky pass.
        camera.SetNearFar(1.0f, 5000.0f);
    }
    void TearDown() override
    {
        // The engine goes first because its lists and its recorded draws can still point at the
        // models and effects destroyed below.
        engine.reset();
        models.clear();
        effects.clear();
        // The handler counts its users, so one release may not be enough. The loop runs until no
        // instance is left and the next test starts with a new one.
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
    }

    // A model placed on the z axis, `distance` in front of the camera.
    MDL::Model* Model(const std::string& name, float distance)
    {
        // Each model has its own allocation. The vector may move its pointers when it grows, but
        // the addresses already given to the engine stay valid.
        models.push_back(std::make_unique<MDL::Model>(SYS::Symbol::FromString(name)));
        MDL::Model* const model = models.back().get();
        SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
        matrix.pos = SPM::V3d(0.0f, 0.0f, distance);
        model->SetMatrix(matrix);
        return model;
    }
    VFX::EffectElt* Effect(const std::string& name, float distance)
    {
        effects.push_back(std::make_unique<VFX::EffectElt>());
        VFX::EffectElt* const effect = effects.back().get();
        SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
        matrix.pos = SPM::V3d(0.0f, 0.0f, distance);
        effect->Init(nullptr, &matrix);
        // Gives the recording a name to report for this effect, keyed by its address, so that
        // DrawnNames can list effects and models together.
        engine->effectNames[effect] = name;
        return effect;
    }
    void Render()
    {
        // Only the recording is emptied, so `drawn` holds a single scene. The render lists keep
        // their entries, and a test that renders several cases must call ResetRenderLists between
        // them.
        engine->drawn.clear();
        engine->RenderScene(camera, engine->GetCurrentEnvironment());
    }
    std::vector<std::string> DrawnNames() const
    {
        std::vector<std::string> names;
        for (const Drawn& d : engine->drawn)
            names.push_back(d.name);
        return names;
    }

    // Starts without shader support; a test that needs it calls SetShaders(true). As the first
    // member it is destroyed last, after the engine that uses it.
    RendererTest::EngineTestDisplay display{false};
    // Captures from before SetUp builds the engine and is never cleared by a test, so the counts
    // below cover the whole life of the engine.
    TST::LogCapture log;
    std::unique_ptr<RendererTest::RecordingEngine> engine;
    std::vector<std::unique_ptr<MDL::Model>> models;
    std::vector<std::unique_ptr<VFX::EffectElt>> effects;
    SPM::CameraNode camera;
};

TEST_F(RenderEngineTest, HighlightedModelTakesTheEnvironmentColourAndDrawsAdditively)
{
    // Must come before the model is added: the list entry takes the highlight colour at that
    // moment, and the red passed with the model is dropped.
    engine->GetCurrentEnvironment().SetHighlightColor(0xFF20C040u);
    engine->AddToRenderList(4, Model("Lamp", 10.0f), 0xFFFF0000u);
    Render();
    ASSERT_EQ(engine->drawn.size(), 1u);
    const Drawn& d = engine->drawn[0];
    EXPECT_EQ(d.color, 0xFF20C040u);
    EXPECT_EQ(d.sourceBlend, D3D9::BlendFactor::SRCALPHA);
    EXPECT_EQ(d.destinationBlend, D3D9::BlendFactor::ONE);
    // An additive draw only brightens what is behind it, so it must not write depth and hide what
    // is drawn later.
    EXPECT_FALSE(d.depthWrite);
}

TEST_F(RenderEngineTest, GradualModelsAndEffectsMergeBackToFrontWithTheEffectFirstAtOneDistance)
{
    // Layers 2 and 8 both feed the gradual list. The models go in as Near, Tie, Far, so insertion
    // order alone cannot give the expected result.
    engine->AddToRenderList(2, Model("Near", 10.0f), 0xFFFFFFFFu);
    engine->AddToRenderList(8, Model("Tie", 50.0f), 0xFFFFFFFFu);
    engine->AddToRenderList(2, Model("Far", 90.0f), 0xFFFFFFFFu);
    engine->AddEffectToRender(Effect("fx-tie", 50.0f));
    engine->AddEffectToRender(Effect("fx-far", 95.0f));
    // The two tests that check distance order make this call between filling the lists and drawing
    // them.
    engine->CollectVisibleElements(camera);
    Render();
    // By squared distance the order is fx-far 9025, Far 8100, the pair at 2500, then Near 100. At
    // the shared distance of 50 the effect is drawn before the model.
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"fx-far", "Far", "fx-tie", "Tie", "Near"}));
    for (const Drawn& d : engine->drawn) {
        SCOPED_TRACE(d.name);
        EXPECT_FALSE(d.depthWrite);
        EXPECT_EQ(d.alphaReference, 0u);
        EXPECT_EQ(d.destinationBlend, D3D9::BlendFactor::INVSRCALPHA);
    }
}

TEST_F(RenderEngineTest, GradualModelsAreLitAndFoggedEffectsAreNot)
{
    Renderer::Environment& environment = engine->GetCurrentEnvironment();
    environment.SetFogEnabled(true);
    environment.SetFogColor(0xFF112233u);
    struct Row
    {
        bool models;
        bool effects;
    };
    // Each row fills the lists with one kind only, so its states cannot be left over from the
    // other kind. Two entries per row show that the states also hold after the first draw.
    for (const Row row : {Row{true, false}, Row{false, true}}) {
        SCOPED_TRACE(row.models ? "models only" : "effects only");
        // Render does not empty the lists, so without this the models of the first row would be
        // drawn again in the second.
        engine->ResetRenderLists();
        if (row.models) {
            engine->AddToRenderList(2, Model("A", 10.0f), 0xFFFFFFFFu);
            engine->AddToRenderList(2, Model("B", 30.0f), 0xFFFFFFFFu);
        } else {
            engine->AddEffectToRender(Effect("fx-a", 10.0f));
            engine->AddEffectToRender(Effect("fx-b", 30.0f));
        }
        engine->CollectVisibleElements(camera);
        Render();
        EXPECT_EQ(DrawnNames(), row.models ? (std::vector<std::string>{"B", "A"})
                                           : (std::vector<std::string>{"fx-b", "fx-a"}));
        for (const Drawn& d : engine->drawn) {
            EXPECT_EQ(d.lighting, row.models);
            EXPECT_EQ(d.fogMode, row.models ? D3D9::Fog::LINEAR : D3D9::Fog::NONE);
            // For effects the fog is not only switched off, its colour is also black instead of
            // the environment's.
            EXPECT_EQ(d.fogColor, row.models ? 0xFF112233u : 0xFF000000u);
        }
    }
}

TEST_F(RenderEngineTest, OutlineWithoutShadersDrawsFourShiftedCopies)
{
    // The expected numbers below follow from this 800x600 viewport and from the default outline
    // radius of 2, which this test leaves unchanged.
    display.Driver().SetViewport(SPM::Rectangle<int, int>(0, 0, 800, 600));
    display.Driver().viewports.clear();
    engine->AddToRenderList(5, Model("Hero", 10.0f), 0xFF00FF00u);
    Render();
    ASSERT_EQ(engine->drawn.size(), 4u);
    // With radius 2 the centred origin would be (2, 2). The four copies are shifted from it by 2
    // pixels to the right, down, left and up.
    const int origins[4][2] = {{4, 2}, {2, 4}, {0, 2}, {2, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Drawn& d = engine->drawn[i];
        EXPECT_EQ(d.viewport.x, origins[i][0]);
        EXPECT_EQ(d.viewport.y, origins[i][1]);
        // The viewport shrinks by twice the radius, 800 - 4 = 796 and 600 - 4 = 596, so that every
        // shifted copy still fits inside the original one.
        EXPECT_EQ(d.viewport.width, 796);
        EXPECT_EQ(d.viewport.height, 596);
        EXPECT_EQ(d.color, 0xFF00FF00u);
        EXPECT_EQ(d.depthBias, 4); // 400 / 10²
        EXPECT_EQ(d.cull, D3D9::Cull::CCW);
        EXPECT_EQ(d.alphaReference, 0u);
    }
    // The pass must give the full viewport back, or whatever follows would be drawn into the last
    // shifted one.
    const SPM::Rectangle<int, int> after = display.Driver().GetViewport();
    EXPECT_EQ(after.width, 800);
    EXPECT_EQ(after.height, 600);
    // One projection serves all four copies, and a second call puts the camera's own back.
    ASSERT_EQ(display.Driver().projections.size(), 2u);
    const SPM::Mtx4x4 original = camera.GetProjectionMatrix();
    // The scale makes up for the smaller viewport: 1 + 4/796 equals 800/796, so a copy covers as
    // many pixels as the model does at 800 wide. Without it the copies would be smaller than the
    // model and the outline uneven.
    EXPECT_FLOAT_EQ(display.Driver().projections[0](0, 0), original(0, 0) * (1.0f + 4.0f / 796.0f));
    EXPECT_FLOAT_EQ(display.Driver().projections[0](1, 1), original(1, 1) * (1.0f + 4.0f / 596.0f));
    EXPECT_FLOAT_EQ(display.Driver().projections[1](0, 0), original(0, 0));
}

TEST_F(RenderEngineTest, OutlineWithoutShadersSkipsRadiiThatLeaveNoViewport)
{
    struct Row
    {
        int32_t radius;
        int width;
        int height;
    };
    // The first radius is negative. The other two leave nothing to draw into: 4 - 2*2 = 0 in width
    // and 3 - 2*2 = -1 in height.
    for (const Row row : {Row{-1, 800, 600}, Row{2, 4, 600}, Row{2, 800, 3}}) {
        // Packs the row into one number for the failure message; the three rows give -1400, 20640
        // and 28003.
        SCOPED_TRACE(row.radius * 10000 + row.width * 10 + row.height);
        engine->ResetRenderLists();
        engine->SetOutlineRadius(row.radius);
        // The setter keeps even a negative radius as given. It is the drawing that skips the
        // outline.
        EXPECT_EQ(engine->GetOutlineRadius(), row.radius);
        display.Driver().SetViewport(SPM::Rectangle<int, int>(0, 0, row.width, row.height));
        engine->AddToRenderList(5, Model("Hero", 10.0f), 0xFF00FF00u);
        Render();
        EXPECT_TRUE(engine->drawn.empty());
    }
}

TEST_F(RenderEngineTest, OutlineWithShadersDrawsThroughTheOutlineEffect)
{
    // Shader support and the effect must be in place before Initialize, which is where the engine
    // fetches its outline effect.
    display.SetShaders(true);
    display.AddEffect("Outline");
    engine->Initialize(800, 600);
    ASSERT_NE(engine->GetOutlineEffect(), nullptr);
    engine->SetOutlineRadius(3);
    engine->AddToRenderList(5, Model("Hero", 10.0f), 0xFF00FF00u);
    Render();
    // One draw replaces the four shifted copies, because the radius now reaches the shader as a
    // constant.
    ASSERT_EQ(engine->drawn.size(), 1u);
    EXPECT_EQ(engine->drawn[0].overrideEffect, engine->GetOutlineEffect());
    EXPECT_EQ(engine->drawn[0].outline, 3.0f);
    EXPECT_EQ(engine->drawn[0].color, 0xFF00FF00u);
    DPY::ShaderConstants* constants = nullptr;
    // The override must be gone after the pass, otherwise later models would be drawn through the
    // outline effect too.
    EXPECT_EQ(display.renderer->GetShadingEffectHandler()->GetOverrideEffect(constants), nullptr);
    // The constant lives in shared storage that outlasts the pass, so the radius of 3 has to be
    // set back to zero there.
    EXPECT_EQ(DPY::DPY_ShaderGlobalConstantStorage::PeekInstance()->GetData(
                  DPY::DPY_ShaderGlobalConstantStorage::eOutline)[0],
              0.0f);
}

TEST_F(RenderEngineTest, SkyDrawsOpaqueLayersFirstThenTheRestWithoutDepthWrites)
{
    // The dome is added first but has the higher layer, so the expected order comes from the
    // layers and not from the calls.
    engine->AddToSkyList(Model("Dome", 0.0f), 0xFF0000FFu, 2);
    engine->AddToSkyList(Model("Ground", 0.0f), 0xFFFFFFFFu, 0);
    Render();
    ASSERT_EQ(engine->drawn.size(), 2u);
    EXPECT_EQ(engine->drawn[0].name, "Ground");
    EXPECT_TRUE(engine->drawn[0].depthWrite);
    // Layer 0 is treated as opaque, with depth writes and an alpha reference of 128. Layer 2 keeps
    // the alpha test on but lowers the reference to 0 and writes no depth.
    EXPECT_EQ(engine->drawn[0].alphaReference, 128u);
    EXPECT_EQ(engine->drawn[1].name, "Dome");
    EXPECT_FALSE(engine->drawn[1].depthWrite);
    EXPECT_EQ(engine->drawn[1].alphaReference, 0u);
    EXPECT_TRUE(engine->drawn[1].alphaTest);
    EXPECT_EQ(engine->drawn[1].color, 0xFF0000FFu);
    // The sky pass ties its far plane to the sky radius instead of using the scene's far plane.
    for (const Drawn& d : engine->drawn)
        EXPECT_EQ(d.cameraFar, 2.0f * engine->GetRenderLists().GetSkyRadius());
    // Both are checked because the pass could leave its own camera in the driver or change the far
    // plane of the caller's camera.
    EXPECT_EQ(display.Driver().GetCamera(), &camera);
    EXPECT_EQ(camera.GetFar(), 5000.0f);
}

TEST_F(RenderEngineTest, MaskDrawsTwiceTheSecondTimeWithoutDepthWrites)
{
    engine->AddToRenderList(0, Model("Wall", 10.0f), 0xFF808080u);
    engine->AddToRenderList(1, Model("Fence", 10.0f), 0xFFFFFFFFu);
    // Read before the frame, so the check at the end compares with the states found and not with
    // assumed defaults.
    const uint32_t depthWrites = display.Driver().GetRenderState(RS::ZWRITEENABLE);
    const uint32_t alphaReference = display.Driver().GetRenderState(RS::ALPHAREF);
    Render();
    ASSERT_EQ(DrawnNames(), (std::vector<std::string>{"Wall", "Fence", "Fence"}));
    EXPECT_EQ(engine->drawn[0].color, 0xFF808080u);
    // The first pass draws the solid parts at reference 128 and fills the depth buffer. The
    // second, at reference 0, adds the faint edges, which must not write depth or they would hide
    // what lies behind them.
    EXPECT_TRUE(engine->drawn[1].depthWrite);
    EXPECT_EQ(engine->drawn[1].alphaReference, 128u);
    EXPECT_FALSE(engine->drawn[2].depthWrite);
    EXPECT_EQ(engine->drawn[2].alphaReference, 0u);
    // The depth writes and alpha reference changed by the pass are back.
    EXPECT_EQ(display.Driver().GetRenderState(RS::ZWRITEENABLE), depthWrites);
    EXPECT_EQ(display.Driver().GetRenderState(RS::ALPHAREF), alphaReference);
}

TEST_F(RenderEngineTest, BloomAskedForWithoutShadersStaysOff)
{
    DPY::GraphicConfiguration& configuration = DPY::Core::GetInstance()->GetGraphicConfiguration();
    // The reference taken by GetInstance is given back at once, while `configuration` is still
    // used below. That relies on Core staying alive through another reference.
    DPY::Core::ReleaseInstance();
    configuration.SetBloom(true);
    configuration.SetDepthShadows(false);
    engine->OnGraphicConfigurationChanged(configuration);
    // Reports what is in effect, not what was asked for: the configuration requests bloom, but the
    // display has no shaders yet.
    EXPECT_FALSE(engine->IsBloomEnabled());
    EXPECT_FALSE(engine->IsShadowEngineEnabled());

    display.SetShaders(true);
    // The same configuration is applied again. Only the shader support has changed, so the engine
    // must look it up on each change and not just once.
    engine->OnGraphicConfigurationChanged(configuration);
    EXPECT_TRUE(engine->IsBloomEnabled());
    // One message per configuration change, so the engine initialises its picking again each time.
    EXPECT_EQ(log.Count("Initializing PickingEngine", "INFO", "Quarrow.Renderer"), 2);
}

TEST_F(RenderEngineTest, ApplyingAnEnvironmentKeepsBloomValuesInTheirLimitsAndLightsTheScene)
{
    Renderer::Environment environment;
    environment.SetBloomPower(2.5f);
    environment.SetBloomBlurPassCount(9);
    environment.SetShadowColor(DPY::Colour4{0.1f, 0.2f, 0.3f, 0.4f});
    environment.SetWeatherTexture("Snow");
    environment.SetWeatherDensity(0.5f);
    engine->ApplyEnvironment(environment);
    EXPECT_EQ(engine->GetBloom().GetPower(), 2.5f);
    // Nine passes is still accepted; the loop below shows that ten is not.
    EXPECT_EQ(engine->GetBloom().GetBlurPassCount(), 9u);
    EXPECT_EQ(engine->GetDepthShadowMap().GetShadowColor()[2], 0.3f);
    EXPECT_EQ(engine->GetWeatherEffect().GetTextureName(), "Snow");
    EXPECT_EQ(engine->GetWeatherEffect().GetDensity(), 0.5f);
    EXPECT_TRUE(display.Driver().lighting);
    EXPECT_TRUE(display.Driver().light0);

    // A power that is zero, negative or above 4 is ignored rather than clamped: 4.5 leaves the
    // earlier 2.5 in place and does not become 4.
    for (const float power : {0.0f, 4.5f, -1.0f}) {
        environment.SetBloomPower(power);
        environment.SetBloomBlurPassCount(10);
        environment.SetWeatherTexture("");
        engine->ApplyEnvironment(environment);
        EXPECT_EQ(engine->GetBloom().GetPower(), 2.5f) << power;
        EXPECT_EQ(engine->GetBloom().GetBlurPassCount(), 9u);
        EXPECT_EQ(engine->GetWeatherEffect().GetTextureName(), "Snow");
    }
    // Exactly 4 is accepted, although the environment still carries the refused count of 10
    // passes. The two values are checked independently.
    environment.SetBloomPower(4.0f);
    engine->ApplyEnvironment(environment);
    EXPECT_EQ(engine->GetBloom().GetPower(), 4.0f);
}

TEST_F(RenderEngineTest, ALevelsSkyColourClearsTheFrameUntilALevelWithoutOneGivesTheBackgroundBack)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    ASSERT_NE(renderer, nullptr);
    // This black is the background that the engine has to remember while a sky colour is in use.
    renderer->SetClearColor(0xFF000000u);
    Renderer::Environment city;
    city.SetSkyColor(0xFF78AAE6u);
    engine->ApplyEnvironment(city);
    EXPECT_EQ(renderer->GetClearColor(), 0xFF78AAE6u);
    // Every frame applies it again: the background stays the one it replaced.
    city.SetSkyColor(0xFF102030u);
    engine->ApplyEnvironment(city);
    EXPECT_EQ(renderer->GetClearColor(), 0xFF102030u);
    Renderer::Environment menu;
    engine->ApplyEnvironment(menu);
    // Black comes back, not the first sky colour 0xFF78AAE6, which would appear if the second
    // application had saved the clear colour again.
    EXPECT_EQ(renderer->GetClearColor(), 0xFF000000u);
    // Without a sky the game's own colour, changed meanwhile, is left alone.
    renderer->SetClearColor(0xFF404040u);
    // The background is given back only on the change from a sky to none. Repeating it here would
    // overwrite the new grey with the old black.
    engine->ApplyEnvironment(menu);
    EXPECT_EQ(renderer->GetClearColor(), 0xFF404040u);
}

TEST_F(RenderEngineTest, EngineListensWithPriorityTwentyUntilDestroyed)
{
    EXPECT_EQ(engine->GetPriority(), 20u);
    DPY::GraphicConfiguration& configuration = DPY::Core::GetInstance()->GetGraphicConfiguration();
    DPY::Core::ReleaseInstance();
    configuration.NotifyListeners();
    EXPECT_EQ(log.Count("PostProcesses Initialized", "INFO", "Quarrow.Renderer"), 1);
    // The engine must leave the listeners when it is destroyed, or the next notification would
    // call a dead object. The count staying at 1 shows that it is no longer reached.
    engine.reset();
    configuration.NotifyListeners();
    EXPECT_EQ(log.Count("PostProcesses Initialized", "INFO", "Quarrow.Renderer"), 1);
}

// Takes its model into the engine's lists at its own layer.
class Shown : public WLD::AbstractTreeElement
{
public:
    Shown(Renderer::RenderEngine& engine, MDL::Model* model) : engine(engine), model(model) {}
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    bool AddToRenderLayer(int32_t layer, int32_t color) override
    {
        // The tree passes colours as signed integers and the lists take unsigned ones. The cast
        // keeps the bits, so an opaque white arriving as -1 becomes 0xFFFFFFFF again.
        engine.AddToRenderList(layer, model, uint32_t(color));
        return true;
    }
    Renderer::RenderEngine& engine;
    MDL::Model* model;
    CLN::Sphere sphere{SPM::V3d(0.0f, 0.0f, 10.0f), 1.0f};
};

TEST_F(RenderEngineTest, SceneGraphHooksFillTheListsAndShareThePartition)
{
    engine->SetWorld("");
    // The engine inherits a partition getter from each of the two bases, so the calls name the
    // base they mean. Both must return the same tree.
    EXPECT_EQ(engine->Renderer::EffectManager::GetPartition(), engine->Renderer::SceneGraph::GetPartition());
    EXPECT_NE(engine->Renderer::EffectManager::GetPartition(), nullptr);

    Shown shown(*engine, Model("Statue", 10.0f));
    shown.SetRenderLayer(2);
    // The element skips the partition and reaches the lists through the always visible elements
    // alone.
    engine->GetAlwaysVisibleElements().push_back(&shown);
    engine->CollectVisibleElements(camera);
    ASSERT_EQ(engine->GetRenderLists().GetGradualList().size(), 1u);
    // Collecting uses the elements up, so an owner has to register its element again for every
    // frame.
    EXPECT_TRUE(engine->GetAlwaysVisibleElements().empty());

    engine->AddEffectToRender(Effect("fx", 5.0f));
    engine->ClearEffects();
    EXPECT_TRUE(engine->GetRenderLists().GetFxList().empty());
    engine->ReleaseWorld();
    // The effect side must let go of the tree as well, or it would keep a pointer to a released
    // partition.
    EXPECT_EQ(engine->Renderer::EffectManager::GetPartition(), nullptr);
}

TEST_F(RenderEngineTest, InitializeFetchesTheOutlineEffectAndFramesItsInitialisations)
{
    // SetShaders is not called here: the outline effect is found because it is registered, even on
    // a display without shader support.
    display.AddEffect("Outline");
    engine->Initialize(640, 480);
    EXPECT_NE(engine->GetOutlineEffect(), nullptr);
    EXPECT_EQ(log.Count("Initializing PickingEngine", "INFO", "Quarrow.Renderer"), 1);
    EXPECT_EQ(log.Count("PickingEngine Initialized", "INFO", "Quarrow.Renderer"), 1);
    EXPECT_EQ(log.Count("Initializing PostProcesses 640x480", "INFO", "Quarrow.Renderer"), 1);
    ASSERT_NE(engine->GetPickingColorTarget(), nullptr);
    // The picking target takes its width from the size given to Initialize.
    EXPECT_EQ(engine->GetPickingColorTarget()->GetWidth(), 640u);
}

TEST_F(RenderEngineTest, PostProcessPassEmptiesTheShadowStageThenDrawsAndEmptiesTheBillboards)
{
    DPY::AbstractTexture* const texture = display.renderer->GetTextureHandler().GetCheckerTexture();
    // The texture is put on stage 5 in two places, the effect handler's own table and the driver.
    // The pass has to clear both, or the two would disagree about what is bound.
    display.renderer->GetShadingEffectHandler()->SetStageTexture(5, texture);
    display.Driver().SetTexture(5, texture);
    Renderer::TextBillboard billboard;
    engine->AddTextBillboard(&billboard);
    engine->RenderPostProcesses(camera);
    EXPECT_EQ(display.renderer->GetShadingEffectHandler()->GetStageTexture(5), nullptr);
    EXPECT_EQ(display.Driver().GetStageTexture(5), nullptr);
    // The engine was given the address of a local billboard, so it must not keep it beyond the
    // pass. A billboard that should stay visible is added again each frame.
    EXPECT_TRUE(engine->GetTextBillboards().empty());
}

} // namespace
