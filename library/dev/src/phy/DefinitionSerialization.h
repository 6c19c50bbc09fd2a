#pragma once

// Archive forms of the physics definitions (".phy" files). Include where
// definitions are loaded or saved, after "sys/ArchiveSerialization.h". The
// export keys let an actor or geom pointer hold any of the derived classes.
// Loading takes the material references the definitions hold and checks
// what a downloaded file could get wrong (ownership, meshes) by throwing,
// which fails the whole load.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/sys/ArchiveSerialization.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/JointDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/spm/Mtx3Serialization.h"
#include "library/dev/src/spm/Mtx4x3Serialization.h"
#include "library/dev/src/spm/V3dSerialization.h"
#include "library/dev/src/sys/PointerFreeSerialization.h"

BOOST_SERIALIZATION_ASSUME_ABSTRACT(PHY::ActorDef)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(PHY::Geoms::GeomDef)

namespace PHY {

namespace Detail {

// Every definition object a load constructs, so that a failed load frees
// what it had built instead of leaving it behind. Active on this thread
// while it exists; the archive readers leave these objects to it.
class LoadedObjects : public SYS::ArchiveObjectKeeper
{
public:
    LoadedObjects();
    // Frees the objects unless Keep() was called.
    ~LoadedObjects() override;
    LoadedObjects(const LoadedObjects&) = delete;
    LoadedObjects& operator=(const LoadedObjects&) = delete;

    static LoadedObjects* Current();
    // The load succeeded: the objects belong to its definition.
    void Keep() { entries.clear(); }
    bool Contains(const void* object) const;
    bool Keeps(const void* object) const override { return Contains(object); }

    template <class T>
    void Add(T* object)
    {
        entries.push_back(Entry{object, &Detach<T>, &Destroy<T>});
    }

private:
    struct Entry
    {
        void* object;
        void (*detach)(LoadedObjects&, void*);
        void (*destroy)(void*);
    };
    template <class T>
    static void Detach(LoadedObjects& objects, void* object);
    template <class T>
    static void Destroy(void* object)
    {
        delete static_cast<T*>(object);
    }

    std::vector<Entry> entries;
    LoadedObjects* previous;
};

// Drop the links of a loaded object to the other loaded ones (each is freed
// on its own) and release what it holds of objects made outside the load.
void DetachLoaded(LoadedObjects& objects, ElementDef& definition);
void DetachLoaded(LoadedObjects& objects, ActorDef& definition);
void DetachLoaded(LoadedObjects& objects, MaterialDef& material);
void DetachLoaded(LoadedObjects& objects, Joints::JointDef& definition);
void DetachLoaded(LoadedObjects& objects, Geoms::GeomDef& definition);

template <class T>
void LoadedObjects::Detach(LoadedObjects& objects, void* object)
{
    DetachLoaded(objects, *static_cast<T*>(object));
}

// Construction of loaded objects, as the library does it, and their record.
template <class T>
void ConstructLoaded(T* object)
{
    ::new (object) T();
    if (LoadedObjects* const objects = LoadedObjects::Current())
        objects->Add(object);
}

// Throws std::runtime_error when the loaded definition would be freed twice,
// loop or point outside itself.
void CheckLoadedDefinition(const ElementDef& definition);
// Throws when the mesh's indices or counts do not fit its vertices.
void CheckLoadedMesh(const Geoms::TriMeshDef& mesh);

// Transforms nest through the reader's own recursion: a file deeper than
// this is refused before the stack runs out.
const int kMaxTransformNesting = 32;
class TransformNesting
{
public:
    explicit TransformNesting(bool loading);
    ~TransformNesting();

private:
    bool counted;
};

} // namespace Detail

#define PHY_LOAD_CONSTRUCT(Type)                                                  \
    template <class Archive>                                                      \
    void load_construct_data(Archive& /*archive*/, Type* object, const unsigned) \
    {                                                                             \
        Detail::ConstructLoaded(object);                                          \
    }

PHY_LOAD_CONSTRUCT(ElementDef)
PHY_LOAD_CONSTRUCT(ActiveActorDef)
PHY_LOAD_CONSTRUCT(PassiveActorDef)
PHY_LOAD_CONSTRUCT(MaterialDef)
namespace Joints {
PHY_LOAD_CONSTRUCT(JointDef)
}
namespace Geoms {
PHY_LOAD_CONSTRUCT(RayDef)
PHY_LOAD_CONSTRUCT(BoxDef)
PHY_LOAD_CONSTRUCT(CapsuleDef)
PHY_LOAD_CONSTRUCT(PlaneDef)
PHY_LOAD_CONSTRUCT(SphereDef)
PHY_LOAD_CONSTRUCT(TransformDef)
PHY_LOAD_CONSTRUCT(TriMeshDef)
} // namespace Geoms

#undef PHY_LOAD_CONSTRUCT

template <class Archive>
void MaterialDef::serialize(Archive& archive, unsigned /*version*/)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("BounceRatio", BounceRatio);
    archive& make_nvp("IsBounce", IsBounce);
    archive& make_nvp("minimumBounceRatio", minimumBounceRatio);
    archive& make_nvp("IsAnistropicFriction", IsAnistropicFriction);
    archive& make_nvp("StaticFrictionFront", StaticFrictionFront);
    archive& make_nvp("DynamicFrictionFront", DynamicFrictionFront);
    archive& make_nvp("StaticFrictionSide", StaticFrictionSide);
    archive& make_nvp("DynamicFrictionSide", DynamicFrictionSide);
    archive& make_nvp("FrontDirFriction", FrontDirFriction);
}

template <class Archive>
void ElementDef::save(Archive& archive, unsigned /*version*/) const
{
    using boost::serialization::make_nvp;
    archive << make_nvp("MaterialDefMap", MaterialDefMap);
    archive << make_nvp("ActorDefMap", ActorDefMap);
    archive << make_nvp("JointDefMap", JointDefMap);
    archive << make_nvp("RootActor", RootActor);
}

template <class Archive>
void ElementDef::load(Archive& archive, unsigned /*version*/)
{
    using boost::serialization::make_nvp;
    archive >> make_nvp("MaterialDefMap", MaterialDefMap);
    for (auto& entry : MaterialDefMap)
        MaterialDef::Reference(entry.second);
    archive >> make_nvp("ActorDefMap", ActorDefMap);
    archive >> make_nvp("JointDefMap", JointDefMap);
    archive >> make_nvp("RootActor", RootActor);
    Detail::CheckLoadedDefinition(*this);
}

template <class Archive>
void ElementDef::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void ActorDef::serialize(Archive& archive, unsigned /*version*/)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("Name", Name);
    archive& make_nvp("GeomDefMap", GeomDefMap);
    archive& make_nvp("LocalMatrix", LocalMatrix);
}

template <class Archive>
void ActiveActorDef::serialize(Archive& archive, unsigned /*version*/)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("PhysicEltDefClass", boost::serialization::base_object<ActorDef>(*this));
    archive& make_nvp("Mass", Mass);
    archive& make_nvp("CenterOfGravity", CenterOfGravity);
    archive& make_nvp("InertiaMatrix", InertiaMatrix);
}

template <class Archive>
void PassiveActorDef::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("PhysicEltDefClass", boost::serialization::base_object<ActorDef>(*this));
}

namespace Joints {

template <class Archive>
void JointDef::serialize(Archive& archive, unsigned /*version*/)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("ActorDef1", ActorDef1);
    archive& make_nvp("ActorDef2", ActorDef2);
    archive& make_nvp("TransDOFTypeX", TransDOFTypeX);
    archive& make_nvp("TransDOFTypeY", TransDOFTypeY);
    archive& make_nvp("TransDOFTypeZ", TransDOFTypeZ);
    archive& make_nvp("RotDOFTypeX", RotDOFTypeX);
    archive& make_nvp("RotDOFTypeY", RotDOFTypeY);
    archive& make_nvp("RotDOFTypeZ", RotDOFTypeZ);
    archive& make_nvp("AnchorPosition", AnchorPosition);
    archive& make_nvp("AnchorDirection", AnchorDirection);
    archive& make_nvp("AnchorDirection2", AnchorDirection2);
    archive& make_nvp("Restitution", Restitution);
    archive& make_nvp("CFM", CFM);
    archive& make_nvp("ERP", ERP);
}

} // namespace Joints

namespace Geoms {

template <class Archive>
void GeomDef::save(Archive& archive, unsigned /*version*/) const
{
    using boost::serialization::make_nvp;
    archive << make_nvp("localMatrix", localMatrix);
    archive << make_nvp("MaterialDef", MaterialDef);
    archive << make_nvp("name", name);
}

// The stored material replaces (and so frees) the geom's own default one.
template <class Archive>
void GeomDef::load(Archive& archive, unsigned /*version*/)
{
    using boost::serialization::make_nvp;
    archive >> make_nvp("localMatrix", localMatrix);
    PHY::MaterialDef* material = nullptr;
    archive >> make_nvp("MaterialDef", material);
    // Handed over before the next field: a refused name would lose it.
    if (material)
        SetMaterial(material);
    archive >> make_nvp("name", name);
}

template <class Archive>
void GeomDef::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

#define PHY_GEOM_BASE(archive) \
    archive& boost::serialization::make_nvp("GeomDefClass", boost::serialization::base_object<GeomDef>(*this))

template <class Archive>
void RayDef::serialize(Archive& archive, unsigned /*version*/)
{
    PHY_GEOM_BASE(archive);
    archive& boost::serialization::make_nvp("Origin", Origin);
    archive& boost::serialization::make_nvp("Direction", Direction);
    archive& boost::serialization::make_nvp("Length", Length);
}

template <class Archive>
void BoxDef::serialize(Archive& archive, unsigned /*version*/)
{
    PHY_GEOM_BASE(archive);
    archive& boost::serialization::make_nvp("Size", Size);
}

template <class Archive>
void CapsuleDef::serialize(Archive& archive, unsigned /*version*/)
{
    PHY_GEOM_BASE(archive);
    archive& boost::serialization::make_nvp("Rayon_", Rayon_);
    archive& boost::serialization::make_nvp("Length_", Length_);
}

template <class Archive>
void PlaneDef::serialize(Archive& archive, unsigned /*version*/)
{
    PHY_GEOM_BASE(archive);
    archive& boost::serialization::make_nvp("Normal", Normal);
    archive& boost::serialization::make_nvp("Distance", Distance);
}

template <class Archive>
void SphereDef::serialize(Archive& archive, unsigned /*version*/)
{
    PHY_GEOM_BASE(archive);
    archive& boost::serialization::make_nvp("Radius", Radius);
}

template <class Archive>
void TransformDef::serialize(Archive& archive, unsigned /*version*/)
{
    PHY_GEOM_BASE(archive);
    const Detail::TransformNesting nesting(Archive::is_loading::value);
    archive& boost::serialization::make_nvp("GeomDefTransformed", GeomDefTransformed);
}

template <class Archive>
void TriMeshDef::serialize(Archive& archive, unsigned /*version*/)
{
    PHY_GEOM_BASE(archive);
    archive& boost::serialization::make_nvp("VerticesVector", VerticesVector);
    archive& boost::serialization::make_nvp("IndicesVector", IndicesVector);
    archive& boost::serialization::make_nvp("MaterialsVector", MaterialsVector);
    archive& boost::serialization::make_nvp("NormalsVector", NormalsVector);
    if (Archive::is_loading::value) {
        for (PHY::MaterialDef* material : MaterialsVector)
            PHY::MaterialDef::Reference(material);
        Detail::CheckLoadedMesh(*this);
    }
}

#undef PHY_GEOM_BASE

} // namespace Geoms

namespace Detail {
// Defined beside the export registrations: referencing it from every file
// that serializes definitions keeps them in the program.
extern const int definitionExportsLinked;
[[maybe_unused]] static const int* const definitionExportsReference = &definitionExportsLinked;
} // namespace Detail

} // namespace PHY

BOOST_CLASS_VERSION(PHY::Geoms::GeomDef, 2)

BOOST_CLASS_EXPORT_KEY2(PHY::ActorDef, "PHY::ActorDef")
BOOST_CLASS_EXPORT_KEY2(PHY::ActiveActorDef, "PHY::ActiveActorDef")
BOOST_CLASS_EXPORT_KEY2(PHY::PassiveActorDef, "PHY::PassiveActorDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::GeomDef, "PHY::Geoms::GeomDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::RayDef, "PHY::Geoms::RayDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::BoxDef, "PHY::Geoms::BoxDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::CapsuleDef, "PHY::Geoms::CapsuleDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::PlaneDef, "PHY::Geoms::PlaneDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::SphereDef, "PHY::Geoms::SphereDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::TransformDef, "PHY::Geoms::TransformDef")
BOOST_CLASS_EXPORT_KEY2(PHY::Geoms::TriMeshDef, "PHY::Geoms::TriMeshDef")
