/*
 * Dresses a doll one place at a time. A slot asks the model manager for a model by name, holds it
 * as pending until its definition is there, then makes it current and hangs it on the root model.
 * RequestModel starts this path and finishes it at once or leaves the rest to
 * OnAbstractSlotChangeModel; both end in SetModel, which puts the stored settings on the new
 * model. A Slot deletes its current and pending models but only points to the root. Union slots
 * hold no model and pass a texture on to their members.
 */
#include "library/dev/src/cosplay/Slots.h"

#include "library/dev/src/cosplay/CosPlayLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelManager.h"

namespace CosPlay {

namespace {

void ApplyTextureByName(MDL::Model& model, const SYS::Symbol& textureName)
{
    // The material is looked up under the texture's own name; a model without such a material
    // stays unchanged.
    if (MDL::Material* const material = model.FindMaterial(textureName))
        model.SetMaterialTextureByName(material, textureName);
}

} // namespace

// The base

AbstractSlot::AbstractSlot()
{
    LUA::UnpackArgbColor(0xFFFFFFFFu, renderColor[0], renderColor[1], renderColor[2], renderColor[3]);
}

void AbstractSlot::SetRenderColor(float red, float green, float blue, float alpha)
{
    // A union therefore keeps the white that the constructor sets.
    if (IsUnion())
        return;
    renderColor = Color{red, green, blue, alpha};
    NotifyChange();
}

void AbstractSlot::SetBlendWeight(float value)
{
    // Stored even without a model, so that SetModel can apply it to the next one.
    blendWeight = value;
    ApplyBlendWeight();
}

void AbstractSlot::ApplyBlendWeight()
{
    if (MDL::Model* const model = GetModel())
        model->SetBlendWeight(blendWeight);
}

void AbstractSlot::SetTextureOverride(const SYS::Symbol& value)
{
    textureOverride = value;
    ApplyTextureOverride();
}

void AbstractSlot::ApplyTextureOverride()
{
    MDL::Model* const model = GetModel();
    if (textureOverride != SYS::Symbol() && model)
        model->SetTextureOnAllMaterials(textureOverride);
}

void AbstractSlot::SetTime(float value)
{
    if (MDL::Model* const model = GetModel())
        model->SetTime(value);
}

void AbstractSlot::PlayDefaultClip(const SYS::Symbol& clip)
{
    if (MDL::Model* const model = GetModel())
        model->PlayDefaultClip(clip);
}

// Skinned slots

Slot::~Slot()
{
    // Virtual calls made here stay in this class, so an add-on slot has to clear its models in its
    // own destructor.
    ClearModel();
}

bool Slot::RequestModel(const SYS::Symbol& name, MDL::ModelDefLoadedNotifier* notifier)
{
    // Also true while that name is still loading: the first request keeps its notifier and no
    // second model is made.
    if (name == GetRequestedModelName())
        return true;
    delete pending;
    pending = MDL::ModelManager::GetInstance()->CreateModel(name.ToString());
    MDL::ModelManager::ReleaseInstance();
    // Forgetting the name lets a later request for it try again instead of stopping at the
    // comparison above.
    if (!pending) {
        SetRequestedModelName(SYS::Symbol());
        return true;
    }
    SetRequestedModelName(name);
    if (pending->HasModelDef()) {
        SetModel(pending);
        return true;
    }
    pending->SetLoadedNotifier(notifier);
    return false;
}

void Slot::SetModel(MDL::Model* model)
{
    if (model != current) {
        // Must come before the delete, because detaching hands the old current model to the root.
        DetachFromRoot();
        delete current;
        current = model;
        if (current)
            current->RegisterUser(*this);
        NotifyChange();
        AttachToRoot();
    }
    // The model now belongs to current; left in pending as well, it would be deleted twice by
    // ClearModel.
    pending = nullptr;
    ApplyBlendWeight();
    ApplyTextureOverride();
    ApplyDeferredSetTexture();
}

bool Slot::OnAbstractSlotChangeModel(MDL::Model* model)
{
    if (!model) {
        SYS_LOG_ERROR(logger, "Slot", "Slot asynch: Requested model does not exist");
        // The failed request deletes its model when this answers false.
        pending = nullptr;
        return false;
    }
    if (model != pending) {
        const std::string name = model->GetName().ToString();
        if (pending) {
            SYS_LOG_WARN(logger, "Slot", "Received Model %s while waiting an other one, reception ignored",
                         name.c_str());
        } else {
            SYS_LOG_INFO(logger, "Slot", "Received Model %s while waiting nothing, applying deferred set texture anyway",
                         name.c_str());
            ApplyDeferredSetTexture();
        }
        return false;
    }
    SetModel(model);
    return true;
}

void Slot::ChangeShading(const SYS::Symbol& textureName)
{
    // With a model on its way the texture waits for that one, even if an older model is still
    // current.
    if (pending)
        deferredShadings.push_back(textureName);
    else if (current)
        ApplyTextureByName(*current, textureName);
}

void Slot::ApplyDeferredSetTexture()
{
    if (deferredShadings.empty())
        return;
    SYS_LOG_DEBUG(logger, "Slot", "Apply deferred shading with %d texture to apply", int(deferredShadings.size()));
    if (current)
        for (const SYS::Symbol& texture : deferredShadings)
            ApplyTextureByName(*current, texture);
    deferredShadings.clear();
}

void Slot::ClearModel()
{
    SetRequestedModelName(SYS::Symbol());
    DetachFromRoot();
    delete current;
    current = nullptr;
    delete pending;
    pending = nullptr;
}

void Slot::SetRoot(MDL::Model* value)
{
    // The old root has to let go before the pointer changes, since detaching reads root.
    DetachFromRoot();
    root = value;
    AttachToRoot();
}

void Slot::CollectModels(std::set<MDL::Model*>& models) const
{
    if (current)
        models.insert(current);
    else if (pending)
        models.insert(pending);
}

void Slot::AttachToRoot()
{
    // A root without its definition gets nothing; calling SetRoot again once it is there attaches
    // the model.
    if (current && root && root->HasModelDef())
        root->AttachModel(current);
}

void Slot::DetachFromRoot()
{
    if (current && root)
        root->DetachModel(current, SYS::Symbol());
}

// Add-on slots

void AddonSlot::AttachToRoot()
{
    if (GetModel() && GetRoot() && GetRoot()->HasModelDef())
        GetRoot()->AttachModelAtNode(GetModel(), hotPoint);
}

void AddonSlot::DetachFromRoot()
{
    // Has to name the same hot point as the attachment.
    if (GetModel() && GetRoot())
        GetRoot()->DetachModel(GetModel(), hotPoint);
}

// Union slots

void UnionSlot::ChangeShading(const SYS::Symbol& value)
{
    textureName = value;
    ApplyShading();
}

void UnionSlot::ApplyShading()
{
    if (textureName == SYS::Symbol())
        return;
    SYS_LOG_DEBUG(logger, "UnionSlot", "ApplyShading on UnionSlot with texture %s ", textureName.ToCString());
    for (AbstractSlot* const member : members)
        if (member)
            member->ChangeShading(textureName);
}

void UnionSlot::AddSlot(const std::string& name, AbstractSlot* slot)
{
    members.push_back(slot);
    memberNames.push_back(name);
}

} // namespace CosPlay
