/*
 * Joins an element's model to the MDL instance it owns: it picks and advances clips from keywords,
 * connects the instance's signals to the effect player and the element, and passes the instance to
 * the render engine. Model registers itself as a user of the instance when built and undoes that
 * before deleting it. The instance can be null, or present without its data while it loads, so
 * calls that need it check first.
 */
#include "library/dev/src/lsd/Model.h"

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/mdl/VertexColorMapper.h"
#include "library/dev/src/renderer/EffectPlayer.h"
#include "library/dev/src/renderer/RenderEngine.h"

namespace LSD {

void HandToRenderEngine(MDL::Model* model, int32_t pass, uint32_t color, bool asSky)
{
    Renderer::RenderEngine* const engine = GetElementEngineServices().renderEngine;
    if (!engine || !model)
        return;
    if (asSky)
        engine->AddToSkyList(model, color, pass);
    else
        engine->AddToRenderList(pass, model, color);
}

void WithdrawFromRenderEngine(const MDL::Model* model)
{
    if (Renderer::RenderEngine* const engine = GetElementEngineServices().renderEngine)
        engine->ForgetModel(model);
}

ModelEventRoutes& GetModelEventRoutes()
{
    static ModelEventRoutes routes;
    return routes;
}

void BindEffectHooks(MDL::Model& model, Renderer::EffectPlayer* player)
{
    if (!player)
        return;
    // A signal that already has a listener is left alone, so binding twice does not play an effect
    // twice, and a second player does not replace the first. The player is captured as a plain
    // pointer and must outlive these connections.
    if (model.GetPlayEffectSignal().empty())
        model.GetPlayEffectSignal().connect(
            [player](const std::string& effect, SPM::TNode* node, const SPM::Mtx4x3& matrix) {
                player->Play(effect, node, matrix);
            });
    if (model.GetStopEffectSignal().empty())
        model.GetStopEffectSignal().connect(
            [player](const std::string& effect, SPM::TNode* node) { return player->Stop(effect, node); });
}

void BindEventHooks(MDL::Model& model, Element* element)
{
    if (!element)
        return;
    if (model.GetPlaySoundSignal().empty())
        model.GetPlaySoundSignal().connect([element](const std::string& sound, const std::string& source) {
            // Looked up when the sound plays, not when the hook is connected, so a route set later
            // still takes effect. Without a route the sound event is dropped.
            if (const auto& route = GetModelEventRoutes().playSound)
                route(*element, sound, source);
        });
    if (model.GetCustomSignal().empty())
        model.GetCustomSignal().connect([element](const std::string& event) {
            // A route replaces the element's own handling; CallCustomEvent runs only when none is
            // set.
            if (const auto& route = GetModelEventRoutes().customEvent)
                route(*element, event);
            else
                element->CallCustomEvent(event);
        });
}

bool ApplyStoredVertexColors(MDL::Model& model, const std::string& name, int32_t id)
{
    MDL::ModelManager* const manager = MDL::ModelManager::PeekInstance();
    DPY::AbstractVertexBuffer* const colours =
        manager ? manager->GetVertexColorMapper().GetColorBuffer(name, id) : nullptr;
    return colours && model.SetVertexColors(colours);
}

SPM::TNode* AnimatedModel::FindNode(SYS::Symbol name)
{
    MDL::Model* const instance = GetInstance();
    return instance ? instance->GetNode(name) : nullptr;
}

SYS::Symbol AnimatedModel::ChooseClip(const KeywordSetHolder* keywords) const
{
    static const AnimAlternativeMap none;
    const AbstractModelDef* const definition = GetModelDef();
    const AnimAlternativeMap* const found = definition ? definition->GetAnimAlternatives() : nullptr;
    const AnimAlternativeMap& alternatives = found ? *found : none;
    if (!keywords)
        return alternatives.GetDefault();
    const KeywordSet& pushed = keywords->GetCurrentKeywords();
    // Pushed keywords are tried first, but a result equal to the default counts as no match. If
    // "run" is pushed and only leads to the default clip, the choice falls through to the full
    // keyword set.
    if (!pushed.empty()) {
        const SYS::Symbol result = alternatives.Lookup(pushed);
        if (result != alternatives.GetDefault())
            return result;
    }
    return alternatives.Lookup(keywords->GetKeywordSet());
}

void AnimatedModel::Animate(AnimationModifier& modifier)
{
    MDL::Model* const instance = GetInstance();
    MDL::ModelDef* const data = instance ? instance->GetModelDef() : nullptr;
    if (!data || data->GetClips().empty())
        return;
    // A time step of 16 adds 0.016 to the clock. The clock stands still until the instance has
    // data with clips.
    localClock += float(modifier.timeStep) * 0.001f;
    // With a single clip, or the animation engine disabled, there is nothing to choose: only the
    // time moves, and the listener is not told of an end.
    if (data->GetClips().size() == 1 || (parameters && parameters->IsTrue(Parameters::IsAnimEngineDisabled))) {
        SetAnimTime(localClock);
        return;
    }
    const SYS::Symbol result = ChooseClip(modifier.keywords);
    if (result != currentAnimation) {
        // Remembered even when it is the empty symbol, which starts no clip. Returning from this
        // branch keeps a clip that has just changed from being reported as ended.
        currentAnimation = result;
        if (result != SYS::Symbol())
            instance->PlayDefaultClip(result);
        SetAnimTime(localClock);
        return;
    }
    // Read before the clip is played again and the time is set, since either could change the
    // answer. The listener is told last, once the instance is up to date.
    const bool ended = instance->GetPlayer().GetCurrentClip() && instance->HasAnimationEnded(localClock);
    if (currentAnimation != SYS::Symbol())
        instance->PlayDefaultClip(currentAnimation);
    SetAnimTime(localClock);
    if (ended && modifier.eventListener)
        modifier.eventListener->OnAnimationEnds();
}

Model::Model(ModelDef* definition, Parameters* parameters, MDL::Model* main)
    : AnimatedModel(parameters), definition(definition), main(main)
{
    if (main)
        main->RegisterUser(*this);
}

Model::~Model()
{
    if (main)
        main->UnregisterUser(*this);
    // The render engine has to forget the pointer before the instance is deleted, or it would be
    // left holding a freed model.
    WithdrawFromRenderEngine(main);
    delete main;
    main = nullptr;
}

void Model::DebugDraw()
{
    if (main)
        main->DrawDebug();
}

bool Model::IsReady() const
{
    return main && main->HasModelDef();
}

bool Model::IsStillLoading() const
{
    // Not the opposite of IsReady: without an instance both are false, so a model that has nothing
    // to load does not look like one still loading.
    return main && !main->HasModelDef();
}

bool Model::SetParentUniqueId(const std::string& elementName, int32_t id)
{
    return main && ApplyStoredVertexColors(*main, elementName, id);
}

void Model::SetMeshBlending(float value)
{
    // The instance reselects its geometry for a new factor only.
    if (main)
        main->SetBlendWeight(value);
}

void Model::ChangeTextures(SYS::Symbol textures)
{
    if (!main)
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (DPY::AbstractTexture* const texture =
            renderer ? renderer->GetTextureHandler().GetTexture(textures.ToString()) : nullptr) {
        // Asks for the load now if the texture is not in memory. The name is set on the materials
        // below even when there is no renderer or texture.
        if (!texture->IsLoaded())
            texture->RequestLoad();
    }
    main->SetTextureOnAllMaterials(textures);
}

void Model::ChangeTexture(DPY::AbstractTexture* texture)
{
    if (!main || !texture)
        return;
    for (auto& entry : main->GetShading().GetMaterials())
        main->SetMaterialTexture(&entry.second, texture);
}

void Model::ChangeShader(const std::string& shader)
{
    if (main)
        main->SetShadingEffect(shader);
}

void Model::SetEffectPlayer(Renderer::EffectPlayer* player)
{
    if (main)
        BindEffectHooks(*main, player);
}

void Model::SetElement(Element* element)
{
    if (main)
        BindEventHooks(*main, element);
}

bool Model::AddToRenderPass(int32_t pass, uint32_t color)
{
    HandToRenderEngine(main, pass, color, false);
    return true;
}

void Model::AddToRenderPassAsSky(int32_t pass, uint32_t color)
{
    HandToRenderEngine(main, pass, color, true);
}

const CLN::Volume_ABC* Model::GetBoundingVolume() const
{
    if (!IsReady())
        return nullptr;
    // The world volume is brought up to date on each query. The pointer returned belongs to the
    // instance and does not outlive it.
    main->UpdateWorldBoundingVolume();
    return main->GetWorldBoundingVolume();
}

const CLN::Volume_ABC* Model::GetCollisionVolume() const
{
    return GetBoundingVolume();
}

const AbstractModelDef* Model::GetModelDef() const
{
    return definition;
}

} // namespace LSD
