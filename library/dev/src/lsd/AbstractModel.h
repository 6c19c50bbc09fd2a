#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/Symbol.h"

namespace CLN { class Volume_ABC; }
namespace DPY { class AbstractTexture; }
namespace MDL {
class AnimationMixer_ABC;
class Model;
} // namespace MDL
namespace Renderer { class EffectPlayer; }
namespace SPM { class TNode; }

namespace LSD {

class AbstractModelDef;
class AttributeHolder;
class Element;
class AnimEventListener;
class KeywordSetHolder;
class ModelDoll;

// What an element hands its model for one animation step: its keyword
// holder, its attributes, its animation-event listener, a map the model may
// use during the step, and the step in milliseconds (already scaled by
// "AnimSpeed").
class AnimationModifier
{
public:
    AnimationModifier(KeywordSetHolder* keywords, const AttributeHolder* attributes,
                      AnimEventListener* eventListener, uint32_t timeStep)
        : keywords(keywords), attributes(attributes), eventListener(eventListener), timeStep(timeStep)
    {
    }
    virtual ~AnimationModifier() = default;

    KeywordSetHolder* keywords;
    const AttributeHolder* attributes;
    AnimEventListener* eventListener;
    std::map<SYS::Symbol, float> weights;
    uint32_t timeStep;
};

// How an element draws, animates and places its model, whatever its kind.
// An operation that finds no underlying model answers a neutral value.
class AbstractModel : public DPY::GraphicallyChangeable
{
public:
    AbstractModel() = default;
    ~AbstractModel() override;

    virtual void DebugDraw() {}
    // The player back at 0 with no clip; restart plays the default clip.
    virtual void ResetAnimation(bool restart);
    virtual bool HasInstance() const = 0;
    // The instance has its geometry.
    virtual bool IsReady() const = 0;
    virtual MDL::Model* GetInstance() const = 0;
    // The vertex colours stored for (element, set); true when applied.
    virtual bool SetParentUniqueId(const std::string& elementName, int32_t id);
    virtual void SetLightMapTexture(const std::string& name);
    virtual void SetLightMapPlacement(const SPM::V2d& offset, const SPM::V2d& scale);
    virtual bool IsStillLoading() const = 0;
    virtual void SetMeshBlending(float value) = 0;
    virtual ModelDoll* GetDoll() { return nullptr; }
    // Composites reach the element's loaded step through their change signal.
    virtual bool NotifiesLoadedItself() const { return false; }
    virtual void ChangeTextures(SYS::Symbol textures) = 0;
    // Every material takes that texture; nothing without materials.
    virtual void ChangeTexture(DPY::AbstractTexture*) {}
    virtual void ChangeShader(const std::string& shader) = 0;
    virtual void SetEffectPlayer(Renderer::EffectPlayer* player) = 0;
    virtual void SetElement(Element* element) = 0;
    // Null only detaches.
    virtual void AttachToNode(SPM::TNode* node);
    virtual const SPM::TNode* FindNode(SYS::Symbol name) const;
    virtual SPM::TNode* FindNode(SYS::Symbol name) = 0;
    virtual bool HasMesh() const;
    virtual bool UsesKeywordAnimations() const;
    virtual bool AddToRenderPass(int32_t pass, uint32_t color) = 0;
    virtual void AddToRenderPassAsSky(int32_t pass, uint32_t color) = 0;
    virtual void RenderNow(uint32_t) {}
    virtual void SetAnimProgression(float value);
    virtual MDL::AnimationMixer_ABC* GetMixer() const;
    virtual void AnimateBy(float seconds);
    virtual void SetAnimTime(float time);
    virtual void Animate(AnimationModifier& modifier) = 0;
    virtual float GetAnimDuration() const;
    virtual float GetAnimTime() const;
    virtual std::string GetCurrentAnimName() const;
    // Replaces the list with the clip names, in the definition's order.
    virtual void GetAnimNameList(std::list<std::string>& names) const;
    virtual std::string GetAnimDescription() const;
    virtual uint32_t GetAnimCount() const;
    virtual void RecordAnimTime(float) {}
    virtual void* GetModelExtra() const { return nullptr; }
    virtual void UpdatePlacement() {}
    virtual const CLN::Volume_ABC* GetBoundingVolume() const = 0;
    virtual const CLN::Volume_ABC* GetCollisionVolume() const = 0;
    virtual const AbstractModelDef* GetModelDef() const { return nullptr; }
    // The instance's stretch entry of the bone; nothing without one.
    virtual void SetBoneStretch(SYS::Symbol bone, float factor);
    // At once when the instance's data has loaded, else when it has.
    virtual void RunWhenDataLoaded(const std::function<void()>& call);

    bool IsAnimated() const { return GetAnimCount() != 0; }
};

// A model that never loads: it answers every question with "not loaded".
class NullModel : public AbstractModel
{
public:
    bool HasInstance() const override { return false; }
    bool IsReady() const override { return false; }
    MDL::Model* GetInstance() const override { return nullptr; }
    bool IsStillLoading() const override { return false; }
    void SetMeshBlending(float) override {}
    void ChangeTextures(SYS::Symbol) override {}
    void ChangeShader(const std::string&) override {}
    void SetEffectPlayer(Renderer::EffectPlayer*) override {}
    void SetElement(Element*) override {}
    using AbstractModel::FindNode;
    SPM::TNode* FindNode(SYS::Symbol) override { return nullptr; }
    bool UsesKeywordAnimations() const override { return false; }
    bool AddToRenderPass(int32_t, uint32_t) override { return false; }
    void AddToRenderPassAsSky(int32_t, uint32_t) override {}
    void Animate(AnimationModifier&) override {}
    std::string GetCurrentAnimName() const override { return std::string(); }
    void GetAnimNameList(std::list<std::string>&) const override {}
    const CLN::Volume_ABC* GetBoundingVolume() const override { return nullptr; }
    const CLN::Volume_ABC* GetCollisionVolume() const override { return nullptr; }
};

} // namespace LSD
