/*
 * Runs a group of actors and joints as one object: most setters fan out over the actor list, while
 * the velocity calls go through a single root actor. SetMatrix pushes the stored matrix to actors
 * and joints, and UpdateMatrixFromRootActor pulls it back, so between the two it can lag behind
 * actors that have moved by themselves. The space and collision bits are remembered too, but
 * AddActor passes on just the space, so bits have to be set after the actors are in.
 */
#include "library/dev/src/phy/Element.h"

#include <algorithm>

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/Joint.h"
#include "library/dev/src/phy/JointDef.h"
#include "library/dev/src/phy/Space.h"

namespace PHY {

namespace {

// Keeps the list in address order without duplicates. With 0x10 and 0x30 stored, 0x20 goes in
// before 0x30, while a second 0x30 is found by the search and dropped, so the destructor deletes
// it once.
template <class T>
void InsertSorted(std::vector<T*>& list, T* item)
{
    const auto at = std::lower_bound(list.begin(), list.end(), item);
    if (at == list.end() || *at != item)
        list.insert(at, item);
}

} // namespace

Element::Element() = default;

// The space goes last because an ODE space by default destroys the geoms still inside it, which
// their own Geom objects also destroy.
Element::~Element()
{
    for (Actor* actor : actors)
        delete actor;
    actors.clear();
    for (Joints::Joint* joint : joints)
        delete joint;
    joints.clear();
    // The actors' geoms have left it with their destruction.
    delete ownedSpace;
    ownedSpace = nullptr;
}

void Element::SetMatrix(const SPM::Mtx4x3& m)
{
    matrix = m;
    for (Actor* actor : actors)
        actor->SetMatrix(m);
    for (Joints::Joint* joint : joints)
        joint->SetAnchor(m.pos);
}

void Element::UpdateMatrixFromRootActor()
{
    if (const Actor* const actor = GetRootActor())
        matrix = actor->GetElementMatrix();
}

// Starts from the stored matrix, so the actors also get its rotation back. Call
// UpdateMatrixFromRootActor first to keep a rotation gained since.
void Element::SetPosition(const SPM::V3d& position)
{
    SPM::Mtx4x3 m = matrix;
    m.pos = position;
    SetMatrix(m);
}

void Element::SetEulerAngles(float x, float y, float z)
{
    SPM::Mtx4x3 m = matrix;
    m.GetRotation().SetFromEulerAngles(x, y, z);
    SetMatrix(m);
}

SPM::V3d Element::GetEulerAngles() const
{
    SPM::V3d angles;
    matrix.GetRotation().GetEulerAnglesDegrees(&angles.x, &angles.y, &angles.z);
    return angles;
}

Actor* Element::VelocityActor() const
{
    return GetRootActor();
}

void Element::SetLinearVelocity(const SPM::V3d& velocity)
{
    if (Actor* const actor = VelocityActor())
        actor->SetLinearVelocity(velocity);
}

void Element::SetAngularVelocity(const SPM::V3d& velocity)
{
    if (Actor* const actor = VelocityActor())
        actor->SetAngularVelocity(velocity);
}

SPM::V3d Element::GetLinearVelocity() const
{
    const Actor* const actor = VelocityActor();
    return actor ? actor->GetLinearVelocity() : SPM::V3d();
}

SPM::V3d Element::GetAngularVelocity() const
{
    const Actor* const actor = VelocityActor();
    return actor ? actor->GetAngularVelocity() : SPM::V3d();
}

float Element::GetMass() const
{
    float total = 0.0f;
    for (const Actor* actor : actors)
        total += actor->GetMass();
    return total;
}

// An actor added before SetSpace joins the space then; one added later joins it here.
void Element::AddActor(Actor* actor)
{
    if (!actor)
        return;
    InsertSorted(actors, actor);
    actor->SetElement(this);
    if (space)
        actor->AddToSpace(space);
}

void Element::AddRootActor(Actor* actor)
{
    rootActor = actor;
    AddActor(actor);
}

// The fallback is the actor with the lowest address, not the one added first, so it can differ
// from run to run.
Actor* Element::GetRootActor() const
{
    if (rootActor)
        return rootActor;
    return actors.empty() ? nullptr : actors.front();
}

void Element::SetSpace(Space* value)
{
    space = value;
    for (Actor* actor : actors)
        actor->AddToSpace(space);
}

void Element::SetOwnedSpace(Space* value)
{
    ownedSpace = value;
    SetSpace(value);
}

void Element::AddJoint(Joints::Joint* joint)
{
    if (joint)
        InsertSorted(joints, joint);
}

// Bodies are looked up through the actors' definitions, so the actors must be added first. A side
// whose actor is not found is passed as null.
void Element::AttachJoint(Joints::Joint* joint)
{
    if (!joint)
        return;
    const Joints::JointDef* const definition = joint->GetDefinition();
    Body* const b1 = definition ? FindBodyByDef(definition->ActorDef1) : nullptr;
    Body* const b2 = definition ? FindBodyByDef(definition->ActorDef2) : nullptr;
    joint->Attach(b1, b2);
}

// The null check keeps a missing definition from matching an actor that has none itself.
Actor* Element::FindActorByDef(const ActorDef* actorDefinition) const
{
    if (!actorDefinition)
        return nullptr;
    for (Actor* actor : actors)
        if (actor->GetDefinition() == actorDefinition)
            return actor;
    return nullptr;
}

Body* Element::FindBodyByDef(const ActorDef* actorDefinition) const
{
    const Actor* const actor = FindActorByDef(actorDefinition);
    return actor ? actor->GetBody() : nullptr;
}

Actor* Element::FindActorByName(const std::string& name) const
{
    for (Actor* actor : actors)
        if (actor->GetName() == name)
            return actor;
    return nullptr;
}

Geoms::Geom* Element::FindGeomByName(const std::string& name) const
{
    for (const Actor* actor : actors)
        if (Geoms::Geom* const geom = actor->FindGeomByName(name))
            return geom;
    return nullptr;
}

Geoms::Geom* Element::FindGeomContaining(const std::string& text) const
{
    for (const Actor* actor : actors)
        if (Geoms::Geom* const geom = actor->FindGeomContaining(text))
            return geom;
    return nullptr;
}

// Results of several actors gather in one vector, which is not cleared here.
void Element::FindGeomsContaining(const std::string& text, std::vector<Geoms::Geom*>& out) const
{
    for (const Actor* actor : actors)
        actor->FindGeomsContaining(text, out);
}

Actor* Element::FirstActorWithGeoms() const
{
    for (Actor* actor : actors)
        if (!actor->GetGeoms().empty())
            return actor;
    return nullptr;
}

// The flag tells bits set to 0 from bits never set, as both read as 0.
void Element::SetCollideBits(uint32_t bits)
{
    collideBits = bits;
    collideBitsSet = true;
    ApplyToActors(&Geoms::Geom::SetCollideBits, bits);
}

void Element::SetCategoryBits(uint32_t bits)
{
    categoryBits = bits;
    ApplyToActors(&Geoms::Geom::SetCategoryBits, bits);
}

void Element::SetActorsFlag(bool value)
{
    for (Actor* actor : actors)
        actor->SetEnabled(value);
    enabled = value;
}

void Element::CollideWithWorld()
{
    for (Actor* actor : actors)
        actor->CollideWithWorld();
}

void Element::ClearContacts()
{
    for (Actor* actor : actors)
        actor->ClearContacts();
}

} // namespace PHY
