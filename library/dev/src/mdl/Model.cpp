/*
 * Implements a placed, animated instance of a shared model definition. SetModelDef takes a counted
 * reference, rebuilds the hot point nodes, then sets geometry, shading and default clip in that
 * order. The time methods move the player and let ApplyAnimation turn its posture, or the mixer's,
 * into bone matrices below the root node, from which the body is rendered. Movement and geometry
 * changes just set volumeDirty; the world volume is recomputed on request. Attached models hang on
 * this model's nodes and may use its skeleton.
 */
#include "library/dev/src/mdl/Model.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/cln/RigidTransformationDispatcher.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/ChannelMixer.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/PlainPosture.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/sys/Time.h"

namespace MDL {

namespace {

// Built once, at first use. GetNode reserves this name for the model's own root.
const SYS::Symbol& RootName()
{
    static const SYS::Symbol root = SYS::Symbol::FromCString("ROOT");
    return root;
}

// Links a node as a child of parent, marking it changed unless it already is.
void Relink(SPM::TNode& node, SPM::TNode* parent)
{
    node.SetParent(nullptr);
    node.SetParent(parent);
    if (!node.IsDirty())
        node.Invalidate();
}

} // namespace

Model::Model(const SYS::Symbol& name) : name(name)
{
    // Movement just marks the world volume as stale, which keeps frequent moves cheap. The lambda
    // holds this, so the destructor cuts the connection before anything else.
    transformConnection = root.ConnectOnChange([this] { volumeDirty = true; });
    shading.RegisterUser(*this);
}

Model::~Model()
{
    transformConnection.disconnect();
    DetachFromHost();
    // Attached models are not owned. Without a host, their own DetachFromHost later does not reach
    // into this freed model.
    for (Model* const attached : attachedModels)
        if (attached->host == this)
            attached->host = nullptr;
    ModelDef* const current = GetModelDef();
    if (current) {
        // The geometry goes back while the reference still holds the definition; after
        // RemoveReference it may no longer be there.
        body.ReleaseGeometry(current);
        current->RemoveReference();
    }
    delete loadedNotifier;
    loadedNotifier = nullptr;
    delete worldVolume;
    worldVolume = nullptr;
    for (auto& entry : hotPoints)
        delete entry.second;
    hotPoints.clear();
    OnDestroyed();
    delete mixer;
    mixer = nullptr;
    player.Clear();
    attachedModels.clear();
}

void Model::DetachFromHost()
{
    if (host) {
        Model* const from = host;
        host = nullptr;
        from->attachedModels.erase(this);
        root.SetParent(nullptr);
    }
}

SPM::TNode* Model::GetNode(const SYS::Symbol& node)
{
    // The root's name wins, then hot points, then bones, so a hot point hides a bone of the same
    // name. Null means that none matched; the attaching methods then use the root.
    if (node == RootName())
        return &root;
    const auto found = hotPoints.find(node);
    if (found != hotPoints.end())
        return found->second;
    if (body.GetSkeleton())
        return body.GetBone(node);
    return nullptr;
}

// Definition

ModelDef* Model::GetModelDef() const
{
    // Pairs with the exchange in SetModelDef: a thread that reads the new pointer also sees what
    // was written to the definition before it was set.
    return definition.load(std::memory_order_acquire);
}

bool Model::IsModelDef(const std::string& text) const
{
    const ModelDef* const current = GetModelDef();
    return current && current->GetKey() == SYS::Symbol::FromString(text);
}

// Takes ownership. An earlier notifier is deleted without being called; passing the current one
// again keeps it.
void Model::SetLoadedNotifier(ModelDefLoadedNotifier* notifier)
{
    if (notifier != loadedNotifier)
        delete loadedNotifier;
    loadedNotifier = notifier;
}

bool Model::SetModelDef(ModelDef* newDefinition)
{
    bool result = true;
    // A null definition does not remove the current one: it tells a waiting notifier that there is
    // no model, drops the notifier and leaves the rest unchanged.
    if (!newDefinition && loadedNotifier) {
        result = loadedNotifier->OnModelDefLoaded(nullptr);
        delete loadedNotifier;
        loadedNotifier = nullptr;
    }
    // Published before the rest is rebuilt, because SetGeometry, SetShading and PlayDefaultClip
    // below read the definition through GetModelDef.
    ModelDef* const previous = newDefinition ? definition.exchange(newDefinition, std::memory_order_acq_rel)
                                             : definition.load(std::memory_order_acquire);
    if (!newDefinition)
        return result;
    SYS_LOG_DEBUG(logger, "Model", "SetModelDef with def %s", name.ToCString());
    // A model holds one reference, on its current definition only.
    if (previous != newDefinition) {
        if (previous) {
            body.ReleaseGeometry(previous);
            previous->RemoveReference();
        }
        newDefinition->AddReference();
    }

    for (auto& entry : hotPoints)
        delete entry.second;
    hotPoints.clear();
    if (const HotPoints* const points = newDefinition->GetHotPoints())
        for (const BoneDef& point : points->GetHotPoints()) {
            Bone* const node = new Bone;
            node->SetLocalMatrix(point.GetLocalMatrix());
            node->SetBoneDef(&point);
            // When the definition repeats a name, the last hot point wins and the earlier node is
            // freed here. For a new name operator[] yields null, and the delete does nothing.
            delete hotPoints[point.GetName()];
            hotPoints[point.GetName()] = node;
        }
    // Geometry comes first: it brings the skeleton that PlayDefaultClip binds the clip to, and it
    // hangs the new hot point nodes on their parents.
    SetGeometry(newDefinition->GetDefaultGeometry());
    SetShading(newDefinition->GetDefaultShading());
    PlayDefaultClip(newDefinition->GetDefaultClip());
    if (geometryName != SYS::Symbol())
        SetGeometry(geometryName);
    if (loadedNotifier) {
        // Called once nodes, geometry, shading and clip are in place, so the notifier can use the
        // model; its answer becomes the result, which is true without a notifier.
        result = loadedNotifier->OnModelDefLoaded(this);
        delete loadedNotifier;
        loadedNotifier = nullptr;
    }
    NotifyChange();
    OnModelDefSet();
    return result;
}

// Geometry, shading, vertex colours

void Model::SetGeometry(const SYS::Symbol& newName)
{
    ModelDef* const current = GetModelDef();
    if (!current)
        return;
    const Geometry* const geometry = current->GetGeometry(newName, blendWeight);
    // On refusal the geometry goes back to the definition, and the name, nodes and world volume
    // stay as they were.
    if (!body.SetGeometry(geometry, current)) {
        if (geometry)
            current->ReleaseGeometry(geometry);
        return;
    }
    // The name is kept as requested even where the definition fell back to another geometry, so
    // SetBlendWeight asks for the same one again.
    geometryName = newName;
    // The bones may have been replaced, so the hot points are linked anew by name, to the root, a
    // bone or another hot point. An unknown name leads to the root, and so does a hot point naming
    // itself, which would otherwise become its own parent.
    for (auto& entry : hotPoints) {
        const BoneDef* const point = entry.second->GetBoneDef();
        SPM::TNode* parent = point ? GetNode(point->GetAttachTo()) : nullptr;
        if (!parent || parent == entry.second)
            parent = &root;
        Relink(*entry.second, parent);
    }
    delete worldVolume;
    worldVolume = nullptr;
    // Cloned because the transformed volume is written into it, while the body's own has to stay
    // untransformed as the source for the next update.
    if (const CLN::Volume_ABC* const volume = body.GetBoundingVolume())
        worldVolume = volume->Clone();
    volumeDirty = true;
    if (Skeleton* const skeleton = body.GetSkeleton()) {
        // Bones with parent index -1 are the tops of the skeleton; through them the others follow
        // the model's root.
        for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i)
            if (skeleton->GetBone(i).GetParentIndex() == -1)
                Relink(skeleton->GetBone(i), &root);
        // Attached models may still point at the skeleton of the previous geometry.
        for (Model* const attached : attachedModels)
            attached->body.SetSharedSkeleton(skeleton);
    }
    NotifyChange();
}

void Model::SetBlendWeight(float value)
{
    if (value == blendWeight)
        return;
    blendWeight = value;
    // The definition receives the weight with the request, so a changed weight needs a new one.
    // Before a geometry was set, the weight is just stored for later.
    if (geometryName != SYS::Symbol())
        SetGeometry(geometryName);
}

void Model::SetShading(const SYS::Symbol& shadingName)
{
    const ModelDef* const current = GetModelDef();
    const Shading* const source = current ? current->GetShading(shadingName) : nullptr;
    if (!source)
        return;
    shading.UnregisterUser(*this);
    // Assign merges, so materials that the new shading lacks remain from the earlier one, while
    // textures set by hand on those it does have are lost.
    shading.Assign(*source);
    shading.RegisterUser(*this);
}

bool Model::SetVertexColors(DPY::AbstractVertexBuffer* colours)
{
    if (!body.CheckVertexColors(colours))
        return false;
    body.SetVertexColors(colours);
    return true;
}

// Textures and materials

Material* Model::FindMaterial(const SYS::Symbol& textureName)
{
    const std::string text = textureName.ToString();
    // A missing underscore hands npos on to the next step, so the one test of third catches names
    // with none, one or two.
    const std::size_t first = text.find('_');
    const std::size_t second = first == std::string::npos ? first : text.find('_', first + 1);
    const std::size_t third = second == std::string::npos ? second : text.find('_', second + 1);
    if (third == std::string::npos) {
        SYS_LOG_INFO(logger, "Model",
                     "Incorrect name for texture '%s' it must be have 3 '_' inside. Consequently, no material could "
                     "be found",
                     text.c_str());
        return nullptr;
    }
    // Cuts from the first underscore up to, but without, the third: in "hero_body_red_01" they
    // stand at 4, 9 and 13, so the key is the 9 characters "_body_red". It matches a material
    // whose texture is "npc_body_red_02".
    const std::string key = text.substr(first, third - first);
    if (!key.empty())
        for (auto& entry : shading.GetMaterials()) {
            DPY::ShaderConstants* const constants = entry.second.GetShaderConstants();
            if (!constants)
                continue;
            const DPY::AbstractTexture* const texture = constants->GetSampler(0);
            if (!texture) {
                SYS_LOG_ERROR(logger, "Model", "No texture found in material %s", entry.first.ToCString());
                continue;
            }
            const std::size_t at = texture->GetName().find(key);
            // A match at position 0 does not count: the texture's name needs a part of its own
            // before the key.
            if (at != std::string::npos && at != 0)
                return &entry.second;
        }
    SYS_LOG_DEBUG(logger, "Model", "No material found matching texture '%s'", text.c_str());
    return nullptr;
}

void Model::SetMaterialTexture(Material* material, DPY::AbstractTexture* texture)
{
    if (!material)
        return;
    SYS_LOG_DEBUG(logger, "Model", "Setting texture %s to model %s", texture ? texture->GetName().c_str() : "",
                  name.ToCString());
    if (DPY::ShaderConstants* const constants = material->GetShaderConstants())
        constants->SetSampler(0, texture);
}

// Answers true even when no texture was found; sampler 0 is then set to null. A texture that is
// not loaded yet is requested and set without a check that loading has finished.
bool Model::SetMaterialTextureByName(Material* material, const SYS::Symbol& textureName)
{
    DPY::AbstractTexture* texture = nullptr;
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer()) {
        texture = renderer->GetTextureHandler().GetTexture(textureName.ToString());
        if (texture && !texture->IsLoaded())
            texture->RequestLoad();
    }
    SetMaterialTexture(material, texture);
    return true;
}

bool Model::SetTextureByTextureName(const SYS::Symbol& textureName)
{
    Material* const material = FindMaterial(textureName);
    if (!material)
        return false;
    return SetMaterialTextureByName(material, textureName);
}

void Model::SetTextureOnAllMaterials(const SYS::Symbol& textureName)
{
    for (auto& entry : shading.GetMaterials())
        SetMaterialTextureByName(&entry.second, textureName);
}

void Model::SetShadingEffect(const std::string& effectName)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::ShadingEffectHandler* const handler = renderer ? renderer->GetShadingEffectHandler() : nullptr;
    DPY::AbstractShadingEffect* const effect = handler ? handler->GetShadingEffect(effectName) : nullptr;
    // An unknown effect or an absent renderer leaves the materials as they are, whereas
    // Material::SetShaderName would clear their effect.
    if (!effect)
        return;
    for (auto& entry : shading.GetMaterials())
        entry.second.SetShadingEffect(effect);
}

void Model::SetLightMap(DPY::AbstractTexture* texture)
{
    shading.SetLightMap(texture);
}

void Model::SetLightMapOffset(const SPM::V2d& a, const SPM::V2d& b)
{
    const int32_t id = DPY::DPY_ShaderConstantDictionary::GetInstance()->GetId("vLightMapOffset");
    // Released before the test of the id, so that both ways out give the instance back.
    DPY::DPY_ShaderConstantDictionary::ReleaseInstance();
    if (id < 0)
        return;
    shading.SetShaderConstant(uint32_t(id), Shading::ShaderValue{a.x, a.y, b.x, b.y});
}

// Nodes, hot points, bones

bool Model::HasBone(const SYS::Symbol& bone) const
{
    const Geometry* const geometry = body.GetGeometry();
    return geometry && geometry->GetSkeleton() && body.GetSkeleton() && body.GetBone(bone);
}

float Model::GetBoneScale(const SYS::Symbol& bone) const
{
    const BoneSkel* const found = body.GetBone(bone);
    return found ? found->GetPositionScale() : 0.0f;
}

// Takes effect with the next ApplyPosture, which multiplies the bone's position by it; an unknown
// bone is ignored, and GetBoneScale gives 0 for it.
void Model::SetBoneScale(const SYS::Symbol& bone, float scale)
{
    if (BoneSkel* const found = body.GetBone(bone))
        found->SetPositionScale(scale);
}

void Model::SetMatrix(const SPM::Mtx4x3& matrix)
{
    root.SetLocalMatrix(matrix);
    root.Invalidate();
}

void Model::SetParentNode(SPM::TNode* parent)
{
    root.SetParent(nullptr);
    if (parent) {
        root.SetParent(parent);
        root.Invalidate();
    }
    // The old connection is dropped before the new one is made, so repeated calls do not pile up
    // connections.
    transformConnection.disconnect();
    transformConnection = root.ConnectOnChange([this] { volumeDirty = true; });
}

void Model::GetHotPointNames(std::vector<SYS::Symbol>& names) const
{
    if (const ModelDef* const current = GetModelDef())
        if (const HotPoints* const points = current->GetHotPoints())
            points->GetHotPointNames(names);
}

void Model::GetClipNames(std::vector<SYS::Symbol>& names) const
{
    if (ModelDef* const current = GetModelDef())
        for (const auto& entry : current->GetClips())
            names.push_back(entry.first);
}

void Model::GetShadingNames(std::vector<SYS::Symbol>& names) const
{
    if (ModelDef* const current = GetModelDef())
        for (const auto& entry : current->GetShadings())
            names.push_back(entry.first);
}

void Model::GetBoneNames(std::vector<SYS::Symbol>& names) const
{
    if (const Skeleton* const skeleton = body.GetSkeleton())
        skeleton->GetBoneNames(names);
}

uint32_t Model::GetClipCount() const
{
    ModelDef* const current = GetModelDef();
    return current ? uint32_t(current->GetClips().size()) : 0;
}

// Attached models

void Model::AttachModel(Model* model)
{
    if (!model || model == this)
        return;
    if (attachedModels.count(model))
        DetachModel(model, SYS::Symbol());
    // Covers a model that hangs on another host, so that it is listed by one host at a time.
    model->DetachFromHost();
    model->SetParentNode(&root);
    attachedModels.insert(model);
    model->host = this;
    // This is the difference from AttachModelAtNode, which makes the model follow a node without
    // handing it the skeleton.
    model->body.SetSharedSkeleton(body.GetSkeleton());
}

void Model::AttachModelAtNode(Model* model, const SYS::Symbol& node)
{
    if (!model || model == this)
        return;
    if (attachedModels.count(model))
        DetachModel(model, node);
    model->DetachFromHost();
    SPM::TNode* parent = GetNode(node);
    if (!parent)
        parent = &root;
    Relink(model->root, parent);
    model->root.Invalidate();
    attachedModels.insert(model);
    model->host = this;
}

void Model::DetachModel(Model* model, const SYS::Symbol& node)
{
    if (!model || !attachedModels.count(model))
        return;
    SPM::TNode* parent = GetNode(node);
    model->SetParentNode(parent ? parent : &root);
    attachedModels.erase(model);
    model->host = nullptr;
    // A model whose animation was switched off gets it back and gives up the shared skeleton; one
    // still animated keeps the skeleton it has.
    if (!model->animated) {
        model->animated = true;
        model->body.SetSharedSkeleton(nullptr);
    }
}

// Animation

void Model::CreateMixer(bool withChannels)
{
    // The first call decides the kind of mixer; later ones keep it whatever withChannels says. It
    // receives the skeleton the body has at that moment, so the geometry should be set before.
    if (mixer)
        return;
    if (withChannels)
        mixer = new ChannelMixer;
    else
        mixer = new AnimationMixer;
    mixer->SetModel(this);
    mixer->SetSkeleton(body.GetSkeleton());
}

void Model::AddClipsInMixer(const std::map<SYS::Symbol, SYS::Symbol>& trackToClip)
{
    ModelDef* const current = GetModelDef();
    if (trackToClip.empty() || !current || !mixer)
        return;
    for (const auto& entry : trackToClip) {
        // Checked with count first, because GetClip answers an unknown name with a fallback clip,
        // and the track would play that instead of the error being logged.
        const AbstractClip* const clip = current->GetClips().count(entry.second) ? GetClip(entry.second) : nullptr;
        if (clip)
            mixer->AddTrack(entry.first, clip);
        else
            SYS_LOG_ERROR(logger, "Model", "Unable to find clip %s in definition", entry.second.ToCString());
    }
}

const AbstractClip* Model::GetClip(const SYS::Symbol& clip) const
{
    ModelDef* const current = GetModelDef();
    return current ? current->GetClip(clip) : nullptr;
}

void Model::PlayDefaultClip(const SYS::Symbol& clip)
{
    if (clip == SYS::Symbol() || clip == defaultClipName)
        return;
    ModelDef* const current = GetModelDef();
    if (!current || !current->GetClips().count(clip))
        return;
    const AbstractClip* const source = current->GetClip(clip);
    if (!source)
        return;
    // The definition's clip is shared, so this model plays a clone, to which it can bind itself
    // and its own skeleton.
    AbstractClip* const instance = source->Clone();
    if (!instance)
        return;
    if (source->GetEventPlayer())
        instance->SetEventPlayer(source->GetEventPlayer());
    instance->SetModel(this);
    body.BindSkeleton(*instance);
    player.Play(clip, instance);
    defaultClipName = clip;
}

void Model::ResetAnimation(bool playDefault)
{
    ModelDef* const current = GetModelDef();
    if (!current)
        return;
    player.Reset();
    // Without this PlayDefaultClip would take the clip for still playing and return at once.
    defaultClipName = SYS::Symbol();
    if (playDefault)
        PlayDefaultClip(current->GetDefaultClip());
}

void Model::AddTime(float step)
{
    // Moves the player's clock alone; a mixer in use gives its posture for the time it stands at.
    player.AddTime(step);
    ApplyAnimation();
}

void Model::SetTime(float value)
{
    player.SetTime(value);
    ApplyAnimation();
}

void Model::SetNormalizedTime(float fraction)
{
    // A fraction of 0.5 on a clip of length 4 sets the time to 2.
    player.SetTime(fraction * GetCurrentClipDuration());
    ApplyAnimation();
}

std::string Model::GetCurrentAnimationName() const
{
    if (mixer) {
        // The mixer's current animation: its first playing one.
        const std::string text = mixer->ToString();
        // Four spaces end the name: "walk    0.5" gives "walk". Without them find returns npos,
        // and the whole text is kept.
        return text.substr(0, text.find("    "));
    }
    return defaultClipName.ToString();
}

float Model::GetCustomEventTime(const std::string& clip, const std::string& event) const
{
    ModelDef* const current = GetModelDef();
    const SYS::Symbol key = SYS::Symbol::FromString(clip);
    // The count test keeps an unknown clip from being answered with the fallback clip's event
    // time; -1 stands for no such clip.
    if (!current || !current->GetClips().count(key))
        return -1.0f;
    const AbstractClip* const found = current->GetClip(key);
    return found ? found->GetCustomEventTime(event) : -1.0f;
}

void Model::ApplyAnimation()
{
    if (!animated)
        return;
    // A mixer in use takes precedence, and the player is then not computed at all.
    if (mixer && useMixer) {
        ApplyPosture(mixer->GetPosture());
        return;
    }
    if (player.IsEmpty())
        return;
    player.Compute();
    if (player.HasPosture())
        if (const PlainPosture* const posture = player.GetPosture())
            ApplyPosture(*posture);
}

void Model::ApplyPosture(const PlainPosture& posture)
{
    Skeleton* const skeleton = body.GetSkeleton();
    if (!skeleton)
        return;
    // Clears the flags an earlier object-space posture has set; under a relative posture those
    // bones would go on ignoring their parents.
    skeleton->ResetIgnoreParent();
    // Posture and skeleton may differ in size: with 40 values and 30 bones the first 30 are
    // applied, and with more bones than values the rest keep their local matrices.
    const uint32_t n = std::min(posture.GetBoneCount(), skeleton->GetBoneCount());
    if (n == 0)
        return;
    SPM::TNode* const reference = skeleton->GetBone(0).GetParent();
    SPM::Mtx4x3 referenceWorld = SPM::Mtx4x3::Identity();
    if (reference)
        referenceWorld = reference->GetWorldMatrix();
    // Every bone was invalidated and follows its parent again: setting the
    // local matrix (which invalidates) is all a bone relative to its parent
    // needs.
    const bool objectSpace = posture.IsObjectSpace();
    for (uint32_t i = 0; i < n; ++i) {
        BoneSkel& bone = skeleton->GetBone(i);
        const AnimKey& value = posture[i];
        SPM::Mtx4x3 matrix(value.rotation.GetMatrix(), value.position);
        if (objectSpace) {
            // An object-space value already contains the parents' movement. It is therefore placed
            // by the reference node alone, and the parent is ignored, or that movement would count
            // twice.
            bone.SetIgnoreParentTransform(true);
            matrix = matrix * referenceWorld;
        }
        matrix.pos = matrix.pos * bone.GetPositionScale();
        bone.SetLocalMatrix(matrix);
    }
}

// Rendering and bounds

void Model::Render()
{
    body.Render(root.GetWorldMatrix(), shading);
}

CLN::Volume_ABC* Model::UpdateWorldBoundingVolume()
{
    // Null means that there is no volume or that nothing has changed, so a non-null answer also
    // tells the caller that the volume was just updated. GetWorldBoundingVolume returns it either
    // way.
    if (!worldVolume || (!volumeDirty && !root.IsDirty()))
        return nullptr;
    const CLN::Volume_ABC* const volume = body.GetBoundingVolume();
    if (volume) {
        const SPM::Mtx4x3& world = root.GetWorldMatrix();
        // Kept for the process: made and dropped on every call, it cost heap
        // blocks for each volume brought up to date, many a frame.
        const CLN::RigidTransformationDispatcher* const dispatcher = CLN::RigidTransformationDispatcher::UseInstance();
        try {
            dispatcher->Transform(*volume, *worldVolume, CLN::RigidTransformationExecutor(world));
        } catch (const std::exception& error) {
            SYS_LOG_ERROR(logger, "Model", "%s", error.what());
        }
    }
    // Cleared after a failed transform too, so a volume that cannot be transformed logs its error
    // once per change, not on every call.
    volumeDirty = false;
    return worldVolume;
}

CLN::Volume_ABC* Model::GetWorldBoundingVolume()
{
    UpdateWorldBoundingVolume();
    return worldVolume;
}

void Model::ExtendBoundsByHotPoints(SPM::V3d& min, SPM::V3d& max)
{
    // Widens the caller's box and does not reset it, so min and max have to hold valid bounds on
    // entry: x from 0 to 3 with a hot point at 5 becomes 0 to 5.
    for (auto& entry : hotPoints) {
        const SPM::V3d& position = entry.second->GetWorldMatrix().pos;
        min.x = std::min(min.x, position.x);
        min.y = std::min(min.y, position.y);
        min.z = std::min(min.z, position.z);
        max.x = std::max(max.x, position.x);
        max.y = std::max(max.y, position.y);
        max.z = std::max(max.z, position.z);
    }
}

void Model::DrawDebug()
{
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!batch || !batch->IsAnyDebugFlagSet())
        return;
    // This bit of the millisecond clock flips every 256 ms, which gives an even blink without any
    // stored state.
    const bool blinkOn = (SYS::CurrentTimeMs() & 0x100) != 0;
    const Skeleton* const skeleton = body.GetSkeleton();
    if (batch->IsDebugFlagSet(15) && skeleton) {
        batch->SetColour(0xFF000000u);
        for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i) {
            BoneSkel& bone = const_cast<Skeleton*>(skeleton)->GetBone(i);
            if (SPM::TNode* const parent = bone.GetParent())
                batch->AddLine(parent->GetWorldMatrix().pos, bone.GetWorldMatrix().pos);
        }
    }
    const Geometry* const geometry = body.GetGeometry();
    if (geometry) {
        const DPY::Mesh* mesh = nullptr;
        // The first sub-geometry's mesh speaks for the whole model in the tests below.
        if (!geometry->GetSubGeometries().empty() && geometry->GetSubGeometries().front().second &&
            geometry->GetSubGeometries().front().second->buffers)
            mesh = geometry->GetSubGeometries().front().second->buffers->GetMesh();
        const bool diffuse = mesh && !mesh->IsWithoutVertexColour();
        // Draws the model once more and adds the colour to what is already there. The two stack
        // objects live until the lambda ends, so their states hold during Render.
        const auto pass = [this](uint32_t colour) {
            const DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_ONE, DPY::Blend::BLEND_ONE);
            const DPY::Helper::ConstColorStackChange constant(colour);
            Render();
        };
        const uint32_t blinking = blinkOn ? 0xFF00FF00u : 0xFFFF57FFu;
        // Flag 26 marks meshes with vertex colours, 27 those without. This pass alternates between
        // two colours, whereas the two below are drawn in one half of the blink and skipped in the
        // other.
        if ((batch->IsDebugFlagSet(26) && diffuse) || (batch->IsDebugFlagSet(27) && !diffuse))
            pass(blinking);
        if (!blinkOn && batch->IsDebugFlagSet(28) && mesh && mesh->GetSecondStreamBuffer())
            pass(0xFFFF0000u);
        if (!blinkOn && batch->IsDebugFlagSet(29) && mesh && mesh->GetLightMapBuffer())
            pass(0xFF00FF00u);
    }
    const auto placeText = [this, batch](const std::string& text) {
        if (batch->IsScreenMode()) {
            IPT::MouseDevice& mouse = IPT::DeviceManager::GetInstance()->GetDefaultMouse();
            batch->AddText(SPM::V2d(float(mouse.GetX()), float(mouse.GetY())), text);
            return;
        }
        // Brought up to date first, since the text is placed at the volume's centre; a model
        // without a volume shows no text outside screen mode.
        UpdateWorldBoundingVolume();
        if (worldVolume)
            batch->AddTextAtWorldPosition(worldVolume->GetCenter(), text);
    };
    if (batch->IsDebugFlagSet(16) && geometry) {
        // Summed per sub-geometry, so a mesh shared by two of them counts twice.
        uint32_t vertices = 0;
        uint32_t primitives = 0;
        for (const auto& entry : geometry->GetSubGeometries())
            if (entry.second && entry.second->buffers && entry.second->buffers->GetMesh()) {
                const DPY::Mesh& mesh = *entry.second->buffers->GetMesh();
                if (mesh.GetVertexBuffer())
                    vertices += mesh.GetVertexBuffer()->GetVertexCount();
                primitives += mesh.GetPrimitiveCount();
            }
        std::ostringstream text;
        text << "Model name: " << name.ToString() << "\nVertex count: " << vertices
             << "\nPrimitives count: " << primitives;
        placeText(text.str());
    }
    if (batch->IsDebugFlagSet(19)) {
        DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
        SPM::CameraNode* const camera =
            renderer && renderer->GetDriver() ? renderer->GetDriver()->GetCamera() : nullptr;
        for (auto& entry : hotPoints) {
            const SPM::Mtx4x3& world = entry.second->GetWorldMatrix();
            // A constant size on screen: the farther, the larger.
            float size = 0.03f;
            // At a field of view of 45 degrees the tangent is 1, so a hot point 10 units away gets
            // axes of 0.3 and one at 20 units 0.6. Without a camera the size stays 0.03.
            if (camera) {
                const SPM::V3d eye = camera->GetNode().GetWorldMatrix().pos;
                const SPM::V3d d = world.pos - eye;
                size = 0.03f * std::tan(camera->GetFieldOfView() * 3.14159265f / 180.0f) *
                       std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            }
            batch->AddAxes(world, size);
            // Nested in the test of flag 19, so the names appear when both flags are set.
            if (batch->IsDebugFlagSet(20))
                batch->AddTextAtWorldPosition(world.pos, entry.first.ToString());
        }
    }
    if (batch->IsDebugFlagSet(17))
        placeText(name.ToString());
}

} // namespace MDL
