#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/trackable.hpp>

#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {
class Model;
class ModelDefLoadedNotifier;
} // namespace MDL

namespace CosPlay {

// One dressable place of a doll.
class AbstractSlot : public DPY::GraphicallyChangeable
{
public:
    using Color = std::array<float, 4>;

    AbstractSlot();
    ~AbstractSlot() override = default;

    virtual void ChangeShading(const SYS::Symbol& textureName) = 0;
    virtual void SetModel(MDL::Model* /*model*/) {}
    virtual void ClearModel() {}
    virtual MDL::Model* GetModel() const = 0;
    virtual bool IsUnion() const { return false; }
    virtual void SetRoot(MDL::Model* root) = 0;
    virtual void ApplyShading() {}
    virtual void CollectModels(std::set<MDL::Model*>& /*models*/) const {}
    virtual bool OnAbstractSlotChangeModel(MDL::Model* /*model*/) { return false; }
    // True when the request is complete; false when the model will come
    // later and has taken the notifier.
    virtual bool RequestModel(const SYS::Symbol& name, MDL::ModelDefLoadedNotifier* notifier) = 0;
    virtual bool IsWaitingForModel() const { return false; }

    void SetRenderColor(float red, float green, float blue, float alpha);
    const Color& GetRenderColor() const { return renderColor; }
    void SetRenderLayer(int value) { renderLayer = value; }
    int GetRenderLayer() const { return renderLayer; }
    void SetRequestedModelName(const SYS::Symbol& value) { requestedModelName = value; }
    const SYS::Symbol& GetRequestedModelName() const { return requestedModelName; }
    void SetBlendWeight(float value);
    void ApplyBlendWeight();
    void SetTextureOverride(const SYS::Symbol& value);
    void ApplyTextureOverride();
    void SetTime(float value);
    void PlayDefaultClip(const SYS::Symbol& clip);

private:
    Color renderColor;
    int renderLayer = 0;
    float blendWeight = 0.0f;
    SYS::Symbol textureOverride;
    SYS::Symbol requestedModelName;
};

// A model skinned on the root model.
class Slot : public AbstractSlot, public boost::signals2::trackable
{
public:
    Slot() = default;
    ~Slot() override;

    void ChangeShading(const SYS::Symbol& textureName) override;
    void SetModel(MDL::Model* model) override;
    void ClearModel() override;
    MDL::Model* GetModel() const override { return current; }
    void SetRoot(MDL::Model* value) override;
    void CollectModels(std::set<MDL::Model*>& models) const override;
    bool OnAbstractSlotChangeModel(MDL::Model* model) override;
    bool RequestModel(const SYS::Symbol& name, MDL::ModelDefLoadedNotifier* notifier) override;
    bool IsWaitingForModel() const override { return pending != nullptr; }
    virtual void DetachFromRoot();
    virtual void AttachToRoot();

    MDL::Model* GetPendingModel() const { return pending; }
    const std::vector<SYS::Symbol>& GetDeferredShadings() const { return deferredShadings; }

protected:
    MDL::Model* GetRoot() const { return root; }

private:
    void ApplyDeferredSetTexture();

    MDL::Model* current = nullptr;
    MDL::Model* pending = nullptr;
    MDL::Model* root = nullptr;
    std::vector<SYS::Symbol> deferredShadings;
};

// A model hung at a hot point of the root model.
class AddonSlot : public Slot
{
public:
    explicit AddonSlot(const SYS::Symbol& hotPoint) : hotPoint(hotPoint) {}
    // The models go while the slot still detaches from its hot point.
    ~AddonSlot() override { ClearModel(); }

    void DetachFromRoot() override;
    void AttachToRoot() override;
    const SYS::Symbol& GetHotPoint() const { return hotPoint; }

private:
    SYS::Symbol hotPoint;
};

// No model: passes one texture to its member slots.
class UnionSlot : public AbstractSlot
{
public:
    UnionSlot() = default;

    void ChangeShading(const SYS::Symbol& textureName) override;
    MDL::Model* GetModel() const override { return nullptr; }
    bool IsUnion() const override { return true; }
    void SetRoot(MDL::Model* /*root*/) override {}
    void ApplyShading() override;
    bool RequestModel(const SYS::Symbol& /*name*/, MDL::ModelDefLoadedNotifier* /*notifier*/) override
    {
        return true;
    }
    // A member not found when the union was built is kept as null and skipped.
    virtual void AddSlot(const std::string& name, AbstractSlot* slot);

    const SYS::Symbol& GetTextureName() const { return textureName; }
    const std::vector<AbstractSlot*>& GetMembers() const { return members; }

private:
    std::vector<AbstractSlot*> members;
    std::vector<std::string> memberNames;
    SYS::Symbol textureName;
};

} // namespace CosPlay
