// Behaviour of the archive items outside reading and writing.
#include "library/dev/src/mdl/ArchiveItem.h"

#include <atomic>
#include <set>
#include <vector>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/ItemLoadRecord.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/mdl/Skin.h"
#include "library/dev/src/sys/Log.h"

namespace MDL {

const char* const modelDefDebugKey = "MDL::ModelDef";

namespace {
// Items constructed minus items destroyed; atomic, so that threads building and freeing items at
// once need no lock.
std::atomic<std::size_t> liveItems{0};
}

ArchiveItem::ArchiveItem()
{
    ++liveItems;
    // The derived part does not exist yet at this point: the record may keep the pointer but must
    // not use the item through it before construction has ended.
    ItemLoadRecord::Note(this);
}

ArchiveItem::ArchiveItem(uint32_t typeCode) : typeCode(typeCode)
{
    ++liveItems;
    ItemLoadRecord::Note(this);
}

// Written out because a copy is an item of its own: the implicit copy would skip the counter and
// the load record, while the destructor would still count it down.
ArchiveItem::ArchiveItem(const ArchiveItem& other) : key(other.key), typeCode(other.typeCode)
{
    ++liveItems;
    ItemLoadRecord::Note(this);
}

ArchiveItem::~ArchiveItem()
{
    ItemLoadRecord::Forget(this);
    --liveItems;
}

std::size_t ArchiveItem::GetLiveCount()
{
    return liveItems;
}

// Forgets the members without deleting them. It serves a refused read, where the load record frees
// the items itself and the destructor must find nothing left to free.
void ModelDef::DropReferences()
{
    geometries.clear();
    shadings.clear();
    clips.clear();
    hotPoints = nullptr;
}

// boundingVolume stays in place, so the destructor still deletes it; the skeleton and the
// sub-geometries are items that the load record frees.
void Geometry::DropReferences()
{
    skeleton = nullptr;
    subGeometries.clear();
}

void SGGeometry::DropReferences()
{
    skin = nullptr;
    buffers = nullptr;
}

void ArchiveItem::LogDeletion() const
{
    SYS_LOG_DEBUG(logger, "ArchiveItem", "Deleting archive %s (type = %s)", key.ToCString(), GetTypeName());
}

// Bones

BoneDef::BoneDef()
{
    SetLocalMatrix(SPM::Mtx4x3::Identity());
}

BoneDef::BoneDef(const SPM::Mtx4x3& local)
{
    SetLocalMatrix(local);
}

BoneDef::BoneDef(const SPM::Mtx4x3& local, const std::string& text) : name(SYS::Symbol::FromString(text))
{
    SetLocalMatrix(local);
}

// The members are listed by hand here and in the assignment below: one added to BoneSkel has to be
// added to both, or copies lose it.
BoneSkel::BoneSkel(const BoneSkel& other)
    : BoneDef(other), positionScale(other.positionScale), objectToBone(other.objectToBone),
      parentIndex(other.parentIndex), children(other.children)
{
}

BoneSkel& BoneSkel::operator=(const BoneSkel& other)
{
    if (this != &other) {
        BoneDef::operator=(other);
        positionScale = other.positionScale;
        objectToBone = other.objectToBone;
        parentIndex = other.parentIndex;
        children = other.children;
    }
    return *this;
}

Skeleton::~Skeleton()
{
    LogDeletion();
    indexMap.clear();
    bones.clear();
}

// One counter serves all skeletons, so a number is not handed out twice; the first is 1. Relaxed
// order is enough, since the number has to be unique but orders no other memory.
uint64_t Skeleton::NextRevision()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Skeleton::AddBone(const BoneSkel& bone)
{
    // Written before push_back, while size() still equals the new bone's index: the third bone
    // gets 2. A second bone of the same name takes over the entry, and the earlier one is then
    // reachable by index alone.
    indexMap[bone.GetName()] = int32_t(bones.size());
    bones.push_back(bone);
    revision = NextRevision();
}

Skeleton* Skeleton::Clone() const
{
    // The loop below counts in 16 bits: with 65536 bones uint16_t(size) would be 0 and the copy
    // would come out empty, so null is returned instead. Callers have to expect it.
    if (bones.size() > 0xFFFF)
        return nullptr;
    Skeleton* const copy = new Skeleton;
    for (uint16_t i = 0; i < uint16_t(bones.size()); ++i)
        copy->AddBone(bones[i]);
    // Replaces the map that AddBone built, so that names lead to the same indices as in the source
    // even where its map does not follow the bones' own names.
    copy->indexMap = indexMap;
    return copy;
}

int32_t Skeleton::GetBoneIndex(const SYS::Symbol& name) const
{
    const auto found = indexMap.find(name);
    return found == indexMap.end() ? -1 : found->second;
}

// The map is keyed by name, so this walks it from the start; an index without an entry gives a
// default symbol.
SYS::Symbol Skeleton::GetBoneName(int32_t index) const
{
    for (const auto& entry : indexMap)
        if (entry.second == index)
            return entry.first;
    return SYS::Symbol();
}

void Skeleton::GetBoneNames(std::vector<SYS::Symbol>& names) const
{
    for (const auto& entry : indexMap)
        names.push_back(entry.first);
}

void Skeleton::ResetIgnoreParent()
{
    // Clearing the flag invalidates too; a bone whose flag is already clear
    // needs only that.
    for (BoneSkel& bone : bones) {
        if (bone.GetIgnoreParentTransform())
            bone.SetIgnoreParentTransform(false);
        else if (!bone.IsDirty())
            bone.Invalidate();
    }
}

bool FreezeWorldTransform(SPM::TNode& node)
{
    // Copied before the flag is set, because afterwards the parent no longer counts and the old
    // local matrix would be taken for the world one.
    const SPM::Mtx4x3 world = node.GetWorldMatrix();
    node.SetIgnoreParentTransform(true);
    node.SetLocalMatrix(world);
    node.Invalidate();
    return true;
}

HotPoints::~HotPoints()
{
    LogDeletion();
}

void HotPoints::AddHotPoint(const BoneDef& hotPoint)
{
    const int32_t found = FindHotPoint(hotPoint.GetName());
    if (found < 0) {
        hotPoints.push_back(hotPoint);
        return;
    }
    // A known name is overwritten in place, which keeps the indices as they are. Adding a new one
    // may move the stored definitions, whose addresses Model::SetModelDef gives to its nodes, so
    // hot points should be complete before a model uses them.
    BoneDef& existing = hotPoints[std::size_t(found)];
    existing = hotPoint;
    existing.SetName(hotPoint.GetName().ToString());
    existing.SetAttachTo(hotPoint.GetAttachTo());
}

int32_t HotPoints::FindHotPoint(const SYS::Symbol& name) const
{
    for (std::size_t i = 0; i < hotPoints.size(); ++i)
        if (hotPoints[i].GetName() == name)
            return int32_t(i);
    return -1;
}

void HotPoints::GetHotPointNames(std::vector<SYS::Symbol>& names) const
{
    for (const BoneDef& hotPoint : hotPoints)
        names.push_back(hotPoint.GetName());
}

Skin::~Skin()
{
    LogDeletion();
}

// Shadings

Material::Material(const Material& other)
    : DPY::GraphicallyChangeable(), boost::signals2::trackable(), shaderName(other.shaderName), effect(other.effect)
{
    // Each material owns its constants, so they are cloned: a texture set on the copy leaves the
    // source alone. The effect pointer is shared, and the users registered with the source are not
    // taken over, as both bases are default-built.
    if (other.constants)
        SetShaderConstants(new DPY::ShaderConstants(*other.constants));
}

Material& Material::operator=(const Material& other)
{
    if (this != &other) {
        shaderName = other.shaderName;
        effect = other.effect;
        SetShaderConstants(other.constants ? new DPY::ShaderConstants(*other.constants) : nullptr);
    }
    return *this;
}

Material::~Material()
{
    // The constants still list this material as a user, so the link is undone while both exist.
    if (constants)
        constants->UnregisterUser(*this);
    delete constants;
}

// The requested name stands in while no effect is resolved, as after SetShaderName ran without a
// renderer.
std::string Material::GetShadingEffectName() const
{
    return effect ? effect->GetName() : shaderName;
}

void Material::SetShaderName(const std::string& name)
{
    shaderName = name;
    effect = nullptr;
    // No name: the fixed-function stages draw it, there is no file to look for.
    if (name.empty())
        return;
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        if (DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler())
            effect = handler->GetShadingEffect(name);
}

// Takes ownership of value. The test for the same pointer has to come first: the old constants are
// deleted below, and the member would be left pointing at freed memory.
void Material::SetShaderConstants(DPY::ShaderConstants* value)
{
    if (value == constants)
        return;
    if (constants) {
        constants->UnregisterUser(*this);
        delete constants;
    }
    constants = value;
    if (constants)
        constants->RegisterUser(*this);
}

Shading::~Shading()
{
    LogDeletion();
    for (auto& entry : materials)
        entry.second.UnregisterUser(*this);
    materials.clear();
}

// Merges instead of replacing: materials of the same name are overwritten in place, missing ones
// are added, and those the source lacks stay. Assigning a shading with A to one with A and B
// leaves both.
void Shading::Assign(const Shading& source)
{
    if (&source == this)
        return;
    for (const auto& entry : source.materials) {
        Material& own = GetOrAddMaterial(entry.first);
        own = entry.second;
        own.RegisterUser(*this);
    }
}

Material& Shading::GetOrAddMaterial(const SYS::Symbol& name)
{
    const auto found = materials.find(name);
    if (found != materials.end())
        return found->second;
    Material& added = materials[name];
    added.RegisterUser(*this);
    return added;
}

// An unknown name falls back to the first material in map order, so null means that the shading
// has none. SetMaterialShaderConstant goes through here too and then changes that first material.
const Material* Shading::GetMaterial(const SYS::Symbol& name) const
{
    const auto found = materials.find(name);
    if (found != materials.end())
        return &found->second;
    return materials.empty() ? nullptr : &materials.begin()->second;
}

Material* Shading::GetMaterial(const SYS::Symbol& name)
{
    return const_cast<Material*>(static_cast<const Shading&>(*this).GetMaterial(name));
}

bool Shading::SetLightMap(DPY::AbstractTexture* texture)
{
    for (auto& entry : materials)
        if (DPY::ShaderConstants* const constants = entry.second.GetShaderConstants())
            constants->SetSampler(6, texture);
    // Tells whether there are materials, not whether one of them had constants to take the
    // texture.
    return !materials.empty();
}

void Shading::SetShaderConstant(uint32_t identifier, const ShaderValue& value)
{
    for (auto& entry : materials)
        if (DPY::ShaderConstants* const constants = entry.second.GetShaderConstants())
            constants->SetConstant(identifier, DPY::ShaderValue{value[0], value[1], value[2], value[3]});
}

void Shading::SetMaterialShaderConstant(const SYS::Symbol& name, uint32_t identifier, const ShaderValue& value)
{
    if (Material* const material = GetMaterial(name))
        if (DPY::ShaderConstants* const constants = material->GetShaderConstants())
            constants->SetConstant(identifier, DPY::ShaderValue{value[0], value[1], value[2], value[3]});
}

// Speaks for the whole shading with the last material in map order, whereas GetMaterial falls back
// to the first.
std::string Shading::GetShadingEffectName() const
{
    return materials.empty() ? std::string() : materials.rbegin()->second.GetShadingEffectName();
}

// Looks at sampler 0 alone and appends; a texture used by two materials is listed twice.
void Shading::GetTextureFiles(std::vector<std::string>& files) const
{
    for (const auto& entry : materials)
        if (const DPY::ShaderConstants* const constants = entry.second.GetShaderConstants())
            if (const DPY::AbstractTexture* const texture = constants->GetSampler(0))
                files.push_back(texture->GetFilePath());
}

void Shading::ConnectMaterials()
{
    for (auto& entry : materials)
        entry.second.RegisterUser(*this);
}

// Geometry

RawMeshPtrData::~RawMeshPtrData()
{
    LogDeletion();
    delete mesh;
}

// Skin and buffers are left alone because several sub-geometries may share them;
// Geometry::ReleaseResources or ~ModelDef frees them.
SGGeometry::~SGGeometry()
{
    LogDeletion();
}

// Skins and buffers are not freed here. For a geometry that no definition cleans up,
// ReleaseResources has to run first, while the sub-geometries can still name them.
Geometry::~Geometry()
{
    LogDeletion();
    delete skeleton;
    delete boundingVolume;
    // A file may list one sub-geometry twice.
    std::set<SGGeometry*> distinct;
    for (const auto& entry : subGeometries)
        distinct.insert(entry.second);
    subGeometries.clear();
    for (SGGeometry* const sub : distinct)
        delete sub;
}

void Geometry::ReleaseResources()
{
    // The sets free a skin or buffer once however many sub-geometries use it. The pointers are
    // cleared on the way, so a second call finds nothing to delete.
    std::set<Skin*> skins;
    std::set<RawMeshPtrData*> buffers;
    for (const auto& entry : subGeometries)
        if (SGGeometry* const sub = entry.second) {
            if (sub->skin)
                skins.insert(sub->skin);
            if (sub->buffers)
                buffers.insert(sub->buffers);
            sub->skin = nullptr;
            sub->buffers = nullptr;
        }
    for (Skin* const skin : skins)
        delete skin;
    for (RawMeshPtrData* const item : buffers)
        delete item;
}

Geometry* Geometry::Clone() const
{
    Geometry* const copy = new Geometry;
    if (skeleton)
        copy->skeleton = skeleton->Clone();
    if (boundingVolume)
        copy->boundingVolume = boundingVolume->Clone();
    // Leads from a source buffer to its copy, so that sharing survives: three sub-geometries on
    // one buffer get one new RawMeshPtrData between them, not three.
    std::map<const RawMeshPtrData*, RawMeshPtrData*> copiedBuffers;
    for (const auto& entry : subGeometries) {
        const SGGeometry* const source = entry.second;
        SGGeometry* sub = nullptr;
        if (source) {
            sub = new SGGeometry;
            sub->SetKey(source->GetKey());
            sub->baseVertexIndex = source->baseVertexIndex;
            sub->primitiveCount = source->primitiveCount;
            sub->startIndex = source->startIndex;
            // Shared with the source, not copied: the skin has to outlive the copy, and just one
            // of the two may free it.
            sub->skin = source->skin;
            if (source->buffers) {
                RawMeshPtrData*& buffers = copiedBuffers[source->buffers];
                if (!buffers) {
                    DPY::Mesh* mesh = nullptr;
                    if (const DPY::Mesh* const sourceMesh = source->buffers->GetMesh()) {
                        mesh = new DPY::Mesh;
                        mesh->CopyLayoutFrom(*sourceMesh);
                    }
                    buffers = new RawMeshPtrData(mesh);
                }
                sub->buffers = buffers;
            }
        }
        // A null sub-geometry stays a null entry, so positions in the list match the source's.
        copy->subGeometries.emplace_back(entry.first, sub);
    }
    return copy;
}

// Model definitions

namespace {

// Tries the name, then the fallback, then the first entry in map order. With entries A and B,
// fallback B and a request for X, the answer is B. A null value counts as missing in the first two
// steps but is returned as it stands in the third. The text in missing is a log format and needs
// exactly one %s, for the name.
template <class Map>
typename Map::mapped_type LookUp(const Map& map, const SYS::Symbol& name, const SYS::Symbol& fallback,
                                 const char* missing)
{
    const auto found = map.find(name);
    if (found != map.end() && found->second)
        return found->second;
    SYS_LOG_DEBUG(logger, "ModelDef", missing, name.ToCString());
    const auto byDefault = map.find(fallback);
    if (byDefault != map.end() && byDefault->second)
        return byDefault->second;
    return map.empty() ? nullptr : map.begin()->second;
}

} // namespace

const Geometry* ModelDef::GetGeometry(const SYS::Symbol& name, float) const
{
    return LookUp(geometries, name, defaultGeometry, "Geometry not found : '%s'");
}

const Shading* ModelDef::GetShading(const SYS::Symbol& name) const
{
    return LookUp(shadings, name, defaultShading, "Shading not found : '%s'");
}

const AbstractClip* ModelDef::GetClip(const SYS::Symbol& name) const
{
    // LookUp would answer null as well, but would first log a missing clip for a definition that
    // has no clips at all.
    if (clips.empty())
        return nullptr;
    return LookUp(clips, name, defaultClip, "Anim not found : '%s'");
}

void ModelDef::OnUnreferenced()
{
    SYS_LOG_DEBUG(logger, "ModelDef", "ModelDef %s is not referenced anymore", GetKey().ToCString());
    unreferenced();
}

void ModelDef::OnReferencedAgain()
{
    SYS_LOG_DEBUG(logger, "ModelDef", "ModelDef %s is referenced again", GetKey().ToCString());
    referencedAgain();
}

ModelDef::~ModelDef()
{
    SYS_LOG_INFO(logger, "ModelDef", "Deleting ModelDef %s", GetKey().ToCString());
    delete hotPoints;
    hotPoints = nullptr;
    // Geometries of one definition may share skins and buffers too.
    std::set<Skin*> skins;
    std::set<RawMeshPtrData*> buffers;
    for (const auto& entry : geometries)
        if (entry.second)
            for (const auto& sub : entry.second->GetSubGeometries())
                if (sub.second) {
                    if (sub.second->skin)
                        skins.insert(sub.second->skin);
                    if (sub.second->buffers)
                        buffers.insert(sub.second->buffers);
                    // A sub-geometry reached again through another geometry is then passed over,
                    // its skin and buffers being in the sets already.
                    sub.second->skin = nullptr;
                    sub.second->buffers = nullptr;
                }
    for (Skin* const skin : skins)
        delete skin;
    for (RawMeshPtrData* const item : buffers)
        delete item;
    // A file may name one item from several places: each is deleted once.
    std::set<Geometry*> distinctGeometries;
    for (const auto& entry : geometries)
        distinctGeometries.insert(entry.second);
    geometries.clear();
    // Skeletons and sub-geometries are taken out of their geometries before the first one is
    // deleted, because ~Geometry frees both: two geometries on one skeleton would otherwise delete
    // it twice.
    std::set<Skeleton*> skeletons;
    std::set<SGGeometry*> subs;
    for (Geometry* const geometry : distinctGeometries) {
        if (!geometry)
            continue;
        skeletons.insert(geometry->GetSkeleton());
        geometry->SetSkeleton(nullptr);
        for (const auto& entry : geometry->TakeSubGeometries())
            subs.insert(entry.second);
    }
    for (Geometry* const geometry : distinctGeometries)
        delete geometry;
    for (SGGeometry* const sub : subs)
        delete sub;
    for (Skeleton* const skeleton : skeletons)
        delete skeleton;
    std::set<Shading*> distinctShadings;
    for (const auto& entry : shadings)
        distinctShadings.insert(entry.second);
    shadings.clear();
    for (Shading* const shading : distinctShadings)
        delete shading;
    std::set<AbstractClip*> distinctClips;
    // Null entries are left out here, unlike in the sets above: Unload is called on these
    // pointers, while deleting a null one does nothing.
    for (const auto& entry : clips)
        if (entry.second)
            distinctClips.insert(entry.second);
    clips.clear();
    // A composite's child may be a clip of the definition too, or another
    // composite's: each clip is freed once, by the definition or the first
    // composite naming it; clips sharing a clip definition free it once.
    std::set<AbstractClip*> claimed(distinctClips);
    std::set<PostureClipDef*> clipDefinitions;
    std::vector<AbstractClip*> walk(distinctClips.begin(), distinctClips.end());
    // If composites A and B both name clip C, the one taken from the walk first claims C and the
    // other forgets it. A clip is pushed by the composite that claimed it, so the walk ends even
    // where composites name one another.
    while (!walk.empty()) {
        AbstractClip* const clip = walk.back();
        walk.pop_back();
        if (auto* const composite = dynamic_cast<CompositeClip*>(clip)) {
            for (AbstractClip* const child : composite->GetChildren())
                if (child && !claimed.insert(child).second)
                    composite->ForgetChild(child);
            for (AbstractClip* const child : composite->GetChildren())
                if (child)
                    walk.push_back(child);
        } else if (auto* const posture = dynamic_cast<PostureClip*>(clip)) {
            if (posture->GetDefinition() && !clipDefinitions.insert(posture->GetDefinition()).second)
                posture->SetDefinition(nullptr);
        }
    }
    for (AbstractClip* const clip : distinctClips) {
        clip->Unload();
        delete clip;
    }
}

} // namespace MDL
