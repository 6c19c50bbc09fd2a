// Archive forms of the model items, the class table, and the reading and
// writing of model and animation files.
// The archive readers and writers must be known before the exports below.
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/array.hpp>
#include <boost/scoped_ptr.hpp>
#include <boost/serialization/boost_array.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/scoped_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include "library/dev/src/cln/VolumeSerialization.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/MeshSerialization.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/AnimEventLoader.h"
#include "library/dev/src/mdl/BlendedModelDef.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/ItemLoadRecord.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/mdl/Skin.h"
#include "library/dev/src/mdl/ModifierClips.h"
#include "library/dev/src/spm/DataArchiveSerialization.h"
#include "library/dev/src/spm/Mtx4x3Serialization.h"
#include "library/dev/src/spm/QuatSerialization.h"
#include "library/dev/src/spm/TrackSerialization.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SymbolSerialization.h"

// Item classes are stored by name references, never by object identity.
BOOST_CLASS_TRACKING(MDL::ArchiveItem, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::ModelDef, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::Geometry, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::SGGeometry, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::RawMeshPtrData, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::Shading, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::Material, boost::serialization::track_never)
BOOST_CLASS_TRACKING(DPY::ShaderConstants, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::HotPoints, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::Skeleton, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::BoneDef, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::BoneSkel, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::Skin, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::VertexBoneInfluence, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::DataArchive, boost::serialization::track_never)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(MDL::AbstractClip)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(MDL::AbstractPostureClip)
BOOST_CLASS_TRACKING(MDL::AbstractClip, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::AbstractPostureClip, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::PostureClipDef, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::PostureClip, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::CompositeClip, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::BlendedModelDef, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::ShaderConstantsModifier, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::UVShiftClip, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::TriggerClip, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::TriggerElt, boost::serialization::track_never)
BOOST_CLASS_TRACKING(MDL::TriggerVisualEffectElt, boost::serialization::track_never)
BOOST_CLASS_VERSION(MDL::TriggerVisualEffectElt, 1)
BOOST_CLASS_VERSION(MDL::AbstractClip, 1)
BOOST_CLASS_VERSION(MDL::CompositeClip, 1)
BOOST_CLASS_VERSION(MDL::SGGeometry, 1)
BOOST_CLASS_VERSION(MDL::Material, 1)
BOOST_CLASS_VERSION(DPY::ShaderConstants, 1)

namespace {

// Stores the item's key in place of the item, so the object itself has to be written elsewhere, as
// an entry of a DataArchive. LoadReference is the other half: it reads the key back and looks it
// up.
template <class Archive>
void SaveReference(Archive& archive, const char* name, const MDL::ArchiveItem* item)
{
    // A null item is written as the default symbol, which LoadReference turns back into null. The
    // field is present either way, so the reader stays in step.
    const SYS::Symbol key = item ? item->GetKey() : SYS::Symbol();
    archive << boost::serialization::make_nvp(name, key);
}

// The named item as the class expected; null when the name is empty,
// unknown, or of another class.
template <class T, class Archive>
T* LoadReference(Archive& archive, const char* name)
{
    SYS::Symbol key;
    archive >> boost::serialization::make_nvp(name, key);
    if (key == SYS::Symbol())
        return nullptr;
    // The key has been consumed by now, so a failed lookup costs the pointer but not the position
    // in the archive. With no loader current on this thread the result is null even for a good
    // key. The lookup can itself open an animation file, so a read may nest inside this one.
    MDL::DataArchiveLoader* const loader = MDL::DataArchiveLoader::Current();
    return loader ? dynamic_cast<T*>(loader->GetLoadedArchiveItem(key)) : nullptr;
}

// One pointer per thread, so loads running on different threads do not resolve names through each
// other's loader. It is null outside LoadModel and LoadAnimation, which install it through
// CurrentLoaderScope.
thread_local MDL::DataArchiveLoader* readingLoader = nullptr;

// Installs a loader as the one item readers on this thread resolve names
// through.
class CurrentLoaderScope
{
public:
    // The earlier loader is remembered because scopes nest: an animation asked for while a model
    // is being read opens a second scope, and the model's read goes on with the restored loader
    // afterwards.
    explicit CurrentLoaderScope(MDL::DataArchiveLoader* loader) : previous(readingLoader) { readingLoader = loader; }
    ~CurrentLoaderScope() { readingLoader = previous; }
    // Not copyable: a second object would restore the old loader twice, and the later restore
    // could come in the middle of another scope.
    CurrentLoaderScope(const CurrentLoaderScope&) = delete;
    CurrentLoaderScope& operator=(const CurrentLoaderScope&) = delete;

private:
    MDL::DataArchiveLoader* const previous;
};

// The clip takes the player of the animation's event file.
bool ReadAnimationEventFile(const SYS::Uri& path, MDL::AbstractClip& clip)
{
    MDL::AnimEventPlayer* const player = MDL::AnimEventLoader(path.ToString()).Load();
    if (!player)
        return false;
    // The clip owns the player from here on, so nothing in this function frees it.
    clip.SetOwnedEventPlayer(player);
    return true;
}

// One reader shared by the loaders of all threads, changed through SetEventFileReader.
// LoadAnimation tests it first, so a null reader means that event files are passed over.
MDL::DataArchiveLoader::EventFileReader eventFileReader = &ReadAnimationEventFile;

} // namespace

namespace boost {
namespace serialization {

// Constants are written by name, not by their numeric id: the dictionary turns the id into a name
// here, and load turns the name into an id again. A file therefore does not depend on the numbers
// the dictionary gives out.
template <class Archive>
void save(Archive& archive, const DPY::ShaderConstants& constants, const unsigned int /*version*/)
{
    const DPY::DPY_ShaderConstantDictionary* const dictionary = DPY::DPY_ShaderConstantDictionary::GetInstance();
    const uint32_t f4Count = uint32_t(constants.GetConstants().size());
    archive << make_nvp("F4Count", f4Count);
    for (const auto& constant : constants.GetConstants()) {
        const std::string name = dictionary->GetName(constant.first);
        // The four components are copied into a boost::array, the form load reads, so the two must
        // keep the same element type and length.
        const boost::array<float, 4> value = {constant.second[0], constant.second[1], constant.second[2],
                                              constant.second[3]};
        archive << make_nvp("Name", name);
        archive << make_nvp("Value", value);
    }
    // Balances the GetInstance at the top. One acquisition covers the whole loop here, while load
    // acquires and releases once per constant.
    DPY::DPY_ShaderConstantDictionary::ReleaseInstance();
    const uint32_t samplerCount = uint32_t(constants.GetSamplers().size());
    archive << make_nvp("SamplerCount", samplerCount);
    for (const auto& sampler : constants.GetSamplers()) {
        // A sampler without a texture is still written, with an empty name, because SamplerCount
        // has already promised an entry for it.
        const std::string name = sampler.second ? sampler.second->GetName() : std::string();
        archive << make_nvp("Stage", sampler.first);
        archive << make_nvp("Value", name);
    }
}

template <class Archive>
void load(Archive& archive, DPY::ShaderConstants& constants, const unsigned int /*version*/)
{
    uint32_t f4Count = 0;
    archive >> make_nvp("F4Count", f4Count);
    for (uint32_t i = 0; i < f4Count; ++i) {
        std::string name;
        boost::array<float, 4> value = {};
        archive >> make_nvp("Name", name);
        archive >> make_nvp("Value", value);
        // Names become ids again through the dictionary. The GetInstance in this line and the
        // ReleaseInstance in the next form a pair, so keep them together if the loop changes.
        const int32_t id = DPY::DPY_ShaderConstantDictionary::GetInstance()->GetId(name);
        DPY::DPY_ShaderConstantDictionary::ReleaseInstance();
        constants.SetConstant(uint32_t(id), DPY::ShaderValue{value[0], value[1], value[2], value[3]});
    }
    uint32_t samplerCount = 0;
    archive >> make_nvp("SamplerCount", samplerCount);
    for (uint32_t i = 0; i < samplerCount; ++i) {
        uint32_t stage = 0;
        std::string name;
        archive >> make_nvp("Stage", stage);
        archive >> make_nvp("Value", name);
        // Samplers are restored by texture name, not as texture objects. The stage is read before
        // the name, although the call takes them the other way round.
        constants.SetSamplerByName(name, stage);
    }
}

// Sends writing archives to save and reading ones to load. The two functions must handle the same
// fields in the same order, since the reader follows the sequence in which they were written.
template <class Archive>
void serialize(Archive& archive, DPY::ShaderConstants& constants, const unsigned int version)
{
    split_free(archive, constants, version);
}

} // namespace serialization
} // namespace boost

namespace MDL {

// The key is what other items store to refer to this one. DataArchive::load registers an item once
// it is read, so the key is in place by the time the loader files the item under it.
template <class Archive>
void ArchiveItem::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Key", key);
}

// Bones and skeletons

template <class Archive>
void BoneDef::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Name", name);
    archive& boost::serialization::make_nvp("AttachTo", attachTo);
    // One body serves both directions through a copy. When saving, the copy is written and set
    // back unchanged; when loading, the file's matrix overwrites it and SetLocalMatrix puts it
    // into the bone.
    SPM::Mtx4x3 local = GetLocalMatrix();
    archive& boost::serialization::make_nvp("Matrix", local);
    SetLocalMatrix(local);
    Invalidate();
}

template <class Archive>
void BoneSkel::serialize(Archive& archive, unsigned /*version*/)
{
    // base_object, unlike a plain call of the base's serialize, also tells the library how the two
    // classes are related. The base part comes first in the archive and has to stay first.
    archive& boost::serialization::make_nvp("BaseClass", boost::serialization::base_object<BoneDef>(*this));
    archive& boost::serialization::make_nvp("ObjectToBoneMatrix", objectToBone);
    archive& boost::serialization::make_nvp("ParentIndex", parentIndex);
    archive& boost::serialization::make_nvp("ChildrenIndexes", children);
}

template <class Archive>
void Skeleton::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    archive& boost::serialization::make_nvp("Bones", bones);
    archive& boost::serialization::make_nvp("IndexMap", indexMap);
    // Takes a new revision once bones and index map are both in place, so that the number stands
    // for the finished contents. The function is shared, so saving a skeleton renews its revision
    // too.
    revision = NextRevision();
}

template <class Archive>
void HotPoints::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    archive& boost::serialization::make_nvp("hotPoints", hotPoints);
}

// Skins

template <class Archive>
void VertexBoneInfluence::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("BoneWeight", boneWeight);
    archive& boost::serialization::make_nvp("BoneIndex", boneIndex);
}

template <class Archive>
void Skin::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    archive& boost::serialization::make_nvp("VertexBoneInfluence", influences);
}

// Shadings

template <class Archive>
void Material::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("ShaderName", shaderName);
    // A pointer to const, so the constants are stored as a pointer: null is recorded as such, and
    // the reader allocates the object itself. This is the form that version 1 and later expect in
    // load.
    const DPY::ShaderConstants* const stored = constants;
    archive << boost::serialization::make_nvp("Constants", stored);
}

// Reads two layouts of the same field. From version 1 the constants are a plain pointer; version 0
// wrote them inside a scoped_ptr, which adds a layer to the archive, so the type read must match
// the version.
template <class Archive>
void Material::load(Archive& archive, unsigned version)
{
    std::string name;
    archive >> boost::serialization::make_nvp("ShaderName", name);
    SetShaderName(name);
    if (version >= 1) {
        DPY::ShaderConstants* read = nullptr;
        archive >> boost::serialization::make_nvp("Constants", read);
        // The material takes over the object the archive allocated. It may be null, when the
        // material was saved without constants.
        SetShaderConstants(read);
        return;
    }
    boost::scoped_ptr<DPY::ShaderConstants> read;
    archive >> boost::serialization::make_nvp("Constants", read);
    // A scoped_ptr cannot give up its object and deletes it on leaving the function, so the
    // material receives a copy of its own. Passing read.get() would leave it with a dangling
    // pointer.
    SetShaderConstants(read ? new DPY::ShaderConstants(*read) : nullptr);
}

template <class Archive>
void Material::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void Shading::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    archive& boost::serialization::make_nvp("Materials", materials);
    // Runs on loading only, and after the materials have been read, as it works on the materials
    // the shading now holds.
    if (Archive::is_loading::value)
        ConnectMaterials();
}

// Geometry

template <class Archive>
void RawMeshPtrData::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("BaseClass", boost::serialization::base_object<ArchiveItem>(*this));
    if (Archive::is_loading::value) {
        // The mesh is read into a local first, and the old one is deleted only once the read has
        // returned. If the read throws, the object still holds its former mesh rather than a
        // deleted one.
        DPY::Mesh* read = nullptr;
        archive& boost::serialization::make_nvp("Data", read);
        delete mesh;
        mesh = read;
    } else {
        archive& boost::serialization::make_nvp("Data", mesh);
    }
}

template <class Archive>
void SGGeometry::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<const ArchiveItem>(*this));
    const bool hasSkin = skin != nullptr;
    // The flag says whether a Skin field follows. Reader and writer must branch on it alike, or
    // the fields after it are read from the wrong place.
    archive << boost::serialization::make_nvp("HasSkin", hasSkin);
    if (hasSkin)
        SaveReference(archive, "Skin", skin);
    SaveReference(archive, "Buffers", buffers);
    const DPY::Mesh* const mesh = buffers ? buffers->GetMesh() : nullptr;
    // The count is derived from the mesh at saving time and is 0 when the buffers, the mesh or its
    // vertex buffer is missing. load reads it only to step over it.
    const int32_t vertexCount =
        mesh && mesh->GetVertexBuffer() ? int32_t(mesh->GetVertexBuffer()->GetVertexCount()) : 0;
    archive << boost::serialization::make_nvp("VertexCount", vertexCount);
    archive << boost::serialization::make_nvp("BaseVertexIndex", baseVertexIndex);
    archive << boost::serialization::make_nvp("StartIndex", startIndex);
    archive << boost::serialization::make_nvp("PrimitiveCount", primitiveCount);
}

template <class Archive>
void SGGeometry::load(Archive& archive, unsigned version)
{
    archive >> boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    bool hasSkin = false;
    archive >> boost::serialization::make_nvp("HasSkin", hasSkin);
    // The skin and the buffers are looked up while reading, so they must be registered with the
    // loader already. DataArchive::save sees to that by writing items in the order of their type
    // codes.
    if (hasSkin)
        skin = LoadReference<Skin>(archive, "Skin");
    buffers = LoadReference<RawMeshPtrData>(archive, "Buffers");
    // Version 0 ends after the buffers. The draw range keeps the values the object was built with.
    if (version == 0)
        return;
    // Only version 1 carries VertexCount, and the value is dropped. Since save writes the field
    // unconditionally, raising the class version of SGGeometry also means taking it out of save;
    // otherwise load would take the vertex count for BaseVertexIndex.
    if (version == 1) {
        int32_t vertexCount = 0;
        archive >> boost::serialization::make_nvp("VertexCount", vertexCount);
    }
    archive >> boost::serialization::make_nvp("BaseVertexIndex", baseVertexIndex);
    archive >> boost::serialization::make_nvp("StartIndex", startIndex);
    archive >> boost::serialization::make_nvp("PrimitiveCount", primitiveCount);
}

template <class Archive>
void SGGeometry::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void Geometry::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<const ArchiveItem>(*this));
    const bool hasSkeleton = skeleton != nullptr;
    archive << boost::serialization::make_nvp("HasSkeleton", hasSkeleton);
    if (hasSkeleton)
        SaveReference(archive, "Skeleton", skeleton);
    const uint32_t count = uint32_t(subGeometries.size());
    archive << boost::serialization::make_nvp("SGCount", count);
    for (const auto& entry : subGeometries) {
        archive << boost::serialization::make_nvp("SubGeometryName", entry.first);
        SaveReference(archive, "SubGeometry", entry.second);
    }
    // Stored through a pointer to the base class, so the archive records which concrete volume it
    // is, and a null volume survives the round trip.
    const CLN::Volume_ABC* const volume = boundingVolume;
    archive << boost::serialization::make_nvp("BV", volume);
}

template <class Archive>
void Geometry::load(Archive& archive, unsigned /*version*/)
{
    archive >> boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    bool hasSkeleton = false;
    archive >> boost::serialization::make_nvp("HasSkeleton", hasSkeleton);
    if (hasSkeleton)
        skeleton = LoadReference<Skeleton>(archive, "Skeleton");
    uint32_t count = 0;
    archive >> boost::serialization::make_nvp("SGCount", count);
    // The count is the file's word: reserve no more than a sane few ahead.
    subGeometries.reserve(std::min<uint32_t>(count, 256));
    // A sub-geometry that cannot be resolved is kept as a null pointer under its name, unlike in
    // LoadGroup, which drops such entries. Code walking the sub-geometries has to test for null.
    for (uint32_t i = 0; i < count; ++i) {
        SYS::Symbol name;
        archive >> boost::serialization::make_nvp("SubGeometryName", name);
        subGeometries.emplace_back(name, LoadReference<SGGeometry>(archive, "SubGeometry"));
    }
    // The same exchange as for a mesh: read into a local, then delete the old volume and take over
    // the new one. The geometry is the owner.
    CLN::Volume_ABC* volume = nullptr;
    archive >> boost::serialization::make_nvp("BV", volume);
    delete boundingVolume;
    boundingVolume = volume;
}

template <class Archive>
void Geometry::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

namespace {

// Writes a map from names to items as a count followed by pairs. With the prefix "Geometry" the
// fields are GeometryCount, then for each entry Geometry, holding the name in the map, and
// GeometryResource, holding the item's key. The two may differ, so both are stored.
template <class Archive, class Map>
void SaveGroup(Archive& archive, const std::string& prefix, const Map& map)
{
    const uint32_t count = uint32_t(map.size());
    // The name-value pair keeps a bare pointer to its name. The temporary string lives to the end
    // of this statement, by which time the field is written; the resource name is kept in a
    // variable because the loop needs it longer.
    archive << boost::serialization::make_nvp((prefix + "Count").c_str(), count);
    const std::string resource = prefix + "Resource";
    for (const auto& entry : map) {
        archive << boost::serialization::make_nvp(prefix.c_str(), entry.first);
        SaveReference(archive, resource.c_str(), entry.second);
    }
}

// Reads what SaveGroup wrote under the same prefix. Entries are added to what the map already
// holds, and of two entries with one name the later wins.
template <class Archive, class Map>
void LoadGroup(Archive& archive, const std::string& prefix, Map& map)
{
    using Item = typename std::remove_pointer<typename Map::mapped_type>::type;
    uint32_t count = 0;
    archive >> boost::serialization::make_nvp((prefix + "Count").c_str(), count);
    const std::string resource = prefix + "Resource";
    for (uint32_t i = 0; i < count; ++i) {
        SYS::Symbol name;
        archive >> boost::serialization::make_nvp(prefix.c_str(), name);
        // An entry whose item is missing or of another class is left out of the map, though both
        // of its fields have been read. The map can thus end up smaller than the count, and it
        // gains no null pointers here.
        if (Item* const item = LoadReference<Item>(archive, resource.c_str()))
            map[name] = item;
    }
}

} // namespace

// Writes the names of the model's parts, not the parts. The prefixes and the order of the three
// groups must match load exactly, since each group is just a count and its pairs.
template <class Archive>
void ModelDef::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<const ArchiveItem>(*this));
    SaveGroup(archive, "Geometry", geometries);
    SaveGroup(archive, "Shading", shadings);
    SaveGroup(archive, "Animation", clips);
    const bool hasHotPoints = hotPoints != nullptr;
    archive << boost::serialization::make_nvp("HasHotPoints", hasHotPoints);
    if (hasHotPoints)
        SaveReference(archive, "HotPoints", hotPoints);
    // The defaults are stored as names, and reading them looks nothing up. A default can therefore
    // name something that the groups above do not contain.
    archive << boost::serialization::make_nvp("DefaultGeometry", defaultGeometry);
    archive << boost::serialization::make_nvp("DefaultShading", defaultShading);
    archive << boost::serialization::make_nvp("DefaultClip", defaultClip);
}

template <class Archive>
void ModelDef::load(Archive& archive, unsigned /*version*/)
{
    archive >> boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    // The groups resolve their items at once, so these must have been read before the model. An
    // item not yet registered is looked for as an animation file instead, which is how clips kept
    // in files of their own are found.
    LoadGroup(archive, "Geometry", geometries);
    LoadGroup(archive, "Shading", shadings);
    LoadGroup(archive, "Animation", clips);
    bool hasHotPoints = false;
    archive >> boost::serialization::make_nvp("HasHotPoints", hasHotPoints);
    if (hasHotPoints)
        hotPoints = LoadReference<HotPoints>(archive, "HotPoints");
    archive >> boost::serialization::make_nvp("DefaultGeometry", defaultGeometry);
    archive >> boost::serialization::make_nvp("DefaultShading", defaultShading);
    archive >> boost::serialization::make_nvp("DefaultClip", defaultClip);
}

template <class Archive>
void ModelDef::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

// Clips

} // namespace MDL

namespace boost {
namespace serialization {

// Writes the events as one flat list: type number, time, then the fields of that kind. The fields
// are chosen by class here but by the type number in load, so an event's GetEventType has to agree
// with its class.
template <class Archive>
void save(Archive& archive, const MDL::AnimEventPlayer& player, const unsigned int /*version*/)
{
    const uint32_t count = uint32_t(player.GetEvents().size());
    archive << make_nvp("EventCount", count);
    for (const MDL::AnimEvent* const event : player.GetEvents()) {
        const int32_t type = event->GetEventType();
        const float time = event->GetTime();
        archive << make_nvp("EventType", type);
        archive << make_nvp("TimeInS", time);
        if (const auto* const effect = dynamic_cast<const MDL::PlayEffectEvent*>(event)) {
            archive << make_nvp("EffectName", effect->effectName);
            archive << make_nvp("HotPointName", effect->hotPointName);
            archive << make_nvp("AttachToHotPoint", effect->attachToHotPoint);
            archive << make_nvp("IsInWorldSpace", effect->inWorldSpace);
        } else if (const auto* const sound = dynamic_cast<const MDL::PlaySoundEvent*>(event)) {
            archive << make_nvp("SoundName", sound->soundName);
        } else if (const auto* const custom = dynamic_cast<const MDL::CustomEvent*>(event)) {
            const SYS::Symbol key = custom->GetCustomKey();
            archive << make_nvp("CustomKey", key);
        }
    }
}

// Rebuilds the events in their written order and hands them to the player one by one. Events that
// were added before a failed read remain in the player, to be freed with it.
template <class Archive>
void load(Archive& archive, MDL::AnimEventPlayer& player, const unsigned int /*version*/)
{
    uint32_t count = 0;
    archive >> make_nvp("EventCount", count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        archive >> make_nvp("EventType", type);
        // Held until the player takes it: a read that throws half-way frees it.
        std::unique_ptr<MDL::AnimEvent> event;
        float time = -1.0f;
        // Nothing follows a kind the player cannot play.
        if (type == MDL::AnimEvent::eEffect) {
            auto* const effect = new MDL::PlayEffectEvent;
            // The holder takes the event at once; the typed pointer beside it is just a view for
            // filling in the fields. Setting the holder after the reads would leak the event if
            // one of them threw.
            event.reset(effect);
            archive >> make_nvp("TimeInS", time);
            archive >> make_nvp("EffectName", effect->effectName);
            archive >> make_nvp("HotPointName", effect->hotPointName);
            archive >> make_nvp("AttachToHotPoint", effect->attachToHotPoint);
            archive >> make_nvp("IsInWorldSpace", effect->inWorldSpace);
        } else if (type == MDL::AnimEvent::eSound) {
            auto* const sound = new MDL::PlaySoundEvent;
            event.reset(sound);
            archive >> make_nvp("TimeInS", time);
            archive >> make_nvp("SoundName", sound->soundName);
        } else if (type == MDL::AnimEvent::eCustom) {
            auto* const custom = new MDL::CustomEvent;
            event.reset(custom);
            // The key is stored as a symbol but set as a string, so it passes through a local
            // symbol on the way.
            SYS::Symbol key;
            archive >> make_nvp("TimeInS", time);
            archive >> make_nvp("CustomKey", key);
            custom->SetCustomKey(key.ToString());
        }
        // Still null when the type matched none of the three kinds; the loop then goes on with the
        // next entry. For a count of 3 with one such entry, the player gets two events.
        if (event) {
            event->SetTime(time);
            // release gives the event to the player, which owns it from then on. The time is set
            // beforehand, so the player sees a complete event.
            player.AddEvent(event.release());
        }
    }
}

template <class Archive>
void serialize(Archive& archive, MDL::AnimEventPlayer& player, const unsigned int version)
{
    split_free(archive, player, version);
}

} // namespace serialization
} // namespace boost

namespace MDL {

// The event player is optional, and a flag tells the reader whether one follows. It is stored as a
// pointer, so loading allocates a fresh one.
template <class Archive>
void AbstractClip::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<const ArchiveItem>(*this));
    // A player without events counts as no player. A clip saved with an empty one comes back with
    // nothing read for it.
    const bool hasEventPlayer = eventPlayer && !eventPlayer->GetEvents().empty();
    archive << boost::serialization::make_nvp("HasEventPlayer", hasEventPlayer);
    if (hasEventPlayer) {
        const AnimEventPlayer* const stored = eventPlayer;
        archive << boost::serialization::make_nvp("EventPlayer", stored);
    }
}

template <class Archive>
void AbstractClip::load(Archive& archive, unsigned version)
{
    archive >> boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    // Version 0 has no event fields at all, not even the flag. The version is that of
    // AbstractClip, counted apart from those of the classes derived from it, which go on to read
    // their own fields after this return.
    if (version < 1)
        return;
    bool hasEventPlayer = false;
    archive >> boost::serialization::make_nvp("HasEventPlayer", hasEventPlayer);
    if (!hasEventPlayer)
        return;
    AnimEventPlayer* read = nullptr;
    archive >> boost::serialization::make_nvp("EventPlayer", read);
    // The clip owns the player read here. If LoadAnimation then finds an event file beside the
    // animation, the player from that file is set after this one and so takes its place.
    SetOwnedEventPlayer(read);
}

template <class Archive>
void AbstractClip::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void AbstractPostureClip::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("AbstractClip", boost::serialization::base_object<AbstractClip>(*this));
}

// Holds the tracks and timing that a PostureClip refers to by key. It is an item in its own right,
// not a clip, so several clips can share one definition.
template <class Archive>
void PostureClipDef::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("ArchiveItem", boost::serialization::base_object<ArchiveItem>(*this));
    archive& boost::serialization::make_nvp("Tracks", tracks);
    // A new revision follows every pass over the tracks, so that a number noted earlier no longer
    // matches. Like the skeleton's, it also changes on saving, because one function serves both
    // directions.
    tracksRevision = NextTracksRevision();
    archive& boost::serialization::make_nvp("TimeToSwitch", timeToSwitch);
    archive& boost::serialization::make_nvp("Duration", duration);
    archive& boost::serialization::make_nvp("IsLoop", isLoop);
    archive& boost::serialization::make_nvp("CanSync", canSync);
    // Not in the file but derived from the loop flag: a looping clip does not stop at its end, any
    // other does. It has to follow the read of isLoop, or it would reflect the old value.
    stopsAtEnd = !isLoop;
}

template <class Archive>
void PostureClip::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("AbstractPostureClip",
                                              boost::serialization::base_object<const AbstractPostureClip>(*this));
    SaveReference(archive, "Definition", definition);
}

template <class Archive>
void PostureClip::load(Archive& archive, unsigned /*version*/)
{
    archive >> boost::serialization::make_nvp("AbstractPostureClip",
                                              boost::serialization::base_object<AbstractPostureClip>(*this));
    // The definition is found by name during the read, so it must come earlier in the file or be
    // loadable as an animation. It stays null if neither holds.
    definition = LoadReference<PostureClipDef>(archive, "Definition");
}

template <class Archive>
void PostureClip::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void CompositeClip::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("AbstractClip", boost::serialization::base_object<const AbstractClip>(*this));
    const uint32_t count = uint32_t(children.size());
    archive << boost::serialization::make_nvp("NbrChildren", count);
    // Children are written as references in their order. They are clips with keys of their own and
    // can be kept in other files.
    for (const AbstractClip* const child : children)
        SaveReference(archive, "SubTrack", child);
    archive << boost::serialization::make_nvp("PostureClipIndex", postureChildIndex);
}

template <class Archive>
void CompositeClip::load(Archive& archive, unsigned version)
{
    archive >> boost::serialization::make_nvp("AbstractClip", boost::serialization::base_object<AbstractClip>(*this));
    uint32_t count = 0;
    archive >> boost::serialization::make_nvp("NbrChildren", count);
    // The count is the file's word: reserve no more than a sane few ahead.
    children.reserve(std::min<uint32_t>(count, 256));
    // A child that cannot be resolved keeps its place as null. Dropping it would shift the
    // children behind it away from the positions they had when the clip was saved, so users of the
    // list must expect nulls.
    for (uint32_t i = 0; i < count; ++i)
        children.push_back(LoadReference<AbstractClip>(archive, "SubTrack"));
    archive >> boost::serialization::make_nvp("PostureClipIndex", postureChildIndex);
    // Version 0 ends with one more index. It is read and dropped, because leaving it would make
    // the next item start in the wrong place.
    if (version == 0) {
        int32_t pivotDisplacement = 0;
        archive >> boost::serialization::make_nvp("PivotDisplacementClipIndex", pivotDisplacement);
    }
}

template <class Archive>
void CompositeClip::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

// Stored as a full model definition plus two names. The names are kept as they are; reading does
// not look up the models behind them.
template <class Archive>
void BlendedModelDef::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Parent", boost::serialization::base_object<ModelDef>(*this));
    archive& boost::serialization::make_nvp("Source", sourceName);
    archive& boost::serialization::make_nvp("Destination", destinationName);
}

template <class Archive>
void ShaderConstantsModifier::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Parent", boost::serialization::base_object<AbstractClip>(*this));
    archive& boost::serialization::make_nvp("AssociatedMaterial", associatedMaterial);
}

template <class Archive>
void UVShiftClip::save(Archive& archive, unsigned /*version*/) const
{
    // The track is saved through a base pointer, so the archive must know the concrete classes
    // before meeting it. Class numbers follow the order of registration: load has to register the
    // same types in the same order, and a new track type belongs at the end of both lists.
    archive.template register_type<SPM::TrackLinear<SPM::V2d>>();
    archive.template register_type<SPM::TrackStep<SPM::V2d>>();
    archive << boost::serialization::make_nvp("Parent",
                                              boost::serialization::base_object<const ShaderConstantsModifier>(*this));
    const Track* const stored = track;
    archive << boost::serialization::make_nvp("Track", stored);
    archive << boost::serialization::make_nvp("IsLoop", isLoop);
}

template <class Archive>
void UVShiftClip::load(Archive& archive, unsigned /*version*/)
{
    archive.template register_type<SPM::TrackLinear<SPM::V2d>>();
    archive.template register_type<SPM::TrackStep<SPM::V2d>>();
    archive >> boost::serialization::make_nvp("Parent", boost::serialization::base_object<ShaderConstantsModifier>(*this));
    // The concrete track class is chosen by what the archive recorded. The clip becomes the owner
    // of the track, which may be null.
    Track* read = nullptr;
    archive >> boost::serialization::make_nvp("Track", read);
    SetOwnedTrack(read);
    archive >> boost::serialization::make_nvp("IsLoop", isLoop);
}

template <class Archive>
void UVShiftClip::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void TriggerElt::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Delay", delay);
}

template <class Archive>
void TriggerVisualEffectElt::serialize(Archive& archive, unsigned version)
{
    archive& boost::serialization::make_nvp("Parent", boost::serialization::base_object<TriggerElt>(*this));
    archive& boost::serialization::make_nvp("FX", effect);
    archive& boost::serialization::make_nvp("HookName", hookName);
    // Older files have no matrix, and the element then keeps the one it was built with. Saving
    // runs with the current class version, 1, so the matrix is written.
    if (version >= 1)
        archive& boost::serialization::make_nvp("Matrix", matrix);
}

template <class Archive>
void TriggerClip::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Parent", boost::serialization::base_object<AbstractClip>(*this));
    archive& boost::serialization::make_nvp("Triggers", triggers);
    archive& boost::serialization::make_nvp("Duration", duration);
    archive& boost::serialization::make_nvp("IsLoop", isLoop);
    // Derived from the loop flag as in PostureClipDef, and for the same reason placed after it has
    // been read.
    stopsAtEnd = !isLoop;
}

// The top level

template <class Archive>
void DataArchive::save(Archive& archive, unsigned /*version*/) const
{
    // Items before the items naming them: readers resolve names at once.
    std::vector<ArchiveItem*> ordered(items.begin(), items.end());
    // A lower type code is written earlier, so the code of a class must be higher than those of
    // the classes it refers to; keep this in mind when adding an item class. The sort is stable,
    // so items of one type stay in the order of the set and the output is repeatable.
    std::stable_sort(ordered.begin(), ordered.end(), [](const ArchiveItem* left, const ArchiveItem* right) {
        return left->GetTypeCode() < right->GetTypeCode();
    });
    const uint32_t count = uint32_t(ordered.size());
    archive << boost::serialization::make_nvp("count", count);
    // Written through the base pointer, so the archive records each item's class under its
    // exported name and the reader can build the right one.
    for (const ArchiveItem* item : ordered)
        archive << boost::serialization::make_nvp("item", item);
}

// Reads the items one by one and makes each findable before the next is read. That is what lets
// LoadReference resolve names within the same file.
template <class Archive>
void DataArchive::load(Archive& archive, unsigned /*version*/)
{
    uint32_t count = 0;
    archive >> boost::serialization::make_nvp("count", count);
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveItem* item = nullptr;
        archive >> boost::serialization::make_nvp("item", item);
        // A null entry still uses up its turn in the count; it is skipped and the read continues.
        if (!item)
            continue;
        Insert(item);
        // Without a current loader the items are still collected in this archive, but references
        // between them come back null, since LoadReference needs the loader too.
        if (DataArchiveLoader* const loader = DataArchiveLoader::Current())
            loader->RegisterLoadedArchiveItem(item);
    }
}

template <class Archive>
void DataArchive::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

namespace {

// The vertices (or indices) a draw of that many primitives reads; 0 for a
// type nothing draws.
uint64_t SubGeometryElements(uint32_t type, uint64_t count)
{
    // Types above 8 are folded onto the lower ones, so 12 counts as 4. Ten primitives of type 4
    // read 30 elements, ten of type 5 read 12. The count is 64 bits wide so that tripling a large
    // 32-bit one does not wrap around.
    switch (type > 8 ? type - 8 : type) {
    case 1: return count;
    case 2: return count * 2;
    case 3: return count + 1;
    case 4: return count * 3;
    case 5:
    case 6: return count + 2;
    default: return 0;
    }
}

// Why drawing the sub-geometry would read outside its buffers, or null.
const char* SubGeometryRangeFault(const SGGeometry& sub)
{
    DPY::Mesh* const mesh = sub.buffers ? sub.buffers->GetMesh() : nullptr;
    DPY::AbstractVertexBuffer* const vertices = mesh ? mesh->GetVertexBuffer() : nullptr;
    if (!vertices)
        return nullptr; // drawn as nothing, with its own message
    // Tested before the casts below: a negative number made unsigned would turn into a huge one,
    // and the sums could wrap round to something that looks valid.
    if (sub.primitiveCount < 0 || sub.startIndex < 0 || sub.baseVertexIndex < 0)
        return "has a negative start or count";
    const uint64_t elements = SubGeometryElements(uint32_t(mesh->GetPrimitiveType()), uint64_t(sub.primitiveCount));
    // Nothing is drawn for such a type, so no range can be exceeded.
    if (elements == 0)
        return nullptr;
    const uint64_t vertexCount = vertices->GetVertexCount();
    DPY::AbstractIndexBuffer* const indices = mesh->GetIndexBuffer();
    // Without indices the vertices are read in a row from the base. Base 10 with 30 elements needs
    // 40 vertices: 40 pass, 39 are refused. The start index plays no part in this case.
    if (!indices)
        return uint64_t(sub.baseVertexIndex) + elements > vertexCount ? "reaches past its vertex buffer" : nullptr;
    // Checked before the lock, so that the range asked for lies within the buffer. Start 6 with 30
    // elements needs at least 36 indices.
    if (uint64_t(sub.startIndex) + elements > indices->GetIndexCount())
        return "reaches past its index buffer";
    // Locks just the indices this sub-geometry draws: the count comes first, then the start. The
    // loop below therefore counts from 0 and not from startIndex.
    const uint16_t* const values =
        indices->Lock(DPY::LockFlags::kReadOnly, uint32_t(elements), uint32_t(sub.startIndex));
    if (!values)
        return "has indices that cannot be read";
    uint32_t highest = 0;
    for (uint64_t i = 0; i < elements; ++i)
        highest = std::max<uint32_t>(highest, values[i]);
    // Released before the verdict, so both ways out below leave the buffer unlocked.
    indices->Unlock();
    // The highest index is a position, not a count, hence the test for equality as well. With base
    // 100 and highest index 49 the last vertex read is 149, which needs 150 vertices.
    if (uint64_t(sub.baseVertexIndex) + highest >= vertexCount)
        return "has an index past its vertex buffer";
    return nullptr;
}

// A sub-geometry that would be drawn out of bounds (a downloaded file's
// mistake) is refused: it draws nothing.
void RefuseSubGeometriesOutOfRange(const std::vector<ArchiveItem*>& items, const SYS::Uri& path)
{
    // Goes through the items this read built, picking out the geometries. The sub-geometries are
    // reached through them because the message names both.
    for (ArchiveItem* const item : items) {
        const Geometry* const geometry = dynamic_cast<const Geometry*>(item);
        if (!geometry)
            continue;
        for (const auto& entry : geometry->GetSubGeometries()) {
            SGGeometry* const sub = entry.second;
            // Null entries, left by references that did not resolve, are passed over. So is a
            // count of 0, which draws nothing; a sub-geometry refused once is therefore not
            // reported again when a second geometry names it.
            const char* const fault = sub && sub->primitiveCount != 0 ? SubGeometryRangeFault(*sub) : nullptr;
            if (!fault)
                continue;
            SYS_LOG_ERROR(MDL::logger, "DataArchive", "Archive %s: sub-geometry %s of %s %s: it is not drawn",
                          path.CStr(), entry.first.ToCString(), geometry->GetKey().ToCString(), fault);
            // Zero primitives is the whole refusal: the object stays in place and the rest of the
            // archive remains usable. As sub-geometries are shared by pointer, it holds for every
            // geometry that names this one.
            sub->primitiveCount = 0;
        }
    }
}

} // namespace

// Reads a file into this archive as a unit: either the items are kept, or those the read built are
// taken out again and deleted. The result tells which.
bool DataArchive::LoadArchive(const SYS::Uri& path)
{
    SYS_LOG_DEBUG(MDL::logger, "DataArchive", "Loading archive %s", path.CStr());
    bool loaded = false;
    {
        // Opened before the reader so that it is the current record while items are built. If this
        // read was started from within another, the record links itself to the outer one.
        ItemLoadRecord record;
        {
            // The inner block ends the reader before the items are judged or deleted.
            SYS::IArchive reader(path.ToString());
            loaded = SPM::DataArchiveFrontEnd::Load(reader, *this);
        }
        if (loaded) {
            // Must come before Accept, which empties the list of items the check walks.
            RefuseSubGeometriesOutOfRange(record.GetItems(), path);
            record.Accept();
        }
        else
            record.Refuse(*this);
    }
    SYS_LOG_DEBUG(MDL::logger, "DataArchive", "Loading archive %s: %s", path.CStr(), loaded ? "success" : "failed");
    return loaded;
}

// The compression flag counts for the binary form only; with xml set it is ignored.
bool DataArchive::SaveArchive(const std::string& path, bool xml, bool compressed) const
{
    SYS::ArchiveWriter writer(path);
    writer.SetXml(xml);
    if (!xml)
        writer.SetCompressed(compressed);
    return writer.Save(*this, "Datas");
}

ArchiveItem* DataArchive::Find(const SYS::Symbol& name) const
{
    // The set is ordered by key, so a bare item carrying just the key is enough to search with. It
    // follows that the key of an item must not change while the item is in the set.
    ArchiveItem probe;
    probe.SetKey(name);
    const auto found = items.find(&probe);
    return found == items.end() ? nullptr : *found;
}

void DataArchive::Replace(ArchiveItem* item)
{
    // A set refuses an insertion when an equal key is present, so without this removal the old
    // item would stay and the new one be lost. The replaced item is dropped from the set, not
    // deleted.
    Remove(item->GetKey());
    items.insert(item);
}

void DataArchive::Remove(const SYS::Symbol& name)
{
    ArchiveItem probe;
    probe.SetKey(name);
    items.erase(&probe);
}

// What one read built

namespace {
// The innermost open record of this thread. The records form a chain through their parent
// pointers, one link per nested read.
thread_local ItemLoadRecord* currentRecord = nullptr;
}

ItemLoadRecord::ItemLoadRecord() : parent(currentRecord)
{
    currentRecord = this;
}

ItemLoadRecord::~ItemLoadRecord()
{
    // Puts the outer record back. This relies on records ending in the reverse order of their
    // creation, which local variables guarantee; do not keep one on the heap beyond its scope.
    currentRecord = parent;
}

// Adds a new item to the innermost read. Outside a read there is no record and the call does
// nothing.
void ItemLoadRecord::Note(ArchiveItem* item)
{
    if (currentRecord)
        currentRecord->items.push_back(item);
}

// Tells whether a record, this one or one further out, holds the object. The outer ones count
// because an item of the enclosing read is just as much in someone's keeping. The cast to void
// yields the address of the complete object, which can differ from that of its ArchiveItem part.
bool ItemLoadRecord::Keeps(const void* object) const
{
    // The reader hands over the object as its most derived type.
    for (const ItemLoadRecord* record = this; record; record = record->parent)
        for (const ArchiveItem* const item : record->items)
            if (dynamic_cast<const void*>(item) == object)
                return true;
    return false;
}

// Takes the item out of the whole chain, not just the innermost record, since it may have been
// built by an outer read. A pointer left behind would be deleted once more if that read were
// refused.
void ItemLoadRecord::Forget(const ArchiveItem* item)
{
    for (ItemLoadRecord* record = currentRecord; record; record = record->parent)
        record->items.erase(std::remove(record->items.begin(), record->items.end(), item), record->items.end());
}

// Passes the items on to whoever answers for them next. In a nested read that is the outer record:
// with 5 items of its own and 3 from an animation it then holds 8, and they share its fate. In the
// outermost read the loader keeps them.
void ItemLoadRecord::Accept()
{
    if (parent)
        parent->items.insert(parent->items.end(), items.begin(), items.end());
    else if (DataArchiveLoader* const loader = DataArchiveLoader::Current())
        loader->KeepBuiltItems(items);
    items.clear();
}

// Undoes a failed read in three passes: make the items unfindable, cut their references, delete
// them. The order matters because the items point at one another.
void ItemLoadRecord::Refuse(DataArchive& archive)
{
    std::vector<ArchiveItem*> built;
    // The list moves to a local first, so the record is empty while items are being taken apart
    // and changes to its list cannot disturb the loops.
    built.swap(items);
    DataArchiveLoader* const loader = DataArchiveLoader::Current();
    for (ArchiveItem* const item : built) {
        // Compared by pointer, because a different item with the same key may occupy the place;
        // that one does not belong to this read and stays.
        if (archive.Find(item->GetKey()) == item)
            archive.Remove(item->GetKey());
        if (loader)
            loader->ForgetItem(item);
    }
    // Done for the whole list before the first delete, so that an item does not still refer to one
    // that has just been destroyed.
    for (ArchiveItem* const item : built)
        item->DropReferences();
    for (ArchiveItem* const item : built)
        delete item;
}

// The loader

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    // A dot counts as the start of an extension only if it comes after the last slash of either
    // kind. "bin/walk.ani" with "ane" gives "bin/walk.ane", and "a.b/walk" becomes "a.b/walk.ane"
    // with its directory left whole.
    const std::string::size_type slash = path.find_last_of("/\\");
    const std::string::size_type dot = path.find_last_of('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot)
                                 : path;
    // The extension may be given with or without its dot. An empty one leaves a trailing dot:
    // "bin/walk.ani" becomes "bin/walk.".
    return stem + (extension.empty() || extension[0] != '.' ? "." : "") + extension;
}

DataArchiveLoader::~DataArchiveLoader()
{
    // The registry holds plain pointers to items it does not own, so it is emptied first, before
    // the archive is cleared.
    registry.clear();
    searchDirectories.clear();
    archive.Clear();
}

// Searches the registry by pointer rather than by key, so that each name leading to this item is
// removed and another item under the same key is left alone. The item itself is not deleted here.
void DataArchiveLoader::ForgetItem(const ArchiveItem* item)
{
    for (auto entry = registry.begin(); entry != registry.end();)
        entry = entry->second == item ? registry.erase(entry) : std::next(entry);
    if (archive.Find(item->GetKey()) == item)
        archive.Remove(item->GetKey());
}

DataArchiveLoader* DataArchiveLoader::Current()
{
    // Null unless a LoadModel or LoadAnimation is under way on this thread.
    return readingLoader;
}

// Returns null both for a missing file and for one that cannot be read; in the second case the
// half-filled player is freed on return. The caller owns a player that is returned.
AnimEventPlayer* AnimEventLoader::Load() const
{
    if (!SYS::MultiFileSystem::Instance().Exists(path))
        return nullptr;
    std::unique_ptr<AnimEventPlayer> player(new AnimEventPlayer);
    SYS::IArchive reader(path);
    if (!reader.Load(*player, "EventPlayer"))
        return nullptr;
    return player.release();
}

bool AnimEventLoader::Save(const AnimEventPlayer& player, bool xml, bool compressed) const
{
    SYS::ArchiveWriter writer(path);
    writer.SetXml(xml);
    if (!xml)
        writer.SetCompressed(compressed);
    // The root name has to be the one Load asks for.
    return writer.Save(player, "EventPlayer");
}

void DataArchiveLoader::SetEventFileReader(EventFileReader reader)
{
    eventFileReader = reader;
}

// Tries the search directories in order and returns the first model found. A file that cannot be
// read, or that lacks a model under this name, does not end the search.
ModelDef* DataArchiveLoader::LoadModel(const SYS::Symbol& name)
{
    // While this is in place, the references inside the file resolve through this loader and its
    // registry.
    const CurrentLoaderScope scope(this);
    const std::string relative = "bin/" + name.ToString() + ".mdx";
    bool found = false;
    for (const SYS::Uri& directory : searchDirectories) {
        const SYS::Uri path = SYS::Uri::Combine(directory, relative);
        if (!SYS::MultiFileSystem::Instance().Exists(path.ToString()))
            continue;
        // Set on mere existence, so the path message below is reserved for the case where no
        // directory had the file. One that exists but fails to load returns null without that
        // message.
        found = true;
        SYS_LOG_DEBUG(MDL::loadingLogger, "DataArchiveLoader", "Start loading ModelDef %s", path.CStr());
        if (!archive.LoadArchive(path))
            continue;
        // The key inside the file must equal the name asked for, and the item must be a ModelDef;
        // the file name alone is not enough.
        if (ModelDef* const model = dynamic_cast<ModelDef*>(archive.Find(name)))
            return model;
    }
    if (!found) {
        SYS_LOG_ERROR(MDL::loadingLogger, "DataArchiveLoader", "No valid path found for ModelDef %s", name.ToCString());
        // The working directory is logged because relative search directories depend on it. getcwd
        // returns null when it fails, and the message then shows an empty path.
        char buffer[4096];
        const char* const current = getcwd(buffer, sizeof buffer);
        SYS_LOG_ERROR(MDL::logger, "DataArchiveLoader", "Current path is %s", current ? current : "");
    }
    return nullptr;
}

ArchiveItem* DataArchiveLoader::LoadAnimation(const SYS::Symbol& name)
{
    // A file naming itself (directly or through others) would read itself
    // until the stack runs out: the read in progress fails instead.
    if (animationsInProgress.count(name))
        throw std::runtime_error("Animation " + name.ToString() + " refers to itself");
    const CurrentLoaderScope scope(this);
    const std::string relative = "bin/" + name.ToString() + ".ani";
    for (const SYS::Uri& directory : searchDirectories) {
        const SYS::Uri path = SYS::Uri::Combine(directory, relative);
        if (!SYS::MultiFileSystem::Instance().Exists(path.ToString()))
            continue;
        SYS_LOG_DEBUG(MDL::loadingLogger, "DataArchiveLoader", "Start loading Animation %s", path.CStr());
        // The file is read into an archive of its own, not straight into the loader's, so its
        // contents can be moved over one by one with Replace, overriding items of the same name.
        DataArchive loaded;
        // Marks the name just for the duration of the read, where references are resolved. If a
        // names b and b names a, the lookup of a inside b comes back here with a still marked and
        // is refused; once the read is over, the name can be loaded again.
        animationsInProgress.insert(name);
        const bool success = loaded.LoadArchive(path);
        animationsInProgress.erase(name);
        if (!success)
            continue;
        for (ArchiveItem* const item : loaded.GetItems())
            archive.Replace(item);
        // The items have been taken over by now, whatever this finds. If none bears the requested
        // name, the next directory is tried.
        ArchiveItem* const item = loaded.Find(name);
        if (!item)
            continue;
        // Events lie beside the animation under the same name: for "bin/walk.ani" this is
        // "bin/walk.ane". The file is optional, and the one looked for belongs to the directory
        // the animation came from.
        const SYS::Uri events(ReplaceExtension(path.ToString(), "ane"));
        if (SYS::MultiFileSystem::Instance().Exists(events.ToString())) {
            SYS_LOG_DEBUG(MDL::loadingLogger, "DataArchiveLoader", "Start loading AnimEvents %s", events.CStr());
            AbstractClip* const clip = dynamic_cast<AbstractClip*>(item);
            // A broken event file is logged and the animation is returned without its events. An
            // item that is not a clip, such as a PostureClipDef, takes no events, and the file is
            // then not read.
            if (eventFileReader && clip && !eventFileReader(events, *clip))
                SYS_LOG_ERROR(MDL::logger, "DataArchiveLoader", "Unable to load AnimEvent from path %s (broken archive)",
                              events.CStr());
        }
        return item;
    }
    SYS_LOG_ERROR(MDL::loadingLogger, "DataArchiveLoader", "No valid path found for Animation %s", name.ToCString());
    return nullptr;
}

void DataArchiveLoader::RegisterLoadedArchiveItem(ArchiveItem* item)
{
    SYS_LOG_DEBUG(MDL::loadingLogger, "DataArchiveLoader", "Registering loaded ArchiveItem %s (type = %s)",
                  item->GetKey().ToCString(), item->GetTypeName());
    // Assignment rather than insertion: an item read later under the same name takes the place of
    // the earlier one for later lookups. Pointers resolved before keep the item they had.
    registry[item->GetKey()] = item;
}

// Answers from the registry, or else tries to read an animation of that name. A miss is not
// remembered, so asking again for an unknown name searches the directories again.
ArchiveItem* DataArchiveLoader::GetLoadedArchiveItem(const SYS::Symbol& name)
{
    SYS_LOG_DEBUG(MDL::loadingLogger, "DataArchiveLoader", "Requesting loaded ArchiveItem %s", name.ToCString());
    const auto found = registry.find(name);
    if (found != registry.end())
        return found->second;
    SYS_LOG_DEBUG(MDL::loadingLogger, "DataArchiveLoader", "ArchiveItem %s not found, trying to load it as animation",
                  name.ToCString());
    // Can start a whole nested read in the middle of the current one, and throws when the name is
    // already being read further up.
    return LoadAnimation(name);
}

} // namespace MDL

// The strings are the class names written into files, and they need not match the C++ names:
// RawMeshPtrData is stored as "Buffers", ModelDef as "Model". Classes may be renamed freely, but
// changing a string makes existing files unreadable. A new class stored through a base pointer
// needs an entry here or a register_type call.
BOOST_CLASS_EXPORT_GUID(MDL::ArchiveItem, "ArchiveItem")
BOOST_CLASS_EXPORT_GUID(MDL::ModelDef, "Model")
BOOST_CLASS_EXPORT_GUID(MDL::Geometry, "Geometry")
BOOST_CLASS_EXPORT_GUID(MDL::SGGeometry, "SGGeometry")
BOOST_CLASS_EXPORT_GUID(MDL::RawMeshPtrData, "Buffers")
BOOST_CLASS_EXPORT_GUID(DPY::StoredVertexBuffer, "VertexBuffer")
BOOST_CLASS_EXPORT_GUID(DPY::StoredIndexBuffer, "IndexBuffer")
BOOST_CLASS_EXPORT_GUID(DPY::Mesh, "DPY::Mesh")
BOOST_CLASS_EXPORT_GUID(MDL::Shading, "Shading")
BOOST_CLASS_EXPORT_GUID(DPY::ShaderConstants, "Constants")
BOOST_CLASS_EXPORT_GUID(MDL::HotPoints, "HotPoints")
BOOST_CLASS_EXPORT_GUID(MDL::Skeleton, "Skeleton")
BOOST_CLASS_EXPORT_GUID(MDL::Skin, "Skin")
BOOST_CLASS_EXPORT_GUID(MDL::AbstractClip, "AbstractClip")
BOOST_CLASS_EXPORT_GUID(MDL::AbstractPostureClip, "AbstractPostureClip")
BOOST_CLASS_EXPORT_GUID(MDL::PostureClipDef, "PostureClipDef")
BOOST_CLASS_EXPORT_GUID(MDL::PostureClip, "PostureClip")
BOOST_CLASS_EXPORT_GUID(MDL::CompositeClip, "CompositeClip")
BOOST_CLASS_EXPORT_GUID(MDL::BlendedModelDef, "BlendedModel")
BOOST_CLASS_EXPORT_GUID(MDL::ShaderConstantsModifier, "ShaderConstantsModifier")
BOOST_CLASS_EXPORT_GUID(MDL::UVShiftClip, "UVShiftClip")
BOOST_CLASS_EXPORT_GUID(MDL::TriggerClip, "TriggerClip")
BOOST_CLASS_EXPORT_GUID(MDL::TriggerElt, "TriggerElt")
BOOST_CLASS_EXPORT_GUID(MDL::TriggerVisualEffectElt, "TriggerVFX")
