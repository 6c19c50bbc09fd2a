// The archive readers and writers must be known before the exports below.
#include "library/dev/src/sys/ArchiveSerialization.h"

#include "library/dev/src/phy/DefinitionSerialization.h"

#include <set>
#include <stdexcept>

namespace PHY {

namespace Detail {

// Has external linkage only through the header's extern declaration, as a namespace-scope const is
// otherwise private to its file.
const int definitionExportsLinked = 0;

namespace {
thread_local LoadedObjects* current = nullptr;
thread_local int transformNesting = 0;
} // namespace

// Counts only while loading. With a limit of 32, the 33rd nested transform raises the count to 33
// and throws; the count is lowered first because the destructor does not run for a constructor
// that throws.
TransformNesting::TransformNesting(bool loading) : counted(loading)
{
    if (counted && ++transformNesting > kMaxTransformNesting) {
        --transformNesting;
        throw std::runtime_error("Bad physics definition: transforms nested too deep");
    }
}

TransformNesting::~TransformNesting()
{
    if (counted)
        --transformNesting;
}

// Keepers nest: each remembers the one active before it and puts it back when destroyed.
LoadedObjects::LoadedObjects() : previous(current)
{
    current = this;
}

LoadedObjects::~LoadedObjects()
{
    current = previous;
    // Every object is detached before the first is destroyed: deleting an actor definition deletes
    // the geoms in its map, which have entries of their own. The entries stay filled meanwhile, as
    // detaching looks objects up in them. After Keep() both loops do nothing.
    for (const Entry& entry : entries)
        entry.detach(*this, entry.object);
    for (const Entry& entry : entries)
        entry.destroy(entry.object);
}

LoadedObjects* LoadedObjects::Current()
{
    return current;
}

bool LoadedObjects::Contains(const void* object) const
{
    for (const Entry& entry : entries)
        if (entry.object == object)
            return true;
    return false;
}

void DetachLoaded(LoadedObjects& /*objects*/, ElementDef& definition)
{
    definition.RootActor = nullptr;
    definition.ActorDefMap.clear();
    definition.JointDefMap.clear();
    definition.MaterialDefMap.clear();
}

void DetachLoaded(LoadedObjects& /*objects*/, ActorDef& definition)
{
    definition.GeomDefMap.clear();
}

void DetachLoaded(LoadedObjects& /*objects*/, MaterialDef& /*material*/) {}

void DetachLoaded(LoadedObjects& /*objects*/, Joints::JointDef& definition)
{
    definition.ActorDef1 = nullptr;
    definition.ActorDef2 = nullptr;
}

void DetachLoaded(LoadedObjects& objects, Geoms::GeomDef& definition)
{
    // A geom whose stored material was not read yet still holds its own.
    if (objects.Contains(definition.MaterialDef))
        definition.MaterialDef = nullptr;
    if (Geoms::TransformDef* const transform = dynamic_cast<Geoms::TransformDef*>(&definition))
        transform->GeomDefTransformed = nullptr;
    if (Geoms::TriMeshDef* const mesh = dynamic_cast<Geoms::TriMeshDef*>(&definition))
        mesh->MaterialsVector.clear();
}

namespace {

void Fail(const std::string& what)
{
    throw std::runtime_error("Bad physics definition: " + what);
}

// Each owned definition once: a second owner would free it twice, and a
// transform that wraps one of its parents would never end.
void ClaimGeom(const Geoms::GeomDef* geom, std::set<const void*>& owned, const std::string& where)
{
    // Walks down the wrapped geoms. If a transform's child wraps it back, the second visit to the
    // transform fails to insert and throws, which ends the cycle.
    for (; geom; geom = geom->GetChild())
        if (!owned.insert(geom).second)
            Fail("geom '" + geom->name + "' of '" + where + "' has two owners");
}

} // namespace

// Actors, their geoms and the joints share one set, so no object can be owned from two places.
// Actors also go into a set of their own, against which the root and the joint ends are checked;
// this needs all actors gathered first.
void CheckLoadedDefinition(const ElementDef& definition)
{
    std::set<const void*> owned;
    std::set<const ActorDef*> actors;
    for (const auto& entry : definition.ActorDefMap) {
        if (!entry.second)
            Fail("actor '" + entry.first + "' is null");
        if (!owned.insert(entry.second).second)
            Fail("actor '" + entry.first + "' is stored twice");
        actors.insert(entry.second);
        for (const auto& geom : entry.second->GeomDefMap) {
            if (!geom.second)
                Fail("geom '" + geom.first + "' of actor '" + entry.first + "' is null");
            ClaimGeom(geom.second, owned, entry.first);
        }
    }
    // A missing root actor is accepted, as is a null joint end below.
    if (definition.RootActor && !actors.count(definition.RootActor))
        Fail("the root actor is not one of the actors");
    for (const auto& entry : definition.JointDefMap) {
        if (!entry.second)
            Fail("joint '" + entry.first + "' is null");
        if (!owned.insert(entry.second).second)
            Fail("joint '" + entry.first + "' is stored twice");
        for (const ActorDef* actor : {entry.second->ActorDef1, entry.second->ActorDef2})
            if (actor && !actors.count(actor))
                Fail("joint '" + entry.first + "' joins an actor that is not one of the actors");
    }
}

void CheckLoadedMesh(const Geoms::TriMeshDef& mesh)
{
    if (!mesh.IsValidMesh())
        Fail("triangle mesh '" + mesh.name + "' has indices or counts that do not fit its vertices");
}

} // namespace Detail

} // namespace PHY

// Pairs with the export keys in the header. A new derived class needs a line in both, or Boost
// throws when it is saved or loaded through a base pointer.
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::ActorDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::ActiveActorDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::PassiveActorDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::GeomDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::RayDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::BoxDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::CapsuleDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::PlaneDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::SphereDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::TransformDef)
BOOST_CLASS_EXPORT_IMPLEMENT(PHY::Geoms::TriMeshDef)
