/*
 * Stores an actor's geom definitions by name and turns them into a runtime actor. CreateActor
 * makes the actor of the matching kind, Prepare gives it the definition, placement and name, and
 * CreateGeoms then builds a geom for each non-null map entry and hands it to the actor. A
 * definition replaced under its name moves to replacedGeoms and is freed only with the actor
 * definition, so pointers handed out earlier stay valid until then. The created actor keeps a
 * pointer to its definition.
 */
#include "library/dev/src/phy/ActorDef.h"

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {

namespace {
}

ActorDef::ActorDef() = default;

ActorDef::~ActorDef()
{
    for (auto& entry : GeomDefMap)
        delete entry.second;
    GeomDefMap.clear();
    for (Geoms::GeomDef* replaced : replacedGeoms)
        delete replaced;
    replacedGeoms.clear();
}

void ActorDef::AddGeom(const std::string& name, Geoms::GeomDef* geomDef)
{
    if (!geomDef)
        return;
    geomDef->name = name;
    Geoms::GeomDef*& slot = GeomDefMap[name];
    // Storing the same definition again under its name must not retire it: it would be in both the
    // map and the list, and the destructor would delete it twice.
    if (slot && slot != geomDef)
        replacedGeoms.push_back(slot);
    slot = geomDef;
}

void ActorDef::SetLocalMatrix(const SPM::Mtx4x3& matrix)
{
    LocalMatrix = matrix;
}

const SPM::Mtx4x3& ActorDef::GetLocalMatrix() const
{
    return LocalMatrix;
}

void ActorDef::SetMaterial(MaterialDef* material)
{
    for (auto& entry : GeomDefMap)
        if (entry.second)
            entry.second->SetMaterial(material);
}

void ActorDef::CreateGeoms(Actor& actor) const
{
    for (const auto& entry : GeomDefMap) {
        const Geoms::GeomDef* const definition = entry.second;
        if (!definition)
            continue;
        Geoms::Geom* const geom = definition->CreateGeom();
        geom->SetName(entry.first);
        geom->SetGeomDef(definition);
        geom->SetCategoryBits(uint32_t(definition->categoryBits));
        geom->SetCollideBits(uint32_t(definition->collideBits));
        // Added last, so the actor's virtual AddGeom gets a geom that already has its name,
        // definition and collision bits.
        actor.AddGeom(geom);
    }
}

Geoms::GeomDef* ActorDef::FindGeom(const std::string& name) const
{
    const auto found = GeomDefMap.find(name);
    return found == GeomDefMap.end() ? nullptr : found->second;
}

template <class Kind>
Kind* ActorDef::CreateGeom(const std::string& name)
{
    Kind* const geom = new Kind;
    AddGeom(name, geom);
    return geom;
}

template <class Kind>
Kind* ActorDef::GetOrCreateGeom(const std::string& name)
{
    Geoms::GeomDef* const found = FindGeom(name);
    if (!found)
        return CreateGeom<Kind>(name);
    // A class derived from Kind also passes the cast.
    if (Kind* const same = dynamic_cast<Kind*>(found))
        return same;
    SYS_LOG_WARN(logger, "ActorDef", "Geom '%s' of actor '%s' is of another kind: replaced", name.c_str(),
                 Name.c_str());
    return CreateGeom<Kind>(name);
}

// The template bodies are in this file, so other files can link only the kinds instantiated here;
// a new kind needs its own line.
#define PHY_GEOM_KIND(Kind)                                                                   \
    template Geoms::Kind* ActorDef::CreateGeom<Geoms::Kind>(const std::string& name);      \
    template Geoms::Kind* ActorDef::GetOrCreateGeom<Geoms::Kind>(const std::string& name);
PHY_GEOM_KIND(TransformDef)
PHY_GEOM_KIND(SphereDef)
PHY_GEOM_KIND(CapsuleDef)
PHY_GEOM_KIND(PlaneDef)
PHY_GEOM_KIND(BoxDef)
PHY_GEOM_KIND(RayDef)
#undef PHY_GEOM_KIND

namespace {

// Local matrix, its inverse and the name, then the geoms.
void Prepare(const ActorDef& definition, Actor& actor)
{
    actor.SetDefinition(&definition);
    actor.SetLocalMatrix(definition.GetLocalMatrix());
    actor.SetName(definition.Name);
    definition.CreateGeoms(actor);
}

} // namespace

Actor* ActiveActorDef::CreateActor() const
{
    ActiveActor* const actor = new ActiveActor;
    actor->GetMassRecord()->SetParameters(Mass, CenterOfGravity, InertiaMatrix);
    Prepare(*this, *actor);
    return actor;
}

Actor* PassiveActorDef::CreateActor() const
{
    PassiveActor* const actor = new PassiveActor;
    Prepare(*this, *actor);
    return actor;
}

} // namespace PHY
