#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/signals2/trackable.hpp>

#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cosplay/Slots.h"
#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Symbol.h"

namespace CosPlay {

class Doll;
class DollDef;

// Brings a slot model that was still loading to its slot.
class DollSlotModelChangeNotifier : public MDL::ModelDefLoadedNotifier
{
public:
    DollSlotModelChangeNotifier(const SYS::Symbol& key, Doll* doll) : key(key), doll(doll) {}
    ~DollSlotModelChangeNotifier() override;

    bool OnModelDefLoaded(MDL::Model* model) override;
    // The doll goes: the notifier forgets it.
    virtual void Cancel();

private:
    SYS::Symbol key;
    Doll* doll;
};

// One dressed avatar: a root model and named slots attached to it.
class Doll : public DPY::GraphicallyChangeable, public boost::signals2::trackable
{
public:
    using Slots = std::map<SYS::Symbol, AbstractSlot*>;

    Doll();
    ~Doll() override;

    // Null (WARN) for an unknown key.
    AbstractSlot* PrivateGetSlot(const SYS::Symbol& key) const;
    void ChangeModel(const SYS::Symbol& key, const SYS::Symbol& modelName);
    void ChangeShading(const SYS::Symbol& key, const SYS::Symbol& textureName);
    MDL::Model* GetSlotModel(const SYS::Symbol& key) const;
    void SetSlotRenderColor(const SYS::Symbol& key, float red, float green, float blue, float alpha);
    void SetSlotRenderLayer(const SYS::Symbol& key, int layer);
    SYS::Symbol GetUnionSlotShadingName(const SYS::Symbol& key) const;
    bool OnSlotModelLoaded(const SYS::Symbol& key, MDL::Model* model);
    // Takes the slot. A key already held keeps its first slot (WARN): union
    // slots may point to it.
    bool SetSlot(const SYS::Symbol& key, AbstractSlot* slot);
    void GetSlotNames(std::vector<std::string>& names) const;
    const Slots& GetSlots() const { return slots; }

    bool SetRootModel(const std::string& name);
    MDL::Model* GetRootModel() const { return rootModel; }
    void ClearSlots();
    void AttachSlotsToRoot();
    void RegisterOnSlots();
    void ApplyShadings();
    void UpdateCollisionVolume();
    const CLN::OBox* GetBoundingVolume();
    const CLN::OBox* GetSlotsVolume();
    bool IsLoading() const;
    void CollectModels(std::set<MDL::Model*>& models) const;
    // A slot's model as drawn, with its tint and render layer.
    struct RenderedSlot
    {
        MDL::Model* model;
        AbstractSlot::Color color;
        int layer;
    };
    // Filled every frame a doll is drawn: room for a dressed avatar's slots
    // without a heap block each time.
    using RenderedSlots = boost::container::small_vector<RenderedSlot, 16>;
    void CollectRenderInfo(RenderedSlots& rendered) const;
    void ChangeAllTextures(const std::string& textureName);
    void SetBlendWeight(float weight);
    void SetTime(float time);
    void PlayDefaultClip(const SYS::Symbol& clip);
    void SetMatrix(const SPM::Mtx4x3& matrix);
    void SetBoneScale(const SYS::Symbol& bone, float scale);
    // The root model (flag 23), the slot boxes (flag 14), then every model's own.
    void DrawDebug();

    void AddPendingNotifier(DollSlotModelChangeNotifier* notifier) { pendingNotifiers.insert(notifier); }
    void RemovePendingNotifier(DollSlotModelChangeNotifier* notifier) { pendingNotifiers.erase(notifier); }
    std::size_t GetPendingNotifierCount() const { return pendingNotifiers.size(); }

private:
    void PlaceBox(CLN::OBox& box);

    MDL::Model* rootModel = nullptr;
    SYS::Symbol rootModelName;
    Slots slots;
    std::unique_ptr<CLN::OBox> boundingBox;
    std::unique_ptr<CLN::OBox> slotsBox;
    std::set<DollSlotModelChangeNotifier*> pendingNotifiers;
};

} // namespace CosPlay
