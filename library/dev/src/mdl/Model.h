#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/trackable.hpp>

#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/mdl/AnimationPlayer.h"
#include "library/dev/src/mdl/Body.h"
#include "library/dev/src/mdl/EventLauncher.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/Symbol.h"

namespace CLN {
class Volume_ABC;
}
namespace DPY {
class AbstractTexture;
class AbstractVertexBuffer;
} // namespace DPY

namespace MDL {

class AbstractClip;
class AnimationMixer_ABC;
class Bone;
class BoneSkel;
class Geometry;
class Model;
class ModelDef;
class PlainPosture;

// Told once when a model's definition arrives (or fails, with null); owned
// by the model.
class ModelDefLoadedNotifier
{
public:
    virtual ~ModelDefLoadedNotifier() = default;
    virtual bool OnModelDefLoaded(Model* model) = 0;
};

// One placed instance of a model definition.
class Model : public EventLauncher, public DPY::GraphicallyChangeable, public boost::signals2::trackable
{
public:
    explicit Model(const SYS::Symbol& name);
    ~Model() override;

    Shading& GetShading() override { return shading; }
    SPM::TNode* GetHotPoint(const SYS::Symbol& name) override { return GetNode(name); }
    SPM::TNode* GetNode(const SYS::Symbol& name) override;

    // Definition
    bool SetModelDef(ModelDef* definition);
    ModelDef* GetModelDef() const;
    bool HasModelDef() const { return GetModelDef() != nullptr; }
    bool IsModelDef(const std::string& name) const;
    void SetLoadedNotifier(ModelDefLoadedNotifier* notifier);
    const SYS::Symbol& GetName() const { return name; }

    boost::signals2::signal<void()> OnDestroyed;
    boost::signals2::signal<void()> OnModelDefSet;

    // Geometry, shading, vertex colours
    void SetGeometry(const SYS::Symbol& geometryName);
    const Geometry* GetGeometry() const { return body.GetGeometry(); }
    const SYS::Symbol& GetGeometryName() const { return geometryName; }
    void SetBlendWeight(float value);
    float GetBlendWeight() const { return blendWeight; }
    // Kept for the body's shape blending; the city sets it from an agent's
    // definition.
    void SetMuscularShape(float value) { muscularShape = value; }
    float GetMuscularShape() const { return muscularShape; }
    void SetShading(const SYS::Symbol& shadingName);
    std::string GetShadingEffectName() const { return shading.GetShadingEffectName(); }
    bool SetVertexColors(DPY::AbstractVertexBuffer* colours);
    Body& GetBody() { return body; }

    // Textures and materials
    Material* FindMaterial(const SYS::Symbol& textureName);
    void SetMaterialTexture(Material* material, DPY::AbstractTexture* texture);
    bool SetMaterialTextureByName(Material* material, const SYS::Symbol& textureName);
    bool SetTextureByTextureName(const SYS::Symbol& textureName);
    void SetTextureOnAllMaterials(const SYS::Symbol& textureName);
    void SetShadingEffect(const std::string& effectName);
    void SetLightMap(DPY::AbstractTexture* texture);
    void SetLightMapOffset(const SPM::V2d& a, const SPM::V2d& b);

    // Nodes, hot points, bones
    bool HasHotPoint(const SYS::Symbol& hotPoint) const { return hotPoints.count(hotPoint) != 0; }
    bool HasHotPoints() const { return !hotPoints.empty(); }
    BoneSkel* GetBone(const SYS::Symbol& bone) const { return body.GetBone(bone); }
    bool HasBone(const SYS::Symbol& bone) const;
    float GetBoneScale(const SYS::Symbol& bone) const;
    void SetBoneScale(const SYS::Symbol& bone, float scale);
    const SPM::Mtx4x3& GetWorldMatrix() { return root.GetWorldMatrix(); }
    void SetMatrix(const SPM::Mtx4x3& matrix);
    SPM::TNode* GetParentNode() { return root.GetParent(); }
    SPM::TNode& GetRootNode() { return root; }
    void SetParentNode(SPM::TNode* parent);
    void GetHotPointNames(std::vector<SYS::Symbol>& names) const;
    void GetClipNames(std::vector<SYS::Symbol>& names) const;
    void GetShadingNames(std::vector<SYS::Symbol>& names) const;
    void GetBoneNames(std::vector<SYS::Symbol>& names) const;
    uint32_t GetClipCount() const;

    // Attached models
    void AttachModel(Model* model);
    void AttachModelAtNode(Model* model, const SYS::Symbol& node);
    void DetachModel(Model* model, const SYS::Symbol& node);
    bool IsAttached(const Model* model) const { return attachedModels.count(const_cast<Model*>(model)) != 0; }

    // Animation
    void CreateMixer(bool withChannels);
    AnimationMixer_ABC* GetMixer() const { return mixer; }
    void SetUseMixer(bool value) { useMixer = value; }
    bool GetUseMixer() const { return useMixer; }
    void SetAnimated(bool value) { animated = value; }
    bool IsAnimated() const { return animated; }
    void AddClipsInMixer(const std::map<SYS::Symbol, SYS::Symbol>& trackToClip);
    const AbstractClip* GetClip(const SYS::Symbol& clip) const;
    bool HasClip(const SYS::Symbol& clip) const { return GetClip(clip) != nullptr; }
    void PlayDefaultClip(const SYS::Symbol& clip);
    void ResetAnimation(bool playDefault);
    void AddTime(float step);
    void SetTime(float value);
    void SetNormalizedTime(float fraction);
    float GetTime() const { return player.GetTime(); }
    std::string GetCurrentAnimationName() const;
    float GetCurrentClipDuration() const { return player.GetCurrentDuration(); }
    const SYS::Symbol& GetDefaultClipName() const { return defaultClipName; }
    float GetCustomEventTime(const std::string& clip, const std::string& event) const;
    bool HasAnimationEnded(float at) const { return player.HasCurrentClipEnded(at); }
    AnimationPlayer& GetPlayer() { return player; }
    void ApplyAnimation();
    void ApplyPosture(const PlainPosture& posture);

    // Rendering and bounds
    void Render();
    // A frame's loop over thousands of models waits on memory for each: it
    // asks for a model's own lines a few models ahead (PrefetchOwn), then,
    // once they are near, for the world volume and material they point to
    // (PrefetchReferenced).
    void PrefetchOwn() const
    {
        __builtin_prefetch(&name);
        __builtin_prefetch(&root);
        __builtin_prefetch(reinterpret_cast<const char*>(&root) + 64);
        __builtin_prefetch(&body);
        __builtin_prefetch(&shading);
        // The materials' map lies a few lines into the shading: its head is
        // what PrefetchReferenced reads.
        __builtin_prefetch(&shading.GetMaterials());
    }
    void PrefetchReferenced() const
    {
        if (worldVolume)
            __builtin_prefetch(worldVolume);
        const auto& materials = shading.GetMaterials();
        if (!materials.empty())
            __builtin_prefetch(&*materials.begin());
    }
    CLN::Volume_ABC* UpdateWorldBoundingVolume();
    // The next update recomputes the world volume.
    void SetVolumeDirty() { volumeDirty = true; }
    CLN::Volume_ABC* GetWorldBoundingVolume();
    void ExtendBoundsByHotPoints(SPM::V3d& min, SPM::V3d& max);
    void DrawDebug();

private:
    void DetachFromHost();

    SYS::Symbol name;
    // Set by the loading thread, read every frame by the loop thread (for
    // each element's bounds): an atomic pointer, not a lock a read.
    std::atomic<ModelDef*> definition{nullptr};
    ModelDefLoadedNotifier* loadedNotifier = nullptr;
    SYS::Symbol defaultClipName;
    SYS::Symbol geometryName;
    CLN::Volume_ABC* worldVolume = nullptr;
    SPM::TNode root;
    Body body;
    Shading shading;
    std::map<SYS::Symbol, Bone*> hotPoints;
    std::set<Model*> attachedModels;
    // The model this one hangs on, so that it can leave it when deleted.
    Model* host = nullptr;
    AnimationPlayer player;
    AnimationMixer_ABC* mixer = nullptr;
    float blendWeight = 0.0f;
    float muscularShape = 0.0f;
    bool animated = true;
    bool useMixer = true;
    boost::signals2::connection transformConnection;
    bool volumeDirty = true;
};

} // namespace MDL
