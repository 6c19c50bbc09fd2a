#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/trackable.hpp>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "library/dev/src/lsd/ElementKeywordSetHolder.h"
#include "library/dev/src/lsd/Transform.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/renderer/EffectPlayer.h"
#include "library/dev/src/wld/AbstractTreeElement.h"

namespace MDL { class AnimationMixer_ABC; }
namespace Renderer {
class RenderEngine;
class SceneGraph;
} // namespace Renderer
namespace XML { class Element; }

namespace LSD {

class AbstractModel;
class BillboardComponent;
class ElementComponent;
class EltDef_ABC;
class GameComputationsInterface;
class GameRenderInterface;
class Level;
class MotionPathManager;
class Parameters;
class SoundEmitterComponent;

class AnimEventListener
{
public:
    virtual ~AnimEventListener() = default;
    virtual void OnAnimationEnds() = 0;
};

// What elements reach of the game engine: set by the engine (and by tests).
struct ElementEngineServices
{
    Renderer::SceneGraph* sceneGraph = nullptr;
    // Its render lists are handed to components as the element enters them.
    Renderer::RenderEngine* renderEngine = nullptr;
    // Units; 0: humans are never culled.
    uint32_t humanDisplayDistance = 0;
    // Tracks and the game clock (ms) of path followers; null: the current
    // game engine's.
    MotionPathManager* motionPaths = nullptr;
    const uint64_t* gameTime = nullptr;
    // The level engine's local player, while it has one.
    class Element* localPlayer = nullptr;
};
ElementEngineServices& GetElementEngineServices();

// Shared between an element and whoever may post to it from another thread:
// the element's deferred calls, its mutex and whether it still lives.
class ElementHandle
{
public:
    explicit ElementHandle(class Element* element) : element(element) {}
    class Element* GetElement() const { return element; }

private:
    friend class Element;
    std::mutex mutex;
    class Element* element;
    std::deque<std::function<void()>> calls;
};

class ElementDeviceRecovery;

class Element : public WLD::AbstractTreeElement,
                public AttributeHolder,
                public AnimEventListener,
                private boost::noncopyable,
                public boost::signals2::trackable
{
public:
    using Components = std::vector<ElementComponent*>;

    Element(Parameters* parameters, GameComputationsInterface* computations, GameRenderInterface* render);

    // The tree element's operations.
    void DebugDraw() override;
    ~Element() override;
    const CLN::Volume_ABC& GetVolume() const override;
    void ExtendAABB(SPM::V3d& min, SPM::V3d& max) const override;
    float GetDistanceToCamera(SPM::CameraNode& camera) const override;
    // The zone name.
    void SetName(const std::string& zone) override;
    bool AddToRenderLayer(int32_t pass, int32_t color) override;
    bool AddToOwnRenderLayer() override;
    int32_t GetRenderParameter() const override { return int32_t(renderColor); }
    bool IsPickable() const override;

    virtual void Compute();
    virtual void Initialize(const EltDef_ABC& definition);
    virtual void RequestGraphicChanges();
    virtual void ReadFromXml(const XML::Element& entry);
    virtual const CLN::Volume_ABC& GetCollisionVolume() const;
    virtual void SetPos(const SPM::V3d& position);
    virtual void SetAngle(const SPM::V3d& degrees);
    virtual void SetMatrix(const SPM::Mtx4x3& matrix);
    virtual void RemoveFromWorld();
    virtual void Reset();
    virtual void ReturnToWorld();
    virtual void SetMoveRequested(bool) {}
    virtual bool IsMoveRequested() const { return false; }
    virtual void MoveForward(float) { SetMoveRequested(true); }
    virtual void MoveBackward(float) { SetMoveRequested(true); }
    virtual void SuperimposeOn(Element& other);
    virtual void Translate(const SPM::V3d& offset);
    virtual bool HasPhysic() const { return false; }
    virtual void AddToPhysicWorld() {}
    virtual void UpdateModelToPhysic() {}
    virtual Element* GetPhysicElement() { return nullptr; }
    virtual void AddToLevel(Level& level) = 0;
    virtual void OnModelLoaded();

    void OnAttributeChanged() override;
    void OnAnimationEnds() override;

    // Components.
    void AddComponent(ElementComponent* component);
    ElementComponent* GetComponent(const std::string& name) const;
    void RemoveComponent(const std::string& name);
    void CreateComponentsFromAttributes();
    const Components& GetComponents() const { return components; }
    // A component's WantsCompute changed.
    void RefreshComputingComponents();

    // Model.
    void SetModel(AbstractModel* value);
    AbstractModel* GetModel() const { return model; }
    MDL::AnimationMixer_ABC* GetMixer() const;
    void HandleGraphicChanges();

    // Partition.
    void SetInPartition(bool flag);
    bool IsInPartition() const { return inPartition; }
    void NotifyMoved();
    void UpdateRenderLayer();
    bool IsAlwaysVisible() const { return alwaysVisible; }
    bool IsShown() const { return shown; }

    // Deferred calls; PostDeferredCall from any thread.
    void PostDeferredCall(std::function<void()> call);
    bool RunOneDeferredCall();
    size_t GetDeferredCallCount() const;
    const std::shared_ptr<ElementHandle>& GetHandle() const { return handle; }
    // Posts to the element the handle names, when it still lives; any thread.
    static void PostToHandle(const std::shared_ptr<ElementHandle>& target, std::function<void()> call);
    void SetLevel(Level* value);
    Level* GetLevel() const { return level; }
    // Called first thing in the destructor: whoever keeps a plain pointer to
    // the element forgets it there. The holder cuts the connection when it goes.
    boost::signals2::connection ConnectOnDestroyed(const std::function<void()>& slot);

    // Animation.
    void ComputeAnimation();
    void AdvanceAnimation(float ms);
    void Animate(float dt);
    void EnableAnimation(bool value) { animationEnabled = value; }
    void SetAnimProgression(float progression);
    void SetAnimTime(float time);
    float GetAnimDuration() const;
    float GetAnimTime() const;
    // -1 without a model instance or such an event.
    float GetAnimCustomEventTime(const std::string& animation, const std::string& event) const;
    void SetMeshBlending(float value);
    void SetAnimTransitionTime(SYS::Symbol from, SYS::Symbol to, float seconds);
    float GetAnimTransitionTime(SYS::Symbol from, SYS::Symbol to) const;
    bool IsValidBlendAnimName(SYS::Symbol clip) const;
    // Blend-animation clips: -1 without mixer, 0 for an unknown clip.
    float GetAnimSpeed(SYS::Symbol clip) const;
    void SetAnimSpeed(SYS::Symbol clip, float speed);
    float GetBlendAnimProgression(SYS::Symbol clip) const;
    void SetBlendAnimProgression(SYS::Symbol clip, float progression);
    float GetBlendAnimDuration(SYS::Symbol clip) const;
    float GetBlendAnimTime(SYS::Symbol clip) const;
    void StopBlendAnim(SYS::Symbol clip);
    void SetBlendAnimTime(SYS::Symbol clip, float time);
    void AddAnimFadeIn(SYS::Symbol clip, float duration);
    void AddAnimFadeIn(SYS::Symbol clip, SYS::Symbol channel, float duration);
    void AddAnimFadeOut(SYS::Symbol clip, float duration);
    void AddAnimFadeOut(SYS::Symbol clip, SYS::Symbol channel, float duration);
    void SetDefaultAnimTransitionTime(float seconds);
    void SetBlendAnimWeight(SYS::Symbol clip, float weight);
    void SetBlendAnimWeightOnChannel(SYS::Symbol clip, SYS::Symbol channel, float weight);
    void AnimateAllBlendAnims(float dt);
    void ComputeBlendAnim();

    // Keywords.
    void PushAnimKeywords(const std::string& keyword, int32_t count);
    void PopAnimKeywords();
    void ClearKeywordsAnims();
    void AddKeywordGroup(const std::string& group);
    void ClearKeywordGroups();
    // New and preloaded elements: no groups, not highlighted, default animation.
    void ResetHighlight();
    ElementKeywordSetHolder& GetKeywordHolder() { return keywordHolder; }
    const std::set<SYS::Symbol>& GetKeywordGroups() const { return keywordGroups; }

    // Transform.
    void SetScale(float x, float y, float z);
    Transform& GetTransform() { return transform; }
    SPM::V3d GetWorldPosition();

    // Attachments and hot points.
    bool AttachElement(Element* other, const std::string& hook);
    void DetachElement(Element* other);
    void DetachAllElements();
    Element* GetAttachedTo() const { return attachedTo; }
    const std::list<Element*>& GetAttachedElements() const { return attachedElements; }
    bool GetHotPoint(const std::string& name, SPM::Mtx4x3& matrix) const;
    bool GetHotPointLocalMatrix(const std::string& name, SPM::Mtx4x3& matrix) const;
    // Where the hot point is at that time of the animation; the mixer is
    // given back as it was.
    bool GetHotPointInTime(const std::string& name, float time, SYS::Symbol animation, SPM::Mtx4x3& matrix);

    // Appearance.
    void SetRenderColor(uint32_t argb) { renderColor = argb; }
    uint32_t GetRenderColor() const { return renderColor; }
    void SetOutlineColor(uint32_t argb) { outlineColor = argb; }
    uint32_t GetOutlineColor() const { return outlineColor; }
    void SetRenderAsGhost(bool ghost);
    void StartTwinkle(float period, uint32_t first, uint32_t second);
    void StopTwinkle();
    // Draws the element at once, outside the frame's passes (element
    // displays, snapshots); attached elements after it, depth first.
    void RenderNow(bool includeAttached);
    void ChangeAllTextures(const std::string& name);
    void ChangeShader(const std::string& name);

    // Skeleton.
    void SetBoneScale(const std::string& bone, const SPM::V3d& scale);
    void SetBoneStretch(const std::string& bone, float factor);
    void SetHeight(float height, bool uniform);

    // Effects.
    void PlayEffectOnHotPoint(const std::string& effect, const std::string& hotPoint);
    void StopEffectOnHotPoint(const std::string& effect, const std::string& hotPoint);
    void KillEffectOnHotPoint(const std::string& effect, const std::string& hotPoint);
    void PlayEffect(const std::string& effect);
    bool IsPlayingEffect(const std::string& effect);
    void StopEffect(const std::string& effect) { effectPlayer.Stop(effect); }
    void KillEffect(const std::string& effect) { effectPlayer.Kill(effect); }
    void StopAllEffects() { effectPlayer.StopAll(); }
    void KillAllEffects() { effectPlayer.KillAll(); }
    Renderer::EffectPlayer& GetEffectPlayer() { return effectPlayer; }
    bool AreEffectsHidden() const { return effectsHidden; }

    // Movement flags.
    void StartMoveForward();
    void StartMoveBackward();
    void StartTurnRight();
    void StartTurnLeft();
    void StopMoveForward();
    void StopMoveBackward();
    void StopTurnRight();
    void StopTurnLeft();
    void StopAllMoves();

    // Device recovery: a reset of the display device posts OnDeviceRecovered.
    bool RegisterDeviceRecovery();
    void DropDeviceRecoveryIfUnused();
    void OnDeviceRecovered();
    bool HasDeviceRecovery() const { return deviceRecovery != nullptr; }
    void SetDeviceRecoveredFunction(const LuaPlus::LuaObject& function) { deviceRecoveredFunction = function; }

    // Names.
    const std::string& GetName() const { return name; }
    void SetElementName(const std::string& value) { name = value; }
    const std::string& GetZoneName() const { return WLD::AbstractTreeElement::GetName(); }
    std::string GetTitle() const;
    std::string GetRealName() const;
    float GetCurrentSpeed() const;
    float GetRotationSpeed() const;

    // Flags and links.
    void ClearKeepOnLevelClear() { keepOnLevelClear = false; }
    bool IsKeptOnLevelClear() const { return keepOnLevelClear; }
    void DisableComponentsOnRead() { createComponentsOnRead = false; }
    bool AreComponentsCreatedOnRead() const { return createComponentsOnRead; }
    const EltDef_ABC* GetDefinition() const { return definition; }
    bool IsMadeBy(const EltDef_ABC& value) const { return definition == &value; }
    SYS::Symbol GetDefinitionName() const;
    std::string GetDefinitionType() const;
    Parameters* GetParameters() const { return parameters; }
    BillboardComponent* GetBillboardComponent() const { return billboard; }
    SoundEmitterComponent* GetSoundEmitterComponent() const { return soundEmitter; }

    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }
    // Script face: the element's table is built once, when it enters a level.
    void InitLuaObject(LuaPlus::LuaObject& parent);
    virtual LuaPlus::LuaObject CreateLuaObject(LuaPlus::LuaObject& parent);
    // Fills the shared method table of the element's type.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    std::string GetLuaKey(const LuaPlus::LuaObject& parent) const;
    void FillLuaObject(LuaPlus::LuaObject& table);
    // The kept table in its own state, else "universe".Level.All[name], else
    // a throw-away table; null state: the engine's.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    void SetStringAttribute(const std::string& key, const std::string& value);
    void CallComputeFunction();
    void CallLuaHandleGraphicChanges();
    void CallCustomEvent(const std::string& event);
    void ProtectDeletedLuaObject(LuaPlus::LuaObject& table);
    void SetComputeFunction(const LuaPlus::LuaObject& function) { computeFunction = function; }
    const LuaPlus::LuaObject& GetComputeFunction() const { return computeFunction; }
    void SetAnimationEndsFunction(const LuaPlus::LuaObject& function) { animationEndsFunction = function; }
    const LuaPlus::LuaObject& GetAnimationEndsFunction() const { return animationEndsFunction; }
    const LuaPlus::LuaObject& GetDeviceRecoveredFunction() const { return deviceRecoveredFunction; }
    // Called at once when the model's instance has loaded, else when it does.
    void SetOnModelLoadedFunction(const LuaPlus::LuaObject& function);
    GameComputationsInterface* GetComputations() const { return computations; }
    GameRenderInterface* GetRenderInterface() const { return render; }
    // The engine's current camera; null without one.
    SPM::CameraNode* GetCurrentCamera() const;

    // The 18 driver bones and their (low, high) stretch factors, in order.
    struct HeightBone
    {
        const char* bone;
        float low;
        float high;
    };
    static const std::vector<HeightBone>& GetHeightBones();

private:
    void SetMoveFlag(SYS::Symbol flag, int delta);

    // The attributes every frame reads of every element, as bits kept beside
    // the element's other per-frame state: a frame of thousands of elements
    // then reads no attribute map while no attribute anywhere changes.
    enum FrameFlag : uint32_t
    {
        kIsHuman = 1u << 0,
        kIsInvisible = 1u << 1,
        kIsGhosted = 1u << 2,
        kIsHighlighted = 1u << 3,
        kIsOutlined = 1u << 4,
        kCastShadow = 1u << 5,
        kNoPicking = 1u << 6,
        kIsSkyBox = 1u << 7,
    };
    bool HasFrameFlag(FrameFlag flag) const
    {
        if (frameFlagsCount != GetChangeCount())
            ReadFrameFlags();
        return (frameFlags & flag) != 0;
    }
    void ReadFrameFlags() const;

    Components components;
    // The components whose Compute, and whose OnRendered, have work, in the
    // same order.
    Components computing;
    Components rendering;
    SoundEmitterComponent* soundEmitter = nullptr;
    BillboardComponent* billboard = nullptr;
    Level* level = nullptr;
    std::list<Element*> attachedElements;
    std::string name;
    LuaPlus::LuaObject luaObject;
    LuaPlus::LuaObject computeFunction;
    LuaPlus::LuaObject animationEndsFunction;
    LuaPlus::LuaObject deviceRecoveredFunction;
    Transform transform;
    ElementKeywordSetHolder keywordHolder;
    AbstractModel* model = nullptr;
    Renderer::EffectPlayer effectPlayer;
    bool effectsHidden = false;
    bool shown = true;
    mutable uint32_t frameFlags = 0;
    // The change count the flags were read at; none yet.
    mutable uint64_t frameFlagsCount = ~uint64_t(0);
    std::set<SYS::Symbol> keywordGroups;
    uint32_t renderColor = 0xFFFFFFFFu;
    uint32_t outlineColor = 0xFFFFFFFFu;
    const EltDef_ABC* definition = nullptr;
    Parameters* parameters;
    GameComputationsInterface* computations;
    GameRenderInterface* render;
    bool createComponentsOnRead = true;
    std::shared_ptr<ElementHandle> handle;
    struct DestroyedSignal;
    std::unique_ptr<DestroyedSignal> destroyedSignal;
    boost::signals2::scoped_connection modelConnection;
    const AbstractModel* connectedModel = nullptr;
    bool modelHasKeywordAnimations = false;
    bool initialAnimationStarted = false;
    bool animationEnabled = true;
    bool inPartition = false;
    bool alwaysVisible = false;
    bool keepOnLevelClear = true;
    Element* attachedTo = nullptr;
    ElementDeviceRecovery* deviceRecovery = nullptr;
};

} // namespace LSD
