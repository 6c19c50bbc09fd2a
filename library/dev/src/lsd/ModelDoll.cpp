/*
 * Presents a doll, which is a root model plus the bodies in its slots, through the same interface
 * as a single model. Most calls are forwarded to the owned doll and do nothing without one.
 * Drawing collects the doll's bodies and either hands them to the render engine with their colours
 * mixed in or renders them directly. The effect player and element are remembered here, because
 * slot and root changes bring in new models that must be hooked up again. A root change is also
 * announced by signal, on which the definition prepares the new root.
 */
#include "library/dev/src/lsd/ModelDoll.h"

#include <algorithm>
#include <set>

#include "library/dev/src/cosplay/Doll.h"
#include "library/dev/src/cosplay/Slots.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelManager.h"

namespace LSD {

namespace {

// In this pass the PickingOnDollRootOnly parameter can replace the bodies by the root model.
constexpr int32_t kDollPickingPass = 6;

// The result is ordered red, green, blue, alpha, although alpha is the top byte of the input:
// 0x80FF0000 becomes 1, 0, 0 and about 0.5.
std::array<float, 4> UnpackArgb(uint32_t argb)
{
    return {float((argb >> 16) & 0xFFu) / 255.0f, float((argb >> 8) & 0xFFu) / 255.0f, float(argb & 0xFFu) / 255.0f,
            float((argb >> 24) & 0xFFu) / 255.0f};
}

// Takes the order UnpackArgb returns and puts alpha back in the top byte. Values are clamped to
// 0..1 and then truncated, so 0.5 gives 127.
uint32_t PackRgba(const std::array<float, 4>& rgba)
{
    auto byte = [](float value) { return uint32_t(std::min(1.0f, std::max(0.0f, value)) * 255.0f); };
    return (byte(rgba[3]) << 24) | (byte(rgba[0]) << 16) | (byte(rgba[1]) << 8) | byte(rgba[2]);
}

} // namespace

ModelDoll::ModelDoll(ModelDollDef* definition, CosPlay::Doll* doll, Parameters* parameters)
    : AnimatedModel(parameters), definition(definition), doll(doll)
{
    if (doll)
        doll->RegisterUser(*this);
}

ModelDoll::~ModelDoll()
{
    // The render lists may still hold these models for the frame, so they are withdrawn while the
    // doll can still list them, before the delete. The root is withdrawn separately because
    // HandBodies can hand it over by itself.
    if (doll) {
        doll->UnregisterUser(*this);
        CosPlay::Doll::RenderedSlots bodies;
        doll->CollectRenderInfo(bodies);
        for (const CosPlay::Doll::RenderedSlot& body : bodies)
            WithdrawFromRenderEngine(body.model);
        WithdrawFromRenderEngine(doll->GetRootModel());
    }
    delete doll;
    doll = nullptr;
}

void ModelDoll::DebugDraw()
{
    if (doll)
        doll->DrawDebug();
}

bool ModelDoll::IsReady() const
{
    // Readiness depends on the root's geometry alone, whereas IsStillLoading asks the whole doll.
    const MDL::Model* const root = GetInstance();
    return root && root->HasModelDef();
}

MDL::Model* ModelDoll::GetInstance() const
{
    return doll ? doll->GetRootModel() : nullptr;
}

bool ModelDoll::IsStillLoading() const
{
    return doll && doll->IsLoading();
}

void ModelDoll::SetMeshBlending(float value)
{
    if (doll)
        doll->SetBlendWeight(value);
}

void ModelDoll::ChangeShader(const std::string& shader)
{
    if (!doll)
        return;
    // The set makes sure that a model found in several places, or also serving as root, is handled
    // once.
    std::set<MDL::Model*> models;
    doll->CollectModels(models);
    if (MDL::Model* const root = doll->GetRootModel())
        models.insert(root);
    for (MDL::Model* const model : models)
        model->SetShadingEffect(shader);
}

// Must run after anything that can bring new models into the doll. The bind functions bind a hook
// once, so a repeated run matters for the models that have none yet.
void ModelDoll::RebindHooks()
{
    if (!doll)
        return;
    std::set<MDL::Model*> models;
    doll->CollectModels(models);
    if (MDL::Model* const root = doll->GetRootModel())
        models.insert(root);
    for (MDL::Model* const model : models) {
        BindEffectHooks(*model, effectPlayer);
        BindEventHooks(*model, eventReceiver);
    }
}

void ModelDoll::SetEffectPlayer(Renderer::EffectPlayer* player)
{
    // Kept so that models arriving by a later slot or root change can be bound to it too.
    effectPlayer = player;
    RebindHooks();
}

void ModelDoll::SetElement(Element* element)
{
    eventReceiver = element;
    RebindHooks();
}

bool ModelDoll::HandBodies(int32_t pass, uint32_t color, bool asSky)
{
    if (!doll || doll->IsLoading())
        return false;
    const Parameters* const settings = GetParameters();
    // The root gets the caller's colour untouched by body colours, and the bodies are not handed
    // over at all.
    if (pass == kDollPickingPass && settings && settings->IsTrue(Parameters::PickingOnDollRootOnly)) {
        HandToRenderEngine(doll->GetRootModel(), pass, color, asSky);
        return true;
    }
    CosPlay::Doll::RenderedSlots bodies;
    doll->CollectRenderInfo(bodies);
    const std::array<float, 4> base = UnpackArgb(color);
    for (const CosPlay::Doll::RenderedSlot& body : bodies) {
        std::array<float, 4> tinted = base;
        // Body colours count in passes 0 to 3 only. There, white 0xFFFFFFFF with a body colour of
        // 1, 0, 0, 1 is handed over as 0xFFFF0000; in other passes the body colour is ignored.
        if (pass >= 0 && pass <= 3) {
            for (size_t channel = 0; channel < 4; ++channel)
                tinted[channel] *= body.color[channel];
        }
        HandToRenderEngine(body.model, pass, PackRgba(tinted), asSky);
    }
    return true;
}

bool ModelDoll::AddToRenderPass(int32_t pass, uint32_t color)
{
    return HandBodies(pass, color, false);
}

void ModelDoll::AddToRenderPassAsSky(int32_t pass, uint32_t color)
{
    // The result is dropped, so a doll that is still loading is simply left out of the sky list
    // for this call.
    HandBodies(pass, color, true);
}

// Draws at once instead of filling a render list, and applies the body colours without regard to a
// pass.
void ModelDoll::RenderNow(uint32_t color)
{
    if (!doll || doll->IsLoading())
        return;
    CosPlay::Doll::RenderedSlots bodies;
    doll->CollectRenderInfo(bodies);
    const std::array<float, 4> base = UnpackArgb(color);
    for (const CosPlay::Doll::RenderedSlot& body : bodies) {
        std::array<float, 4> tinted;
        for (size_t channel = 0; channel < 4; ++channel)
            tinted[channel] = base[channel] * body.color[channel];
        // Both state changes are locals of this iteration, so Render has to stay inside their
        // scope. Bodies of layer 2 use the alpha value 0, the others 128.
        const DPY::Helper::AlphaTestStackChange alpha(body.layer == 2 ? 0u : 128u);
        const DPY::Helper::ConstColorStackChange constant(tinted);
        body.model->Render();
    }
}

void ModelDoll::SetAnimTime(float time)
{
    // The clock is recorded even without a doll, so GetLocalClock still follows the element.
    RecordAnimTime(time);
    if (doll)
        doll->SetTime(time);
}

void ModelDoll::UpdatePlacement()
{
    if (doll)
        doll->UpdateCollisionVolume();
}

const CLN::Volume_ABC* ModelDoll::GetBoundingVolume() const
{
    return doll ? doll->GetBoundingVolume() : nullptr;
}

const CLN::Volume_ABC* ModelDoll::GetCollisionVolume() const
{
    if (!doll)
        return nullptr;
    // The slots volume is refreshed on request, so the caller gets it for the current placement.
    // GetBoundingVolume does no such update.
    doll->UpdateCollisionVolume();
    return doll->GetSlotsVolume();
}

const AbstractModelDef* ModelDoll::GetModelDef() const
{
    return definition;
}

void ModelDoll::SetBoneStretch(SYS::Symbol bone, float factor)
{
    if (doll)
        doll->SetBoneScale(bone, factor);
}

void ModelDoll::ChangeSlotModel(SYS::Symbol slot, SYS::Symbol model)
{
    if (!doll)
        return;
    doll->ChangeModel(slot, model);
    // The slot's new model has not been given the effect player and element yet.
    RebindHooks();
}

void ModelDoll::SetSlotColor(SYS::Symbol slot, const std::array<float, 4>& color)
{
    CosPlay::AbstractSlot* const found = doll ? doll->PrivateGetSlot(slot) : nullptr;
    if (!found || found->IsUnion())
        return;
    // The slot announces its change itself.
    found->SetRenderColor(color[0], color[1], color[2], color[3]);
}

SYS::Symbol ModelDoll::GetUnionSlotShadingName(SYS::Symbol slot) const
{
    return doll ? doll->GetUnionSlotShadingName(slot) : SYS::Symbol::FromCString("");
}

std::string ModelDoll::GetRootModelName() const
{
    const MDL::Model* const root = GetInstance();
    return root ? root->GetName().ToString() : std::string();
}

bool ModelDoll::SetRoot(const std::string& rootModel)
{
    if (!doll)
        return false;
    MDL::ModelManager* const manager = MDL::ModelManager::PeekInstance();
    const Parameters* const settings = GetParameters();
    // Synchronous loading needs both the parameter and an existing model manager; otherwise the
    // manager's mode is left alone.
    const bool synchronous = settings && settings->syncDollRootLoading && manager;
    // Remembered so that a manager already loading synchronously stays that way afterwards,
    // whether or not the root changed.
    const bool previous = manager ? manager->IsSynchronousLoading() : false;
    if (synchronous)
        manager->SetSynchronousLoading(true);
    const bool changed = doll->SetRootModel(rootModel);
    if (synchronous)
        manager->SetSynchronousLoading(previous);
    // Hooks come before the signal, so listeners meet a root that is already bound. The signal
    // makes the definition add the mixer and clips the new root needs.
    RebindHooks();
    if (changed)
        rootChanged();
    return changed;
}

} // namespace LSD
