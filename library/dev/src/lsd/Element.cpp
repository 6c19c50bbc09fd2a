/*
 * Ties one world element to its transform, model, components, effects and script callbacks. Work
 * that starts elsewhere, such as a model's change signal or a device reset, goes through
 * PostToHandle into a queue on the shared handle and runs later in RunOneDeferredCall. SetModel,
 * HandleGraphicChanges and OnModelLoaded cope with a model whose data arrives late: wishes such as
 * a texture wait in attributes until it is ready. Compute decides whether the element is shown,
 * which the render layer methods then test. SetPos and SetMatrix tell the components and then
 * NotifyMoved, which updates the partition and the attached elements.
 */
#include "library/dev/src/lsd/Element.h"

#include <libintl.h>

#include <algorithm>
#include <cinttypes>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/cln/AABox.h"
#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/DeviceResetHandler.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/AppearanceComponents.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/BillboardComponent.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/GameEngineDebug.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lsd/PathComponents.h"
#include "library/dev/src/lsd/TriggerComponents.h"
#include "library/dev/src/lsd/SoundComponents.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaRelease.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/Transitions.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/renderer/SceneGraph.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/xml/Document.h"

namespace LSD {

namespace {

// The position in this array is the pass number: UpdateRenderLayer turns an attribute's text into
// it, and the constants below give the same positions, "Picking" being 6 in both. Neither can be
// reordered alone.
const char* const kRenderLayerNames[] = {"Opaque", "Mask",    "Gradual", "FX",   "Highlight",
                                         "Outline", "Picking", "Shadow",  "Ghost"};
constexpr int32_t kShadowPass = 7;
constexpr int32_t kPickingPass = 6;
constexpr int32_t kHighlightPass = 4;
constexpr int32_t kOutlinePass = 5;
constexpr int32_t kGhostPass = 8;

// Static, because GetVolume hands out a reference that has to outlive the call.
const CLN::AABox& EmptyBox()
{
    static const CLN::AABox box;
    return box;
}

std::string TranslateText(const std::string& text)
{
    // A null domain means the current text domain. Without a translation gettext gives back the
    // text itself.
    return dgettext(nullptr, text.c_str());
}

} // namespace

// Follows the display device for one element, through its handle: a reset
// arriving after the element died does nothing.
class ElementDeviceRecovery
{
public:
    explicit ElementDeviceRecovery(const std::shared_ptr<ElementHandle>& element)
        : element(element), handler(this, &ElementDeviceRecovery::OnLost, &ElementDeviceRecovery::OnReset)
    {
    }
    void OnLost() {}
    void OnReset()
    {
        if (const std::shared_ptr<ElementHandle> target = element.lock()) {
            // The queued call may hold this plain pointer because the queue belongs to the handle,
            // and the element's destructor empties it.
            Element* const owner = target->GetElement();
            if (owner)
                Element::PostToHandle(target, [owner] { owner->OnDeviceRecovered(); });
        }
    }

private:
    std::weak_ptr<ElementHandle> element;
    DPY::DeviceResetHandler<ElementDeviceRecovery> handler;
};

SPM::CameraNode* Element::GetCurrentCamera() const
{
    return render ? render->GetCurrentCamera() : nullptr;
}

ElementEngineServices& GetElementEngineServices()
{
    static ElementEngineServices services;
    return services;
}

Element::Element(Parameters* parameters, GameComputationsInterface* computations, GameRenderInterface* render)
    : keywordHolder(computations), parameters(parameters), computations(computations), render(render),
      handle(std::make_shared<ElementHandle>(this))
{
    // AddComponent takes the component over for deletion. This member, like soundEmitter, is a
    // second pointer to it, which RemoveComponent and the destructor have to clear.
    billboard = new BillboardComponent;
    AddComponent(billboard);
    soundEmitter = new SoundEmitterComponent;
    AddComponent(soundEmitter);
    AddComponent(new TextureDownloadComponent);
    RegisterLiveElement(this);
}

// Made at the first connection, so an element that nobody watches carries just a null pointer.
struct Element::DestroyedSignal
{
    boost::signals2::signal<void()> signal;
};

boost::signals2::connection Element::ConnectOnDestroyed(const std::function<void()>& slot)
{
    if (!destroyedSignal)
        destroyedSignal = std::make_unique<DestroyedSignal>();
    return destroyedSignal->signal.connect(slot);
}

// The order matters: watchers, engine and scripts let go first, then the handle is marked dead,
// and after that components, attachments and model are taken down. The queue is emptied once no
// new call can enter it.
Element::~Element()
{
    SYS_LOG_INFO(Logger(), "Element", "deleting element %s (address 0x%" PRIxPTR ")", name.c_str(),
                 reinterpret_cast<uintptr_t>(this));
    // Comes this early so that the slots still find the model, the components and the attachments
    // in place.
    if (destroyedSignal)
        destroyedSignal->signal();
    // Deleted between the frame's collection and its drawing (by a script
    // callback): the frame no longer draws it or casts its shadow.
    if (Renderer::RenderEngine* const engine = GetElementEngineServices().renderEngine)
        engine->ForgetElement(this);
    // Scripts keeping the table, or a copy of "__object", now reach guards.
    UnregisterLiveElement(this);
    ProtectDeletedLuaObject(luaObject);
    // Its "components" table, and tables made for other callers, are bound
    // to it too.
    if (LuaPlus::LuaState* const state = luaObject.GetState()) {
        // The attributes table is bound to its holder base, at its own address.
        LuaPlus::ReleaseObjectEverywhere(state->GetCState(), this);
        LuaPlus::ReleaseObjectEverywhere(state->GetCState(), static_cast<AttributeHolder*>(this));
    }
    {
        // A model signal arriving from the loading thread from now on finds
        // the element gone.
        const std::lock_guard<std::mutex> lock(handle->mutex);
        handle->element = nullptr;
    }
    // Both lists borrow their pointers from components, so they are emptied before those are
    // deleted.
    computing.clear();
    rendering.clear();
    for (ElementComponent* component : components)
        delete component;
    components.clear();
    soundEmitter = nullptr;
    billboard = nullptr;
    delete deviceRecovery;
    deviceRecovery = nullptr;
    if (attachedTo)
        attachedTo->DetachElement(this);
    // Attached elements are let go, not deleted. Their nodes must not keep a parent inside this
    // transform or its model.
    DetachAllElements();
    // Disconnected before the model goes, as SetModel does when it replaces one.
    modelConnection.disconnect();
    delete model;
    model = nullptr;
    if (level)
        level->WithdrawGraphicChanges(this);
    {
        // Calls queued before the handle was marked dead still hold a pointer to this element;
        // they are dropped here unrun.
        const std::lock_guard<std::mutex> lock(handle->mutex);
        handle->calls.clear();
    }
    keywordGroups.clear();
    effectPlayer.KillAll();
    DetachFromCell();
}

void Element::DebugDraw()
{
    const DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    // Without a batch or a set flag the walk over components and model is spared.
    if (!batch || !batch->IsAnyDebugFlagSet())
        return;
    WLD::AbstractTreeElement::DebugDraw();
    const bool shapes = batch && batch->IsDebugFlagSet(1);
    for (ElementComponent* component : components) {
        component->DebugDraw();
        // A distance trigger shows the sphere it watches with the shapes.
        if (auto* const trigger = shapes ? dynamic_cast<DistanceTriggerComponent*>(component) : nullptr)
            if (const PHY::Actor* const sphere = trigger->GetSphereActor())
                for (PHY::Geoms::Geom* geom : sphere->GetGeoms())
                    geom->DebugDraw();
    }
    effectPlayer.DrawEffectMarkers();
    if (model)
        model->DebugDraw();
    GameEngineDebug::DrawElementOverlays(*this);
}

const CLN::Volume_ABC& Element::GetVolume() const
{
    // No model, or a model without a volume, gives the shared empty box, so callers need no null
    // test.
    const CLN::Volume_ABC* volume = model ? model->GetBoundingVolume() : nullptr;
    return volume ? *volume : EmptyBox();
}

void Element::ExtendAABB(SPM::V3d& min, SPM::V3d& max) const
{
    WLD::AbstractTreeElement::ExtendAABB(min, max);
    // The model's bodies may stand outside its bounding volume.
    MDL::Model* const instance = model && model->HasMesh() ? model->GetInstance() : nullptr;
    if (instance) {
        // Stretches the box to the point where the instance stands, whatever its size: a box from
        // (0, 0, 0) to (1, 1, 1) and a body at (3, 0, 0) give a maximum of (3, 1, 1).
        const SPM::V3d body = instance->GetWorldMatrix().pos;
        min.Minimize(body);
        max.Maximize(body);
    }
}

float Element::GetDistanceToCamera(SPM::CameraNode& camera) const
{
    // Measured to the centre of the collision volume, not to the element's position.
    const SPM::V3d eye = camera.GetWorldMatrix().pos;
    return (eye - GetCollisionVolume().GetCenter()).GetLength();
}

// Hands the zone to the base class. The name shown in log lines is another one, the field that
// ReadFromXml fills from the "name" attribute.
void Element::SetName(const std::string& zone)
{
    WLD::AbstractTreeElement::SetName(zone);
    NotifyMoved();
}

bool Element::IsPickable() const
{
    return model && model->IsReady();
}

const CLN::Volume_ABC& Element::GetCollisionVolume() const
{
    // Falls back in two steps: the model's collision volume, then its bounding volume, then the
    // empty box.
    const CLN::Volume_ABC* volume = model ? model->GetCollisionVolume() : nullptr;
    return volume ? *volume : GetVolume();
}

// Returns whether the model took the pass. Compute has to have run for the shown flag to be
// current.
bool Element::AddToRenderLayer(int32_t pass, int32_t color)
{
    if (!shown || !model || !model->IsReady() || HasFrameFlag(kIsInvisible))
        return false;
    const int32_t layer = GetRenderLayer();
    // Layers from 2 up cast no shadow: "Gradual" is refused even with the flag, while "Mask",
    // layer 1, still needs it.
    if (pass == kShadowPass && (layer >= 2 || !HasFrameFlag(kCastShadow)))
        return false;
    // Picking ends at the same layers, but its flag works the other way round: it shuts the
    // element out.
    if (pass == kPickingPass && (HasFrameFlag(kNoPicking) || layer > 1))
        return false;
    bool taken;
    // Both have to hold. A sky attribute set after CreateComponentsFromAttributes does not set
    // alwaysVisible by itself.
    if (alwaysVisible && HasFrameFlag(kIsSkyBox)) {
        model->AddToRenderPassAsSky(pass, uint32_t(color));
        taken = true;
    } else {
        taken = model->AddToRenderPass(pass, uint32_t(color));
    }
    // A highlighted element comes through here for pass 4 and again for its own layer. The limit
    // to passes 0 to 2 keeps the components from being told twice.
    if (taken && pass >= 0 && pass <= 2) {
        Renderer::RenderEngine* const engine = GetElementEngineServices().renderEngine;
        Renderer::RenderLists* const lists = engine ? &engine->GetRenderLists() : nullptr;
        for (ElementComponent* component : rendering)
            component->OnRendered(lists);
    }
    return taken;
}

bool Element::AddToOwnRenderLayer()
{
    if (!shown || !model || !model->IsReady())
        return false;
    // The ghost pass replaces the element's own layer; highlight and outline are added to either.
    const int32_t pass = HasFrameFlag(kIsGhosted) ? kGhostPass : GetRenderLayer();
    if (HasFrameFlag(kIsHighlighted))
        AddToRenderLayer(kHighlightPass, int32_t(renderColor));
    if (HasFrameFlag(kIsOutlined))
        AddToRenderLayer(kOutlinePass, int32_t(outlineColor));
    // The result speaks for the main pass alone; whether highlight or outline was taken is not
    // reported.
    return AddToRenderLayer(pass, int32_t(renderColor));
}

// Packs the attribute lookups into one word of bits, stamped with the change count they belong to.
// An element both ghosted and highlighted gets kIsGhosted | kIsHighlighted.
void Element::ReadFrameFlags() const
{
    // The count first: a change while reading makes the next read anew.
    frameFlagsCount = GetChangeCount();
    uint32_t flags = 0;
    const struct
    {
        SYS::Symbol key;
        FrameFlag flag;
    } read[] = {{Key::IsHuman, kIsHuman},       {Key::IsInvisible, kIsInvisible}, {Key::IsGhosted, kIsGhosted},
                {Key::IsHighlighted, kIsHighlighted}, {Key::IsOutlined, kIsOutlined}, {Key::CastShadow, kCastShadow},
                {Key::NoPicking, kNoPicking},   {Key::IsSkyBox, kIsSkyBox}};
    for (const auto& entry : read)
        if (HasAttribute(entry.key))
            flags |= entry.flag;
    frameFlags = flags;
}

void Element::Compute()
{
    // By index: a component's Compute may add or remove components.
    for (size_t i = 0; i < computing.size(); ++i)
        computing[i]->Compute();
    effectPlayer.RemoveFinishedEffects();
    // The script runs before the visibility test, so an IsInvisible attribute it sets counts in
    // this same call.
    CallComputeFunction();
    // Distance hides just humans that are not alwaysVisible, and a limit of 0 switches the test
    // off. With a limit of 50, a human at 60 is hidden and one at exactly 50 is still shown.
    bool tooFar = false;
    const uint32_t distance = GetElementEngineServices().humanDisplayDistance;
    if (HasFrameFlag(kIsHuman) && !alwaysVisible && distance != 0 && render) {
        if (SPM::CameraNode* camera = render->GetCurrentCamera())
            tooFar = GetDistanceToCamera(*camera) > float(distance);
    }
    shown = !HasFrameFlag(kIsInvisible) && !tooFar;
    // effectsHidden mirrors the opposite of shown, so the effect player is told on a change and
    // not at every Compute.
    if (effectsHidden != !shown) {
        effectsHidden = !shown;
        if (effectsHidden)
            effectPlayer.HideEffects();
        else
            effectPlayer.ShowEffects();
    }
}

// The definition is kept as a plain pointer and also becomes the parent, so it has to outlive its
// use by this element.
void Element::Initialize(const EltDef_ABC& value)
{
    definition = &value;
    SetParent(&value);
    SYS_LOG_DEBUG(Logger(), "Element", "created element %s (address 0x%" PRIxPTR ")", name.c_str(),
                  reinterpret_cast<uintptr_t>(this));
}

void Element::RequestGraphicChanges()
{
    // Queued and not run here, so the caller can finish its own changes before
    // HandleGraphicChanges looks at them.
    PostDeferredCall([this] { HandleGraphicChanges(); });
}

void Element::ReadFromXml(const XML::Element& entry)
{
    std::string text;
    if (const XML::Element* zone = entry.FindChild("zone")) {
        if (zone->GetText(text))
            SetName(text);
    }
    // A matrix wins over "pos" and "angle", which are then not read. Orthonormalizing its rotation
    // part drops any scale or skew stored there.
    if (const XML::Element* matrixEntry = entry.FindChild("mtx")) {
        SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
        SPM::ReadMtx4x3FromXML(matrixEntry, matrix);
        matrix.GetRotation().Orthonormalize();
        SetMatrix(matrix);
    } else {
        SPM::V3d position;
        SPM::V3d angles;
        try {
            SPM::ReadV3dFromXML(entry.FindChild("pos"), position);
            SPM::ReadV3dFromXML(entry.FindChild("angle"), angles);
        } catch (const std::exception&) {
            SYS_LOG_WARN(Logger(), "Element", "Bad placement for element %s, kept at the origin", name.c_str());
            // Both go back to zero even if just one was bad, so no half-read placement remains.
            position = SPM::V3d();
            angles = SPM::V3d();
        }
        SetAngle(angles);
        SetPos(position);
    }
    std::string entryName;
    name = entry.GetAttribute("name", entryName) ? entryName : std::string();
    // The attributes have to be there first, because they decide which components are made; those
    // then read their own part of the entry.
    ReadAttributesToAttributeHolder(entry, *this);
    if (createComponentsOnRead) {
        CreateComponentsFromAttributes();
        // Indexed, because AddComponent changes this vector if a component adds another while it
        // reads.
        for (size_t i = 0; i < components.size(); ++i)
            components[i]->ReadFromXml(entry);
    }
}

void Element::SetPos(const SPM::V3d& position)
{
    transform.SetPosition(position.x, position.y, position.z);
    for (ElementComponent* component : components)
        component->OnPositionChanged(position);
    NotifyMoved();
}

void Element::SetAngle(const SPM::V3d& degrees)
{
    // Does not call NotifyMoved, unlike SetPos and SetMatrix. ReadFromXml therefore sets the angle
    // first and lets SetPos notify for both.
    transform.SetEulerRotation(degrees.x, degrees.y, degrees.z);
    for (ElementComponent* component : components)
        component->OnRotationChanged(degrees);
}

void Element::SetMatrix(const SPM::Mtx4x3& matrix)
{
    transform.SetLocalMatrix(matrix);
    for (ElementComponent* component : components)
        component->OnMatrixChanged(matrix);
    NotifyMoved();
}

void Element::RemoveFromWorld()
{
    Renderer::SceneGraph* scene = GetElementEngineServices().sceneGraph;
    // Without a cell, a scene graph or a partition there is nothing to leave.
    if (GetCell() && scene && scene->GetPartition())
        scene->RemoveElement(*this);
}

void Element::Reset()
{
    effectPlayer.KillAll();
    // These components are removed outright; the ones that stay are reset below. A name that is
    // not present is passed over.
    for (const char* component : {"FollowPath", "ScriptedFollowPath", "PhysicTrigger", "DistanceTrigger"})
        RemoveComponent(component);
    for (ElementComponent* component : components)
        component->Reset();
    // Lets the next OnModelLoaded start the attribute's animation again.
    initialAnimationStarted = false;
    DetachAllElements();
    // The same two steps as PopAnimKeywords: ending the animation also runs a waiting end function
    // and lets the keyword manager advance.
    keywordHolder.GetManager().Pop();
    OnAnimationEnds();
    if (model)
        model->ResetAnimation(true);
}

void Element::ReturnToWorld()
{
    AddToPhysicWorld();
    // Goes through the steps for a loaded model, so a texture or shader wished for meanwhile is
    // applied before the components are initialised.
    OnModelLoaded();
    for (ElementComponent* component : components)
        component->OnElementInitialized();
}

void Element::SuperimposeOn(Element& other)
{
    const SPM::Mtx4x3 world = other.transform.GetNode().GetWorldMatrix();
    SetPos(world.pos);
    SPM::V3d angles;
    // Position and rotation are carried over, the latter as angles in degrees, the unit SetAngle
    // takes. No scale is handed on.
    world.GetRotation().GetEulerAnglesDegrees(&angles.x, &angles.y, &angles.z);
    SetAngle(angles);
}

void Element::Translate(const SPM::V3d& offset)
{
    SetPos(GetWorldPosition() + offset);
}

// May run several times for one model: from SetModel, from HandleGraphicChanges and from the load
// callback. Wishes are therefore erased once applied, and initialAnimationStarted keeps the
// animation from starting over.
void Element::OnModelLoaded()
{
    keywordHolder.Evaluate(*this);
    if (!model)
        return;
    // An instance is enough to hang the model on the element's node; what follows needs it ready.
    if (model->HasInstance())
        model->AttachToNode(&transform.GetNode());
    if (!model->IsReady())
        return;
    if (!HasAttribute(Key::IsInElementDisplay) && !GetComponent("ComputeAnim") && model->IsAnimated())
        AddComponent(new ComputeAnimComponent);
    const SYS::Symbol texture = GetSymbolAttribute(Key::Texture);
    // A wish left in the attribute while the model was not ready is applied now, and the element's
    // own attribute is erased so that the next run does not repeat it. Shader and light map go the
    // same way.
    if (texture != SYS::Symbol()) {
        ChangeAllTextures(texture.ToString());
        EraseOwnAttribute(Key::Texture);
    }
    const SYS::Symbol shader = GetSymbolAttribute(Key::Shader);
    if (shader != SYS::Symbol()) {
        ChangeShader(shader.ToString());
        EraseOwnAttribute(Key::Shader);
    }
    const SYS::Symbol lightMap = GetSymbolAttribute(Key::LightMapTexture);
    if (lightMap != SYS::Symbol()) {
        model->SetLightMapTexture(lightMap.ToString());
        EraseOwnAttribute(Key::LightMapTexture);
        SPM::V2d size(float(GetAttribute(Key::uSize)), float(GetAttribute(Key::vSize)));
        // (0, 0) is taken as no size given and becomes (1, 1); a size such as (0, 2) is left
        // alone.
        if (size.x == 0.0f && size.y == 0.0f)
            size = SPM::V2d(1.0f, 1.0f);
        model->SetLightMapPlacement(SPM::V2d(float(GetAttribute(Key::uOffset)), float(GetAttribute(Key::vOffset))),
                                    size);
    }
    if (!initialAnimationStarted && model->IsAnimated()) {
        const SYS::Symbol animation = GetSymbolAttribute(Key::Animation);
        uint32_t offset = 0;
        if (animation != SYS::Symbol() && animation.ToString() != "Stand") {
            ClearKeywordsAnims();
            PushAnimKeywords(animation.ToString(), 0);
            // A random start keeps elements with the same animation out of step: 2.5 seconds give
            // a duration of 2500, from which the offset is drawn. With the attribute set the
            // offset stays 0.
            if (!HasAttribute(Key::ComputeEvenIfInvisible)) {
                const uint32_t duration = uint32_t(model->GetAnimDuration() * 1000.0f);
                offset = SYS::GetRndGenerator().Rand(duration);
            }
        }
        // Set for "Stand" and for no animation as well, so this block runs once until Reset clears
        // the flag.
        initialAnimationStarted = true;
        AdvanceAnimation(float(offset));
    }
    const double uniqueId = GetAttribute(Key::ParentUniqueId);
    // An id of 0 means that none was given.
    if (uniqueId != 0.0)
        model->SetParentUniqueId(name, int32_t(uniqueId));
    NotifyMoved();
}

void Element::OnAttributeChanged()
{
    // Marks the keywords without evaluating them. OnModelLoaded and AdvanceAnimation call Evaluate
    // later, so a row of attribute changes is not worked through one by one.
    keywordHolder.SetOutOfDate();
}

void Element::OnAnimationEnds()
{
    if (!animationEndsFunction.IsNil()) {
        // One-shot: it may set a new one while it runs.
        const LuaPlus::LuaObject function = animationEndsFunction;
        animationEndsFunction = LuaPlus::LuaObject();
        try {
            LuaPlus::LuaFunction<void> call(function);
            call();
        } catch (const LuaPlus::LuaException& exception) {
            LUA::ReportException(exception);
        }
    }
    // Reached also when the function threw a Lua exception, so a failing script does not stop the
    // keyword sequence.
    IncreaseAnimCounterDone(1.0);
    keywordHolder.GetManager().Advance();
}

// Takes ownership: RemoveComponent or the destructor deletes the component. Null is ignored.
void Element::AddComponent(ElementComponent* component)
{
    if (!component)
        return;
    component->SetElement(this);
    // Runs before the component is in the list, so GetComponent does not find it yet.
    component->OnAttach();
    components.push_back(component);
    // Stable: components of one priority run in the order they came.
    std::stable_sort(components.begin(), components.end(), [](const ElementComponent* a, const ElementComponent* b) {
        return a->GetPriority() > b->GetPriority();
    });
    // After the sort, because the two derived lists take over its order.
    RefreshComputingComponents();
}

// WantsCompute and WantsRendered are asked here and not at each Compute, so a component whose
// answer changes takes effect at the next refresh.
void Element::RefreshComputingComponents()
{
    computing.clear();
    rendering.clear();
    for (ElementComponent* component : components) {
        if (component->WantsCompute())
            computing.push_back(component);
        if (component->WantsRendered())
            rendering.push_back(component);
    }
}

ElementComponent* Element::GetComponent(const std::string& componentName) const
{
    // The first match in priority order wins; an unknown name gives null.
    for (ElementComponent* component : components) {
        if (component->GetName() == componentName)
            return component;
    }
    return nullptr;
}

void Element::RemoveComponent(const std::string& componentName)
{
    for (auto it = components.begin(); it != components.end(); ++it) {
        if ((*it)->GetName() != componentName)
            continue;
        // Taken out of the list, the derived lists and the shortcut pointers before it is deleted,
        // so nothing here still points at it while its destructor runs.
        ElementComponent* const component = *it;
        components.erase(it);
        RefreshComputingComponents();
        if (component == billboard)
            billboard = nullptr;
        if (component == soundEmitter)
            soundEmitter = nullptr;
        delete component;
        // The erase made the iterator invalid, so the loop must not go on. Just the first
        // component of the name is removed.
        return;
    }
}

// Makes a component when its attribute is present and none of its name exists, so a repeated call
// adds no duplicates. Components whose attribute has gone stay.
void Element::CreateComponentsFromAttributes()
{
    if (HasAttribute(Key::IsAlwaysVisible) || HasAttribute(Key::IsSkyBox)) {
        alwaysVisible = true;
        if (!GetComponent("AlwaysVisible"))
            AddComponent(new AlwaysVisibleComponent);
    }
    // Camera-bound kinds follow the camera current at their creation.
    SPM::CameraNode* const camera = GetCurrentCamera();
    if (HasAttribute(Key::FadeOnCameraProximity) && !GetComponent("FadeOnCameraProximity"))
        AddComponent(new FadeOnCameraProximityComponent(camera));
    if (HasAttribute(Key::AttachToCamera) && !GetComponent("AttachToCamera"))
        AddComponent(new AttachToCameraComponent(camera));
    if (HasAttribute(Key::AutoFaceCamera) && !GetComponent("AutoFaceCamera"))
        AddComponent(new AutoFaceCameraComponent(camera));
    // One row gives the asking attribute, the component name and its maker. The name has to equal
    // what the made component returns from GetName, or the duplicate check misses it.
    struct Made
    {
        const SYS::Symbol* attribute;
        const char* component;
        ElementComponent* (*make)();
    };
    static const Made made[] = {
        {&Key::HasAmbientSound, "AmbientSound", []() -> ElementComponent* { return new AmbientSoundComponent; }},
    };
    for (const Made& entry : made) {
        if (HasAttribute(*entry.attribute) && !GetComponent(entry.component))
            AddComponent(entry.make());
    }
    const SYS::Symbol path = GetSymbolAttribute(Key::MotionPathToFollow);
    if (path != SYS::Symbol() && !GetComponent("FollowPath"))
        AddComponent(new FollowPathComponent(path.ToString(), 0.0f, 0.0f, true));
    // Kept apart from the first table so that triggers come after the path component where
    // priorities are equal.
    static const Made triggers[] = {
        {&Key::IsPhysicTrigger, "PhysicTrigger", []() -> ElementComponent* { return new PhysicTriggerComponent; }},
        {&Key::IsDistanceTrigger, "DistanceTrigger", []() -> ElementComponent* { return new DistanceTriggerComponent; }},
        {&Key::IsCutSceneLauncher, "LuaTrigger", []() -> ElementComponent* { return new LuaTriggerComponent; }},
    };
    for (const Made& entry : triggers) {
        if (HasAttribute(*entry.attribute) && !GetComponent(entry.component))
            AddComponent(entry.make());
    }
}

// Takes ownership of the model and deletes the one before it. The same pointer again keeps the
// connection but repeats the set-up; null leaves the element without a model.
void Element::SetModel(AbstractModel* value)
{
    if (value != model) {
        modelConnection.disconnect();
        // Cleared because a new model may be allocated at the address of the deleted one. The
        // comparison below would then take it for connected.
        connectedModel = nullptr;
        delete model;
        model = value;
    }
    if (model) {
        model->SetEffectPlayer(&effectPlayer);
        model->SetElement(this);
        if (connectedModel != model) {
            // The model may signal from its loading thread: the handle
            // tells whether the element still lives.
            const std::weak_ptr<ElementHandle> weak = handle;
            modelConnection = model->GetChangeSignal().connect([weak] {
                if (const std::shared_ptr<ElementHandle> target = weak.lock()) {
                    if (Element* const owner = target->GetElement())
                        PostToHandle(target, [owner] { owner->HandleGraphicChanges(); });
                }
            });
            connectedModel = model;
        }
        // For a model that does not report the end of loading by itself, the instance is asked to
        // call back.
        if (!model->NotifiesLoadedItself() && model->HasInstance()) {
            // The instance may finish loading on its own thread: the call
            // comes back through the handle to the main thread.
            const std::weak_ptr<ElementHandle> weak = handle;
            model->RunWhenDataLoaded([weak] {
                if (const std::shared_ptr<ElementHandle> target = weak.lock()) {
                    if (Element* const owner = target->GetElement())
                        PostToHandle(target, [owner] { owner->OnModelLoaded(); });
                }
            });
        }
        // Always visible and display elements stay out of the partition, as does a model without
        // an instance.
        SetInPartition(model->HasInstance() && !HasAttribute(Key::IsInElementDisplay) && !alwaysVisible);
    }
    UpdateRenderLayer();
    // Does its full work at once for a ready model. Otherwise it stops early, and the callbacks
    // above or the request below bring it round again.
    OnModelLoaded();
    RequestGraphicChanges();
}

MDL::AnimationMixer_ABC* Element::GetMixer() const
{
    return model ? model->GetMixer() : nullptr;
}

void Element::HandleGraphicChanges()
{
    SYS_LOG_DEBUG(Logger(), "Element", "Element \"%s\" graphically changed", name.c_str());
    // Remembered for AdvanceAnimation, which reads this flag instead of asking the model. It stays
    // as it is until the next graphic change.
    modelHasKeywordAnimations = model && model->UsesKeywordAnimations();
    if (model && model->HasInstance())
        model->AttachToNode(&transform.GetNode());
    if (model && model->IsReady())
        OnModelLoaded();
    if (billboard)
        billboard->RefreshPlacement();
    // Last, so that the script sees the model attached and the billboard placed.
    CallLuaHandleGraphicChanges();
}

// Joining takes effect with a model instance only. The scene itself is entered in NotifyMoved,
// which adds an element without a cell and updates one that has a cell.
void Element::SetInPartition(bool flag)
{
    if (flag && model && model->HasInstance()) {
        inPartition = true;
    } else {
        if (!flag && inPartition)
            DetachFromCell();
        inPartition = false;
    }
    NotifyMoved();
}

void Element::NotifyMoved()
{
    // Without a level, or with one that is not fresh, the scene graph, the attached elements and
    // the model are all left as they are.
    if (!level || !level->IsFresh())
        return;
    Renderer::SceneGraph* scene = GetElementEngineServices().sceneGraph;
    if (inPartition && scene) {
        if (!GetCell())
            scene->AddElement(*this);
        else
            scene->UpdateElement(*this);
    }
    // Goes down the whole tree of attachments and comes to an end because AttachElement refuses
    // cycles.
    for (Element* attached : attachedElements)
        attached->NotifyMoved();
    if (model && model->HasInstance())
        model->UpdatePlacement();
}

void Element::UpdateRenderLayer()
{
    // Despite its name the attribute holds a layer name: "Gradual" gives 2. No value or an unknown
    // one gives 0, "Opaque".
    const SYS::Symbol layer = GetSymbolAttribute(Key::IsTransparent);
    int32_t index = 0;
    if (layer != SYS::Symbol()) {
        for (int32_t i = 0; i < int32_t(sizeof(kRenderLayerNames) / sizeof(kRenderLayerNames[0])); ++i) {
            if (layer.ToString() == kRenderLayerNames[i])
                index = i;
        }
    }
    SetRenderLayer(index);
}

void Element::PostDeferredCall(std::function<void()> call)
{
    PostToHandle(handle, std::move(call));
}

// Puts the call in the handle's queue and then tells the level that there is one. An element
// without a level keeps the call in its queue, and a dead element drops it.
void Element::PostToHandle(const std::shared_ptr<ElementHandle>& target, std::function<void()> call)
{
    Level* owner;
    {
        // The destructor marks the handle dead under this mutex first.
        const std::lock_guard<std::mutex> lock(target->mutex);
        if (!target->element)
            return;
        target->calls.push_back(std::move(call));
        // Copied under the mutex, since SetLevel changes the level under the same one. The level
        // is then called with the mutex released.
        owner = target->element->level;
    }
    // The level's queue holds the handle: a late entry stays harmless.
    if (owner)
        owner->AddGraphicChange(target);
}

// False means that the element already follows the device, not that something failed.
bool Element::RegisterDeviceRecovery()
{
    if (deviceRecovery)
        return false;
    deviceRecovery = new ElementDeviceRecovery(handle);
    return true;
}

void Element::DropDeviceRecoveryIfUnused()
{
    // Ends the watch once no script function is set for it.
    if (deviceRecovery && deviceRecoveredFunction.IsNil()) {
        delete deviceRecovery;
        deviceRecovery = nullptr;
    }
}

void Element::OnDeviceRecovered()
{
    // The function stays set for the next reset, unlike the one-shot function of OnAnimationEnds.
    // If it throws, the error is reported and the graphic changes are still passed on.
    if (!deviceRecoveredFunction.IsNil()) {
        try {
            LuaPlus::LuaFunction<void> call(deviceRecoveredFunction);
            call();
        } catch (const LuaPlus::LuaException& exception) {
            LUA::ReportException(exception);
        }
    }
    CallLuaHandleGraphicChanges();
}

bool Element::RunOneDeferredCall()
{
    // Taken out under the mutex but run after its release: the call may post another, and
    // PostToHandle locks the same mutex.
    std::function<void()> call;
    {
        const std::lock_guard<std::mutex> lock(handle->mutex);
        if (handle->calls.empty())
            return false;
        call = std::move(handle->calls.front());
        handle->calls.pop_front();
    }
    call();
    return true;
}

size_t Element::GetDeferredCallCount() const
{
    const std::lock_guard<std::mutex> lock(handle->mutex);
    return handle->calls.size();
}

void Element::SetLevel(Level* value)
{
    if (level == value)
        return;
    // The old level is told while the member still points to it.
    if (level)
        level->WithdrawGraphicChanges(this);
    {
        // PostToHandle may read the level from another thread under this mutex.
        const std::lock_guard<std::mutex> lock(handle->mutex);
        level = value;
    }
}

void Element::ComputeAnimation()
{
    // Spares the work for a hidden element of the partition, unless an attribute asks for it. One
    // outside the partition is animated whether shown or not. Without computations the step is 0.
    if (shown || !inPartition || HasAttribute(Key::ComputeEvenIfInvisible))
        AdvanceAnimation(computations ? float(computations->GetGameDeltaTime()) : 0.0f);
}

void Element::AdvanceAnimation(float ms)
{
    if (!animationEnabled)
        return;
    if (modelHasKeywordAnimations && parameters && parameters->IsTrue(Parameters::EnabledKeywords))
        keywordHolder.Evaluate(*this);
    if (!model)
        return;
    const double step = double(ms) * GetAttribute(Key::AnimSpeed);
    // A step of 20 ms at a speed of 1.5 gives 30. Zero and negative steps become 0, because a
    // negative double has no valid conversion to an unsigned integer; the model still gets its
    // call.
    AnimationModifier modifier(&keywordHolder, this, static_cast<AnimEventListener*>(this),
                               step > 0.0 ? uint32_t(step) : 0u);
    model->Animate(modifier);
}

void Element::Animate(float dt)
{
    if (model)
        model->AnimateBy(dt * float(GetAttribute(Key::AnimSpeed)));
}

void Element::SetAnimProgression(float progression)
{
    if (model)
        model->SetAnimProgression(progression);
}

void Element::SetAnimTime(float time)
{
    if (model)
        model->SetAnimTime(time);
}

float Element::GetAnimDuration() const
{
    return model ? model->GetAnimDuration() : 0.0f;
}

float Element::GetAnimTime() const
{
    return model ? model->GetAnimTime() : 0.0f;
}

float Element::GetAnimCustomEventTime(const std::string& animation, const std::string& event) const
{
    const MDL::Model* const instance = model && model->HasInstance() ? model->GetInstance() : nullptr;
    // -1 stands for a model without an instance, or no model at all.
    return instance ? instance->GetCustomEventTime(animation, event) : -1.0f;
}

void Element::SetMeshBlending(float value)
{
    if (model)
        model->SetMeshBlending(value);
}

void Element::SetAnimTransitionTime(SYS::Symbol from, SYS::Symbol to, float seconds)
{
    MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer)
        return;
    // Both names have to be known, because operator[] would create entries for any name. The time
    // counts for one direction: setting A to B leaves B to A alone.
    if (mixer->HasAnimation(from) && mixer->HasAnimation(to)) {
        mixer->GetTransitions().GetTimes()[from][to] = seconds;
        return;
    }
    SYS_LOG_ERROR(Logger(), "Element", "Invalid Anim Name in transition from %s to %s", from.ToCString(),
                  to.ToCString());
}

float Element::GetAnimTransitionTime(SYS::Symbol from, SYS::Symbol to) const
{
    const MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer)
        return -1.0f;
    if (mixer->HasAnimation(from) && mixer->HasAnimation(to)) {
        const MDL::MixerTransitions::Times& times = mixer->GetTransitions().GetTimes();
        // Uses find, since a query must not create entries. -1 stands for a missing mixer, an
        // unknown name or a pair without a time of its own; the default time is not looked up.
        const auto row = times.find(from);
        if (row != times.end()) {
            const auto cell = row->second.find(to);
            if (cell != row->second.end())
                return cell->second;
        }
        return -1.0f;
    }
    SYS_LOG_WARN(Logger(), "Element", "Invalid Anim Name in transition from %s to %s", from.ToCString(),
                 to.ToCString());
    return -1.0f;
}

bool Element::IsValidBlendAnimName(SYS::Symbol clip) const
{
    const MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer) {
        SYS_LOG_ERROR(Logger(), "Element", "IsValidBlendAnimName: No mixer found");
        return false;
    }
    return mixer->HasAnimation(clip);
}

namespace {

// Accepts a null mixer, so the setters can pass the result of GetMixer straight on.
MDL::AbstractClip* FindClip(const MDL::AnimationMixer_ABC* mixer, SYS::Symbol clip)
{
    return mixer ? mixer->GetAnimation(clip) : nullptr;
}

} // namespace

// The clip getters tell two cases apart: -1 means no mixer, 0 means that the mixer does not know
// the clip. A clip whose real value is 0 looks like the second case.
float Element::GetAnimSpeed(SYS::Symbol clip) const
{
    const MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer)
        return -1.0f;
    const MDL::AbstractClip* const found = FindClip(mixer, clip);
    return found ? found->GetSpeed() : 0.0f;
}

void Element::SetAnimSpeed(SYS::Symbol clip, float speed)
{
    if (MDL::AbstractClip* const found = FindClip(GetMixer(), clip))
        found->SetSpeed(speed);
}

float Element::GetBlendAnimProgression(SYS::Symbol clip) const
{
    const MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer)
        return -1.0f;
    const MDL::AbstractClip* const found = FindClip(mixer, clip);
    // A clip that is not playing reports 0 wherever it stands, and a duration of 0 must not reach
    // the division. Otherwise time 0.5 of 2 gives 0.25.
    if (!found || !found->IsPlaying() || found->GetDuration() == 0.0f)
        return 0.0f;
    return found->GetTime() / found->GetDuration();
}

void Element::SetBlendAnimProgression(SYS::Symbol clip, float progression)
{
    MDL::AbstractClip* const found = FindClip(GetMixer(), clip);
    // The reverse of the getter: 0.25 of a duration of 2 sets time 0.5. A clip that is not playing
    // is left alone.
    if (found && found->IsPlaying())
        found->SetTime(progression * found->GetDuration());
}

float Element::GetBlendAnimDuration(SYS::Symbol clip) const
{
    const MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer)
        return -1.0f;
    const MDL::AbstractClip* const found = FindClip(mixer, clip);
    return found ? found->GetDuration() : 0.0f;
}

float Element::GetBlendAnimTime(SYS::Symbol clip) const
{
    const MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer)
        return -1.0f;
    const MDL::AbstractClip* const found = FindClip(mixer, clip);
    return found ? found->GetPlayingTime() : 0.0f;
}

void Element::StopBlendAnim(SYS::Symbol clip)
{
    if (MDL::AbstractClip* const found = FindClip(GetMixer(), clip)) {
        // Paused and rewound; its weight in the mixer is not changed here.
        found->Pause();
        found->SetTime(0.0f);
    }
}

void Element::SetBlendAnimTime(SYS::Symbol clip, float time)
{
    if (MDL::AbstractClip* const found = FindClip(GetMixer(), clip))
        found->SetTimeIfPlaying(time);
}

void Element::AddAnimFadeIn(SYS::Symbol clip, float duration)
{
    // Without a mixer the fade is dropped, not kept for a model set later. The same goes for the
    // other fades, the default time and the weights.
    if (MDL::AnimationMixer_ABC* const mixer = GetMixer())
        MDL::FadeInAnimation(mixer->GetTransitions(), duration, clip);
}

void Element::AddAnimFadeIn(SYS::Symbol clip, SYS::Symbol channel, float duration)
{
    if (MDL::AnimationMixer_ABC* const mixer = GetMixer())
        MDL::FadeInAnimationOnChannel(mixer->GetTransitions(), duration, clip, channel);
}

void Element::AddAnimFadeOut(SYS::Symbol clip, float duration)
{
    if (MDL::AnimationMixer_ABC* const mixer = GetMixer())
        MDL::FadeOutAnimation(mixer->GetTransitions(), duration, clip);
}

void Element::AddAnimFadeOut(SYS::Symbol clip, SYS::Symbol channel, float duration)
{
    if (MDL::AnimationMixer_ABC* const mixer = GetMixer())
        MDL::FadeOutAnimationOnChannel(mixer->GetTransitions(), duration, clip, channel);
}

void Element::SetDefaultAnimTransitionTime(float seconds)
{
    if (MDL::AnimationMixer_ABC* const mixer = GetMixer())
        mixer->GetTransitions().SetDefaultTime(seconds);
}

void Element::SetBlendAnimWeight(SYS::Symbol clip, float weight)
{
    if (MDL::AnimationMixer_ABC* const mixer = GetMixer())
        mixer->SetWeight(clip, weight);
}

void Element::SetBlendAnimWeightOnChannel(SYS::Symbol clip, SYS::Symbol channel, float weight)
{
    if (MDL::AnimationMixer_ABC* const mixer = GetMixer())
        mixer->SetWeightOnChannel(clip, channel, weight);
}

void Element::AnimateAllBlendAnims(float dt)
{
    MDL::AnimationMixer_ABC* const mixer = GetMixer();
    // The model needs no null test of its own: GetMixer gives null without one.
    if (mixer && model->IsReady() && mixer->IsPlaying())
        mixer->AdvanceAnimations(dt);
}

void Element::ComputeBlendAnim()
{
    MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer || !model->IsReady() || !mixer->IsPlaying())
        return;
    // Computes the blend at the present clip times, and Animate with 0 follows it up without
    // adding time. Moving the clips on is the part of AnimateAllBlendAnims.
    mixer->Compute();
    Animate(0.0f);
}

void Element::PushAnimKeywords(const std::string& keyword, int32_t count)
{
    keywordHolder.GetManager().Push(keyword, count);
    // Ends the running animation so that the manager advances right after the push. A waiting end
    // function runs as well, and the animation counts as done.
    OnAnimationEnds();
}

void Element::PopAnimKeywords()
{
    keywordHolder.GetManager().Pop();
    OnAnimationEnds();
}

void Element::ClearKeywordsAnims()
{
    // Does not end the running animation, unlike the push and pop above.
    keywordHolder.GetManager().Clear();
}

void Element::AddKeywordGroup(const std::string& group)
{
    // The set remembers the groups passed on, so a repeated one does not reach the holder twice.
    if (keywordGroups.insert(SYS::Symbol::FromString(group)).second)
        keywordHolder.AddKeywordGroup(group);
}

void Element::ClearKeywordGroups()
{
    keywordGroups.clear();
}

void Element::ResetHighlight()
{
    ClearKeywordGroups();
    SetAttribute(Key::IsHighlighted, 0.0);
    if (model && model->HasInstance())
        model->ResetAnimation(true);
}

void Element::SetScale(float x, float y, float z)
{
    SPM::Mtx4x3 matrix = transform.GetLocalMatrix();
    // Removes the former scale first, so the values are absolute: scaling by 2 twice leaves 2, not
    // 4.
    matrix.GetRotation().Orthonormalize();
    matrix.right *= x;
    matrix.up *= y;
    matrix.at *= z;
    SetMatrix(matrix);
    // After SetMatrix, so that the physics side is updated from the new matrix.
    UpdateModelToPhysic();
}

SPM::V3d Element::GetWorldPosition()
{
    return transform.GetWorldPosition();
}

// Hangs the other element on this one's node or on a named node of its model. The checks come
// before the old holder lets go, so on false an earlier attachment is unchanged.
bool Element::AttachElement(Element* other, const std::string& hook)
{
    if (!other)
        return false;
    // A node cycle would never end: no element under itself.
    for (const Element* holder = this; holder; holder = holder->attachedTo) {
        // The walk starts at this element, so attaching it to itself is refused too. If A holds B
        // and B holds C, then C taking A meets A on the way up and is refused.
        if (holder == other) {
            SYS_LOG_WARN(Logger(), "Element", "Cannot attach element %s under itself", other->name.c_str());
            return false;
        }
    }
    SPM::TNode* parentNode = &transform.GetNode();
    if (!hook.empty()) {
        // A named hook needs a ready model; an empty one means the element's own node.
        parentNode = model && model->IsReady() ? model->FindNode(SYS::Symbol::FromString(hook)) : nullptr;
        if (!parentNode) {
            SYS_LOG_INFO(Logger(), "Element", "Element not attached, neither hookpoint nor graphic model");
            return false;
        }
    }
    // No holder keeps an entry to an element that another holds.
    if (other->attachedTo)
        other->attachedTo->DetachElement(other);
    other->transform.GetNode().SetParent(parentNode);
    attachedElements.push_front(other);
    other->attachedTo = this;
    SPM::Mtx4x3 local = other->transform.GetLocalMatrix();
    // Puts the element right on its new parent node. The rest of its local matrix stays.
    local.pos = SPM::V3d();
    other->transform.SetLocalMatrix(local);
    NotifyMoved();
    return true;
}

// Has to be called on the actual holder, as other->attachedTo->DetachElement(other), because the
// entry is removed from this element's list. An element that is not attached is ignored.
void Element::DetachElement(Element* other)
{
    if (!other || !other->attachedTo)
        return;
    other->transform.GetNode().Detach();
    attachedElements.remove(other);
    other->attachedTo = nullptr;
}

void Element::DetachAllElements()
{
    // Takes the front again each time, since DetachElement removes entries from this list. An
    // entry held by another element is just dropped, so the loop still ends.
    while (!attachedElements.empty()) {
        Element* const other = attachedElements.front();
        if (other->attachedTo == this) {
            DetachElement(other);
        } else {
            attachedElements.pop_front();
        }
    }
}

bool Element::GetHotPoint(const std::string& hotPoint, SPM::Mtx4x3& matrix) const
{
    if (!model || !model->IsReady()) {
        SYS_LOG_WARN(Logger(), "Element", "Trying to GetHotPoint on %s that is not fully loaded now", name.c_str());
        return false;
    }
    SPM::TNode* const node = model->FindNode(SYS::Symbol::FromString(hotPoint));
    if (!node)
        return false;
    // The world matrix, written on success only: on false the caller's matrix is unchanged.
    matrix = node->GetWorldMatrix();
    return true;
}

bool Element::GetHotPointLocalMatrix(const std::string& hotPoint, SPM::Mtx4x3& matrix) const
{
    // The local variant asks for a model but not for a ready one, and logs nothing when the node
    // is missing. The cast selects the const FindNode.
    const SPM::TNode* const node =
        model ? static_cast<const AbstractModel*>(model)->FindNode(SYS::Symbol::FromString(hotPoint)) : nullptr;
    if (!node)
        return false;
    matrix = node->GetLocalMatrix();
    return true;
}

// Poses the live model as the one animation would at the given time, reads the hot point and puts
// the former pose back. It works on the element's own mixer, so the steps have to stay in this
// order.
bool Element::GetHotPointInTime(const std::string& hotPoint, float time, SYS::Symbol animation,
                                SPM::Mtx4x3& matrix)
{
    MDL::AnimationMixer_ABC* const mixer = GetMixer();
    if (!mixer)
        return false;
    const std::unique_ptr<MDL::AbstractMixerState> saved(mixer->CreateState());
    if (saved)
        mixer->SaveState(*saved);
    const bool wasVisible = IsVisibleFlagSet();
    // The other weights are cleared so that the named animation alone makes the pose.
    mixer->ResetWeights();
    mixer->SetWeight(animation, 1.0f);
    if (MDL::AbstractClip* const clip = mixer->GetAnimation(animation)) {
        clip->Play();
        clip->SetTime(time);
    }
    mixer->Compute();
    // Forced on while the pose is made, and given back below whether or not the point was found.
    SetVisibleFlag(true);
    Animate(0.0f);
    const bool found = GetHotPoint(hotPoint, matrix);
    // Restored before the last Compute, so that this one works with the former weights again.
    if (saved)
        mixer->RestoreState(*saved);
    SetVisibleFlag(wasVisible);
    // An idle mixer keeps no pose of the query.
    if (mixer->IsPlaying())
        mixer->Compute();
    else
        mixer->ResetPosture();
    // Follows up the mixer's former state on the model, as the earlier call did for the queried
    // one.
    Animate(0.0f);
    return found;
}

void Element::SetRenderAsGhost(bool ghost)
{
    SetBoolAttribute(Key::IsGhosted, ghost);
    // Full alpha becomes half: 0.5 * 255 + 0.5 gives 128, so 0xFFFFFFFF turns into 0x80FFFFFF. An
    // alpha already lowered, such as 0x40, is kept. Ending the ghost sets 255, whatever was there
    // before.
    float alpha = float((renderColor >> 24) & 0xFFu) / 255.0f;
    if (!ghost)
        alpha = 1.0f;
    else if (alpha == 1.0f)
        alpha = 0.5f;
    const int32_t byte = std::min(255, std::max(0, int32_t(alpha * 255.0f + 0.5f)));
    renderColor = (renderColor & 0x00FFFFFFu) | (uint32_t(byte) << 24);
}

void Element::RenderNow(bool includeAttached)
{
    if (model) {
        Renderer::RenderEngine* const engine = GetElementEngineServices().renderEngine;
        SPM::CameraNode* const camera = render ? render->GetCurrentCamera() : nullptr;
        if (HasAttribute(Key::IsOutlinedOnRenderNow)) {
            model->AddToRenderPass(kOutlinePass, outlineColor);
            // The engine draws its outline list before the element.
            if (engine && camera) {
                engine->RenderScene(*camera, engine->GetSnapshotEnvironment());
                // Emptied so that the outline just drawn is not left in the lists for a later
                // scene.
                engine->ResetRenderLists();
            }
        }
        if (engine)
            engine->ApplyEnvironment(engine->GetSnapshotEnvironment());
        // Every state is given back when these end.
        DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
        DPY::Helper::ConstColorStackChange colour(renderColor);
        DPY::Helper::CullingStackChange culling(DPY::Helper::CullingStackChange::eCull_None);
        DPY::Helper::DepthTestStackChange depthTest(true);
        DPY::Helper::DepthWriteStackChange depthWrite(true);
        DPY::Helper::FogStackChange fog(0, 0, 0.0f, 0.0f, 0.0f);
        // The colour passed here has full alpha, 0x80FFFFFF becoming 0xFFFFFFFF; the element's own
        // alpha is in the constant colour set above.
        model->RenderNow(renderColor | 0xFF000000u);
    }
    // Done without a model too, since the attached elements may still draw.
    DPY::Helper::ApplyDepthFunction(D3D9::Compare::LESSEQUAL);
    if (!includeAttached)
        return;
    for (Element* attached : attachedElements)
        attached->RenderNow(true);
}

void Element::StartTwinkle(float period, uint32_t first, uint32_t second)
{
    // The old component goes first, so a restart does not leave two of them.
    RemoveComponent("TwinkleColor");
    auto* const twinkle = new TwinkleColorComponent;
    AddComponent(twinkle);
    // Started after AddComponent, which gives the component its element. The pointer stays valid,
    // though the element now owns it.
    twinkle->Start(period, first, second);
}

void Element::StopTwinkle()
{
    RemoveComponent("TwinkleColor");
}

void Element::ChangeAllTextures(const std::string& texture)
{
    // Applied at once on a loaded model, otherwise kept in the attribute for OnModelLoaded.
    // ChangeShader divides the two cases in the same way.
    if (model && model->IsReady() && !model->IsStillLoading()) {
        model->ChangeTextures(SYS::Symbol::FromString(texture));
        keepOnLevelClear = false;
    } else {
        SetSymbolAttribute(Key::Texture, SYS::Symbol::FromString(texture));
    }
}

void Element::ChangeShader(const std::string& shaderName)
{
    if (model && model->IsReady() && !model->IsStillLoading()) {
        model->ChangeShader(shaderName);
        keepOnLevelClear = false;
    } else {
        SetSymbolAttribute(Key::Shader, SYS::Symbol::FromString(shaderName));
    }
}

void Element::SetBoneScale(const std::string& bone, const SPM::V3d& scale)
{
    // One component holds the scales of all bones; it is made when the first is set.
    auto* component = dynamic_cast<ScaleBoneComponent*>(GetComponent("ScaleBone"));
    if (!component) {
        component = new ScaleBoneComponent;
        AddComponent(component);
    }
    component->SetBoneScale(bone, scale);
}

void Element::SetBoneStretch(const std::string& bone, float factor)
{
    if (model)
        model->SetBoneStretch(SYS::Symbol::FromString(bone), factor);
    // A step of 0 makes the pose anew with the changed bone, and after that the billboard can be
    // placed. With animation disabled this step does nothing.
    AdvanceAnimation(0.0f);
    if (billboard)
        billboard->RefreshPlacement();
}

// The two numbers of a row are the factors that SetHeight uses at t = 0 and t = 1. They are not
// limits: a height outside that range goes beyond them.
const std::vector<Element::HeightBone>& Element::GetHeightBones()
{
    static const std::vector<HeightBone> bones = {
        {"_JT_DRV_R_Elbow", 0.9f, 1.05f},           {"_JT_DRV_L_Elbow", 0.9f, 1.05f},
        {"_JT_DRV_R_Wrist", 0.9f, 1.05f},           {"_JT_DRV_L_Wrist", 0.9f, 1.05f},
        {"_JT_DRV_R_Shoulder", 0.9f, 1.0f},         {"_JT_DRV_L_Shoulder", 0.9f, 1.0f},
        {"_JT_DRV_spine_Thoracic_Lo", 0.9f, 1.0f},  {"_JT_DRV_R_Knee", 0.95f, 1.05f},
        {"_JT_DRV_L_Knee", 0.95f, 1.05f},           {"_JT_DRV_Root", 0.93f, 1.07f},
        {"_JT_DRV_neck_Base", 0.9f, 1.05f},         {"_JT_DRV_R_Ankle", 0.9f, 1.07f},
        {"_JT_DRV_L_Ankle", 0.9f, 1.07f},           {"_JT_DRV_spine_Lumbar_Lo", 0.9f, 1.05f},
        {"_JT_DRV_R_Ball", 0.9f, 1.0f},             {"_JT_DRV_L_Ball", 0.9f, 1.0f},
        {"_JT_DRV_R_Hip", 0.95f, 1.02f},            {"_JT_DRV_L_Hip", 0.95f, 1.02f},
    };
    return bones;
}

void Element::SetHeight(float height, bool uniform)
{
    if (!model || !model->HasInstance())
        return;
    // The range starts at 175 or 160 and spans 20. A male height of 185 gives t = 0.5, and an
    // elbow gets 0.9 + 0.15 * 0.5 = 0.975. In uniform mode 187 gives 1.1 for all bones.
    const float base = HasAttribute(Key::IsMale) ? 175.0f : 160.0f;
    const float t = (height - base) / 20.0f;
    for (const HeightBone& bone : GetHeightBones()) {
        const float factor = uniform ? height / 170.0f : bone.low + (bone.high - bone.low) * t;
        const std::string boneName = bone.bone;
        Element* const self = this;
        model->RunWhenDataLoaded([self, boneName, factor] { self->SetBoneStretch(boneName, factor); });
    }
}

void Element::PlayEffectOnHotPoint(const std::string& effect, const std::string& hotPoint)
{
    SPM::TNode* node = model ? model->FindNode(SYS::Symbol::FromString(hotPoint)) : nullptr;
    // Without a model or a node of that name the effect plays on the element's own node.
    effectPlayer.Play(effect, node ? node : &transform.GetNode());
    // Compute tells the effect player on changes alone, so an effect started in between has to be
    // given the present state here.
    if (effectsHidden)
        effectPlayer.HideEffects();
    else
        effectPlayer.ShowEffects();
}

void Element::StopEffectOnHotPoint(const std::string& effect, const std::string& hotPoint)
{
    // Looked up by the same rule as in PlayEffectOnHotPoint, fallback included, so the same names
    // lead to the same node while the model is unchanged.
    SPM::TNode* node = model ? model->FindNode(SYS::Symbol::FromString(hotPoint)) : nullptr;
    effectPlayer.Stop(effect, node ? node : &transform.GetNode());
}

void Element::KillEffectOnHotPoint(const std::string& effect, const std::string& hotPoint)
{
    SPM::TNode* node = model ? model->FindNode(SYS::Symbol::FromString(hotPoint)) : nullptr;
    effectPlayer.Kill(effect, node ? node : &transform.GetNode());
}

void Element::PlayEffect(const std::string& effect)
{
    effectPlayer.Play(effect, &transform.GetNode());
    if (effectsHidden)
        effectPlayer.HideEffects();
    else
        effectPlayer.ShowEffects();
}

bool Element::IsPlayingEffect(const std::string& effect)
{
    // Finished effects are cleared first, so one that has ended does not count as playing.
    effectPlayer.RemoveFinishedEffects();
    return effectPlayer.IsPlaying(effect);
}

// IsWalking counts the moves under way: forward and a right turn make 2, and ending one leaves 1.
// Starts and stops have to come in pairs, as a second start of the same move counts again.
void Element::SetMoveFlag(SYS::Symbol flag, int delta)
{
    SetAttribute(flag, delta > 0 ? 1.0 : 0.0);
    // In place and silent, so that it may hold 0.
    SetAttributeSilently(Key::IsWalking, GetAttribute(Key::IsWalking) + delta);
}

void Element::StartMoveForward() { SetMoveFlag(Key::IsWalkingForward, 1); }
void Element::StartMoveBackward() { SetMoveFlag(Key::IsWalkingBackward, 1); }
void Element::StartTurnRight() { SetMoveFlag(Key::IsRotatingRight, 1); }
void Element::StartTurnLeft() { SetMoveFlag(Key::IsRotatingLeft, 1); }
void Element::StopMoveForward() { SetMoveFlag(Key::IsWalkingForward, -1); }
void Element::StopMoveBackward() { SetMoveFlag(Key::IsWalkingBackward, -1); }
void Element::StopTurnRight() { SetMoveFlag(Key::IsRotatingRight, -1); }
void Element::StopTurnLeft() { SetMoveFlag(Key::IsRotatingLeft, -1); }

void Element::StopAllMoves()
{
    for (const SYS::Symbol flag : {Key::IsWalkingForward, Key::IsWalkingBackward, Key::IsRotatingRight, Key::IsRotatingLeft})
        SetAttribute(flag, 0.0);
    // Set to 0 directly: calling the four stop methods would also subtract for moves that were not
    // under way.
    SetAttributeSilently(Key::IsWalking, 0.0);
}

std::string Element::GetTitle() const
{
    const SYS::Symbol title = GetSymbolAttribute(Key::Title);
    if (title == SYS::Symbol())
        return std::string();
    // The suffix is part of the text looked up: a title "Guard" is searched as "Guard(M)" or
    // "Guard(F)". Without a translation the result keeps it.
    return TranslateText(title.ToString() + (HasAttribute(Key::IsMale) ? "(M)" : "(F)"));
}

std::string Element::GetRealName() const
{
    // A text on the billboard wins and is returned as it stands, while the attribute goes through
    // translation.
    if (billboard && !billboard->GetText().empty())
        return billboard->GetText();
    const SYS::Symbol realName = GetSymbolAttribute(Key::RealName);
    if (realName == SYS::Symbol())
        return std::string();
    return TranslateText(realName.ToString());
}

float Element::GetCurrentSpeed() const
{
    return float(GetAttribute(Key::CurrentSpeed));
}

float Element::GetRotationSpeed() const
{
    return float(GetAttribute(Key::RotationSpeed));
}

SYS::Symbol Element::GetDefinitionName() const
{
    // Before Initialize there is no definition, and the name is the default symbol.
    return definition ? definition->GetNameSymbol() : SYS::Symbol();
}

std::string Element::GetDefinitionType() const
{
    return definition ? definition->GetType() : std::string();
}

} // namespace LSD
