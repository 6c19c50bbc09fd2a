/*
 * Runs the drawing passes of a 3D frame from render lists that the visible elements fill. Elements
 * are visited and put themselves in their layers, the lists are completed and sorted, and
 * RenderScene then draws opaque models, sky, masks, outlines, highlights and finally translucent
 * models mixed with effects. Post-processes and text billboards follow the scene, and picking
 * draws a list of its own. The passes share the driver's state, so each one changes it in scoped
 * objects or puts it back by hand before the next. The lists hold plain pointers, so whatever is
 * freed during a frame must first be forgotten here.
 */
#include "library/dev/src/renderer/RenderEngine.h"

#include <algorithm>

#include "library/dev/src/cln/Sphere.h"
#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/SpriteRenderer.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/vfx/EffectElt.h"
#include "library/dev/src/wld/AbstractTreeElement.h"

namespace Renderer {

namespace {

const uint32_t kOpaqueWhite = 0xFFFFFFFFu;
const uint32_t kOpaqueBlack = 0xFF000000u;
const uint32_t kSceneAlphaReference = 128;
const uint32_t kPickingAlphaReference = 200;
const uint32_t kShadowMapStage = 5;

// Null when there is no renderer. RenderScene tests the result once, and the private passes it
// calls rely on that test instead of repeating it.
DPY::AbstractDriver* EngineDriver()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return renderer ? renderer->GetDriver() : nullptr;
}

bool EngineShadersUsable()
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return renderer && renderer->GetHardwareCapabilities().CanUseShaders();
}

// A model without a world volume yet is placed by its root node.
SPM::V3d DrawnModelCenter(MDL::Model& model)
{
    if (const CLN::Volume_ABC* const volume = model.GetWorldBoundingVolume())
        return volume->GetCenter();
    return model.GetRootNode().GetWorldMatrix().pos;
}

void WriteOutlineConstant(float radius)
{
    // The radius goes in the first of four floats and the rest are cleared; without a storage or
    // its data, nothing is written.
    if (DPY::DPY_ShaderGlobalConstantStorage* const storage = DPY::DPY_ShaderGlobalConstantStorage::PeekInstance())
        if (float* const data = storage->GetData(DPY::DPY_ShaderGlobalConstantStorage::eOutline)) {
            data[0] = radius;
            data[1] = data[2] = data[3] = 0.0f;
        }
}

void ApplyEnvironmentFog(const Environment& environment)
{
    DPY::Helper::ApplyFog(environment.IsFogEnabled() ? 1 : 0, environment.GetFogColor(), environment.GetFogDensity(),
                          environment.GetFogNearDistance(), environment.GetFogFarDistance());
}

} // namespace

RenderEngine::RenderEngine() : DPY::GraphicConfigurationListener(kListenerPriority)
{
    if (DPY::AbstractDriver* const driver = EngineDriver())
        driver->ReleaseLastFrameTexture();
}

RenderEngine::~RenderEngine() = default;

void RenderEngine::Initialize(uint32_t width, uint32_t height)
{
    GetDefaultEnvironment().LoadFromXML("Levels/Default");
    // The snapshot environment falls back on a copy of the default one, so the default must be
    // loaded first.
    if (!GetSnapshotEnvironment().LoadFromXML("Levels/Snapshot"))
        GetSnapshotEnvironment().CopyFrom(GetDefaultEnvironment());
    InitPickingEngine(width, height);
    InitializePostProcesses(width, height);
    // The effect is looked up until it is found once; a later call tries again only while the
    // pointer is still null.
    if (!outlineEffect)
        if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
            if (DPY::ShadingEffectHandler* const effects = renderer->GetShadingEffectHandler())
                outlineEffect = effects->GetShadingEffect("Outline");
}

void RenderEngine::OnGraphicConfigurationChanged(DPY::GraphicConfiguration& configuration)
{
    // These switches are set before InitializePostProcesses because, without a core, that method
    // builds the effects from their current values. With a core it works them out again from the
    // core's configuration.
    EnableBloom(configuration.UsesBloom());
    EnableMotionBlur(configuration.UsesMotionBlur());
    EnableWeather(configuration.UsesDynamicWeather());
    SetShadowEngineEnabled(configuration.UsesDepthShadows());
    InitPickingEngine(configuration.GetScreenWidth(), configuration.GetScreenHeight());
    InitializePostProcesses(configuration.GetScreenWidth(), configuration.GetScreenHeight());
    // Comes last so that the effects just rebuilt receive the current environment's bloom and
    // weather values.
    ApplyEnvironment(GetCurrentEnvironment());
}

void RenderEngine::ApplyEnvironment(Environment& environment)
{
    ApplyPostProcessEnvironment(environment);
    ApplySkyColour(environment);

    const DPY::Colour4& shadow = environment.GetShadowColor();
    SetShadowColor(shadow.red, shadow.green, shadow.blue, shadow.alpha);

    // Only the light and ambient settings need the driver; the post-process, sky and shadow values
    // above and the shader parameters below are applied without one.
    if (DPY::AbstractDriver* const driver = EngineDriver()) {
        driver->SetLight(0, &environment.GetLight());
        const DPY::Colour4& ambient = environment.GetAmbientColor();
        driver->SetAmbientColour(DPY::PackColorToARGB(ambient.red, ambient.green, ambient.blue, ambient.alpha));
        driver->ApplyAmbientColour();
        driver->SetLightingEnabled(true);
        driver->EnableLight(0, true);
    }

    for (const EnvironmentParameter& parameter : environment.GetShaderParameters())
        parameter.ApplyToEffect();
}

// The frame is cleared with the sky's colour while a level's environment
// gives one; the game's own background colour comes back with a level that
// gives none (the menus).
void RenderEngine::ApplySkyColour(const Environment& environment)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return;
    if (environment.HasSkyColor()) {
        // The game's colour is saved on the first sky only. Going from one sky to another finds
        // the flag set, so the first sky's colour is not mistaken for the background.
        if (!backgroundSaved) {
            background = renderer->GetClearColor();
            backgroundSaved = true;
        }
        renderer->SetClearColor(environment.GetSkyColor());
    } else if (backgroundSaved) {
        // Clearing the flag makes this a single restore: later frames without a sky leave the
        // clear colour alone, and the next sky saves it afresh.
        renderer->SetClearColor(background);
        backgroundSaved = false;
    }
}

void RenderEngine::Update(float dt)
{
    EffectManager::Update(dt);
    EnvironmentHolder::Update(dt);
    if (IsWeatherEnabled())
        GetWeatherEffect().Update(dt);
}

void RenderEngine::VisitElements(WLD::ElementList& elements)
{
    // Candidates are gathered only if both the shadow engine and the current environment allow
    // shadows.
    const bool shadowsOn = IsShadowEngineEnabled() && GetCurrentEnvironment().IsShadowEnabled();
    // The caller's list is remembered, not copied, so that ForgetElement can edit it. It must stay
    // alive until ResetRenderLists clears the pointer.
    visited = &elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        WLD::AbstractTreeElement* const element = elements[i];
        PrefetchAhead(elements, i);
        element->AddToOwnRenderLayer();
        if (shadowsOn)
            GetShadowCandidates().push_back(element);
    }
}

void RenderEngine::ForgetElement(const WLD::AbstractTreeElement* element)
{
    WLD::ElementList& candidates = GetShadowCandidates();
    // Removes every occurrence of the element and keeps the order of the others; an element that
    // is not in the list changes nothing.
    candidates.erase(std::remove(candidates.begin(), candidates.end(), element), candidates.end());
    // The camera's seen list casts this frame's shadows.
    if (visited)
        visited->erase(std::remove(visited->begin(), visited->end(), element), visited->end());
}

void RenderEngine::ClearEffects()
{
    // The render list holds plain pointers to effects, so it is emptied before the manager clears
    // them and no entry is left pointing at an effect that is gone.
    lists.ClearEffectList();
    EffectManager::ClearEffects();
}

void RenderEngine::CollectVisibleElements(SPM::CameraNode& camera)
{
    SceneGraph::CollectVisibleElements(camera, GetCurrentEnvironment(), *this, lists);
    PrepareTextBillboards(camera);
}

void RenderEngine::RenderShadows(SPM::CameraNode& camera, const WLD::ElementList& seen)
{
    ShadowEngine::RenderShadows(camera, seen, GetCurrentEnvironment(), lists.GetShadowList());
}

void RenderEngine::RenderModel(MDL::Model& model)
{
    model.Render();
}

void RenderEngine::RenderEffect(VFX::EffectElt& effect)
{
    effect.Render();
}

void RenderEngine::DrawList(const RenderList& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RenderEntry& entry = list[i];
        PrefetchAhead(list, i);
        // Lives for one turn of the loop, so an entry's colour applies to its own model and not to
        // the next one.
        DPY::Helper::ConstColorStackChange colour(entry.color);
        RenderModel(*entry.model);
    }
}

void RenderEngine::RenderScene(SPM::CameraNode& camera, Environment& environment)
{
    DPY::AbstractDriver* const driver = EngineDriver();
    if (!driver)
        return;
    driver->SetCamera(&camera);
    driver->ApplyCamera();
    driver->SetTexture(0, nullptr);
    ApplyEnvironment(environment);

    // These scoped states last to the end of the method and are the base every list below starts
    // from; a pass that needs another state nests its own change inside.
    DPY::Helper::ConstColorStackChange white(kOpaqueWhite);
    DPY::Helper::CullingStackChange culling(DPY::Helper::CullingStackChange::eCull_Clockwise);
    DPY::Helper::DepthTestStackChange depthTest(true);
    DPY::Helper::DepthWriteStackChange depthWrite(true);
    DPY::Helper::FogStackChange fog(environment.IsFogEnabled() ? 1 : 0, environment.GetFogColor(),
                                    environment.GetFogDensity(), environment.GetFogNearDistance(),
                                    environment.GetFogFarDistance());
    DrawList(lists.GetOpaqueList());

    // Declared after the opaque list is drawn, so blending and the alpha test affect only the
    // passes below.
    DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
    DPY::Helper::AlphaTestStackChange alphaTest(kSceneAlphaReference);
    RenderSkyList(camera);
    RenderMaskList();
    RenderOutlineList(camera);
    RenderHighlightList();
    RenderGradualAndEffects(camera);
}

// The sky lies beyond the scene's far plane: its own far distance covers the
// largest sky model.
void RenderEngine::RenderSkyList(SPM::CameraNode& camera)
{
    const std::vector<SkyEntry>& sky = lists.GetSkyList();
    if (sky.empty())
        return;
    DPY::AbstractDriver* const driver = EngineDriver();
    SPM::CameraNode skyCamera(camera);
    // The far distance is changed on a copy, so the scene's camera keeps its own. With a largest
    // sky radius of 500, the copy sees as far as 1000.
    skyCamera.SetFar(2.0f * lists.GetSkyRadius());
    driver->SetCamera(&skyCamera);
    driver->ApplyCamera();
    {
        DPY::Helper::AlphaTestStackChange alphaTest(kSceneAlphaReference);
        // Layers 0 and 1 go first and write depth. The other layers follow in a second walk over
        // the same list, without depth writes and with an alpha reference of 0, so they blend over
        // the first ones.
        for (const SkyEntry& entry : sky)
            if (entry.layer == 0 || entry.layer == 1) {
                DPY::Helper::ConstColorStackChange colour(entry.color);
                RenderModel(*entry.model);
            }
    }
    {
        DPY::Helper::AlphaTestStackChange alphaTest(0);
        DPY::Helper::DepthWriteStackChange depthWrite(false);
        for (const SkyEntry& entry : sky)
            if (entry.layer != 0 && entry.layer != 1) {
                DPY::Helper::ConstColorStackChange colour(entry.color);
                RenderModel(*entry.model);
            }
    }
    // The sky camera is a local that ends with this method, and the lists that follow need the
    // scene's own far distance, so the driver gets the original camera back.
    driver->SetCamera(&camera);
    driver->ApplyCamera();
}

void RenderEngine::RenderMaskList()
{
    const RenderList& mask = lists.GetMaskList();
    if (mask.empty())
        return;
    // The list is drawn twice. This first draw uses RenderScene's alpha reference of 128 and its
    // depth writes, so the denser parts settle the depth; the second, with reference 0 and no
    // depth writes, blends in the fainter parts without hiding what is drawn later.
    DrawList(mask);
    DPY::Helper::AlphaTestStackChange alphaTest(0);
    DPY::Helper::DepthWriteStackChange depthWrite(false);
    DrawList(mask);
}

void RenderEngine::RenderOutlineList(SPM::CameraNode& camera)
{
    const RenderList& outline = lists.GetOutlineList();
    if (outline.empty())
        return;
    DPY::Helper::AlphaTestStackChange alphaTest(0);
    DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
    // The opposite of the culling RenderScene sets, so the outline is made of the faces the normal
    // drawing drops.
    DPY::Helper::CullingStackChange culling(DPY::Helper::CullingStackChange::eCull_CounterClockwise);
    DPY::Helper::DepthTestStackChange depthTest(true);
    if (!EngineShadersUsable()) {
        RenderOutlineOffsets(camera);
        return;
    }
    DPY::ShadingEffectHandler* const effects = DPY::CurrentRenderer()->GetShadingEffectHandler();
    // While the override is set, the listed models are drawn with the outline effect instead of
    // their own. It must be cleared after the list, or the highlights and translucent models would
    // take it too.
    if (effects && outlineEffect)
        effects->SetOverrideEffect(outlineEffect);
    WriteOutlineConstant(float(outlineRadius));
    DrawList(outline);
    // Back to zero, so that a shader reading this constant later finds no outline radius.
    WriteOutlineConstant(0.0f);
    if (effects && outlineEffect)
        effects->SetOverrideEffect(nullptr);
}

// Four copies shifted by the radius around a shrunk viewport. A negative
// radius, or one that leaves no viewport, would divide by zero or flip the
// projection: no copies then.
void RenderEngine::RenderOutlineOffsets(SPM::CameraNode& camera)
{
    DPY::AbstractDriver* const driver = EngineDriver();
    const SPM::Rectangle<int, int> viewport = driver->GetViewport();
    const int32_t r = outlineRadius;
    // The viewport loses the radius on both sides: 800x600 with a radius of 2 becomes 796x596,
    // which leaves room to shift it by 2 pixels in any direction.
    const int32_t width = viewport.width - 2 * r;
    const int32_t height = viewport.height - 2 * r;
    if (r < 0 || width <= 0 || height <= 0)
        return;
    SPM::Mtx4x4 projection = camera.GetProjectionMatrix();
    driver->GetProjection(projection);
    SPM::Mtx4x4 widened = projection;
    // Makes up for the smaller viewport so that models keep their size on screen. For a width of
    // 796 and a radius of 2 the factor is 1 + 4/796 = 800/796, and 796 times that is 800 again.
    widened(0, 0) *= 1.0f + 2.0f * float(r) / float(width);
    widened(1, 1) *= 1.0f + 2.0f * float(r) / float(height);
    driver->SetProjection(widened);

    // The world matrix is refreshed before its position is read, since the eye distances below
    // depend on it.
    camera.GetNode().UpdateWorldMatrix();
    const SPM::V3d eye = camera.GetWorldMatrix().pos;
    const int32_t offsets[4][2] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    for (const auto& offset : offsets) {
        // With a radius of 2 the origins are (4,2), (2,4), (0,2) and (2,0). A 796-wide viewport
        // therefore ends at 800 at the furthest.
        driver->SetViewport(SPM::Rectangle<int, int>(r + offset[0], r + offset[1], width, height));
        for (const RenderEntry& entry : lists.GetOutlineList()) {
            // A model at the eye itself takes the bias of one unit away.
            const float squared = std::max(1.0f, SPM::V3d::SquaredDistance(eye, DrawnModelCenter(*entry.model)));
            // The bias shrinks with the square of the distance: a model 10 units away gets 400/100
            // = 4, one 20 units away gets 400/400 = 1, and anything within one unit gets the full
            // 400.
            DPY::Helper::DepthBiasStackChange bias(kOutlineDepthBias / squared);
            DPY::Helper::ConstColorStackChange colour(entry.color);
            RenderModel(*entry.model);
        }
    }
    // Projection and viewport are not held by scoped objects, so both are put back by hand for the
    // passes that follow.
    driver->SetProjection(projection);
    driver->SetViewport(viewport);
}

void RenderEngine::RenderHighlightList()
{
    const RenderList& highlight = lists.GetHighlightList();
    if (highlight.empty())
        return;
    // A destination factor of one adds the highlight to the picture, so it can brighten what is
    // there but not darken it. Without depth writes it does not hide later models either.
    DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_ONE);
    DPY::Helper::DepthWriteStackChange depthWrite(false);
    DrawList(highlight);
}

void RenderEngine::DrawGradualEntry(const RenderEntry& entry)
{
    // Lighting and fog are set again for each model because the entry drawn before it may have
    // been an effect, which turns both off.
    EngineDriver()->SetLightingEnabled(true);
    ApplyEnvironmentFog(GetCurrentEnvironment());
    DPY::Helper::ConstColorStackChange colour(entry.color);
    RenderModel(*entry.model);
}

void RenderEngine::DrawEffectEntry(VFX::EffectElt& effect)
{
    EngineDriver()->SetLightingEnabled(false);
    DPY::Helper::ApplyFog(0, kOpaqueBlack, 0.0f, 0.0f, 0.0f);
    RenderEffect(effect);
}

// Both lists come sorted back to front; at one distance the effect goes
// first. The lighting stays as the last drawn kind left it.
void RenderEngine::RenderGradualAndEffects(SPM::CameraNode& camera)
{
    const RenderList& gradual = lists.GetGradualList();
    const std::vector<VFX::EffectElt*>& effects = lists.GetFxList();
    if (gradual.empty() && effects.empty())
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer->GetDriver();
    driver->SetTexture(1, nullptr);

    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
    DPY::AbstractSpriteRenderer* const sprites = renderer->GetSpriteRenderer();
    // Quads and sprites queued earlier belong to the previous camera and states, so they are drawn
    // out before either changes.
    quads->FlushRender();
    if (sprites)
        sprites->Flush();
    SPM::CameraNode viewCamera;
    MakeViewSpaceCamera(camera, viewCamera);
    // Effects are drawn through a view-space camera. The previous quad and sprite cameras are
    // kept, because viewCamera is a local and must not stay set after this method returns.
    SPM::CameraNode* const savedQuadCamera = quads->SetCamera(&viewCamera);
    SPM::CameraNode* const savedSpriteCamera = sprites ? sprites->GetCamera() : nullptr;
    if (sprites)
        sprites->SetCamera(&viewCamera);
    {
        DPY::Helper::AlphaTestStackChange alphaTest(0);
        DPY::Helper::DepthWriteStackChange depthWrite(false);
        DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
        DPY::Helper::DepthTestStackChange depthTest(true);

        camera.GetNode().UpdateWorldMatrix();
        const SPM::V3d eye = camera.GetWorldMatrix().pos;
        std::size_t model = 0;
        std::size_t effect = 0;
        // Merges the two sorted lists by always drawing the farther head. With models at squared
        // distances 100 and 25 and an effect at 64, the order is the model at 100, the effect,
        // then the model at 25.
        while (model < gradual.size() && effect < effects.size()) {
            const float modelDistance = SPM::V3d::SquaredDistance(eye, DrawnModelCenter(*gradual[model].model));
            const float effectDistance = SPM::V3d::SquaredDistance(eye, effects[effect]->GetBounds().GetCenter());
            if (effectDistance < modelDistance)
                DrawGradualEntry(gradual[model++]);
            else
                DrawEffectEntry(*effects[effect++]);
        }
        // The merge stops when one list runs out, so at most one of these two loops has anything
        // left to draw.
        for (; model < gradual.size(); ++model)
            DrawGradualEntry(gradual[model]);
        for (; effect < effects.size(); ++effect)
            DrawEffectEntry(*effects[effect]);
    }
    quads->RestoreCamera(savedQuadCamera);
    if (sprites) {
        // Sprites still waiting were queued for the view-space camera, so they are flushed before
        // the saved camera returns.
        sprites->Flush();
        sprites->SetCamera(savedSpriteCamera);
    }
    // Pairs with the GetInstance call above; the early return for empty lists comes before both.
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
}

void RenderEngine::RenderPostProcesses(SPM::CameraNode& camera)
{
    // The qualified name is needed: a plain call would find this method again and recurse without
    // end.
    PostProcessEngine::RenderPostProcesses(camera);
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer()) {
        // The shadow map stage is emptied both in the effect handler and in the driver, as each is
        // given its stage textures separately.
        if (DPY::ShadingEffectHandler* const effects = renderer->GetShadingEffectHandler())
            effects->SetStageTexture(kShadowMapStage, nullptr);
        if (DPY::AbstractDriver* const driver = renderer->GetDriver())
            driver->SetTexture(kShadowMapStage, nullptr);
    }
    // Text is drawn after the post-processes, so bloom and motion blur do not alter it.
    RenderTextBillboards(camera);
}

void RenderEngine::RenderPicking(const PickingRequest& request)
{
    if (!request.camera)
        return;
    CollectPickables(SceneGraph::GetPartition(), *request.camera);
    // When picking cannot begin, the method leaves before any render state has been touched.
    if (!BeginPicking(request.x, request.y, request.screenWidth, request.screenHeight, request.renderInterface))
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer->GetDriver();
    {
        // Fog, light 0 and lighting are all off in this block and the ambient is white, so the
        // scene's shading does not alter the colours that the entries carry.
        DPY::Helper::ConstColorStackChange white(kOpaqueWhite);
        DPY::Helper::DepthTestStackChange depthTest(true);
        DPY::Helper::DepthWriteStackChange depthWrite(true);
        DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
        DPY::Helper::AlphaTestStackChange alphaTest(kPickingAlphaReference);
        DPY::Helper::FogStackChange fog(0, kOpaqueBlack, 0.0f, 0.0f, 0.0f);
        // Ambient and lighting are not covered by scoped objects, so their values are read here,
        // before being overwritten, and written back after the list is drawn.
        const uint32_t ambient = driver->GetAmbientColour();
        const bool lighting = driver->GetRenderState(D3D9::RenderState::LIGHTING) != 0;
        driver->EnableLight(0, false);
        driver->SetLightingEnabled(false);
        driver->SetAmbientColour(kOpaqueWhite);
        driver->ApplyAmbientColour();
        driver->SetTexture(0, renderer->GetTextureHandler().GetCheckerTexture());
        DrawList(lists.GetPickingList());
        // The driver cannot tell whether light 0 was on: every environment
        // applied switches it on, so it is switched on again.
        driver->SetLightingEnabled(lighting);
        driver->EnableLight(0, true);
        driver->SetAmbientColour(ambient);
        driver->ApplyAmbientColour();
    }
}

} // namespace Renderer
