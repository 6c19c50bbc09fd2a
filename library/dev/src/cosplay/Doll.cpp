/*
 * Keeps a root model and a map of slots together as one avatar, and builds such avatars from a
 * DollDef. A model change goes through ChangeModel to the slot: it is either settled at once or
 * left to a notifier that later finds the slot again by its key. Whenever a model arrives or goes,
 * UpdateCollisionVolume measures root and slots anew, and the two box getters then only move the
 * stored boxes to where the root stands. The doll owns its slots and its root model, while pending
 * notifiers are merely recorded so that they can be told when the doll dies.
 */
#include "library/dev/src/cosplay/Doll.h"

#include <algorithm>
#include <limits>

#include "library/dev/src/cosplay/CosPlayLog.h"
#include "library/dev/src/cosplay/DollDef.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/mdl/ModelManager.h"

namespace CosPlay {

namespace {

// Where the doll's boxes stand: the centre of the root model's world volume,
// the half height of that volume and its axes. Any kind of volume will do:
// the city's models carry spheres, whose axes are the world's.
struct RootPlacement
{
    SPM::V3d centre;
    float halfHeight = 0.0f;
    SPM::Mtx3 orientation = SPM::Mtx3::Identity();
};

// Returns false and leaves the placement untouched when there is no volume. An oriented box gives
// its half height along its own y axis; for other volumes it is half the world extent, so y from 0
// to 2 gives 1.
bool PlacementOf(const CLN::Volume_ABC* volume, RootPlacement& placement)
{
    if (!volume)
        return false;
    placement.centre = volume->GetCenter();
    if (const auto* const box = dynamic_cast<const CLN::OBox*>(volume)) {
        placement.halfHeight = box->GetHalfSize().y;
        placement.orientation = box->GetOrientation();
    } else {
        SPM::V3d min, max;
        volume->GetAABB(min, max);
        placement.halfHeight = (max.y - min.y) * 0.5f;
        placement.orientation = SPM::Mtx3::Identity();
    }
    return true;
}

} // namespace

// Notifiers

DollSlotModelChangeNotifier::~DollSlotModelChangeNotifier()
{
    // Erasing a notifier that was never recorded does nothing, so ChangeModel may delete one it
    // has not added to the pending set.
    if (doll)
        doll->RemovePendingNotifier(this);
}

// Leaves the doll's set first and then drops the pointer. After that the destructor and a late
// OnModelDefLoaded both find no doll and do not touch freed memory.
void DollSlotModelChangeNotifier::Cancel()
{
    if (doll)
        doll->RemovePendingNotifier(this);
    doll = nullptr;
}

// The slot is looked up by key on arrival, not kept as a pointer. False means that the model was
// not taken: the doll is gone, the key is unknown or the slot refused it.
bool DollSlotModelChangeNotifier::OnModelDefLoaded(MDL::Model* model)
{
    if (!doll)
        return false;
    AbstractSlot* const slot = doll->PrivateGetSlot(key);
    if (!slot || !slot->OnAbstractSlotChangeModel(model))
        return false;
    doll->UpdateCollisionVolume();
    doll->ApplyShadings();
    return true;
}

// The doll

Doll::Doll() : boundingBox(new CLN::OBox), slotsBox(new CLN::OBox) {}

// Slots go before the root model, since they were given a pointer to it through SetRoot. The
// pending set is a member and still alive here, so notifiers destroyed along the way can still
// remove themselves from it.
Doll::~Doll()
{
    boundingBox.reset();
    slotsBox.reset();
    for (auto& entry : slots)
        delete entry.second;
    slots.clear();
    delete rootModel;
    rootModel = nullptr;
    // Cancel erases the notifier from this very set, which would invalidate a running iterator.
    // Taking the first entry anew each time is valid, and the loop ends because the set shrinks.
    // The notifiers are not deleted here.
    while (!pendingNotifiers.empty())
        (*pendingNotifiers.begin())->Cancel();
}

AbstractSlot* Doll::PrivateGetSlot(const SYS::Symbol& key) const
{
    const auto found = slots.find(key);
    if (found == slots.end()) {
        SYS_LOG_WARN(logger, "Doll", "Requesting an unknown slot : '%s' ", key.ToCString());
        return nullptr;
    }
    return found->second;
}

void Doll::ChangeModel(const SYS::Symbol& key, const SYS::Symbol& modelName)
{
    SYS_LOG_DEBUG(logger, "Doll", "Changing model to %s on slot %s", modelName.ToCString(), key.ToCString());
    AbstractSlot* const slot = PrivateGetSlot(key);
    if (!slot)
        return;
    // An empty name means "take the model off". No notifier is needed, but the boxes must shrink
    // to what is left.
    if (modelName == SYS::Symbol()) {
        slot->ClearModel();
        UpdateCollisionVolume();
        return;
    }
    auto* const notifier = new DollSlotModelChangeNotifier(key, this);
    // True means the request needs no notifier any more, so it is deleted here. The slot can still
    // be without a model, and then there is nothing to attach or measure. On false the notifier
    // stays alive and is recorded, so that the doll's destructor can cancel it.
    if (slot->RequestModel(modelName, notifier)) {
        if (slot->GetModel()) {
            slot->SetRoot(rootModel);
            UpdateCollisionVolume();
            ApplyShadings();
        }
        delete notifier;
        return;
    }
    AddPendingNotifier(notifier);
}

// An empty texture name is ignored, so this cannot be used to take a shading off.
void Doll::ChangeShading(const SYS::Symbol& key, const SYS::Symbol& textureName)
{
    const auto found = slots.find(key);
    if (found == slots.end()) {
        SYS_LOG_WARN(logger, "Doll", "Trying to change the shading to %s of an empty slot (%s)",
                     textureName.ToCString(), key.ToCString());
        return;
    }
    if (textureName != SYS::Symbol())
        found->second->ChangeShading(textureName);
}

// Looks in the map directly, because PrivateGetSlot would log a warning for an unknown key. Null
// can mean no such slot or a slot without a model.
MDL::Model* Doll::GetSlotModel(const SYS::Symbol& key) const
{
    const auto found = slots.find(key);
    return found == slots.end() ? nullptr : found->second->GetModel();
}

void Doll::SetSlotRenderColor(const SYS::Symbol& key, float red, float green, float blue, float alpha)
{
    if (AbstractSlot* const slot = PrivateGetSlot(key))
        slot->SetRenderColor(red, green, blue, alpha);
}

void Doll::SetSlotRenderLayer(const SYS::Symbol& key, int layer)
{
    if (AbstractSlot* const slot = PrivateGetSlot(key))
        slot->SetRenderLayer(layer);
}

// An unknown key and a slot that is not a union both give the empty symbol.
SYS::Symbol Doll::GetUnionSlotShadingName(const SYS::Symbol& key) const
{
    const auto found = slots.find(key);
    const auto* const slot = found == slots.end() ? nullptr : dynamic_cast<const UnionSlot*>(found->second);
    return slot ? slot->GetTextureName() : SYS::Symbol();
}

bool Doll::OnSlotModelLoaded(const SYS::Symbol& key, MDL::Model* model)
{
    AbstractSlot* const slot = PrivateGetSlot(key);
    if (!slot || !slot->OnAbstractSlotChangeModel(model))
        return false;
    UpdateCollisionVolume();
    ApplyShadings();
    return true;
}

// The doll owns the slot from this call on, even when it returns false for a key already held: the
// slot is deleted then, and the caller must not use it again.
bool Doll::SetSlot(const SYS::Symbol& key, AbstractSlot* slot)
{
    if (!slot)
        return false;
    const auto inserted = slots.emplace(key, slot);
    if (!inserted.second) {
        SYS_LOG_WARN(logger, "Doll", "Slot %s is already defined, the later one is ignored", key.ToCString());
        delete slot;
        return false;
    }
    return true;
}

void Doll::GetSlotNames(std::vector<std::string>& names) const
{
    for (const auto& entry : slots)
        names.push_back(entry.first.ToString());
}

// Returns true only if a new root was installed. Asking for the current name again changes
// nothing, and if creation fails the old root model stays in place.
bool Doll::SetRootModel(const std::string& name)
{
    const SYS::Symbol symbol = SYS::Symbol::FromString(name);
    if (rootModel && symbol == rootModelName)
        return false;
    rootModelName = symbol;
    MDL::Model* const created = MDL::ModelManager::GetInstance()->CreateModel(name);
    MDL::ModelManager::ReleaseInstance();
    if (!created)
        return false;
    // On a change of root the slots lose their models but stay in the map, and the new root takes
    // over the old one's parent node, so it hangs at the same place in the scene.
    if (rootModel) {
        ClearSlots();
        created->SetParentNode(rootModel->GetParentNode());
    }
    // Must come before the delete below, or the slots would still point to the freed root.
    for (auto& entry : slots)
        entry.second->SetRoot(created);
    delete rootModel;
    rootModel = created;
    rootModel->RegisterUser(*this);
    // A root whose definition is still loading gets its slots attached again once the definition
    // is set.
    if (rootModel->HasModelDef())
        AttachSlotsToRoot();
    else
        // The root model is the doll's: the connection dies with it.
        rootModel->OnModelDefSet.connect([this] { AttachSlotsToRoot(); });
    UpdateCollisionVolume();
    return true;
}

void Doll::ClearSlots()
{
    for (auto& entry : slots)
        entry.second->ClearModel();
    UpdateCollisionVolume();
}

void Doll::AttachSlotsToRoot()
{
    for (auto& entry : slots)
        entry.second->SetRoot(rootModel);
    UpdateCollisionVolume();
}

// SetSlot does not register the doll as a user, so this has to run after the last slot was added.
void Doll::RegisterOnSlots()
{
    for (auto& entry : slots)
        entry.second->RegisterUser(*this);
}

// Only union slots are handled. It follows every model that arrives, so that the new model gets
// the shading of its union too.
void Doll::ApplyShadings()
{
    for (auto& entry : slots)
        if (entry.second->IsUnion())
            entry.second->ApplyShading();
}

// Builds slotsBox from the slot models alone and boundingBox from slots and root together. Both
// take the root's axes and stand on its foot. Without a root, or a root volume, the boxes stay as
// they were. It must run after every change of a model or of its size, because PlaceBox never
// measures.
void Doll::UpdateCollisionVolume()
{
    if (!rootModel)
        return;
    rootModel->SetVolumeDirty();
    rootModel->UpdateWorldBoundingVolume();
    const CLN::Volume_ABC* const root = rootModel->GetWorldBoundingVolume();
    RootPlacement placement;
    if (!PlacementOf(root, placement))
        return;
    // Starts inverted, with lo above and hi below every value, so that the first volume replaces
    // both.
    const float big = std::numeric_limits<float>::max();
    SPM::V3d lo(big, big, big);
    SPM::V3d hi(-big, -big, -big);
    bool found = false;
    for (auto& entry : slots) {
        MDL::Model* const model = entry.second->GetModel();
        if (!model)
            continue;
        model->SetVolumeDirty();
        model->UpdateWorldBoundingVolume();
        const CLN::Volume_ABC* const volume = model->GetWorldBoundingVolume();
        if (!volume)
            continue;
        SPM::V3d min, max;
        volume->GetAABB(min, max);
        lo.Minimize(min);
        hi.Maximize(max);
        found = true;
    }
    const SPM::V3d& centre = placement.centre;
    SPM::V3d middle = (lo + hi) * 0.5f;
    // If no slot had a volume this overflows to minus infinity, but it is not used: the size is
    // taken again once the root's finite extent has been merged in.
    SPM::V3d size = hi - lo;
    if (found) {
        // The foot is the root's centre minus its half height. With centre y 1, half height 1 and
        // slots from 0.2 to 1.8, the size is 1.6 and the middle 1 - 1 + 0.8 = 0.8, so the box
        // reaches from 0 to 1.6.
        middle.y = centre.y - placement.halfHeight + size.y * 0.5f;
        slotsBox->SetFromSizeOrientationAndCenter(size, placement.orientation, middle);
    }
    SPM::V3d min, max;
    root->GetAABB(min, max);
    lo.Minimize(min);
    hi.Maximize(max);
    size = hi - lo;
    if (!found)
        middle = SPM::V3d(0.0f, 0.0f, 0.0f); // no slot extent to centre on
    // The height has grown by the root's extent, so the middle is worked out again. The x and z
    // set here are replaced by the root's when PlaceBox runs.
    middle.y = centre.y - placement.halfHeight + size.y * 0.5f;
    boundingBox->SetFromSizeOrientationAndCenter(size, placement.orientation, middle);
}

void Doll::PlaceBox(CLN::OBox& box)
{
    if (!rootModel)
        return;
    RootPlacement placement;
    if (!PlacementOf(rootModel->GetWorldBoundingVolume(), placement))
        return;
    const SPM::V3d& centre = placement.centre;
    const SPM::V3d size = box.GetHalfSize() * 2.0f;
    box.SetFromSizeOrientationAndCenter(
        size, placement.orientation,
        SPM::V3d(centre.x, centre.y - placement.halfHeight + box.GetHalfSize().y, centre.z));
}

// The pointer stays the doll's. Later calls and updates rewrite the same box, so a caller who
// needs the old values has to copy them.
const CLN::OBox* Doll::GetBoundingVolume()
{
    PlaceBox(*boundingBox);
    return boundingBox.get();
}

const CLN::OBox* Doll::GetSlotsVolume()
{
    PlaceBox(*slotsBox);
    return slotsBox.get();
}

bool Doll::IsLoading() const
{
    for (const auto& entry : slots)
        if (entry.second->IsWaitingForModel())
            return true;
    return false;
}

void Doll::CollectModels(std::set<MDL::Model*>& models) const
{
    for (const auto& entry : slots)
        entry.second->CollectModels(models);
}

// Appends without clearing, so a list that is reused must be emptied by the caller. Slots without
// a model are left out.
void Doll::CollectRenderInfo(RenderedSlots& rendered) const
{
    for (const auto& entry : slots)
        if (MDL::Model* const model = entry.second->GetModel())
            rendered.push_back({model, entry.second->GetRenderColor(), entry.second->GetRenderLayer()});
}

void Doll::ChangeAllTextures(const std::string& textureName)
{
    const SYS::Symbol texture = SYS::Symbol::FromString(textureName);
    for (auto& entry : slots)
        entry.second->SetTextureOverride(texture);
}

void Doll::SetBlendWeight(float weight)
{
    if (rootModel)
        rootModel->SetBlendWeight(weight);
    for (auto& entry : slots)
        entry.second->SetBlendWeight(weight);
}

// Slot models first take the root's default clip and then the same time, which keeps clothes and
// body in one pose. PlayDefaultClip changes the root alone, so its new clip reaches the slots
// here.
void Doll::SetTime(float time)
{
    if (!rootModel)
        return;
    rootModel->SetTime(time);
    for (auto& entry : slots)
        if (MDL::Model* const model = entry.second->GetModel()) {
            model->PlayDefaultClip(rootModel->GetDefaultClipName());
            model->SetTime(time);
        }
}

void Doll::PlayDefaultClip(const SYS::Symbol& clip)
{
    if (rootModel)
        rootModel->PlayDefaultClip(clip);
}

void Doll::SetMatrix(const SPM::Mtx4x3& matrix)
{
    if (rootModel)
        rootModel->SetMatrix(matrix);
}

void Doll::SetBoneScale(const SYS::Symbol& bone, float scale)
{
    if (!rootModel)
        return;
    rootModel->SetBoneScale(bone, scale);
    // A scaled bone changes the extent of the models, so the stored boxes no longer fit.
    UpdateCollisionVolume();
}

void Doll::DrawDebug()
{
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!rootModel || !batch || !batch->IsAnyDebugFlagSet())
        return;
    if (batch->IsDebugFlagSet(23))
        rootModel->Render();
    if (batch->IsDebugFlagSet(14)) {
        batch->SetColour(0xFFFF5FFFu);
        batch->AddVolume(*GetSlotsVolume());
        batch->SetColour(0xFF0000FFu);
        for (auto& entry : slots)
            if (MDL::Model* const model = entry.second->GetModel()) {
                // Brings the volume up to date before it is drawn, as the model may have moved
                // since the last measurement.
                model->UpdateWorldBoundingVolume();
                if (const CLN::Volume_ABC* const volume = model->GetWorldBoundingVolume())
                    batch->AddVolume(*volume);
            }
    }
    rootModel->DrawDebug();
    for (auto& entry : slots)
        if (MDL::Model* const model = entry.second->GetModel())
            model->DrawDebug();
}

// The factory

Doll* DollDef::CreateDoll(const DollDef& definition, bool loadSlotModels)
{
    // The order matters: the root comes first because addon slots are given it at once, and unions
    // come after plain and addon slots because they look up their members in the doll.
    Doll* const doll = new Doll;
    doll->SetRootModel(definition.GetRootModel().ToString());
    for (const auto& entry : definition.GetSlots()) {
        auto* const slot = new Slot;
        if (entry.second.renderGroup != SYS::Symbol())
            slot->SetRenderLayer(GetRenderLayer(entry.second.renderGroup));
        // ChangeModel works by key. If SetSlot refused a duplicate, requesting the model anyway
        // would replace that of the slot which already holds the key.
        if (doll->SetSlot(entry.first, slot) && loadSlotModels)
            doll->ChangeModel(entry.first, entry.second.model);
    }
    for (const auto& entry : definition.GetAddonSlots()) {
        auto* const slot = new AddonSlot(entry.second.hotPoint);
        slot->SetRoot(doll->GetRootModel());
        if (entry.second.renderGroup != SYS::Symbol())
            slot->SetRenderLayer(GetRenderLayer(entry.second.renderGroup));
        if (doll->SetSlot(entry.first, slot) && loadSlotModels)
            doll->ChangeModel(entry.first, entry.second.model);
    }
    for (const auto& entry : definition.GetUnionSlots()) {
        auto* const slot = new UnionSlot;
        // A member key the doll does not hold logs a warning and passes null to AddSlot.
        for (const SYS::Symbol& member : entry.second)
            slot->AddSlot(member.ToString(), doll->PrivateGetSlot(member));
        doll->SetSlot(entry.first, slot);
    }
    // Runs after the last SetSlot, so unions are registered and attached like the others. The
    // boxes are then measured with the models that are already there.
    doll->RegisterOnSlots();
    doll->AttachSlotsToRoot();
    doll->UpdateCollisionVolume();
    return doll;
}

} // namespace CosPlay
