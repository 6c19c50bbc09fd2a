/*
 * Makes a group of owned models answer as one by passing calls on to the parts and merging what
 * they return. Yes/no questions need one part or all of them, times and counts take the largest
 * value, and the instance and current clip come from the first part, so the order of adding
 * matters. The combined box is a cached union of the parts' boxes: UpdatePlacement builds it and
 * ResetAnimation drops it. Until the next placement update both volume getters then return null.
 */
#include "library/dev/src/lsd/CompositeModel.h"

#include <algorithm>
#include <limits>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/lsd/Model.h"
#include "library/dev/src/mdl/Model.h"

namespace LSD {

CompositeModel::CompositeModel() = default;

CompositeModel::~CompositeModel()
{
    // Each part gives up the composite as its user before it is deleted, so it no longer refers to
    // the composite when its own destructor runs.
    for (AbstractModel* const model : models) {
        model->UnregisterUser(*this);
        delete model;
    }
    models.clear();
}

void CompositeModel::AddModel(AbstractModel* model)
{
    // Refusing null here is what lets the loops below use the parts unchecked. A model must be
    // added only once, since the destructor deletes each entry. The new part enters the combined
    // box at the next UpdatePlacement.
    if (!model)
        return;
    models.push_back(model);
    model->RegisterUser(*this);
}

void CompositeModel::DebugDraw()
{
    for (AbstractModel* const model : models)
        model->DebugDraw();
}

void CompositeModel::ResetAnimation(bool restart)
{
    for (AbstractModel* const model : models)
        model->ResetAnimation(restart);
    // The box was measured on the earlier pose, so it is not kept for the new one.
    volume.reset();
}

bool CompositeModel::HasInstance() const
{
    // One part with an instance is enough, so the render methods still have to ask each part; an
    // empty composite answers false.
    return std::any_of(models.begin(), models.end(), [](const AbstractModel* model) { return model->HasInstance(); });
}

bool CompositeModel::IsReady() const
{
    // A single part that is not ready holds back the whole group. An empty composite counts as
    // ready.
    return std::all_of(models.begin(), models.end(), [](const AbstractModel* model) { return model->IsReady(); });
}

MDL::Model* CompositeModel::GetInstance() const
{
    // Null when the first part has no instance, even if a later part has one.
    return models.empty() ? nullptr : models.front()->GetInstance();
}

bool CompositeModel::SetParentUniqueId(const std::string& elementName, int32_t id)
{
    // Each part's colours are stored under the element's and the part's name.
    for (AbstractModel* const model : models) {
        // An element "Gate" with a part "Door" uses the key "Gate_Door", which keeps the parts'
        // colours apart. Parts without an instance are passed over.
        if (MDL::Model* const instance = model->GetInstance())
            ApplyStoredVertexColors(*instance, elementName + "_" + instance->GetName().ToString(), id);
    }
    return false;
}

bool CompositeModel::IsStillLoading() const
{
    return std::any_of(models.begin(), models.end(),
                       [](const AbstractModel* model) { return model->IsStillLoading(); });
}

void CompositeModel::SetMeshBlending(float value)
{
    for (AbstractModel* const model : models)
        model->SetMeshBlending(value);
}

ModelDoll* CompositeModel::GetDoll()
{
    for (AbstractModel* const model : models) {
        if (ModelDoll* const doll = model->GetDoll())
            return doll;
    }
    return nullptr;
}

void CompositeModel::ChangeTextures(SYS::Symbol textures)
{
    for (AbstractModel* const model : models)
        model->ChangeTextures(textures);
}

void CompositeModel::ChangeTexture(DPY::AbstractTexture* texture)
{
    for (AbstractModel* const model : models)
        model->ChangeTexture(texture);
}

void CompositeModel::ChangeShader(const std::string& shader)
{
    for (AbstractModel* const model : models)
        model->ChangeShader(shader);
}

void CompositeModel::SetEffectPlayer(Renderer::EffectPlayer* player)
{
    for (AbstractModel* const model : models)
        model->SetEffectPlayer(player);
}

void CompositeModel::SetElement(Element* element)
{
    for (AbstractModel* const model : models)
        model->SetElement(element);
}

void CompositeModel::AttachToNode(SPM::TNode* node)
{
    for (AbstractModel* const model : models)
        model->AttachToNode(node);
    // The parts now hang on another node, so the combined box is measured again.
    UpdatePlacement();
}

SPM::TNode* CompositeModel::FindNode(SYS::Symbol name)
{
    for (AbstractModel* const model : models) {
        // If several parts have a node of this name, the part added first wins.
        if (SPM::TNode* const node = model->FindNode(name))
            return node;
    }
    return nullptr;
}

bool CompositeModel::HasMesh() const
{
    return std::any_of(models.begin(), models.end(), [](const AbstractModel* model) { return model->HasMesh(); });
}

bool CompositeModel::UsesKeywordAnimations() const
{
    return std::any_of(models.begin(), models.end(),
                       [](const AbstractModel* model) { return model->UsesKeywordAnimations(); });
}

bool CompositeModel::AddToRenderPass(int32_t pass, uint32_t color)
{
    bool taken = false;
    for (AbstractModel* const model : models) {
        // The call stands before "|| taken" on purpose: the other way round, the first success
        // would short-circuit and the remaining parts would not be added to the pass.
        if (model->HasInstance())
            taken = model->AddToRenderPass(pass, color) || taken;
    }
    return taken;
}

void CompositeModel::AddToRenderPassAsSky(int32_t pass, uint32_t color)
{
    for (AbstractModel* const model : models) {
        if (model->HasInstance())
            model->AddToRenderPassAsSky(pass, color);
    }
}

void CompositeModel::AnimateBy(float seconds)
{
    for (AbstractModel* const model : models)
        model->AnimateBy(seconds);
}

void CompositeModel::SetAnimTime(float time)
{
    for (AbstractModel* const model : models)
        model->SetAnimTime(time);
}

void CompositeModel::Animate(AnimationModifier& modifier)
{
    for (AbstractModel* const model : models)
        model->Animate(modifier);
}

float CompositeModel::GetAnimDuration() const
{
    // Parts of 2 and 3.5 give 3.5. With no parts the starting value itself is returned, so it is
    // not a usable duration.
    float longest = std::numeric_limits<float>::lowest();
    for (const AbstractModel* const model : models)
        longest = std::max(longest, model->GetAnimDuration());
    return longest;
}

float CompositeModel::GetAnimTime() const
{
    float latest = std::numeric_limits<float>::lowest();
    for (const AbstractModel* const model : models)
        latest = std::max(latest, model->GetAnimTime());
    return latest;
}

std::string CompositeModel::GetCurrentAnimName() const
{
    return models.empty() ? std::string() : models.front()->GetCurrentAnimName();
}

void CompositeModel::GetAnimNameList(std::list<std::string>& names) const
{
    // The caller's list is replaced, not extended. Names follow the order of the parts, and a clip
    // that two parts share is listed twice.
    names.clear();
    for (const AbstractModel* const model : models) {
        std::list<std::string> clips;
        model->GetAnimNameList(clips);
        names.splice(names.end(), clips);
    }
}

std::string CompositeModel::GetAnimDescription() const
{
    return models.empty() ? std::string() : models.front()->GetAnimDescription();
}

uint32_t CompositeModel::GetAnimCount() const
{
    // The largest count, not the sum: parts with 3 and 5 clips give 5, while GetAnimNameList can
    // return 8 names.
    uint32_t most = 0;
    for (const AbstractModel* const model : models)
        most = std::max(most, model->GetAnimCount());
    return most;
}

void CompositeModel::UpdatePlacement()
{
    // The parts go first because the box below is built from their updated volumes.
    for (AbstractModel* const model : models)
        model->UpdatePlacement();
    const float big = std::numeric_limits<float>::max();
    // The corners start inside out, so the first box found replaces both of them. Parts spanning 0
    // to 2 and 5 to 6 on one axis give 0 to 6, gap included.
    SPM::V3d low(big, big, big);
    SPM::V3d high(-big, -big, -big);
    bool found = false;
    for (const AbstractModel* const model : models) {
        const CLN::Volume_ABC* const part = model->GetBoundingVolume();
        // A part without a volume must not count as found, or the inside-out corners could become
        // the box.
        if (!part)
            continue;
        SPM::V3d min;
        SPM::V3d max;
        part->GetAABB(min, max);
        low.Minimize(min);
        high.Maximize(max);
        found = true;
    }
    // Dropped even when no part has a volume, so an outdated box does not survive.
    volume.reset();
    if (found) {
        volume.reset(new CLN::AABox);
        volume->SetFromMinMax(low, high);
    }
}

const CLN::Volume_ABC* CompositeModel::GetBoundingVolume() const
{
    // The composite keeps ownership; the pointer is valid only until the next UpdatePlacement or
    // ResetAnimation.
    return volume.get();
}

const CLN::Volume_ABC* CompositeModel::GetCollisionVolume() const
{
    // Collision uses the same combined box, not the parts' own collision volumes.
    return volume.get();
}

} // namespace LSD
