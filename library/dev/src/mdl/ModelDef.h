/*
 * Describes a model as data that many model instances can share. A ModelDef maps names to
 * geometries, shadings and clips. A Geometry lists named sub-geometries, and each of those is an
 * index range pointing at a skin and a buffers item that other ranges may use too. Ownership is
 * held through raw pointers, so the setters and containers here free nothing when a pointer is
 * replaced or removed. ModelDef also carries two signals through which ModelDefCache follows
 * whether a definition is still in use.
 */
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/sys/ReferenceCounted.h"
#include "library/dev/src/sys/Symbol.h"

namespace CLN {
class Volume_ABC;
}
namespace DPY {
class Mesh;
}

namespace MDL {

class AbstractClip;
class HotPoints;
class Shading;
class Skeleton;
class Skin;

// Its address is the template argument of ModelDef's ReferenceCounted base. Without extern, a
// const pointer at namespace scope would have internal linkage, and each source file would see a
// different base type.
extern const char* const modelDefDebugKey;

// Owns one mesh.
class RawMeshPtrData : public ArchiveItem
{
public:
    // The type codes in this header are distinct (1, 3, 5 and 50); each default constructor passes
    // its own to ArchiveItem.
    static const uint32_t kTypeCode = 1;

    RawMeshPtrData() : ArchiveItem(kTypeCode) {}
    explicit RawMeshPtrData(DPY::Mesh* mesh) : ArchiveItem(kTypeCode), mesh(mesh) {}
    ~RawMeshPtrData() override;
    // A copy would hold the same mesh pointer, and two owners would then delete one mesh.
    RawMeshPtrData(const RawMeshPtrData&) = delete;
    RawMeshPtrData& operator=(const RawMeshPtrData&) = delete;
    const char* GetTypeName() const override { return "buffer"; }

    // The item keeps ownership; the pointer is good only while the item lives.
    DPY::Mesh* GetMesh() const { return mesh; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    DPY::Mesh* mesh = nullptr;
};

// One drawable index range of a mesh; skin and buffers are shared.
class SGGeometry : public ArchiveItem
{
public:
    static const uint32_t kTypeCode = 3;

    SGGeometry() : ArchiveItem(kTypeCode) {}
    ~SGGeometry() override;
    const char* GetTypeName() const override { return "shadinggroup"; }
    void DropReferences() override;

    int32_t baseVertexIndex = 0;
    int32_t primitiveCount = 0;
    int32_t startIndex = 0;
    // Borrowed, like buffers. Three sub-geometries using two skins lead to two deletions in
    // Geometry::ReleaseResources, so a deletion made through one sub-geometry would leave the
    // others dangling.
    Skin* skin = nullptr;
    RawMeshPtrData* buffers = nullptr;

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class Geometry : public ArchiveItem
{
public:
    static const uint32_t kTypeCode = 5;
    using SubGeometries = std::vector<std::pair<SYS::Symbol, SGGeometry*>>;

    Geometry() : ArchiveItem(kTypeCode) {}
    ~Geometry() override;
    // A memberwise copy would share the skeleton and volume pointers; Clone is the way to
    // duplicate a geometry.
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;
    const char* GetTypeName() const override { return "geometry"; }
    void DropReferences() override;

    // Deep copy: own skeleton, volume and meshes; skins shared.
    Geometry* Clone() const;
    // Deletes each distinct skin, then each distinct buffers item, of the
    // sub-geometries (shared between them, and owned by none).
    void ReleaseResources();

    Skeleton* GetSkeleton() const { return skeleton; }
    // Only overwrites the pointer. A previous skeleton is not deleted, so the caller must deal
    // with it first; SetBoundingVolume works the same way.
    void SetSkeleton(Skeleton* value) { skeleton = value; }
    CLN::Volume_ABC* GetBoundingVolume() const { return boundingVolume; }
    void SetBoundingVolume(CLN::Volume_ABC* value) { boundingVolume = value; }
    const SubGeometries& GetSubGeometries() const { return subGeometries; }
    // Appends without looking for the name, so order is kept and two entries may carry the same
    // name.
    void AddSubGeometry(const SYS::Symbol& name, SGGeometry* sub) { subGeometries.emplace_back(name, sub); }
    // The caller owns the sub-geometries from then on.
    SubGeometries TakeSubGeometries()
    {
        // The swap leaves the member empty, so this geometry no longer reaches the sub-geometries
        // it gave away.
        SubGeometries taken;
        taken.swap(subGeometries);
        return taken;
    }

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    Skeleton* skeleton = nullptr;
    CLN::Volume_ABC* boundingVolume = nullptr;
    SubGeometries subGeometries;
};

// The shared description model instances are built from.
class ModelDef : public ArchiveItem, public SYS::ReferenceCounted<&modelDefDebugKey>
{
public:
    static const uint32_t kTypeCode = 50;
    using Geometries = std::map<SYS::Symbol, Geometry*>;
    using Shadings = std::map<SYS::Symbol, Shading*>;
    using Clips = std::map<SYS::Symbol, AbstractClip*>;

    ModelDef() : ArchiveItem(kTypeCode) {}
    ~ModelDef() override;
    const char* GetTypeName() const override { return "model"; }
    void DropReferences() override;
    virtual void ReleaseGeometry(const Geometry* /*geometry*/) {}
    // Default arguments come from the static type of the call, so an override should repeat 0.0f
    // to behave alike through either type.
    virtual const Geometry* GetGeometry(const SYS::Symbol& name, float = 0.0f) const;

    const Shading* GetShading(const SYS::Symbol& name) const;
    const AbstractClip* GetClip(const SYS::Symbol& name) const;

    void OnUnreferenced() override;
    void OnReferencedAgain() override;

    // Gives the live map. Using operator[] with an unknown name would add a null entry, so look
    // names up with find.
    Geometries& GetGeometries() { return geometries; }
    Shadings& GetShadings() { return shadings; }
    Clips& GetClips() { return clips; }
    HotPoints* GetHotPoints() const { return hotPoints; }
    void SetHotPoints(HotPoints* value) { hotPoints = value; }
    const SYS::Symbol& GetDefaultGeometry() const { return defaultGeometry; }
    const SYS::Symbol& GetDefaultShading() const { return defaultShading; }
    const SYS::Symbol& GetDefaultClip() const { return defaultClip; }
    // Stores the name without checking that the map has such an entry; the other two default
    // setters do the same.
    void SetDefaultGeometry(const SYS::Symbol& name) { defaultGeometry = name; }
    void SetDefaultShading(const SYS::Symbol& name) { defaultShading = name; }
    void SetDefaultClip(const SYS::Symbol& name) { defaultClip = name; }

    // ModelDefCache connects to both signals: this one takes the definition off its unload list,
    // the other puts it on.
    boost::signals2::signal<void()> referencedAgain;
    boost::signals2::signal<void()> unreferenced;

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    // Erasing or overwriting an entry in these maps does not delete the object it points to.
    Geometries geometries;
    Shadings shadings;
    Clips clips;
    HotPoints* hotPoints = nullptr;
    SYS::Symbol defaultGeometry;
    SYS::Symbol defaultShading;
    SYS::Symbol defaultClip;
};

} // namespace MDL
